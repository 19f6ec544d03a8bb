/*
 * Runs the account and category repositories and the defaults seeder against a test database, then
 * reads the rows back through db() to see what was really stored. Each repository call is a task
 * that runTask drives to its end, so the next line can rely on the write. The tests follow the
 * bookkeeping shared by the writes: a version that starts at 1 and grows by one per edit, a dirty
 * flag, a position, and a deletion time in place of removing the row.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "budget/core/ulid.h"
#include "budget/data/defaults/finance_defaults_seeder.h"
#include "budget/data/repositories/account_repository.h"
#include "budget/data/repositories/category_repository.h"
#include "budget/data/repositories/repository_errors.h"
#include "budget_db_support.h"

using namespace budget;
using namespace budgettest;
using date::year;

namespace {

class FolioRepositoryTest : public BudgetDbTest {
protected:
    // Built on the first call and kept, so all calls within one test share one repository. gtest
    // makes a fresh fixture for each test, so nothing carries over to the next.
    AccountRepository& folios() {
        if (!_folios) _folios.emplace(db());
        return *_folios;
    }
    // Makes a tracked EUR folio with an opening balance of 0 and returns its ulid, for tests where
    // only the name matters.
    std::string createFolio(const std::string& name) {
        return runTask(folios().create(name, "checking", "EUR", "\U0001F3E6", 0, true));
    }
    // Empty until folios() runs, so constructing the fixture does not call db().
    std::optional<AccountRepository> _folios;
};

class CategoryRepositoryTest : public BudgetDbTest {
protected:
    CategoryRepository& categories() {
        if (!_categories) _categories.emplace(db());
        return *_categories;
    }
    std::optional<CategoryRepository> _categories;
};

class SeederTest : public BudgetDbTest {};

}  // namespace

TEST_F(FolioRepositoryTest, CreateWritesANewDirtyFolioAtTheNextPosition) {
    const std::string first = runTask(folios().create("Main", "checking", "EUR", "\U0001F3E6", 12345, true));
    const AccountRow row = *runTask(db().accountByUlid(first));
    EXPECT_EQ(row.ulid.size(), 26u);
    // The canonical form equals the stored text, so lookups by either spelling meet the same key.
    EXPECT_EQ(row.ulid, canonicalUlid(row.ulid));
    EXPECT_EQ(row.position, 0);
    EXPECT_EQ(row.color, "#6C4BD8");
    EXPECT_EQ(row.startingBalanceMinor, 12345);
    EXPECT_EQ(row.version, 1);
    EXPECT_TRUE(row.dirty);
    EXPECT_TRUE(row.tracked);
    EXPECT_FALSE(row.archived);
    EXPECT_EQ(row.system, std::nullopt);
    EXPECT_EQ(row.deletedAt, std::nullopt);
    EXPECT_EQ(row.updatedAt, DateTime::local(row.updatedAt.instant()));  // a local clock reading
    EXPECT_FALSE(row.updatedAt.isUtc());

    // A deleted folio at the highest position still counts.
    const std::string second = createFolio("Second");
    EXPECT_EQ(runTask(db().accountByUlid(second))->position, 1);
    runTask(folios().softDelete(second));
    // Positions 0 and 1 are taken, the second by a deleted row, so the third folio gets 2.
    // Counting live rows alone would hand out 1 again.
    EXPECT_EQ(runTask(db().accountByUlid(createFolio("Third")))->position, 2);
}

TEST_F(FolioRepositoryTest, EditsFollowTheEditRule) {
    const std::string ulid = runTask(folios().create("Main", "checking", "EUR", "\U0001F3E6", 500, true));
    // Clears the flag that create() set. Otherwise the dirty check after the update would pass
    // even if update() never touched it.
    runTask(db().markAccountClean(ulid));

    // The starting balance is left out of this call, and the stored 500 has to survive it. The
    // version still moves from 1 to 2, as an edit counts even when its values are the same.
    runTask(folios().update(ulid, "Main", "\U0001F3E6"));  // nothing changes but the flags
    AccountRow row = *runTask(db().accountByUlid(ulid));
    EXPECT_EQ(row.version, 2);
    EXPECT_TRUE(row.dirty);
    EXPECT_EQ(row.startingBalanceMinor, 500);

    // An explicit 0 is a real balance, unlike one left out, so it replaces the 500. This edit and
    // the next take the version from 2 to 4, one step each.
    runTask(folios().update(ulid, "Daily", "\U0001F4B3", 0));
    runTask(folios().setTracked(ulid, false));
    row = *runTask(db().accountByUlid(ulid));
    EXPECT_EQ(row.name, "Daily");
    EXPECT_EQ(row.icon, "\U0001F4B3");
    EXPECT_EQ(row.startingBalanceMinor, 0);
    EXPECT_FALSE(row.tracked);
    EXPECT_EQ(row.version, 4);

    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have three different types and could not share one braced list.
    for (auto edit : {+[](AccountRepository& r) { return r.update("NOPE", "x", "y"); },
                      +[](AccountRepository& r) { return r.setTracked("NOPE", true); },
                      +[](AccountRepository& r) { return r.softDelete("NOPE"); }}) {
        try {
            runTask(edit(folios()));
            ADD_FAILURE() << "expected a StateError";
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), "Unknown folio: NOPE");
        }
    }
    // An edit of an unknown ulid must not insert a row, so the folio created above is still the
    // only one.
    EXPECT_EQ(count("accounts"), 1);
}

TEST_F(FolioRepositoryTest, FolioInUseByLiveTransactionsCannotBeDeleted) {
    const std::string a = createFolio("A");
    const std::string b = createFolio("B");
    runTask(db().upsertTransaction(txn("T1", a).set(&TransactionRow::deletedAt, berlinAt(year{2025} / 3 / 15))));
    runTask(folios().softDelete(a));  // only a deleted transaction uses it
    EXPECT_TRUE(runTask(db().accountByUlid(a))->deletedAt);

    // The transfer names b only as its destination, so a count of 1 shows that both ends of a
    // transfer keep a folio in use.
    runTask(db().upsertTransaction(txn("T2", a, year{2025} / 3 / 14, "transfer").set(&TransactionRow::destAccountUlid, b)));
    EXPECT_EQ(runTask(folios().transactionCount(b)), 1);
    try {
        runTask(folios().softDelete(b));
        FAIL() << "expected FolioInUseException";
    } catch (const FolioInUseException& error) {
        EXPECT_EQ(error.count, 1);
        EXPECT_STREQ(error.what(), "This folio has 1 transaction, so it cannot be deleted.");
    }
    // The refusal comes before any write: the folio has no deletion time.
    EXPECT_FALSE(runTask(db().accountByUlid(b))->deletedAt);
    EXPECT_STREQ(FolioInUseException(3).what(), "This folio has 3 transactions, so it cannot be deleted.");
}

TEST_F(FolioRepositoryTest, WatchShowsLiveUnarchivedFoliosAndFollowsWrites) {
    Recorder<std::vector<AccountRow>> recorder;
    auto watch = folios().watch(recorder.listener());
    // A new watch delivers the current rows without waiting for a write, here an empty list. The
    // create and the delete then add one delivery each, which is why the test waits for 1, 2 and
    // 3.
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_TRUE(recorder.last().empty());
    const std::string a = createFolio("A");
    ASSERT_TRUE(recorder.waitFor(2));
    ASSERT_EQ(recorder.last().size(), 1u);
    EXPECT_EQ(recorder.last()[0].ulid, a);
    runTask(folios().softDelete(a));
    ASSERT_TRUE(recorder.waitFor(3));
    EXPECT_TRUE(recorder.last().empty());
}

TEST_F(CategoryRepositoryTest, CreateUpdateArchiveAndDelete) {
    const std::string food = runTask(categories().create("Food", "expense", "#E5544B", "\U0001F35C"));
    const std::string pay = runTask(categories().create("Pay", "income", "#3C9D63", "\U0001F4BC"));
    CategoryRow row = *runTask(db().categoryByUlid(pay));
    EXPECT_EQ(row.position, 1);
    EXPECT_FALSE(row.isDefault);
    EXPECT_EQ(row.version, 1);

    // Gives both rows values that update() takes no argument for. Finding them unchanged
    // afterwards shows that update() carries them over. The raw SQL leaves the version alone, so
    // the edit below takes it from 1 to 2.
    exec("UPDATE categories SET is_default = 1, position = 7");
    runTask(categories().update(pay, "Salary", "both", "#000000", "\U0001F4B0"));
    row = *runTask(db().categoryByUlid(pay));
    EXPECT_EQ(row.name, "Salary");
    EXPECT_EQ(row.kind, "both");
    EXPECT_EQ(row.color, "#000000");
    EXPECT_EQ(row.icon, "\U0001F4B0");
    EXPECT_TRUE(row.isDefault);
    EXPECT_EQ(row.position, 7);
    EXPECT_EQ(row.version, 2);

    Recorder<std::vector<CategoryRow>> active;
    Recorder<std::vector<CategoryRow>> withArchived;
    // The first watch uses the default and leaves archived categories out; the second asks for
    // them with true. Both are compared only after settle(), since the final lists matter here and
    // not the number of deliveries.
    auto w1 = categories().watch(active.listener());
    auto w2 = categories().watch(withArchived.listener(), true);
    runTask(categories().setArchived(food, true));
    runTask(db().upsertTransaction(txn("T", "A").set(&TransactionRow::categoryUlid, pay)));
    runTask(categories().softDelete(pay));
    settle();
    // Food is archived and Pay is deleted, so nothing is active. The second watch still lists
    // Food, but a deleted category appears in neither.
    EXPECT_TRUE(active.last().empty());
    ASSERT_EQ(withArchived.last().size(), 1u);
    EXPECT_EQ(withArchived.last()[0].ulid, food);
    EXPECT_EQ(runTask(db().transactionByUlid("T"))->categoryUlid, pay);  // no use check for categories
    // A soft delete counts as an edit too, so the version goes from 2 to 3.
    EXPECT_EQ(runTask(db().categoryByUlid(pay))->version, 3);

    try {
        runTask(categories().setArchived("NOPE", true));
        FAIL() << "expected a StateError";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Unknown category: NOPE");
    }
}

TEST_F(SeederTest, EmptyLedgerGetsTheDefaultsOnce) {
    FinanceDefaultsSeeder seeder(db());
    runTask(seeder.ensureSeeded("EUR"));
    // The second call finds data and must do nothing. The wallet's currency, checked below, would
    // be the place where USD showed up.
    runTask(seeder.ensureSeeded("USD"));

    const auto categories = runTask(db().allCategories());
    struct Expected {
        const char* name;
        const char* kind;
        const char* icon;
        const char* color;
    };
    // The order is part of the expectation: the index of an entry is also the position its
    // category must have.
    const std::vector<Expected> expected{
        {"Food", "expense", "\xF0\x9F\x8D\x9C", "#E5544B"},
        {"Transport", "expense", "\xF0\x9F\x9A\x95", "#E0892F"},
        {"Shopping", "expense", "\xF0\x9F\x9B\x8D\xEF\xB8\x8F", "#C2569B"},
        {"Bills", "expense", "\xF0\x9F\xA7\xBE", "#6B7CFF"},
        {"Health", "expense", "\xF0\x9F\x92\x8A", "#3C9D63"},
        {"Entertainment", "expense", "\xF0\x9F\x8E\xAC", "#0EA5A4"},
        {"Rent", "expense", "\xF0\x9F\x8F\xA0", "#8B6CEF"},
        {"Gifts", "both", "\xF0\x9F\x8E\x81", "#E5688A"},
        {"Salary", "income", "\xF0\x9F\x92\xBC", "#3C9D63"},
        {"Freelance", "income", "\xF0\x9F\x92\xBB", "#14B8A6"},
        {"Other", "both", "\xF0\x9F\x94\x96", "#7B8794"},
    };
    // Stops the test on a different size, because the loop reads both lists by the same index.
    ASSERT_EQ(categories.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(categories[i].name, expected[i].name);
        EXPECT_EQ(categories[i].kind, expected[i].kind);
        EXPECT_EQ(categories[i].icon, expected[i].icon);
        EXPECT_EQ(categories[i].color, expected[i].color);
        EXPECT_EQ(categories[i].position, static_cast<std::int64_t>(i));
        EXPECT_TRUE(categories[i].isDefault);
        EXPECT_FALSE(categories[i].archived);
        EXPECT_TRUE(categories[i].dirty);
        EXPECT_EQ(categories[i].version, 1);
        // All seeded rows share one time, the wallet below included, so the clock is not read anew
        // for each row.
        EXPECT_EQ(categories[i].updatedAt, categories[0].updatedAt);
    }
    const auto folios = runTask(db().allAccounts());
    ASSERT_EQ(folios.size(), 1u);
    const AccountRow& cash = folios[0];
    EXPECT_EQ(cash.name, "Cash Wallet");
    EXPECT_EQ(cash.type, "cash");
    EXPECT_EQ(cash.icon, "\xF0\x9F\x92\xB5");
    EXPECT_EQ(cash.color, "#3C9D63");
    EXPECT_FALSE(cash.tracked);
    EXPECT_EQ(cash.currency, "EUR");
    EXPECT_EQ(cash.startingBalanceMinor, 0);
    EXPECT_EQ(cash.position, 0);
    EXPECT_EQ(cash.system, std::nullopt);
    EXPECT_EQ(cash.updatedAt, categories[0].updatedAt);
    EXPECT_NE(cash.ulid, categories[0].ulid);
}

TEST_F(SeederTest, TwoSeedersAtOnceWriteTheDefaultsOnce) {
    FinanceDefaultsSeeder first(db());
    FinanceDefaultsSeeder second(db());
    // Both start (and pass their first check) before either writes.
    auto a = first.ensureSeeded("EUR");
    auto b = second.ensureSeeded("EUR");
    // Both calls finish without an error, and the totals are those of one seeding, 11 and 1, not
    // 22 and 2. The first check alone cannot ensure this, as both seeders have passed it by now.
    runTask(std::move(a));
    runTask(std::move(b));
    EXPECT_EQ(count("categories"), 11);
    EXPECT_EQ(count("accounts"), 1);
}

TEST_F(SeederTest, OnlyLiveRowsCountAsData) {
    FinanceDefaultsSeeder seeder(db());
    // An archived category is still live, so one such row is enough to keep the seeder from
    // writing: the counts stay 1 and 0.
    runTask(db().upsertCategory(category("C").set(&CategoryRow::archived, true)));
    runTask(seeder.ensureSeeded("EUR"));
    EXPECT_EQ(count("categories"), 1);
    EXPECT_EQ(count("accounts"), 0);

    // With the category deleted, and a folio added that is deleted as well, the ledger counts as
    // empty. The defaults come on top of the old rows: 1 + 11 categories and 1 + 1 folios.
    exec("UPDATE categories SET deleted_at = '2025-03-01T00:00:00.000 +01:00'");
    runTask(db().upsertAccount(folio("A").set(&AccountRow::deletedAt, berlinAt(year{2025} / 3 / 1))));
    runTask(seeder.ensureSeeded("EUR"));
    EXPECT_EQ(count("categories"), 12);
    EXPECT_EQ(count("accounts"), 2);
}
