/*
 * Turns stored transactions into the texts and groups the ledger shows, and handles the filter and
 * month changes around them. Rows can first pass through visibleRows; groupByDay then returns
 * indices into the very vector it was given, while ledgerRow and ledgerDetail each describe one
 * transaction. Those two share the lookups, the amount format and the split and payer texts, so a
 * change to one of these shows in both the list and the detail pane. Everything is computed from
 * the arguments, with no state kept between calls.
 */
#include "budget/features/ledger/ledger_view.h"

#include <cstdio>

#include "budget/core/formatting.h"
#include "budget/core/money_sum.h"
#include "budget/domain/transaction_rules.h"
#include "budget/features/dashboard/dashboard_figures.h"

namespace budget {

namespace {

constexpr char kJoin[] = "  \u00B7  ";

// A missing map, an absent key and an unknown key all give null, so callers need one check for
// their fallback text. The pointer leads into the caller's map and holds only as long as that
// entry does.
template <class Row>
const Row* lookup(const std::map<std::string, Row>* map, const std::optional<std::string>& key) {
    if (!map || !key) return nullptr;
    auto it = map->find(*key);
    return it == map->end() ? nullptr : &it->second;
}

std::string folioName(const AccountRow* folio) { return folio ? folio->name : std::string("Folio"); }

}  // namespace

std::optional<std::string> paidByHint(const TransactionRow& txn) {
    if (!txn.paidByName) return std::nullopt;
    return "Paid by " + *txn.paidByName;
}

std::optional<std::string> splitLabel(const TransactionRow& txn) {
    if (!txn.splitPart && !txn.splitUlid) return std::nullopt;
    if (txn.splitPart == "lent") return std::string("Split \u00B7 owed to you");
    if (txn.splitPart == "owe") return std::string("Split \u00B7 your share, paid by a friend");
    return std::string("Split \u00B7 your share");
}

LedgerRowView ledgerRow(const TransactionRow& txn, const LedgerLookups& lookups) {
    LedgerRowView row;
    row.ulid = txn.ulid;
    const TxnType type = TxnTypeName::fromWire(txn.type);
    // The name of the parsed type, not the stored text, so tileAmount and the view agree with the
    // branches below.
    row.type = std::string(TxnTypeName::name(type));
    row.amountText = tileAmount(row.type, txn.amountMinor, lookups.currency);
    row.hasImage = txn.hasImage;
    row.pendingImagePath = txn.pendingImagePath;
    if (lookups.items) {
        if (auto it = lookups.items->find(txn.ulid); it != lookups.items->end()) {
            row.itemCount = static_cast<int>(it->second.size());
        }
    }

    const AccountRow* folio = lookup(lookups.accounts, std::optional<std::string>(txn.accountUlid));
    std::vector<std::string> meta;
    if (type == TxnType::transfer) {
        const AccountRow* dest = lookup(lookups.accounts, txn.destAccountUlid);
        // The title already names both folios, so a transfer adds no folio to the meta line. A
        // folio that cannot be found shows as "Folio".
        row.title = folioName(folio) + " \u2192 " + folioName(dest);
        row.emoji = "\U0001F501";
        row.tint = folio ? folio->color : "#6B7CFF";
    } else {
        const bool income = type == TxnType::income;
        const CategoryRow* category = lookup(lookups.categories, txn.categoryUlid);
        // The category gives the title when it is found, then the note, then the type's word. The
        // tint falls back differently: category, then folio, then a fixed grey.
        if (category) {
            row.title = category->name;
        } else if (txn.note) {
            row.title = *txn.note;
        } else {
            row.title = income ? "Income" : "Expense";
        }
        row.emoji = category ? category->icon : (income ? "\U0001F4B0" : "\U0001F4B8");
        row.tint = category ? category->color : (folio ? folio->color : "#7B8794");
        if (folio) meta.push_back(folio->name);
    }
    if (auto split = splitLabel(txn)) meta.push_back(*split);
    if (auto paid = paidByHint(txn)) meta.push_back(*paid);
    if (meta.empty()) {
        row.meta = shortDay(txn.occurredOn.instant(), lookups.zone);
    } else {
        for (std::size_t i = 0; i < meta.size(); ++i) row.meta += (i ? kJoin : "") + meta[i];
    }
    // A note that already became the title is not shown twice, and one of mere white space is
    // dropped.
    if (txn.note && !blank(*txn.note) && *txn.note != row.title) row.note = txn.note;
    return row;
}

std::vector<LedgerDay> groupByDay(const std::vector<TransactionRow>& rows, TimePoint now, const std::string& currency,
                                  const date::time_zone* zone) {
    // spent runs parallel to days, and index maps each local day to its place in both. The two
    // vectors must grow together, or totals would land on the wrong day.
    std::vector<LedgerDay> days;
    std::vector<std::int64_t> spent;
    std::map<date::sys_days, std::size_t> index;
    const date::time_zone* tz = zoneOrCurrent(zone);
    // Rows come newest first, so a row's day is most often the one before it.
    std::optional<std::pair<date::sys_days, std::size_t>> last;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TransactionRow& txn = rows[i];
        const date::sys_days day{localDate(txn.occurredOn.instant(), tz)};
        std::size_t at;
        if (last && last->first == day) {
            at = last->second;
        } else {
            // days.size() is the place a new day is about to take. A day met earlier keeps its old
            // place, so rows for the 8th, 7th and 8th again give two groups, the first holding
            // indices 0 and 2.
            auto [it, added] = index.try_emplace(day, days.size());
            if (added) {
                days.push_back({dayKey(date::year_month_day{day}), relativeDay(txn.occurredOn.instant(), now, tz),
                                std::nullopt, {}});
                spent.push_back(0);
            }
            at = it->second;
            last = std::make_pair(day, at);
        }
        days[at].rows.push_back(i);
        // Only the type's own text counts: incomes and transfers never add to the total.
        if (txn.type == "expense") addRow(spent[at], txn.amountMinor);
    }
    for (std::size_t d = 0; d < days.size(); ++d) {
        // A sum that isKnownMinor rejects is no real amount, so it goes to money without a minus
        // sign and is kept out of the comparison below. Otherwise a day whose expenses add up to 0
        // or less has no total.
        if (!isKnownMinor(spent[d])) days[d].total = money(spent[d], currency);
        else if (spent[d] >= 1) days[d].total = "\u2212" + moneyAbs(spent[d], currency);
    }
    return days;
}

std::vector<TransactionRow> visibleRows(const std::vector<TransactionRow>& rows, const std::set<std::string>& pending) {
    std::vector<TransactionRow> out;
    out.reserve(rows.size());
    for (const TransactionRow& row : rows) {
        if (!pending.count(row.ulid)) out.push_back(row);
    }
    return out;
}

LedgerEmpty ledgerEmpty(const TxnFilter& filter, const DateRange& range, const date::time_zone* zone) {
    const std::string month = monthLabel(range.from, zone);
    // The query is tested before the type, so with both set the message speaks of the search.
    if (!filter.query.empty()) {
        return {"search", "No results", "No notes match \"" + filter.query + "\" in " + month + "."};
    }
    if (filter.type) return {"sticky-note", "Nothing here yet", "No matching transactions this month."};
    return {"sticky-note", "Nothing here yet", "No transactions in " + month + ". Click + to add one."};
}

// Steps in whole months from the first day, so a month's length never matters: January 2026 with
// step -1 gives December 2025. The range's start must be read in the same zone that builds the new
// one, or an instant near midnight could fall in the neighbouring month.
DateRange stepMonth(const DateRange& range, int step, const date::time_zone* zone) {
    const date::year_month_day first = localDate(range.from, zone);
    const date::year_month target = date::year_month{first.year(), first.month()} + date::months{step};
    return DateRange::month(localMidnight(target / date::day{1}, zone), zone);
}

std::string typeSegment(const TxnFilter& filter) {
    return filter.type ? std::string(TxnTypeName::name(*filter.type)) : std::string("all");
}

TxnFilter chooseSegment(const TxnFilter& filter, const std::string& value) {
    // "all" is this screen's word for no type, as typeSegment returns it, so it is caught before
    // fromWire.
    if (value == "all") return filter.copyWith(std::nullopt, std::nullopt, true);
    return filter.copyWith(TxnTypeName::fromWire(value));
}

std::optional<LedgerDetail> ledgerDetail(const std::vector<TransactionRow>& all, const std::optional<std::string>& selected,
                                         const LedgerLookups& lookups) {
    if (!selected) return std::nullopt;
    // Points into `all`, which outlives the call; the result holds copies and stays valid after
    // the list changes.
    const TransactionRow* txn = nullptr;
    for (const TransactionRow& row : all) {
        if (row.ulid == *selected) {
            txn = &row;
            break;
        }
    }
    if (!txn) return std::nullopt;

    LedgerDetail out;
    out.ulid = txn->ulid;
    const TxnType type = TxnTypeName::fromWire(txn->type);
    out.type = std::string(TxnTypeName::name(type));
    out.title = type == TxnType::transfer ? "Transfer" : type == TxnType::income ? "Income" : "Expense";
    out.amountText = tileAmount(out.type, txn->amountMinor, lookups.currency);
    out.hasImage = txn->hasImage;
    out.pendingImagePath = txn->pendingImagePath;

    out.lines.push_back({"Date", dayLabel(txn->occurredOn.instant(), lookups.zone)});
    const AccountRow* folio = lookup(lookups.accounts, std::optional<std::string>(txn->accountUlid));
    if (type == TxnType::transfer) {
        out.lines.push_back({"From", folioName(folio)});
        out.lines.push_back({"To", folioName(lookup(lookups.accounts, txn->destAccountUlid))});
    } else {
        out.lines.push_back({"Folio", folioName(folio)});
        const CategoryRow* category = lookup(lookups.categories, txn->categoryUlid);
        out.lines.push_back({"Category", category ? category->icon + "  " + category->name : std::string("None")});
    }
    // Unlike in the list row, the note is given here even when it equals the row's title.
    if (txn->note && !txn->note->empty()) out.lines.push_back({"Note", *txn->note});
    if (auto split = splitLabel(*txn)) out.lines.push_back({"Split", split->substr(std::string("Split \u00B7 ").size())});
    if (txn->paidByName) {
        out.lines.push_back({"Paid by", *txn->paidByName});
        out.footer = *txn->paidByName +
                     " paid this for your household. It counts as your spending that day, and you owe them until you "
                     "settle up.";
    }
    if (lookups.items) {
        if (auto it = lookups.items->find(txn->ulid); it != lookups.items->end()) {
            for (const TransactionItemRow& item : it->second) {
                out.items.push_back({item.name, moneyAbs(item.amountMinor, lookups.currency)});
            }
        }
    }
    return out;
}

}  // namespace budget
