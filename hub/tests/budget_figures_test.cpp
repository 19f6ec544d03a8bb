// The budget page's figures as one pure step over rows, clock, zone and currency.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <date/tz.h>
#include <gtest/gtest.h>

#include "hub/src/ui/budget_figures.h"

namespace {

using budget::AccountRow;
using budget::CategoryRow;
using budget::TransactionRow;
using hub::BudgetTone;
using platform::sql::DateTime;
using platform::sql::Micros;

// The pointer belongs to the date library's zone database, so nobody frees it; locate_zone throws
// when the zone data holds no such name.
const date::time_zone* newYork() { return date::locate_zone("America/New_York"); }

// Takes whole UTC hours, so callers do the zone arithmetic themselves: hour 16 on 15 December is
// 11:00 in New York at UTC-5, while hour 15 on 9 March 2026 is 11:00 there at UTC-4.
Micros utc(int y, unsigned m, unsigned d, int hour = 0) {
    return Micros{date::sys_days{date::year{y} / m / d}.time_since_epoch() + std::chrono::hours(hour)};
}

// Stored as the repository stores days: local midnight in New York.
DateTime day(int y, unsigned m, unsigned d) {
    const date::local_days local{date::year{y} / m / d};
    // choose::earliest settles a midnight that a clock change repeats or skips, where to_sys would
    // otherwise throw. 14 December 2026 becomes 05:00 UTC of that day; 9 March 2026, after the
    // clocks moved, becomes 04:00 UTC.
    return DateTime::utc(date::floor<std::chrono::microseconds>(newYork()->to_sys(local, date::choose::earliest)));
}

// The starting balance is in minor units, so 12000 is $120.00. The defaults give a tracked dollar
// folio; tests set archived, system and icon on the returned row when they need them.
AccountRow folio(std::string ulid, std::string name, std::int64_t start = 0, bool tracked = true,
                 std::string currency = "USD") {
    AccountRow row;
    row.ulid = std::move(ulid);
    row.name = std::move(name);
    row.startingBalanceMinor = start;
    row.tracked = tracked;
    row.currency = std::move(currency);
    return row;
}

// Apart from the range test's smallest number, amounts are positive minor units and the type
// carries the direction. Category, note and destination stay unset until a test fills them in.
TransactionRow txn(std::string ulid, std::string type, std::int64_t amount, DateTime on, std::string account = "CARD",
                   std::string currency = "USD") {
    TransactionRow row;
    row.ulid = std::move(ulid);
    row.type = std::move(type);
    row.amountMinor = amount;
    row.occurredOn = on;
    row.accountUlid = std::move(account);
    row.currency = std::move(currency);
    return row;
}

// Mid-December 2026, 11:00 in New York.
const Micros kNow = utc(2026, 12, 15, 16);

// Takes transactions before categories, the reverse of deriveBudgetFigures, so that tests without
// categories can leave them out. Zone and workspace currency are fixed here; a test that needs
// another day passes its own now.
hub::BudgetFigures derive(const std::vector<AccountRow>& folios, const std::vector<TransactionRow>& txns,
                          const std::vector<CategoryRow>& categories = {}, Micros now = kNow) {
    return hub::deriveBudgetFigures(folios, categories, txns, now, newYork(), "USD");
}

// Ten euros and ten dollars are not twenty of anything.
TEST(BudgetFigures, SpentAndEarnedCountOnlyTheWorkspaceCurrencyAndOthersGetTheirOwnLine) {
    const std::vector<AccountRow> folios{folio("CARD", "Card")};
    // Six rows go in and five reach the recent list: T6 falls in November, so its francs show
    // neither there nor in the line for other currencies.
    const auto figures = derive(folios, {txn("T1", "expense", 1000, day(2026, 12, 14)),
                                         txn("T2", "expense", 1000, day(2026, 12, 13), "CARD", "EUR"),
                                         txn("T3", "income", 500, day(2026, 12, 12), "CARD", "EUR"),
                                         txn("T4", "income", 250000, day(2026, 12, 1)),
                                         txn("T5", "expense", 700, day(2026, 12, 2), "CARD", "GBP"),
                                         txn("T6", "expense", 999, day(2026, 11, 30), "CARD", "CHF")});
    EXPECT_EQ(figures.spent, "$10.00");
    EXPECT_EQ(figures.earned, "$2,500.00");
    // Each currency keeps its spent and earned sums apart, and a zero sum is left out, which is
    // why the pounds have no earned part.
    EXPECT_EQ(figures.otherCurrencies, "Other currencies this month: €10.00 spent, €5.00 earned, £7.00 spent");
    ASSERT_EQ(figures.recent.size(), 5u);
    // Lines in the list use the typographic minus (U+2212), while a negative balance card below
    // uses the ASCII hyphen. The two look alike but do not compare equal.
    EXPECT_EQ(figures.recent[0].amount, "−$10.00");
    EXPECT_EQ(figures.recent[1].amount, "−€10.00");
    EXPECT_EQ(figures.recent[2].amount, "+€5.00");

    const auto plain = derive(folios, {txn("T1", "expense", 1000, day(2026, 12, 14))});
    EXPECT_EQ(plain.otherCurrencies, "");
}

TEST(BudgetFigures, AMonthWithoutExpensesOrIncomeShowsZeroAndTransfersCountInNeither) {
    const std::vector<AccountRow> folios{folio("CARD", "Card"), folio("SAVE", "Savings")};
    // The 5000 moved between two folios must not raise either sum, and the November expense of 300
    // must not leak into December, so both figures stay at zero although rows exist.
    auto move = txn("T1", "transfer", 5000, day(2026, 12, 3));
    move.destAccountUlid = "SAVE";
    const auto figures = derive(folios, {move, txn("T0", "expense", 300, day(2026, 11, 30))});
    EXPECT_EQ(figures.spent, "$0.00");
    EXPECT_EQ(figures.earned, "$0.00");
    EXPECT_EQ(figures.monthLabel, "December 2026");
    EXPECT_EQ(figures.monthName, "December");
}

// keys and amounts run in parallel, in the order the cards are shown. The total has the key
// "inFolios" and comes last, so a case without that key also proves that no total was made.
struct CardCase {
    const char* name;
    std::vector<AccountRow> folios;
    std::vector<std::string> keys;
    std::vector<std::string> amounts;
};

TEST(BudgetFigures, BalanceCardsShowYourMoneyInEachFoliosCurrencyAndTheTotalOnlyFromTwo) {
    // An untracked folio is a payment tag: it holds no balance, so it gets no card and adds
    // nothing to a total.
    AccountRow tag = folio("CASH", "Cash", 0, false);
    AccountRow shared = folio("SHR", "Shared", 0);
    shared.system = "shared";
    AccountRow eur = folio("EUR1", "Euro card", 4000, true, "EUR");
    eur.icon = "💶";
    AccountRow archived = folio("OLD", "Old", 100);
    archived.archived = true;
    // In the second case 12000 and -500 add up to 11500, hence $115.00. In the last one the euro
    // folio counts towards having two cards, so a total appears, yet its 4000 stays out of the sum
    // and the total repeats the $120.00.
    const std::vector<CardCase> cases{
        {"one your-money folio", {folio("CARD", "Card", 12000)}, {"CARD"}, {"$120.00"}},
        {"two make a total", {folio("CARD", "Card", 12000), folio("SAVE", "Savings", -500)},
         {"CARD", "SAVE", "inFolios"}, {"$120.00", "-$5.00", "$115.00"}},
        {"payment tags and system folios only", {tag, shared}, {}, {}},
        {"archived ones are not money", {archived, folio("CARD", "Card", 100)}, {"CARD"}, {"$1.00"}},
        {"another currency stays out of the total", {folio("CARD", "Card", 12000), eur},
         {"CARD", "EUR1", "inFolios"}, {"$120.00", "€40.00", "$120.00"}},
    };
    for (const auto& c : cases) {
        const auto figures = derive(c.folios, {});
        std::vector<std::string> keys;
        std::vector<std::string> amounts;
        for (const auto& card : figures.cards) {
            keys.push_back(card.key);
            amounts.push_back(card.amount);
        }
        // The case name is streamed into each check because a failure inside the loop would
        // otherwise not tell which row of the table broke.
        EXPECT_EQ(keys, c.keys) << c.name;
        EXPECT_EQ(amounts, c.amounts) << c.name;
    }
    const auto labelled = derive({folio("CARD", "Card"), eur}, {});
    // Icon and name are joined by two spaces; a folio without an icon would show its name alone.
    EXPECT_EQ(labelled.cards[1].label, "💶  Euro card");
    EXPECT_TRUE(labelled.cards[2].total);
    EXPECT_EQ(labelled.cards[2].label, "In your folios");
}

// Rows stored before amounts were bounded can hold any 64-bit number. Each figure that
// would take one in reads "Out of range", never a wrapped amount; the others stay exact.
TEST(BudgetFigures, FiguresWithAnAmountBeyondRangeReadOutOfRange) {
    // The smallest number has no positive counterpart in 64 bits, so negating it would overflow.
    // The largest one overflows as soon as the starting 1000 is added, and it must read out of
    // range even where it stands alone, as in earned.
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const std::vector<AccountRow> folios{folio("CARD", "Card", 1000), folio("SAVE", "Savings", 500)};
    // cards lists Card, Savings and the total, in that order. The total cannot be exact once one
    // of its parts is out of range, while the untouched folio still is: Savings reads 500 - 250 =
    // $2.50 in the first case.
    struct Case {
        const char* name;
        std::vector<TransactionRow> txns;
        std::string spent;
        std::string earned;
        std::vector<std::string> cards;
        std::string others;
        std::string firstLine;
    };
    const std::vector<Case> cases{
        {"an expense of the smallest number",
         {txn("T1", "expense", kMin, day(2026, 12, 14)), txn("T2", "expense", 250, day(2026, 12, 13), "SAVE")},
         "Out of range", "$0.00", {"Out of range", "$2.50", "Out of range"}, "", "Out of range"},
        {"an income of the largest number", {txn("T1", "income", kMax, day(2026, 12, 14))}, "$0.00",
         "Out of range", {"Out of range", "$5.00", "Out of range"}, "", "Out of range"},
        {"another currency's sum", {txn("T1", "expense", kMin, day(2026, 12, 14), "SAVE", "EUR"),
                                    txn("T2", "expense", 100, day(2026, 12, 13), "SAVE", "EUR")},
         "$0.00", "$0.00", {"$10.00", "Out of range", "Out of range"},
         "Other currencies this month: EUR spent: Out of range", "Out of range"},
    };
    for (const auto& c : cases) {
        const auto figures = derive(folios, c.txns);
        EXPECT_EQ(figures.spent, c.spent) << c.name;
        EXPECT_EQ(figures.earned, c.earned) << c.name;
        std::vector<std::string> cards;
        for (const auto& card : figures.cards) cards.push_back(card.amount);
        EXPECT_EQ(cards, c.cards) << c.name;
        EXPECT_EQ(figures.otherCurrencies, c.others) << c.name;
        // Stops the test before recent[0] is read from an empty list.
        ASSERT_FALSE(figures.recent.empty()) << c.name;
        EXPECT_EQ(figures.recent[0].amount, c.firstLine) << c.name;
    }
}

TEST(BudgetFigures, TheSharedCardNeedsASharedFolioWithABalanceOtherThanZero) {
    AccountRow shared = folio("SHR", "Shared");
    shared.system = "shared";
    struct Case {
        std::vector<AccountRow> folios;
        std::int64_t moved;
        std::string lead;
        std::string amount;
    };
    // moved is the signed balance the shared folio should end with; it starts at 0. With 0 no row
    // is added, so the second case has a shared folio and still expects both strings to be empty.
    for (const Case& c : {Case{{folio("CARD", "Card")}, 0, "", ""}, Case{{shared}, 0, "", ""},
                          Case{{shared}, -1250, "You owe ", "$12.50"}, Case{{shared}, 800, "You're owed ", "$8.00"}}) {
        std::vector<TransactionRow> txns;
        // The sign picks the type and the amount loses it: -1250 becomes an expense of 1250, which
        // leaves the folio at -1250 and reads "You owe " with $12.50.
        if (c.moved != 0) txns.push_back(txn("T1", c.moved > 0 ? "income" : "expense", std::abs(c.moved), day(2026, 12, 1), "SHR"));
        const auto figures = derive(c.folios, txns);
        EXPECT_EQ(figures.sharedLead, c.lead) << c.moved;
        EXPECT_EQ(figures.sharedAmount, c.amount) << c.moved;
    }
}

TEST(BudgetFigures, EveryLineFallsBackWhenItsFolioOrCategoryIsUnknown) {
    CategoryRow food;
    food.ulid = "FOOD";
    food.name = "Food";
    food.icon = "🍔";
    food.kind = "expense";
    CategoryRow plain;
    plain.ulid = "GIFT";
    plain.name = "Gifts";
    plain.kind = "income";
    auto lunch = txn("T1", "expense", 1250, day(2026, 12, 15));
    lunch.categoryUlid = "FOOD";
    lunch.note = "lunch";
    // The folio "GONE" is not among those passed in, so the subtitle comes out empty while the
    // title still finds its category.
    auto gift = txn("T2", "income", 5000, day(2026, 12, 15), "GONE");
    gift.categoryUlid = "GIFT";
    auto lost = txn("T3", "expense", 100, day(2026, 12, 15));
    // No category with this ulid is passed in, so the title falls back to the word for the type,
    // as it does for a row with no category at all.
    lost.categoryUlid = "ARCHIVED";
    auto pay = txn("T4", "income", 100, day(2026, 12, 15));
    auto move = txn("T5", "transfer", 2000, day(2026, 12, 15));
    move.destAccountUlid = "SAVE";
    auto away = txn("T6", "transfer", 300, day(2026, 12, 15));
    away.destAccountUlid = "NOWHERE";
    // A type outside the three known ones is shown like an expense: minus sign, foreground tone
    // and the title "Expense".
    auto odd = txn("T7", "refund", 100, day(2026, 12, 15));
    const auto figures = derive({folio("CARD", "Card"), folio("SAVE", "Savings")},
                                {lunch, gift, lost, pay, move, away, odd}, {food, plain});
    struct Line {
        std::string icon, title, subtitle, amount;
        BudgetTone tone;
    };
    const std::vector<Line> want{
        {"🍔", "Food", "Card · lunch", "−$12.50", BudgetTone::foreground},
        {"•", "Gifts", "", "+$50.00", BudgetTone::success},
        {"•", "Expense", "Card", "−$1.00", BudgetTone::foreground},
        {"•", "Income", "Card", "+$1.00", BudgetTone::success},
        {"↔", "Transfer to Savings", "Card", "$20.00", BudgetTone::muted},
        {"↔", "Transfer to folio", "Card", "$3.00", BudgetTone::muted},
        {"•", "Expense", "Card", "−$1.00", BudgetTone::foreground},
    };
    // The loop indexes recent by the size of want, so a shorter list has to end the test here.
    ASSERT_EQ(figures.recent.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto& line = figures.recent[i];
        EXPECT_EQ(line.icon, want[i].icon) << i;
        EXPECT_EQ(line.title, want[i].title) << i;
        EXPECT_EQ(line.subtitle, want[i].subtitle) << i;
        EXPECT_EQ(line.amount, want[i].amount) << i;
        EXPECT_EQ(line.tone, want[i].tone) << i;
    }
    EXPECT_EQ(figures.recent[0].header, "Today");
    // All seven rows share one day, and the header belongs to the first line of a day; the others
    // carry an empty string.
    for (std::size_t i = 1; i < want.size(); ++i) EXPECT_EQ(figures.recent[i].header, "") << i;
}

// 61 rows this month, newest days first, a day's rows in the order the query gave them.
// The day after New York's clocks went forward still reads "Yesterday" for the 8th.
TEST(BudgetFigures, RecentHoldsTheSixtyNewestUnderDayHeadersAcrossAClockChange) {
    const Micros now = utc(2026, 3, 9, 15);  // 11:00 EDT, the day after the change
    std::vector<TransactionRow> txns;
    // As the query orders them: day descending, then ulid descending.
    for (int i = 0; i < 3; ++i) txns.push_back(txn("A" + std::to_string(9 - i), "expense", 100, day(2026, 3, 9)));
    // The digit after the letter counts down from 9, so the keys within a day are already in
    // descending order, as the query would return them.
    for (int i = 0; i < 3; ++i) txns.push_back(txn("B" + std::to_string(9 - i), "expense", 100, day(2026, 3, 8)));
    // Days 7 to 2 get eight rows each and day 1 gets seven: with the six above that is 3 + 3 + 48
    // + 7 = 61.
    for (unsigned d = 7; d >= 1; --d)
        for (int i = 0; i < (d == 1 ? 7 : 8); ++i) txns.push_back(txn("C" + std::to_string(d) + std::to_string(9 - i), "expense", 100, day(2026, 3, d)));
    // This February row stays at the back. The rotation below moves the row just before it, C13 of
    // 1 March, to the front, so the list comes out right only if the rows are ordered by day
    // again.
    txns.push_back(txn("OLD", "expense", 100, day(2026, 2, 28)));
    // Given out of day order: the oldest day's row first.
    std::rotate(txns.begin(), txns.end() - 2, txns.end() - 1);
    // One is taken off for the February row, which does not belong to the month under test.
    ASSERT_EQ(txns.size() - 1, 61u);
    const auto figures = derive({folio("CARD", "Card")}, txns, {}, now);
    ASSERT_EQ(figures.recent.size(), 60u);
    EXPECT_EQ(figures.recent[0].key, "A9");
    EXPECT_EQ(figures.recent[0].header, "Today");
    EXPECT_EQ(figures.recent[2].key, "A7");
    // Midnight on the 8th and midnight on the 9th are 23 hours apart. Going back a fixed 24 hours
    // from the 9th would land at 23:00 on the 7th and give the wrong day this header.
    EXPECT_EQ(figures.recent[3].header, "Yesterday");
    EXPECT_EQ(figures.recent[3].key, "B9");
    EXPECT_EQ(figures.recent[6].header, "Sat, Mar 7");
    std::vector<std::string> headers;
    for (const auto& line : figures.recent)
        if (!line.header.empty()) headers.push_back(line.header);
    EXPECT_EQ(headers, (std::vector<std::string>{"Today", "Yesterday", "Sat, Mar 7", "Fri, Mar 6", "Thu, Mar 5",
                                                 "Wed, Mar 4", "Tue, Mar 3", "Mon, Mar 2", "Sun, Mar 1"}));
    for (const auto& line : figures.recent) EXPECT_NE(line.key, "OLD");
    // Spent covers the whole month, not only the listed lines.
    EXPECT_EQ(figures.spent, "$61.00");
}

TEST(BudgetFigures, DatesReadAsWeekdayMonthDayYear) {
    using date::literals::operator""_y;
    // Unlike the day headers in the list, this form carries the year; the day of the month has no
    // leading zero, as the second date shows.
    EXPECT_EQ(hub::weekdayMonthDayYear(2026_y / 12 / 11), "Fri, Dec 11, 2026");
    EXPECT_EQ(hub::weekdayMonthDayYear(2000_y / 1 / 1), "Sat, Jan 1, 2000");
}

}  // namespace
