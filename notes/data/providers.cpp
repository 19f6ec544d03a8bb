/*
 * Derives screen and reminder values from query results without keeping any state, so each call
 * recomputes from the rows it is given. The completion rule sits in isDoneForMe, which both the
 * open counts and the reminder candidates use, so the two agree on what is done.
 */
#include "notes/data/providers.h"

#include "notes/domain/reminder_planner.h"

namespace notes {

TaskListMap taskListByUlid(const std::optional<std::vector<TaskListRow>>& lists) {
    TaskListMap map;
    if (!lists) return map;
    map.reserve(lists->size());
    // emplace keeps the first row if two share a ULID.
    for (const TaskListRow& list : *lists) map.emplace(list.ulid, list);
    return map;
}

bool isDoneForMe(const TaskRow& task, const TaskListRow* list) {
    if (list && list->isPerUser()) return task.completedByMe;
    return task.completedAt.has_value();
}

OpenCounts openCounts(const std::optional<std::vector<TaskRow>>& tasks, const TaskListMap& lists) {
    OpenCounts counts;
    if (!tasks) return counts;
    for (const TaskRow& task : *tasks) {
        const auto it = lists.find(task.taskListUlid);
        // The entry is created even for a done task: two tasks with one done give open 1, total 2.
        OpenCount& entry = counts[task.taskListUlid];
        entry.total += 1;
        if (!isDoneForMe(task, it == lists.end() ? nullptr : &it->second)) entry.open += 1;
    }
    return counts;
}

int unacknowledgedCount(const std::optional<std::vector<ActivityRow>>& activities, const std::string& meUlid) {
    if (!activities) return 0;
    int count = 0;
    // An entry without an actor counts as somebody else's, so it is included.
    for (const ActivityRow& a : *activities)
        if (a.isAcknowledgeable() && !a.acknowledgedByMe && (!a.actorUlid || *a.actorUlid != meUlid)) ++count;
    return count;
}

ReminderCandidate toReminderCandidate(const TaskRow& task, const TaskListRow* list) {
    ReminderCandidate c;
    c.taskUlid = task.ulid;
    c.title = task.title;
    c.reminderAt = task.reminderAt;
    c.leadMinutes = task.reminderLeadMinutes;
    c.listTitle = list ? std::optional<std::string>(list->title) : std::nullopt;
    c.completed = isDoneForMe(task, list);
    c.deleted = task.deletedAt.has_value();
    return c;
}

}  // namespace notes
