#pragma once
// The ledger's filter and the period the dashboard and reports show.

#include <optional>
#include <string>

#include "budget/core/local_date.h"
#include "budget/domain/transaction_rules.h"

namespace budget {

struct TxnFilter {
    std::optional<TxnType> type;  // none: every type
    std::string query;

    // `clearType` drops the type whatever `type` says; otherwise a given type replaces it.
    TxnFilter copyWith(std::optional<TxnType> newType = std::nullopt, std::optional<std::string> newQuery = std::nullopt,
                       bool clearType = false) const;
    bool operator==(const TxnFilter&) const = default;
};

// Both ends are local midnights; `to` is the last day included.
struct DateRange {
    TimePoint from;
    TimePoint to;

    // The month of `date`'s local day.
    static DateRange month(TimePoint date, const date::time_zone* zone = nullptr);
    static DateRange currentMonth(const date::time_zone* zone = nullptr);
    bool operator==(const DateRange&) const = default;
};

}  // namespace budget
