// The dashboard's figures as one pure step over the scope's values, a clock and a zone.
#include <string>
#include <vector>

#include <date/tz.h>
#include <gtest/gtest.h>

#include "budget/features/dashboard/dashboard_figures.h"
#include "budget/tests/new_york.h"

namespace {

using budget::AccountRow;
using budget::CategoryRow;
using budget::DashboardInputs;
using budget::TransactionRow;
using platform::sql::DateTime;
using platform::sql::Micros;

using budget_test::newYork;

// Midnight in New York at the start of the given day, as a UTC instant: 10 December 2026 becomes
// 05:00 UTC. Choosing the earliest settles a local time that occurs twice when clocks go back,
// where the conversion would otherwise throw.
DateTime day(int y, unsigned m, unsigned d) {
    const date::local_days local{date::year{y} / m / d};
    return DateTime::utc(date::floor<std::chrono::microseconds>(newYork()->to_sys(local, date::choose::earliest)));
}

// An instant given directly in UTC, for the clock: hour 16 on 15 December is 11:00 in New York.
Micros utc(int y, unsigned m, unsigned d, int hour) {
    return Micros{date::sys_days{date::year{y} / m / d}.time_since_epoch() + std::chrono::hours(hour)};
}

// Tracked and not archived unless the caller says otherwise, so a test spells out just the flag it
// is about.
AccountRow folio(std::string ulid, std::string name, bool tracked = true, bool archived = false) {
    AccountRow row;
    row.ulid = std::move(ulid);
    row.name = std::move(name);
    row.color = "#112233";
    row.icon = "\U0001F4B3";
    row.tracked = tracked;
    row.archived = archived;
    return row;
}

// The type and amount are stored as given, with no check, so tests can pass an unknown type.
// Category, note and destination are left for the caller to fill.
TransactionRow txn(std::string ulid, std::string type, std::int64_t amount, DateTime on, std::string account = "CARD") {
    TransactionRow row;
    row.ulid = std::move(ulid);
    row.type = std::move(type);
    row.amountMinor = amount;
    row.occurredOn = on;
    row.accountUlid = std::move(account);
    row.currency = "USD";
    return row;
}

// Unless a test gives another clock, today is Tuesday 15 December 2026 in New York. The maps,
// folios and balances start empty, and the tests add what they need.
DashboardInputs inputs(std::vector<TransactionRow> txns, Micros now = utc(2026, 12, 15, 16)) {
    DashboardInputs in;
    in.currency = "USD";
    in.transactions = std::move(txns);
    in.now = now;
    in.zone = newYork();
    return in;
}

// One row is from the day before and the other from the same month a year earlier, so neither a
// rolling window of days nor a match on the month number alone would pass.
TEST(DashboardFigures, OnTheFirstOfAMonthTheFiguresAreZeroAndRecentIsEmptyWhateverCameBefore) {
    // 1 December, 00:30 in New York; November and last December have rows.
    auto in = inputs({txn("A", "expense", 500, day(2026, 11, 30)), txn("B", "income", 900, day(2025, 12, 3))},
                     utc(2026, 12, 1, 5) + std::chrono::minutes(30));
    const auto f = budget::buildDashboard(in);
    EXPECT_EQ(f.monthName, "December");
    EXPECT_EQ(f.spent, 0);
    EXPECT_EQ(f.earned, 0);
    EXPECT_TRUE(f.recent.empty());
}

TEST(DashboardFigures, RecentKeepsEightNarrowOrTwelveWideGroupedByDayInListOrder) {
    std::vector<TransactionRow> rows;
    // The integer division pairs the rows: T0 and T1 fall on the 14th, T2 and T3 on the 13th, and
    // T12 and T13 on the 8th.
    for (int i = 0; i < 14; ++i) {
        // Newest first: two a day from the 14th down.
        rows.push_back(txn("T" + std::to_string(i), "expense", 100, day(2026, 12, 14 - i / 2)));
    }
    // Last month's row must stay out of the total: fourteen rows of 100 make 1400, and this one
    // would make it 1500.
    rows.push_back(txn("OLD", "expense", 100, day(2026, 11, 30)));
    auto in = inputs(rows);
    for (const bool wide : {false, true}) {
        in.wide = wide;
        const auto f = budget::buildDashboard(in);
        std::vector<std::string> ulids;
        for (const auto& d : f.recent) {
            for (const auto& r : d.rows) ulids.push_back(r.ulid);
        }
        // Asserted, so that front and back below are not called on an empty list.
        ASSERT_EQ(ulids.size(), wide ? 12u : 8u);
        EXPECT_EQ(ulids.front(), "T0");
        EXPECT_EQ(ulids.back(), wide ? "T11" : "T7");
        EXPECT_EQ(f.recent.front().key, "2026-12-14");
        EXPECT_EQ(f.recent.front().header, "Yesterday");
        EXPECT_EQ(f.recent[1].header, "Sun, Dec 13");
        EXPECT_EQ(f.recent[1].key, "2026-12-13");
        // The limit counts rows and not days: at two rows a day, eight fill four days and twelve
        // fill six.
        EXPECT_EQ(f.recent.size(), wide ? 6u : 4u);
        // All fourteen count in the month, whatever the layout shows.
        EXPECT_EQ(f.spent, 1400);
    }
}

TEST(DashboardFigures, RowsAreTitledByTypeCategoryNoteAndFolioWithTheirFallbacks) {
    CategoryRow food;
    food.ulid = "FOOD";
    food.name = "Food";
    food.icon = "\U0001F354";
    food.color = "#FF0000";
    auto in = inputs({});
    in.categoryByUlid = {{"FOOD", food}};
    in.accountByUlid = {{"CARD", folio("CARD", "Card")}, {"SAVE", folio("SAVE", "Savings")}};

    struct Case {
        const char* what;
        TransactionRow row;
        const char* title;
        const char* emoji;
        const char* tint;
        const char* meta;
        std::optional<std::string> note;
    };
    // Fills the optional fields of a copy, so each case can be written as one expression. The
    // destination matters to transfers and defaults to none.
    auto with = [](TransactionRow r, std::optional<std::string> category, std::optional<std::string> note,
                   std::optional<std::string> dest = std::nullopt) {
        r.categoryUlid = std::move(category);
        r.note = std::move(note);
        r.destAccountUlid = std::move(dest);
        return r;
    };
    const DateTime on = day(2026, 12, 10);
    // The title is the category's name, else the note, else a label for the type. A note is
    // returned separately just when it adds something: it is dropped when blank, when it repeats
    // the category, or when it already serves as the title. The tint is the category's colour or a
    // grey; a transfer uses its source folio's colour, with a fallback when that folio is not in
    // the map. An unknown folio leaves the meta text empty.
    const std::vector<Case> cases{
        {"bare expense", with(txn("1", "expense", 1, on), std::nullopt, std::nullopt), "Expense", "\U0001F4B8",
         "#7B8794", "Card", std::nullopt},
        {"bare income", with(txn("2", "income", 1, on, "GONE"), std::nullopt, std::nullopt), "Income", "\U0001F4B0",
         "#7B8794", "", std::nullopt},
        {"note as title", with(txn("3", "expense", 1, on), std::nullopt, "Lunch"), "Lunch", "\U0001F4B8", "#7B8794",
         "Card", std::nullopt},
        {"note equal to category", with(txn("4", "expense", 1, on), "FOOD", "Food"), "Food", "\U0001F354", "#FF0000",
         "Card", std::nullopt},
        {"blank note", with(txn("5", "expense", 1, on), "FOOD", "  "), "Food", "\U0001F354", "#FF0000", "Card",
         std::nullopt},
        {"other note", with(txn("6", "expense", 1, on), "FOOD", "Pizza"), "Food", "\U0001F354", "#FF0000", "Card",
         "Pizza"},
        {"unknown type reads as expense", with(txn("7", "gift", 1, on), std::nullopt, std::nullopt), "Expense",
         "\U0001F4B8", "#7B8794", "Card", std::nullopt},
        {"transfer", with(txn("8", "transfer", 1, on), std::nullopt, std::nullopt, "SAVE"), "Card \u2192 Savings",
         "\U0001F501", "#112233", "Transfer", std::nullopt},
        {"transfer from an archived folio missing from the map",
         with(txn("9", "transfer", 1, on, "ARCH"), std::nullopt, std::nullopt, "SAVE"), "Folio \u2192 Savings",
         "\U0001F501", "#6B7CFF", "Transfer", std::nullopt},
    };
    for (const auto& c : cases) {
        // Calls the row builder directly, so the clock, the month and the row limit play no part
        // here.
        const auto r = budget::recentRow(c.row, in.categoryByUlid, in.accountByUlid, {}, "USD");
        EXPECT_EQ(r.title, c.title) << c.what;
        EXPECT_EQ(r.emoji, c.emoji) << c.what;
        EXPECT_EQ(r.tint, c.tint) << c.what;
        EXPECT_EQ(r.meta, c.meta) << c.what;
        EXPECT_EQ(r.note, c.note) << c.what;
    }
}

TEST(DashboardFigures, ItemCountsAndReceiptsComeFromTheirOwnValues) {
    auto row = txn("R", "expense", 1, day(2026, 12, 10));
    row.pendingImagePath = "/tmp/x.jpg";
    // Three default items are enough, because the count is taken from the length of the vector and
    // not from what the items hold.
    std::map<std::string, std::vector<budget::TransactionItemRow>> items{{"R", {{}, {}, {}}}};
    const auto r = budget::recentRow(row, {}, {}, items, "USD");
    EXPECT_EQ(r.itemCount, 3);
    // The pending image path alone makes the row count as having a receipt.
    EXPECT_TRUE(r.hasReceipt());
    // The same map is passed, but it has no entry for S, so the count is 0 and R's items do not
    // leak into it.
    EXPECT_EQ(budget::recentRow(txn("S", "expense", 1, day(2026, 12, 10)), {}, {}, items, "USD").itemCount, 0);
}

TEST(DashboardFigures, YourMoneyListsTrackedLiveFoliosWithATotalOnlyFromTwo) {
    auto in = inputs({});
    auto shared = folio("SH", "Shared");
    shared.system = "shared";
    // Of the four, just Card should remain: Cash is not tracked, Old is archived, and Shared is a
    // system folio, even though it has a balance below.
    in.accounts = {folio("CARD", "Card"), folio("CASH", "Cash", false), folio("OLD", "Old", true, true), shared};
    in.balances = {{"CARD", -1250}, {"SH", 40}};
    in.inFolios = -1250;
    auto f = budget::buildDashboard(in);
    ASSERT_EQ(f.yourMoney.size(), 1u);
    // Amounts are in minor units, so -1250 reads as 12.50, with the true minus sign U+2212 and not
    // a hyphen.
    EXPECT_EQ(f.yourMoney[0].amount.text, "\u2212$12.50");
    EXPECT_TRUE(f.yourMoney[0].amount.negative);
    // A total was supplied, yet with one folio listed it would merely repeat that row, so it is
    // left out.
    EXPECT_FALSE(f.inFolios);

    in.accounts.push_back(folio("SAVE", "Savings"));
    // Makes 98750, or $987.50. The listed balances add up to -1250, so this also shows that the
    // total is taken from the input and not summed from the rows.
    in.inFolios = 100000 - 1250;
    f = budget::buildDashboard(in);
    ASSERT_EQ(f.yourMoney.size(), 2u);
    // No entry in the balance map reads 0.
    EXPECT_EQ(f.yourMoney[1].amount.text, "$0.00");
    ASSERT_TRUE(f.inFolios);
    EXPECT_EQ(f.inFolios->text, "$987.50");
    EXPECT_FALSE(f.inFolios->negative);
}

TEST(DashboardFigures, TheSharedLineShowsOnlyANonZeroBalanceWithWhoOwes) {
    struct Case {
        std::optional<std::int64_t> balance;
        std::optional<std::string> text;
        bool owe;
    };
    // A negative balance means the user owes. The words carry the direction, so the amount is
    // shown without a sign: -1250 reads "You owe $12.50". A missing balance and a zero one both
    // give no line.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, false},
        {0, std::nullopt, false},
        {-1250, "You owe $12.50", true},
        {300, "You're owed $3.00", false},
    };
    for (const auto& c : cases) {
        auto in = inputs({});
        in.sharedBalance = c.balance;
        const auto f = budget::buildDashboard(in);
        // Asserted because the checks below read through f.shared. A missing balance is printed as
        // -1 in the failure message.
        ASSERT_EQ(f.shared.has_value(), c.text.has_value()) << (c.balance ? *c.balance : -1);
        if (!c.text) continue;
        EXPECT_EQ(f.shared->text, *c.text);
        EXPECT_EQ(f.shared->owe, c.owe);
    }
}

TEST(DashboardFigures, TileAmountsTakeTheirSignFromTheTypeNotTheStoredSign) {
    struct Case {
        const char* type;
        std::int64_t minor;
        const char* text;
    };
    // The stored sign is dropped and the type decides: expense gets a minus, income a plus and a
    // transfer none, so 1250 and -1250 read the same as expenses.
    const std::vector<Case> cases{
        {"expense", 1250, "\u2212$12.50"},
        {"expense", -1250, "\u2212$12.50"},
        {"income", -300, "+$3.00"},
        {"transfer", -300, "$3.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(budget::tileAmount(c.type, c.minor, "USD"), c.text) << c.type << c.minor;
}

TEST(DashboardFigures, ARowOfTheSameMonthInAnotherYearIsNotRecent) {
    // Exactly one year before the default clock's date, so day and month both match and the year
    // alone keeps the row out of the list and the total.
    const auto f = budget::buildDashboard(inputs({txn("LAST", "expense", 700, day(2025, 12, 15))}));
    EXPECT_TRUE(f.recent.empty());
    EXPECT_EQ(f.spent, 0);
}

}  // namespace
