/*
 * Writes task lists to the local database and opens live queries on them. A change reads the clock
 * once, gathers its columns in a TaskListsCompanion and moves that row into a database job run by
 * a free function: insertRow for a new list, patchList for edits and trashing. The repository
 * holds a bare pointer to the AppDatabase, which must therefore outlive it.
 */
#include "notes/data/task_list_repository.h"

#include <stdexcept>

#include "notes/core/ulid.h"
#include "notes/data/patch.h"
#include "notes/data/statements.h"
#include "platform/sql/statements.h"

namespace notes {

namespace sql = platform::sql;

namespace {

constexpr const char* kNeedsTitle = "A list needs a title.";

void insertRow(SQLite::Database& c, const sql::Companion& row) { sql::insert(c, row); }

// Runs inside the transaction opened by update() or softDelete(). The last argument is the start
// of the error text for a ULID that matches no row.
void patchList(SQLite::Database& c, const std::string& ulid, const TaskListsCompanion& change, const DateTime& now) {
    patchRow<TaskListRow>(c, tables::taskLists, ulid, change, now, "Unknown list: ");
}

}  // namespace

TaskListRepository::TaskListRepository(AppDatabase& db, Clock clock) : _db(&db), _clock(std::move(clock)) {}

QCoro::Task<std::string> TaskListRepository::create(std::string ownerName, std::string ownerUlid, std::string title) {
    NewTaskList options;
    return create(std::move(ownerName), std::move(ownerUlid), std::move(title), std::move(options));
}

QCoro::Task<std::string> TaskListRepository::create(std::string ownerName, std::string ownerUlid, std::string title,
                                                    NewTaskList options) {
    const auto trimmed = cleanText(title);
    // Thrown inside a coroutine, so the caller meets the exception when awaiting the task, not at
    // the call itself.
    if (!trimmed) throw std::invalid_argument(kNeedsTitle);
    sql::Database& db = _db->executor();
    const DateTime now = DateTime::local(_clock());
    std::string ulid = newUlid();

    TaskListsCompanion row = TaskListsCompanion::insert(ulid, *trimmed, now, now);
    row.set(&TaskListRow::color, options.color)
        .set(&TaskListRow::completionMode, options.completionMode)
        .set(&TaskListRow::ownerUlid, ownerUlid)
        .set(&TaskListRow::ownerName, ownerName)
        .set(&TaskListRow::permission, "owner")
        .set(&TaskListRow::version, 1)
        .set(&TaskListRow::dirty, true);
    sql::Companion record = std::move(row);
    // The ULID is returned only after this write has finished; if the write fails, the exception
    // passes through and the caller gets no ULID.
    co_await db.write({"task_lists"}, &insertRow, std::move(record));
    co_return ulid;
}

QCoro::Task<> TaskListRepository::update(std::string ulid, std::string title) {
    TaskListChange change;
    return update(std::move(ulid), std::move(title), std::move(change));
}

QCoro::Task<> TaskListRepository::update(std::string ulid, std::string title, TaskListChange change) {
    const auto trimmed = cleanText(title);
    if (!trimmed) throw std::invalid_argument(kNeedsTitle);
    sql::Database& db = _db->executor();
    const DateTime now = DateTime::local(_clock());
    // Color and completion mode stay unset in the patch when the change lacks them, which differs
    // from setting them to null.
    TaskListsCompanion row;
    row.set(&TaskListRow::title, *trimmed);
    if (change.color) row.set(&TaskListRow::color, *change.color);
    if (change.completionMode) row.set(&TaskListRow::completionMode, *change.completionMode);
    co_await db.transaction({"task_lists"}, &patchList, std::move(ulid), std::move(row), now);
}

// Sets a deletion time and keeps the row, so watchOne() can still deliver the list. An unknown
// ULID fails as in update(), since both use patchList.
QCoro::Task<> TaskListRepository::softDelete(std::string ulid) {
    const DateTime now = DateTime::local(_clock());
    TaskListsCompanion row;
    row.set(&TaskListRow::deletedAt, now);
    return _db->executor().transaction({"task_lists"}, &patchList, std::move(ulid), std::move(row), now);
}

TaskListRepository::Watch<std::vector<TaskListRow>> TaskListRepository::watch(
    Listener<std::vector<TaskListRow>> onRows, ErrorListener onError) {
    return _db->watchTaskLists(false, std::move(onRows), std::move(onError));
}

TaskListRepository::Watch<std::optional<TaskListRow>> TaskListRepository::watchOne(
    std::string ulid, Listener<std::optional<TaskListRow>> onRow, ErrorListener onError) {
    // The closure owns the ULID, because the query runs again after this call's parameter is gone.
    return {_db->executor(), {"task_lists"},
            [ulid = std::move(ulid)](SQLite::Database& c) { return statements::taskListByUlid(c, ulid); },
            std::move(onRow), std::move(onError)};
}

TaskListRepository::Watch<std::vector<TaskListRow>> TaskListRepository::watchSharedWithMe(
    Listener<std::vector<TaskListRow>> onRows, ErrorListener onError) {
    return {_db->executor(), {"task_lists"},
            [](SQLite::Database& c) {
                std::vector<TaskListRow> shared;
                // True asks for archived lists as well, where watch() passes false. Ownership is
                // filtered here, and the remaining rows keep the query's order.
                for (auto& list : statements::liveTaskLists(c, true)) {
                    if (!list.isOwner()) shared.push_back(std::move(list));
                }
                return shared;
            },
            std::move(onRows), std::move(onError)};
}

}  // namespace notes
