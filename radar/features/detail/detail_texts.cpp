/*
 * Turns an advisory's data into the strings and button keys its detail page shows. The functions
 * keep no state and work from their arguments alone, so the same input gives the same kind of text
 * for a loaded detail and for a placeholder.
 */
#include "radar/features/detail/detail_texts.h"

#include <algorithm>
#include <charconv>

#include <QtCore/QUrl>

#include "radar/widgets/radar_format.h"

namespace radar {

namespace {

// to_chars, not printf: a score reads "9.8" whatever the process locale says.
std::string oneDecimal(double value) {
    char buffer[64];
    // Fixed format with one digit keeps a trailing zero, so 7 reads "7.0".
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1).ptr;
    return std::string(buffer, end);
}

}  // namespace

std::string statusLabel(const Item& item) {
    switch (item.status) {
    case ItemStatus::open: return "Open";
    case ItemStatus::acknowledged: return "Acknowledged";
    case ItemStatus::snoozed:
        return item.snoozedUntil ? "Snoozed until " + shortDateTime(*item.snoozedUntil) : std::string("Snoozed");
    case ItemStatus::resolved: return "Resolved";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new status is not handled.
    return "Open";
}

std::string assetLine(const AffectedAsset& asset) {
    std::string line = asset.component + " " + asset.installedVersion;
    if (asset.fixedVersion) return line + "  \u2192  " + *asset.fixedVersion;
    return line + "  \u00b7  no fixed version yet";
}

std::vector<std::string> scoreChips(const ItemDetail& detail) {
    const Item& item = detail.item;
    // Ids "A", aliases "A" and "B", a CVSS of 9.8 and an EPSS of 0.42 give "A", "B", "CVSS 9.8",
    // "EPSS 42.0%".
    std::vector<std::string> chips(item.cveIds.begin(), item.cveIds.end());
    for (const auto& alias : detail.aliases) {
        if (std::find(item.cveIds.begin(), item.cveIds.end(), alias) == item.cveIds.end()) chips.push_back(alias);
    }
    if (item.cvss) chips.push_back("CVSS " + oneDecimal(*item.cvss));
    if (item.epss) chips.push_back("EPSS " + oneDecimal(*item.epss * 100) + "%");
    return chips;
}

std::string referenceTitle(const std::string& reference) {
    // Plain text can parse as a valid relative URL, so the host is tested as well.
    const QUrl url(QString::fromStdString(reference), QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty()) return url.host().toStdString();
    return reference;
}

std::vector<std::string> detailActions(ItemStatus status) {
    std::vector<std::string> keys;
    // The bar order is the order of these checks. Open gives acknowledge and snooze, acknowledged
    // gives snooze and reopen, snoozed gives all three, and resolved gives only reopen.
    if (status == ItemStatus::open || status == ItemStatus::snoozed) keys.emplace_back("detail-acknowledge");
    if (status != ItemStatus::resolved) keys.emplace_back("detail-snooze");
    if (status != ItemStatus::open) keys.emplace_back("detail-reopen");
    return keys;
}

ItemDetail placeholderDetail(const Item& item) {
    ItemDetail detail;
    // Everything outside the item stays at its default, so the page shows only what the feed row
    // knew.
    detail.item = item;
    return detail;
}

}  // namespace radar
