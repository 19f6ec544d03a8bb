#pragma once
// Task reminders as planned notifications: from one candidate per task and the present
// moment, the notifications that should be waiting; from the plan in force and a new
// one, what to cancel and what to schedule. Pure and deterministic.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sql/date_time.h"

namespace notes {

using platform::sql::DateTime;
using platform::sql::Micros;

struct ReminderCandidate {
    std::string taskUlid;
    std::string title;  // as stored
    std::optional<DateTime> reminderAt;
    std::int64_t leadMinutes = 0;
    bool completed = false;  // done for this user
    bool deleted = false;
    std::optional<std::string> listTitle;  // none when the task's list was not found
};

struct PlannedReminder {
    std::int32_t id = 0;  // 0 .. 2^31 - 1
    std::string taskUlid;
    DateTime fireAt;
    std::string title;
    std::optional<std::string> body;

    // Id, fire time (the same instant to the microsecond, and both UTC or both local),
    // title and body; the task ULID takes no part.
    bool operator==(const PlannedReminder& other) const;
};

struct PlannedReminderHash {
    std::size_t operator()(const PlannedReminder& r) const;
};

struct ReminderDiff {
    std::vector<std::int32_t> cancel;
    std::vector<PlannedReminder> schedule;
};

// The 32-bit FNV-1a hash of the ULID's UTF-16 code units with its top bit cleared.
std::int32_t reminderId(std::string_view taskUlid);

class ReminderPlanner {
public:
    // Every future reminder of a live, unfinished task, earliest first. Tasks whose ids
    // collide all keep a reminder: the lowest ULID keeps the hashed id, each later one
    // takes the next id no other task hashes to.
    static std::vector<PlannedReminder> plan(const std::vector<ReminderCandidate>& candidates, Micros now);
    // Ids in `previous` missing from `next`, and reminders of `next` that are new or changed.
    static ReminderDiff diff(const std::vector<PlannedReminder>& previous, const std::vector<PlannedReminder>& next);
};

}  // namespace notes
