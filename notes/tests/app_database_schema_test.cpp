/*
 * Pins down how the notes database looks on disk and how rows pass through it. File-based tests
 * let AppDatabase create or open a file in a temporary directory, then read it back over a
 * separate read-only connection and compare it with the hand-written DDL. The in-memory tests
 * write through upserts or raw SQL and read back through the row getters, which covers defaults,
 * validation, date text and partial updates. Opening is lazy, so a test must run some operation
 * before it can expect a file, a schema or a version error. Local times depend on the pinned zone.
 */
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include "notes/data/app_database.h"
#include "notes_db_support.h"
#include "platform/sql/errors.h"
#include "testkit/temp_dir.h"

using namespace notestest;
using notes::AppDatabase;
using notes::NoteRow;
using notes::TaskListRow;
using notes::TaskRow;
using platform::sql::ValidationError;

namespace {

// The DDL as the stored schema keeps it, written out by hand column by column.
const std::vector<std::pair<std::string, std::string>> kExpectedTables = {
    {"notes",
     R"(CREATE TABLE "notes" ("ulid" TEXT NOT NULL, "title" TEXT NULL, "body" TEXT NOT NULL DEFAULT '[]', )"
     R"("color" TEXT NOT NULL DEFAULT 'default', "pinned" INTEGER NOT NULL DEFAULT 0 CHECK ("pinned" IN (0, 1)), )"
     R"("archived" INTEGER NOT NULL DEFAULT 0 CHECK ("archived" IN (0, 1)), "owner_ulid" TEXT NULL, )"
     R"("owner_name" TEXT NULL, "permission" TEXT NOT NULL DEFAULT 'owner', )"
     R"("shares_json" TEXT NOT NULL DEFAULT '[]', "last_edited_by_name" TEXT NULL, "last_edited_at" TEXT NULL, )"
     R"("created_at" TEXT NOT NULL, "updated_at" TEXT NOT NULL, "version" INTEGER NOT NULL DEFAULT 1, )"
     R"("dirty" INTEGER NOT NULL DEFAULT 1 CHECK ("dirty" IN (0, 1)), "deleted_at" TEXT NULL, )"
     R"(PRIMARY KEY ("ulid")))"},
    {"task_lists",
     R"(CREATE TABLE "task_lists" ("ulid" TEXT NOT NULL, "title" TEXT NOT NULL, )"
     R"("color" TEXT NOT NULL DEFAULT 'default', "completion_mode" TEXT NOT NULL DEFAULT 'any', )"
     R"("archived" INTEGER NOT NULL DEFAULT 0 CHECK ("archived" IN (0, 1)), "owner_ulid" TEXT NULL, )"
     R"("owner_name" TEXT NULL, "permission" TEXT NOT NULL DEFAULT 'owner', )"
     R"("shares_json" TEXT NOT NULL DEFAULT '[]', "created_at" TEXT NOT NULL, "updated_at" TEXT NOT NULL, )"
     R"("version" INTEGER NOT NULL DEFAULT 1, "dirty" INTEGER NOT NULL DEFAULT 1 CHECK ("dirty" IN (0, 1)), )"
     R"("deleted_at" TEXT NULL, PRIMARY KEY ("ulid")))"},
    {"tasks",
     R"(CREATE TABLE "tasks" ("ulid" TEXT NOT NULL, "task_list_ulid" TEXT NOT NULL, "title" TEXT NOT NULL, )"
     R"("notes" TEXT NULL, "due_at" TEXT NULL, "reminder_at" TEXT NULL, )"
     R"("reminder_lead_minutes" INTEGER NOT NULL DEFAULT 0, "recurrence_rule" TEXT NULL, )"
     R"("priority" INTEGER NOT NULL DEFAULT 0, "position" INTEGER NOT NULL DEFAULT 0, "completed_at" TEXT NULL, )"
     R"("completed_by_ulid" TEXT NULL, "completed_by_name" TEXT NULL, )"
     R"("completed_by_me" INTEGER NOT NULL DEFAULT 0 CHECK ("completed_by_me" IN (0, 1)), )"
     R"("assignees_json" TEXT NOT NULL DEFAULT '[]', "user_completions_json" TEXT NOT NULL DEFAULT '[]', )"
     R"("pending_completion" TEXT NULL, "created_by_ulid" TEXT NULL, "created_by_name" TEXT NULL, )"
     R"("created_at" TEXT NOT NULL, "updated_at" TEXT NOT NULL, "version" INTEGER NOT NULL DEFAULT 1, )"
     R"("dirty" INTEGER NOT NULL DEFAULT 1 CHECK ("dirty" IN (0, 1)), "deleted_at" TEXT NULL, )"
     R"(PRIMARY KEY ("ulid")))"},
    {"activities",
     R"(CREATE TABLE "activities" ("ulid" TEXT NOT NULL, "subject_type" TEXT NOT NULL, "subject_ulid" TEXT NULL, )"
     R"("actor_ulid" TEXT NULL, "actor_name" TEXT NULL, "verb" TEXT NOT NULL, )"
     R"("payload_json" TEXT NOT NULL DEFAULT '{}', "acknowledgments_count" INTEGER NOT NULL DEFAULT 0, )"
     R"("acknowledged_by_me" INTEGER NOT NULL DEFAULT 0 CHECK ("acknowledged_by_me" IN (0, 1)), )"
     R"("ack_pending" INTEGER NOT NULL DEFAULT 0 CHECK ("ack_pending" IN (0, 1)), "created_at" TEXT NOT NULL, )"
     R"(PRIMARY KEY ("ulid")))"},
    {"friends",
     R"(CREATE TABLE "friends" ("id" INTEGER NOT NULL, "status" TEXT NOT NULL, "direction" TEXT NOT NULL, )"
     R"("user_ulid" TEXT NOT NULL, "user_name" TEXT NOT NULL, "username" TEXT NOT NULL, "avatar_url" TEXT NULL, )"
     R"("created_at" TEXT NOT NULL, PRIMARY KEY ("id")))"},
    {"sync_state", "CREATE TABLE sync_state (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)"},
};

// What another connection sees in the file: tables in creation order, objects of our own
// making besides them (indexes, triggers, views) and user_version.
struct FileSchema {
    // Name and SQL text, in the same pair type as kExpectedTables, so that a test can compare the
    // two vectors directly.
    std::vector<std::pair<std::string, std::string>> tables;
    int otherObjects = 0;
    int userVersion = 0;
};

// Takes its own connection instead of the AppDatabase, so it reports what was really committed to
// the file. The file has to exist already: a read-only open does not create one, and SQLiteCpp
// throws instead.
FileSchema readSchema(const std::string& path) {
    SQLite::Database file(path, SQLite::OPEN_READONLY);
    FileSchema out;
    // SQLite adds one row here for each table it creates, so the rowid order gives the creation
    // order. The sql column holds the stored CREATE text, which is why the expected DDL must match
    // down to spaces and quotes.
    SQLite::Statement statement(file, "SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    while (statement.executeStep()) {
        out.tables.emplace_back(statement.getColumn(0).getString(), statement.getColumn(1).getString());
    }
    // Key indexes that SQLite makes itself have no SQL text.
    out.otherObjects =
        file.execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE type <> 'table' AND sql IS NOT NULL").getInt();
    out.userVersion = file.execAndGet("PRAGMA user_version").getInt();
    return out;
}

int foreignKeys(AppDatabase& db) {
    return runTask(
        db.executor().read([](SQLite::Database& c) { return c.execAndGet("PRAGMA foreign_keys").getInt(); }));
}

// GoogleTest builds a new fixture for each test, so each one starts with its own directory, and a
// file name used in two tests does not clash. The zone stays pinned for the whole test because
// DateTime::local depends on it.
class NotesSchema : public ::testing::Test {
protected:
    PinnedZone zone;
    testkit::TempDir dir;
};

}  // namespace

TEST_F(NotesSchema, NewFileGetsItsTablesInOrderAtVersionOne) {
    const std::string path = dir.file("notes.sqlite");
    {
        // The inner block closes the database before the file is inspected, so the schema read
        // below cannot depend on a connection that is still open.
        AppDatabase db(path);
        EXPECT_TRUE(runTask(db.pendingChanges()).notes.empty());  // first operation opens the file
        EXPECT_EQ(foreignKeys(db), 1);
    }
    const FileSchema schema = readSchema(path);
    EXPECT_EQ(schema.userVersion, 1);
    EXPECT_EQ(schema.otherObjects, 0);
    // An assertion that stops the test, because the loop below indexes both vectors with the same
    // i and would run past the end of a shorter one.
    ASSERT_EQ(schema.tables.size(), kExpectedTables.size());
    for (std::size_t i = 0; i < kExpectedTables.size(); ++i) {
        EXPECT_EQ(schema.tables[i], kExpectedTables[i]);
    }
}

// Constructing and destroying the object without an operation must leave no file behind. The
// version test relies on the same laziness, since it expects the error from the first operation
// and not from the constructor.
TEST_F(NotesSchema, NothingOpensBeforeTheFirstOperation) {
    const std::string path = dir.file("lazy.sqlite");
    { AppDatabase db(path); }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(NotesSchema, ReopeningAVersionOneFileKeepsItsRowsAndSetsForeignKeys) {
    const std::string path = dir.file("notes.sqlite");
    {
        AppDatabase db(path);
        runTask(db.upsertNote(note("01KEEP", utcAt(2025, 3, 14, 8))));
    }
    // The second object meets a file that already has version 1 and a row, so it takes the path
    // for existing files. Finding 01KEEP proves that the tables were not made anew.
    AppDatabase again(path);
    EXPECT_TRUE(runTask(again.noteByUlid("01KEEP")).has_value());
    EXPECT_EQ(foreignKeys(again), 1);
    // Compares names, SQL text and order in one go, so a table that was added, rewritten or moved
    // on reopening would show up here.
    EXPECT_EQ(readSchema(path).tables, kExpectedTables);
}

// The sync's own state lives in the file: a new file has none, and one from before the
// table existed is marked to take its cursor over from the preferences once.
TEST_F(NotesSchema, TheSyncStateStartsEmptyInANewFileAndMarksAnOlderOne) {
    const std::string path = dir.file("older.sqlite");
    {
        AppDatabase db(path);
        runTask(db.upsertNote(note("01KEEP", utcAt(2025, 3, 14, 8))));
        // Both keys must be absent in a new file. If the marker were set here, its presence after
        // the reopening could not be put down to the dropped table.
        EXPECT_FALSE(runTask(db.syncValue(AppDatabase::kCursorInPreferences)));
        EXPECT_FALSE(runTask(db.syncValue(AppDatabase::kCursorKey)));
        // Turns the file into an older one: the other tables, the row and user_version 1 stay, and
        // just sync_state goes. The version number therefore cannot tell the two kinds apart; the
        // absence of the table does.
        runTask(db.executor().write({}, [](SQLite::Database& c) { c.exec("DROP TABLE sync_state"); }));
    }
    AppDatabase again(path);
    // Reading the marker also proves that reopening created the table again, as the query would
    // otherwise have nothing to read from.
    EXPECT_EQ(runTask(again.syncValue(AppDatabase::kCursorInPreferences)), "1");
    runTask(again.setSyncValue(AppDatabase::kCursorKey, "2025-03-14T08:00:00Z"));
    EXPECT_EQ(runTask(again.syncValue(AppDatabase::kCursorKey)), "2025-03-14T08:00:00Z");
    // Clearing has to take the sync cursor along with the rows. A cursor that outlived them would
    // describe data that is no longer in the file.
    runTask(again.clearAll());
    EXPECT_FALSE(runTask(again.syncValue(AppDatabase::kCursorKey)));
}

TEST_F(NotesSchema, AFileOfAnotherVersionIsRefusedAndLeftAlone) {
    // Two versions above the supported one and a negative one, as user_version is a signed number.
    // Zero is left out because it is what SQLite reports for a brand-new file, which is set up and
    // not refused.
    for (const int version : {2, 7, -1}) {
        SCOPED_TRACE(version);
        const std::string path = dir.file("v" + std::to_string(version) + ".sqlite");
        {
            SQLite::Database file(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            file.exec("PRAGMA user_version = " + std::to_string(version));
        }
        // The constructor stands outside the try block because it does not touch the file yet. The
        // refusal comes with the first operation.
        AppDatabase db(path);
        try {
            runTask(db.noteByUlid("01X"));
            FAIL() << "opened a file of schema version " << version;
        } catch (const std::exception& e) {
            // The message has to name the version that was found, for example "schema version 7",
            // so that a report from a user tells which file was met.
            EXPECT_NE(std::string(e.what()).find("schema version " + std::to_string(version)), std::string::npos)
                << e.what();
        }
        // Every later operation fails the same way; nothing was created in the file.
        EXPECT_ANY_THROW(runTask(db.upsertNote(note("01X", utcAt(2025, 1, 1)))));
        // Read while the refused AppDatabase still exists: even then the file has no tables and
        // keeps its own version number.
        const FileSchema schema = readSchema(path);
        EXPECT_TRUE(schema.tables.empty());
        EXPECT_EQ(schema.userVersion, version);
    }
}

TEST_F(NotesSchema, InsertWithOnlyTheRequiredFieldsTakesTheDefaults) {
    AppDatabase db(":memory:");
    runTask(db.upsertNote(note("01N", utcAt(2025, 3, 14, 8, 30))));
    const auto row = runTask(db.noteByUlid("01N"));
    ASSERT_TRUE(row);
    // The members not set here keep the initial values of NoteRow, while the stored row got its
    // values from the column defaults. The comparison thus ties the two together: a default
    // changed in the DDL or in the struct alone fails here.
    NoteRow expected;
    expected.ulid = "01N";
    expected.createdAt = DateTime::local(utcAt(2025, 3, 14, 8, 30));
    expected.updatedAt = expected.createdAt;
    // title NULL, body "[]", colour "default", not pinned or archived, "owner", "[]", version 1, dirty
    EXPECT_EQ(*row, expected);
}

TEST_F(NotesSchema, WritesAreValidatedBeforeAnySql) {
    AppDatabase db(":memory:");
    const auto chars = [](std::size_t n) { return std::string(n, 'a'); };
    // Each of these characters takes four bytes in UTF-8 and a surrogate pair in UTF-16. The title
    // is thus only 128 characters long, and a limit that counted characters would let it through.
    // It is refused because the limit counts UTF-16 units.
    std::string emoji256;  // 128 characters outside the BMP: 256 UTF-16 units
    for (int i = 0; i < 128; ++i) emoji256 += "\xF0\x9F\x98\x80";

    struct Case {
        const char* name;
        std::string title;
        bool stored;
    };
    // The limit is inclusive: 255 units are stored and 256 are not. An empty title is refused as
    // well, although the NOT NULL in the DDL would accept it.
    const std::vector<Case> cases = {
        {"255 characters", chars(255), true},
        {"256 characters", chars(256), false},
        {"256 UTF-16 units", emoji256, false},
        {"empty", "", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case its own keys, 01L1 with 01T1, then 01L2 with 01T2, so a row
        // stored by an earlier case cannot be mistaken for one of a refused case.
        const std::string listUlid = "01L" + std::to_string(++n);
        auto list = taskList(listUlid, utcAt(2025, 1, 1));
        list.set(&TaskListRow::title, c.title);
        // No list 01LIST exists, yet the task can be stored: the tasks table declares no foreign
        // key, so switching foreign_keys on does not tie a task to its list.
        auto item = task("01T" + std::to_string(n), "01LIST", utcAt(2025, 1, 1));
        item.set(&TaskRow::title, c.title);
        if (c.stored) {
            runTask(db.upsertTaskList(list));
            runTask(db.upsertTask(item));
            EXPECT_EQ(runTask(db.taskListByUlid(listUlid))->title, c.title);
            EXPECT_EQ(runTask(db.taskByUlid("01T" + std::to_string(n)))->title, c.title);
        } else {
            // Catches ValidationError alone. An error raised by SQLite itself would pass through
            // and fail the test, which is how the test tells a check made beforehand from a
            // constraint that failed during the insert.
            const auto expectRefused = [&](const std::function<void()>& store) {
                try {
                    store();
                    ADD_FAILURE() << "stored a title of " << c.name;
                } catch (const ValidationError& e) {
                    EXPECT_TRUE(e.names("title")) << e.what();
                }
            };
            expectRefused([&] { runTask(db.upsertTaskList(list)); });
            expectRefused([&] { runTask(db.upsertTask(item)); });
            // The exception alone does not prove that nothing was written, so both keys are looked
            // up afterwards.
            EXPECT_FALSE(runTask(db.taskListByUlid(listUlid)));
            EXPECT_FALSE(runTask(db.taskByUlid("01T" + std::to_string(n))));
        }
    }

    // A missing required column is named too.
    notes::TasksCompanion noList;
    // Everything required is set except the list. The title is a valid one on purpose, so that the
    // error has one column to name and the check that title is not named means something.
    noList.set(&TaskRow::ulid, "01TX").set(&TaskRow::title, "x")
        .set(&TaskRow::createdAt, DateTime::local(utcAt(2025, 1, 1)))
        .set(&TaskRow::updatedAt, DateTime::local(utcAt(2025, 1, 1)));
    try {
        runTask(db.upsertTask(noList));
        ADD_FAILURE() << "stored a task without its list";
    } catch (const ValidationError& e) {
        EXPECT_TRUE(e.names("task_list_ulid")) << e.what();
        EXPECT_FALSE(e.names("title"));
    }
    EXPECT_FALSE(runTask(db.taskByUlid("01TX")));
}

TEST_F(NotesSchema, DateTimesAreStoredAsLocalTimeWithTheirOffset) {
    AppDatabase db(":memory:");
    struct Case {
        const char* zone;
        Micros instant;
        std::string text;
    };
    // The text is the wall-clock time plus the offset in force at that instant: 08:30 UTC in
    // Berlin on 14 March is 09:30 +01:00. The fraction has three digits when the microseconds are
    // whole milliseconds (250000 gives .250) and six otherwise (.123456).
    const std::vector<Case> cases = {
        {"Europe/Berlin", utcAt(2025, 3, 14, 8, 30), "2025-03-14T09:30:00.000 +01:00"},
        // After the spring change the same zone is at +02:00.
        {"Europe/Berlin", utcAt(2025, 3, 30, 1, 0), "2025-03-30T03:00:00.000 +02:00"},
        {"Europe/Berlin", utcAt(2025, 7, 1, 10, 0, 5, 123456), "2025-07-01T12:00:05.123456 +02:00"},
        {"America/New_York", utcAt(2025, 1, 14, 14, 30, 0, 250000), "2025-01-14T09:30:00.250 -05:00"},
        {"Europe/London", utcAt(2025, 1, 14, 9, 30), "2025-01-14T09:30:00.000 +00:00"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Has to be in place before the row is built and written, because both the local DateTime
        // and its offset come from the current zone. It overrides the fixture's zone within this
        // iteration.
        PinnedZone pinned(c.zone);
        const std::string ulid = "01D" + std::to_string(++n);
        auto row = note(ulid, c.instant);
        runTask(db.upsertNote(row));
        // Reads the column with plain SQL, past the row mapping. A writer and a reader that were
        // wrong in the same way would still agree with each other in the checks below.
        EXPECT_EQ(storedText(db, "SELECT updated_at FROM notes WHERE ulid = ?", ulid), c.text);
        const auto read = runTask(db.noteByUlid(ulid));
        EXPECT_EQ(read->updatedAt, DateTime::local(c.instant));
        EXPECT_EQ(read->updatedAt.instant(), c.instant);
    }
}

TEST_F(NotesSchema, StoredTextsWithoutAnOffsetReadAsUtc) {
    AppDatabase db(":memory:");
    struct Case {
        const char* text;
        DateTime expected;
    };
    const std::vector<Case> cases = {
        {"2025-03-14T08:30:00.000Z", DateTime::utc(utcAt(2025, 3, 14, 8, 30))},
        {"2025-03-14T08:30:00.000", DateTime::utc(utcAt(2025, 3, 14, 8, 30))},
        {"2025-03-14T08:30:00.000123Z", DateTime::utc(utcAt(2025, 3, 14, 8, 30, 0, 123))},
        // An offset without its colon or minutes still counts, and reads as local time.
        {"2025-03-14T03:30:00-0500", DateTime::local(utcAt(2025, 3, 14, 8, 30))},
        {"2025-03-14T10:30:00 +02", DateTime::local(utcAt(2025, 3, 14, 8, 30))},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string ulid = "01Z" + std::to_string(++n);
        // Raw SQL, because an upsert would write the text in its own format and these spellings
        // would not reach the reader. The columns left out take their defaults from the DDL.
        exec(db, "INSERT INTO notes (ulid, created_at, updated_at) VALUES (?, ?, ?)",
             {ulid, std::string(c.text), std::string(c.text)});
        const auto row = runTask(db.noteByUlid(ulid));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->updatedAt, c.expected);
        // The UTC flag is compared by itself, so that the right instant in the wrong form fails
        // too. For instance 03:30 at -0500 is 08:30 UTC, but must come back as a local value.
        EXPECT_EQ(row->updatedAt.isUtc(), c.expected.isUtc());
    }
}

TEST_F(NotesSchema, AnOffsetThatIsNotWholeMinutesCannotBeWritten) {
    AppDatabase db(":memory:");
    auto row = note("01S", utcAt(2025, 1, 1));
    // 3630 seconds are 60 minutes and 30 seconds. The stored form has room for hours and minutes
    // only, so writing it would shift the instant by half a minute; the write is refused instead.
    row.set(&NoteRow::lastEditedAt, DateTime(utcAt(2025, 1, 1), std::chrono::seconds(3630)));
    EXPECT_ANY_THROW(runTask(db.upsertNote(row)));
    EXPECT_FALSE(runTask(db.noteByUlid("01S")));
}

TEST_F(NotesSchema, AnUpdateWritesOnlyThePresentFields) {
    AppDatabase db(":memory:");
    auto row = note("01U", utcAt(2025, 3, 14, 8));
    // Values that differ from the defaults, version 1 and a NULL title. If the update below reset
    // the fields it was not given, the comparison would reveal it.
    row.set(&NoteRow::version, 4).set(&NoteRow::title, "Kept");
    runTask(db.upsertNote(row));
    const auto before = *runTask(db.noteByUlid("01U"));

    notes::NotesCompanion onlyDirty;
    onlyDirty.set(&NoteRow::dirty, false);
    runTask(db.executor().write({"notes"}, [](SQLite::Database& c, const notes::NotesCompanion& change) {
        // The last argument holds the primary key value that selects the row. The companion itself
        // carries no ulid, as it has just the dirty flag set.
        platform::sql::update(c, change, {std::string("01U")});
    }, onlyDirty));

    // Starts from the row as read before the update, so every field other than dirty must come
    // back unchanged.
    auto expected = before;
    expected.dirty = false;
    EXPECT_EQ(*runTask(db.noteByUlid("01U")), expected);
}

TEST(NotesRows, TextFormNamesEveryFieldInOrder) {
    // This test does not use the fixture, so it pins the zone itself. Without it the +01:00 in the
    // expected text would depend on the machine.
    PinnedZone zone;
    notes::FriendRow row;
    row.id = 7;
    row.status = "accepted";
    row.direction = "outgoing";
    row.userUlid = "01U";
    row.userName = "Ann";
    row.username = "ann";
    row.createdAt = DateTime::local(utcAt(2025, 3, 14, 8, 30));
    EXPECT_EQ(row.toString(),
              "FriendRow(id: 7, status: accepted, direction: outgoing, userUlid: 01U, userName: Ann, username: ann, "
              "avatarUrl: null, createdAt: 2025-03-14T09:30:00.000 +01:00)");
    auto other = row;
    // Equal rows must have equal hashes. The reverse does not hold, so once avatarUrl differs only
    // the inequality of the rows is checked, not that of the hashes.
    EXPECT_EQ(std::hash<notes::FriendRow>()(other), std::hash<notes::FriendRow>()(row));
    other.avatarUrl = "https://example.test/a.png";
    EXPECT_NE(other, row);
}
