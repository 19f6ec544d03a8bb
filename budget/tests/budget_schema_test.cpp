/*
 * Exercises the budget database's table objects against real SQLite storage: their SQL, the checks
 * on records, and the text and JSON forms of values. Records start as companions, where a field
 * can be absent, present with a value or present with null. An insert or upsert checks the record,
 * writes the fields it holds and leaves the rest to the column defaults or the stored row. Reading
 * turns the columns back into row structs, which the tests compare with literal expectations. The
 * last test feeds such rows to the balance and report calculators, so storage and calculation are
 * checked together.
 */
#include <string>
#include <vector>

#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include "budget/data/local/app_database.h"
#include "budget/domain/balance_calculator.h"
#include "budget/domain/report_service.h"
#include "budget_db_support.h"
#include "platform/sql/statements.h"
#include "testkit/temp_dir.h"

using namespace budget;
using namespace budgettest;
using namespace std::chrono_literals;
using platform::sql::Companion;
using platform::sql::ValidationError;

namespace {

class BudgetSchema : public BudgetDbTest {};

// Keeps the failures in the order checkIntegrity reports them, so the expected lists below fix the
// order too: a record failing on both fields must give name before currency. With inserting set,
// required fields missing from the record count as failures as well.
std::vector<std::string> failingFields(const Companion& record, bool inserting) {
    std::vector<std::string> out;
    for (const auto& failure : record.table().checkIntegrity(record, inserting)) out.push_back(failure.field);
    return out;
}

// The string(count, char) constructor repeats a single char, but an emoji takes four bytes in
// UTF-8, hence this loop over a whole string. A count of zero or less gives an empty string.
std::string repeat(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

}  // namespace

TEST_F(BudgetSchema, NewFileHasElevenTablesAndTheSyncStateWithTheirColumnsAtVersionSeven) {
    // Declared before the database, so it is destroyed after it: the directory object outlives the
    // open file.
    testkit::TempDir dir;
    AppDatabase file(dir.file("budget.sqlite"));
    // Carries the results out of the read callback as plain values, so the expectations run after
    // the read has finished. columns[i] belongs to tables[i].
    struct Shape {
        int version = 0;
        int foreignKeys = 0;
        std::vector<std::string> tables;
        std::vector<std::vector<std::string>> columns;
    };
    const Shape shape = runTask(file.connection().read([](SQLite::Database& c) {
        Shape out;
        out.version = platform::sql::userVersion(c);
        // SQLite keeps this setting per connection and not in the file, so it has to be asked on
        // the connection AppDatabase itself opened.
        out.foreignKeys = c.execAndGet("PRAGMA foreign_keys").getInt();
        out.tables = storedTables(c);
        for (const auto& table : out.tables) out.columns.push_back(storedColumns(c, table));
        return out;
    }));
    EXPECT_EQ(shape.version, 7);
    EXPECT_EQ(shape.foreignKeys, 1);
    // Must be an ASSERT: the loop below indexes expectedSchema() with positions from shape.tables,
    // and a longer stored list would read past its end. Tables are compared by position, so their
    // order counts as well.
    ASSERT_EQ(shape.tables.size(), expectedSchema().size());
    for (std::size_t i = 0; i < shape.tables.size(); ++i) {
        EXPECT_EQ(shape.tables[i], expectedSchema()[i].first);
        EXPECT_EQ(shape.columns[i], expectedSchema()[i].second) << shape.tables[i];
    }
}

TEST_F(BudgetSchema, TableDefinitionsCarryChecksQuotedDefaultsAndKeys) {
    // The whole statement is compared here because this table has a key of two columns, which has
    // to be a table constraint at the end. The accounts checks below look at fragments.
    EXPECT_EQ(tables::sharedExpenseShares.createSql(),
              "CREATE TABLE IF NOT EXISTS \"shared_expense_shares\" (\"expense_ulid\" TEXT NOT NULL, \"member_ulid\" "
              "TEXT NOT NULL, \"amount_minor\" INTEGER NOT NULL, PRIMARY KEY (\"expense_ulid\", \"member_ulid\"));");
    const std::string accounts = tables::accounts.createSql();
    // The closing comma and space are part of the searched text, which proves that nothing follows
    // the CHECK in this column. The search for the system column works the same way and so rules
    // out a default there.
    EXPECT_NE(accounts.find("\"tracked\" INTEGER NOT NULL DEFAULT 1 CHECK (\"tracked\" IN (0, 1)), "),
              std::string::npos);
    EXPECT_NE(accounts.find("\"system\" TEXT NULL, "), std::string::npos);
    EXPECT_TRUE(accounts.ends_with(", PRIMARY KEY (\"ulid\"));"));
    EXPECT_NE(tables::sharedGroups.createSql().find("\"my_role\" TEXT NOT NULL DEFAULT 'member'"), std::string::npos);
    EXPECT_NE(tables::sharedGroups.createSql().find("\"dirty\" INTEGER NOT NULL DEFAULT 0 CHECK (\"dirty\" IN (0, 1))"),
              std::string::npos);
    // The default is the emoji itself inside SQL quotes, not an escape sequence. The insert test
    // below finds the same icon in a stored category.
    EXPECT_NE(tables::sharedCategories.createSql().find("\"icon\" TEXT NOT NULL DEFAULT '\U0001F516'"),
              std::string::npos);

    // The CHECK holds against writes that bypass the records.
    runTask(db().upsertAccount(folio("A")));
    // SQLite evaluates a CHECK per row it changes, so this throws because account A was stored
    // just before; on an empty table the same UPDATE would succeed.
    EXPECT_THROW(exec("UPDATE accounts SET tracked = 2"), SQLite::Exception);
    // 1 is inside the permitted set, so the raw write goes through, and the row type reads the
    // integer back as true.
    exec("UPDATE accounts SET archived = 1");
    EXPECT_TRUE(runTask(db().accountByUlid("A"))->archived);
}

TEST_F(BudgetSchema, IntegrityCheckNamesEveryFailingField) {
    const std::string astral = "\U0001F600";  // two UTF-16 code units
    // Holds three bookkeeping fields and nothing else. As an update that is complete, since absent
    // fields stay as they are. As an insert it lacks six fields that are neither nullable nor
    // given a default, and the check names those six, while tracked, which has a default, is not
    // reported.
    const auto updateOnly = tables::accounts.companion()
                                .set(&AccountRow::updatedAt, berlinAt(date::year{2025} / 3 / 14))
                                .set(&AccountRow::version, std::int64_t{2})
                                .set(&AccountRow::dirty, true);
    struct Case {
        const char* what;
        Companion record;
        bool inserting;
        std::vector<std::string> failing;
    };
    // The cases sit on both sides of each limit. Account names pass at 1 and 80 characters and
    // fail at 0 and 81; currencies need exactly 3. Category names are measured in UTF-16 units: 30
    // emoji make 60 and pass, 31 make 62 and fail, although 31 characters would look short. An
    // explicit null in name is reported, while one in the nullable system field is not.
    const std::vector<Case> cases{
        {"shortest name, 3-letter currency", folio("A", "X"), true, {}},
        {"empty name", folio("A", ""), true, {"name"}},
        {"81-character name", folio("A", std::string(81, 'n')), true, {"name"}},
        {"80-character name", folio("A", std::string(80, 'n')), true, {}},
        {"2-letter currency", folio("A").set(&AccountRow::currency, "EU"), true, {"currency"}},
        {"4-letter currency on update", tables::accounts.companion().set(&AccountRow::currency, "EURO"), false,
         {"currency"}},
        {"both", folio("A", "").set(&AccountRow::currency, "EU"), true, {"name", "currency"}},
        {"60 code units", category("C", repeat(astral, 30)), true, {}},
        {"62 code units", category("C", repeat(astral, 31)), true, {"name"}},
        {"flags only, as update", updateOnly, false, {}},
        {"flags only, as insert", updateOnly, true, {"ulid", "name", "type", "currency", "color", "icon"}},
        {"NULL in a NOT NULL column", folio("A").setNull(&AccountRow::system).set("name", platform::sql::Value()), true,
         {"name"}},
        {"121-character item name", item("I", "T", std::string(121, 'i')), true, {"name"}},
        {"group currency of 2", group("G").set(&SharedGroupRow::currency, "EU"), true, {"currency"}},
        {"group currency of 4 on update", tables::sharedGroups.companion().set(&SharedGroupRow::currency, "EURO"),
         false, {"currency"}},
        {"group currency of 3 on update", tables::sharedGroups.companion().set(&SharedGroupRow::currency, "EUR"),
         false, {}},
        {"group without my member", group("G").unset(&SharedGroupRow::myMemberUlid), true, {"myMemberUlid"}},
        {"expense without payer", expense("E", "G").unset(&SharedExpenseRow::paidByMemberUlid), true,
         {"paidByMemberUlid"}},
        {"share without amount", tables::sharedExpenseShares.companion().set(&SharedShareRow::expenseUlid, "E"), true,
         {"memberUlid", "amountMinor"}},
    };
    for (const auto& c : cases) {
        // Adds the case's label to a failure message. As the comparison is an EXPECT, one failing
        // case does not hide the later ones.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failingFields(c.record, c.inserting), c.failing);
    }
}

TEST_F(BudgetSchema, RefusedRecordRunsNoSql) {
    // A try block instead of EXPECT_THROW, because the caught error is then asked which fields it
    // names. Both bad fields have to appear in the one error, so checking must not stop at the
    // first.
    try {
        runTask(db().upsertAccount(folio("A", "").set(&AccountRow::currency, "EU")));
        // FAIL() records the failure and returns from the test; it does not throw, so the catch
        // below cannot swallow it.
        FAIL() << "expected a ValidationError";
    } catch (const ValidationError& error) {
        EXPECT_TRUE(error.names("name"));
        EXPECT_TRUE(error.names("currency"));
    }
    EXPECT_EQ(count("accounts"), 0);
}

TEST_F(BudgetSchema, InsertFormsLeaveDefaultsToTheSchema) {
    runTask(db().upsertAccount(folio("A")));
    const AccountRow account = *runTask(db().accountByUlid("A"));
    // The initialiser is positional and follows the declaration order of AccountRow, so a field
    // added or moved there has to be added or moved here. Comparing the whole row also catches a
    // default nobody listed separately.
    EXPECT_EQ(account, (AccountRow{"A", "Main", "checking", 0, "EUR", "#6C4BD8", "\U0001F3E6", true, false, 0,
                                   std::nullopt, berlinAt(date::year{2025} / 3 / 14, 9h), 1, true, std::nullopt}));

    // Groups one row of each shared table so that a single write callback can insert and read them
    // back before returning.
    struct Stored {
        SharedGroupRow group;
        SharedMemberRow member;
        SharedCategoryRow category;
        SharedExpenseRow expense;
        SharedSettlementRow settlement;
    };
    const Stored stored = runTask(db().connection().write(
        {"shared_groups"},
        [](SQLite::Database& c) {
            using platform::sql::insert;
            using platform::sql::queryOne;
            insert(c, group("G"));
            insert(c, member("M", "G"));
            insert(c, sharedCategory("C", "G"));
            insert(c, expense("E", "G"));
            insert(c, settlement("S", "G"));
            // Each of these tables received one insert above, which is why the queries need no
            // WHERE clause.
            return Stored{*queryOne(c, tables::sharedGroups, "SELECT * FROM shared_groups"),
                          *queryOne(c, tables::sharedMembers, "SELECT * FROM shared_members"),
                          *queryOne(c, tables::sharedCategories, "SELECT * FROM shared_categories"),
                          *queryOne(c, tables::sharedExpenses, "SELECT * FROM shared_expenses"),
                          *queryOne(c, tables::sharedSettlements, "SELECT * FROM shared_settlements")};
        }));
    const DateTime day = berlinAt(date::year{2025} / 3 / 14);
    EXPECT_EQ(stored.group, (SharedGroupRow{"G", "split", "Trip", std::nullopt, "EUR", std::nullopt, std::nullopt,
                                            "M-ME", "member", day, 1, false, std::nullopt}));
    EXPECT_EQ(stored.member.role, "member");
    EXPECT_FALSE(stored.member.isMe);
    EXPECT_EQ(stored.category, (SharedCategoryRow{"C", "G", "Groceries", "\U0001F516", "#7B8794", 0, false, day, 1,
                                                  true, std::nullopt}));
    // Only the fields that differ from a default-constructed row are assigned. The comparison
    // below therefore also demands that the struct's own initial values agree with the column
    // defaults; changing one without the other fails here.
    SharedExpenseRow expected;
    expected.ulid = "E";
    expected.groupUlid = "G";
    expected.paidByMemberUlid = "M-ME";
    expected.amountMinor = 1000;
    expected.occurredOn = day;
    expected.updatedAt = berlinAt(date::year{2025} / 3 / 14, 12h);
    EXPECT_EQ(stored.expense, expected);  // split_mode "funder", every nullable NULL, synced 0, version 1, dirty 1
    EXPECT_FALSE(stored.settlement.synced);
    EXPECT_EQ(stored.settlement.version, 1);
    EXPECT_TRUE(stored.settlement.dirty);
}

TEST_F(BudgetSchema, AbsentSlotsKeepStoredValuesAndPresentNullsClearThem) {
    const DateTime gone = berlinAt(date::year{2025} / 3 / 20, 8h);
    runTask(db().upsertAccount(folio("A").set(&AccountRow::deletedAt, gone)));

    // A row as write source leaves out its null fields, so the stored deletion stays.
    AccountRow row = *runTask(db().accountByUlid("A"));
    row.deletedAt.reset();
    row.name = "Renamed";
    // toColumns makes a companion without a slot for deletedAt, because it is null in the row. The
    // upsert then updates the columns it was given, so the name changes and the deletion time does
    // not. Clearing a column takes an explicit setNull, as shown next.
    runTask(db().upsertAccount(tables::accounts.toColumns(row)));
    EXPECT_EQ(runTask(db().accountByUlid("A"))->deletedAt, gone);
    EXPECT_EQ(runTask(db().accountByUlid("A"))->name, "Renamed");

    // Present with null clears it.
    runTask(db().upsertAccount(folio("A").setNull(&AccountRow::deletedAt)));
    EXPECT_EQ(runTask(db().accountByUlid("A"))->deletedAt, std::nullopt);

    // The same for a group row whose icon is null.
    SharedGroupRow groupRow{"G", "split", "Trip", std::nullopt, "EUR", std::nullopt, std::nullopt, "M", "member",
                            gone, 1, false, std::nullopt};
    runTask(db().connection().write({"shared_groups"}, [](SQLite::Database& c) {
        platform::sql::insert(c, group("G").set(&SharedGroupRow::icon, "\U0001F3D4"));
    }));
    // This missing slot is what the upsert below depends on. If toColumns wrote a null here, the
    // stored icon would be lost.
    EXPECT_FALSE(tables::sharedGroups.toColumns(groupRow).has(&SharedGroupRow::icon));
    const auto source = tables::sharedGroups.toColumns(groupRow);
    // Group G is already stored, so this has to be an upsert. The record comes in as the
    // callback's second parameter, passed after the lambda, which captures nothing.
    runTask(db().connection().write({"shared_groups"}, [](SQLite::Database& c, const SharedGroupsCompanion& r) {
        platform::sql::upsert(c, r);
    }, source));
    EXPECT_EQ(text("SELECT icon FROM shared_groups"), "\U0001F3D4");
}

TEST_F(BudgetSchema, DateTimesAreStoredAsTextWithOffsetOrZ) {
    using platform::sql::Micros;
    // Adds a fraction finer than a millisecond. The stored text then has six decimals (.123456),
    // while whole seconds are written with three (.000).
    const DateTime winterMicros = DateTime::local(berlinAt(date::year{2025} / 3 / 14, 9h + 30min).instant() + 123456us);
    const DateTime summerDay = berlinAt(date::year{2025} / 7 / 1);
    const DateTime utc = DateTime::utc(berlinAt(date::year{2025} / 3 / 14, 9h + 30min).instant());
    runTask(db().upsertTransaction(txn("T", "A")
                                       .set(&TransactionRow::occurredOn, summerDay)
                                       .set(&TransactionRow::updatedAt, winterMicros)
                                       .set(&TransactionRow::deletedAt, utc)));
    // The offset belongs to the stored date, not to the day of writing: Berlin is at +02:00 in
    // July and at +01:00 in March. The UTC value has the same wall clock shifted by that hour,
    // 09:30 becoming 08:30, and ends in Z.
    EXPECT_EQ(text("SELECT occurred_on FROM transactions"), "2025-07-01T00:00:00.000 +02:00");
    EXPECT_EQ(text("SELECT updated_at FROM transactions"), "2025-03-14T09:30:00.123456 +01:00");
    EXPECT_EQ(text("SELECT deleted_at FROM transactions"), "2025-03-14T08:30:00.000Z");
    const TransactionRow row = *runTask(db().transactionByUlid("T"));
    EXPECT_EQ(row.occurredOn, summerDay);
    EXPECT_EQ(row.updatedAt, winterMicros);
    EXPECT_EQ(row.deletedAt, utc);
    EXPECT_TRUE(row.deletedAt->isUtc());

    // Another zone's offset reads back as the same instant in local time; no offset means UTC.
    exec("UPDATE transactions SET updated_at = '2025-03-14T03:30:00.000 -05:00', deleted_at = "
         "'2025-03-14T08:30:00.000'");
    const TransactionRow reread = *runTask(db().transactionByUlid("T"));
    // 03:30 at -05:00 is 08:30 UTC, which is 09:30 in Berlin. The instant survives, but the
    // original offset does not: the value comes back with the local +01:00.
    EXPECT_EQ(reread.updatedAt, DateTime::local(utc.instant()));
    EXPECT_EQ(reread.updatedAt.offset(), std::optional<std::chrono::seconds>(1h));
    EXPECT_EQ(reread.deletedAt, utc);

    // An offset with seconds cannot be stored.
    const auto odd = txn("U", "A").set(&TransactionRow::updatedAt, DateTime(utc.instant(), std::chrono::seconds{3601}));
    EXPECT_THROW(runTask(db().upsertTransaction(odd)), std::invalid_argument);
    EXPECT_EQ(count("transactions"), 1);
}

TEST_F(BudgetSchema, JsonFormUsesFieldNamesAndMilliseconds) {
    runTask(db().upsertAccount(folio("A")));
    const auto json = tables::accounts.toJson(*runTask(db().accountByUlid("A")));
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    // The comparison depends on order: ulid comes first and deletedAt last, so the JSON object has
    // to keep insertion order and not sort its keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"ulid", "name", "type", "startingBalanceMinor", "currency", "color",
                                              "icon", "tracked", "archived", "position", "system", "updatedAt",
                                              "version", "dirty", "deletedAt"}));
    // JSON carries a date as a number of milliseconds, unlike the text with an offset in the
    // database.
    EXPECT_EQ(json["updatedAt"], berlinAt(date::year{2025} / 3 / 14, 9h).millisecondsSinceEpoch());
    EXPECT_EQ(json["tracked"], true);
    // Null fields stay in the JSON as explicit nulls, whereas toColumns leaves them out.
    EXPECT_TRUE(json["system"].is_null());

    EXPECT_EQ(tables::sharedExpenseShares.toJson(SharedShareRow{"E", "M", 250}).dump(),
              R"({"expenseUlid":"E","memberUlid":"M","amountMinor":250})");
    const SharedGroupRow groupRow{"G", "split", "Trip", std::nullopt, "EUR", std::nullopt, std::nullopt, "M",
                                  "member", DateTime(), 1, false, std::nullopt};
    // at() throws on a missing key, so this proves that the key is present and holds null.
    EXPECT_TRUE(tables::sharedGroups.toJson(groupRow).at("monthlyBudgetMinor").is_null());
}

TEST_F(BudgetSchema, ShareKeyIsExpenseAndMember) {
    auto share = [](const char* expenseUlid, const char* memberUlid) {
        return tables::sharedExpenseShares.companion()
            .set(&SharedShareRow::expenseUlid, expenseUlid)
            .set(&SharedShareRow::memberUlid, memberUlid)
            .set(&SharedShareRow::amountMinor, std::int64_t{100});
    };
    // Each half of the key repeats on its own, E1 with two members and M1 with two expenses, and
    // that must be accepted. No expenses or members are stored first; the table definition has no
    // REFERENCES clause that would require them.
    const std::vector<Companion> fine{share("E1", "M1"), share("E1", "M2"), share("E2", "M1")};
    runTask(db().connection().write({"shared_expense_shares"},
                                    [](SQLite::Database& c, const std::vector<Companion>& r) {
                                        platform::sql::insertAll(c, r);
                                    },
                                    fine));
    const Companion again = share("E1", "M1");
    // A plain insert, since an upsert would turn the repeated pair into an update and hide the
    // conflict.
    EXPECT_THROW(runTask(db().connection().write({"shared_expense_shares"},
                                                 [](SQLite::Database& c, const Companion& r) {
                                                     platform::sql::insert(c, r);
                                                 },
                                                 again)),
                 SQLite::Exception);
    EXPECT_EQ(count("shared_expense_shares"), 3);
}

TEST_F(BudgetSchema, RowsFitTheBalanceAndReportCalculators) {
    runTask(db().upsertAccount(folio("A").set(&AccountRow::startingBalanceMinor, std::int64_t{10000})));
    runTask(db().upsertAccount(folio("B", "Savings")));
    runTask(db().upsertCategory(category("C")));
    runTask(db().upsertTransaction(txn("T1", "A", date::year{2025} / 3 / 2, "income", 5000)));
    runTask(db().upsertTransaction(txn("T2", "A", date::year{2025} / 3 / 31, "expense", 1250)
                                       .set(&TransactionRow::categoryUlid, "C")));
    runTask(db().upsertTransaction(txn("T3", "A", date::year{2025} / 3 / 14, "transfer", 1000)
                                       .set(&TransactionRow::destAccountUlid, "B")));
    runTask(db().upsertTransaction(txn("T4", "A", date::year{2025} / 3 / 14, "expense", 999)
                                       .set(&TransactionRow::deletedAt, berlinAt(date::year{2025} / 3 / 15))));
    runTask(db().upsertTransaction(txn("T5", "A", date::year{2025} / 4 / 1, "expense", 7)));
    const auto accounts = runTask(db().allAccounts());
    const auto categories = runTask(db().allCategories());
    // These rows were just written locally and not yet synced, so pendingChanges hands them over
    // without a date limit. That matters for T5, which lies in April.
    const auto transactions = runTask(db().pendingChanges()).transactions;

    const BalanceMap balances = BalanceCalculator::forAccounts(accounts, transactions);
    // Comes to 12742. The transfer of 1000 leaves A and arrives in B, the deleted T4 with its 999
    // is left out, and T5 counts because a balance has no date range.
    EXPECT_EQ(balances.at("A"), 10000 + 5000 - 1250 - 1000 - 7);
    EXPECT_EQ(balances.at("B"), 1000);

    // Across the change to summer time: 31 March still belongs to March.
    const auto from = berlinAt(date::year{2025} / 3 / 1);
    // The end names the last day and includes it: T2 on 31 March is in, T5 on 1 April is out.
    // Berlin moved its clocks on 30 March 2025, so the two bounds have different offsets and the
    // day has to be worked out in the zone passed along.
    const auto to = berlinAt(date::year{2025} / 3 / 31);
    // 1250 spent is T2 and 5000 received is T1. The count of 3 includes the transfer T3, which
    // adds to neither sum.
    EXPECT_EQ(ReportService::summary(transactions, from, to, berlin()), (ReportSummary{1250, 5000, 3}));
    const auto buckets = ReportService::byCategory(transactions, categories, from, to, berlin());
    // T2 is the one expense in range with a category; the income and the transfer make no bucket.
    // The ASSERT protects the indexing below.
    ASSERT_EQ(buckets.size(), 1u);
    EXPECT_EQ(buckets[0].name, "Food");
    EXPECT_EQ(buckets[0].total, 1250);
}
