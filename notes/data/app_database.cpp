/*
 * Runs the notes app's look-ups, writes and live queries by handing functions to one
 * platform::sql::Database, which executes them on its worker thread. The file is opened through
 * openSchema at the first operation, so a refused file shows up as a failed task or watch, not as
 * a failed constructor. A write passes a list of the tables it changes and a live query the tables
 * it reads, and a shared name is what makes the query run again. Those lists have to stay in step
 * with the SQL behind them, or listeners keep showing old rows.
 */
#include "notes/data/app_database.h"

#include "notes/data/statements.h"
#include "platform/folders/folders.h"
#include "platform/sql/open_check.h"
#include "platform/sql/statements.h"
#include "platform/sql/sync_state.h"

namespace notes {

namespace sql = platform::sql;

namespace {

// Passed to the database as its opening step. The version check wraps the creation of the tables,
// so a file with another version is turned away before anything here touches its tables.
void openSchema(SQLite::Database& c) {
    // No upgrade steps: a file of any other version is refused.
    static const sql::Migration schema{
        AppDatabase::schemaVersion,
        [](SQLite::Database& db) {
            for (const sql::Table* table : tables::all) sql::createTable(db, *table);
        },
        {}};
    sql::openOrRefuse(c, AppDatabase::schemaVersion, [](SQLite::Database& db) {
        // Has to be read before migrate, which creates the notes table in a new file; asked
        // afterwards, the answer would be true for every file. ensureSyncState needs the
        // difference between a new file and one that already had tables.
        const bool existed = db.tableExists("notes");
        sql::migrate(db, schema);
        sql::ensureSyncState(db, existed);
    });
}

// One function for the four typed upserts: each turns its row into the general sql::Companion
// first, so the same pointer serves notes, lists, tasks and activities.
void upsertRow(SQLite::Database& c, const sql::Companion& row) { sql::upsert(c, row); }

}  // namespace

std::filesystem::path AppDatabase::standalonePath() {
    // The name is a plain const char*, so it becomes a std::string before the suffix can be added
    // with +.
    return platform::folders::documents() / (std::string(databaseName) + ".sqlite");
}

std::filesystem::path AppDatabase::workspacePath(const std::filesystem::path& dataDir) {
    return dataDir / workspaceFileName;
}

AppDatabase::AppDatabase() : AppDatabase(standalonePath().string()) {}

AppDatabase::AppDatabase(std::string path) : _db(std::move(path), &openSchema) {}

// The ULID is taken by value and moved on, because the statement runs on another thread and the
// caller's own string may be gone by then. The other look-ups do the same.
QCoro::Task<std::optional<NoteRow>> AppDatabase::noteByUlid(std::string ulid) {
    return _db.read(&statements::noteByUlid, std::move(ulid));
}

QCoro::Task<std::optional<TaskListRow>> AppDatabase::taskListByUlid(std::string ulid) {
    return _db.read(&statements::taskListByUlid, std::move(ulid));
}

QCoro::Task<std::optional<TaskRow>> AppDatabase::taskByUlid(std::string ulid) {
    return _db.read(&statements::taskByUlid, std::move(ulid));
}

QCoro::Task<std::optional<ActivityRow>> AppDatabase::activityByUlid(std::string ulid) {
    return _db.read(&statements::activityByUlid, std::move(ulid));
}

// The table name decides who hears of the write: naming notes re-runs watchNotes,
// watchAllLiveNotes and watchDirtyCount, while watchTasksIn stays quiet.
QCoro::Task<> AppDatabase::upsertNote(NotesCompanion row) {
    return _db.write({"notes"}, &upsertRow, sql::Companion(std::move(row)));
}

QCoro::Task<> AppDatabase::upsertTaskList(TaskListsCompanion row) {
    return _db.write({"task_lists"}, &upsertRow, sql::Companion(std::move(row)));
}

QCoro::Task<> AppDatabase::upsertTask(TasksCompanion row) {
    return _db.write({"tasks"}, &upsertRow, sql::Companion(std::move(row)));
}

QCoro::Task<> AppDatabase::upsertActivity(ActivitiesCompanion row) {
    return _db.write({"activities"}, &upsertRow, sql::Companion(std::move(row)));
}

QCoro::Task<> AppDatabase::purgeNote(std::string ulid) {
    return _db.write({"notes"}, &statements::purgeNote, std::move(ulid));
}

QCoro::Task<> AppDatabase::purgeTask(std::string ulid) {
    return _db.write({"tasks"}, &statements::purgeTask, std::move(ulid));
}

// Two tables change here, so this is a transaction rather than a single write, and both are named
// so that task watches and list watches alike run again.
QCoro::Task<> AppDatabase::purgeTaskList(std::string ulid) {
    return _db.transaction({"tasks", "task_lists"}, &statements::purgeTaskList, std::move(ulid));
}

// The version guards against changes made while the push was under way. If version 5 was pushed
// and the row now has version 6, nothing is deleted and the answer is false.
QCoro::Task<bool> AppDatabase::purgeSentNote(std::string ulid, std::int64_t version) {
    return _db.write({"notes"}, &statements::purgeSentNote, std::move(ulid), version);
}

QCoro::Task<bool> AppDatabase::purgeSentTask(std::string ulid, std::int64_t version) {
    return _db.write({"tasks"}, &statements::purgeSentTask, std::move(ulid), version);
}

QCoro::Task<bool> AppDatabase::purgeSentTaskList(std::string ulid, std::int64_t version) {
    return _db.transaction({"tasks", "task_lists"}, &statements::purgeSentTaskList, std::move(ulid), version);
}

QCoro::Task<> AppDatabase::replaceFriends(std::vector<FriendsCompanion> rows) {
    // The typed rows are converted here, before the call, because the function run in the
    // transaction works on general companions.
    std::vector<sql::Companion> records(rows.begin(), rows.end());
    return _db.transaction(
        {"friends"},
        [](SQLite::Database& c, const std::vector<sql::Companion>& all) {
            c.exec("DELETE FROM friends");
            // An empty list is valid input: the delete alone then leaves the table empty, and
            // there is nothing to insert.
            if (!all.empty()) sql::insertAll(c, all);
        },
        std::move(records));
}

QCoro::Task<PendingChanges> AppDatabase::pendingChanges() {
    // All four selects run inside one read, so the result is gathered in a single visit to the
    // worker. None of them filters out soft-deleted rows, since a deletion that is still dirty has
    // to be sent as well.
    return _db.read([](SQLite::Database& c) {
        PendingChanges out;
        out.notes = sql::query(c, tables::notes, "SELECT * FROM notes WHERE dirty = 1");
        out.lists = sql::query(c, tables::taskLists, "SELECT * FROM task_lists WHERE dirty = 1");
        out.tasks = sql::query(c, tables::tasks, "SELECT * FROM tasks WHERE dirty = 1");
        // Activities are chosen by ack_pending instead of dirty, as the acknowledgement is the
        // part of them that gets sent.
        out.acks = sql::query(c, tables::activities, "SELECT * FROM activities WHERE ack_pending = 1");
        return out;
    });
}

QCoro::Task<bool> AppDatabase::dropPendingNoteDelete(std::string ulid) {
    return _db.write({"notes"}, &statements::dropPendingNoteDelete, std::move(ulid));
}

// Although only the bookkeeping of the row changes, the table is still named: watchDirtyCount
// counts these flags and would otherwise keep showing the old number.
QCoro::Task<bool> AppDatabase::markNoteClean(std::string ulid, std::int64_t version) {
    return _db.write({"notes"}, &statements::markNoteClean, std::move(ulid), version);
}

QCoro::Task<bool> AppDatabase::markTaskListClean(std::string ulid, std::int64_t version) {
    return _db.write({"task_lists"}, &statements::markTaskListClean, std::move(ulid), version);
}

QCoro::Task<bool> AppDatabase::markTaskClean(std::string ulid, std::int64_t version) {
    return _db.write({"tasks"}, &statements::markTaskClean, std::move(ulid), version);
}

QCoro::Task<bool> AppDatabase::markAckClean(std::string ulid) {
    return _db.write({"activities"}, &statements::markAckClean, std::move(ulid));
}

QCoro::Task<std::optional<std::string>> AppDatabase::syncValue(std::string key) {
    return _db.read(&sql::readSyncState, std::move(key));
}

QCoro::Task<> AppDatabase::setSyncValue(std::string key, std::optional<std::string> value) {
    // No table is named, so storing a cursor or an owner wakes no live query.
    return _db.write({}, &sql::writeSyncState, std::move(key), std::move(value));
}

QCoro::Task<> AppDatabase::clearAll() {
    // The sync values are wiped too but have no name in this list, because no live query here
    // names a table for them. The five that are listed make each open watch on them emit again.
    return _db.transaction({"tasks", "task_lists", "notes", "activities", "friends"}, &statements::clearAll);
}

AppDatabase::Watch<std::vector<NoteRow>> AppDatabase::watchNotes(bool archived, Listener<std::vector<NoteRow>> onRows,
                                                                 ErrorListener onError) {
    // The flag is captured by value because the query runs again long after this call has
    // returned.
    return {_db, {"notes"}, [archived](SQLite::Database& c) { return statements::liveNotes(c, archived); },
            std::move(onRows), std::move(onError)};
}

AppDatabase::Watch<std::vector<NoteRow>> AppDatabase::watchAllLiveNotes(Listener<std::vector<NoteRow>> onRows,
                                                                        ErrorListener onError) {
    return {_db, {"notes"}, &statements::allLiveNotes, std::move(onRows), std::move(onError)};
}

AppDatabase::Watch<std::vector<TaskListRow>> AppDatabase::watchTaskLists(bool includeArchived,
                                                                         Listener<std::vector<TaskListRow>> onRows,
                                                                         ErrorListener onError) {
    return {_db, {"task_lists"},
            [includeArchived](SQLite::Database& c) { return statements::liveTaskLists(c, includeArchived); },
            std::move(onRows), std::move(onError)};
}

AppDatabase::Watch<std::vector<TaskRow>> AppDatabase::watchTasksIn(std::string taskListUlid,
                                                                   Listener<std::vector<TaskRow>> onRows,
                                                                   ErrorListener onError) {
    // The lambda owns the ULID and only lends it to the statement, so each later run still asks
    // for the same list.
    return {_db, {"tasks"},
            [ulid = std::move(taskListUlid)](SQLite::Database& c) { return statements::liveTasksIn(c, ulid); },
            std::move(onRows), std::move(onError)};
}

AppDatabase::Watch<std::vector<TaskRow>> AppDatabase::watchAllLiveTasks(Listener<std::vector<TaskRow>> onRows,
                                                                        ErrorListener onError) {
    return {_db, {"tasks"}, &statements::allLiveTasks, std::move(onRows), std::move(onError)};
}

AppDatabase::Watch<std::vector<TaskRow>> AppDatabase::watchReminders(Listener<std::vector<TaskRow>> onRows,
                                                                     ErrorListener onError) {
    return {_db, {"tasks"}, &statements::reminders, std::move(onRows), std::move(onError)};
}

AppDatabase::Watch<std::vector<ActivityRow>> AppDatabase::watchActivities(Listener<std::vector<ActivityRow>> onRows,
                                                                          ErrorListener onError) {
    // ActivityRepository::watch forwards to this, and its acknowledge names the same table, so an
    // acknowledgement brings the listener a fresh list.
    return {_db, {"activities"}, &statements::newestActivities, std::move(onRows), std::move(onError)};
}

AppDatabase::Watch<std::vector<FriendRow>> AppDatabase::watchFriends(Listener<std::vector<FriendRow>> onRows,
                                                                     ErrorListener onError) {
    return {_db, {"friends"}, &statements::allFriends, std::move(onRows), std::move(onError)};
}

AppDatabase::Watch<std::optional<std::string>> AppDatabase::readSyncValueOnce(std::string key,
                                                                             Listener<std::optional<std::string>> onValue,
                                                                             ErrorListener onError) {
    // The empty table list is what makes this a single read: no write can match it. A later
    // setSyncValue for the same key is therefore not reported here.
    return {_db, {}, [key](SQLite::Database& c) { return sql::readSyncState(c, key); }, std::move(onValue),
            std::move(onError)};
}

AppDatabase::Watch<std::int64_t> AppDatabase::watchDirtyCount(Listener<std::int64_t> onCount, ErrorListener onError) {
    // The count spans four tables, so all four are listed. Leaving one out would let the number go
    // stale after edits to that table alone.
    return {_db, {"notes", "task_lists", "tasks", "activities"}, &statements::dirtyCount, std::move(onCount),
            std::move(onError)};
}

}  // namespace notes
