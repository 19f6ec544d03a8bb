#pragma once
// Report figures of a date range from transaction rows: pure arithmetic, no state.
// Transaction rows need `type`, `amountMinor`, `occurredOn` (an instant), an optional
// `categoryUlid` and an optional `deletedAt`; category rows `ulid`, `name`, `icon`, `color`.
// Days are local calendar days in `zone` (null: the machine's zone); both end days count.
// A sum with a stored amount beyond range, or past 64 bits, is kUnknownMinor.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <date/date.h>

#include "budget/core/local_date.h"
#include "budget/core/money_sum.h"
#include "budget/domain/transaction_rules.h"

namespace budget {

struct ReportSummary {
    std::int64_t spent = 0;   // live expenses, minor units
    std::int64_t earned = 0;  // live incomes, minor units
    std::int64_t count = 0;   // live transactions of every type
    std::string toString() const;
    bool operator==(const ReportSummary&) const = default;
};

struct DailyTotal {
    TimePoint day;           // local midnight of the day
    std::int64_t total = 0;  // that day's expenses, minor units
    std::string toString() const;
    bool operator==(const DailyTotal&) const = default;
};

struct ReportBucket {
    std::string name;
    std::string icon;
    std::string color;
    std::int64_t total = 0;
    int pct = 0;  // of the range's spending, 0 to 100
    std::string toString() const;
    bool operator==(const ReportBucket&) const = default;
};

class ReportService {
public:
    template <class Transactions>
    static ReportSummary summary(const Transactions& transactions, TimePoint from, TimePoint to,
                                 const date::time_zone* zone = nullptr) {
        const Range range(from, to, zone);
        ReportSummary out;
        for (const auto& txn : transactions) {
            if (!range.holds(txn)) continue;
            ++out.count;
            switch (TxnTypeName::fromWire(txn.type)) {
                case TxnType::expense: addRow(out.spent, txn.amountMinor); break;
                case TxnType::income: addRow(out.earned, txn.amountMinor); break;
                case TxnType::transfer: break;
            }
        }
        return out;
    }

    // One entry per calendar day from `from` to `to`, days without spending at 0;
    // empty when `to` is an earlier day than `from`.
    template <class Transactions>
    static std::vector<DailyTotal> dailyTrend(const Transactions& transactions, TimePoint from, TimePoint to,
                                              const date::time_zone* zone = nullptr) {
        const Range range(from, to, zone);
        std::map<date::sys_days, std::int64_t> perDay;
        for (const auto& txn : transactions) {
            if (range.holds(txn) && isExpense(txn)) addRow(perDay[range.dayOf(txn)], txn.amountMinor);
        }
        std::vector<DailyTotal> out;
        for (date::sys_days day = range.first; day <= range.last; day += date::days{1}) {
            const auto at = perDay.find(day);
            out.push_back({localMidnight(date::year_month_day{day}, range.zone), at == perDay.end() ? 0 : at->second});
        }
        return out;
    }

    // Expense totals per category, largest first (equal totals by name); expenses without
    // a listed category share one "Uncategorized" bucket.
    template <class Transactions, class Categories>
    static std::vector<ReportBucket> byCategory(const Transactions& transactions, const Categories& categories,
                                                TimePoint from, TimePoint to, const date::time_zone* zone = nullptr) {
        const Range range(from, to, zone);
        std::map<std::string, ReportBucket, std::less<>> index;
        for (const auto& category : categories) {
            index.insert_or_assign(std::string(category.ulid),
                                   ReportBucket{std::string(category.name), std::string(category.icon),
                                                std::string(category.color), 0, 0});
        }
        std::vector<ReportBucket> sums;  // in the order keys first appear
        std::map<std::string, size_t, std::less<>> position;
        std::optional<size_t> uncategorized;
        for (const auto& txn : transactions) {
            if (!range.holds(txn) || !isExpense(txn)) continue;
            std::optional<size_t> slot;
            const auto known = txn.categoryUlid ? index.find(std::string_view(*txn.categoryUlid)) : index.end();
            if (known == index.end()) {
                if (!uncategorized) {
                    uncategorized = sums.size();
                    sums.push_back(uncategorizedBucket());
                }
                slot = uncategorized;
            } else if (const auto at = position.find(known->first); at != position.end()) {
                slot = at->second;
            } else {
                slot = sums.size();
                position.emplace(known->first, sums.size());
                sums.push_back(known->second);
            }
            addRow(sums[*slot].total, txn.amountMinor);
        }
        rank(sums);
        return sums;
    }

private:
    struct Range {
        Range(TimePoint from, TimePoint to, const date::time_zone* z)
            : zone(zoneOrCurrent(z)), first(localDate(from, zone)), last(localDate(to, zone)) {}

        template <class Txn>
        date::sys_days dayOf(const Txn& txn) const {
            return date::sys_days{localDate(txn.occurredOn, zone)};
        }
        template <class Txn>
        bool holds(const Txn& txn) const {
            if (static_cast<bool>(txn.deletedAt)) return false;
            const date::sys_days day = dayOf(txn);
            return day >= first && day <= last;
        }

        const date::time_zone* zone;
        date::sys_days first;
        date::sys_days last;
    };

    template <class Txn>
    static bool isExpense(const Txn& txn) {
        return TxnTypeName::fromWire(txn.type) == TxnType::expense;
    }

    static ReportBucket uncategorizedBucket();
    // Sets each bucket's percent and sorts them.
    static void rank(std::vector<ReportBucket>& buckets);
};

}  // namespace budget
