/*
 * Exercises the notes database through its public operations on an in-memory SQLite database that
 * is new for each test. Rows are built as partial records, written by upserts, replacements or raw
 * transactions, then read back by ulid, by direct SQL or through watches. A watch delivers a first
 * result after it is opened and another after a commit that touches its tables; a Recorder
 * collects these, and tests wait for them before comparing. The sync side is covered too: which
 * rows count as unsent, and when a pushed row may be marked clean.
 */
#include <string>
#include <variant>
#include <vector>

#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include "notes/data/app_database.h"
#include "notes/data/statements.h"
#include "notes_db_support.h"
#include "platform/sql/errors.h"

using namespace notestest;
using notes::ActivityRow;
using notes::AppDatabase;
using notes::FriendRow;
using notes::NoteRow;
using notes::TaskListRow;
using notes::TaskRow;

namespace {

// Keeps the order of the rows, so comparing the result with a list checks the sorting as well as
// the content.
template <class R>
std::vector<std::string> ulidsOf(const std::vector<R>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.ulid);
    return out;
}

std::vector<std::string> namesOf(const std::vector<FriendRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.userName);
    return out;
}

class NotesDatabase : public ::testing::Test {
protected:
    // Declared first, so it is constructed before gone is computed as a local time and destroyed
    // after db.
    PinnedZone zone;
    AppDatabase db{":memory:"};
    // The deletion time given to trashed rows. Its value plays no part in the checks; being set is
    // what marks a row as trashed.
    const DateTime gone = DateTime::local(utcAt(2025, 3, 15));
};

}  // namespace

// An upsert record has three states for a field: absent keeps the stored value, a present value
// replaces it, and a present null clears it.
TEST_F(NotesDatabase, UpsertInsertsThenChangesOnlyThePresentFields) {
    auto first = note("01N", utcAt(2025, 3, 14, 8));
    first.set(&NoteRow::title, "Groceries").set(&NoteRow::color, "blue");
    runTask(db.upsertNote(first));

    // A pull brings the server's copy: no title field, so the stored title stays.
    auto pulled = note("01N", utcAt(2025, 3, 14, 9));
    pulled.set(&NoteRow::dirty, false).set(&NoteRow::color, "green");
    runTask(db.upsertNote(pulled));
    auto row = *runTask(db.noteByUlid("01N"));
    EXPECT_EQ(row.title, "Groceries");
    EXPECT_EQ(row.color, "green");
    EXPECT_FALSE(row.dirty);
    EXPECT_EQ(row.updatedAt, DateTime::local(utcAt(2025, 3, 14, 9)));

    // A present null clears it.
    pulled.setNull(&NoteRow::title);
    runTask(db.upsertNote(pulled));
    EXPECT_FALSE(runTask(db.noteByUlid("01N"))->title);

    // Each upsert is validated as an insert, also when the row exists.
    notes::NotesCompanion partial;
    partial.set(&NoteRow::ulid, "01N").set(&NoteRow::color, "red");
    EXPECT_THROW(runTask(db.upsertNote(partial)), platform::sql::ValidationError);
    // The refused record carried "red", so "green" shows that nothing of it was written.
    EXPECT_EQ(runTask(db.noteByUlid("01N"))->color, "green");
}

// The list gets a live, a trashed and a clean task, since a delete that filtered on either state
// would leave one behind. 01T4 in the other list must survive.
TEST_F(NotesDatabase, PurgeTaskListTakesAllItsTasksAndNothingElse) {
    runTask(db.upsertTaskList(taskList("01LA", utcAt(2025, 1, 1))));
    runTask(db.upsertTaskList(taskList("01LB", utcAt(2025, 1, 1))));
    runTask(db.upsertTask(task("01T1", "01LA", utcAt(2025, 1, 1))));
    auto trashed = task("01T2", "01LA", utcAt(2025, 1, 2));
    trashed.set(&TaskRow::deletedAt, gone);
    runTask(db.upsertTask(trashed));
    auto clean = task("01T3", "01LA", utcAt(2025, 1, 3));
    clean.set(&TaskRow::dirty, false);
    runTask(db.upsertTask(clean));
    runTask(db.upsertTask(task("01T4", "01LB", utcAt(2025, 1, 4))));

    Recorder<std::vector<TaskRow>> live;
    // The watch calls back into the recorder, so the recorder is declared before it and destroyed
    // after it.
    auto watch = db.watchAllLiveTasks(live.onValue());
    // The first result has to arrive before the purge. Otherwise the first run could already see
    // the purged tables and a second emission might not come.
    ASSERT_TRUE(live.waitFor(1));

    runTask(db.purgeTaskList("01LA"));
    EXPECT_FALSE(runTask(db.taskListByUlid("01LA")));
    for (const char* ulid : {"01T1", "01T2", "01T3"}) EXPECT_FALSE(runTask(db.taskByUlid(ulid))) << ulid;
    EXPECT_TRUE(runTask(db.taskListByUlid("01LB")));
    EXPECT_TRUE(runTask(db.taskByUlid("01T4")));
    // The task watch heard of it.
    ASSERT_TRUE(live.waitFor(2));
    EXPECT_EQ(ulidsOf(live.last()), std::vector<std::string>{"01T4"});

    // Purging what is not there is no error.
    runTask(db.purgeTaskList("01NONE"));
    runTask(db.purgeNote("01NONE"));
    runTask(db.purgeTask("01NONE"));
}

// Replacing friends deletes the old rows and writes the new ones as one unit, so a failure part
// way must bring the old rows back.
TEST_F(NotesDatabase, ReplaceFriendsIsAllOrNothing) {
    runTask(db.replaceFriends({friendRow(1, "accepted", "Ann"), friendRow(2, "pending", "Bob")}));

    struct Case {
        const char* name;
        std::vector<notes::FriendsCompanion> rows;
    };
    notes::FriendsCompanion noName = friendRow(5, "accepted", "Eve");
    // Removes the field from the record altogether, which differs from setting it to null.
    noName.unset(&FriendRow::userName);
    // In both cases the bad row comes second, after a valid one. A replacement that was not atomic
    // could leave Cy or Dan behind, or an empty table.
    const std::vector<Case> failing = {
        {"two entries with one id", {friendRow(3, "accepted", "Cy"), friendRow(3, "pending", "Dee")}},
        {"a required field missing", {friendRow(4, "accepted", "Dan"), noName}},
    };
    for (const auto& c : failing) {
        SCOPED_TRACE(c.name);
        EXPECT_ANY_THROW(runTask(db.replaceFriends(c.rows)));
        // Reads the table with its own SQL, ordered by id, so the check does not depend on the
        // sorting of the friends watch.
        const auto rows = runTask(db.executor().read([](SQLite::Database& c) {
            return platform::sql::query(c, notes::tables::friends, "SELECT * FROM friends ORDER BY id");
        }));
        EXPECT_EQ(namesOf(rows), (std::vector<std::string>{"Ann", "Bob"}));
    }

    // An empty list is valid input and means that no friends are left.
    runTask(db.replaceFriends({}));
    EXPECT_EQ(runTask(db.executor().read([](SQLite::Database& c) {
                  return c.execAndGet("SELECT COUNT(*) FROM friends").getInt();
              })),
              0);
}

// A trashed row that is still dirty must be listed, or the server would not learn of the deletion.
// Activities go by ackPending instead, so 01AQUIET stays out.
TEST_F(NotesDatabase, PendingChangesListsEveryUnsentRowTrashedOnesToo) {
    runTask(db.upsertNote(note("01NDIRTY", utcAt(2025, 1, 1))));
    auto trashedNote = note("01NTRASH", utcAt(2025, 1, 1));
    trashedNote.set(&NoteRow::deletedAt, gone);
    runTask(db.upsertNote(trashedNote));
    auto cleanNote = note("01NCLEAN", utcAt(2025, 1, 1));
    cleanNote.set(&NoteRow::dirty, false);
    runTask(db.upsertNote(cleanNote));
    runTask(db.upsertTaskList(taskList("01L", utcAt(2025, 1, 1))));
    auto cleanTask = task("01TCLEAN", "01L", utcAt(2025, 1, 1));
    cleanTask.set(&TaskRow::dirty, false);
    runTask(db.upsertTask(cleanTask));
    runTask(db.upsertTask(task("01TDIRTY", "01L", utcAt(2025, 1, 1))));
    auto acked = activity("01AACK", "task.completed", utcAt(2025, 1, 1));
    acked.set(&ActivityRow::ackPending, true);
    runTask(db.upsertActivity(acked));
    runTask(db.upsertActivity(activity("01AQUIET", "task.completed", utcAt(2025, 1, 1))));

    const auto pending = runTask(db.pendingChanges());
    auto notesSeen = ulidsOf(pending.notes);
    // Both notes carry the same time, so the test sorts them itself and makes no claim about the
    // order they come in.
    std::sort(notesSeen.begin(), notesSeen.end());
    EXPECT_EQ(notesSeen, (std::vector<std::string>{"01NDIRTY", "01NTRASH"}));
    EXPECT_EQ(ulidsOf(pending.lists), std::vector<std::string>{"01L"});
    EXPECT_EQ(ulidsOf(pending.tasks), std::vector<std::string>{"01TDIRTY"});
    EXPECT_EQ(ulidsOf(pending.acks), std::vector<std::string>{"01AACK"});
}

TEST_F(NotesDatabase, MarkCleanClearsItsFlagsOnlyAtThePushedVersion) {
    runTask(db.upsertTaskList(taskList("01L", utcAt(2025, 1, 1))));
    auto ticked = task("01T", "01L", utcAt(2025, 1, 1));
    // The stored version is 3. Marking clean with version 2 matches no row, returns false and
    // leaves both flags; with 3 it clears dirty and pendingCompletion together.
    ticked.set(&TaskRow::pendingCompletion, "complete").set(&TaskRow::version, 3);
    runTask(db.upsertTask(ticked));
    auto edited = note("01N", utcAt(2025, 1, 1));
    edited.set(&NoteRow::version, 2);
    runTask(db.upsertNote(edited));

    // An edit landed during the push: the row is at version 4, the push sent 3.
    EXPECT_FALSE(runTask(db.markTaskClean("01T", 2)));
    // From here on this local hides the task() helper, so the rest of the test cannot build task
    // rows with it.
    auto task = *runTask(db.taskByUlid("01T"));
    EXPECT_TRUE(task.dirty);
    EXPECT_EQ(task.pendingCompletion, "complete");

    EXPECT_TRUE(runTask(db.markTaskClean("01T", 3)));
    task = *runTask(db.taskByUlid("01T"));
    EXPECT_FALSE(task.dirty);
    EXPECT_FALSE(task.pendingCompletion);
    EXPECT_EQ(task.version, 3);

    const auto before = *runTask(db.noteByUlid("01N"));
    EXPECT_TRUE(runTask(db.markNoteClean("01N", 2)));
    // The whole row is compared with the earlier copy, differing in dirty alone, so a change to
    // another column would show.
    auto expected = before;
    expected.dirty = false;  // version and updated_at stay
    EXPECT_EQ(*runTask(db.noteByUlid("01N")), expected);

    // The list is at version 1, as the second call shows, so naming version 2 must leave it dirty.
    EXPECT_FALSE(runTask(db.markTaskListClean("01L", 2)));
    EXPECT_TRUE(runTask(db.taskListByUlid("01L"))->dirty);
    EXPECT_TRUE(runTask(db.markTaskListClean("01L", 1)));
    EXPECT_FALSE(runTask(db.taskListByUlid("01L"))->dirty);

    auto acked = activity("01A", "note.shared", utcAt(2025, 1, 1));
    acked.set(&ActivityRow::ackPending, true);
    runTask(db.upsertActivity(acked));
    // Acknowledgements are cleared by ulid alone; no version is passed for them.
    EXPECT_TRUE(runTask(db.markAckClean("01A")));
    EXPECT_FALSE(runTask(db.activityByUlid("01A"))->ackPending);

    // A row that is gone is no error.
    EXPECT_FALSE(runTask(db.markNoteClean("01NONE", 1)));
}

TEST_F(NotesDatabase, NoteWatchesHideTrashAndFollowArchiveAndPinOrder) {
    // Writes one note with its three flags spelled out, so that each row below differs from the
    // others only in what the watches sort or filter by.
    const auto put = [this](const char* ulid, Micros updated, bool pinned, bool archived, bool trashed) {
        auto row = note(ulid, updated);
        row.set(&NoteRow::pinned, pinned).set(&NoteRow::archived, archived);
        if (trashed) row.set(&NoteRow::deletedAt, gone);
        runTask(db.upsertNote(row));
    };
    // The pinned note is the oldest and the trashed one the newest. Sorting by time alone would
    // put 01OLDPIN last, and a leaked trashed row would come ahead of 01NEW.
    put("01OLDPIN", utcAt(2025, 1, 1), true, false, false);
    put("01NEW", utcAt(2025, 3, 1), false, false, false);
    put("01MID", utcAt(2025, 2, 1), false, false, false);
    put("01ARCH", utcAt(2025, 2, 15), false, true, false);
    put("01TRASH", utcAt(2025, 3, 2), false, false, true);

    Recorder<std::vector<NoteRow>> active, archived, all;
    auto w1 = db.watchNotes(false, active.onValue());
    auto w2 = db.watchNotes(true, archived.onValue());
    auto w3 = db.watchAllLiveNotes(all.onValue());
    ASSERT_TRUE(active.waitFor(1) && archived.waitFor(1) && all.waitFor(1));
    EXPECT_EQ(ulidsOf(active.last()), (std::vector<std::string>{"01OLDPIN", "01NEW", "01MID"}));
    EXPECT_EQ(ulidsOf(archived.last()), std::vector<std::string>{"01ARCH"});
    // This watch takes archived notes in and ignores pins: the order is purely newest first, from
    // 1 March through 15 and 1 February to 1 January.
    EXPECT_EQ(ulidsOf(all.last()), (std::vector<std::string>{"01NEW", "01ARCH", "01MID", "01OLDPIN"}));
    // Hidden from the watches, yet still found by ulid.
    EXPECT_TRUE(runTask(db.noteByUlid("01TRASH")));

    // Every committed write re-runs them, also when nothing they show changed.
    runTask(db.markNoteClean("01TRASH", 1));
    ASSERT_TRUE(active.waitFor(2));
    // The write touched only the trashed note, so the second result repeats the first.
    EXPECT_EQ(active.emissions[1], active.emissions[0]);
}

TEST_F(NotesDatabase, ListAndTaskWatchesFilterAndOrder) {
    // The archived list lies between the other two in time. When archived lists are included it
    // has to appear in the middle, not at the end.
    auto archivedList = taskList("01LARCH", utcAt(2025, 2, 1));
    archivedList.set(&TaskListRow::archived, true);
    runTask(db.upsertTaskList(archivedList));
    runTask(db.upsertTaskList(taskList("01LOLD", utcAt(2025, 1, 1))));
    runTask(db.upsertTaskList(taskList("01LNEW", utcAt(2025, 3, 1))));
    auto trashedList = taskList("01LTRASH", utcAt(2025, 3, 2));
    trashedList.set(&TaskListRow::deletedAt, gone);
    runTask(db.upsertTaskList(trashedList));

    // Position first, then creation; completed tasks stay; trashed ones go.
    const auto put = [this](const char* ulid, const char* list, std::int64_t position, Micros created,
                            std::optional<Micros> reminder, bool completed, bool trashed) {
        auto row = task(ulid, list, created);
        row.set(&TaskRow::position, position);
        if (reminder) row.set(&TaskRow::reminderAt, DateTime::local(*reminder));
        if (completed) row.set(&TaskRow::completedAt, DateTime::local(created));
        if (trashed) row.set(&TaskRow::deletedAt, gone);
        runTask(db.upsertTask(row));
    };
    // 01TB and 01TA share position 1, and the one created later is inserted first, so insertion
    // order cannot pass for creation order.
    put("01TB", "01LOLD", 1, utcAt(2025, 1, 3), utcAt(2025, 4, 2), false, false);
    put("01TA", "01LOLD", 1, utcAt(2025, 1, 2), std::nullopt, true, false);
    put("01TC", "01LOLD", 0, utcAt(2025, 1, 4), utcAt(2025, 4, 1), true, false);
    // Has the earliest reminder of all but is trashed, so it would head the reminder list if the
    // filter failed.
    put("01TX", "01LOLD", 2, utcAt(2025, 1, 1), utcAt(2025, 3, 1), false, true);
    put("01TO", "01LNEW", 0, utcAt(2025, 1, 5), std::nullopt, false, false);

    Recorder<std::vector<TaskListRow>> mine, withArchived;
    Recorder<std::vector<TaskRow>> inList, allTasks, reminders;
    auto w1 = db.watchTaskLists(false, mine.onValue());
    auto w2 = db.watchTaskLists(true, withArchived.onValue());
    auto w3 = db.watchTasksIn("01LOLD", inList.onValue());
    auto w4 = db.watchAllLiveTasks(allTasks.onValue());
    auto w5 = db.watchReminders(reminders.onValue());
    ASSERT_TRUE(mine.waitFor(1) && withArchived.waitFor(1) && inList.waitFor(1) && allTasks.waitFor(1) &&
                reminders.waitFor(1));
    EXPECT_EQ(ulidsOf(mine.last()), (std::vector<std::string>{"01LNEW", "01LOLD"}));
    EXPECT_EQ(ulidsOf(withArchived.last()), (std::vector<std::string>{"01LNEW", "01LARCH", "01LOLD"}));
    // 01TC leads with position 0. At position 1 the creation time decides: 01TA of 2 January comes
    // before 01TB of 3 January.
    EXPECT_EQ(ulidsOf(inList.last()), (std::vector<std::string>{"01TC", "01TA", "01TB"}));
    // Position plays no part across lists: 01TC and 01TO have position 0 and still come last.
    EXPECT_EQ(ulidsOf(allTasks.last()), (std::vector<std::string>{"01TA", "01TB", "01TC", "01TO"}));
    // Ordered by reminder time, 1 April before 2 April. The completed 01TC is included; 01TA has
    // no reminder and stays out.
    EXPECT_EQ(ulidsOf(reminders.last()), (std::vector<std::string>{"01TC", "01TB"}));
}

TEST_F(NotesDatabase, ActivitiesShowTheNewest200AndFriendsSortByStatusThenName) {
    // Inserts all 250 rows in one transaction, naming the table it changes.
    runTask(db.executor().transaction({"activities"}, [](SQLite::Database& c) {
        for (int i = 0; i < 250; ++i) {
            // Starting at 1000 keeps the numbers four digits wide, so the ulids sort as text in
            // the same order as their times.
            auto row = activity("01A" + std::to_string(1000 + i), "note.updated",
                                utcAt(2025, 1, 1) + std::chrono::minutes(i));
            platform::sql::insert(c, row);
        }
    }));
    runTask(db.replaceFriends({friendRow(1, "pending", "Ann"), friendRow(2, "accepted", "Zoe"),
                               friendRow(3, "accepted", "Bob")}));

    Recorder<std::vector<ActivityRow>> feed;
    Recorder<std::vector<FriendRow>> friends;
    auto w1 = db.watchActivities(feed.onValue());
    auto w2 = db.watchFriends(friends.onValue());
    ASSERT_TRUE(feed.waitFor(1) && friends.waitFor(1));
    ASSERT_EQ(feed.last().size(), 200u);
    // The newest row is i = 249, hence 01A1249. The 200 newest run down to i = 50, hence 01A1050,
    // and the oldest 50 are cut off.
    EXPECT_EQ(feed.last().front().ulid, "01A1249");
    EXPECT_EQ(feed.last().back().ulid, "01A1050");
    // Accepted friends come before pending ones, by name within each status. By name or id alone,
    // Ann would be first.
    EXPECT_EQ(namesOf(friends.last()), (std::vector<std::string>{"Bob", "Zoe", "Ann"}));
}

// The expected 3 is made up of the dirty list, the trashed but dirty task and the activity
// awaiting its acknowledgement. The clean note adds nothing.
TEST_F(NotesDatabase, DirtyCountAddsUnsentRowsAndIgnoresFriends) {
    Recorder<std::int64_t> count;
    auto watch = db.watchDirtyCount(count.onValue());
    ASSERT_TRUE(count.waitFor(1));
    EXPECT_EQ(count.last(), 0);

    runTask(db.upsertTaskList(taskList("01L", utcAt(2025, 1, 1))));
    auto trashed = task("01T", "01L", utcAt(2025, 1, 1));
    trashed.set(&TaskRow::deletedAt, gone);
    runTask(db.upsertTask(trashed));
    auto acked = activity("01A", "task.completed", utcAt(2025, 1, 1));
    acked.set(&ActivityRow::ackPending, true);
    runTask(db.upsertActivity(acked));
    auto clean = note("01N", utcAt(2025, 1, 1));
    clean.set(&NoteRow::dirty, false);
    runTask(db.upsertNote(clean));
    roundTrip(db);
    // Several commits lead up to this value and may each emit, so the test polls for the value and
    // does not count emissions.
    ASSERT_TRUE(testkit::waitUntil([&] { return count.last() == 3; })) << count.last();

    // Friends have no part in the count, so replacing them must not make the watch emit. The round
    // trip gives an unwanted emission the chance to arrive before the sizes are compared.
    const auto emitted = count.emissions.size();
    runTask(db.replaceFriends({friendRow(1, "accepted", "Ann")}));
    roundTrip(db);
    EXPECT_EQ(count.emissions.size(), emitted);

    runTask(db.clearAll());
    // Exactly one more emission than before is needed, because the friends write added none.
    ASSERT_TRUE(count.waitFor(emitted + 1));
    EXPECT_EQ(count.last(), 0);
    // The tables stay and take new rows.
    runTask(db.upsertNote(note("01N2", utcAt(2025, 1, 1))));
    EXPECT_TRUE(runTask(db.noteByUlid("01N2")));
    // Clearing reaches the friends table as well, though it does not belong to the dirty count.
    EXPECT_TRUE(runTask(db.executor().read([](SQLite::Database& c) {
        return c.execAndGet("SELECT COUNT(*) FROM friends").getInt() == 0;
    })));
}

TEST_F(NotesDatabase, AFailingWatchReportsToItsListener) {
    runTask(db.upsertNote(note("01N", utcAt(2025, 1, 1))));
    // Raw SQL is used to store a text that cannot be read back as a time, so the query itself
    // works and the mapping of its row fails.
    exec(db, "UPDATE notes SET updated_at = 'not a time' WHERE ulid = '01N'");
    Recorder<std::vector<NoteRow>> rows;
    auto watch = db.watchNotes(false, rows.onValue(), rows.onError());
    ASSERT_TRUE(testkit::waitUntil([&] { return !rows.errors.empty(); }));
    // The listener receives an exception pointer; rethrowing it is how its type can be checked.
    EXPECT_THROW(std::rethrow_exception(rows.errors.front()), platform::sql::MappingError);
    // A failed run delivers no rows at all, not even an empty list that could be taken for a
    // database without notes.
    EXPECT_TRUE(rows.emissions.empty());
}

// Upserts on the worker reuse kept statements: whatever the order of tables and column
// sets, a row keeps the columns a record leaves absent and gets those it brings.
TEST_F(NotesDatabase, KeptUpsertsWriteEachRecordsOwnColumns) {
    using notes::ActivitiesCompanion;
    using notes::NotesCompanion;
    using Record = std::variant<NotesCompanion, ActivitiesCompanion>;
    // One time for all records, so they differ only in the columns under test.
    const auto at = utcAt(2025, 2, 1);
    // The first column set: title and color are present, pinned is absent.
    auto titled = [&](const std::string& ulid, const char* title, const char* color) {
        NotesCompanion c = note(ulid, at);
        c.set(&NoteRow::title, std::optional<std::string>(title)).set(&NoteRow::color, std::string(color));
        return c;
    };
    // The second column set: color and pinned are present and title is absent, so the stored title
    // has to survive.
    auto untitled = [&](const std::string& ulid, const char* color, bool pinned) {
        NotesCompanion c = note(ulid, at);
        c.set(&NoteRow::color, std::string(color)).set(&NoteRow::pinned, pinned);
        return c;
    };
    // Followed through for 01NB: "Two" and blue, then "Two again" and black, then yellow without a
    // title. It must end as "Two again" and yellow; a value left over from another record's
    // statement would show up here.
    const std::vector<Record> records = {
        titled("01NA", "One", "red"),
        titled("01NB", "Two", "blue"),        // the same columns: the statement is reused
        untitled("01NA", "green", true),      // other columns: A keeps its title
        activity("01A1", "shared", at),       // another table in between
        untitled("01NC", "default", false),   // a new row without a title
        titled("01NB", "Two again", "black"),  // back to the first column set
        untitled("01NB", "yellow", false),
    };
    // Runs all records in one transaction, so they reach the same connection one after another in
    // the given order.
    auto write = [](AppDatabase& target, const std::vector<Record>& all) {
        runTask(target.executor().transaction(
            {"notes", "activities"},
            [](SQLite::Database& c, const std::vector<Record>& rows) {
                for (const auto& row : rows) {
                    // Picks the upsert for the type the variant holds, so notes and activities
                    // alternate within one loop.
                    std::visit([&](const auto& record) { platform::sql::upsert(c, record); }, row);
                }
            },
            all));
    };
    write(db, records);
    // Six note records name three ulids, so three rows prove that repeated ulids updated their row
    // and added no second one.
    ASSERT_EQ(runTask(db.executor().read([](SQLite::Database& c) { return notes::statements::allLiveNotes(c); })).size(),
              3u);
    const auto a = runTask(db.noteByUlid("01NA"));
    EXPECT_EQ(a->title, std::optional<std::string>("One"));
    EXPECT_EQ(a->color, "green");
    EXPECT_TRUE(a->pinned);
    const auto b = runTask(db.noteByUlid("01NB"));
    EXPECT_EQ(b->title, std::optional<std::string>("Two again"));
    EXPECT_EQ(b->color, "yellow");
    // A new row whose record has no title must have none, although earlier statements bound one.
    EXPECT_FALSE(runTask(db.noteByUlid("01NC"))->title);
    EXPECT_EQ(runTask(db.activityByUlid("01A1"))->verb, "shared");

    // A record that cannot be inserted is refused before any SQL.
    NotesCompanion partial;
    partial.set(&NoteRow::ulid, std::string("01ND"));
    // The record has only a ulid, so the required fields are missing. The error leaves the
    // transaction and reaches the caller, and no row is added.
    EXPECT_THROW(write(db, {Record(partial)}), platform::sql::ValidationError);
    EXPECT_FALSE(runTask(db.noteByUlid("01ND")));
}
