// A group's page as texts: the household month against its budget, a trip whole and by
// month, balances, the nudge, the breakdowns, the day list lines and the payments.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <date/tz.h>
#include <gtest/gtest.h>

#include "budget/features/shared/group_detail.h"
#include "budget/tests/shared/shared_fixtures.h"

using namespace budget;
using namespace budget::testing;

namespace {

// A fixed zone, so that day headers and month limits come out the same whatever zone the machine
// runs in.
const date::time_zone* detailZone() { return date::locate_zone("Etc/UTC"); }

platform::sql::DateTime detailDay(int y, int m, int d) {
    const auto day = date::sys_days{date::year{y} / m / d} + std::chrono::hours(12);
    return platform::sql::DateTime::utc(std::chrono::time_point_cast<std::chrono::microseconds>(day));
}

// Today is Wednesday 2026-03-18 at noon.
TimePoint detailNow() { return detailDay(2026, 3, 18).instant(); }

// Adds an expense through addExpense and then fills in the remaining fields, counting on the new
// row being the last one in bundle.expenses. The returned reference points into the bundle, so
// finish editing the row before adding another expense or building the page.
SharedExpenseRow& spend(SharedGroupBundle& bundle, std::string ulid, std::string paidBy, std::int64_t amount,
                        std::map<std::string, std::int64_t> shares, platform::sql::DateTime on,
                        std::optional<std::string> category = std::nullopt) {
    addExpense(bundle, ulid, std::move(paidBy), amount, std::move(shares));
    SharedExpenseRow& row = bundle.expenses.back();
    row.occurredOn = on;
    row.categoryUlid = std::move(category);
    row.splitMode = "equal";
    // A dirty row would get "Waiting to sync" at the end of its line, so a test that wants that
    // text sets the flag afterwards.
    row.dirty = false;
    return row;
}

// Records a payment in positive minor units. It works against a debt in the same direction: if ME
// owes ANN 5000, a payment of 1000 from ME to ANN leaves 4000.
void pay(SharedGroupBundle& bundle, std::string ulid, std::string from, std::string to, std::int64_t amount,
         platform::sql::DateTime on, std::optional<std::string> note = std::nullopt) {
    SharedSettlementRow row;
    row.ulid = std::move(ulid);
    row.fromMemberUlid = std::move(from);
    row.toMemberUlid = std::move(to);
    row.amountMinor = amount;
    row.occurredOn = on;
    row.note = std::move(note);
    bundle.settlements.push_back(std::move(row));
}

SharedCategoryRow category(std::string ulid, std::string name, std::string icon, std::string color) {
    SharedCategoryRow row;
    row.ulid = std::move(ulid);
    row.name = std::move(name);
    row.icon = std::move(icon);
    row.color = std::move(color);
    return row;
}

SharedGroupBundle household(std::optional<std::int64_t> budget) {
    SharedGroupBundle home =
        groupBundle("H", "household", "ME", {memberRow("ME", "Me"), memberRow("ANN", "Ann Lee")}, "EUR", "Home");
    home.group.monthlyBudgetMinor = budget;
    return home;
}

// Builds the page at the fixed time and zone. byMonth matters for a trip, which otherwise shows
// its whole span; a household is held to the given month even with byMonth false.
GroupDetailPage build(const SharedGroupBundle& bundle, YearMonth month = {2026, 3}, bool byMonth = false) {
    return buildGroupDetail(GroupMoney(bundle), {month, byMonth}, detailNow(), detailZone());
}

}  // namespace

TEST(GroupDetailHousehold, TheMonthAgainstItsBudget) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> budget;
        std::int64_t spent;  // in March; 0 adds nothing
        std::string total;
        std::string suffix;
        std::string left;
        bool over;
    };
    // What is left is budget minus spent: 50000 - 62550 = -12550, shown without its sign as
    // "€125.50 over budget". Spending exactly the budget leaves 0 and does not count as over.
    // Without a budget both texts stay empty.
    const std::vector<Case> cases = {
        {"empty month with a budget", 50000, 0, "€0.00", "  of €500.00", "€500.00 left", false},
        {"no budget", std::nullopt, 1234, "€12.34", "", "", false},
        {"exactly the budget", 50000, 50000, "€500.00", "  of €500.00", "€0.00 left", false},
        {"over budget", 50000, 62550, "€625.50", "  of €500.00", "€125.50 over budget", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedGroupBundle home = household(c.budget);
        // ANN takes the half rounded down and ME the remainder, so the shares add up for odd
        // amounts too: 1235 would give 617 and 618.
        if (c.spent > 0) spend(home, "E1", "ANN", c.spent, {{"ANN", c.spent / 2}, {"ME", c.spent - c.spent / 2}}, detailDay(2026, 3, 2));
        // February's spending never counts in March.
        spend(home, "E0", "ME", 9900, {{"ANN", 4950}, {"ME", 4950}}, detailDay(2026, 2, 27));
        const GroupDetailPage page = build(home);
        EXPECT_TRUE(page.household);
        EXPECT_EQ(page.caption, "Household budget");
        EXPECT_TRUE(page.showsMonthPill);
        EXPECT_EQ(page.monthLabel, "March 2026");
        EXPECT_EQ(page.heroTitle, "Spent as a group");
        EXPECT_EQ(page.total, c.total);
        EXPECT_EQ(page.budgetMinor, c.budget);
        EXPECT_EQ(page.budgetSuffix, c.suffix);
        EXPECT_EQ(page.leftText, c.left);
        EXPECT_EQ(page.overBudget, c.over);
        EXPECT_EQ(page.balanceHeader, "Balance");
        EXPECT_EQ(page.balanceFooter,
                  "Shown per expense: what someone pays is paid back only when you split it. Balances carry over "
                  "until settled.");
        EXPECT_TRUE(page.tripLine.empty());
    }
}

// Days, breakdowns and the payment list follow the month, while the balance runs over the group's
// whole life, so a month without spending still shows what is open.
TEST(GroupDetailHousehold, AnEmptyMonthKeepsBalanceAndItsPayments) {
    SharedGroupBundle home = household(50000);
    spend(home, "E0", "ANN", 10000, {{"ANN", 5000}, {"ME", 5000}}, detailDay(2026, 2, 10));
    pay(home, "S-MAR", "ME", "ANN", 1000, detailDay(2026, 3, 5), "cash");
    // This payment is missing from March's list but still lowers the balance: 5000 - 1000 - 1000 =
    // 3000, the €30.00 below.
    pay(home, "S-FEB", "ME", "ANN", 1000, detailDay(2026, 2, 11));

    const GroupDetailPage march = build(home);
    EXPECT_TRUE(march.days.empty());
    EXPECT_EQ(march.emptyTitle, "Nothing spent in March 2026");
    EXPECT_EQ(march.emptyMessage, "Click + to add what you spent. Everyone in the group sees it.");
    EXPECT_TRUE(march.categories.empty());
    EXPECT_TRUE(march.people.empty());
    // Balances cover every month: 5000 owed, 2000 paid back.
    EXPECT_EQ(march.myLine, "You owe Ann Lee €30.00");
    EXPECT_EQ(march.myTone, -1);
    EXPECT_TRUE(march.settleShown);
    ASSERT_EQ(march.settlements.size(), 1u);
    EXPECT_EQ(march.settlements[0].ulid, "S-MAR");
    EXPECT_EQ(march.settlements[0].title, "You paid Ann Lee");
    EXPECT_EQ(march.settlements[0].subtitle, "Thu, Mar 5 · cash");
    EXPECT_EQ(march.settlements[0].amount, "€10.00");

    // Any month may be shown, the future too: empty, the balance unchanged.
    const GroupDetailPage may = build(home, YearMonth{2026, 3}.add(2));
    EXPECT_EQ(may.emptyTitle, "Nothing spent in May 2026");
    EXPECT_TRUE(may.settlements.empty());
    EXPECT_EQ(may.myLine, march.myLine);
    EXPECT_EQ(build(home, {2026, 2}).settlements.size(), 1u);
}

// A trip is shown whole unless byMonth is set. By month, the total, the days and the headline
// narrow to that month.
TEST(GroupDetailTrip, WholeTripAndByMonth) {
    SharedGroupBundle trip = groupBundle("T", "trip", "ME",
                                         {memberRow("ME", "Me"), memberRow("ANN", "Ann"), memberRow("BEN", "Ben")},
                                         "EUR", "Lisbon");
    spend(trip, "E1", "ME", 9000, {{"ME", 3000}, {"ANN", 3000}, {"BEN", 3000}}, detailDay(2026, 3, 17));
    spend(trip, "E2", "ANN", 3000, {{"ANN", 1500}, {"BEN", 1500}}, detailDay(2026, 2, 20));
    pay(trip, "S1", "BEN", "ME", 1000, detailDay(2026, 1, 3), "  taxi back \n");

    const GroupDetailPage whole = build(trip);
    EXPECT_FALSE(whole.household);
    EXPECT_EQ(whole.caption, "Trip or group");
    EXPECT_FALSE(whole.showsMonthPill);
    EXPECT_EQ(whole.heroTitle, "Spent as a group");
    EXPECT_EQ(whole.total, "€120.00");
    EXPECT_EQ(whole.tripLine, "You paid €90.00 · your share €30.00");
    EXPECT_EQ(whole.balanceHeader, "Who owes whom");
    EXPECT_TRUE(whole.balanceFooter.empty());
    ASSERT_EQ(whole.days.size(), 2u);
    // Days run from newest to oldest. March 17 is the day before detailNow and is named in words;
    // February 20 gets its weekday and date.
    EXPECT_EQ(whole.days[0].header, "Yesterday");
    EXPECT_EQ(whole.days[0].total, "€90.00");
    EXPECT_EQ(whole.days[1].header, "Fri, Feb 20");
    ASSERT_EQ(whole.settlements.size(), 1u);
    EXPECT_EQ(whole.settlements[0].title, "Ben paid you");
    EXPECT_EQ(whole.settlements[0].subtitle, "Sat, Jan 3 · taxi back");

    const GroupDetailPage march = build(trip, {2026, 3}, true);
    EXPECT_TRUE(march.showsMonthPill);
    EXPECT_EQ(march.heroTitle, "Spent as a group in March 2026");
    EXPECT_EQ(march.total, "€90.00");
    EXPECT_EQ(march.budgetMinor, std::nullopt);
    ASSERT_EQ(march.days.size(), 1u);
    // A trip's payments are all listed in every month.
    EXPECT_EQ(march.settlements.size(), 1u);

    const GroupDetailPage april = build(trip, {2026, 4}, true);
    EXPECT_EQ(april.emptyTitle, "Nothing spent in April 2026");
    // The trip line stays in a month without spending and shows zeros instead of going empty.
    EXPECT_EQ(april.tripLine, "You paid €0.00 · your share €0.00");

    SharedGroupBundle empty = groupBundle("T2", "trip", "ME", {memberRow("ME", "Me"), memberRow("ANN", "Ann")});
    EXPECT_EQ(build(empty).emptyTitle, "No expenses yet");
}

TEST(GroupDetailBalance, DebtsBetweenOthersAreRowsAndMineIsTheLine) {
    SharedGroupBundle trip = groupBundle("T", "trip", "ME",
                                         {memberRow("ME", "Me"), memberRow("ANN", "Ann"), memberRow("BEN", "Ben")});
    spend(trip, "E1", "ANN", 2000, {{"BEN", 2000}}, detailDay(2026, 3, 1));
    GroupDetailPage page = build(trip);
    EXPECT_EQ(page.myLine, "You're settled up");
    EXPECT_EQ(page.myTone, 0);
    EXPECT_TRUE(page.settleShown);
    EXPECT_EQ(page.debtLines, std::vector<std::string>{"Ben owes Ann €20.00"});

    // Once I am owed, my debts stay in my line only.
    spend(trip, "E2", "ME", 3000, {{"ANN", 3000}}, detailDay(2026, 3, 2));
    // With E2 added, ME is at +3000, ANN at 2000 - 3000 = -1000 and BEN at -2000.
    page = build(trip);
    EXPECT_EQ(page.myTone, 1);
    for (const auto& line : page.debtLines) {
        EXPECT_EQ(line.find("you"), std::string::npos) << line;
        EXPECT_EQ(line.find("You"), std::string::npos) << line;
    }

    SharedGroupBundle settled = groupBundle("T", "trip", "ME", {memberRow("ME", "Me"), memberRow("ANN", "Ann")});
    page = build(settled);
    EXPECT_FALSE(page.settleShown);
    EXPECT_TRUE(page.debtLines.empty());
}

// The nudge goes away as soon as one other member is active, even if invites are still open. Until
// then its text depends on pending invites: members who left count as nobody, and the title turns
// plural at two.
TEST(GroupDetailNudge, WhileNobodyElseIsActive) {
    struct Case {
        const char* name;
        std::string kind;
        std::vector<std::string> others;  // statuses of the other members
        bool shown;
        std::string title;
        std::string subtitle;
    };
    const std::vector<Case> cases = {
        {"household alone", "household", {}, true, "It's just you so far", "Invite the people you share this budget with."},
        {"trip alone, one left", "trip", {"left"}, true, "It's just you so far", "Invite the people you split with."},
        {"one invited", "trip", {"invited"}, true, "Waiting for your invite", "It is just you until someone accepts."},
        {"two invited", "household", {"invited", "invited"}, true, "Waiting for your invites",
         "It is just you until someone accepts."},
        {"someone joined", "trip", {"active", "invited"}, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SharedMemberRow> members = {memberRow("ME", "Me")};
        for (std::size_t i = 0; i < c.others.size(); ++i)
            members.push_back(memberRow("M" + std::to_string(i), "Person", c.others[i]));
        const GroupDetailPage page = build(groupBundle("G", c.kind, "ME", members));
        EXPECT_EQ(page.nudgeShown, c.shown);
        EXPECT_EQ(page.nudgeTitle, c.title);
        EXPECT_EQ(page.nudgeSubtitle, c.subtitle);
    }
}

TEST(GroupDetailBreakdowns, CategoriesAndPeople) {
    SharedGroupBundle trip = groupBundle(
        "T", "trip", "ME",
        {memberRow("ME", "Me"), memberRow("ANN", "Ann"), memberRow("OLD", "Olga", "left"), memberRow("BEN", "Ben")});
    // The empty icon and colour make the page fall back on the defaults checked below.
    SharedCategoryRow gone = category("C-GONE", "Taxi", "", "");
    gone.deletedAt = detailDay(2026, 3, 1);
    trip.categories = {category("C-FOOD", "Food", "🍕", "#FF0000"), gone};
    spend(trip, "E1", "ANN", 6000, {{"ME", 3000}, {"ANN", 3000}}, detailDay(2026, 3, 10), "C-FOOD");
    // Dated after the category was deleted and paid by someone who has left: the category's name
    // and the payer must both still appear.
    spend(trip, "E2", "OLD", 6000, {{"ANN", 6000}}, detailDay(2026, 3, 11), "C-GONE");
    // This id is in no category row, and E4 below has none at all; both lead to "Other".
    spend(trip, "E3", "ME", 1000, {{"ME", 1000}}, detailDay(2026, 3, 12), "C-MISSING");
    spend(trip, "E4", "ME", 500, {{"ME", 500}}, detailDay(2026, 3, 12));

    const GroupDetailPage page = build(trip);
    std::map<std::string, std::string> names;
    for (const auto& row : page.categories) names[row.name] = row.amount;
    // A deleted category keeps its name; unknown or none are "Other".
    EXPECT_EQ(names["Food"], "€60.00");
    EXPECT_EQ(names["Taxi"], "€60.00");
    EXPECT_TRUE(names.contains("Other"));
    for (const auto& row : page.categories) {
        if (row.name == "Taxi") {
            EXPECT_EQ(row.emoji, "🔖");
            EXPECT_EQ(row.color, 0xFF7B8794u);
        }
        // The stored #FF0000 becomes an ARGB number with full opacity in the top byte.
        if (row.name == "Food") EXPECT_EQ(row.color, 0xFFFF0000u);
    }

    // Payers first by what they paid; Ben paid nothing but owes nothing either.
    std::vector<std::string> order;
    // Sums paid: ANN 6000, OLD 6000, ME 1000 + 500 = 1500. ANN comes before OLD on the tie, and
    // BEN gets no row because his paid sum and his share are both 0.
    for (const auto& row : page.people) order.push_back(row.title);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], "Ann");
    EXPECT_EQ(order[1], "Olga (left)");
    EXPECT_EQ(order[2], "You");
    // The title says "You", but the avatar needs the stored name, or its initial would be a Y.
    EXPECT_EQ(page.people[2].avatarName, "Me");
    // ANN's shares are 3000 of E1 and the full 6000 of E2, so 9000 is more than the 6000 she paid.
    EXPECT_EQ(page.people[0].subtitle, "Their share €90.00");
    EXPECT_EQ(page.people[0].amount, "€60.00");

    // A household lists only who paid, without shares.
    SharedGroupBundle home = household(std::nullopt);
    spend(home, "E1", "ANN", 4000, {{"ME", 4000}}, detailDay(2026, 3, 10));
    const GroupDetailPage homePage = build(home);
    ASSERT_EQ(homePage.people.size(), 1u);
    EXPECT_EQ(homePage.people[0].member, "ANN");
    EXPECT_TRUE(homePage.people[0].subtitle.empty());
}

// The title is the trimmed note, else the category name, else "Expense". The line joins the payer,
// the category when the note has taken the title, the split, and a mark for a linked ledger entry
// or a row not yet synced.
TEST(GroupDetailExpenseRows, TitleAndSecondLine) {
    SharedGroupBundle home = household(std::nullopt);
    home.group.funderMemberUlid = "ANN";
    home.categories = {category("C-FOOD", "Food", "🍕", "#00FF00")};
    struct Case {
        const char* name;
        std::optional<std::string> note;
        std::optional<std::string> categoryUlid;
        std::string paidBy;
        std::string splitMode;
        // When set, it names the split more closely than splitMode: mode "equal" with "percent"
        // reads "By percent". At nullopt the text comes from splitMode, as in "Split equally".
        std::optional<std::string> splitHow;
        // In funder mode this picks who covers: a single share names that member, and no shares
        // leave it to the group's funder.
        std::map<std::string, std::int64_t> shares;
        bool linked;
        bool dirty;
        std::string title;
        std::string line;
    };
    // The funder cases compare the payer with the one who covers. ANN paying as funder reads
    // "Nobody owes"; ME paying while ANN covers reads "Ann covers it", with the first name alone;
    // ANN paying with the one share on ME reads "You cover it".
    const std::vector<Case> cases = {
        {"blank note, category", "   ", "C-FOOD", "ME", "equal", std::nullopt, {{"ME", 50}, {"ANN", 50}}, false, false,
         "Food", "You paid · Split equally"},
        {"no note, no category", std::nullopt, std::nullopt, "ANN", "exact", "exact", {{"ME", 30}, {"ANN", 70}}, false,
         true, "Expense", "Paid by Ann Lee · By amounts · Waiting to sync"},
        {"note and category", " Pizza ", "C-FOOD", "ME", "equal", "percent", {{"ME", 50}, {"ANN", 50}}, true, false,
         "Pizza", "You paid · Food · By percent · In your ledger"},
        {"shares", "Rent", std::nullopt, "ME", "equal", "shares", {{"ME", 50}, {"ANN", 50}}, false, false, "Rent",
         "You paid · By shares"},
        {"adjust", "Rent", std::nullopt, "ME", "equal", "adjust", {{"ME", 50}, {"ANN", 50}}, false, false, "Rent",
         "You paid · With adjustments"},
        {"items", "Shop", std::nullopt, "ME", "equal", "items", {{"ME", 50}, {"ANN", 50}}, false, false, "Shop",
         "You paid · By item"},
        {"solo", "Mine", std::nullopt, "ME", "equal", "solo", {{"ME", 100}}, false, false, "Mine",
         "You paid · Nobody owes"},
        {"funder pays", "Power", std::nullopt, "ANN", "funder", std::nullopt, {}, false, false, "Power",
         "Paid by Ann Lee · Nobody owes"},
        {"funder covers another payer", "Gas", std::nullopt, "ME", "funder", std::nullopt, {}, false, false, "Gas",
         "You paid · Ann covers it"},
        {"the one share covers", "Gas", std::nullopt, "ANN", "funder", "equal", {{"ME", 100}}, false, false, "Gas",
         "Paid by Ann Lee · You cover it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy per case, since the checks below expect exactly one day with one row.
        SharedGroupBundle bundle = home;
        SharedExpenseRow& row = spend(bundle, "E", c.paidBy, 100, c.shares, detailDay(2026, 3, 1), c.categoryUlid);
        row.note = c.note;
        row.splitMode = c.splitMode;
        row.splitHow = c.splitHow;
        row.dirty = c.dirty;
        if (c.linked) row.splitUlid = "SPLIT";
        // C-FOOD is the one category in home, so index 0 is the right row whenever a case names a
        // category.
        const SharedCategoryRow* cat = c.categoryUlid ? &bundle.categories[0] : nullptr;
        EXPECT_EQ(expenseRowTitle(row, cat), c.title);
        EXPECT_EQ(expenseRowLine(bundle, row, cat), c.line);
        const GroupDetailPage page = build(bundle);
        ASSERT_EQ(page.days.size(), 1u);
        ASSERT_EQ(page.days[0].rows.size(), 1u);
        EXPECT_EQ(page.days[0].rows[0].line, c.line);
        EXPECT_EQ(page.days[0].rows[0].emoji, cat ? "🍕" : "🧾");
    }
}

// Calls householdHowLine by itself, on a row outside the bundle. The result brings its own
// separating dot, or is empty when there is nothing to say.
TEST(GroupDetailExpenseRows, HouseholdHowLineCoverer) {
    SharedGroupBundle home = household(std::nullopt);
    SharedExpenseRow row;
    row.ulid = "E";
    row.splitMode = "funder";
    row.paidByMemberUlid = "ANN";
    // Without a funder set, I cover what others pay.
    EXPECT_EQ(householdHowLine(home, row), " · You cover it");
    row.paidByMemberUlid = "ME";
    EXPECT_EQ(householdHowLine(home, row), " · Nobody owes");
    // A split type beyond equal and amounts says nothing here.
    row.splitHow = "percent";
    EXPECT_EQ(householdHowLine(home, row), "");
    // A trip's row never carries it.
    SharedGroupBundle trip = groupBundle("T", "trip", "ME", {memberRow("ME", "Me"), memberRow("ANN", "Ann")});
    SharedExpenseRow& tripRow = spend(trip, "E", "ME", 100, {{"ME", 50}, {"ANN", 50}}, detailDay(2026, 3, 1));
    // The row is split equally, yet the line stops after the payer, where a household would add
    // "Split equally".
    EXPECT_EQ(expenseRowLine(trip, tripRow, nullptr), "You paid");
}
