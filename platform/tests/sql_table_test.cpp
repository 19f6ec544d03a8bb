/*
 * Checks the table layer end to end: the SQL text a description yields, the checks a record passes
 * before it is written, and the mapping of stored rows back to structs. Tests built on the fixture
 * start from a fresh in-memory database holding the three example tables, so no rows carry over
 * between them. Data mostly goes in through a partial record, where an absent column differs from
 * one set to null, and is read back either as a mapped row or by plain SQL when the stored form
 * itself matters. A second, empty connection serves to tell a refusal before SQL from one raised
 * by SQLite.
 */
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include "platform/sql/statements.h"
#include "sql_test_tables.h"

using namespace std::chrono;
using namespace platform::sql;
using namespace sqltest;

namespace {

const DateTime kNoon = DateTime::utc(utcAt(2025, 3, 14, 12));

// Fills just the four columns an insert can't do without, leaving the rest absent so that defaults
// and nulls come from the table. Tests call set again on the result to replace a value, and the
// later one wins.
CompanionOf<FolioRow> newFolio(const std::string& ulid) {
    return folios.companion()
        .set(&FolioRow::ulid, ulid)
        .set(&FolioRow::name, "Cash")
        .set(&FolioRow::currency, "EUR")
        .set(&FolioRow::updatedAt, kNoon);
}

// Counts pieces, not bytes: a four-byte character repeated 40 times gives 160 bytes. Zero times
// gives an empty string.
std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// GoogleTest builds a new fixture object for each test, and the in-memory database lives and dies
// with it.
class SqlTable : public ::testing::Test {
protected:
    SqlTable() : db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {
        createTable(db, folios);
        createTable(db, shares);
        createTable(db, pals);
    }

    // A missing row is reported by EXPECT, since ASSERT can't be used in a function that returns a
    // value. The caller then goes on with a default row instead of dereferencing an empty
    // optional.
    FolioRow folio(const std::string& ulid) {
        auto row = queryOne(db, folios, "SELECT * FROM folios WHERE ulid = ?", {ulid});
        EXPECT_TRUE(row.has_value());
        return row.value_or(FolioRow{});
    }
    // The table name is pasted into the SQL, as a name can't be bound as a parameter, so pass
    // fixed names only.
    int count(const std::string& table) { return db.execAndGet("SELECT COUNT(*) FROM " + table).getInt(); }

    SQLite::Database db;
};

}  // namespace

// The texts are compared whole, so column order, quoting and spacing are all pinned. An optional
// member becomes NULL, other members NOT NULL, a boolean gains a CHECK for 0 and 1, and a quote
// inside a text default is doubled.
TEST(SqlTableDescription, CreateStatementsFollowTheColumnList) {
    EXPECT_EQ(folios.createSql(),
              "CREATE TABLE IF NOT EXISTS \"folios\" (\"ulid\" TEXT NOT NULL, \"name\" TEXT NOT NULL, "
              "\"starting_balance_minor\" INTEGER NOT NULL DEFAULT 0, \"currency\" TEXT NOT NULL, "
              "\"tracked\" INTEGER NOT NULL DEFAULT 1 CHECK (\"tracked\" IN (0, 1)), \"system\" TEXT NULL, "
              "\"updated_at\" TEXT NOT NULL, \"deleted_at\" TEXT NULL, PRIMARY KEY (\"ulid\"));");
    EXPECT_EQ(shares.createSql(),
              "CREATE TABLE IF NOT EXISTS \"shares\" (\"expense_ulid\" TEXT NOT NULL, \"member_ulid\" TEXT NOT NULL, "
              "\"amount_minor\" INTEGER NOT NULL, \"role\" TEXT NOT NULL DEFAULT 'owner''s', "
              "PRIMARY KEY (\"expense_ulid\", \"member_ulid\"));");
    // The added column carries the same definition as in CREATE TABLE, default included. SQLite
    // needs a non-null default to add a NOT NULL column.
    EXPECT_EQ(folios.addColumnSql("tracked"),
              "ALTER TABLE \"folios\" ADD COLUMN \"tracked\" INTEGER NOT NULL DEFAULT 1 CHECK (\"tracked\" IN (0, 1))");
}

// Field names are the column names in camel case, so starting_balance_minor gives
// startingBalanceMinor. A column is required when it is neither nullable nor defaulted.
TEST(SqlTableDescription, DerivedNamesAndInsertRequirements) {
    std::vector<std::string> fields, required;
    for (const auto& c : folios.columns()) {
        fields.push_back(c.field);
        if (c.requiredOnInsert) required.push_back(c.field);
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"ulid", "name", "startingBalanceMinor", "currency", "tracked", "system",
                                                "updatedAt", "deletedAt"}));
    EXPECT_EQ(required, (std::vector<std::string>{"ulid", "name", "currency", "updatedAt"}));
    // Neither nullable nor defaulted, yet not required: SQLite assigns an INTEGER primary key
    // itself when the insert omits it.
    EXPECT_FALSE(pals.column("id").requiredOnInsert);
}

TEST(SqlTableDescription, RefusesUnusableDescriptions) {
    // Builds a bare Boolean column, so that each case below differs from a usable table in one
    // respect.
    auto col = [](std::string name, std::optional<Value> defaultValue = {}) {
        Column c;
        c.name = std::move(name);
        c.kind = Kind::Boolean;
        c.defaultValue = std::move(defaultValue);
        return c;
    };
    // The accepted case comes first: it shows that the helper's column is valid and that the
    // refusals below come from what they change.
    EXPECT_NO_THROW(Table("t", {col("a", Value(true))}, {"a"}));
    EXPECT_THROW(Table("bad name", {col("a")}, {"a"}), std::invalid_argument);
    // The key repeats the odd name, so the refusal can't be put down to a key that names no
    // column.
    EXPECT_THROW(Table("t", {col("a\"; DROP")}, {"a\"; DROP"}), std::invalid_argument);
    // The key must name existing columns, must not be empty, and column names must not repeat;
    // these three lines take one rule each.
    EXPECT_THROW(Table("t", {col("a")}, {"b"}), std::invalid_argument);
    EXPECT_THROW(Table("t", {col("a")}, {}), std::invalid_argument);
    EXPECT_THROW(Table("t", {col("a"), col("a")}, {"a"}), std::invalid_argument);
    // A default has to match the column's kind: text is refused for a Boolean, while true was
    // accepted above.
    EXPECT_THROW(Table("t", {col("a", Value(std::string("yes")))}, {"a"}), std::invalid_argument);
}

TEST_F(SqlTable, InsertWithOnlyRequiredColumnsStoresTheDefaults) {
    insert(db, newFolio("F1"));
    const FolioRow row = folio("F1");
    EXPECT_EQ(row, (FolioRow{"F1", "Cash", 0, "EUR", true, std::nullopt, kNoon, std::nullopt}));
    // Reads past the mapper to pin the stored forms: true as the integer 1, and a time as UTC text
    // with three decimals and a Z.
    EXPECT_EQ(db.execAndGet("SELECT tracked FROM folios").getInt(), 1);
    EXPECT_EQ(db.execAndGet("SELECT updated_at FROM folios").getString(), "2025-03-14T12:00:00.000Z");
}

// The length limits are 1 to 80 for the name and exactly 3 for the currency. Forty astral
// characters make 80 units and pass, though they take 160 bytes; 41 make 82 and fail, though they
// are only 41 characters.
TEST_F(SqlTable, IntegrityCheckCountsUtf16AndNamesEveryFailingField) {
    const std::string astral = "\xF0\x9F\x94\x96";  // U+1F516: two UTF-16 code units
    struct Case {
        std::string name, currency;
        // Expected fields in column order; empty means the record must be accepted. With both
        // fields bad, both are named, so checking doesn't stop at the first failure.
        std::vector<std::string> failing;
    };
    const std::vector<Case> cases = {
        {"a", "EUR", {}},
        {repeat("a", 80), "EUR", {}},
        {repeat(astral, 40), "EUR", {}},
        {repeat("é", 80), "EUR", {}},  // two UTF-8 bytes, one code unit
        {"", "EUR", {"name"}},
        {repeat("a", 81), "EUR", {"name"}},
        {repeat(astral, 41), "EUR", {"name"}},
        {"Cash", "EU", {"currency"}},
        {"Cash", "EURO", {"currency"}},
        {"", "EURO", {"name", "currency"}},
    };
    // The serial gives each record its own key, so an accepted case can't fail on a duplicate.
    // Four of the ten cases are stored.
    int stored = 0, serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " / " + c.currency);
        auto record = newFolio("F" + std::to_string(++serial));
        record.set(&FolioRow::name, c.name).set(&FolioRow::currency, c.currency);
        if (c.failing.empty()) {
            EXPECT_NO_THROW(insert(db, record));
            ++stored;
            continue;
        }
        try {
            insert(db, record);
            // Reached only if the insert didn't throw; without it a wrongly accepted record would
            // pass unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const ValidationError& e) {
            std::vector<std::string> named;
            for (const auto& f : e.failures()) named.push_back(f.field);
            EXPECT_EQ(named, c.failing);
        }
        // Updates apply the same length rules.
        EXPECT_THROW(update(db, record, {std::string("F1")}), ValidationError);
    }
    // Refused records must leave no row behind, from the insert or from the update.
    EXPECT_EQ(count("folios"), stored);
}

TEST_F(SqlTable, ValidationRunsBeforeAnySql) {
    // A connection without the table: reaching SQL would fail with "no such table".
    SQLite::Database empty(":memory:", SQLite::OPEN_READWRITE);
    // An empty name breaks the minimum length of 1, while the other required columns are filled.
    auto record = newFolio("F1").set(&FolioRow::name, "");
    EXPECT_THROW(insert(empty, record), ValidationError);
    EXPECT_THROW(upsert(empty, record), ValidationError);
    EXPECT_THROW(update(empty, record, {std::string("F1")}), ValidationError);
    // The valid record stands first on purpose. If records were checked and written one at a time,
    // F2 would reach the missing table and raise a SQLite error instead of a ValidationError.
    EXPECT_THROW(insertAll(empty, {newFolio("F2"), record}), ValidationError);
    EXPECT_THROW(insert(empty, newFolio("F3")), SQLite::Exception);  // valid records do reach SQLite
}

// The flag tells checkIntegrity whether the record is meant as an insert. Only then do absent
// required columns count as failures, since an update simply leaves them alone.
TEST_F(SqlTable, PartialRecordPassesAsUpdateButNotAsInsert) {
    auto touch = folios.companion().set(&FolioRow::updatedAt, kNoon).set(&FolioRow::startingBalanceMinor, 5);
    EXPECT_TRUE(folios.checkIntegrity(touch, false).empty());
    // Of the six columns not set here, three are reported: tracked has a default, and system and
    // deleted_at may be null.
    const auto failures = folios.checkIntegrity(touch, true);
    std::vector<IntegrityFailure> expected = {{"ulid", "ulid", IntegrityFailure::Reason::Missing},
                                              {"name", "name", IntegrityFailure::Reason::Missing},
                                              {"currency", "currency", IntegrityFailure::Reason::Missing}};
    EXPECT_EQ(failures, expected);
    // An upsert is checked as an insert even when the row exists.
    insert(db, newFolio("F1"));
    // Adding the key still leaves name and currency missing. The stored F1 has both, but it isn't
    // consulted.
    EXPECT_THROW(upsert(db, touch.set(&FolioRow::ulid, "F1")), ValidationError);

    auto nulled = newFolio("F2");
    // Setting by column name takes an untyped value, which lets a null into a column whose member
    // type can't hold one. The slot is then present, so the reason is Null and not Missing.
    nulled.set("name", std::monostate{});
    try {
        insert(db, nulled);
        ADD_FAILURE() << "accepted";
    } catch (const ValidationError& e) {
        // Must be an ASSERT, as the next line indexes the first failure.
        ASSERT_EQ(e.failures().size(), 1u);
        EXPECT_EQ(e.failures()[0].reason, IntegrityFailure::Reason::Null);
        EXPECT_NE(std::string(e.what()).find("name"), std::string::npos);
    }
}

// Upsert has three cases per column: absent keeps the stored value, present null clears it, and a
// present value replaces it.
TEST_F(SqlTable, UpsertWritesPresentSlotsOnlyAndPresentNullClears) {
    const DateTime gone = DateTime::utc(kNoon.instant() + hours{1});
    // Both nullable columns start with a value, so that keeping and clearing them can be told
    // apart.
    insert(db, newFolio("F1").set(&FolioRow::system, "shared").set(&FolioRow::deletedAt, gone));

    // Absent slots keep the stored values.
    upsert(db, newFolio("F1").set(&FolioRow::name, "Wallet"));
    FolioRow row = folio("F1");
    EXPECT_EQ(row.name, "Wallet");
    EXPECT_EQ(row.system, "shared");
    EXPECT_EQ(row.deletedAt, gone);

    // Present null writes NULL.
    upsert(db, newFolio("F1").setNull(&FolioRow::deletedAt).set(&FolioRow::system, std::optional<std::string>()));
    // The two ways of writing null, setNull and an empty optional, end in the same stored NULL.
    row = folio("F1");
    EXPECT_EQ(row.deletedAt, std::nullopt);
    EXPECT_EQ(row.system, std::nullopt);
    // The name goes back from Wallet to Cash because newFolio sets it again; a present slot
    // overwrites even when the test isn't about it.
    EXPECT_EQ(row.name, "Cash");

    // Without a conflict the upsert inserts.
    upsert(db, newFolio("F2").set(&FolioRow::tracked, false));
    // A present false must win over the column default of true.
    EXPECT_FALSE(folio("F2").tracked);
    EXPECT_EQ(count("folios"), 2);
}

// toColumns turns null members into absent slots, so an upsert from it can change values but not
// clear them. Use allColumns where a null has to reach the table.
TEST_F(SqlTable, RowWriteSourceLeavesNullFieldsOut) {
    const DateTime gone = DateTime::utc(kNoon.instant() + hours{1});
    insert(db, newFolio("F1").set(&FolioRow::deletedAt, gone));
    FolioRow changed = folio("F1");
    changed.deletedAt = std::nullopt;
    changed.name = "Renamed";
    const auto source = folios.toColumns(changed);
    // The member is null in the row, but the record has no slot for it, so the stored time
    // survives the upsert below.
    EXPECT_FALSE(source.has(&FolioRow::deletedAt));
    EXPECT_EQ(source.get(&FolioRow::name), std::optional<std::string>("Renamed"));
    upsert(db, source);
    EXPECT_EQ(folio("F1").deletedAt, gone);
    EXPECT_EQ(folio("F1").name, "Renamed");
}

// Counterpart of the test above: allColumns keeps nulls as present slots, so the stored row ends
// up equal to the struct.
TEST_F(SqlTable, WholeRowWriteSourceWritesItsNullsToo) {
    const DateTime gone = DateTime::utc(kNoon.instant() + hours{1});
    insert(db, newFolio("F1").set(&FolioRow::deletedAt, gone).set(&FolioRow::system, std::string("cash")));
    FolioRow changed = folio("F1");
    changed.deletedAt = std::nullopt;
    changed.system = std::nullopt;
    changed.name = "Renamed";
    const auto source = folios.allColumns(changed);
    // A slot's own has_value tells whether it is present, not whether its value is non-null;
    // deleted_at and system are present here and hold null.
    for (const auto& slot : source.slotList()) EXPECT_TRUE(slot.has_value());
    EXPECT_EQ(source.get(&FolioRow::name), std::optional<std::string>("Renamed"));
    upsert(db, source);
    EXPECT_EQ(folio("F1"), changed);
}

TEST_F(SqlTable, UpdateAndRemoveGoByKey) {
    insert(db, newFolio("F1"));
    insert(db, newFolio("F2"));
    // The key is passed separately, so the record holds only what changes. The result is the
    // number of rows changed: 1 here, and 0 below for a key that matches nothing.
    EXPECT_EQ(update(db, folios.companion().set(&FolioRow::tracked, false), {std::string("F1")}), 1);
    EXPECT_FALSE(folio("F1").tracked);
    EXPECT_TRUE(folio("F2").tracked);
    EXPECT_EQ(update(db, folios.companion().set(&FolioRow::tracked, false), {std::string("none")}), 0);

    // With no table in this database, a prepared statement would throw, so the 0 shows that none
    // was made.
    SQLite::Database empty(":memory:", SQLite::OPEN_READWRITE);
    EXPECT_EQ(update(empty, folios.companion(), {std::string("F1")}), 0);  // nothing present: no statement
    // A missing key is refused outright instead of becoming an update without a condition, which
    // would hit both rows.
    EXPECT_THROW(update(db, folios.companion().set(&FolioRow::tracked, false), {}), std::invalid_argument);

    // E1 and M1 each occur twice, so a delete that used half of the key would remove two rows
    // instead of one.
    for (const auto& [expense, member] : {std::pair{"E1", "M1"}, {"E1", "M2"}, {"E2", "M1"}}) {
        insert(db, shares.companion()
                       .set(&ShareRow::expenseUlid, expense)
                       .set(&ShareRow::memberUlid, member)
                       .set(&ShareRow::amountMinor, 100));
    }
    // The record passes validation, as nothing is missing. The repeated pair E1, M1 is caught by
    // SQLite's primary key, hence the other exception type.
    EXPECT_THROW(insert(db, shares.companion()
                                .set(&ShareRow::expenseUlid, "E1")
                                .set(&ShareRow::memberUlid, "M1")
                                .set(&ShareRow::amountMinor, 1)),
                 SQLite::Exception);
    // Key values go in the order of the table's key list: expense first, then member.
    EXPECT_EQ(remove(db, shares, {std::string("E1"), std::string("M1")}), 1);
    const auto left = query(db, shares, "SELECT * FROM shares ORDER BY expense_ulid, member_ulid");
    // The role was never set, so it comes from the column default. The doubled quote exists only
    // in the SQL text; the stored value has a single one.
    EXPECT_EQ(left, (std::vector<ShareRow>{{"E1", "M2", 100, "owner's"}, {"E2", "M1", 100, "owner's"}}));
    EXPECT_EQ(remove(db, folios, {std::string("F2")}), 1);
    EXPECT_EQ(count("folios"), 1);
}

// Records without an id take the next row id, here 1 and 2, and can be mixed with one that states
// its own, here 10.
TEST_F(SqlTable, InsertAllIsValidatedAsAWholeAndKeepsOrder) {
    insertAll(db, {pals.companion().set(&PalRow::name, "Ann"), pals.companion().set(&PalRow::name, "Bob"),
                   pals.companion().set(&PalRow::id, 10).set(&PalRow::name, "Cy")});
    EXPECT_EQ(query(db, pals, "SELECT * FROM pals ORDER BY id"),
              (std::vector<PalRow>{{1, "Ann"}, {2, "Bob"}, {10, "Cy"}}));
    // The second record lacks its name, so the first isn't stored either and the count stays at 3.
    EXPECT_THROW(insertAll(db, {pals.companion().set(&PalRow::name, "Dee"), pals.companion()}), ValidationError);
    EXPECT_EQ(count("pals"), 3);
}

TEST_F(SqlTable, MapperReadsByNameAndRefusesBadStoredValues) {
    insert(db, newFolio("F1").set(&FolioRow::system, "shared"));
    // Columns in another order, under a prefix.
    SQLite::Statement statement(db, "SELECT deleted_at AS \"f.deleted_at\", updated_at AS \"f.updated_at\", "
                                    "system AS \"f.system\", tracked AS \"f.tracked\", currency AS \"f.currency\", "
                                    "starting_balance_minor AS \"f.starting_balance_minor\", name AS \"f.name\", "
                                    "ulid AS \"f.ulid\" FROM folios");
    ASSERT_TRUE(statement.executeStep());
    // The prefix is joined to each column name with a dot, as in f.ulid, which lets one result
    // hold columns of several tables.
    EXPECT_EQ(folios.map(statement, "f"), folio("F1"));

    // Booleans: 0 is false, any other stored value true; the CHECK refuses 2.
    EXPECT_THROW(db.exec("UPDATE folios SET tracked = 2"), SQLite::Exception);
    db.exec("UPDATE folios SET tracked = 0");
    EXPECT_FALSE(folio("F1").tracked);

    // SQLite takes this text, as the column only asks for non-null TEXT. It is the mapper that
    // finds it isn't a time.
    db.exec("UPDATE folios SET updated_at = 'yesterday'");
    EXPECT_THROW(query(db, folios, "SELECT * FROM folios"), MappingError);

    // A hand-made table of the same name that lets NULL in.
    SQLite::Database loose(":memory:", SQLite::OPEN_READWRITE);
    // Columns without types or constraints, so the row below can hold what the real table would
    // refuse.
    loose.exec("CREATE TABLE folios (ulid, name, starting_balance_minor, currency, tracked, system, updated_at, "
               "deleted_at)");
    loose.exec("INSERT INTO folios VALUES ('F1', NULL, 0, 'EUR', 1, NULL, '2025-03-14T12:00:00.000Z', NULL)");
    // The row is sound except for the null name, whose member is a plain string with no way to
    // express null.
    EXPECT_THROW(query(loose, folios, "SELECT * FROM folios"), MappingError);
}

// The two forms differ on purpose: JSON escapes quotes and gives times as milliseconds since 1970,
// while the describe text leaves quotes as they are and writes times in ISO form. A null shows as
// null in both.
TEST(SqlRowForms, JsonAndTextForms) {
    const FolioRow row{"F1", "Cash \"main\"", -250, "EUR", false, std::nullopt, DateTime::utc(utcAt(2025, 3, 14, 8, 30)),
                       std::nullopt};
    EXPECT_EQ(folios.toJson(row).dump(),
              "{\"ulid\":\"F1\",\"name\":\"Cash \\\"main\\\"\",\"startingBalanceMinor\":-250,\"currency\":\"EUR\","
              "\"tracked\":false,\"system\":null,\"updatedAt\":1741941000000,\"deletedAt\":null}");
    EXPECT_EQ(folios.describe(row, "FolioRow"),
              "FolioRow(ulid: F1, name: Cash \"main\", startingBalanceMinor: -250, currency: EUR, tracked: false, "
              "system: null, updatedAt: 2025-03-14T08:30:00.000Z, deletedAt: null)");
}

// Queries read columns straight from SQLite; the statement mapper reads through column
// objects. Both must give the same record for every kind of stored value.
TEST_F(SqlTable, QueriesMapEveryStoredFormAsTheStatementMapperDoes) {
    // F1 holds the forms the layer writes itself. F2 adds non-ASCII text, a negative amount, a
    // time with an offset and one with microseconds.
    db.exec("INSERT INTO folios VALUES ('F1', 'Cash', 0, 'EUR', 1, NULL, '2025-03-14T12:00:00.000Z', NULL)");
    db.exec("INSERT INTO folios VALUES ('F2', 'Caf\xC3\xA9 \xF0\x9F\x8F\xA6', -125, 'EUR', 0, 'shared', "
            "'2025-03-14T13:00:00.000 +01:00', '2025-03-15T00:00:00.123456Z')");
    // Looser stored forms: an integer written as text, a date alone, an offset without
    // milliseconds, an empty text in a nullable column.
    db.exec("INSERT INTO folios VALUES ('F3', '', '42', 'USD', 1, '', '2025-03-14', '2025-03-14T09:30:00 -05:00')");
    // SQLite doesn't convert a blob to suit a TEXT column, so the four bytes stay as given. A
    // reader that stopped at the first NUL would return just "A".
    db.exec("UPDATE folios SET name = x'41004200' WHERE ulid = 'F3'");  // a NUL inside the text

    // The order by key matters: results are compared by position, with F1, F2 and F3 at 0, 1 and
    // 2.
    SQLite::Statement statement(db, "SELECT * FROM folios ORDER BY ulid");
    std::vector<FolioRow> mapped;
    while (statement.executeStep()) mapped.push_back(folios.map(statement));
    ASSERT_EQ(mapped.size(), 3u);

    const auto queried = query(db, folios, "SELECT * FROM folios ORDER BY ulid");
    EXPECT_EQ(queried, mapped);
    // The third path: raw rows first, turned into structs one by one through record.
    const auto rows = queryRows(db, folios, "SELECT * FROM folios ORDER BY ulid");
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(folios.record(rows[i]), mapped[i]) << i;

    // Fixed values from here on, since comparing the paths with each other wouldn't show an error
    // they share.
    EXPECT_EQ(queried[1].name, "Caf\xC3\xA9 \xF0\x9F\x8F\xA6");
    EXPECT_EQ(queried[1].startingBalanceMinor, -125);
    EXPECT_FALSE(queried[1].tracked);
    EXPECT_EQ(queried[1].deletedAt, DateTime::utc(utcAt(2025, 3, 15, 0, 0, 0, 123456)));
    // The column's INTEGER affinity turns the text '42' into a number as it is stored.
    EXPECT_EQ(queried[2].startingBalanceMinor, 42);
    EXPECT_TRUE(queried[2].tracked);
    // The length is given because a string built from the literal alone would end at the first
    // NUL.
    EXPECT_EQ(queried[2].name, std::string("A\0B\0", 4));
    // Empty text is a value, not null; the line below shows F1's real null for contrast.
    EXPECT_EQ(queried[2].system, std::optional<std::string>(""));
    EXPECT_EQ(queried[0].system, std::nullopt);

    // A result without one of the table's columns is refused the same way.
    EXPECT_THROW(query(db, folios, "SELECT ulid, name FROM folios"), SQLite::Exception);
    EXPECT_THROW(queryOne(db, folios, "SELECT ulid, name FROM folios"), SQLite::Exception);
    // Extra columns and another order are fine; the last column of a name is the one read.
    const auto reordered = queryOne(db, folios,
                                    "SELECT 'x' AS ulid, deleted_at, updated_at, system, tracked, currency, "
                                    "starting_balance_minor, name, ulid, 5 AS extra FROM folios WHERE ulid = ?",
                                    {Value(std::string("F2"))});
    ASSERT_TRUE(reordered.has_value());
    // The leading 'x' is also named ulid, so equality with F2 shows that the later column was
    // read.
    EXPECT_EQ(*reordered, mapped[1]);
    // No matching row gives an empty optional, unlike a missing column, which throws.
    EXPECT_EQ(queryOne(db, folios, "SELECT * FROM folios WHERE ulid = ?", {Value(std::string("none"))}), std::nullopt);
}
