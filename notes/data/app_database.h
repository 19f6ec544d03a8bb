#pragma once
// The notes database: one SQLite file served on its own worker thread, with the look-ups,
// writes and live queries that the sync, the repositories and the workspace use.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "notes/data/tables.h"
#include "platform/sql/database.h"
#include "platform/sql/sync_state.h"
#include "platform/sql/watch.h"

namespace notes {

// The rows a push sends, each list in no particular order.
struct PendingChanges {
    std::vector<NoteRow> notes;
    std::vector<TaskListRow> lists;
    std::vector<TaskRow> tasks;
    std::vector<ActivityRow> acks;  // activities whose acknowledgement is not sent yet
};

class AppDatabase {
public:
    static constexpr int schemaVersion = 1;
    // The standalone file is this name with ".sqlite" in the documents folder.
    static constexpr const char* databaseName = "zavrik_notes";
    // The workspace's file in its data directory.
    static constexpr const char* workspaceFileName = "notes.sqlite";

    static std::filesystem::path standalonePath();
    static std::filesystem::path workspacePath(const std::filesystem::path& dataDir);

    // The app's own file (running alone).
    AppDatabase();
    // `path` is a file or ":memory:". Nothing is opened until the first operation; a file
    // of another schema version then fails that operation and every later one.
    explicit AppDatabase(std::string path);
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    // For statements of their own (repositories, the workspace's due-task count).
    platform::sql::Database& executor() { return _db; }

    const platform::sql::TableOf<NoteRow>& notes() const { return tables::notes; }
    const platform::sql::TableOf<TaskListRow>& taskLists() const { return tables::taskLists; }
    const platform::sql::TableOf<TaskRow>& tasks() const { return tables::tasks; }
    const platform::sql::TableOf<ActivityRow>& activities() const { return tables::activities; }
    const platform::sql::TableOf<FriendRow>& friends() const { return tables::friends; }

    // Look-ups by ULID; soft-deleted rows are found too.
    QCoro::Task<std::optional<NoteRow>> noteByUlid(std::string ulid);
    QCoro::Task<std::optional<TaskListRow>> taskListByUlid(std::string ulid);
    QCoro::Task<std::optional<TaskRow>> taskByUlid(std::string ulid);
    QCoro::Task<std::optional<ActivityRow>> activityByUlid(std::string ulid);

    // Inserts, or updates the present fields of the row with the same ULID.
    QCoro::Task<> upsertNote(NotesCompanion row);
    QCoro::Task<> upsertTaskList(TaskListsCompanion row);
    QCoro::Task<> upsertTask(TasksCompanion row);
    QCoro::Task<> upsertActivity(ActivitiesCompanion row);

    // Hard deletes; deleting nothing is no error.
    QCoro::Task<> purgeNote(std::string ulid);
    QCoro::Task<> purgeTask(std::string ulid);
    // The list and all its tasks, in one transaction.
    QCoro::Task<> purgeTaskList(std::string ulid);
    // After a pushed delete: only while the row still has the pushed `version` (a restore
    // made during the push stays to be sent). Each answers whether the row went.
    QCoro::Task<bool> purgeSentNote(std::string ulid, std::int64_t version);
    QCoro::Task<bool> purgeSentTask(std::string ulid, std::int64_t version);
    QCoro::Task<bool> purgeSentTaskList(std::string ulid, std::int64_t version);

    // Replaces every friend row in one transaction; on any failure the old rows stay.
    QCoro::Task<> replaceFriends(std::vector<FriendsCompanion> rows);

    QCoro::Task<PendingChanges> pendingChanges();

    // Clear the row's dirty flag (and a task's pending completion) only while the row still
    // has the `version` that was pushed, so an edit made during the push is sent next time.
    // Each answers whether the row was marked clean.
    QCoro::Task<bool> markNoteClean(std::string ulid, std::int64_t version);
    QCoro::Task<bool> dropPendingNoteDelete(std::string ulid);
    QCoro::Task<bool> markTaskListClean(std::string ulid, std::int64_t version);
    QCoro::Task<bool> markTaskClean(std::string ulid, std::int64_t version);
    // Once an acknowledgement is pending nothing local changes the activity again.
    QCoro::Task<bool> markAckClean(std::string ulid);

    // What the sync keeps about this file, by key; none when not set.
    static constexpr const char* kCursorKey = "last_pulled_at";
    static constexpr const char* kOwnerKey = "owner_ulid";
    // Set in a file that had rows before it kept its own cursor: the old one is read once.
    static constexpr const char* kCursorInPreferences = platform::sql::kSyncStateFromPreferences;
    QCoro::Task<std::optional<std::string>> syncValue(std::string key);
    QCoro::Task<> setSyncValue(std::string key, std::optional<std::string> value);

    // Deletes every row of every table in one transaction, the sync's cursor and owner
    // too; the tables stay.
    QCoro::Task<> clearAll();

    template <class T>
    using Listener = std::function<void(const T&)>;
    using ErrorListener = std::function<void(std::exception_ptr)>;
    template <class T>
    using Watch = platform::sql::Watch<T>;

    // Live queries: each emits its result at once and again after every committed write to
    // the tables it reads, also when the result is unchanged. Destroying the watch ends it.
    Watch<std::vector<NoteRow>> watchNotes(bool archived, Listener<std::vector<NoteRow>> onRows,
                                           ErrorListener onError = {});
    Watch<std::vector<NoteRow>> watchAllLiveNotes(Listener<std::vector<NoteRow>> onRows, ErrorListener onError = {});
    Watch<std::vector<TaskListRow>> watchTaskLists(bool includeArchived, Listener<std::vector<TaskListRow>> onRows,
                                                   ErrorListener onError = {});
    Watch<std::vector<TaskRow>> watchTasksIn(std::string taskListUlid, Listener<std::vector<TaskRow>> onRows,
                                             ErrorListener onError = {});
    Watch<std::vector<TaskRow>> watchAllLiveTasks(Listener<std::vector<TaskRow>> onRows, ErrorListener onError = {});
    Watch<std::vector<TaskRow>> watchReminders(Listener<std::vector<TaskRow>> onRows, ErrorListener onError = {});
    // The newest 200.
    Watch<std::vector<ActivityRow>> watchActivities(Listener<std::vector<ActivityRow>> onRows,
                                                    ErrorListener onError = {});
    Watch<std::vector<FriendRow>> watchFriends(Listener<std::vector<FriendRow>> onRows, ErrorListener onError = {});
    // Unsent changes: dirty notes, lists and tasks plus pending acknowledgements. Friends
    // are not read, so replacing them does not re-run it.
    Watch<std::int64_t> watchDirtyCount(Listener<std::int64_t> onCount, ErrorListener onError = {});
    // Reads the value of `key` once (it names no table, so nothing runs it again). Its owner
    // holds it and drops the answer by dropping it: no task waits for the worker.
    Watch<std::optional<std::string>> readSyncValueOnce(std::string key, Listener<std::optional<std::string>> onValue,
                                                        ErrorListener onError = {});

private:
    platform::sql::Database _db;
};

}  // namespace notes
