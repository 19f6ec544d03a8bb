// The ledger's rows, day groups, empty states, month steps and detail pane as pure steps
// over rows, lookups, a clock and a zone.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <date/tz.h>
#include <gtest/gtest.h>

#include "budget/core/formatting.h"
#include "budget/features/ledger/ledger_view.h"
#include "budget/tests/new_york.h"

namespace {

using budget::AccountRow;
using budget::CategoryRow;
using budget::DateRange;
using budget::LedgerLookups;
using budget::TransactionItemRow;
using budget::TransactionRow;
using budget::TxnFilter;
using budget::TxnType;
using platform::sql::DateTime;
using platform::sql::Micros;

using budget_test::newYork;

// Turns a New York wall-clock hour into the UTC instant a row stores: noon on 2026-12-15 becomes
// 17:00 UTC, as the city is five hours behind in winter. The noon default keeps a date well away
// from midnight, where the local day and the UTC day part.
DateTime at(int y, unsigned m, unsigned d, int hour = 12) {
    const date::local_days local{date::year{y} / m / d};
    // `choose::earliest` picks the first of two equal wall-clock times when the clocks go back;
    // without a choice `to_sys` throws on such a time.
    return DateTime::utc(
        date::floor<std::chrono::microseconds>(newYork()->to_sys(local + std::chrono::hours(hour), date::choose::earliest)));
}

// Sets the key, name and colour and leaves the other columns at AccountRow's defaults.
AccountRow folio(std::string ulid, std::string name, std::string color) {
    AccountRow row;
    row.ulid = std::move(ulid);
    row.name = std::move(name);
    row.color = std::move(color);
    return row;
}

CategoryRow category(std::string ulid, std::string name, std::string icon, std::string color) {
    CategoryRow row;
    row.ulid = std::move(ulid);
    row.name = std::move(name);
    row.icon = std::move(icon);
    row.color = std::move(color);
    return row;
}

// The type is a raw string rather than a TxnType, so a test can store a value the enum lacks, such
// as "gift". No category, note, split or payer is set, so each test adds just the fields it is
// about.
TransactionRow txn(std::string ulid, std::string type, std::int64_t amount, DateTime on = at(2026, 12, 15)) {
    TransactionRow row;
    row.ulid = std::move(ulid);
    row.type = std::move(type);
    row.amountMinor = amount;
    row.occurredOn = on;
    // Tests that need a missing folio overwrite this with "GONE", a key no lookup map holds.
    row.accountUlid = "CARD";
    row.currency = "EUR";  // never shown: the budget currency is
    return row;
}

class LedgerView : public ::testing::Test {
protected:
    // Hands over the addresses of the fixture's maps, so the result must not outlive the fixture.
    // The arguments go by position: categories, accounts, items, budget currency, zone.
    LedgerLookups lookups() {
        return LedgerLookups{&categories, &accounts, &items, "USD", newYork()};
    }

    // Keyed by the same ulid that a transaction carries in `accountUlid` and `destAccountUlid`,
    // which is how a row finds the name and colour of its folio.
    std::map<std::string, AccountRow> accounts{{"CARD", folio("CARD", "Card", "#112233")},
                                              {"SAVE", folio("SAVE", "Savings", "#445566")}};
    std::map<std::string, CategoryRow> categories{{"FOOD", category("FOOD", "Food", "\U0001F354", "#E5544B")}};
    // Keyed by the transaction's ulid. It is empty until a test fills it, and gtest makes a new
    // fixture for each test, so entries do not carry over.
    std::map<std::string, std::vector<TransactionItemRow>> items;
};

// The table shows the order of the fallbacks. An expense is titled by its category, then its note,
// then its type; its tint comes from the category, then the folio, then a fixed colour. Amounts
// carry a true minus sign (U+2212) for an expense, a plus for income and no sign for a transfer,
// so 1250 reads as −$12.50.
TEST_F(LedgerView, RowsAreTitledTintedAndDescribedByTheirType) {
    struct Case {
        const char* what;
        TransactionRow row;
        std::string title, emoji, tint, meta, amount;
        std::optional<std::string> note;
    };
    // The row comes in by value and `field` is a pointer to member, so the caller's row stays as
    // it was and one lambda can set any column. Calls can be nested to set two.
    auto with = [](TransactionRow row, auto field, auto value) {
        row.*field = value;
        return row;
    };
    TransactionRow food = with(txn("A", "expense", 1250), &TransactionRow::categoryUlid, std::optional<std::string>("FOOD"));
    TransactionRow transfer = with(txn("B", "transfer", 5000), &TransactionRow::destAccountUlid,
                                   std::optional<std::string>("SAVE"));
    // Only the destination's name is lost, so the title reads "Card → Folio" while the tint is
    // still the card's #112233.
    TransactionRow lostDest = with(transfer, &TransactionRow::destAccountUlid, std::optional<std::string>("GONE"));
    // With the source missing the tint goes too: the row falls back to #6B7CFF, because a transfer
    // takes its colour from the source folio.
    TransactionRow lostSource = with(transfer, &TransactionRow::accountUlid, std::string("GONE"));
    // Nothing is left to describe this row, so the title is the type's name and the meta line
    // shows the date, 12/15, in place of the folio.
    TransactionRow bare = with(txn("C", "expense", 300), &TransactionRow::accountUlid, std::string("GONE"));
    TransactionRow noted = with(txn("D", "income", 900), &TransactionRow::note, std::optional<std::string>("Refund"));
    // "OLD" is not in the categories map, so the note moves up to be the title, and the note field
    // stays empty instead of saying "Taxi" twice.
    TransactionRow archivedCategory =
        with(with(txn("E", "expense", 100), &TransactionRow::categoryUlid, std::optional<std::string>("OLD")),
             &TransactionRow::note, std::optional<std::string>("Taxi"));
    TransactionRow unknownType = txn("F", "gift", 100);
    TransactionRow sameNote = with(food, &TransactionRow::note, std::optional<std::string>("Food"));
    // Three spaces count as no note at all; the expected value is nullopt, not a blank string.
    TransactionRow blankNote = with(food, &TransactionRow::note, std::optional<std::string>("   "));
    TransactionRow otherNote = with(food, &TransactionRow::note, std::optional<std::string>("Lunch"));

    const std::vector<Case> cases{
        {"category", food, "Food", "\U0001F354", "#E5544B", "Card", "\u2212$12.50", std::nullopt},
        {"transfer", transfer, "Card \u2192 Savings", "\U0001F501", "#112233", "12/15", "$50.00", std::nullopt},
        {"transfer to a deleted folio", lostDest, "Card \u2192 Folio", "\U0001F501", "#112233", "12/15", "$50.00",
         std::nullopt},
        {"transfer from an archived folio", lostSource, "Folio \u2192 Savings", "\U0001F501", "#6B7CFF", "12/15",
         "$50.00", std::nullopt},
        {"no category, note or folio", bare, "Expense", "\U0001F4B8", "#7B8794", "12/15", "\u2212$3.00", std::nullopt},
        {"income titled by its note", noted, "Refund", "\U0001F4B0", "#112233", "Card", "+$9.00", std::nullopt},
        {"archived category", archivedCategory, "Taxi", "\U0001F4B8", "#112233", "Card", "\u2212$1.00", std::nullopt},
        {"unknown type reads as expense", unknownType, "Expense", "\U0001F4B8", "#112233", "Card", "\u2212$1.00",
         std::nullopt},
        {"note equal to the title", sameNote, "Food", "\U0001F354", "#E5544B", "Card", "\u2212$12.50", std::nullopt},
        {"blank note", blankNote, "Food", "\U0001F354", "#E5544B", "Card", "\u2212$12.50", std::nullopt},
        {"note under the title", otherNote, "Food", "\U0001F354", "#E5544B", "Card", "\u2212$12.50",
         std::optional<std::string>("Lunch")},
    };
    for (const Case& c : cases) {
        const auto row = budget::ledgerRow(c.row, lookups());
        // EXPECT lets the other fields and cases still be checked after a mismatch, and `what`
        // tells which case it was.
        EXPECT_EQ(row.title, c.title) << c.what;
        EXPECT_EQ(row.emoji, c.emoji) << c.what;
        EXPECT_EQ(row.tint, c.tint) << c.what;
        EXPECT_EQ(row.meta, c.meta) << c.what;
        EXPECT_EQ(row.amountText, c.amount) << c.what;
        EXPECT_EQ(row.note, c.note) << c.what;
    }
}

// Absent parts leave no separator behind: with no folio and no split the line is just "Paid by
// Ben".
TEST_F(LedgerView, TheMetaLineJoinsFolioSplitAndPayer) {
    struct Case {
        std::optional<std::string> splitUlid, splitPart, paidBy;
        std::string account;
        std::string meta;
    };
    // Two spaces on both sides of the dot part the sections, while the dot inside "Split · your
    // share" has single spaces, so the two are different strings.
    const std::string dot = "  \u00B7  ";
    // Either split field alone marks a row as split. A split ulid without a part reads as your
    // share, and so does a part the view does not know, such as "other".
    const std::vector<Case> cases{
        {"S1", std::nullopt, std::nullopt, "CARD", "Card" + dot + "Split \u00B7 your share"},
        {std::nullopt, "lent", std::nullopt, "CARD", "Card" + dot + "Split \u00B7 owed to you"},
        {"S1", "owe", "Ben", "GONE", "Split \u00B7 your share, paid by a friend" + dot + "Paid by Ben"},
        {std::nullopt, std::nullopt, "Ben", "GONE", "Paid by Ben"},
        {"S1", "other", std::nullopt, "GONE", "Split \u00B7 your share"},
    };
    for (const Case& c : cases) {
        TransactionRow row = txn("A", "expense", 100);
        row.splitUlid = c.splitUlid;
        row.splitPart = c.splitPart;
        row.paidByName = c.paidBy;
        row.accountUlid = c.account;
        EXPECT_EQ(budget::ledgerRow(row, lookups()).meta, c.meta);
    }
    EXPECT_EQ(budget::paidByHint(txn("A", "expense", 1)), std::nullopt);
}

// The count comes from the entry under the row's own ulid, and a row with no entry counts zero, as
// B does.
TEST_F(LedgerView, ItemCountsAndReceiptsComeFromTheRowAndTheItemsMap) {
    TransactionRow row = txn("A", "expense", 100);
    items["A"] = {TransactionItemRow{}, TransactionItemRow{}};
    EXPECT_EQ(budget::ledgerRow(row, lookups()).itemCount, 2);
    EXPECT_FALSE(budget::ledgerRow(row, lookups()).hasReceipt());
    // A pending path is enough for a receipt; no other image field is set here.
    row.pendingImagePath = "/outbox/1.jpg";
    EXPECT_TRUE(budget::ledgerRow(row, lookups()).hasReceipt());
    EXPECT_EQ(budget::ledgerRow(txn("B", "expense", 1), lookups()).itemCount, 0);
}

// Each day holds indices into the vector passed in, not copies of rows, so the result is only
// meaningful next to that same vector.
TEST_F(LedgerView, DaysGroupInFirstSeenOrderWithExpenseTotalsOnly) {
    // At 18:00 in New York it is 23:00 UTC. Row A, at 20:00 local, already falls on the 16th in
    // UTC, so grouping by the UTC day would part it from B and break the "Today" group.
    const Micros now = at(2026, 12, 15, 18).instant();
    std::vector<TransactionRow> rows{
        txn("A", "expense", 1250, at(2026, 12, 15, 20)), txn("B", "income", 5000, at(2026, 12, 15, 9)),
        txn("C", "transfer", 700, at(2026, 12, 14, 23)), txn("D", "income", 100, at(2026, 12, 14, 1)),
        txn("E", "expense", 250, at(2026, 12, 3)),       txn("F", "expense", 50, at(2026, 12, 3, 8)),
    };
    // A stored type other than "expense" never adds to the day's spending.
    rows.push_back(txn("G", "Expense", 999, at(2026, 12, 3, 7)));
    const auto days = budget::groupByDay(rows, now, "USD", newYork());
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].key, "2026-12-15");
    EXPECT_EQ(days[0].header, "Today");
    EXPECT_EQ(days[0].total, std::optional<std::string>("\u2212$12.50"));
    EXPECT_EQ(days[0].rows, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(days[1].header, "Yesterday");
    // The 14th has a transfer and an income but no expense, and such a day has no total rather
    // than a zero one.
    EXPECT_EQ(days[1].total, std::nullopt);
    EXPECT_EQ(days[2].key, "2026-12-03");
    EXPECT_EQ(days[2].header, "Thu, Dec 3");
    // 250 and 50 make $3.00. Row G adds nothing to that, yet it is still listed, at index 6.
    EXPECT_EQ(days[2].total, std::optional<std::string>("\u2212$3.00"));
    EXPECT_EQ(days[2].rows, (std::vector<std::size_t>{4, 5, 6}));

    // Rows waiting for deletion leave the list and the day's total.
    const auto shown = budget::visibleRows(rows, {"A", "E"});
    // Without A the 15th keeps only an income, so its total disappears; without E the 3rd keeps
    // F's 50. The new indices count within `shown`, not within `rows`.
    const auto after = budget::groupByDay(shown, now, "USD", newYork());
    EXPECT_EQ(after[0].total, std::nullopt);
    EXPECT_EQ(after[2].total, std::optional<std::string>("\u2212$0.50"));
}

// A query that is not empty wins over a type: the last case has both and still gets the search
// wording. A type alone changes only the message.
TEST_F(LedgerView, TheEmptyStateFollowsTheFilterAsTyped) {
    // The 10th is just a day inside the month; the range becomes the whole of March in New York,
    // which is where the message takes "March 2026" from.
    const DateRange range = DateRange::month(at(2026, 3, 10).instant(), newYork());
    struct Case {
        TxnFilter filter;
        std::string icon, title, message;
    };
    const std::vector<Case> cases{
        {TxnFilter{}, "sticky-note", "Nothing here yet", "No transactions in March 2026. Click + to add one."},
        {TxnFilter{TxnType::income, ""}, "sticky-note", "Nothing here yet", "No matching transactions this month."},
        {TxnFilter{std::nullopt, "taxi"}, "search", "No results", "No notes match \"taxi\" in March 2026."},
        // Spaces filter nothing in the query, yet they are a search here.
        {TxnFilter{TxnType::expense, "  "}, "search", "No results", "No notes match \"  \" in March 2026."},
    };
    for (const Case& c : cases) {
        const auto empty = budget::ledgerEmpty(c.filter, range, newYork());
        EXPECT_EQ(empty.icon, c.icon);
        EXPECT_EQ(empty.title, c.title);
        EXPECT_EQ(empty.message, c.message);
    }
}

// The step counts calendar months, so 13 back from March 2026 is February 2025. The last day
// follows the month reached: 28 there, and 29 in the leap year 2024.
TEST_F(LedgerView, MonthsStepAcrossYearEndsWithoutLimit) {
    struct Case {
        int y;
        unsigned m;
        int step;
        std::string label;
        unsigned lastDay;
    };
    const std::vector<Case> cases{
        {2026, 1, -1, "December 2025", 31}, {2025, 12, 1, "January 2026", 31}, {2024, 1, 1, "February 2024", 29},
        {2026, 3, -13, "February 2025", 28}, {2026, 5, 0, "May 2026", 31},
    };
    for (const Case& c : cases) {
        const DateRange start = DateRange::month(at(c.y, c.m, 20).instant(), newYork());
        const DateRange next = budget::stepMonth(start, c.step, newYork());
        EXPECT_EQ(budget::monthLabel(next.from, newYork()), c.label);
        // `to` still falls on the month's own last day by the local date, not on the first of the
        // next month.
        EXPECT_EQ(static_cast<unsigned>(budget::localDate(next.to, newYork()).day()), c.lastDay) << c.label;
        EXPECT_EQ(static_cast<unsigned>(budget::localDate(next.from, newYork()).day()), 1u) << c.label;
    }
}

// The segment "all" stands for a filter without a type. `chooseSegment` returns a new filter and
// keeps the query untrimmed, leading spaces included.
TEST_F(LedgerView, SegmentsSetOrClearTheTypeAndKeepTheQuery) {
    const TxnFilter start{std::nullopt, "  lunch"};
    EXPECT_EQ(budget::typeSegment(start), "all");
    const TxnFilter income = budget::chooseSegment(start, "income");
    EXPECT_EQ(income.type, TxnType::income);
    EXPECT_EQ(income.query, "  lunch");
    EXPECT_EQ(budget::typeSegment(income), "income");
    const TxnFilter all = budget::chooseSegment(income, "all");
    EXPECT_EQ(all.type, std::nullopt);
    EXPECT_EQ(all.query, "  lunch");
}

TEST_F(LedgerView, TheDetailPaneReadsAnyLiveTransaction) {
    TransactionRow paid = txn("A", "expense", 1250, at(2026, 11, 2));
    paid.categoryUlid = "FOOD";
    paid.note = "Dinner";
    paid.splitUlid = "S1";
    paid.splitPart = "owe";
    paid.paidByName = "Ben";
    // Soup is stored as -450 and shown as "$4.50": an item's amount loses its sign in the pane.
    items["A"] = {TransactionItemRow{"I1", "A", "Soup", -450, 0}, TransactionItemRow{"I2", "A", "Bread", 800, 1}};
    TransactionRow transfer = txn("B", "transfer", 900);
    transfer.destAccountUlid = "GONE";
    // The transfer comes first, so finding "A" depends on its ulid and not on its place in the
    // list.
    const std::vector<TransactionRow> all{transfer, paid};

    EXPECT_EQ(budget::ledgerDetail(all, std::nullopt, lookups()), std::nullopt);
    // "GONE" is only the transfer's destination folio, no transaction's ulid, so it selects
    // nothing, just as no selection does.
    EXPECT_EQ(budget::ledgerDetail(all, std::string("GONE"), lookups()), std::nullopt);

    const auto detail = budget::ledgerDetail(all, std::string("A"), lookups());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->title, "Expense");
    EXPECT_EQ(detail->amountText, "\u2212$12.50");
    // Pairs let one comparison cover labels, values and their order.
    std::vector<std::pair<std::string, std::string>> lines;
    for (const auto& l : detail->lines) lines.emplace_back(l.label, l.value);
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, std::string>>{{"Date", "Mon, Nov 2"},
                                                                        {"Folio", "Card"},
                                                                        {"Category", "\U0001F354  Food"},
                                                                        {"Note", "Dinner"},
                                                                        {"Split", "your share, paid by a friend"},
                                                                        {"Paid by", "Ben"}}));
    EXPECT_EQ(detail->footer, std::optional<std::string>("Ben paid this for your household. It counts as your spending "
                                                         "that day, and you owe them until you settle up."));
    ASSERT_EQ(detail->items.size(), 2u);
    EXPECT_EQ(detail->items[0].value, "$4.50");

    const auto moved = budget::ledgerDetail(all, std::string("B"), lookups());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->title, "Transfer");
    EXPECT_EQ(moved->lines[1].label, "From");
    // The destination folio is missing from the lookups, so the pane uses the same "Folio"
    // fallback as the row's title.
    EXPECT_EQ(moved->lines[2].value, "Folio");
    EXPECT_FALSE(moved->footer);
}

}  // namespace
