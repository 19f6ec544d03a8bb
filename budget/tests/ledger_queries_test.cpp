/*
 * Checks the queries and writes of the ledger database through the calls the app itself makes.
 * Each fixture test stores rows built by small helper builders, runs the call under test to its
 * end, and then reads the result back by query or through a watch whose emissions a recorder
 * collects. Watches emit once on their own and again after a write to a table they follow, so the
 * tests wait for a numbered emission before they read the latest one. The two payer tests need no
 * database: they pin the text form in which several payers of one transaction are stored.
 */
#include <optional>
#include <string>
#include <vector>

#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include "budget/data/local/app_database.h"
#include "budget/data/local/shared_store.h"
#include "budget_db_support.h"
#include "platform/sql/errors.h"
#include "platform/sql/statements.h"

using namespace budget;
using namespace budgettest;
using namespace std::chrono_literals;
using date::year;

namespace {

// Adds list helpers to the database fixture. Comparing only ulids keeps an expected list short
// while still checking both which rows came back and their order.
class LedgerQueries : public BudgetDbTest {
protected:
    std::vector<std::string> ulids(const std::vector<TransactionRow>& rows) {
        std::vector<std::string> out;
        for (const auto& row : rows) out.push_back(row.ulid);
        return out;
    }
    // Returns what a new watch emits first for the given bounds. The recorder is declared before
    // the watch, so the watch is destroyed first and cannot report to a dead recorder. The wait
    // uses EXPECT because gtest's ASSERT macros need a function that returns void.
    std::vector<std::string> watchOnce(std::optional<DateTime> from, std::optional<DateTime> to) {
        Recorder<std::vector<TransactionRow>> recorder;
        auto watch = db().watchTransactions(from, to, recorder.listener());
        EXPECT_TRUE(recorder.waitFor(1));
        return ulids(recorder.last());
    }
};

}  // namespace

// Payers with 0 are dropped before the count is taken, and fewer than two left gives no text at
// all: M1 with 1000 and M2 with 0 leaves one payer, hence nullopt. The output follows the order
// given, MB before MA, and is not sorted. Negative shares count as payers.
TEST(StoredPayers, EncodeKeepsTwoOrMoreNonZeroPayersInOrder) {
    EXPECT_EQ(encodePayers({}), std::nullopt);
    EXPECT_EQ(encodePayers({{"M1", 1000}}), std::nullopt);
    EXPECT_EQ(encodePayers({{"M1", 1000}, {"M2", 0}}), std::nullopt);
    EXPECT_EQ(encodePayers({{"MB", 400}, {"MA", 600}}), R"({"MB":400,"MA":600})");
    EXPECT_EQ(encodePayers({{"MB", 400}, {"MZ", 0}, {"MA", -600}}), R"({"MB":400,"MA":-600})");
}

// Unreadable text gives an empty map and an unusable entry is left out by itself, so one bad payer
// does not cost the others.
TEST(StoredPayers, DecodeNeverFails) {
    struct Case {
        std::optional<std::string> text;
        PayersMap expected;
    };
    // Fractions are cut towards zero, 12.9 to 12 and -12.9 to -12. A quoted number, a number far
    // out of range, true and null drop only their own entry. The last case shows that a single
    // payer is still read, although encodePayers would not write one.
    const std::vector<Case> cases{
        {std::nullopt, {}},
        {"", {}},
        {"[1, 2]", {}},
        {"\"M1\"", {}},
        {"{not json", {}},
        {R"({"M1": 12.9, "M2": "300"})", {{"M1", 12}}},
        {R"({"M1": -12.9, "M2": 1e300, "M3": true, "M4": null})", {{"M1", -12}}},
        {R"({"MB":400,"MA":600})", {{"MB", 400}, {"MA", 600}}},
        {R"({"M1":1000})", {{"M1", 1000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(null)"));
        EXPECT_EQ(decodePayers(c.text), c.expected);
    }
}

// The rows lie around the edges of the bounds: T2 at midnight and T5 at 10:00 share a day, so they
// tell a bound on the day from a bound on the moment.
TEST_F(LedgerQueries, TransactionDayBoundsAdmitWholeFromDayAndToDayMidnight) {
    runTask(db().upsertTransaction(txn("T1", "A", year{2025} / 3 / 13)));
    runTask(db().upsertTransaction(txn("T2", "A", year{2025} / 3 / 14)));
    // In Berlin this day has only 23 hours, so a bound found by adding 24 hours to its midnight
    // would land at 01:00 on 31 March instead of at midnight.
    runTask(db().upsertTransaction(txn("T3", "A", year{2025} / 3 / 30)));  // summer time starts that night
    runTask(db().upsertTransaction(txn("T4", "A", year{2025} / 3 / 31)));
    runTask(db().upsertTransaction(txn("T5", "A", year{2025} / 3 / 14).set(&TransactionRow::occurredOn,
                                                                            berlinAt(year{2025} / 3 / 14, 10h))));
    // Lies inside several of the ranges below but is soft-deleted, so it must be missing from each
    // list.
    runTask(db().upsertTransaction(
        txn("T6", "A", year{2025} / 3 / 20).set(&TransactionRow::deletedAt, berlinAt(year{2025} / 3 / 21))));

    // Newest first by time, not only by day: T5 at 10:00 comes before T2 at midnight of the same
    // date.
    EXPECT_EQ(watchOnce(std::nullopt, std::nullopt), (std::vector<std::string>{"T4", "T3", "T5", "T2", "T1"}));
    // The bounds' own time of day does not matter; a "to" day admits only its midnight.
    EXPECT_EQ(watchOnce(berlinAt(year{2025} / 3 / 14, 23h), berlinAt(year{2025} / 3 / 14, 8h)),
              (std::vector<std::string>{"T2"}));
    // A "from" of 18:00 is taken back to the start of 14 March, so T5 at 10:00 and T2 at midnight
    // are both still in.
    EXPECT_EQ(watchOnce(berlinAt(year{2025} / 3 / 14, 18h), std::nullopt),
              (std::vector<std::string>{"T4", "T3", "T5", "T2"}));
    // Both ends are inclusive, and the range spans the short day: T4 sits exactly on the midnight
    // of the "to" day.
    EXPECT_EQ(watchOnce(berlinAt(year{2025} / 3 / 30), berlinAt(year{2025} / 3 / 31)),
              (std::vector<std::string>{"T4", "T3"}));
    EXPECT_EQ(watchOnce(std::nullopt, berlinAt(year{2025} / 3 / 13, 1h)), (std::vector<std::string>{"T1"}));
}

// Covers three ways of listing: one-time reads, which keep archived rows; the accounts watch,
// which leaves them out; and the categories watch, where the flag decides. Soft-deleted rows
// appear in none of them.
TEST_F(LedgerQueries, ListsSkipDeletedRowsAndFilterArchivedOnesWhereAsked) {
    // A2 is stored before A1 with the same position, so the order A1, A2 expected below can come
    // only from the tie being broken by ulid.
    runTask(db().upsertAccount(folio("A2").set(&AccountRow::position, std::int64_t{1})));
    runTask(db().upsertAccount(folio("A1").set(&AccountRow::position, std::int64_t{1})));
    runTask(db().upsertAccount(folio("A0").set(&AccountRow::archived, true)));
    runTask(db().upsertAccount(folio("AX").set(&AccountRow::deletedAt, berlinAt(year{2025} / 3 / 1))));
    runTask(db().upsertCategory(category("C1").set(&CategoryRow::position, std::int64_t{2})));
    runTask(db().upsertCategory(category("C0").set(&CategoryRow::archived, true)));
    runTask(db().upsertCategory(category("CX").set(&CategoryRow::deletedAt, berlinAt(year{2025} / 3 / 1))));

    // Generic, unlike the fixture's own helper, because it has to take account rows as well as
    // category rows.
    auto names = [](const auto& rows) {
        std::vector<std::string> out;
        for (const auto& row : rows) out.push_back(row.ulid);
        return out;
    };
    EXPECT_EQ(names(runTask(db().allAccounts())).size(), 3u);  // archived included
    EXPECT_EQ(names(runTask(db().allCategories())), (std::vector<std::string>{"C0", "C1"}));

    // Declared ahead of the watches so that they are destroyed after them; a watch holds a
    // listener into its recorder.
    Recorder<std::vector<AccountRow>> accounts;
    Recorder<std::vector<CategoryRow>> active;
    Recorder<std::vector<CategoryRow>> withArchived;
    auto w1 = db().watchAccounts(accounts.listener());
    auto w2 = db().watchCategories(false, active.listener());
    auto w3 = db().watchCategories(true, withArchived.listener());
    // An ASSERT, since the reads of the last value below make sense only once each watch has
    // emitted.
    ASSERT_TRUE(accounts.waitFor(1) && active.waitFor(1) && withArchived.waitFor(1));
    EXPECT_EQ(names(accounts.last()), (std::vector<std::string>{"A1", "A2"}));
    EXPECT_EQ(names(active.last()), (std::vector<std::string>{"C1"}));
    EXPECT_EQ(names(withArchived.last()), (std::vector<std::string>{"C0", "C1"}));
}

// Lists hide deleted rows, but a lookup by ulid must find them, and so must the pending changes: a
// deletion is itself a change that has to be sent.
TEST_F(LedgerQueries, LookupsByUlidIncludeDeletedRows) {
    runTask(db().upsertAccount(folio("A").set(&AccountRow::deletedAt, berlinAt(year{2025} / 3 / 1))));
    runTask(db().upsertTransaction(txn("T", "A").set(&TransactionRow::deletedAt, berlinAt(year{2025} / 3 / 1))));
    EXPECT_TRUE(runTask(db().accountByUlid("A")));
    EXPECT_TRUE(runTask(db().transactionByUlid("T")));
    // The ulid "A" exists, but as an account; a lookup searches its own table only.
    EXPECT_FALSE(runTask(db().categoryByUlid("A")));
    const PendingChanges pending = runTask(db().pendingChanges());
    EXPECT_EQ(pending.accounts.size(), 1u);
    EXPECT_EQ(pending.transactions.size(), 1u);
    EXPECT_TRUE(pending.categories.empty());
}

// A transfer counts for both its source and its destination. For "A" that gives T1, T2 as
// destination, and T3, while the deleted T4 is left out: 3. No account rows are stored, so the
// count works from the transactions alone.
TEST_F(LedgerQueries, CountsEachLiveTransactionOfAFolioOnce) {
    runTask(db().upsertTransaction(txn("T1", "A")));
    runTask(db().upsertTransaction(txn("T2", "B", year{2025} / 3 / 14, "transfer").set(&TransactionRow::destAccountUlid, "A")));
    // Source and destination are the same folio; adding up two separate counts would make this row
    // count twice.
    runTask(db().upsertTransaction(txn("T3", "A", year{2025} / 3 / 14, "transfer").set(&TransactionRow::destAccountUlid, "A")));
    runTask(db().upsertTransaction(txn("T4", "A").set(&TransactionRow::deletedAt, berlinAt(year{2025} / 3 / 15))));
    EXPECT_EQ(runTask(db().countTransactionsForAccount("A")), 3);
    EXPECT_EQ(runTask(db().countTransactionsForAccount("B")), 1);
    EXPECT_EQ(runTask(db().countTransactionsForAccount("C")), 0);
}

// splitItemRow accepts only the parts "share" and "owe", in that order of preference, whereas
// transactionForSplit takes a live row with whatever part.
TEST_F(LedgerQueries, SplitRowsPreferShareOverOweAndSkipDeletedOnes) {
    auto split = [](const char* ulid, const char* splitUlid, const char* part) {
        return txn(ulid, "A").set(&TransactionRow::splitUlid, splitUlid).set(&TransactionRow::splitPart, part);
    };
    // The "owe" row of S1 goes in before its "share" row, so picking the first one stored would
    // give T1 instead of T2.
    runTask(db().upsertTransaction(split("T1", "S1", "owe")));
    runTask(db().upsertTransaction(split("T2", "S1", "share")));
    runTask(db().upsertTransaction(split("T3", "S2", "owe")));
    runTask(db().upsertTransaction(split("T4", "S3", "share").set(&TransactionRow::deletedAt, berlinAt(year{2025} / 3 / 15))));
    runTask(db().upsertTransaction(split("T5", "S4", "other")));

    EXPECT_EQ(runTask(db().splitItemRow("S1"))->ulid, "T2");
    EXPECT_EQ(runTask(db().splitItemRow("S2"))->ulid, "T3");
    EXPECT_EQ(runTask(db().splitItemRow("S3")), std::nullopt);
    // S4 has a live row, but its part is "other": no item row here, yet transactionForSplit finds
    // T5 below.
    EXPECT_EQ(runTask(db().splitItemRow("S4")), std::nullopt);
    EXPECT_EQ(runTask(db().transactionForSplit("S3")), std::nullopt);
    EXPECT_EQ(runTask(db().transactionForSplit("S4"))->ulid, "T5");
}

// An upsert must be complete enough to insert, even when the row exists and would only be updated.
// Columns that the companion does not set keep their stored value.
TEST_F(LedgerQueries, UpsertIsValidatedAsAnInsertAndUpdatesOnlyPresentColumns) {
    runTask(db().upsertAccount(folio("A").set(&AccountRow::startingBalanceMinor, std::int64_t{500})));
    // Built from a bare companion with two columns, not from the folio builder, so required
    // columns are absent. The write is refused although account "A" is already there.
    const auto partial = tables::accounts.companion().set(&AccountRow::ulid, "A").set(&AccountRow::name, "Renamed");
    EXPECT_THROW(runTask(db().upsertAccount(partial)), platform::sql::ValidationError);
    runTask(db().upsertAccount(folio("A", "Renamed")));
    const AccountRow row = *runTask(db().accountByUlid("A"));
    EXPECT_EQ(row.name, "Renamed");
    // The second upsert gave no starting balance, so the 500 from the first one survives.
    EXPECT_EQ(row.startingBalanceMinor, 500);
    EXPECT_EQ(count("accounts"), 1);
}

// Follows one transaction's items through a replacement, a replacement that fails, the purge of
// their transaction and a purge of their own.
TEST_F(LedgerQueries, ItemsAreReplacedAtomicallyAndOutliveAPurgedTransaction) {
    runTask(db().upsertTransaction(txn("T", "A")));
    // Handed over in reverse. I0 has no position set and sorts ahead of the two at position 1,
    // which then fall in ulid order.
    const std::vector<TransactionItemsCompanion> first{item("I2", "T", "Milk").set(&TransactionItemRow::position, std::int64_t{1}),
                                                       item("I1", "T", "Bread").set(&TransactionItemRow::position, std::int64_t{1}),
                                                       item("I0", "T", "Eggs")};
    runTask(db().replaceItems("T", first));
    // Runs the query anew at each call, so it shows the stored state at that moment.
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& row : runTask(db().itemsFor("T"))) out.push_back(row.ulid);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"I0", "I1", "I2"}));

    // The second insert breaks the key: the deletion of the old items is undone too.
    const std::vector<TransactionItemsCompanion> clash{item("N1", "T"), item("N1", "T")};
    EXPECT_THROW(runTask(db().replaceItems("T", clash)), SQLite::Exception);
    EXPECT_EQ(names(), (std::vector<std::string>{"I0", "I1", "I2"}));

    Recorder<std::vector<TransactionItemRow>> all;
    auto watch = db().watchAllItems(all.listener());
    ASSERT_TRUE(all.waitFor(1));
    runTask(db().purgeTransaction("T"));
    EXPECT_EQ(runTask(db().transactionByUlid("T")), std::nullopt);
    EXPECT_EQ(names().size(), 3u);
    // Gives a wrong emission time to arrive; without this wait the check that there is still just
    // one would pass too early.
    settle();
    EXPECT_EQ(all.values.size(), 1u);  // a transactions write does not touch the items watch
    runTask(db().purgeItemsFor("T"));
    EXPECT_TRUE(names().empty());
    ASSERT_TRUE(all.waitFor(2));
    EXPECT_TRUE(all.last().empty());
}

// Each mark may touch only its own columns. The tests read a row before and after, since a changed
// version or update time would look like a new edit to the sync.
TEST_F(LedgerQueries, MarksChangeOnlyTheirColumns) {
    const DateTime gone = berlinAt(year{2025} / 3 / 20);
    // Deleted and with a version set, so restoring it shows that the deletion goes while the
    // version stays.
    runTask(db().upsertAccount(folio("A").set(&AccountRow::version, std::int64_t{4}).set(&AccountRow::deletedAt, gone)));
    runTask(db().upsertCategory(category("C").set(&CategoryRow::version, std::int64_t{3})));
    runTask(db().upsertTransaction(txn("T", "A")
                                       .set(&TransactionRow::hasImage, false)
                                       .set(&TransactionRow::pendingImagePath, "/tmp/r.jpg")
                                       .set(&TransactionRow::pendingImageRemoval, false)
                                       .set(&TransactionRow::deletedAt, gone)));
    const AccountRow account = *runTask(db().accountByUlid("A"));
    const TransactionRow before = *runTask(db().transactionByUlid("T"));

    runTask(db().markCategoryClean("C"));
    runTask(db().markTransactionClean("T"));
    const TransactionRow cleaned = *runTask(db().transactionByUlid("T"));
    EXPECT_FALSE(cleaned.dirty);
    EXPECT_EQ(cleaned.deletedAt, gone);
    EXPECT_EQ(cleaned.version, before.version);
    EXPECT_EQ(cleaned.updatedAt, before.updatedAt);
    EXPECT_FALSE(runTask(db().categoryByUlid("C"))->dirty);
    EXPECT_EQ(runTask(db().categoryByUlid("C"))->version, 3);

    runTask(db().restoreAccount("A"));
    AccountRow restored = *runTask(db().accountByUlid("A"));
    EXPECT_FALSE(restored.dirty);
    EXPECT_EQ(restored.deletedAt, std::nullopt);
    // Puts the two columns that restoring changed back to their old values and then compares whole
    // rows, so a change to some other column fails the test too.
    restored.dirty = account.dirty;
    restored.deletedAt = account.deletedAt;
    EXPECT_EQ(restored, account);  // nothing else changed

    // The path given is the one stored, so the call reports true, clears both pending fields and
    // takes the new image flag. The row is soft-deleted at this point, and that does not stop it.
    EXPECT_TRUE(runTask(db().clearPendingImage("T", "/tmp/r.jpg", true)));
    const TransactionRow image = *runTask(db().transactionByUlid("T"));
    EXPECT_TRUE(image.hasImage);
    EXPECT_EQ(image.pendingImagePath, std::nullopt);
    EXPECT_FALSE(image.pendingImageRemoval);
    EXPECT_EQ(image.version, before.version);
    EXPECT_FALSE(image.dirty);

    // Unknown ulids change nothing and do not fail.
    runTask(db().markAccountClean("nobody"));
    runTask(db().restoreAccount("nobody"));
    EXPECT_FALSE(runTask(db().clearPendingImage("nobody", std::nullopt, false)));
    EXPECT_EQ(count("accounts"), 1);
}

// The shared store writes through the same database object, so one watch sees the changes of both
// the ledger and the shared tables.
TEST_F(LedgerQueries, DirtyCountFollowsItsSixTablesOnly) {
    SharedStore store(db());
    Recorder<std::int64_t> recorder;
    auto watch = db().watchDirtyCount(recorder.listener());
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.last(), 0);

    // One write and the count expected after it. Steps build on each other: the number is the
    // total so far, not what the step adds.
    struct Step {
        const char* what;
        std::function<void()> write;
        std::int64_t expected;  // -1: no emission
    };
    // The first six steps each make one more row dirty, deleted rows included. Marking an unknown
    // account clean changes no row, yet the write to a followed table still brings an emission,
    // with 6 again. The last three write tables outside the count and must bring none.
    const std::vector<Step> steps{
        {"folio", [&] { runTask(db().upsertAccount(folio("A"))); }, 1},
        {"category", [&] { runTask(db().upsertCategory(category("C"))); }, 2},
        {"transaction, soft-deleted", [&] {
             runTask(db().upsertTransaction(txn("T", "A").set(&TransactionRow::deletedAt, berlinAt(year{2025} / 3 / 15))));
         }, 3},
        {"shared category", [&] { runTask(store.upsertSharedCategory(sharedCategory("SC", "G"))); }, 4},
        {"shared expense", [&] { runTask(store.upsertSharedExpense(expense("E", "G"))); }, 5},
        {"shared settlement", [&] { runTask(store.upsertSharedSettlement(settlement("S", "G"))); }, 6},
        {"clean mark with the count unchanged elsewhere", [&] { runTask(db().markAccountClean("nobody")); }, 6},
        {"clean mark", [&] { runTask(store.markSharedExpenseClean("E")); }, 5},
        {"group (not counted)", [&] { runTask(store.upsertSharedGroup(group("G"))); }, -1},
        {"items (not counted)", [&] { runTask(db().replaceItems("T", {})); }, -1},
        {"members (not counted)", [&] { runTask(store.replaceSharedMembers("G", {})); }, -1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // The emissions so far are counted before the write, so the check is on exactly one new
        // emission, or none, for this step.
        const std::size_t before = recorder.values.size();
        step.write();
        settle();
        if (step.expected < 0) {
            EXPECT_EQ(recorder.values.size(), before);
        } else {
            ASSERT_EQ(recorder.values.size(), before + 1);
            EXPECT_EQ(recorder.last(), step.expected);
        }
    }
}

// One row goes into each table first; otherwise a table that was empty from the start would pass
// as cleared.
TEST_F(LedgerQueries, ClearAllEmptiesEveryTableAndKeepsTheSchema) {
    SharedStore store(db());
    runTask(db().upsertAccount(folio("A")));
    runTask(db().upsertCategory(category("C")));
    runTask(db().upsertTransaction(txn("T", "A")));
    runTask(db().replaceItems("T", {item("I", "T")}));
    runTask(store.upsertSharedGroup(group("G")));
    runTask(store.replaceSharedMembers("G", {member("M", "G")}));
    runTask(store.upsertSharedCategory(sharedCategory("SC", "G")));
    runTask(store.upsertSharedExpense(expense("E", "G")));
    runTask(store.replaceShares("E", {{"M", 1000}}));
    runTask(store.upsertSharedSettlement(settlement("S", "G")));
    runTask(store.replaceSharedInvites({invite("V", "G")}));
    // Runs over the schema's own table list, so a table added there later fails here until this
    // test stores a row in it.
    for (const auto* table : AppDatabase::allSchemaEntities()) ASSERT_EQ(count(table->name()), 1) << table->name();

    runTask(db().clearAll());
    for (const auto* table : AppDatabase::allSchemaEntities()) EXPECT_EQ(count(table->name()), 0) << table->name();
    // The version number survives along with the tables, so the cleared database still counts as
    // one with the current schema.
    EXPECT_EQ(text("PRAGMA user_version"), "7");
}
