/*
 * Runs the transaction repository against a test database and checks what it stores, refuses and
 * reports to watchers. The fixture seeds folios and categories that each stand for one rule, and
 * runTask waits for every asynchronous call to finish. Tests write through the repository but read
 * rows back through the database or plain SQL, so soft-deleted rows stay visible to them. A broken
 * rule throws TxnRuleViolation, an unknown ulid mostly a StateError, and a database error must
 * leave nothing half written. Watch tests collect each reported list in a Recorder and call
 * settle() before counting, so that a surplus report would be noticed.
 */
#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include "budget/data/repositories/repository_errors.h"
#include "budget/data/repositories/transaction_repository.h"
#include "budget_db_support.h"

using namespace budget;
using namespace budgettest;
using namespace std::chrono_literals;
using date::year;

namespace {

// Late on 14 March in Berlin; made on use, once the zone is pinned.
DateTime march14Evening() { return berlinAt(year{2025} / 3 / 14, 22h + 30min); }

// Tracked folios A and B, untracked U, deleted D; categories of each kind and a deleted one.
class TransactionRepositoryTest : public BudgetDbTest {
protected:
    // D and GONE are stored with a deletion time rather than left out, so the tests show that the
    // repository looks at deletedAt and not merely at whether the row exists. U exists for the
    // rules on transfers and income, which need tracked folios.
    void SetUp() override {
        BudgetDbTest::SetUp();
        runTask(db().upsertAccount(folio("A")));
        runTask(db().upsertAccount(folio("B")));
        runTask(db().upsertAccount(folio("U").set(&AccountRow::tracked, false)));
        runTask(db().upsertAccount(folio("D").set(&AccountRow::deletedAt, berlinAt(year{2025} / 3 / 1))));
        runTask(db().upsertCategory(category("FOOD", "Food", "expense")));
        runTask(db().upsertCategory(category("PAY", "Salary", "income")));
        // Archived on purpose: unlike a deleted category, an archived one must still be accepted.
        runTask(db().upsertCategory(category("ANY", "Other", "both").set(&CategoryRow::archived, true)));
        runTask(db().upsertCategory(
            category("GONE", "Old", "expense").set(&CategoryRow::deletedAt, berlinAt(year{2025} / 3 / 1))));
    }

    // Members are initialised when the fixture is constructed, before SetUp runs, so db() has to
    // be usable by then.
    TransactionRepository repo{db()};

    // Creates an expense of 12.50 that passes every rule, so a test varies just the items or the
    // note. It returns the new ulid.
    std::string expense(std::vector<SubItemInput> items = {}, std::optional<std::string> note = std::nullopt) {
        return runTask(repo.create("A", 1250, "FOOD", "EUR", note, march14Evening(), TxnType::expense, std::nullopt,
                                   std::move(items)));
    }
    std::vector<TransactionItemRow> itemsOf(const std::string& ulid) { return runTask(repo.items(ulid)); }
    // Reads past the repository, so it also finds soft-deleted rows. The result is dereferenced
    // unchecked: the ulid must exist.
    TransactionRow row(const std::string& ulid) { return *runTask(db().transactionByUlid(ulid)); }
};

// Makes n items that are valid in themselves, so that a refusal can come from their number or from
// the transaction's type alone.
std::vector<SubItemInput> namedItems(int n) {
    std::vector<SubItemInput> out;
    for (int i = 0; i < n; ++i) out.push_back({std::nullopt, "Item " + std::to_string(i), 100});
    return out;
}

}  // namespace

TEST_F(TransactionRepositoryTest, BrokenRulesSurfaceTheirMessagesAndWriteNothing) {
    using Create = std::function<QCoro::Task<std::string>(TransactionRepository&)>;
    // Returns a call to be made later, with its arguments captured by copy, because the table is
    // built first and run afterwards. Currency, note and time are fixed, as no case depends on
    // them.
    auto simple = [](std::string account, std::int64_t amount, std::optional<std::string> category, TxnType type,
                     std::optional<std::string> dest = std::nullopt, std::vector<SubItemInput> items = {}) -> Create {
        return [=](TransactionRepository& r) {
            return r.create(account, amount, category, "EUR", std::nullopt, march14Evening(), type, dest, items);
        };
    };
    struct Case {
        const char* what;
        Create create;
        TxnField field;
        std::string message;
    };
    // This character is one code point but two UTF-16 code units. Sixty-one of them make 122
    // units, over the limit of 120, although a count of code points would let the name pass.
    const std::string astral = "\U0001F600";
    std::string longName;
    for (int i = 0; i < 61; ++i) longName += astral;
    // Where a case breaks more than one rule, it fixes which message wins. A blank name is
    // reported before that item's zero amount. Across items the first bad one counts: Milk is
    // fine, Bread has no amount, and the nameless third item is never mentioned.
    const std::vector<Case> cases{
        {"zero amount", simple("A", 0, "FOOD", TxnType::expense), TxnField::amount,
         "Enter an amount greater than zero."},
        {"unknown folio", simple("Z", 100, "FOOD", TxnType::expense), TxnField::account, "Unknown folio."},
        {"deleted folio", simple("D", 100, "FOOD", TxnType::expense), TxnField::account, "Unknown folio."},
        {"transfer without destination", simple("A", 100, std::nullopt, TxnType::transfer), TxnField::destAccount,
         "Pick a destination folio."},
        {"transfer to a deleted folio", simple("A", 100, std::nullopt, TxnType::transfer, "D"), TxnField::destAccount,
         "Pick a destination folio."},
        {"transfer to itself", simple("A", 100, std::nullopt, TxnType::transfer, "A"), TxnField::destAccount,
         "Pick two different folios."},
        {"transfer to an untracked folio", simple("A", 100, std::nullopt, TxnType::transfer, "U"), TxnField::account,
         "Transfers are only allowed between tracked folios."},
        {"expense without category", simple("A", 100, std::nullopt, TxnType::expense), TxnField::category,
         "Pick a category."},
        {"expense with a deleted category", simple("A", 100, "GONE", TxnType::expense), TxnField::category,
         "Pick a category."},
        {"income with an expense category", simple("A", 100, "FOOD", TxnType::income), TxnField::category,
         "That category is expense-only."},
        {"expense with an income category", simple("A", 100, "PAY", TxnType::expense), TxnField::category,
         "That category is income-only."},
        {"income into an untracked folio", simple("U", 100, "PAY", TxnType::income), TxnField::account,
         "Income can only go into a tracked folio."},
        {"itemised transfer", simple("A", 100, std::nullopt, TxnType::transfer, "B", namedItems(1)), TxnField::amount,
         "Transfers cannot be itemised."},
        {"51 items", simple("A", 100, "FOOD", TxnType::expense, std::nullopt, namedItems(51)), TxnField::amount,
         "Up to 50 items."},
        {"blank name beats a zero amount",
         simple("A", 100, "FOOD", TxnType::expense, std::nullopt, {{std::nullopt, " \t ", 0}}), TxnField::amount,
         "Every item needs a name (up to 120 characters)."},
        {"122 code units", simple("A", 100, "FOOD", TxnType::expense, std::nullopt, {{std::nullopt, longName, 5}}),
         TxnField::amount, "Every item needs a name (up to 120 characters)."},
        {"zero item amount names the trimmed item",
         simple("A", 100, "FOOD", TxnType::expense, std::nullopt,
                {{std::nullopt, "Milk", 50}, {std::nullopt, "  Bread ", 0}, {std::nullopt, "", 0}}),
         TxnField::amount, "Enter an amount for \"Bread\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            runTask(c.create(repo));
            // ADD_FAILURE records the failure and lets the loop go on, so one accepted case does
            // not hide the results of the others.
            ADD_FAILURE() << "expected a TxnRuleViolation";
        } catch (const TxnRuleViolation& violation) {
            EXPECT_EQ(violation.field, c.field);
            EXPECT_EQ(violation.message, c.message);
        }
    }
    // Checked once after all the cases: a single row left behind by any of them would show up
    // here, including those refused because of an item.
    EXPECT_EQ(count("transactions"), 0);
    EXPECT_EQ(count("transaction_items"), 0);
}

TEST_F(TransactionRepositoryTest, CreateWritesTheRowAndItsItemsAsNewAndDirty) {
    // One item brings its own ulid in lower case with blanks around it. It is expected back
    // trimmed and in upper case, as "I-01HZ", while the names lose their outer blanks.
    const std::string ulid = expense(
        {{std::nullopt, "  Bread  ", 250}, {" i-01hz ", "Milk", 120}, {std::nullopt, std::string(60, 'x'), 1}},
        "Weekly shop");
    const TransactionRow stored = row(ulid);
    // With no ulid to pass in, create makes one itself; 26 characters is the length of a ULID in
    // text form.
    EXPECT_EQ(stored.ulid.size(), 26u);
    EXPECT_EQ(stored.accountUlid, "A");
    EXPECT_EQ(stored.categoryUlid, "FOOD");
    EXPECT_EQ(stored.destAccountUlid, std::nullopt);
    EXPECT_EQ(stored.type, "expense");
    EXPECT_EQ(stored.amountMinor, 1250);
    EXPECT_EQ(stored.currency, "EUR");
    EXPECT_EQ(stored.note, "Weekly shop");
    // The transaction was entered at 22:30 but is stored as the start of that day in Berlin. The
    // raw text below also fixes the offset, +01:00 in winter.
    EXPECT_EQ(stored.occurredOn, berlinAt(year{2025} / 3 / 14));
    EXPECT_EQ(text("SELECT occurred_on FROM transactions"), "2025-03-14T00:00:00.000 +01:00");
    EXPECT_FALSE(stored.hasImage);
    EXPECT_EQ(stored.pendingImagePath, std::nullopt);
    EXPECT_FALSE(stored.pendingImageRemoval);
    EXPECT_EQ(stored.splitUlid, std::nullopt);
    // A new row starts at version 1 and dirty; later edits in these tests count up from there.
    EXPECT_EQ(stored.version, 1);
    EXPECT_TRUE(stored.dirty);
    EXPECT_EQ(stored.deletedAt, std::nullopt);

    const auto items = itemsOf(ulid);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].name, "Bread");
    EXPECT_EQ(items[0].position, 0);
    EXPECT_EQ(items[0].transactionUlid, ulid);
    EXPECT_EQ(items[1].ulid, "I-01HZ");
    // Positions follow the order of the list passed in, starting at 0.
    EXPECT_EQ(items[1].position, 1);
    EXPECT_EQ(items[2].amountMinor, 1);
    // Items need not add up to the amount.

    // A transfer drops a passed category; an expense drops a passed destination.
    const std::string transfer = runTask(repo.create("A", 500, "FOOD", "EUR", std::nullopt, march14Evening(),
                                                     TxnType::transfer, "B", {}, "/tmp/receipt.jpg"));
    EXPECT_EQ(row(transfer).categoryUlid, std::nullopt);
    EXPECT_EQ(row(transfer).destAccountUlid, "B");
    EXPECT_EQ(row(transfer).pendingImagePath, "/tmp/receipt.jpg");
    // Income is given a destination here and must be stored without one, since a destination
    // belongs to transfers.
    const std::string withDest =
        runTask(repo.create("A", 500, "ANY", "EUR", std::nullopt, march14Evening(), TxnType::income, "B"));
    EXPECT_EQ(row(withDest).destAccountUlid, std::nullopt);
    EXPECT_EQ(row(withDest).categoryUlid, "ANY");  // archived categories are accepted

    // Fifty is the largest number allowed; the table of broken rules has the other side of the
    // limit, 51.
    EXPECT_EQ(itemsOf(expense(namedItems(50))).size(), 50u);
}

TEST_F(TransactionRepositoryTest, UpdateRewritesTheRowAndReplacesItsItems) {
    const std::string ulid = expense({{std::nullopt, "Bread", 250}, {std::nullopt, "Milk", 120}});
    const auto before = itemsOf(ulid);
    // The lower-case copy, passed with blanks around it, shows that update normalises a ulid
    // before it looks for the existing item. Without that, Milk would be taken for a new item.
    std::string lowered = before[1].ulid;
    for (char& c : lowered) c = static_cast<char>(std::tolower(c));

    // The expense is given destination A, which must be dropped, and no currency. Of the items,
    // Milk returns with its ulid, Bread is missing and Eggs is new.
    runTask(repo.update(ulid, "B", 900, "ANY", "A", std::nullopt, berlinAt(year{2025} / 7 / 2, 9h), TxnType::expense,
                        std::nullopt, {{" " + lowered + " ", "Milk 2", 120}, {std::nullopt, "Eggs", 300}}));
    const TransactionRow updated = row(ulid);
    EXPECT_EQ(updated.accountUlid, "B");
    EXPECT_EQ(updated.amountMinor, 900);
    EXPECT_EQ(updated.categoryUlid, "ANY");
    EXPECT_EQ(updated.destAccountUlid, std::nullopt);
    EXPECT_EQ(updated.note, std::nullopt);
    EXPECT_EQ(updated.currency, "EUR");  // none passed: kept
    // The time of 9:00 is cut to midnight again, and the offset is now +02:00 because July falls
    // in summer time.
    EXPECT_EQ(text("SELECT occurred_on FROM transactions"), "2025-07-02T00:00:00.000 +02:00");
    EXPECT_EQ(updated.version, 2);
    EXPECT_TRUE(updated.dirty);
    const auto after = itemsOf(ulid);
    // The list passed in replaces the old one as a whole. Bread is gone because it was not named,
    // Milk moves from position 1 to 0, and Eggs gets a ulid of its own instead of taking over
    // Bread's.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].ulid, before[1].ulid);  // kept, renumbered from 0
    EXPECT_EQ(after[0].position, 0);
    EXPECT_EQ(after[0].name, "Milk 2");
    EXPECT_NE(after[1].ulid, before[0].ulid);

    // The items are left out of this call, which means none rather than "leave as they are", so
    // the two stored ones must go. Turning the expense into a transfer also clears its category.
    runTask(repo.update(ulid, "A", 900, std::nullopt, "B", std::nullopt, march14Evening(), TxnType::transfer, "USD"));
    EXPECT_EQ(row(ulid).currency, "USD");
    EXPECT_EQ(row(ulid).categoryUlid, std::nullopt);
    EXPECT_EQ(row(ulid).destAccountUlid, "B");
    EXPECT_TRUE(itemsOf(ulid).empty());

    try {
        // All other arguments are valid, so the unknown ulid is the one thing that can be refused.
        runTask(repo.update("NOPE", "A", 900, "FOOD", std::nullopt, std::nullopt, march14Evening(), TxnType::expense));
        FAIL() << "expected a StateError";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Unknown transaction: NOPE");
    }
}

TEST_F(TransactionRepositoryTest, RowAndItemsAreWrittenTogetherOrNotAtAll) {
    // Two items that end up with one ulid break the key on the second insert.
    const std::vector<SubItemInput> clash{{"dup", "Bread", 250}, {" DUP", "Milk", 120}};
    EXPECT_THROW(runTask(repo.create("A", 1250, "FOOD", "EUR", std::nullopt, march14Evening(), TxnType::expense,
                                     std::nullopt, clash)),
                 SQLite::Exception);
    // The first item could be inserted without trouble, so empty tables show that the whole write
    // was rolled back and not just the failing step.
    EXPECT_EQ(count("transactions"), 0);
    EXPECT_EQ(count("transaction_items"), 0);

    const std::string ulid = expense({{std::nullopt, "Bread", 250}});
    const TransactionRow before = row(ulid);
    // This update would change folio, amount and note and replace the items before it fails.
    EXPECT_THROW(runTask(repo.update(ulid, "B", 99, "FOOD", std::nullopt, "changed", march14Evening(),
                                     TxnType::expense, std::nullopt, clash)),
                 SQLite::Exception);
    // Compares the whole row, so a version that had already been raised would be noticed too.
    EXPECT_EQ(row(ulid), before);
    ASSERT_EQ(itemsOf(ulid).size(), 1u);
    EXPECT_EQ(itemsOf(ulid)[0].name, "Bread");
}

TEST_F(TransactionRepositoryTest, ImageMarks) {
    const std::string ulid = expense();
    // Attaching an image is an edit like any other: it raises the version from 1 to 2.
    runTask(repo.attachImage(ulid, "/tmp/a.jpg"));
    EXPECT_EQ(row(ulid).pendingImagePath, "/tmp/a.jpg");
    EXPECT_EQ(row(ulid).version, 2);

    // Its upload may have gone up without an answer: the removal is asked for all the same.
    runTask(repo.removeImage(ulid));
    EXPECT_EQ(row(ulid).pendingImagePath, std::nullopt);
    EXPECT_TRUE(row(ulid).pendingImageRemoval);
    EXPECT_EQ(row(ulid).version, 3);
    const std::string bare = expense();
    runTask(repo.removeImage(bare));  // no image anywhere: nothing to remove
    EXPECT_FALSE(row(bare).pendingImageRemoval);

    runTask(db().clearPendingImage(ulid, std::nullopt, true));
    runTask(repo.removeImage(ulid));
    EXPECT_TRUE(row(ulid).pendingImageRemoval);
    // A new image takes back the request for removal, otherwise the row would ask for both at
    // once.
    runTask(repo.attachImage(ulid, "/tmp/b.jpg"));
    EXPECT_FALSE(row(ulid).pendingImageRemoval);
    // The version was 3 after the first removal, so the three calls since then have added two.
    EXPECT_EQ(row(ulid).version, 5);

    // Removing the image of an unknown transaction passes quietly, while attaching to it or
    // deleting it throws.
    runTask(repo.removeImage("NOPE"));
    EXPECT_THROW(runTask(repo.attachImage("NOPE", "/tmp/c.jpg")), StateError);
    EXPECT_THROW(runTask(repo.softDelete("NOPE")), StateError);
}

TEST_F(TransactionRepositoryTest, SoftDeletedTransactionIsHiddenButStillEditable) {
    const std::string ulid = expense({{std::nullopt, "Bread", 250}});
    runTask(repo.softDelete(ulid));
    // From here on the two ways of reading differ: find() hides the deleted transaction, whereas
    // row() still returns it with its deletion time. Its items are kept as well.
    EXPECT_EQ(runTask(repo.find(ulid)), std::nullopt);
    EXPECT_TRUE(row(ulid).deletedAt);
    EXPECT_EQ(row(ulid).version, 2);
    EXPECT_EQ(itemsOf(ulid).size(), 1u);

    // An update of a deleted transaction is written but does not bring it back: the amount
    // changes, deletedAt stays set and find() still returns nothing.
    runTask(repo.update(ulid, "A", 700, "FOOD", std::nullopt, std::nullopt, march14Evening(), TxnType::expense));
    EXPECT_TRUE(row(ulid).deletedAt);
    EXPECT_EQ(row(ulid).amountMinor, 700);
    EXPECT_EQ(runTask(repo.find(ulid)), std::nullopt);
}

TEST_F(TransactionRepositoryTest, WatchFollowsTransactionWritesOnly) {
    Recorder<std::vector<TransactionRow>> recorder;
    auto watch = repo.watch(recorder.listener());
    // A watcher gets the current state first, without waiting for a write. Here that is an empty
    // list, and it counts as report number one in the totals below.
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_TRUE(recorder.last().empty());

    const std::string ulid = expense();
    settle();
    // Exactly one more report is expected. Waiting for the second one alone would miss a third
    // that came later, hence settle() before the count.
    ASSERT_EQ(recorder.values.size(), 2u);
    EXPECT_EQ(recorder.last().size(), 1u);

    runTask(repo.update(ulid, "A", 999, "FOOD", std::nullopt, std::nullopt, march14Evening(), TxnType::expense));
    settle();
    ASSERT_EQ(recorder.values.size(), 3u);
    EXPECT_EQ(recorder.last()[0].amountMinor, 999);

    // Categories and folios live in other tables, so writing them must not wake a watcher of
    // transactions. The count stays at 3.
    runTask(db().upsertCategory(category("NEW")));
    runTask(db().upsertAccount(folio("NEW")));
    settle();
    EXPECT_EQ(recorder.values.size(), 3u);

    runTask(repo.softDelete(ulid));
    settle();
    ASSERT_EQ(recorder.values.size(), 4u);
    // A soft delete is a write and is reported, but the list that arrives no longer holds the
    // deleted row.
    EXPECT_TRUE(recorder.last().empty());
}

TEST_F(TransactionRepositoryTest, WatchFiltersByDaysTypeAndNoteText) {
    // Each entry is made at 15:00 in folio A, so the cases differ by day, type and note. The days
    // are deliberately not in ascending order of creation.
    auto create = [&](std::int64_t amount, std::optional<std::string> category, TxnType type,
                      std::optional<std::string> note, date::year_month_day day,
                      std::optional<std::string> dest = std::nullopt) {
        return runTask(repo.create("A", amount, category, "EUR", note, berlinAt(day, 15h), type, dest));
    };
    const std::string apples = create(100, "FOOD", TxnType::expense, "Äpfel vom Markt", year{2025} / 3 / 10);
    const std::string salary = create(200, "PAY", TxnType::income, "March salary", year{2025} / 3 / 31);
    const std::string move = create(300, std::nullopt, TxnType::transfer, std::nullopt, year{2025} / 3 / 12, "B");
    // A near miss on two counts: it lies one day after March, and its note lacks the umlaut.
    // Ignoring case must make "äPFEL" match "Äpfel" but must not make it match "APFEL".
    const std::string april = create(400, "FOOD", TxnType::expense, "APFEL", year{2025} / 4 / 1);

    struct Case {
        const char* what;
        std::optional<DateTime> from;
        std::optional<DateTime> to;
        std::optional<TxnType> type;
        std::optional<std::string> query;
        std::vector<std::string> expected;
    };
    // Results are expected with the latest day first, whatever the order of creation. The last day
    // of the range is included: salary on 31 March is in, april on the 1st is out. A blank query
    // filters nothing, and several filters must all hold at once.
    const std::vector<Case> cases{
        {"everything", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {april, salary, move, apples}},
        {"March", berlinAt(year{2025} / 3 / 1), berlinAt(year{2025} / 3 / 31, 23h), std::nullopt, std::nullopt,
         {salary, move, apples}},
        {"expenses", std::nullopt, std::nullopt, TxnType::expense, std::nullopt, {april, apples}},
        {"query in another case with blanks", std::nullopt, std::nullopt, std::nullopt, "  äPFEL ", {apples}},
        {"blank query", std::nullopt, std::nullopt, std::nullopt, "   ", {april, salary, move, apples}},
        {"query never matches a missing note", std::nullopt, std::nullopt, TxnType::transfer, "a", {}},
        {"all together", berlinAt(year{2025} / 3 / 1), std::nullopt, TxnType::income, "SALARY", {salary}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder<std::vector<TransactionRow>> recorder;
        // Each case opens its own watch, so its first report is already the filtered list and no
        // write is needed to trigger it.
        auto watch = repo.watch(recorder.listener(), c.from, c.to, c.type, c.query);
        ASSERT_TRUE(recorder.waitFor(1));
        std::vector<std::string> got;
        for (const auto& r : recorder.last()) got.push_back(r.ulid);
        // Comparing whole lists checks the order along with the selection.
        EXPECT_EQ(got, c.expected);
    }
}
