#pragma once
// The texts and marks of the task screens, made from rows alone so that every rule is
// testable without a page: a list's progress line, a task's meta line and colours, the
// task form's choices and start values, and the reminders' day groups.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "notes/core/notes_theme.h"
#include "notes/data/providers.h"
#include "notes/data/tables.h"
#include "platform/sql/date_time.h"

namespace notes {

// The colour of a list whose colour key has no tint.
inline constexpr Argb kDefaultListColor = 0xFF6C4BD8;

// The list's tint: its colour key's, else the default list colour.
Argb listTint(const std::string& colorKey);

// "Empty", "All 4 done" or "3 open · 2 done".
std::string listStatus(const OpenCount& counts);
// The list tile's line under the title: status, "each person", "view only"/"shared".
std::string listMeta(const TaskListRow& list, const OpenCount& counts);

// Done for the user: their own tick in a per-user list, a completion time otherwise.
bool isTaskDone(const TaskRow& task, bool perUser);
// How many people ticked a per-user task: the times the quoted key "user_ulid" occurs.
int tickedCount(const std::string& userCompletionsJson);

// A task row's line under the title; empty when it has no piece.
std::string taskMeta(const TaskRow& task, bool perUser, const std::optional<std::string>& subtitle,
                     platform::sql::Micros now, const date::time_zone* zone);
// The meta line and its alarm take the danger colour: overdue and not done.
bool taskMetaAlarming(const TaskRow& task, bool perUser, platform::sql::Micros now);
// The flag's colour name by priority: "danger", "warning", "primary", or "" for no flag.
std::string priorityFlag(std::int64_t priority);

// The reminder leads the form offers, in order, with their labels.
struct LeadChoice {
    int minutes;
    const char* label;
};
const std::vector<LeadChoice>& leadChoices();
// The drop-down's entry for a stored lead: its index, or 0 ("At the time") for a lead
// that is not offered.
int leadIndex(std::int64_t minutes);
// "None", "Low", "Med", "High".
const std::vector<const char*>& priorityLabels();

// The form's footer for an existing task: "Added by …" and "Done by …" joined by " · ".
std::string taskFooter(const TaskRow& task);

// Where the pickers start: `initial`, else today at the next whole hour (midnight of the
// next day at 23:xx).
platform::sql::Micros pickerStart(const std::optional<platform::sql::Micros>& initial, platform::sql::Micros now,
                                  const date::time_zone* zone);
// The instant at which the zone's clocks show that day and time; a time skipped by a
// clock change takes the first valid time after it, a repeated one the earlier.
platform::sql::Micros atLocal(int year, int month, int day, int hour, int minute, const date::time_zone* zone);
// The picked due day: that day at 09:00.
platform::sql::Micros dueOn(int year, int month, int day, const date::time_zone* zone);

// One section of the reminders tab: "Overdue" or a day by relativeDay().
struct ReminderGroup {
    std::string title;
    bool overdue = false;
    std::vector<const TaskRow*> tasks;
};
// The pending reminders (not done for the user; a task of a list not in `lists` counts
// as in a shared list), overdue first, then one group per calendar day; input order kept.
std::vector<ReminderGroup> groupReminders(const std::vector<TaskRow>& tasks, const TaskListMap& lists,
                                          platform::sql::Micros now, const date::time_zone* zone);

}  // namespace notes
