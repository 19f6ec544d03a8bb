#pragma once
// The live state of the notes app that its screens and services read: live query
// results, the notes filter, and the values computed from them. The scope owns one of
// each for its whole life.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "notes/data/live.h"
#include "notes/data/tables.h"
#include "platform/sql/watch.h"

namespace notes {

struct ReminderCandidate;

struct NotesFilter {
    std::string query;  // as typed; "" for none
    bool archived = false;

    NotesFilter withQuery(std::string q) const { return {std::move(q), archived}; }
    bool operator==(const NotesFilter&) const = default;
};

struct OpenCount {
    int open = 0;
    int total = 0;
    bool operator==(const OpenCount&) const = default;
};

using TaskListMap = std::unordered_map<std::string, TaskListRow>;
using OpenCounts = std::unordered_map<std::string, OpenCount>;

// A live value fed by a live query; resubscribe() drops the query and starts anew, and a
// result of the dropped query never arrives.
template <class T>
class WatchedLive : public Live<T> {
public:
    using Subscribe = std::function<platform::sql::Watch<T>(std::function<void(const T&)>,
                                                            std::function<void(std::exception_ptr)>)>;

    explicit WatchedLive(Subscribe subscribe) : _subscribe(std::move(subscribe)) { resubscribe(); }

    void resubscribe() {
        _watch.stop();
        _watch = _subscribe([this](const T& value) { this->setData(value); },
                            [this](std::exception_ptr error) { this->setError(std::move(error)); });
    }

private:
    Subscribe _subscribe;
    platform::sql::Watch<T> _watch;
};

// The lists by ULID; empty before any data.
TaskListMap taskListByUlid(const std::optional<std::vector<TaskListRow>>& lists);

// Open and total tasks per list ULID. A task in a list of `lists` with completion mode
// "per_user" is open unless the user ticked it; any other task unless it has a completion
// time. Lists without tasks have no entry; no data gives an empty map.
OpenCounts openCounts(const std::optional<std::vector<TaskRow>>& tasks, const TaskListMap& lists);

// Acknowledgeable entries the user has not acknowledged whose actor is not the user
// (`meUlid` "" when nobody is signed in).
int unacknowledgedCount(const std::optional<std::vector<ActivityRow>>& activities, const std::string& meUlid);

// The task counts as done for this user: in a "per_user" list its own tick, otherwise
// its completion time.
bool isDoneForMe(const TaskRow& task, const TaskListRow* list);

// A task's reminder as the planner takes it; `list` null when its list is not held.
ReminderCandidate toReminderCandidate(const TaskRow& task, const TaskListRow* list);

}  // namespace notes
