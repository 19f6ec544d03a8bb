/*
 * Holds the SQL for the local notes tables: lookups and lists return typed rows through query and
 * queryOne, and most changes go through run, whose row count tells the caller whether the
 * condition matched. Deleting has two stages: a row with deleted_at set is hidden from the live
 * lists but still found by ulid, and a purge removes it. The dirty, ack_pending and version
 * columns tie the rows to the sync, so a change to a WHERE clause here can lose an unsent edit.
 */
#include "notes/data/statements.h"

#include <SQLiteCpp/Statement.h>

#include "platform/sql/statements.h"
#include "platform/sql/sync_state.h"

namespace notes::statements {

using platform::sql::query;
using platform::sql::queryOne;
using platform::sql::Value;

namespace {

// Values bind to the question marks in order. The result is the number of rows the WHERE clause
// matched, since SQLite counts a matched row even when its values stay the same.
int run(SQLite::Database& db, const char* sql, const std::vector<Value>& params) {
    SQLite::Statement statement(db, sql);
    platform::sql::bindAll(statement, params);
    return statement.exec();
}

}  // namespace

// Like the other lookups by ulid, this does not look at deleted_at, so a trashed row is returned
// too.
std::optional<NoteRow> noteByUlid(SQLite::Database& db, const std::string& ulid) {
    return queryOne(db, tables::notes, "SELECT * FROM notes WHERE ulid = ?", {ulid});
}

std::optional<TaskListRow> taskListByUlid(SQLite::Database& db, const std::string& ulid) {
    return queryOne(db, tables::taskLists, "SELECT * FROM task_lists WHERE ulid = ?", {ulid});
}

std::optional<TaskRow> taskByUlid(SQLite::Database& db, const std::string& ulid) {
    return queryOne(db, tables::tasks, "SELECT * FROM tasks WHERE ulid = ?", {ulid});
}

std::optional<ActivityRow> activityByUlid(SQLite::Database& db, const std::string& ulid) {
    return queryOne(db, tables::activities, "SELECT * FROM activities WHERE ulid = ?", {ulid});
}

// Date-time columns order by their stored text.
std::vector<NoteRow> liveNotes(SQLite::Database& db, bool archived) {
    // Pinned notes come first, and each group is ordered by its latest update.
    return query(db, tables::notes,
                 "SELECT * FROM notes WHERE deleted_at IS NULL AND archived = ? "
                 "ORDER BY pinned DESC, updated_at DESC",
                 {archived});
}

std::vector<NoteRow> allLiveNotes(SQLite::Database& db) {
    return query(db, tables::notes, "SELECT * FROM notes WHERE deleted_at IS NULL ORDER BY updated_at DESC");
}

std::vector<TaskListRow> liveTaskLists(SQLite::Database& db, bool includeArchived) {
    if (includeArchived) {
        return query(db, tables::taskLists,
                     "SELECT * FROM task_lists WHERE deleted_at IS NULL ORDER BY updated_at DESC");
    }
    return query(db, tables::taskLists,
                 "SELECT * FROM task_lists WHERE deleted_at IS NULL AND archived = 0 ORDER BY updated_at DESC");
}

std::vector<TaskRow> liveTasksIn(SQLite::Database& db, const std::string& taskListUlid) {
    // Tasks sharing a position fall back to their creation order.
    return query(db, tables::tasks,
                 "SELECT * FROM tasks WHERE deleted_at IS NULL AND task_list_ulid = ? "
                 "ORDER BY position ASC, created_at ASC",
                 {taskListUlid});
}

std::vector<TaskRow> allLiveTasks(SQLite::Database& db) {
    return query(db, tables::tasks, "SELECT * FROM tasks WHERE deleted_at IS NULL ORDER BY created_at ASC");
}

std::vector<TaskRow> reminders(SQLite::Database& db) {
    // No clock is consulted, so reminders already past are returned as well.
    return query(db, tables::tasks,
                 "SELECT * FROM tasks WHERE deleted_at IS NULL AND reminder_at IS NOT NULL ORDER BY reminder_at ASC");
}

std::vector<ActivityRow> newestActivities(SQLite::Database& db) {
    return query(db, tables::activities, "SELECT * FROM activities ORDER BY created_at DESC LIMIT 200");
}

std::vector<FriendRow> allFriends(SQLite::Database& db) {
    return query(db, tables::friends, "SELECT * FROM friends ORDER BY status ASC, user_name ASC");
}

// Trashed rows count while they are dirty, because their delete still has to be sent. With 2
// notes, no lists, 1 task and 1 acknowledgement waiting, the answer is 4.
std::int64_t dirtyCount(SQLite::Database& db) {
    // One statement for the four counts, so a write re-runs one query rather than four.
    return db
        .execAndGet("SELECT (SELECT COUNT(*) FROM notes WHERE dirty = 1) + "
                    "(SELECT COUNT(*) FROM task_lists WHERE dirty = 1) + "
                    "(SELECT COUNT(*) FROM tasks WHERE dirty = 1) + "
                    "(SELECT COUNT(*) FROM activities WHERE ack_pending = 1) AS n")
        .getInt64();
}

std::optional<std::int64_t> maxPosition(SQLite::Database& db, const std::string& taskListUlid) {
    SQLite::Statement statement(db, "SELECT MAX(position) FROM tasks WHERE task_list_ulid = ?");
    statement.bind(1, taskListUlid);
    // An aggregate without GROUP BY yields one row even for an empty list, so the step needs no
    // check. MAX is then NULL, which keeps "no tasks" apart from a largest position of 0.
    statement.executeStep();
    if (statement.getColumn(0).isNull()) return std::nullopt;
    return statement.getColumn(0).getInt64();
}

// The version guard keeps a change made while the row was being pushed: that change
// raised the version, so the row stays dirty for the next push.
bool markNoteClean(SQLite::Database& db, const std::string& ulid, std::int64_t version) {
    // A note pushed at version 3 and edited to 4 meanwhile matches no row, so this answers false
    // and the note stays dirty.
    return run(db, "UPDATE notes SET dirty = 0 WHERE ulid = ? AND version = ?", {ulid, version}) > 0;
}

bool markTaskListClean(SQLite::Database& db, const std::string& ulid, std::int64_t version) {
    return run(db, "UPDATE task_lists SET dirty = 0 WHERE ulid = ? AND version = ?", {ulid, version}) > 0;
}

bool markTaskClean(SQLite::Database& db, const std::string& ulid, std::int64_t version) {
    // The pending completion is cleared in the same guarded update, so one set during the push
    // survives along with the dirty flag.
    return run(db, "UPDATE tasks SET dirty = 0, pending_completion = NULL WHERE ulid = ? AND version = ?",
               {ulid, version}) > 0;
}

// Raising the version from 5 to 6 makes a later purgeSentNote for version 5 match nothing. A live
// or clean note is left alone.
bool dropPendingNoteDelete(SQLite::Database& db, const std::string& ulid) {
    return run(db,
               "UPDATE notes SET dirty = 0, deleted_at = NULL, version = version + 1 "
               "WHERE ulid = ? AND dirty = 1 AND deleted_at IS NOT NULL",
               {ulid}) > 0;
}

// There is no version guard here: the answer is true whenever the row exists, even if its flag was
// already clear.
bool markAckClean(SQLite::Database& db, const std::string& ulid) {
    return run(db, "UPDATE activities SET ack_pending = 0 WHERE ulid = ?", {ulid}) > 0;
}

bool acknowledge(SQLite::Database& db, const std::string& ulid) {
    // One conditional statement, so a second call cannot count twice.
    return run(db,
               "UPDATE activities SET acknowledgments_count = acknowledgments_count + 1, "
               "acknowledged_by_me = 1, ack_pending = 1 WHERE ulid = ? AND acknowledged_by_me = 0",
               {ulid}) > 0;
}

// Only an acknowledgement still pending can be taken back; once markAckClean has run, this matches
// nothing. MAX stops the count at 0.
bool undoAcknowledge(SQLite::Database& db, const std::string& ulid) {
    return run(db,
               "UPDATE activities SET acknowledgments_count = MAX(acknowledgments_count - 1, 0), "
               "acknowledged_by_me = 0, ack_pending = 0 WHERE ulid = ? AND ack_pending = 1",
               {ulid}) > 0;
}

// Removes the row whatever its version or dirty flag, unlike purgeSentNote.
void purgeNote(SQLite::Database& db, const std::string& ulid) { run(db, "DELETE FROM notes WHERE ulid = ?", {ulid}); }

void purgeTask(SQLite::Database& db, const std::string& ulid) { run(db, "DELETE FROM tasks WHERE ulid = ?", {ulid}); }

void purgeTaskList(SQLite::Database& db, const std::string& ulid) {
    run(db, "DELETE FROM tasks WHERE task_list_ulid = ?", {ulid});
    run(db, "DELETE FROM task_lists WHERE ulid = ?", {ulid});
}

bool purgeSentNote(SQLite::Database& db, const std::string& ulid, std::int64_t version) {
    return run(db, "DELETE FROM notes WHERE ulid = ? AND version = ?", {ulid, version}) > 0;
}

bool purgeSentTask(SQLite::Database& db, const std::string& ulid, std::int64_t version) {
    return run(db, "DELETE FROM tasks WHERE ulid = ? AND version = ?", {ulid, version}) > 0;
}

// The version is checked first because the purge spans two tables; the caller's transaction keeps
// the check and both deletes together. On a mismatch the list and its tasks all stay, and on a
// match the tasks go without a check of their own versions.
bool purgeSentTaskList(SQLite::Database& db, const std::string& ulid, std::int64_t version) {
    SQLite::Statement same(db, "SELECT 1 FROM task_lists WHERE ulid = ? AND version = ?");
    same.bind(1, ulid);
    same.bind(2, version);
    if (!same.executeStep()) return false;
    purgeTaskList(db, ulid);
    return true;
}

// Tasks go before their lists, as in purgeTaskList. A failing statement throws out of the loop, so
// only the caller's transaction prevents a half-cleared database.
void clearAll(SQLite::Database& db) {
    for (const char* sql : {"DELETE FROM tasks", "DELETE FROM task_lists", "DELETE FROM notes",
                            "DELETE FROM activities", "DELETE FROM friends"}) {
        db.exec(sql);
    }
    platform::sql::clearSyncState(db);
}

}  // namespace notes::statements
