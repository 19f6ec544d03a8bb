#pragma once
// The transaction form's rules without a screen: the folio and category choices, the
// item checks of a save, the itemise line, receipt file names in the outbox, and the
// scan review's start values, checks and texts.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "budget/app/ai.h"
#include "budget/data/local/schema.h"
#include "budget/data/repositories/transaction_repository.h"
#include "budget/domain/transaction_rules.h"
#include "budget/features/shared/split_choice.h"

namespace budget {

// ---- choices ----

// The folio a new form starts with: the remembered one while the type offers it, else
// the first one offered, else none.
std::optional<std::string> defaultFolio(const std::optional<std::string>& current, const std::vector<AccountRow>& folios,
                                        TxnType type);
// The folios offered as source; with a split only those without a system tag.
std::vector<AccountRow> sourceFolios(const std::vector<AccountRow>& folios, TxnType type, bool withSplit);
// Tracked folios other than the source.
std::vector<AccountRow> destinationFolios(const std::vector<AccountRow>& folios,
                                          const std::optional<std::string>& source);
// The type's categories, most used first.
std::vector<CategoryRow> categoriesByUse(const std::vector<CategoryRow>& categories,
                                         const std::vector<TransactionRow>& transactions, TxnType type);

// ---- items ----

struct ItemDraftText {
    std::string ulid;  // empty for a new item
    std::string name;
    std::string amount;
};

struct CollectedItems {
    std::optional<std::vector<SubItemInput>> items;  // none: `error` says why
    std::string error;
};

CollectedItems collectItems(const std::vector<ItemDraftText>& drafts, TxnType type);

// "Enter an amount for " + the name in double quotes + ".".
std::string itemAmountMessage(const std::string& name);
// Minor units as a decimal text with exactly two decimals: 500 -> "5.00".
std::string twoDecimals(std::int64_t minor);
// A decimal number with exactly two decimals, rounded: 12.5 -> "12.50".
std::string twoDecimals(double value);

struct ItemiseLine {
    std::string text;
    bool over = false;  // the amount is above 0 and below the items' sum
};
ItemiseLine itemiseLine(const std::vector<std::string>& itemAmounts, const std::string& amountText,
                        const std::string& currency);

// ---- receipt files ----

// ".jpg", ".png", … of the picked name when it is an image extension (lower-cased), else ".jpg".
std::string outboxExtension(const std::string& pickedName);
// Writes `bytes` as a new file in `folder`, named by `micros` and the picked name's
// extension, readable by its owner only (0600); never replaces a file (a taken name moves
// to the next microsecond). Throws std::runtime_error with the reason.
std::filesystem::path writeOutboxFile(const std::filesystem::path& folder, const std::string& pickedName,
                                      const std::string& bytes, std::int64_t micros);
// The picked file's base name, or "receipt.jpg" when it has none.
std::string scanFileName(const std::string& pickedName);

// ---- scan and review ----

int confidencePercent(double confidence);
// The scan row's second line.
std::string scanSubtitle(const std::optional<ReceiptScanResult>& result);
// The review banner's line under its headline.
std::string reviewBannerLine(const ReceiptScanResult& result);
bool lowConfidence(double confidence);

struct CategoryOffer {
    std::string ulid;
    std::string label;
};
// The expense categories as the review offers them: icon, two spaces, name.
std::vector<CategoryOffer> reviewCategories(const std::vector<CategoryRow>& categories);
// The review's start category: the form's, else the suggested one; only when offered.
std::optional<std::string> reviewStartCategory(const std::optional<std::string>& formCategory,
                                               const std::optional<std::string>& suggested,
                                               const std::vector<CategoryOffer>& offered);

struct ReviewedItem {
    std::string name;
    std::int64_t amountMinor = 0;
    bool operator==(const ReviewedItem&) const = default;
};

struct ReceiptReviewResult {
    std::optional<std::int64_t> amountMinor;
    std::optional<date::year_month_day> date;
    std::optional<std::string> note;
    std::optional<std::string> category;
    std::vector<ReviewedItem> items;
};

struct ReviewAnswer {
    std::optional<ReceiptReviewResult> result;  // none: `error` says why
    std::string error;
};

struct ReviewItemText {
    std::string name;
    std::string amount;
};

ReviewAnswer acceptReview(const std::string& amountText, const std::optional<date::year_month_day>& date,
                          const std::string& note, const std::optional<std::string>& category,
                          const std::vector<ReviewItemText>& items);

struct ReviewItemsHint {
    std::string text;
    bool over = false;
};
ReviewItemsHint reviewItemsHint(const std::vector<std::string>& itemAmounts, const std::string& amountText,
                                const std::string& currency);

// ---- splits ----

// The item drafts whose amount parses, in order, as the split sees them.
std::vector<SplitFormItem> splitFormItems(const std::vector<ItemDraftText>& drafts);
// The split's items rebuilt from the form's items, each with the people it had.
SplitChoice refreshSplitItems(const SplitChoice& split, const std::vector<SplitFormItem>& formItems);
// The footer under the split section; none when there is nothing to say.
std::optional<std::string> splitFooter(const std::optional<std::string>& note, const std::optional<SplitChoice>& split,
                                       std::int64_t amount);
// Whether the payer part of the form's summary line opens the payer sheet.
bool splitPayerTappable(const SplitChoice& split, bool saving);
// Whether the split's items follow the form: a split by item that someone shares.
bool splitItemsFollowForm(const SplitChoice& split);

}  // namespace budget
