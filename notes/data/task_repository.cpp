/*
 * Creates, edits, completes and trashes tasks in the local database and opens live queries on
 * them. Titles are checked and priorities clamped before any database work starts. The columns to
 * change are then collected in a TasksCompanion and moved into a job, where insertAtEnd places a
 * new task and patchTask alters an existing one. The watches hand their listeners on to
 * AppDatabase, which holds the queries. That database is kept by pointer and must outlive the
 * repository.
 */
#include "notes/data/task_repository.h"

#include <algorithm>
#include <stdexcept>

#include "notes/core/ulid.h"
#include "notes/data/patch.h"
#include "notes/data/statements.h"
#include "platform/sql/statements.h"

namespace notes {

namespace sql = platform::sql;

namespace {

constexpr const char* kNeedsTitle = "A task needs a title.";

// Out-of-range values are pulled to the nearest bound instead of being refused: 7 becomes 3 and -2
// becomes 0.
std::int64_t clampPriority(std::int64_t priority) { return std::clamp<std::int64_t>(priority, 0, 3); }

// The position is read in the same worker job as the insert, so no other write of this
// database lands between the two.
void insertAtEnd(SQLite::Database& c, const TasksCompanion& row, const std::string& taskListUlid) {
    TasksCompanion placed = row;
    const auto last = statements::maxPosition(c, taskListUlid);
    // With 0, 1 and 4 stored the new task gets 5, as gaps are not filled. A list that has had no
    // tasks gives no maximum, and its first task gets 0.
    placed.set(&TaskRow::position, last ? *last + 1 : 0);
    sql::insert(c, placed);
}

// Shared by update(), setCompleted() and softDelete(), so an unknown ULID fails the same way in
// all three.
void patchTask(SQLite::Database& c, const std::string& ulid, const TasksCompanion& change, const DateTime& now) {
    patchRow<TaskRow>(c, tables::tasks, ulid, change, now, "Unknown task: ");
}

}  // namespace

TaskRepository::TaskRepository(AppDatabase& db, Clock clock) : _db(&db), _clock(std::move(clock)) {}

QCoro::Task<std::string> TaskRepository::create(std::string creatorName, std::string creatorUlid,
                                                std::string taskListUlid, std::string title) {
    NewTask options;
    return create(std::move(creatorName), std::move(creatorUlid), std::move(taskListUlid), std::move(title),
                  std::move(options));
}

// The row built here has no position yet; insertAtEnd adds it within the job. Reading it out here
// would let another write take the same place in between.
QCoro::Task<std::string> TaskRepository::create(std::string creatorName, std::string creatorUlid,
                                                std::string taskListUlid, std::string title, NewTask options) {
    const auto trimmed = cleanText(title);
    if (!trimmed) throw std::invalid_argument(kNeedsTitle);
    sql::Database& db = _db->executor();
    const DateTime now = DateTime::local(_clock());
    std::string ulid = newUlid();

    TasksCompanion row = TasksCompanion::insert(ulid, taskListUlid, *trimmed, now, now);
    row.set(&TaskRow::notes, cleanText(options.notes))
        .set(&TaskRow::dueAt, options.dueAt)
        .set(&TaskRow::reminderAt, options.reminderAt)
        .set(&TaskRow::reminderLeadMinutes, options.reminderLeadMinutes)
        .set(&TaskRow::priority, clampPriority(options.priority))
        .set(&TaskRow::createdByUlid, creatorUlid)
        .set(&TaskRow::createdByName, creatorName)
        .set(&TaskRow::version, 1)
        .set(&TaskRow::dirty, true);
    // The row already has its own copy of the list's ULID, so the parameter can be moved away;
    // insertAtEnd needs it to find the last position.
    co_await db.write({"tasks"}, &insertAtEnd, std::move(row), std::move(taskListUlid));
    co_return ulid;
}

QCoro::Task<> TaskRepository::update(std::string ulid, TaskEdit edit) {
    const auto trimmed = cleanText(edit.title);
    if (!trimmed) throw std::invalid_argument(kNeedsTitle);
    sql::Database& db = _db->executor();
    const DateTime now = DateTime::local(_clock());

    TasksCompanion row;
    row.set(&TaskRow::title, *trimmed);
    // Without the flag, absent notes still overwrite the stored ones with none. A caller that
    // changes only the title must pass the current notes back.
    if (edit.clearNotes) {
        row.setNull(&TaskRow::notes);
    } else {
        row.set(&TaskRow::notes, cleanText(edit.notes));
    }
    // An absent date already means "leave the column alone", so removing one needs a separate
    // flag. It is tested first: clearDue together with a dueAt stores null.
    if (edit.clearDue) {
        row.setNull(&TaskRow::dueAt);
    } else if (edit.dueAt) {
        row.set(&TaskRow::dueAt, *edit.dueAt);
    }
    if (edit.clearReminder) {
        row.setNull(&TaskRow::reminderAt);
    } else if (edit.reminderAt) {
        row.set(&TaskRow::reminderAt, *edit.reminderAt);
    }
    if (edit.reminderLeadMinutes) row.set(&TaskRow::reminderLeadMinutes, *edit.reminderLeadMinutes);
    if (edit.priority) row.set(&TaskRow::priority, clampPriority(*edit.priority));
    co_await db.transaction({"tasks"}, &patchTask, std::move(ulid), std::move(row), now);
}

// The stored state is not consulted here, so ticking a shared task twice puts a newer completion
// time in the patch. In a per-user list the name and ULID passed in are not used.
QCoro::Task<> TaskRepository::setCompleted(std::string ulid, bool completed, std::string userName,
                                           std::string userUlid, bool perUserList) {
    const DateTime now = DateTime::local(_clock());
    TasksCompanion row;
    // Set for both kinds of list: the user's own tick, and which of the two actions is pending.
    row.set(&TaskRow::completedByMe, completed).set(&TaskRow::pendingCompletion, completed ? "complete" : "reopen");
    if (perUserList) {
        // Everyone's completion time is the server's to set; a local reopen clears it.
        if (!completed) row.setNull(&TaskRow::completedAt);
    } else if (completed) {
        row.set(&TaskRow::completedAt, now)
            .set(&TaskRow::completedByUlid, userUlid)
            .set(&TaskRow::completedByName, userName);
    } else {
        // A reopen clears the time and both user columns together, so no name is left beside a
        // task that is open again.
        row.setNull(&TaskRow::completedAt).setNull(&TaskRow::completedByUlid).setNull(&TaskRow::completedByName);
    }
    return _db->executor().transaction({"tasks"}, &patchTask, std::move(ulid), std::move(row), now);
}

// The row keeps its position, so create() still counts a trashed task when it looks for the end of
// the list.
QCoro::Task<> TaskRepository::softDelete(std::string ulid) {
    const DateTime now = DateTime::local(_clock());
    TasksCompanion row;
    row.set(&TaskRow::deletedAt, now);
    return _db->executor().transaction({"tasks"}, &patchTask, std::move(ulid), std::move(row), now);
}

TaskRepository::Watch<std::vector<TaskRow>> TaskRepository::watchIn(std::string taskListUlid,
                                                                    Listener<std::vector<TaskRow>> onRows,
                                                                    ErrorListener onError) {
    return _db->watchTasksIn(std::move(taskListUlid), std::move(onRows), std::move(onError));
}

TaskRepository::Watch<std::vector<TaskRow>> TaskRepository::watchAll(Listener<std::vector<TaskRow>> onRows,
                                                                     ErrorListener onError) {
    return _db->watchAllLiveTasks(std::move(onRows), std::move(onError));
}

// Completed tasks are delivered too, so a listener that wants only open ones must check that
// itself.
TaskRepository::Watch<std::vector<TaskRow>> TaskRepository::watchReminders(Listener<std::vector<TaskRow>> onRows,
                                                                           ErrorListener onError) {
    return _db->watchReminders(std::move(onRows), std::move(onError));
}

}  // namespace notes
