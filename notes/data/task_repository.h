#pragma once
// Local changes to tasks (create, edit, tick, reopen, trash) and the live task queries.
// Changes are written at once, dirty and one version up; the sync sends them later.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "notes/data/app_database.h"
#include "notes/data/repository_support.h"

namespace notes {

// Build these in a local before a co_await (GCC 12 and aggregates in co_await expressions).
struct NewTask {
    std::optional<std::string> notes;  // trimmed; blank gives none
    std::optional<DateTime> dueAt;
    std::optional<DateTime> reminderAt;
    std::int64_t reminderLeadMinutes = 0;
    std::int64_t priority = 0;  // clamped into 0..3
};

struct TaskEdit {
    std::string title;
    std::optional<std::string> notes;  // always written: blank or absent stores none
    std::optional<DateTime> dueAt;     // kept when absent
    bool clearDue = false;             // wins over `dueAt`
    bool clearNotes = false;
    std::optional<DateTime> reminderAt;  // kept when absent
    bool clearReminder = false;          // wins over `reminderAt`
    std::optional<std::int64_t> reminderLeadMinutes;
    std::optional<std::int64_t> priority;  // clamped into 0..3
};

class TaskRepository {
public:
    explicit TaskRepository(AppDatabase& db, Clock clock = currentTime);

    // A blank title fails with std::invalid_argument("A task needs a title.") and writes
    // nothing. The task goes after every task the list has had, trashed ones included.
    QCoro::Task<std::string> create(std::string creatorName, std::string creatorUlid, std::string taskListUlid,
                                    std::string title);
    QCoro::Task<std::string> create(std::string creatorName, std::string creatorUlid, std::string taskListUlid,
                                    std::string title, NewTask options);
    // Fails as create() for a blank title, and with StateError("Unknown task: <ULID>").
    QCoro::Task<> update(std::string ulid, TaskEdit edit);
    // Ticks or reopens the task for the user; in a per-user list only the user's own tick
    // changes (a reopen also clears the shared completion time).
    QCoro::Task<> setCompleted(std::string ulid, bool completed, std::string userName, std::string userUlid,
                               bool perUserList);
    QCoro::Task<> softDelete(std::string ulid);

    template <class T>
    using Watch = platform::sql::Watch<T>;
    template <class T>
    using Listener = std::function<void(const T&)>;
    using ErrorListener = std::function<void(std::exception_ptr)>;

    // Live tasks of a list, completed or not, by position then creation.
    Watch<std::vector<TaskRow>> watchIn(std::string taskListUlid, Listener<std::vector<TaskRow>> onRows,
                                        ErrorListener onError = {});
    // Every live task, oldest first.
    Watch<std::vector<TaskRow>> watchAll(Listener<std::vector<TaskRow>> onRows, ErrorListener onError = {});
    // Live tasks with a reminder time, completed or not, earliest reminder first.
    Watch<std::vector<TaskRow>> watchReminders(Listener<std::vector<TaskRow>> onRows, ErrorListener onError = {});

private:
    AppDatabase* _db;
    Clock _clock;
};

}  // namespace notes
