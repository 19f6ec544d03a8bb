#pragma once
// A group's money as the shared screens show it, and the labels that name its people.
// Every text here is plain text; names come from other users and are never markup.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "budget/data/local/app_database.h"
#include "budget/domain/group_balances.h"
#include "budget/domain/group_summaries.h"
#include "budget/domain/year_month.h"

namespace budget {

// "Someone" without a member; a member who left or was removed gets " (left)".
std::string memberLabel(const SharedMemberRow* member);
// "You" for my member, else memberLabel of the bundle's member (none: "Someone").
std::string personLabel(const SharedGroupBundle& bundle, const std::string& memberUlid);
// Who paid one expense: "You paid", "Paid by Ann", "You and Ann paid", "3 people paid".
std::string paidLine(const SharedGroupBundle& bundle, const SharedExpenseRow& expense);

std::vector<SharedExpenseFact> expenseFacts(const SharedGroupBundle& bundle);
std::vector<SettlementFact> settlementFacts(const SharedGroupBundle& bundle);
// The group's simplified debts among its active members, without keeping a copy of it;
// none when a member's balance cannot be told.
std::optional<std::vector<Debt>> groupDebts(const SharedGroupBundle& bundle);

// One group's balances, computed once from a bundle.
class GroupMoney {
public:
    explicit GroupMoney(SharedGroupBundle bundle);

    const SharedGroupBundle& bundle() const { return _bundle; }
    const NetBalances& net() const { return _net; }
    const std::vector<Debt>& debts() const { return _debts; }
    const MyBalance& mine() const { return _mine; }
    // False when an amount beyond range leaves a member's balance unknown: no debts then.
    bool balancesKnown() const { return budget::balancesKnown(_net); }

    SharedMonthSummary month(YearMonth month) const;
    std::string myLine() const;
    std::string debtLine(const Debt& debt) const;

private:
    std::vector<std::string> _activeUlids() const;

    SharedGroupBundle _bundle;
    std::vector<SharedExpenseFact> _facts;
    NetBalances _net;
    std::vector<Debt> _debts;
    MyBalance _mine;
};

// What a member avatar draws: the first character of the trimmed name upper-cased
// ("?" when blank) and its palette colour (ARGB), the same for the same name on every run.
struct AvatarLook {
    std::string initial;
    std::uint32_t color = 0;
};
AvatarLook avatarLook(const std::string& name);

// A budget meter's fill (0..1) and colour tier.
struct MeterLook {
    double fill = 0;
    enum class Tone { primary, amber, over } tone = Tone::primary;
};
MeterLook meterLook(std::int64_t spent, std::int64_t budget);

}  // namespace budget
