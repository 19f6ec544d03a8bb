#pragma once
// The statements of the notes database, run on its worker (inside a read, write or
// transaction function). Every value is bound; names come from the table descriptions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "notes/data/tables.h"

namespace notes::statements {

std::optional<NoteRow> noteByUlid(SQLite::Database& db, const std::string& ulid);
std::optional<TaskListRow> taskListByUlid(SQLite::Database& db, const std::string& ulid);
std::optional<TaskRow> taskByUlid(SQLite::Database& db, const std::string& ulid);
std::optional<ActivityRow> activityByUlid(SQLite::Database& db, const std::string& ulid);

// Rows that are not in the trash, in the orders the screens show.
std::vector<NoteRow> liveNotes(SQLite::Database& db, bool archived);
std::vector<NoteRow> allLiveNotes(SQLite::Database& db);
std::vector<TaskListRow> liveTaskLists(SQLite::Database& db, bool includeArchived);
std::vector<TaskRow> liveTasksIn(SQLite::Database& db, const std::string& taskListUlid);
std::vector<TaskRow> allLiveTasks(SQLite::Database& db);
std::vector<TaskRow> reminders(SQLite::Database& db);
std::vector<ActivityRow> newestActivities(SQLite::Database& db);
std::vector<FriendRow> allFriends(SQLite::Database& db);

std::int64_t dirtyCount(SQLite::Database& db);

// The largest position among the list's tasks, trashed ones included; none without tasks.
std::optional<std::int64_t> maxPosition(SQLite::Database& db, const std::string& taskListUlid);

// Clears the flags only while the row still has `version`. Answers whether it did.
bool markNoteClean(SQLite::Database& db, const std::string& ulid, std::int64_t version);
bool markTaskListClean(SQLite::Database& db, const std::string& ulid, std::int64_t version);
bool markTaskClean(SQLite::Database& db, const std::string& ulid, std::int64_t version);
bool markAckClean(SQLite::Database& db, const std::string& ulid);
// A note the server restored from its trash: a delete still waiting here goes, so the next
// pass does not trash it again. The version rises, so a pass that pushed that delete
// leaves the row.
bool dropPendingNoteDelete(SQLite::Database& db, const std::string& ulid);

// Counts one acknowledgement unless the user already gave one. Answers whether it did.
bool acknowledge(SQLite::Database& db, const std::string& ulid);
// Takes back an acknowledgement the server refused: one count less, not mine, not pending.
bool undoAcknowledge(SQLite::Database& db, const std::string& ulid);

void purgeNote(SQLite::Database& db, const std::string& ulid);
void purgeTask(SQLite::Database& db, const std::string& ulid);
// The list's tasks first, then the list; run it inside a transaction.
void purgeTaskList(SQLite::Database& db, const std::string& ulid);
// After a pushed delete: the row goes only while it still has the pushed `version`, so a
// restore made during the push stays to be sent. Each answers whether the row went; the
// list's runs inside a transaction.
bool purgeSentNote(SQLite::Database& db, const std::string& ulid, std::int64_t version);
bool purgeSentTask(SQLite::Database& db, const std::string& ulid, std::int64_t version);
bool purgeSentTaskList(SQLite::Database& db, const std::string& ulid, std::int64_t version);
// Run inside a transaction.
void clearAll(SQLite::Database& db);

}  // namespace notes::statements
