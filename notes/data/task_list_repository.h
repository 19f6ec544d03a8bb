#pragma once
// Local changes to task lists and the live list queries. Changes are written at once,
// dirty and one version up; the sync sends them later.

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "notes/data/app_database.h"
#include "notes/data/repository_support.h"

namespace notes {

// Build in a local before a co_await (GCC 12 and aggregates in co_await expressions).
struct NewTaskList {
    std::string color = "default";
    std::string completionMode = "any";  // or "per_user"
};

struct TaskListChange {
    std::optional<std::string> color;
    std::optional<std::string> completionMode;
};

class TaskListRepository {
public:
    explicit TaskListRepository(AppDatabase& db, Clock clock = currentTime);

    // A blank title fails with std::invalid_argument("A list needs a title.") and writes
    // nothing. Answers the new list's ULID.
    QCoro::Task<std::string> create(std::string ownerName, std::string ownerUlid, std::string title);
    QCoro::Task<std::string> create(std::string ownerName, std::string ownerUlid, std::string title,
                                    NewTaskList options);
    // Fails as create() for a blank title, and with StateError("Unknown list: <ULID>")
    // when the list is not there. Never changes the archived flag.
    QCoro::Task<> update(std::string ulid, std::string title);
    QCoro::Task<> update(std::string ulid, std::string title, TaskListChange change);
    QCoro::Task<> softDelete(std::string ulid);

    template <class T>
    using Watch = platform::sql::Watch<T>;
    template <class T>
    using Listener = std::function<void(const T&)>;
    using ErrorListener = std::function<void(std::exception_ptr)>;

    // Live lists that are not archived, mine and shared, the latest change first.
    Watch<std::vector<TaskListRow>> watch(Listener<std::vector<TaskListRow>> onRows, ErrorListener onError = {});
    // The list, trashed or not, or none.
    Watch<std::optional<TaskListRow>> watchOne(std::string ulid, Listener<std::optional<TaskListRow>> onRow,
                                               ErrorListener onError = {});
    // Live lists that someone else owns, archived ones included.
    Watch<std::vector<TaskListRow>> watchSharedWithMe(Listener<std::vector<TaskListRow>> onRows,
                                                      ErrorListener onError = {});

private:
    AppDatabase* _db;
    Clock _clock;
};

}  // namespace notes
