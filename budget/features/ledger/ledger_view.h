#pragma once
// What the ledger shows, as plain values: one row's title, emoji, tint and meta line, the
// day groups with their spending, the empty state chosen by the filter, the month step
// and the detail pane of one transaction. The view-model turns them into list entries.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "budget/app/filters.h"
#include "budget/core/local_date.h"
#include "budget/data/local/schema.h"

namespace budget {

struct LedgerLookups {
    const std::map<std::string, CategoryRow>* categories = nullptr;
    const std::map<std::string, AccountRow>* accounts = nullptr;
    const std::map<std::string, std::vector<TransactionItemRow>>* items = nullptr;
    std::string currency;
    const date::time_zone* zone = nullptr;
};

struct LedgerRowView {
    std::string ulid;
    std::string type;  // "expense", "income" or "transfer"
    std::string title;
    std::string emoji;
    std::string tint;
    std::string meta;
    std::optional<std::string> note;  // only when it says more than the title
    std::string amountText;           // signed by type, in the budget currency
    bool hasImage = false;
    std::optional<std::string> pendingImagePath;
    int itemCount = 0;

    bool hasReceipt() const { return hasImage || pendingImagePath.has_value(); }
};

// "Paid by " and the payer's name, or none without one.
std::optional<std::string> paidByHint(const TransactionRow& txn);
// "Split · owed to you", "Split · your share, paid by a friend" or "Split · your share";
// none for a row outside a split.
std::optional<std::string> splitLabel(const TransactionRow& txn);

LedgerRowView ledgerRow(const TransactionRow& txn, const LedgerLookups& lookups);

struct LedgerDay {
    std::string key;     // "yyyy-MM-dd"
    std::string header;  // "Today", "Yesterday" or the day label
    // "−" and the day's expenses; none when they add up to nothing.
    std::optional<std::string> total;
    std::vector<std::size_t> rows;  // indices into the grouped rows, in their order
};

// Groups rows (newest first) by their local day; days keep the order they first appear.
std::vector<LedgerDay> groupByDay(const std::vector<TransactionRow>& rows, TimePoint now, const std::string& currency,
                                  const date::time_zone* zone = nullptr);

// The rows whose ulid is not waiting for deletion, in order.
std::vector<TransactionRow> visibleRows(const std::vector<TransactionRow>& rows, const std::set<std::string>& pending);

struct LedgerEmpty {
    std::string icon;  // icon file name
    std::string title;
    std::string message;
};

// Chosen by the filter as stored: an untrimmed query of spaces still counts as a search.
LedgerEmpty ledgerEmpty(const TxnFilter& filter, const DateRange& range, const date::time_zone* zone = nullptr);

// The month `step` months from the range's first day; the year rolls over both ways.
DateRange stepMonth(const DateRange& range, int step, const date::time_zone* zone = nullptr);

// The type segment's value: the filter type's name, or "all".
std::string typeSegment(const TxnFilter& filter);
// The filter after choosing a segment; the query stays.
TxnFilter chooseSegment(const TxnFilter& filter, const std::string& value);

struct DetailLine {
    std::string label;
    std::string value;
};

struct LedgerDetail {
    std::string ulid;
    std::string type;
    std::string title;       // "Expense", "Income" or "Transfer"
    std::string amountText;  // signed by type
    std::vector<DetailLine> lines;
    std::optional<std::string> footer;  // with a payer
    std::vector<DetailLine> items;
    bool hasImage = false;
    std::optional<std::string> pendingImagePath;

    bool hasReceipt() const { return hasImage || pendingImagePath.has_value(); }
};

// The detail pane reads every live transaction, not the filtered list; none without a
// selection or once the transaction is gone.
std::optional<LedgerDetail> ledgerDetail(const std::vector<TransactionRow>& all, const std::optional<std::string>& selected,
                                         const LedgerLookups& lookups);

}  // namespace budget
