/*
 * Checks the money arithmetic of a shared group on whole-number amounts. Expenses and settlements
 * go through netBalances, which gives a signed balance per member: positive is owed money,
 * negative owes it. simplifyDebts turns the balances into payments, and feeding those back as
 * settlements must bring the balances to zero. The other tests cover what is read off balances and
 * debts, how one amount is split or copied to a ledger, and how an amount out of range spreads as
 * unknown.
 */
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "budget/core/money_sum.h"
#include "budget/domain/group_balances.h"
#include "budget/domain/group_summaries.h"

using namespace budget;

namespace budget {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in Debt's own namespace;
// a failed comparison then prints the debt as text.
void PrintTo(const Debt& debt, std::ostream* os) { *os << debt.toString(); }
}  // namespace budget
using Minor = OrderedMap<std::string, int64_t>;

namespace {

// With payers left empty, paidBy is credited with the whole amount. Two expenses by one payer get
// the same ulid, and netBalances still counts both.
SharedExpenseFact expense(std::string paidBy, int64_t amount, Minor shares, Minor payers = {}) {
    SharedExpenseFact fact;
    // Has to come before paidBy is moved from.
    fact.ulid = "01E" + paidBy;
    fact.paidBy = std::move(paidBy);
    fact.amount = amount;
    fact.shares = std::move(shares);
    fact.payers = std::move(payers);
    return fact;
}

// A debt and a settlement run the same way, from the one who pays to the one who is paid, so a
// suggested payment can be replayed as one already made.
std::vector<SettlementFact> asSettlements(const std::vector<Debt>& debts) {
    std::vector<SettlementFact> out;
    for (const auto& d : debts) out.push_back({d.from, d.to, d.amount});
    return out;
}

}  // namespace

TEST(NetBalances, PaymentsCreditSharesDebitSettlementsMoveMoney) {
    const std::vector<std::string> members = {"A", "B", "C"};
    const std::vector<SharedExpenseFact> dinner = {expense("A", 9000, {{"A", 3000}, {"B", 3000}, {"C", 3000}})};

    const auto net = netBalances(dinner, {}, members);
    EXPECT_EQ(net, (Minor{{"A", 6000}, {"B", -3000}, {"C", -3000}}));
    EXPECT_EQ(simplifyDebts(net), (std::vector<Debt>{{"B", "A", 3000}, {"C", "A", 3000}}));

    // B's payment raises B from -3000 to 0 and lowers A from 6000 to 3000. B stays in the result
    // with 0, and simplifyDebts passes over that entry.
    const auto settled = netBalances(dinner, {{"B", "A", 3000}}, members);
    EXPECT_EQ(settled, (Minor{{"A", 3000}, {"B", 0}, {"C", -3000}}));
    EXPECT_EQ(simplifyDebts(settled), (std::vector<Debt>{{"C", "A", 3000}}));
}

TEST(NetBalances, SeveralPayersAndFormerMembers) {
    // The payers map replaces paidBy; a former member D still counts.
    const auto net = netBalances(
        {expense("C", 9000, {{"A", 3000}, {"B", 3000}, {"D", 3000}}, {{"A", 6000}, {"B", 3000}})}, {},
        {"A", "B", "C"});
    // A gets 6000 - 3000 and B 3000 - 3000. C is named as paidBy but is not among the payers, so C
    // ends at 0.
    EXPECT_EQ(net, (Minor{{"A", 3000}, {"B", 0}, {"C", 0}, {"D", -3000}}));
}

// The debtor who owes most pays the creditor owed most, up to the smaller of the two amounts, and
// what is left is compared again. With B at -900, C at 600, D at 400 and A at -100: B pays C 600,
// B's remaining 300 goes to D, and D's last 100 comes from A.
TEST(SimplifyDebts, LargestAgainstLargestTiesToSmallerUpperCasedUlid) {
    struct Case {
        const char* name;
        Minor net;
        std::vector<Debt> debts;
    };
    const std::vector<Case> cases = {
        {"one debtor, tied creditors", {{"A", 500}, {"B", 500}, {"C", -1000}}, {{"C", "A", 500}, {"C", "B", 500}}},
        {"one debtor pays the larger creditor first", {{"A", -700}, {"B", 400}, {"C", 300}},
         {{"A", "B", 400}, {"A", "C", 300}}},
        {"tie decided by upper-cased ulid, not map order", {{"b", -500}, {"A", -500}, {"c", 1000}},
         {{"A", "c", 500}, {"b", "c", 500}}},
        {"equal amounts clear both sides", {{"A", -300}, {"B", 300}, {"C", -200}, {"D", 200}},
         {{"A", "B", 300}, {"C", "D", 200}}},
        {"largest first even when later in the map", {{"A", -100}, {"B", -900}, {"C", 600}, {"D", 400}},
         {{"B", "C", 600}, {"B", "D", 300}, {"A", "D", 100}}},
        {"all zero", {{"A", 0}, {"B", 0}}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(simplifyDebts(c.net), c.debts);
    }
}

// A trip with mixed payers, an unequal split, a former member and a settlement: the
// suggested payments, once made, leave everybody at zero.
TEST(SimplifyDebts, SuggestedSettleUpsClearTheGroup) {
    const std::vector<std::string> members = {"01HANNA", "01HBEN", "01HCARA", "01HDAN"};
    const std::vector<SharedExpenseFact> expenses = {
        expense("01HANNA", 12000, {{"01HANNA", 3000}, {"01HBEN", 3000}, {"01HCARA", 3000}, {"01HDAN", 3000}}),
        expense("01HBEN", 4501, {{"01HBEN", 1501}, {"01HCARA", 1500}, {"01HEVE", 1500}}),
        expense("01HCARA", 10000, {{"01HANNA", 2500}, {"01HDAN", 7500}}, {{"01HCARA", 7000}, {"01HDAN", 3000}}),
    };
    std::vector<SettlementFact> settlements = {{"01HDAN", "01HANNA", 1000}};

    // 01HANNA: 12000 - 3000 - 2500 - 1000 received = 5500. 01HDAN: 3000 paid + 1000 settled - 3000
    // - 7500 = -6500. The five balances sum to zero, without which no payments could clear them
    // all.
    const auto net = netBalances(expenses, settlements, members);
    EXPECT_EQ(net, (Minor{{"01HANNA", 5500}, {"01HBEN", 0}, {"01HCARA", 2500}, {"01HDAN", -6500},
                          {"01HEVE", -1500}}));
    const auto debts = simplifyDebts(net);
    // Dan's 1000 left is smaller than Eve's 1500, so Eve pays next.
    EXPECT_EQ(debts, (std::vector<Debt>{{"01HDAN", "01HANNA", 5500}, {"01HEVE", "01HCARA", 1500},
                                        {"01HDAN", "01HCARA", 1000}}));

    for (const auto& s : asSettlements(debts)) settlements.push_back(s);
    for (const auto& [member, balance] : netBalances(expenses, settlements, members))
        EXPECT_EQ(balance, 0) << member;
}

TEST(SimplifyDebts, RandomGroupsAlwaysSettleToZero) {
    // The fixed seed repeats the same groups from run to run with one standard library; another
    // library may map the engine's numbers to ranges differently.
    std::mt19937 rng(7);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 500; ++round) {
        std::vector<std::string> members;
        for (int i = uniform(2, 7); i > 0; --i) members.push_back("01HM" + std::to_string(i));
        std::vector<SharedExpenseFact> expenses;
        for (int e = uniform(0, 12); e > 0; --e) {
            std::vector<std::string> sharers;
            for (const auto& m : members)
                if (uniform(0, 2)) sharers.push_back(m);
            // For no sharers equalSplit gives an empty map: the payer would be credited with
            // nobody debited, and the balances could not be settled to zero.
            if (sharers.empty()) sharers.push_back(members.front());
            const int64_t amount = uniform(1, 200000);
            expenses.push_back(expense(members[uniform(0, members.size() - 1)], amount, equalSplit(amount, sharers)));
        }
        std::vector<SettlementFact> settlements;
        for (int s = uniform(0, 3); s > 0; --s)
            settlements.push_back({members[uniform(0, members.size() - 1)], members[uniform(0, members.size() - 1)],
                                   uniform(1, 5000)});

        const auto net = netBalances(expenses, settlements, members);
        std::size_t nonZero = 0;
        for (const auto& [_, v] : net) nonZero += v != 0;
        const auto debts = simplifyDebts(net);
        // A payment brings at least one balance to zero and the last one brings two, so n balances
        // need at most n - 1 payments. With all balances at zero the check would read 0 < 0 and
        // fail, hence the condition.
        if (nonZero > 0) {
            EXPECT_LT(debts.size(), nonZero);
        }
        for (const auto& d : debts) EXPECT_GT(d.amount, 0);

        for (const auto& s : asSettlements(debts)) settlements.push_back(s);
        for (const auto& [member, balance] : netBalances(expenses, settlements, members))
            ASSERT_EQ(balance, 0) << member << " in round " << round;
    }
}

TEST(MyBalance, FiltersDebtsForMe) {
    const std::vector<Debt> debts = {{"B", "A", 300}, {"A", "C", 200}, {"D", "A", 50}, {"B", "C", 10}};
    // The two lists keep the order of the debts, and B's debt to C drops out. The figures agree
    // with A's net: 300 + 50 - 200 = 150.
    const auto mine = myBalance("A", {{"A", 150}, {"B", -310}}, debts);
    EXPECT_EQ(mine.net, 150);
    EXPECT_EQ(mine.iOwe, (std::vector<Debt>{{"A", "C", 200}}));
    EXPECT_EQ(mine.owedToMe, (std::vector<Debt>{{"B", "A", 300}, {"D", "A", 50}}));

    const auto stranger = myBalance("Z", {{"A", 0}}, {});
    EXPECT_EQ(stranger.net, 0);
    EXPECT_TRUE(stranger.iOwe.empty());
    EXPECT_TRUE(stranger.owedToMe.empty());
}

TEST(PairwiseDebt, SignedFromMyPointOfView) {
    const std::vector<Debt> debts = {{"B", "A", 300}, {"A", "C", 200}, {"C", "B", 100}, {"B", "A", 5}};
    // Positive means the other one owes me. Both debts from B to A add up, 300 + 5, while C's debt
    // to B stays out although B is part of it.
    EXPECT_EQ(pairwiseDebt(debts, "A", "B"), 305);
    EXPECT_EQ(pairwiseDebt(debts, "A", "C"), -200);
    EXPECT_EQ(pairwiseDebt(debts, "A", "D"), 0);
}

TEST(FriendTotals, PerCurrencyInFirstSeenOrderWithoutZeros) {
    EXPECT_EQ(friendTotals({{"EUR", 500}, {"EUR", -500}, {"USD", 200}}), (Minor{{"USD", 200}}));
    EXPECT_EQ(friendTotals({{"GBP", 100}, {"USD", -50}, {"GBP", 25}}), (Minor{{"GBP", 125}, {"USD", -50}}));
    EXPECT_TRUE(friendTotals({}).empty());
}

TEST(EqualSplit, KeepsTheCallersUlids) {
    // The repeated A counts once, so 100 is split three ways. The unit left over after 33 each
    // goes to the first ulid in sorted order, A, not to b, which was passed first.
    EXPECT_EQ(equalSplit(100, {"b", "A", "c", "A"}), (Minor{{"A", 34}, {"b", 33}, {"c", 33}}));
    EXPECT_EQ(equalSplit(5, {"m2", "m1"}), (Minor{{"m1", 3}, {"m2", 2}}));
    EXPECT_TRUE(equalSplit(100, {}).empty());
    EXPECT_EQ(funderShare(4200, "01HF"), (Minor{{"01HF", 4200}}));
}

TEST(LedgerCopyAmount, HouseholdCopiesWhatIPaidOthersMyShare) {
    struct Case {
        const char* name;
        bool household;
        std::string payer;
        Minor shares;
        bool chosen;
        std::optional<int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"household, someone else paid", true, "THEM", {{"ME", 2100}}, false, std::nullopt},
        {"household, I paid", true, "ME", {{"THEM", 4200}}, false, 4200},
        {"household split between chosen people", true, "THEM", {{"ME", 1000}}, true, 1000},
        {"trip, my share", false, "THEM", {{"ME", 1400}, {"THEM", 2800}}, false, 1400},
        {"trip, my share is zero", false, "ME", {{"ME", 0}, {"THEM", 4200}}, false, std::nullopt},
        {"trip, no share of mine", false, "ME", {{"THEM", 4200}}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ledgerCopyAmount(4200, c.household, "ME", c.payer, c.shares, c.chosen), c.expected);
    }
}

TEST(Debt, EqualityHashAndText) {
    const Debt debt{"01HB", "01HA", 3000};
    EXPECT_EQ(debt.toString(), "Debt(01HB → 01HA: 3000)");
    // Four debts go in, but the first two are equal, so three remain. Direction counts: 01HB owing
    // 01HA differs from 01HA owing 01HB.
    std::unordered_set<Debt> set = {debt, Debt{"01HB", "01HA", 3000}, Debt{"01HB", "01HA", 2999},
                                    Debt{"01HA", "01HB", 3000}};
    EXPECT_EQ(set.size(), 3u);
    EXPECT_NE(debt, (Debt{"01HB", "01HC", 3000}));
}

// Rows stored before amounts were bounded can hold any 64-bit number. A balance that takes
// one in is unknown, never wrapped; with an unknown balance nobody is told whom to pay.
TEST(NetBalances, AnAmountBeyondRangeLeavesThatBalanceUnknownAndNoDebts) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kTop = kMaxAmountMinor;
    constexpr int64_t kUnknown = kUnknownMinor;
    struct Case {
        const char* what;
        std::vector<SharedExpenseFact> expenses;
        std::vector<SettlementFact> settlements;
        Minor net;
        std::vector<Debt> debts;
    };
    // The unknown stays with the members the bad amount touches: with B's share broken, A still
    // gets 200 - 100 = 100, while a broken settlement spoils both its ends. The limit holds for a
    // single amount and not for a sum, so two payments of kTop give exactly 2 * kTop.
    const std::vector<Case> cases = {
        {"the amount paid is the smallest number", {expense("A", kMin, {{"A", 100}, {"B", 100}})}, {},
         {{"A", kUnknown}, {"B", -100}}, {}},
        {"a share is the largest number", {expense("A", 200, {{"A", 100}, {"B", kMax}})}, {},
         {{"A", 100}, {"B", kUnknown}}, {}},
        {"a payer's part is one past the range", {expense("A", 200, {{"A", 100}, {"B", 100}}, {{"B", kTop + 1}})}, {},
         {{"A", -100}, {"B", kUnknown}}, {}},
        {"a settle-up of the smallest number", {expense("A", 200, {{"A", 100}, {"B", 100}})}, {{"B", "A", kMin}},
         {{"A", kUnknown}, {"B", kUnknown}}, {}},
        {"the range's ends add up exactly",
         {expense("A", kTop, {{"B", kTop}}), expense("A", kTop, {{"B", kTop}})}, {},
         {{"A", 2 * kTop}, {"B", -2 * kTop}}, {{"B", "A", 2 * kTop}}},
    };
    for (const auto& c : cases) {
        const NetBalances net = netBalances(c.expenses, c.settlements, {"A", "B"});
        EXPECT_EQ(net, c.net) << c.what;
        EXPECT_EQ(simplifyDebts(net), c.debts) << c.what;
    }
    // A friend's total over groups: one unknown group makes that currency unknown, not zero.
    EXPECT_EQ(friendTotals({{"EUR", 500}, {"EUR", kUnknown}, {"USD", 200}}), (Minor{{"EUR", kUnknown}, {"USD", 200}}));
    EXPECT_EQ(friendTotals({{"EUR", kTop}, {"EUR", kTop}}), (Minor{{"EUR", 2 * kTop}}));
}

// The month's figures of a shared group: each sum an amount beyond range goes into is unknown.
TEST(GroupSummaries, AnAmountBeyondRangeLeavesEachSumItGoesIntoUnknown) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kUnknown = kUnknownMinor;
    // Only the amount A paid is out of range. The two shares of 100 are fine, so what A and B used
    // stays known: 100 + 150 = 250 each.
    SharedExpenseFact broken = expense("A", kMin, {{"A", 100}, {"B", 100}});
    broken.categoryUlid = "FOOD";
    SharedExpenseFact lunch = expense("B", 300, {{"A", 150}, {"B", 150}});
    lunch.ulid = "01ELUNCH";
    lunch.categoryUlid = "RENT";
    const SharedMonthSummary summary = totalSummary({broken, lunch}, {"A", "B"});
    EXPECT_EQ(summary.total, kUnknown);
    // Known sums come before the unknown one here and in the people list, although the broken
    // expense was passed first.
    EXPECT_EQ(summary.categories, (std::vector<CategoryTotal>{{"RENT", 300}, {"FOOD", kUnknown}}));
    EXPECT_EQ(summary.people, (std::vector<MemberMonth>{{"B", 300, 250}, {"A", kUnknown, 250}}));
    ASSERT_EQ(summary.days.size(), 1u);
    EXPECT_EQ(summary.days[0].total, kUnknown);
}
