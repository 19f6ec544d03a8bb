/*
 * Turns task and list rows into display lines, colour names, picker times and reminder groups,
 * keeping no state beyond constant tables. The line builders collect the pieces that apply and
 * pass them to joined(), which sets a middle dot between them. Calendar times are turned into
 * instants by atLocal(), which dueOn() and pickerStart() share. isTaskDone() is the one test of
 * doneness behind both the alarm colour and the reminder groups.
 */
#include "notes/features/task_texts.h"

#include <date/tz.h>

#include "notes/core/formatting.h"
#include "platform/time/calendar.h"

namespace notes {

using platform::sql::Micros;
using namespace std::chrono;

namespace {

std::string joined(const std::vector<std::string>& pieces) {
    std::string out;
    for (const auto& p : pieces) {
        if (!out.empty()) out += " \u00B7 ";
        out += p;
    }
    return out;
}

// An absent name and an empty one are treated alike, so no line ends in a bare "Done by ".
bool present(const std::optional<std::string>& s) { return s && !s->empty(); }

}  // namespace

Argb listTint(const std::string& colorKey) { return noteTint(colorKey).value_or(kDefaultListColor); }

std::string listStatus(const OpenCount& c) {
    // Tested before the open count, since a list without tasks has none open either and would read
    // "All 0 done". With 5 tasks of which 3 are open, the last line gives "3 open · 2 done".
    if (c.total == 0) return "Empty";
    if (c.open == 0) return "All " + std::to_string(c.total) + " done";
    return std::to_string(c.open) + " open \u00B7 " + std::to_string(c.total - c.open) + " done";
}

std::string listMeta(const TaskListRow& list, const OpenCount& counts) {
    std::vector<std::string> pieces{listStatus(counts)};
    if (list.isPerUser()) pieces.emplace_back("each person");
    if (!list.isOwner()) pieces.emplace_back(list.permission == "read" ? "view only" : "shared");
    return joined(pieces);
}

bool isTaskDone(const TaskRow& task, bool perUser) { return perUser ? task.completedByMe : task.completedAt.has_value(); }

int tickedCount(const std::string& json) {
    static const std::string key = "\"user_ulid\"";
    int n = 0;
    // Each search resumes behind the last match, so two entries with the key give 2 and "[]" gives
    // 0.
    for (auto at = json.find(key); at != std::string::npos; at = json.find(key, at + key.size())) ++n;
    return n;
}

std::string taskMeta(const TaskRow& task, bool perUser, const std::optional<std::string>& subtitle, Micros now,
                     const date::time_zone* zone) {
    std::vector<std::string> pieces;
    if (subtitle) pieces.push_back(*subtitle);
    if (task.dueAt) pieces.push_back("Due " + whenLabel(task.dueAt->instant(), now, zone));
    if (task.reminderAt) pieces.push_back(whenLabel(task.reminderAt->instant(), now, zone));
    if (task.completedAt && present(task.completedByName)) pieces.push_back("Done by " + *task.completedByName);
    // The count shows only until the user ticks the task too. The "[]" test keeps "0 ticked" off a
    // task that nobody has ticked.
    if (perUser && task.userCompletionsJson != "[]" && !task.completedByMe)
        pieces.push_back(std::to_string(tickedCount(task.userCompletionsJson)) + " ticked");
    return joined(pieces);
}

bool taskMetaAlarming(const TaskRow& task, bool perUser, Micros now) {
    // In a per-user list the user's own tick ends the alarm, even while others still have the task
    // open.
    return task.isOverdue(now) && !isTaskDone(task, perUser);
}

std::string priorityFlag(std::int64_t priority) {
    switch (priority) {
        case 3: return "danger";
        case 2: return "warning";
        case 1: return "primary";
        default: return "";
    }
}

const std::vector<LeadChoice>& leadChoices() {
    // Leads are in minutes, so 1440 is 24 × 60. "At the time" has to stay first, because
    // leadIndex() falls back to index 0.
    static const std::vector<LeadChoice> choices{{0, "At the time"},        {5, "5 minutes before"},
                                                 {15, "15 minutes before"}, {30, "30 minutes before"},
                                                 {60, "1 hour before"},     {1440, "1 day before"}};
    return choices;
}

int leadIndex(std::int64_t minutes) {
    const auto& choices = leadChoices();
    // A stored lead of 30 gives index 3; one of 45 matches nothing and gives 0.
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].minutes == minutes) return static_cast<int>(i);
    return 0;
}

const std::vector<const char*>& priorityLabels() {
    static const std::vector<const char*> labels{"None", "Low", "Med", "High"};
    return labels;
}

std::string taskFooter(const TaskRow& task) {
    std::vector<std::string> pieces;
    if (present(task.createdByName)) pieces.push_back("Added by " + *task.createdByName);
    if (present(task.completedByName)) pieces.push_back("Done by " + *task.completedByName);
    return joined(pieces);
}

Micros atLocal(int year, int month, int day, int hour, int minute, const date::time_zone* zone) {
    const auto wall = date::local_days{date::year{year} / month / day} + hours(hour) + minutes(minute);
    // For a skipped wall time both choices give the clock change itself: the first valid
    // time after the gap.
    return time_point_cast<microseconds>(zone->to_sys(wall, date::choose::earliest));
}

Micros dueOn(int year, int month, int day, const date::time_zone* zone) { return atLocal(year, month, day, 9, 0, zone); }

Micros pickerStart(const std::optional<Micros>& initial, Micros now, const date::time_zone* zone) {
    if (initial) return *initial;
    const auto wall = platform::time::localTime(now, zone);
    // 14:20 gives 15:00, and so does 14:59, while exactly 14:00 also moves on to 15:00. The day is
    // taken from the result, after the hour is added, so 23:40 yields 00:00 with the next day's
    // date.
    const auto start = floor<hours>(wall) + hours(1);  // 23:xx rolls over to the next day
    const auto day = floor<date::days>(start);
    const date::year_month_day ymd{day};
    return atLocal(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())),
                   static_cast<int>(floor<hours>(start - day).count()), 0, zone);
}

// The tasks must come in order of reminder time: a day is compared only with the one before it, so
// unsorted input would give the same day several groups. The groups hold pointers into `tasks`,
// which must outlive them and not be changed meanwhile.
std::vector<ReminderGroup> groupReminders(const std::vector<TaskRow>& tasks, const TaskListMap& lists, Micros now,
                                          const date::time_zone* zone) {
    ReminderGroup overdue{"Overdue", true, {}};
    std::vector<ReminderGroup> days;
    date::sys_days lastDay{};
    // One zone lookup per stretch of one UTC offset, not one per task: inside it the local
    // day is the instant moved by that offset.
    date::sys_info offsetSpan{};
    bool haveSpan = false;
    for (const auto& task : tasks) {
        if (!task.reminderAt) continue;
        const auto list = lists.find(task.taskListUlid);
        const bool perUser = list != lists.end() && list->second.isPerUser();
        if (isTaskDone(task, perUser)) continue;
        const Micros at = task.reminderAt->instant();
        // A reminder at exactly `now` is not overdue and goes into its day's group.
        if (at < now) {
            overdue.tasks.push_back(&task);
            continue;
        }
        const auto seconds = date::floor<std::chrono::seconds>(at);
        // The span includes its begin but not its end, so a reminder at the very moment of a clock
        // change gets a fresh lookup and the new offset.
        if (!haveSpan || seconds < offsetSpan.begin || seconds >= offsetSpan.end) {
            offsetSpan = zone->get_info(seconds);
            haveSpan = true;
        }
        // With an offset of +2 hours, 22:30 UTC on 3 May becomes 00:30 on 4 May and counts for 4
        // May.
        const auto day = date::floor<date::days>(at + offsetSpan.offset);
        // The empty test is needed because lastDay starts as a real date, 1 January 1970, which a
        // first reminder could match; back() below would then have no group.
        if (days.empty() || day != lastDay) {
            days.push_back({relativeDay(at, now, zone), false, {}});
            lastDay = day;
        }
        days.back().tasks.push_back(&task);
    }
    std::vector<ReminderGroup> out;
    if (!overdue.tasks.empty()) out.push_back(std::move(overdue));
    for (auto& d : days) out.push_back(std::move(d));
    return out;
}

}  // namespace notes
