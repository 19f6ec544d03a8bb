/*
 * Turns the texts and lists of the transaction form into what it offers, shows and saves. The
 * functions share no state: values come in as arguments, and rows, minor-unit amounts, messages or
 * a file path go out. Amount texts go through parseAmountMinor(); the two functions that collect
 * items for saving stop at the first bad row and return its message in place of a result, while
 * the hint lines count an unreadable amount as zero. Only writeOutboxFile() touches the disk, and
 * it reports failure by throwing.
 */
#include "budget/features/transaction/transaction_form.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include <QtCore/QFile>

#include "budget/core/formatting.h"
#include "budget/core/money_range.h"

namespace budget {

namespace {

// Strips only spaces, tabs and line ends; a text of nothing else becomes empty, which callers take
// as "not filled in".
std::string trimmedText(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        // Only A to Z change, so the result does not depend on the locale and UTF-8 bytes pass
        // through untouched.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

// ---- choices ----

std::optional<std::string> defaultFolio(const std::optional<std::string>& current, const std::vector<AccountRow>& folios,
                                        TxnType type) {
    const std::vector<AccountRow> offered = TransactionRules::selectableSources(folios, type);
    // A current folio that is still offered is kept, so changing the type does not lose the user's
    // pick without need. Otherwise the first offered one is taken.
    if (current) {
        for (const AccountRow& folio : offered) {
            if (folio.ulid == *current) return current;
        }
    }
    // With nothing to offer, the current value comes back unchanged, even though it is not
    // selectable.
    if (offered.empty()) return current;
    return offered.front().ulid;
}

std::vector<AccountRow> sourceFolios(const std::vector<AccountRow>& folios, TxnType type, bool withSplit) {
    std::vector<AccountRow> out;
    for (AccountRow& folio : TransactionRules::selectableSources(folios, type)) {
        // System folios are left out only while the expense is split.
        if (withSplit && folio.system) continue;
        out.push_back(std::move(folio));
    }
    return out;
}

std::vector<AccountRow> destinationFolios(const std::vector<AccountRow>& folios,
                                          const std::optional<std::string>& source) {
    std::vector<AccountRow> out;
    for (const AccountRow& folio : folios) {
        // Without a source, every tracked folio is a possible destination.
        if (folio.tracked && (!source || folio.ulid != *source)) out.push_back(folio);
    }
    return out;
}

std::vector<CategoryRow> categoriesByUse(const std::vector<CategoryRow>& categories,
                                         const std::vector<TransactionRow>& transactions, TxnType type) {
    std::map<std::string, int> uses;
    // Uses are counted over all given transactions, whatever their type; rows without a category
    // are skipped.
    for (const TransactionRow& row : transactions) {
        if (row.categoryUlid) ++uses[*row.categoryUlid];
    }
    std::vector<CategoryRow> out = TransactionRules::selectableCategories(categories, type);
    // The sort is stable, so equal counts keep the order of selectableCategories(). For A, B, C
    // with 0, 3 and 3 uses the result is B, C, A.
    std::stable_sort(out.begin(), out.end(), [&](const CategoryRow& a, const CategoryRow& b) {
        const auto countOf = [&](const CategoryRow& c) {
            const auto it = uses.find(c.ulid);
            return it == uses.end() ? 0 : it->second;
        };
        return countOf(a) > countOf(b);
    });
    return out;
}

// ---- items ----

std::string itemAmountMessage(const std::string& name) { return "Enter an amount for \"" + name + "\"."; }

CollectedItems collectItems(const std::vector<ItemDraftText>& drafts, TxnType type) {
    CollectedItems out;
    // The list is present from the start, so a transfer or a form without items gives an empty
    // list. None is kept for the error case, where the message says why.
    out.items.emplace();
    if (type == TxnType::transfer) return out;
    for (const ItemDraftText& draft : drafts) {
        const std::string name = trimmedText(draft.name);
        const std::string amount = trimmedText(draft.amount);
        // A row left wholly blank is ignored; a half-filled one is an error.
        if (name.empty() && amount.empty()) continue;
        if (name.empty()) return {std::nullopt, "Every item needs a name."};
        const auto minor = parseAmountMinor(amount);
        if (!minor) return {std::nullopt, itemAmountMessage(name)};
        SubItemInput item;
        if (!draft.ulid.empty()) item.ulid = draft.ulid;
        item.name = name;
        item.amountMinor = *minor;
        out.items->push_back(std::move(item));
    }
    return out;
}

std::string twoDecimals(std::int64_t minor) {
    const bool negative = minor < 0;
    // The sign is removed in unsigned arithmetic, because negating the smallest int64 would
    // overflow. For -5 the magnitude is 5, giving "-0.05"; the sign is added separately since 5 /
    // 100 is 0 and would lose it.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(minor) : static_cast<std::uint64_t>(minor);
    char cents[4];
    std::snprintf(cents, sizeof cents, "%02u", static_cast<unsigned>(magnitude % 100));
    return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + cents;
}

std::string twoDecimals(double value) {
    if (!std::isfinite(value)) return "0.00";
    // A read amount beyond what an amount may be is told, never wrapped into another figure.
    const double minor = std::round(value * 100.0);
    // The limit is tested before the cast, as converting a double that does not fit an integer is
    // undefined. A value of 12.5 becomes 1250 and then "12.50".
    if (std::fabs(minor) > static_cast<double>(kMaxAmountMinor)) return kUnknownMoneyText;
    return twoDecimals(static_cast<std::int64_t>(minor));
}

ItemiseLine itemiseLine(const std::vector<std::string>& itemAmounts, const std::string& amountText,
                        const std::string& currency) {
    std::int64_t sum = 0;
    for (const std::string& text : itemAmounts) sum += parseAmountMinor(text).value_or(0);
    const std::int64_t amount = parseAmountMinor(amountText).value_or(0);
    // The flag needs an amount above zero, so an empty amount field never marks the items as too
    // much. Items of 300 and 400 minor units against 500 set it.
    return {money(sum, currency) + " of " + money(amount, currency) + " itemised", amount > 0 && amount < sum};
}

// ---- receipt files ----

std::string outboxExtension(const std::string& pickedName) {
    static const char* const allowed[] = {".jpg", ".jpeg", ".png", ".webp", ".heic", ".heif", ".gif", ".bmp", ".pdf"};
    // Folders are cut off first, so a dot in a folder name is not taken for an extension. A name
    // with no dot, or with its only dot in front, falls back to ".jpg".
    const std::string base = std::filesystem::path(pickedName).filename().string();
    const auto dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0) return ".jpg";
    // The result is always one of the listed extensions in lower case: "photo.HEIC" gives ".heic",
    // "notes.txt" gives ".jpg".
    const std::string ext = lowerAscii(base.substr(dot));
    for (const char* candidate : allowed) {
        if (ext == candidate) return ext;
    }
    return ".jpg";
}

std::filesystem::path writeOutboxFile(const std::filesystem::path& folder, const std::string& pickedName,
                                      const std::string& bytes, std::int64_t micros) {
    const std::string ext = outboxExtension(pickedName);
    // A taken name moves on to the next number: with micros 1000 the tries are 1000, 1001 and so
    // on, up to 1099. Any other failure to open ends the loop at once, since another name would
    // not help.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path target = folder / (std::to_string(micros + attempt) + ext);
        // Only a new file: an existing one (or a link planted under the name) is never opened.
        QFile file(QString::fromStdString(target.string()));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            // exists() follows links and is false for one that points nowhere, so links are asked
            // about separately.
            if (file.exists() || std::filesystem::is_symlink(target)) continue;
            throw std::runtime_error(file.errorString().toStdString());
        }
        const qint64 written = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        // Writes are buffered, so a full disk may show only at the flush. A partly written file is
        // removed before the error is thrown.
        if (written != static_cast<qint64>(bytes.size()) || !file.flush()) {
            // The reason is copied first because closing and removing can clear it.
            const std::string reason = file.errorString().toStdString();
            file.close();
            file.remove();
            throw std::runtime_error(reason);
        }
        file.close();
        return target;
    }
    throw std::runtime_error("No free file name in the receipt folder.");
}

std::string scanFileName(const std::string& pickedName) {
    const std::string base = std::filesystem::path(pickedName).filename().string();
    // The name is passed on as picked, without the extension check of outboxExtension(); only a
    // path with no file name gets the fallback.
    return base.empty() ? "receipt.jpg" : base;
}

// ---- scan and review ----

int confidencePercent(double confidence) { return static_cast<int>(std::lround(confidence * 100.0)); }

// Compares the rounded percentage, so the decision agrees with the number on screen: 0.746 shows
// as 75 and is not low, 0.744 shows as 74 and is.
bool lowConfidence(double confidence) { return confidencePercent(confidence) < 75; }

std::string scanSubtitle(const std::optional<ReceiptScanResult>& result) {
    if (!result) return "We fill in the amount, day and items for you";
    return "Read by " + result->provider.label + " · " + std::to_string(confidencePercent(result->draft.confidence)) +
           "% sure · check the numbers";
}

std::string reviewBannerLine(const ReceiptScanResult& result) {
    std::string line = result.provider.label;
    if (!result.provider.model.empty() && result.provider.model != "none") line += " · " + result.provider.model;
    return line + " · confidence " + std::to_string(confidencePercent(result.draft.confidence)) + "%";
}

std::vector<CategoryOffer> reviewCategories(const std::vector<CategoryRow>& categories) {
    std::vector<CategoryOffer> out;
    for (const CategoryRow& c : TransactionRules::selectableCategories(categories, TxnType::expense)) {
        out.push_back({c.ulid, c.icon + "  " + c.name});
    }
    return out;
}

std::optional<std::string> reviewStartCategory(const std::optional<std::string>& formCategory,
                                               const std::optional<std::string>& suggested,
                                               const std::vector<CategoryOffer>& offered) {
    // The form's own category wins over the suggested one. If it is not offered, the answer is
    // none; the suggestion is not tried instead.
    const std::optional<std::string> wanted = formCategory ? formCategory : suggested;
    if (!wanted) return std::nullopt;
    for (const CategoryOffer& offer : offered) {
        if (offer.ulid == *wanted) return wanted;
    }
    return std::nullopt;
}

ReviewAnswer acceptReview(const std::string& amountText, const std::optional<date::year_month_day>& date,
                          const std::string& note, const std::optional<std::string>& category,
                          const std::vector<ReviewItemText>& items) {
    ReceiptReviewResult result;
    for (const ReviewItemText& row : items) {
        const std::string name = trimmedText(row.name);
        std::string amount;
        // Thousands commas are dropped from item amounts before parsing: "1,234.50" becomes
        // "1234.50".
        for (const char c : trimmedText(row.amount)) {
            if (c != ',') amount += c;
        }
        if (name.empty() && amount.empty()) continue;
        if (name.empty()) return {std::nullopt, "Every item needs a name."};
        const auto minor = parseAmountMinor(amount);
        if (!minor) return {std::nullopt, itemAmountMessage(name)};
        result.items.push_back({name, *minor});
    }
    // Unlike an item amount, a total that cannot be read does not stop the review; it stays none
    // in the result.
    result.amountMinor = parseAmountMinor(amountText);
    result.date = date;
    if (const std::string n = trimmedText(note); !n.empty()) result.note = n;
    result.category = category;
    return {std::move(result), {}};
}

ReviewItemsHint reviewItemsHint(const std::vector<std::string>& itemAmounts, const std::string& amountText,
                                const std::string& currency) {
    std::int64_t sum = 0;
    for (const std::string& text : itemAmounts) sum += parseAmountMinor(text).value_or(0);
    const std::int64_t total = parseAmountMinor(amountText).value_or(0);
    // A missing total cannot be exceeded. With items of 1250 and a total of 1000 minor units, the
    // text names the 250 over.
    if (total > 0 && total < sum) return {"Items exceed the total by " + moneyAbs(sum - total, currency), true};
    return {money(sum, currency) + " of " + money(total, currency), false};
}

// ---- splits ----

std::vector<SplitFormItem> splitFormItems(const std::vector<ItemDraftText>& drafts) {
    std::vector<SplitFormItem> out;
    for (const ItemDraftText& draft : drafts) {
        const std::optional<std::int64_t> minor = parseAmountMinor(draft.amount);
        // Rows without a readable amount are passed over silently, as there is nothing to share
        // out. A row without a name stays, unlike in collectItems(), which refuses it.
        if (!minor) continue;
        SplitFormItem item;
        item.amountMinor = *minor;
        if (!draft.ulid.empty()) item.item = draft.ulid;
        item.name = trimmedText(draft.name);
        out.push_back(std::move(item));
    }
    return out;
}

bool splitItemsFollowForm(const SplitChoice& split) {
    // Solo and funder cover both override the mode, so an "items" split then no longer depends on
    // the form's rows.
    return split.mode == "items" && !split.solo() && !split.funderCovers();
}

SplitChoice refreshSplitItems(const SplitChoice& split, const std::vector<SplitFormItem>& formItems) {
    std::vector<SplitItemShare> shares;
    // Matches the form's current rows with the people saved in the split, so the shares follow
    // edits to the items. Everything else in the split is carried over by copyWith().
    for (const SplitItemDraft& draft : splitItemDrafts(formItems, split.items, split.included)) {
        SplitItemShare share;
        // Shares hold major units: 1250 becomes 12.5.
        share.amount = static_cast<double>(draft.amountMinor) / 100.0;
        share.people = draft.people;
        share.item = draft.item;
        if (!draft.name.empty()) share.name = draft.name;
        shares.push_back(std::move(share));
    }
    SplitChoice::Changes changes;
    changes.items = std::move(shares);
    return split.copyWith(std::move(changes));
}

std::optional<std::string> splitFooter(const std::optional<std::string>& note, const std::optional<SplitChoice>& split,
                                       std::int64_t amount) {
    // The order decides the text: a given note comes before everything, and solo is settled before
    // the question of who paid, because nobody owes anything then.
    if (note) return note;
    if (!split) return std::nullopt;
    const std::string& label = split->withLabel;
    const bool iPay = split->iPay();
    if (split->solo()) {
        if (iPay) return "Listed in " + label + " for everyone to see. The full amount is your spending; nobody owes anything.";
        return "Listed in " + label + ". Nobody owes anything, so nothing goes in your ledger.";
    }
    // This must come before the plain iPay cases, which would hide that others paid too. Paying
    // 6000 with a share of 5000 minor units names both figures.
    if (split->several() && iPay) {
        return "You paid " + moneyAbs(split->myPaid(amount), split->currency) + " from your folio; your share " +
               moneyAbs(split->myShare(amount), split->currency) +
               " is your spending. The difference sits in Shared balances until you settle up.";
    }
    if (iPay && split->householdRule()) return std::nullopt;
    if (iPay) return std::string("Your share counts as spending; what the others owe you goes to Shared balances.");
    return std::string("Nothing leaves your folios until you settle up. Your share is recorded from Shared balances.");
}

// The same test as SplitSheetState::payerTappable() plus a lock while saving; a change to one
// belongs in the other as well.
bool splitPayerTappable(const SplitChoice& split, bool saving) {
    if (saving) return false;
    if (split.solo() && !split.household) return false;
    return split.payerPeople().size() >= 2;
}

}  // namespace budget
