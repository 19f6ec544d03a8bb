// The Shared tab's rows and the friend page's content, worked out from plain bundles.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "budget/core/formatting.h"
#include "budget/features/shared/friend_detail.h"
#include "budget/features/shared/friends.h"
#include "budget/features/shared/group_money.h"
#include "budget/features/shared/shared_tab.h"
#include "budget/tests/shared/shared_fixtures.h"

using namespace budget;
using namespace budget::testing;

namespace {

// Has to be the month marchDay falls in, or the household rows would show nothing spent.
constexpr YearMonth kMarch{2025, 3};

// Reads the day as a local calendar date; the noon default keeps it well away from the edges of a
// day or month.
DateTime marchDay(int day, int hour = 12) {
    return DateTime::fromLocalTime(date::local_days{date::year{2025} / 3 / day} + std::chrono::hours(hour));
}

// A group whose expenses all fall on March 10th.
SharedGroupBundle tabGroup(std::string kind, std::vector<SharedMemberRow> members,
                           std::vector<std::tuple<std::string, std::int64_t, std::map<std::string, std::int64_t>>> spent,
                           std::optional<std::int64_t> budget = std::nullopt) {
    // My member ulid is fixed to ME, so a caller must pass a row with that ulid for anyone to be
    // marked as me.
    SharedGroupBundle bundle = groupBundle("G", std::move(kind), "ME", std::move(members), "EUR", "Home");
    bundle.group.monthlyBudgetMinor = budget;
    int n = 0;
    for (auto& [payer, amount, shares] : spent) {
        const std::string ulid = "E" + std::to_string(n++);
        addExpense(bundle, ulid, payer, amount, shares);
        // addExpense sets no date, so the row it just appended is dated here, before the next one
        // is added.
        bundle.expenses.back().occurredOn = marchDay(10);
    }
    return bundle;
}

// My side is the same in every pair, ME-P with user U-ME. The friend gets a user ulid only when a
// test passes one, as those do that join the pair with the friend's row in other groups.
SharedGroupBundle tabPair(std::string ulid, std::string friendUlid, std::string name, std::string status = "active",
                          std::optional<std::string> user = std::nullopt) {
    return groupBundle(std::move(ulid), "pair", "ME-P",
                       {memberRow("ME-P", "Me", "active", std::string("U-ME")),
                        memberRow(std::move(friendUlid), std::move(name), std::move(status), std::move(user))});
}

// Expected texts go through the app's own formatter, so these tests check the wording around an
// amount and not how the amount is written.
std::string eur(std::int64_t minor) { return moneyAbs(minor, "EUR"); }

}  // namespace

TEST(SharedTabRows, LinesByKindBudgetAndBalance) {
    const auto me = memberRow("ME", "Me");
    const auto ann = memberRow("ANN", "Ann");
    struct Case {
        const char* name;
        SharedGroupBundle bundle;
        std::string summary;
        bool meter;
        std::optional<std::string> myLine;
        int myTone;
    };
    const std::vector<Case> cases = {
        {"trip of one with one expense", tabGroup("trip", {me, memberRow("OLD", "Olga", "left")}, {{"ME", 500, {{"ME", 500}}}}),
         "1 person · 1 expense", false, std::string("All settled up"), 0},
        {"trip of three without expenses", tabGroup("trip", {me, ann, memberRow("BEN", "Ben")}, {}),
         "3 people · 0 expenses", false, std::string("All settled up"), 0},
        {"trip where Ann owes me", tabGroup("trip", {me, ann}, {{"ME", 1000, {{"ME", 500}, {"ANN", 500}}}}),
         "2 people · 1 expense", false, "Ann owes you " + eur(500), 1},
        {"household without budget, square", tabGroup("household", {me, ann}, {{"ME", 1234, {{"ME", 1234}}}}),
         eur(1234) + " spent this month", false, std::nullopt, 0},
        {"household over its budget, I owe", tabGroup("household", {me, ann}, {{"ANN", 12000, {{"ME", 6000}, {"ANN", 6000}}}}, 10000),
         eur(12000) + " of " + eur(10000) + " · " + eur(2000) + " over", true, "You owe Ann " + eur(6000), -1},
        {"household under its budget", tabGroup("household", {me, ann}, {{"ME", 2500, {{"ME", 2500}}}}, 10000),
         eur(2500) + " of " + eur(10000) + " · " + eur(7500) + " left", true, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GroupRowLook look = groupRowLook(GroupMoney(c.bundle), kMarch);
        EXPECT_EQ(look.summary, c.summary);
        EXPECT_EQ(look.meter, c.meter);
        EXPECT_EQ(look.myLine, c.myLine);
        EXPECT_EQ(look.myTone, c.myTone);
    }

    // The meter of the over-budget household is full, in the over tone.
    const GroupRowLook over = groupRowLook(GroupMoney(cases[4].bundle), kMarch);
    // The case is taken by its position in the table, so a row inserted before it would make these
    // checks look at another group.
    EXPECT_EQ(over.spent, 12000);
    EXPECT_EQ(over.budget, 10000);
    // 12000 of 10000 would be 1.2, but the fill stops at 1.0; the excess shows only in the tone.
    EXPECT_EQ(meterLook(over.spent, over.budget).fill, 1.0);
    EXPECT_EQ(meterLook(over.spent, over.budget).tone, MeterLook::Tone::over);
    // Another month has nothing spent.
    EXPECT_EQ(groupRowLook(GroupMoney(cases[4].bundle), YearMonth{2025, 4}).summary,
              eur(0) + " of " + eur(10000) + " · " + eur(10000) + " left");
}

TEST(SharedTabRows, EmojiByIconAndKind) {
    SharedGroupBundle withIcon = tabGroup("trip", {memberRow("ME", "Me")}, {});
    withIcon.group.icon = "\U0001F3D6";
    SharedGroupBundle blankIcon = tabGroup("household", {memberRow("ME", "Me")}, {});
    blankIcon.group.icon = "";
    // The first group gets its own icon back. The other two fall back to a default that depends on
    // the kind, which is why the household and the split group expect different ones. The
    // household flag follows the kind alone.
    for (const auto& [bundle, emoji, household] :
         {std::tuple{withIcon, std::string("\U0001F3D6"), false}, std::tuple{blankIcon, std::string("\U0001F3E0"), true},
          std::tuple{tabGroup("split", {memberRow("ME", "Me")}, {}), std::string("\u2708\uFE0F"), false}}) {
        const GroupRowLook look = groupRowLook(GroupMoney(bundle), kMarch);
        EXPECT_EQ(look.emoji, emoji) << bundle.group.kind;
        EXPECT_EQ(look.household, household) << bundle.group.kind;
    }
}

TEST(SharedTabInvites, HeadingSubtitleAndTheirSection) {
    // The last field names who invited. When there is a name the subtitle starts with it; for the
    // invites without one it is the kind's wording alone.
    const SharedInviteRow trip{"I1", "G1", "Lisbon", "trip", std::string("Ann")};
    const SharedInviteRow home{"I2", "G2", "Home", "household", std::nullopt};
    const SharedInviteRow blankBy{"I3", "G3", "Flat", "household", std::string("")};
    const SharedInviteRow pair{"I4", "P1", "", "pair", std::string("Bob")};
    EXPECT_EQ(inviteSubtitle(trip), "Ann invited you · Trip or group");
    EXPECT_EQ(inviteSubtitle(home), "Household budget");
    EXPECT_EQ(inviteSubtitle(blankBy), "Household budget");
    EXPECT_EQ(invitesHeading(1), "Invite");
    EXPECT_EQ(invitesHeading(2), "Invites");

    // The pair invite stands between the two group invites, so the result shows both the sorting
    // by kind and that the groups keep their order.
    const SplitInvites split = splitInvites({trip, pair, home});
    ASSERT_EQ(split.groups.size(), 2u);
    EXPECT_EQ(split.groups[0].ulid, "I1");
    EXPECT_EQ(split.groups[1].ulid, "I2");
    ASSERT_EQ(split.friends.size(), 1u);
    EXPECT_EQ(split.friends[0].ulid, "I4");
    // Only friend requests: no group invitation to list.
    EXPECT_TRUE(splitInvites({pair}).groups.empty());

    const FriendRequestLook bob = friendRequestLook(pair);
    EXPECT_EQ(bob.name, "Bob");
    EXPECT_EQ(bob.avatar, "Bob");
    EXPECT_EQ(bob.accepted, "You and Bob are friends");
    const FriendRequestLook nobody = friendRequestLook({"I5", "P2", "", "pair", std::nullopt});
    EXPECT_EQ(nobody.name, "Someone");
    EXPECT_EQ(nobody.avatar, "?");
    EXPECT_EQ(nobody.accepted, "You and your friend are friends");
}

TEST(SharedTabPane, ShowsOnlyAListedSelection) {
    SharedGroupBundle a = tabGroup("trip", {memberRow("ME", "Me")}, {});
    // tabGroup names every group G, so the ulid is changed afterwards. The member rows still say
    // G, which does not matter here since only group ulids are compared.
    a.group.ulid = "A";
    SharedGroupBundle p = tabPair("P", "F", "Ann");
    // The pair is dropped from the list, because pairs are shown as friends and not as groups.
    const std::vector<SharedGroupBundle> listed = listedGroups({a, p});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].group.ulid, "A");
    struct Case {
        std::optional<std::string> selection;
        std::optional<std::string> pane;
    };
    // P exists but is not in the list, and it is treated just like GONE, which exists nowhere: the
    // pane stays empty.
    for (const auto& c : {Case{std::nullopt, std::nullopt}, Case{"A", "A"}, Case{"GONE", std::nullopt},
                          Case{"P", std::nullopt}})
        EXPECT_EQ(paneGroup(c.selection, listed), c.pane) << c.selection.value_or("none");
}

TEST(FriendPage, ActivityWordsEachItemNewestFirst) {
    SharedGroupBundle pair = tabPair("P", "F", "Bob");
    // The entries are added out of date order, on days 3, 5, 1 and 2 for expenses and 4 and 6 for
    // settlements, so the expected run from 6 down to 1 proves that both kinds are sorted
    // together.
    addExpense(pair, "E-MINE", "ME-P", 1000, {{"ME-P", 500}, {"F", 500}});
    // The outer spaces are trimmed for the title. The next expense has a note of spaces only and
    // falls back to "Expense".
    pair.expenses.back().note = "  Dinner ";
    pair.expenses.back().occurredOn = marchDay(3);
    addExpense(pair, "E-HIS", "F", 600, {{"ME-P", 300}, {"F", 300}});
    pair.expenses.back().note = "   ";
    pair.expenses.back().occurredOn = marchDay(5);
    // The payers text splits the 800 into 300 from me and 500 from Bob. It takes precedence over
    // the single payer ME-P, so the detail says that both paid.
    addExpense(pair, "E-BOTH", "ME-P", 800, {{"ME-P", 400}, {"F", 400}}, std::string(R"({"ME-P":300,"F":500})"));
    pair.expenses.back().occurredOn = marchDay(1);
    // No share of mine recorded: 0.
    addExpense(pair, "E-NOSHARE", "F", 200, {{"F", 200}});
    pair.expenses.back().occurredOn = marchDay(2);
    SharedSettlementRow paid;
    paid.ulid = "S-MINE";
    paid.fromMemberUlid = "ME-P";
    paid.toMemberUlid = "F";
    paid.amountMinor = 250;
    paid.occurredOn = marchDay(4);
    // Copied from the other settlement to keep the amount at 250; the two titles then differ only
    // through the swapped direction.
    SharedSettlementRow got = paid;
    got.ulid = "S-HIS";
    got.fromMemberUlid = "F";
    got.toMemberUlid = "ME-P";
    got.note = "cash";
    got.occurredOn = marchDay(6);
    pair.settlements = {paid, got};

    const auto friends = buildFriends({pair});
    ASSERT_EQ(friends.size(), 1u);
    const auto items = friendActivity(friends[0]);
    struct Expected {
        std::string key, title, detail;
        std::int64_t amount;
    };
    const std::vector<Expected> expected = {
        {"friend-settlement-S-HIS", "Bob paid you", "Settled up · cash", 250},
        {"friend-expense-E-HIS", "Expense", "Bob paid · your share " + eur(300), 600},
        {"friend-settlement-S-MINE", "You paid Bob", "Settled up", 250},
        {"friend-expense-E-MINE", "Dinner", "You paid · Bob's share " + eur(500), 1000},
        {"friend-expense-E-NOSHARE", "Expense", "Bob paid · your share " + eur(0), 200},
        {"friend-expense-E-BOTH", "Expense", "You and Bob paid · your share " + eur(400), 800},
    };
    // Stops the test on a size mismatch, since the loop indexes both lists together.
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(items[i].key, expected[i].key);
        EXPECT_EQ(items[i].title, expected[i].title);
        EXPECT_EQ(items[i].detail, expected[i].detail);
        EXPECT_EQ(items[i].amountMinor, expected[i].amount);
    }
}

TEST(FriendPage, WhereItComesFromAndTheLinesPerCurrency) {
    // Bob owes me 10.00 in a trip; I owe him 4.00 in our pair.
    SharedGroupBundle pair = tabPair("P", "F", "Bob", "active", std::string("U-BOB"));
    addExpense(pair, "E1", "F", 800, {{"ME-P", 400}, {"F", 400}});
    SharedGroupBundle trip = groupBundle("T", "trip", "ME-T",
                                         {memberRow("ME-T", "Me", "active", std::string("U-ME")),
                                          memberRow("T-BOB", "Bob", "active", std::string("U-BOB"))},
                                         "EUR", "Lisbon");
    addExpense(trip, "E2", "ME-T", 2000, {{"ME-T", 1000}, {"T-BOB", 1000}});
    const FriendView bob = buildFriends({pair, trip}).at(0);
    // The trip and the pair are netted: 1000 owed to me less 400 owed by me leaves 600. With a
    // single currency that one line says it all, so the list of currency lines stays empty.
    EXPECT_EQ(bob.line("EUR"), "Bob owes you " + eur(600));
    EXPECT_EQ(friendTone(bob, "EUR"), 1);
    EXPECT_TRUE(friendCurrencyLines(bob).empty());
    const auto parts = friendParts(bob);
    // The parts keep each group's own amount, 400 and 1000, before netting. Only the trip can be
    // opened, as the pair has no group page to lead to.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].title, "Between you two");
    EXPECT_EQ(parts[0].value, "you owe " + eur(400));
    EXPECT_FALSE(parts[0].opensGroup);
    EXPECT_EQ(parts[1].title, "Lisbon");
    EXPECT_EQ(parts[1].value, "owes you " + eur(1000));
    EXPECT_TRUE(parts[1].opensGroup);
    EXPECT_EQ(parts[1].groupUlid, "T");

    // In two currencies: one line each, in the order they first occur.
    SharedGroupBundle usd = groupBundle("U", "trip", "ME-U",
                                        {memberRow("ME-U", "Me", "active", std::string("U-ME")),
                                         memberRow("U-BOB2", "Bob", "active", std::string("U-BOB"))},
                                        "USD", "NYC");
    // My share is the whole 900, so all of it is my debt to Bob, in a second currency that is not
    // netted with the EUR balance.
    addExpense(usd, "E3", "U-BOB2", 900, {{"ME-U", 900}});
    const FriendView twice = buildFriends({pair, trip, usd}).at(0);
    EXPECT_EQ(friendCurrencyLines(twice),
              (std::vector<std::string>{"Owes you " + eur(600), "You owe " + moneyAbs(900, "USD")}));
    // The line shows the currency asked for and adds "and more" because the EUR balance is open
    // too. The tone likewise follows USD alone, so it is -1 although Bob owes me in EUR.
    EXPECT_EQ(twice.line("USD"), "You owe Bob " + moneyAbs(900, "USD") + " · and more");
    EXPECT_EQ(friendTone(twice, "USD"), -1);
}

TEST(FriendPage, RemovalByState) {
    SharedGroupBundle owing = tabPair("P1", "F1", "Bob");
    addExpense(owing, "E1", "F1", 800, {{"ME-P", 400}, {"F1", 400}});
    SharedGroupBundle settled = tabPair("P2", "F2", "Cleo");
    SharedGroupBundle pending = tabPair("P3", "F3", "Dan", "invited");
    // Balances that cancel out across groups: settled, while the groups still explain it.
    SharedGroupBundle evenPair = tabPair("P4", "F4", "Eve", "active", std::string("U-EVE"));
    addExpense(evenPair, "E4", "F4", 800, {{"ME-P", 400}, {"F4", 400}});
    // My row has no user ulid in this trip; groupBundle still marks it as me by its member ulid.
    SharedGroupBundle evenTrip = groupBundle("T4", "trip", "ME-T",
                                             {memberRow("ME-T", "Me"), memberRow("T-EVE", "Eve", "active", std::string("U-EVE"))});
    addExpense(evenTrip, "E5", "ME-T", 800, {{"ME-T", 400}, {"T-EVE", 400}});

    const auto friends = buildFriends({owing, settled, pending, evenPair, evenTrip});
    // Looks friends up by the pair's ulid, so the test does not rely on the order buildFriends
    // returns. The reference points into `friends`, which has to stay alive and unchanged while it
    // is used.
    auto find = [&](const std::string& ulid) -> const FriendView& {
        for (const auto& f : friends)
            if (f.ulid() == ulid) return f;
        // Ends the test with the missing ulid in the message, as there is no friend a reference
        // could be returned to.
        throw std::runtime_error("no friend " + ulid);
    };
    struct Case {
        std::string ulid, row;
        bool enabled;
        std::string footer, title, message, button;
    };
    const std::string footer = "You can remove a friend once you are settled up.";
    const std::string past = "Past expenses stay as they are. You can add them again later.";
    // Bob's open 400 disables removal, and only then is the footer filled to say why. Dan's row is
    // still invited, so the same action is worded as cancelling a request, with its own title and
    // message.
    const std::vector<Case> cases = {
        {"P1", "Remove friend", false, footer, "Remove Bob?", past, "Remove friend"},
        {"P2", "Remove friend", true, "", "Remove Cleo?", past, "Remove friend"},
        {"P3", "Cancel request", true, "", "Cancel your request?", "Dan will not see it any more.", "Cancel request"},
        {"P4", "Remove friend", true, "", "Remove Eve?", past, "Remove friend"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ulid);
        const FriendRemoval removal = friendRemoval(find(c.ulid));
        EXPECT_EQ(removal.rowTitle, c.row);
        EXPECT_EQ(removal.enabled, c.enabled);
        EXPECT_EQ(removal.footer, c.footer);
        EXPECT_EQ(removal.confirmTitle, c.title);
        EXPECT_EQ(removal.confirmMessage, c.message);
        EXPECT_EQ(removal.confirmButton, c.button);
    }
    // Removal looks at the net balance, so Eve counts as settled, while both parts behind the zero
    // are still listed.
    EXPECT_EQ(find("P4").line("EUR"), "Settled up");
    EXPECT_EQ(friendParts(find("P4")).size(), 2u);
    EXPECT_EQ(friendTone(find("P3"), "EUR"), 0);
    EXPECT_EQ(friendTone(find("P2"), "EUR"), 0);
}
