/*
 * Tests the money and people side of shared groups: the words for members, payers and debts, the
 * avatar and budget meter looks, the wrapper for online actions, and the friends list. Bundles
 * built in memory go into GroupMoney, which nets expenses and settlements into debts and my line.
 * buildFriends takes several bundles, finds a friend in a pair group and collects the balances
 * with the same account from other groups; FriendsBuilder and FriendsProvider must keep that
 * result current as the groups change. The RunOnline tests run coroutines to their end against a
 * fake connectivity.
 */
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include "budget/core/formatting.h"
#include "budget/core/money_sum.h"
#include "budget/data/remote/api_exception.h"
#include "budget/features/shared/friends.h"
#include "budget/features/shared/group_money.h"
#include "budget/features/shared/run_online.h"
#include "budget/tests/shared/shared_fixtures.h"
#include "platform/connectivity/connectivity.h"
#include "testkit/run_task.h"

using namespace budget;
using namespace budget::testing;
using platform::connectivity::FakeConnectivity;

namespace {

// Three active members with me first, plus one who left and one who was removed. The last two can
// still be looked up by id, which the label tests need.
SharedGroupBundle trio() {
    return groupBundle("G1", "trip", "ME", {memberRow("ME", "Me"), memberRow("ANN", "Ann"), memberRow("BEN", "Ben"),
                                            memberRow("OLD", "Olga", "left"), memberRow("GONE", "Gus", "removed")});
}

}  // namespace

TEST(SharedLabels, NamePeopleAndPayers) {
    SharedGroupBundle group = trio();
    EXPECT_EQ(memberLabel(nullptr), "Someone");
    EXPECT_EQ(memberLabel(group.member("ANN")), "Ann");
    EXPECT_EQ(memberLabel(group.member("OLD")), "Olga (left)");
    EXPECT_EQ(memberLabel(group.member("GONE")), "Gus (left)");
    EXPECT_EQ(personLabel(group, "ME"), "You");
    EXPECT_EQ(personLabel(group, "NOBODY"), "Someone");

    struct Case {
        const char* name;
        std::string paidBy;
        std::optional<std::string> payers;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"empty payers, I paid", "ME", std::nullopt, "You paid"},
        {"empty payers, Ann paid", "ANN", std::nullopt, "Paid by Ann"},
        {"unknown payer", "NOBODY", std::nullopt, "Paid by Someone"},
        {"two payers, me stored last", "ANN", R"({"ANN":500,"ME":500})", "You and Ann paid"},
        {"two others", "ANN", R"({"BEN":500,"ANN":500})", "Ben and Ann paid"},
        {"three payers", "ANN", R"({"ANN":300,"ME":300,"BEN":400})", "3 people paid"},
        {"unreadable payers column", "ME", "not json", "You paid"},
    };
    for (const auto& c : cases) {
        SharedExpenseRow row;
        row.paidByMemberUlid = c.paidBy;
        row.payers = c.payers;
        EXPECT_EQ(paidLine(group, row), c.line) << c.name;
    }
}

TEST(GroupMoneyLines, WordMyBalanceAndEachDebt) {
    const std::string eur5 = moneyAbs(500, "EUR");
    struct Case {
        const char* name;
        std::vector<std::tuple<std::string, std::int64_t, std::map<std::string, std::int64_t>>> expenses;
        std::string line;
    };
    // One counterpart is named, several are added up: 500 + 700 = 1200 owed, or 300 + 300 = 600
    // due to me. "You're settled up" means that others still have debts, "All settled up" that
    // nobody has.
    const std::vector<Case> cases = {
        {"owe one", {{"ANN", 1000, {{"ME", 500}, {"ANN", 500}}}}, "You owe Ann " + eur5},
        {"owe two", {{"ANN", 1000, {{"ME", 500}, {"ANN", 500}}}, {"BEN", 1400, {{"ME", 700}, {"BEN", 700}}}},
         "You owe " + moneyAbs(1200, "EUR")},
        {"one owes me", {{"ME", 1000, {{"ME", 500}, {"BEN", 500}}}}, "Ben owes you " + eur5},
        {"two owe me", {{"ME", 900, {{"ME", 300}, {"ANN", 300}, {"BEN", 300}}}}, "You're owed " + moneyAbs(600, "EUR")},
        {"others owe each other", {{"BEN", 1000, {{"ANN", 500}, {"BEN", 500}}}}, "You're settled up"},
        {"no debts", {}, "All settled up"},
    };
    for (const auto& c : cases) {
        SharedGroupBundle group = trio();
        int n = 0;
        for (const auto& [payer, amount, shares] : c.expenses) addExpense(group, "E" + std::to_string(n++), payer, amount, shares);
        EXPECT_EQ(GroupMoney(group).myLine(), c.line) << c.name;
    }

    SharedGroupBundle group = trio();
    // This bundle has no expenses: debtLine words the debt it is handed, given as from, to and
    // amount, without looking for it in the group.
    const GroupMoney money(group);
    EXPECT_EQ(money.debtLine({"ME", "ANN", 500}), "You owe Ann " + eur5);
    EXPECT_EQ(money.debtLine({"BEN", "ME", 500}), "Ben owes you " + eur5);
    EXPECT_EQ(money.debtLine({"BEN", "OLD", 500}), "Ben owes Olga (left) " + eur5);
}

TEST(GroupMoneyLines, CountOnlyActiveMembersAndSettlements) {
    SharedGroupBundle group = trio();
    addExpense(group, "E1", "ME", 1000, {{"ME", 500}, {"ANN", 500}});
    SharedSettlementRow paidBack;
    paidBack.fromMemberUlid = "ANN";
    paidBack.toMemberUlid = "ME";
    paidBack.amountMinor = 500;
    group.settlements.push_back(paidBack);
    const GroupMoney money(group);
    // ANN owes me 500 from E1 and has paid 500 back, so nothing is open.
    EXPECT_TRUE(money.debts().empty());
    EXPECT_EQ(money.myLine(), "All settled up");
    // Someone who left and has no expenses gets no entry in the net, not even a zero.
    EXPECT_FALSE(money.net().contains("OLD"));
}

TEST(GroupMoneyMonth, HouseholdCarriesItsBudgetOthersNone) {
    SharedGroupBundle home = groupBundle("H", "household", "ME", {memberRow("ME", "Me")});
    home.group.monthlyBudgetMinor = 50000;
    SharedGroupBundle trip = groupBundle("T", "trip", "ME", {memberRow("ME", "Me")});
    trip.group.monthlyBudgetMinor = 50000;
    EXPECT_EQ(GroupMoney(home).month({2026, 3}).budget, std::optional<int64_t>(50000));
    // The same 50000 is stored on the trip, but its kind keeps it from counting.
    EXPECT_EQ(GroupMoney(trip).month({2026, 3}).budget, std::nullopt);
}

TEST(MemberAvatarLook, InitialAfterBlanksAndStableColour) {
    // Leading blanks are skipped, then the first whole character is taken and put in upper case,
    // beyond ASCII too. A name with nothing but blanks gives "?".
    EXPECT_EQ(avatarLook("  anna").initial, "A");
    EXPECT_EQ(avatarLook("").initial, "?");
    EXPECT_EQ(avatarLook("   ").initial, "?");
    EXPECT_EQ(avatarLook("élise").initial, "É");
    // A flag is one user-perceived character made of two code points.
    EXPECT_EQ(avatarLook("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 team").initial, "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    EXPECT_EQ(avatarLook("Bob").color, avatarLook("  Bob ").color);
    // The palette spreads different names over several colours.
    std::set<std::uint32_t> colours;
    for (const char* name : {"Ann", "Ben", "Cleo", "Dan", "Eve", "Finn", "Gus", "Hal"}) colours.insert(avatarLook(name).color);
    EXPECT_GT(colours.size(), 2u);
}

TEST(BudgetMeterLook, FillAndTone) {
    using Tone = MeterLook::Tone;
    struct Case {
        std::int64_t spent, budget;
        double fill;
        Tone tone;
    };
    // The fill is spent / budget held between 0 and 1, so 10100 of 10000 stays at 1.0 and -500 at
    // 0.0. The tone is primary up to 85%, amber above that up to the full budget, and over beyond
    // it. A budget of 0 must not be divided by; with nothing spent it reads as full and amber.
    const std::vector<Case> cases = {
        {0, 0, 1.0, Tone::amber},       {8500, 10000, 0.85, Tone::primary}, {8600, 10000, 0.86, Tone::amber},
        {10000, 10000, 1.0, Tone::amber}, {10100, 10000, 1.0, Tone::over},   {-500, 10000, 0.0, Tone::primary},
    };
    for (const auto& c : cases) {
        const MeterLook look = meterLook(c.spent, c.budget);
        EXPECT_DOUBLE_EQ(look.fill, c.fill) << c.spent << "/" << c.budget;
        EXPECT_EQ(look.tone, c.tone) << c.spent << "/" << c.budget;
    }
}

namespace {

// Records what runOnline does. The message callback captures this, so the probe has to stay in
// place and outlive the run it hands out.
struct OnlineProbe {
    std::vector<std::string> messages;
    bool ran = false;
    OnlineRun run(platform::connectivity::Connectivity* connectivity) {
        OnlineRun out;
        out.connectivity = connectivity;
        out.connectivityWait = std::chrono::milliseconds(0);
        out.showMessage = [this](const std::string& text) { messages.push_back(text); };
        return out;
    }
};

}  // namespace

// A definite "offline" is what stops the action. When no answer comes within the wait, here 0 ms,
// the action runs anyway, and the done message follows once it has finished.
TEST(RunOnline, ConnectivityDecidesWhetherTheActionRuns) {
    struct Case {
        const char* name;
        std::optional<bool> online;
        bool result;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"online", true, true, {"Done it"}},
        {"offline", false, false, {kOfflineActionMessage}},
        {"no answer in time", std::nullopt, true, {"Done it"}},
    };
    for (const auto& c : cases) {
        FakeConnectivity connectivity(c.online);
        OnlineProbe probe;
        // A coroutine lambda reads its captures from the lambda object itself, so action is a
        // named variable that outlives runTask. A temporary destroyed before the coroutine ends
        // would leave it with a dangling capture.
        auto action = [&probe]() -> QCoro::Task<> {
            probe.ran = true;
            co_return;
        };
        EXPECT_EQ(testkit::runTask(runOnline(probe.run(&connectivity), action, "Done it")), c.result) << c.name;
        EXPECT_EQ(probe.ran, c.result) << c.name;
        EXPECT_EQ(probe.messages, c.messages) << c.name;
    }
}

TEST(RunOnline, AnswerArrivingDuringTheWaitIsUsed) {
    FakeConnectivity connectivity;
    OnlineProbe probe;
    OnlineRun run = probe.run(&connectivity);
    // The timer fires once runTask lets the event loop turn, well inside these 30 seconds.
    // Ignoring the late answer would end in a timeout, and the action would then run.
    run.connectivityWait = std::chrono::seconds(30);
    QTimer::singleShot(0, &connectivity, [&] { connectivity.set(false); });
    auto action = [&probe]() -> QCoro::Task<> {
        probe.ran = true;
        co_return;
    };
    EXPECT_FALSE(testkit::runTask(runOnline(run, action)));
    EXPECT_FALSE(probe.ran);
    EXPECT_EQ(probe.messages, std::vector<std::string>{kOfflineActionMessage});
}

TEST(RunOnline, FailuresAreWordedAndAnswerFalse) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        std::string message;
    };
    // No status means that no server answered, so the offline text is used. Field errors give the
    // first message of the first field, and other API errors their own message. Exceptions of
    // other types, and thrown values such as 42, end in one general text.
    const std::vector<Case> cases = {
        {"no answer", [] { throw ApiException(std::nullopt, "No connection."); }, kOfflineActionMessage},
        {"422 with field errors",
         [] { throw ApiException(422, "Invalid.", {{"email", {"Email is taken.", "Second."}}, {"name", {"Other."}}}); },
         "Email is taken."},
        {"500 without field errors", [] { throw ApiException(500, "Server trouble."); }, "Server trouble."},
        // Anything else would end the program from a detached caller.
        {"unexpected error", [] { throw std::runtime_error("boom"); }, kUnexpectedFailureMessage},
        {"not even an exception", [] { throw 42; }, kUnexpectedFailureMessage},
    };
    for (const auto& c : cases) {
        FakeConnectivity connectivity(true);
        OnlineProbe probe;
        auto thrower = c.thrower;
        // The co_return makes this a coroutine, so the throw is kept in the task and comes out
        // where the task is awaited.
        auto action = [thrower]() -> QCoro::Task<> {
            thrower();
            co_return;
        };
        EXPECT_FALSE(testkit::runTask(runOnline(probe.run(&connectivity), action, "Done it"))) << c.name;
        EXPECT_EQ(probe.messages, std::vector<std::string>{c.message}) << c.name;
    }
}

TEST(RunOnline, WithoutSnackBarStillAnswers) {
    FakeConnectivity connectivity(false);
    OnlineRun run;
    run.connectivity = &connectivity;
    auto action = []() -> QCoro::Task<> { co_return; };
    // showMessage is left unset here, so being offline can be reported through the result alone.
    EXPECT_FALSE(testkit::runTask(runOnline(run, action)));
}

// ---- friends

namespace {

// A pair group of me and one friend. My member id differs from group to group, so people are
// matched across groups by account. Without a user the friend's account is unknown and cannot be
// matched elsewhere.
SharedGroupBundle pairWith(std::string ulid, std::string friendMember, std::string name, std::string status,
                           std::optional<std::string> user = std::nullopt, std::string currency = "EUR") {
    return groupBundle(ulid, "pair", "ME-" + ulid,
                       {memberRow("ME-" + ulid, "Me", "active", "U-ME"), memberRow(friendMember, name, status, user)},
                       currency, name);
}

}  // namespace

TEST(BuildFriends, WhoCountsAndHowTheyAreSorted) {
    SharedGroupBundle left = pairWith("P-LEFT", "F-LEFT", "Lea", "left");
    SharedGroupBundle pending = pairWith("P-PEND", "F-PEND", "Aaron", "invited");
    SharedGroupBundle bob = pairWith("P-BOB", "F-BOB", "Bob", "active");
    SharedGroupBundle anna = pairWith("P-ANNA", "F-ANNA", "anna", "active");
    // An active member wins over an invited one listed first.
    SharedGroupBundle both = groupBundle("P-CARL", "pair", "ME-C",
                                         {memberRow("ME-C", "Me"), memberRow("X", "Xavier", "invited"),
                                          memberRow("F-CARL", "Carl")});
    SharedGroupBundle trip = groupBundle("T", "trip", "ME-T", {memberRow("ME-T", "Me"), memberRow("T-BOB", "Bob")});

    // Six groups give four friends: Lea has left, and the trip alone makes nobody a friend. Active
    // friends come first, sorted without regard to case, so "anna" precedes "Bob"; the invited
    // Aaron goes last despite his name.
    const auto friends = buildFriends({left, pending, bob, trip, anna, both});
    std::vector<std::string> names;
    for (const auto& f : friends) names.push_back(f.friendRow().name);
    EXPECT_EQ(names, (std::vector<std::string>{"anna", "Bob", "Carl", "Aaron"}));
    const FriendView& aaron = friends.back();
    EXPECT_TRUE(aaron.pending());
    EXPECT_TRUE(aaron.balances().empty());
    EXPECT_EQ(aaron.line("EUR"), "Request sent");
    EXPECT_EQ(friends[0].line("EUR"), "Settled up");
    EXPECT_EQ(friends[0].ulid(), "P-ANNA");
}

TEST(BuildFriends, BalancesAcrossPairAndSharedGroups) {
    SharedGroupBundle pair = pairWith("P", "F", "Ann", "active", "U-ANN");
    addExpense(pair, "E1", "F", 800, {{"ME-P", 400}, {"F", 400}});  // I owe Ann 4.00
    SharedGroupBundle trip = groupBundle("T", "trip", "ME-T",
                                         {memberRow("ME-T", "Me", "active", "U-ME"),
                                          memberRow("T-ANN", "Ann", "active", "U-ANN")},
                                         "EUR", "Trip");
    addExpense(trip, "E2", "ME-T", 2000, {{"ME-T", 1000}, {"T-ANN", 1000}});  // Ann owes me 10.00
    // A group Ann left and one where her account is unknown count for nothing.
    SharedGroupBundle gone = groupBundle("G", "other", "ME-G",
                                         {memberRow("ME-G", "Me"), memberRow("G-ANN", "Ann", "left", "U-ANN")});
    // Counting this group would add another 1000 and turn the total of 600 into 1600.
    addExpense(gone, "E3", "ME-G", 2000, {{"ME-G", 1000}, {"G-ANN", 1000}});

    const auto friends = buildFriends({gone, pair, trip});
    ASSERT_EQ(friends.size(), 1u);
    const FriendView& ann = friends[0];
    ASSERT_EQ(ann.balances().size(), 2u);
    // The list given to buildFriends was a temporary, so the view itself has to keep its groups
    // alive.
    EXPECT_EQ(ann.balances()[0].group->group.ulid, "P");
    EXPECT_EQ(ann.balances()[0].balance.amount, -400);
    EXPECT_EQ(ann.balances()[1].group->group.ulid, "T");
    EXPECT_EQ(ann.balances()[1].balance.amount, 1000);
    EXPECT_EQ(ann.totals().at("EUR"), 600);
    EXPECT_EQ(ann.line("EUR"), "Ann owes you " + moneyAbs(600, "EUR"));
}

TEST(BuildFriends, TotalsAndLinesPerCurrency) {
    auto friendWith = [](std::vector<std::pair<std::string, std::int64_t>> owed) {
        // Ann owes me `amount` in one trip per entry (negative: I owe her).
        std::vector<SharedGroupBundle> bundles = {pairWith("P", "F", "Ann", "active", "U-ANN")};
        int n = 0;
        for (const auto& [currency, amount] : owed) {
            const std::string g = "T" + std::to_string(n++);
            SharedGroupBundle trip = groupBundle(g, "trip", "ME-" + g,
                                                 {memberRow("ME-" + g, "Me"), memberRow("A-" + g, "Ann", "active", "U-ANN")},
                                                 currency);
            const std::string payer = amount > 0 ? "ME-" + g : "A-" + g;
            const std::string debtor = amount > 0 ? "A-" + g : "ME-" + g;
            // The payer covers the full amount and the debtor has the one share, so the debt is
            // exactly the entry's amount.
            addExpense(trip, "E" + g, payer, std::llabs(amount), {{debtor, std::llabs(amount)}});
            bundles.push_back(trip);
        }
        return buildFriends(bundles).at(0);
    };
    const std::string more = " · and more";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::int64_t>> owed;
        std::string line;
        bool settled;
    };
    const std::vector<Case> cases = {
        {"cancel out", {{"EUR", 500}, {"EUR", -500}}, "Settled up", true},
        {"USD only, asked EUR", {{"USD", 700}}, "Ann owes you " + moneyAbs(700, "USD"), false},
        {"EUR and USD", {{"USD", 700}, {"EUR", -300}}, "You owe Ann " + moneyAbs(300, "EUR") + more, false},
    };
    for (const auto& c : cases) {
        const FriendView ann = friendWith(c.owed);
        EXPECT_EQ(ann.line("EUR"), c.line) << c.name;
        EXPECT_EQ(ann.settled(), c.settled) << c.name;
        // Trips that cancel out still keep an entry each, while the pair, which has no expenses,
        // adds none.
        EXPECT_EQ(ann.balances().size(), c.owed.size()) << c.name;
    }
}

// A shared amount stored beyond range (before amounts were bounded): the group names its
// balances as out of range and suggests no payments; a friend in it is neither settled
// nor shown a wrapped figure.
TEST(GroupMoneyLines, ABalanceBeyondRangeIsNamedNotWrapped) {
    // The lowest 64-bit value has no positive counterpart, so negating it or taking its absolute
    // value would overflow.
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    SharedGroupBundle group = trio();
    addExpense(group, "E1", "ANN", kMin, {{"ME", 500}, {"ANN", 500}});
    addExpense(group, "E2", "BEN", 1000, {{"ME", 500}, {"BEN", 500}});
    const GroupMoney money(group);
    // E2 is an ordinary expense, but one amount out of range is enough to replace the whole line.
    EXPECT_EQ(money.myLine(), "Balances: Out of range");
    EXPECT_TRUE(money.debts().empty());

    SharedGroupBundle pair = pairWith("P", "F", "Ann", "active", "U-ANN");
    addExpense(pair, "E1", "F", 800, {{"ME-P", 400}, {"F", 400}});
    SharedGroupBundle trip = groupBundle("T", "trip", "ME-T",
                                         {memberRow("ME-T", "Me", "active", "U-ME"),
                                          memberRow("T-ANN", "Ann", "active", "U-ANN")},
                                         "EUR", "Trip");
    addExpense(trip, "E2", "T-ANN", kMin, {{"ME-T", 1000}, {"T-ANN", 1000}});
    const auto friends = buildFriends({pair, trip});
    ASSERT_EQ(friends.size(), 1u);
    // The pair alone would give -400. The trip's unknown balance takes over the sum instead of
    // being added as a number.
    EXPECT_EQ(friends[0].totals().at("EUR"), kUnknownMinor);
    EXPECT_EQ(friends[0].line("EUR"), "Balance with Ann: Out of range");
    EXPECT_FALSE(friends[0].settled());
}

TEST(FriendsProviderTest, FollowsTheGroups) {
    // Declared before the provider that is handed it, so it is destroyed after it. The new list is
    // read right after set, without waiting.
    Live<std::vector<SharedGroupBundle>> groups;
    FriendsProvider friends(groups);
    EXPECT_TRUE(friends.ready());
    EXPECT_TRUE(friends.get().empty());
    groups.set({pairWith("P", "F", "Ann", "active")});
    ASSERT_EQ(friends.get().size(), 1u);
    EXPECT_EQ(friends.get()[0].friendRow().name, "Ann");
}

TEST(FriendsBuilderTest, RerunAfterAChangeMatchesAFreshBuild) {
    auto summary = [](const std::vector<FriendView>& friends) {
        std::vector<std::string> out;
        for (const auto& f : friends) {
            std::string line = f.ulid() + ":";
            for (const auto& b : f.balances()) line += " " + b.group->group.ulid + "=" + std::to_string(b.balance.amount);
            out.push_back(line);
        }
        return out;
    };
    SharedGroupBundle pair = pairWith("P", "F", "Ann", "active", "U-ANN");
    SharedGroupBundle trip = groupBundle("T", "trip", "ME-T",
                                         {memberRow("ME-T", "Me"), memberRow("T-ANN", "Ann", "active", "U-ANN")});
    addExpense(trip, "E1", "ME-T", 2000, {{"ME-T", 1000}, {"T-ANN", 1000}});
    std::vector<SharedGroupBundle> groups = {pair, trip};

    FriendsBuilder builder;
    // ME-T paid 2000 and T-ANN's share is 1000. The pair has no expenses, and a zero balance is
    // not listed.
    EXPECT_EQ(summary(builder.build(groups)), (std::vector<std::string>{"P: T=1000"}));
    // A changed group is worked out again; the unchanged pair keeps its snapshot.
    addExpense(groups[1], "E2", "T-ANN", 3000, {{"ME-T", 1500}, {"T-ANN", 1500}});
    // The pair changes here as well: F owes me 800. In the trip, my 1500 share of E2 turns 1000
    // into -500.
    addExpense(groups[0], "E3", "ME-P", 800, {{"F", 800}});
    // The same builder is used again, so leftovers from its first run would show up as a
    // difference from a fresh build.
    EXPECT_EQ(summary(builder.build(groups)), summary(buildFriends(groups)));
    EXPECT_EQ(summary(builder.build(groups)), (std::vector<std::string>{"P: P=800 T=-500"}));
    // A group that went away takes its balance with it.
    groups.pop_back();
    EXPECT_EQ(summary(builder.build(groups)), (std::vector<std::string>{"P: P=800"}));
}
