#pragma once
// A shared group's page worked out from its money and the period shown: the hero, the
// balances, the breakdowns, the day list and the payments, all as plain texts. Names in
// these texts come from other users and are shown as plain text only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "budget/core/local_date.h"
#include "budget/data/local/app_database.h"
#include "budget/domain/year_month.h"
#include "budget/features/shared/group_money.h"

namespace budget {

// The tail of a household expense's second line that says how it is shared.
std::string householdHowLine(const SharedGroupBundle& bundle, const SharedExpenseRow& expense);

// An expense row's title: the trimmed note, else the category's name, else "Expense".
std::string expenseRowTitle(const SharedExpenseRow& expense, const SharedCategoryRow* category);
// The muted second line under it: who paid, the category, how it is split, the ledger
// link and whether it waits to sync.
std::string expenseRowLine(const SharedGroupBundle& bundle, const SharedExpenseRow& expense,
                           const SharedCategoryRow* category);

// What the user chose on the page; it outlives every rebuild.
struct GroupDetailState {
    YearMonth month;
    bool byMonth = false;  // non-household groups only
};

struct DetailCategoryRow {
    std::string emoji;
    std::uint32_t color = 0;
    std::string name;
    std::string amount;
};

struct DetailPersonRow {
    std::string member;
    std::string avatarName;
    std::string title;
    std::string subtitle;  // empty for households
    std::string amount;
};

struct DetailExpenseRow {
    std::string ulid;
    std::string emoji;
    std::uint32_t color = 0;
    std::string title;
    std::string line;
    std::string amount;
};

struct DetailDay {
    std::string header;
    std::string total;
    std::vector<DetailExpenseRow> rows;
};

struct DetailSettlementRow {
    std::string ulid;
    std::string title;
    std::string subtitle;
    std::string amount;
};

struct GroupDetailPage {
    bool household = false;
    std::string name;
    std::string caption;
    bool canEdit = false;
    bool byMonth = false;
    bool showsMonthPill = false;
    std::string monthLabel;

    // Hero: households show the budget part, the others the trip line.
    std::string heroTitle;
    std::int64_t totalMinor = 0;
    std::string total;
    std::optional<std::int64_t> budgetMinor;
    std::string budgetSuffix;  // "  of " + budget
    std::string leftText;
    bool overBudget = false;
    std::string tripLine;

    std::string balanceHeader;
    std::string balanceFooter;
    std::string myLine;
    int myTone = 0;  // the sign of my net balance
    bool settleShown = false;
    std::vector<std::string> debtLines;  // debts between the others

    bool nudgeShown = false;
    std::string nudgeTitle;
    std::string nudgeSubtitle;

    std::vector<DetailCategoryRow> categories;
    std::vector<DetailPersonRow> people;
    std::vector<DetailDay> days;
    std::string emptyTitle;  // when there are no days
    std::string emptyMessage;
    std::vector<DetailSettlementRow> settlements;
};

// One rebuild of the page. `now` and `zone` name today and the local days.
GroupDetailPage buildGroupDetail(const GroupMoney& money, const GroupDetailState& state, TimePoint now,
                                 const date::time_zone* zone = nullptr);

// "January 2026" for the month.
std::string yearMonthLabel(YearMonth month, const date::time_zone* zone = nullptr);

}  // namespace budget
