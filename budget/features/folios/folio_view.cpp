/*
 * Turns folio rows and the sheet's typed text into plain values for showing and saving.
 * openingText makes the balance field's first text, and planFolioSave compares that text, handed
 * back as openingStart, with what stands there at save time to tell whether the balance was
 * edited. The resulting plan holds a create, an update or neither. Nothing is stored here and no
 * state is kept between calls.
 */
#include "budget/features/folios/folio_view.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include <QtCore/QString>

#include "budget/core/formatting.h"

namespace budget {

namespace {

constexpr std::array<const char*, 6> kFolioIcons{"\U0001F3E6", "\U0001F4B3", "\U0001F4B5",
                                                 "\U0001F437", "\U0001F4B0", "\U0001F4F1"};

std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

}  // namespace

FolioActions folioActions(std::int64_t count) {
    if (count == 0) return {"It has no transactions, so you can delete it. Nothing else changes.", true, "Cancel"};
    return {"It has " + std::to_string(count) + " " + (count == 1 ? "transaction" : "transactions") +
                ", so it can\u2019t be deleted. Delete them or move them to another folio first.",
            false, "OK"};
}

std::string openingText(const AccountRow& folio) {
    if (!folio.tracked || folio.startingBalanceMinor == 0) return {};
    const std::int64_t value = folio.startingBalanceMinor;
    // Negated as unsigned because the lowest int64 has no positive counterpart. A stored -1250
    // gives 1250, split into 12 and 50; the sign is printed apart, so -50 still shows it as
    // "-0.50".
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%llu.%02llu", value < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
    return buf;
}

std::vector<std::string> folioIconChoices(const std::string& current) {
    std::vector<std::string> out(kFolioIcons.begin(), kFolioIcons.end());
    bool known = false;
    for (const auto& icon : out) known = known || icon == current;
    if (!known && !current.empty()) out.push_back(current);
    return out;
}

FolioSavePlan planFolioSave(const FolioSheetInput& in) {
    FolioSavePlan plan;
    const std::string name = trimmed(in.name);
    if (name.empty()) {
        plan.ignored = true;
        return plan;
    }
    // Text that parseAmountMinor cannot read counts as 0 instead of stopping the save.
    const std::int64_t opening = in.tracked ? parseAmountMinor(in.opening).value_or(0) : 0;
    if (!in.existing) {
        plan.create = FolioCreate{name, in.tracked ? "checking" : "cash", in.icon, opening, in.tracked};
        return plan;
    }
    FolioUpdate update{in.existing->ulid, name, in.icon, std::nullopt, std::nullopt};
    // An untouched field keeps what is stored, also a balance this field cannot hold
    // (below zero), and a payment tag never changes it.
    if (in.tracked && in.opening != in.openingStart) update.startingBalanceMinor = opening;
    // A payment tag's field opens empty, so switching it to tracked without typing looks unedited
    // to the line above. Writing 0 here keeps an old stored balance from coming back.
    if (in.tracked && !in.existing->tracked && in.opening.empty() && in.openingStart.empty()) update.startingBalanceMinor = 0;
    if (in.tracked != in.existing->tracked) update.setTracked = in.tracked;
    plan.update = update;
    return plan;
}

}  // namespace budget
