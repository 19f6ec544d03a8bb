/*
 * Builds SQLite files in the shapes that stored versions 1 to 6 had, opens them through
 * AppDatabase and checks the version stamp, the schema and the rows that come out. The old files
 * are derived from the current table descriptions by leaving tables and columns out, and the
 * upgraded result is compared with expectedSchema(). Each connection sits in its own scope or
 * helper, so that a file is written, closed, upgraded and then looked at raw in that order.
 * Further tests cover a failing upgrade, a newer file, the hand-over of sync cursors and the move
 * of a file with the legacy name.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include "budget/data/local/app_database.h"
#include "budget_db_support.h"
#include "platform/sql/statements.h"
#include "testkit/temp_dir.h"

using namespace budget;
using namespace budgettest;

namespace {

// What older files lack, by their stored version.
struct OldShape {
    int version;
    // Tables left out as a whole; their columns need no entry in missingColumns.
    std::set<std::string> missingTables;
    // Keyed by table name. A table without an entry here is created with all its current columns.
    std::map<std::string, std::set<std::string>> missingColumns;
};

// Versions 1 to 3 have none of these; from version 4 on they exist, though some still lack
// columns.
const std::set<std::string> kSharedTables{"shared_groups",         "shared_members",     "shared_categories",
                                          "shared_expenses",       "shared_expense_shares", "shared_settlements",
                                          "shared_invites"};

// Takes the set by value, so kSharedTables itself stays unchanged for version 3, which already has
// transaction_items.
std::set<std::string> withItems(std::set<std::string> tables) {
    tables.insert("transaction_items");
    return tables;
}

// The old files are cut from today's descriptions, so a column or table added to the schema must
// also be listed as missing in every shape older than it. Otherwise the "old" file already has it
// and the upgrade step that adds it is not exercised. Versions 1 and 2 have the same shape and
// differ only in their stamp, which decides whether ulids are upper-cased. The first entry must
// stay version 1, because other tests take oldShapes()[0] as such.
const std::vector<OldShape>& oldShapes() {
    static const std::vector<OldShape> shapes{
        {1,
         withItems(kSharedTables),
         {{"accounts", {"system"}},
          {"transactions",
           {"split_ulid", "split_part", "paid_by_name", "has_image", "pending_image_path", "pending_image_removal"}}}},
        {2,
         withItems(kSharedTables),
         {{"accounts", {"system"}},
          {"transactions",
           {"split_ulid", "split_part", "paid_by_name", "has_image", "pending_image_path", "pending_image_removal"}}}},
        {3, kSharedTables, {{"accounts", {"system"}}, {"transactions", {"split_ulid", "split_part", "paid_by_name"}}}},
        {4,
         {},
         {{"accounts", {"system"}},
          {"transactions", {"split_ulid", "split_part", "paid_by_name"}},
          {"shared_expenses", {"split_how", "split_input", "split_ulid", "payers"}},
          {"shared_settlements", {"pending_ledger_account_ulid"}}}},
        {5, {}, {{"transactions", {"paid_by_name"}}, {"shared_expenses", {"payers"}}}},
        {6, {}, {{"shared_expenses", {"payers"}}}},
    };
    return shapes;
}

// Creates a table from its current description without the given columns.
void createOld(SQLite::Database& c, const platform::sql::Table& table, const std::set<std::string>& missing) {
    std::string sql = "CREATE TABLE \"" + table.name() + "\" (";
    for (const auto& column : table.columns()) {
        if (missing.count(column.name)) continue;
        // The trailing comma is right even after the last column, since the PRIMARY KEY clause
        // follows.
        sql += column.definition() + ", ";
    }
    sql += "PRIMARY KEY (";
    // primaryKey() holds positions in columns(), not names, so each is looked up in the full list.
    // A key column must therefore not be listed as missing, or the clause would name a column the
    // table lacks.
    for (std::size_t i = 0; i < table.primaryKey().size(); ++i) {
        sql += (i ? ", \"" : "\"") + table.columns()[table.primaryKey()[i]].name + "\"";
    }
    c.exec(sql + "))");
}

// A file in an older shape holding one folio, one category and one transfer, with ulids
// in lower case as version-1 files could hold them.
void writeOldFile(const std::string& path, const OldShape& shape) {
    // The connection closes on return, before a test opens the same path through AppDatabase.
    SQLite::Database c(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    for (const auto* table : tables::all()) {
        if (shape.missingTables.count(table->name())) continue;
        const auto missing = shape.missingColumns.find(table->name());
        createOld(c, *table, missing == shape.missingColumns.end() ? std::set<std::string>{} : missing->second);
    }
    // These inserts name only columns that every shape has. A column such as system or has_image
    // would make them fail on the older files.
    c.exec("INSERT INTO accounts (ulid, name, type, currency, color, icon, updated_at) VALUES "
           "('01hzfolio', 'Main', 'checking', 'EUR', '#6C4BD8', 'x', '2024-05-01T10:00:00.000 +02:00'), "
           "('01hzother', 'Savings', 'checking', 'EUR', '#6C4BD8', 'x', '2024-05-01T10:00:00.000 +02:00')");
    c.exec("INSERT INTO categories (ulid, name, kind, color, icon, updated_at) VALUES "
           "('01hzcat', 'Food', 'expense', '#E5544B', 'x', '2024-05-01T10:00:00.000 +02:00')");
    // The transfer refers to both folios and the category, so a test can see whether an
    // upper-cased ulid is also changed where it is referred to.
    c.exec("INSERT INTO transactions (ulid, account_ulid, dest_account_ulid, category_ulid, type, amount_minor, "
           "currency, occurred_on, updated_at) VALUES ('01hztxn', '01hzfolio', '01hzother', '01hzcat', 'transfer', "
           "1250, 'EUR', '2024-05-01T00:00:00.000 +02:00', '2024-05-01T10:00:00.000 +02:00')");
    // For versions 1 to 3 the table does not exist yet. From version 4 on this one row must
    // survive the upgrade.
    if (!shape.missingTables.count("shared_expenses")) {
        c.exec("INSERT INTO shared_expenses (ulid, group_ulid, paid_by_member_ulid, amount_minor, occurred_on, "
               "updated_at) VALUES ('E1', 'G1', 'M1', 900, '2024-05-01T00:00:00.000 +02:00', "
               "'2024-05-01T10:00:00.000 +02:00')");
    }
    // SQLite gives a new file user version 0, so the shape's own number has to be stamped before
    // the file can pass for an old one.
    platform::sql::setUserVersion(c, shape.version);
}

struct Opened {
    int version = 0;
    std::map<std::string, std::vector<std::string>> columns;  // sorted per table
    std::vector<AccountRow> accounts;
    std::vector<CategoryRow> categories;
    std::optional<TransactionRow> transaction;
    // Both counts start at -1, which no COUNT(*) returns, so a 0 in a test really was read from
    // the file.
    std::int64_t items = -1;
    std::int64_t expenses = -1;
};

// Reading through AppDatabase's own connection is what brings the upgrade about; an upgrade that
// fails throws out of runTask. The file is closed again when this returns, so callers hold plain
// copies of the rows.
Opened openAndRead(const std::string& path) {
    AppDatabase file(path);
    return runTask(file.connection().read([](SQLite::Database& c) {
        Opened out;
        out.version = platform::sql::userVersion(c);
        for (const auto& table : storedTables(c)) {
            auto columns = storedColumns(c, table);
            // ALTER TABLE puts an added column at the end, so an upgraded table may order its
            // columns differently from a new one. Sorting here and in currentColumnsSorted()
            // compares the names alone.
            std::sort(columns.begin(), columns.end());
            out.columns[table] = columns;
        }
        // The order makes accounts[0] the folio "Main": 01hzfolio sorts before 01hzother, in
        // either case.
        out.accounts = platform::sql::query(c, tables::accounts, "SELECT * FROM accounts ORDER BY ulid");
        out.categories = platform::sql::query(c, tables::categories, "SELECT * FROM categories");
        out.transaction = platform::sql::queryOne(c, tables::transactions, "SELECT * FROM transactions");
        // This query throws if the table is missing, so for versions 1 and 2 it also needs the
        // upgrade to have created it.
        out.items = c.execAndGet("SELECT COUNT(*) FROM transaction_items").getInt64();
        out.expenses = c.execAndGet("SELECT COUNT(*) FROM shared_expenses").getInt64();
        return out;
    }));
}

std::map<std::string, std::vector<std::string>> currentColumnsSorted() {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [table, columns] : expectedSchema()) {
        auto sorted = columns;
        std::sort(sorted.begin(), sorted.end());
        out[table] = sorted;
    }
    return out;
}

// Opens the file directly and read-only, past AppDatabase, so that looking at the stamp cannot
// start an upgrade.
int storedVersion(const std::string& path) {
    SQLite::Database c(path, SQLite::OPEN_READONLY);
    return platform::sql::userVersion(c);
}

class BudgetMigration : public BudgetDbTest {
protected:
    // Must be declared before path, whose initialiser uses it.
    testkit::TempDir dir;
    std::string path = dir.file("budget.sqlite");
};

}  // namespace

TEST_F(BudgetMigration, EveryOlderVersionReachesTheCurrentSchemaWithItsRows) {
    for (const auto& shape : oldShapes()) {
        SCOPED_TRACE("version " + std::to_string(shape.version));
        // Each round needs an empty path, as CREATE TABLE would fail on the tables of the round
        // before. Removing a file that is not there, as in the first round, is no error.
        std::filesystem::remove(path);
        writeOldFile(path, shape);
        const Opened opened = openAndRead(path);
        EXPECT_EQ(opened.version, 7);
        EXPECT_EQ(opened.columns, currentColumnsSorted());

        // Stops the test here on a wrong count, since the next lines index into the vector.
        ASSERT_EQ(opened.accounts.size(), 2u);
        EXPECT_EQ(opened.accounts[0].name, "Main");
        // Rows older than a column must read as unset: null for system and paidByName, false for
        // the image flags.
        EXPECT_EQ(opened.accounts[0].system, std::nullopt);
        ASSERT_TRUE(opened.transaction);
        EXPECT_EQ(opened.transaction->amountMinor, 1250);
        EXPECT_FALSE(opened.transaction->hasImage);
        EXPECT_FALSE(opened.transaction->pendingImageRemoval);
        EXPECT_EQ(opened.transaction->paidByName, std::nullopt);
        EXPECT_EQ(opened.items, 0);
        // Before version 4 the upgrade creates the table empty, giving 0; later files bring their
        // row E1 along, giving 1.
        EXPECT_EQ(opened.expenses, shape.version >= 4 ? 1 : 0);

        // Only version-1 files get their ulids upper-cased.
        const bool upper = shape.version == 1;
        EXPECT_EQ(opened.accounts[0].ulid, upper ? "01HZFOLIO" : "01hzfolio");
        EXPECT_EQ(opened.categories.at(0).ulid, upper ? "01HZCAT" : "01hzcat");
        EXPECT_EQ(opened.transaction->ulid, upper ? "01HZTXN" : "01hztxn");
        // The references must change together with the ulids they point to, or the transfer would
        // lose its folios and its category.
        EXPECT_EQ(opened.transaction->accountUlid, upper ? "01HZFOLIO" : "01hzfolio");
        EXPECT_EQ(opened.transaction->destAccountUlid, upper ? "01HZOTHER" : "01hzother");
        EXPECT_EQ(opened.transaction->categoryUlid, upper ? "01HZCAT" : "01hzcat");
    }
}

TEST_F(BudgetMigration, ColumnsAlreadyPresentAreNotAddedAgain) {
    // A version-6 file that already has payers, and a version-2 file left by an earlier
    // interrupted upgrade that had added the image columns but not stamped the version.
    const std::vector<OldShape> shapes{
        {6, {}, {}},
        {2, kSharedTables, {{"accounts", {"system"}}, {"transactions", {"split_ulid", "split_part", "paid_by_name"}}}},
    };
    // SQLite refuses to add a column whose name the table already has, so an upgrade that went by
    // the version alone would throw in openAndRead.
    for (const auto& shape : shapes) {
        SCOPED_TRACE("version " + std::to_string(shape.version));
        std::filesystem::remove(path);
        writeOldFile(path, shape);
        const Opened opened = openAndRead(path);
        EXPECT_EQ(opened.version, 7);
        EXPECT_EQ(opened.columns, currentColumnsSorted());
    }
}

TEST_F(BudgetMigration, FailedUpgradeLeavesTheFileAtItsVersionAndReadable) {
    // Version 1 is needed here because the upper-casing that is made to fail runs for that version
    // alone.
    writeOldFile(path, oldShapes()[0]);
    {
        // Upper-casing would give two folios the same ulid: the last step fails.
        SQLite::Database c(path, SQLite::OPEN_READWRITE);
        c.exec("INSERT INTO accounts (ulid, name, type, currency, color, icon, updated_at) VALUES ('01HZFOLIO', "
               "'Twin', 'cash', 'EUR', '#6C4BD8', 'x', '2024-05-01T10:00:00.000 +02:00')");
    }
    {
        AppDatabase file(path);
        // The constructor stands outside the expectation: the failed upgrade is reported by the
        // first task that uses the database.
        EXPECT_THROW(runTask(file.allAccounts()), SQLite::Exception);
    }
    {
        SQLite::Database c(path, SQLite::OPEN_READWRITE);
        // The steps before the failing one must be undone as well: no new stamp, no added columns
        // and no added tables, with the old rows still under their lower-case ulids.
        EXPECT_EQ(platform::sql::userVersion(c), 1);
        EXPECT_FALSE(platform::sql::hasColumn(c, "transactions", "has_image"));
        EXPECT_FALSE(platform::sql::hasColumn(c, "accounts", "system"));
        EXPECT_EQ(storedTables(c), (std::vector<std::string>{"accounts", "categories", "transactions"}));
        EXPECT_EQ(c.execAndGet("SELECT COUNT(*) FROM transactions WHERE ulid = '01hztxn'").getInt(), 1);
        // Takes away the duplicate, so that the next upgrade can finish.
        c.exec("DELETE FROM accounts WHERE ulid = '01HZFOLIO'");
    }
    // The next open runs the whole upgrade again from version 1.
    const Opened opened = openAndRead(path);
    EXPECT_EQ(opened.version, 7);
    EXPECT_EQ(opened.columns, currentColumnsSorted());
    EXPECT_EQ(opened.transaction->accountUlid, "01HZFOLIO");
}

TEST_F(BudgetMigration, NewerVersionIsLeftAsItIs) {
    {
        SQLite::Database c(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        for (const auto* table : tables::all()) platform::sql::createTable(c, *table);
        // Stands for a column that a later schema brings and this code does not know.
        c.exec("ALTER TABLE accounts ADD COLUMN later TEXT");
        platform::sql::setUserVersion(c, 9);
    }
    {
        AppDatabase file(path);
        // Reading and writing must still work beside the unknown column, which may be null and so
        // needs no value in the insert.
        runTask(file.upsertAccount(folio("A")));
        EXPECT_EQ(runTask(file.allAccounts()).size(), 1u);
    }
    EXPECT_EQ(storedVersion(path), 9);
    SQLite::Database c(path, SQLite::OPEN_READONLY);
    EXPECT_TRUE(platform::sql::hasColumn(c, "accounts", "later"));
}

// A file in use before the syncs kept their cursors in it still has them in the
// preferences; a new one has none there to take over. The wipe ends either.
TEST_F(BudgetMigration, AnOlderFileIsMarkedToTakeItsCursorsOverAndTheWipeClearsTheSyncState) {
    writeOldFile(path, oldShapes()[0]);
    AppDatabase older(path);
    AppDatabase fresh(dir.file("fresh.sqlite"));
    // Only the upgraded file is marked; a file created new has nothing to fetch from the
    // preferences.
    EXPECT_TRUE(runTask(older.syncValuesInPreferences()));
    EXPECT_FALSE(runTask(fresh.syncValuesInPreferences()));

    // The first take-over stores its values and ends the mark. The second is refused, so "a" is
    // not overwritten by "b".
    EXPECT_TRUE(runTask(older.takeOverSyncValues({{"cursor", "a"}})));
    EXPECT_FALSE(runTask(older.takeOverSyncValues({{"cursor", "b"}})));
    EXPECT_EQ(runTask(older.syncValue("cursor")), "a");
    EXPECT_FALSE(runTask(older.syncValuesInPreferences()));

    runTask(fresh.setSyncValue("cursor", "c"));
    runTask(fresh.clearAll());
    EXPECT_EQ(runTask(fresh.syncValue("cursor")), std::nullopt);
    writeOldFile(dir.file("wiped.sqlite"), oldShapes()[0]);
    AppDatabase wiped(dir.file("wiped.sqlite"));
    // Here the wipe comes before any take-over and must end the mark too. Otherwise a cursor from
    // before the wipe could return to a database whose rows are gone.
    runTask(wiped.clearAll());
    EXPECT_FALSE(runTask(wiped.takeOverSyncValues({{"cursor", "d"}})));
    EXPECT_EQ(runTask(wiped.syncValue("cursor")), std::nullopt);
}

TEST_F(BudgetMigration, CurrentFileOpensWithoutChanges) {
    {
        AppDatabase file(path);
        // The lower-case ulid is a witness: had the version-1 step run on reopening, it would come
        // back in upper case. The wipe in between checks that clearing the rows does not make the
        // file look old.
        runTask(file.upsertAccount(folio("a-lower-case-ulid")));
        runTask(file.clearAll());
        runTask(file.upsertAccount(folio("a-lower-case-ulid")));
    }
    const Opened opened = openAndRead(path);
    EXPECT_EQ(opened.version, 7);
    ASSERT_EQ(opened.accounts.size(), 1u);
    EXPECT_EQ(opened.accounts[0].ulid, "a-lower-case-ulid");  // no upgrade step ran
}

TEST_F(BudgetMigration, StandalonePathMovesTheLegacyFileOnce) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::vector<std::string> before;
        // Must be listed in sorted order, as the names found in the folder are sorted before they
        // are compared.
        std::vector<std::string> after;
    };
    const std::vector<Case> cases{
        {"nothing yet", {}, {}},
        {"both present", {"zavrik_budget.sqlite", "zavrik_ombrel.sqlite"},
         {"zavrik_budget.sqlite", "zavrik_ombrel.sqlite"}},
        {"legacy with its write-ahead log", {"zavrik_ombrel.sqlite", "zavrik_ombrel.sqlite-wal"},
         {"zavrik_budget.sqlite", "zavrik_budget.sqlite-wal"}},
        {"legacy companions without a main file", {"zavrik_ombrel.sqlite-wal", "zavrik_ombrel.sqlite-journal"},
         {"zavrik_ombrel.sqlite-journal", "zavrik_ombrel.sqlite-wal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir folder;
        for (const auto& name : c.before) std::ofstream(folder.file(name)) << name;
        // The new name is returned in every case, even when no file exists. Only a legacy main
        // file without a new one beside it is moved, and its write-ahead log goes with it;
        // companions on their own stay put.
        EXPECT_EQ(resolveDatabasePath(folder.path()), folder.file("zavrik_budget.sqlite"));
        std::vector<std::string> after;
        for (const auto& entry : fs::directory_iterator(folder.path())) after.push_back(entry.path().filename());
        // A directory iterator promises no order.
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, c.after);
    }
    // A moved file keeps its content.
    testkit::TempDir folder;
    // The temporary stream closes at the end of this statement, so the content is on file before
    // the move.
    std::ofstream(folder.file("zavrik_ombrel.sqlite")) << "ledger";
    std::ifstream moved(resolveDatabasePath(folder.path()));
    std::string content;
    moved >> content;
    EXPECT_EQ(content, "ledger");
}
