#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <date/date.h>

#include "budget/domain/group_balances.h"
#include "budget/domain/year_month.h"

namespace budget {

// Spending in one shared category; none totals the uncategorised expenses.
struct CategoryTotal {
    std::optional<std::string> categoryUlid;
    int64_t amount = 0;

    friend bool operator==(const CategoryTotal&, const CategoryTotal&) = default;
};

struct MemberMonth {
    std::string member;
    int64_t paid = 0;
    int64_t share = 0;

    friend bool operator==(const MemberMonth&, const MemberMonth&) = default;
};

struct DayExpenses {
    date::local_days day;
    std::vector<SharedExpenseFact> expenses;
    int64_t total = 0;
};

// Sums and totals here are kUnknownMinor where one of their amounts is beyond range or
// they do not fit (money_sum.h).
struct SharedMonthSummary {
    int64_t total = 0;
    std::optional<int64_t> budget;  // a household's monthly budget; none otherwise
    std::vector<CategoryTotal> categories;
    std::vector<MemberMonth> people;
    std::vector<DayExpenses> days;
};

// The expenses whose day lies in the month.
SharedMonthSummary monthSummary(const std::vector<SharedExpenseFact>& expenses, YearMonth month,
                                std::optional<int64_t> budget, const std::vector<std::string>& members);

// All expenses, with no budget.
SharedMonthSummary totalSummary(const std::vector<SharedExpenseFact>& expenses,
                                const std::vector<std::string>& members);

}  // namespace budget
