// The task screens' texts and marks without a page: list progress, task meta lines and
// colours, the form's choices and start values, and the reminders' day groups, in
// Berlin time with a daylight-saving change.

#include <gtest/gtest.h>

#include "notes/features/task_texts.h"
#include "notes_db_support.h"

namespace notestest {
namespace {

using namespace notes;

const date::time_zone* berlin() { return date::locate_zone("Europe/Berlin"); }

// The ulid is fixed at "L1", so a test that holds several lists at once must overwrite it to keep
// them apart.
TaskListRow listRow(std::string permission, std::string mode) {
    TaskListRow l;
    l.ulid = "L1";
    l.title = "Groceries";
    l.permission = std::move(permission);
    l.completionMode = std::move(mode);
    return l;
}

TEST(TaskTexts, ListTileLine) {
    struct Case {
        const char* permission;
        const char* mode;
        OpenCount counts;
        const char* meta;
    };
    // The counts are open and total, so done is the difference: {3, 5} gives 3 open and 5 - 3 = 2
    // done. A total of zero reads "Empty" and not "All 0 done". The per-person mark comes before
    // the sharing mark, and an owner gets no sharing mark.
    const Case cases[] = {
        {"owner", "any", {0, 0}, "Empty"},
        {"owner", "any", {0, 4}, "All 4 done"},
        {"owner", "any", {3, 5}, "3 open · 2 done"},
        {"owner", "per_user", {1, 1}, "1 open · 0 done · each person"},
        {"read", "any", {2, 2}, "2 open · 0 done · view only"},
        {"write", "per_user", {0, 0}, "Empty · each person · shared"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listMeta(listRow(c.permission, c.mode), c.counts), c.meta) << c.meta;
}

TEST(TaskTexts, DefaultTintForKeysWithoutOne) {
    // The key "default" and an unknown key must end in the same colour; a key that noteTint knows
    // keeps that colour.
    EXPECT_EQ(listTint("default"), 0xFF6C4BD8u);
    EXPECT_EQ(listTint("no-such-colour"), 0xFF6C4BD8u);
    EXPECT_EQ(listTint("amber"), *noteTint(std::string("amber")));
}

TEST(TaskTexts, TaskMetaLine) {
    PinnedZone zone;
    const Micros now = utcAt(2025, 3, 14, 8, 30);  // Friday 09:30 in Berlin
    const auto at = [](Micros t) { return std::optional<DateTime>(DateTime::local(t)); };
    struct Case {
        const char* name;
        std::optional<std::string> subtitle;
        std::optional<DateTime> due;
        std::optional<DateTime> reminder;
        bool completed;
        const char* completedBy;
        bool perUser;
        bool mine;
        const char* completions;
        const char* meta;
    };
    // The completion times are no real dates: only the number of entries matters for the "ticked"
    // text.
    const char* two = R"([{"user_ulid":"A","completed_at":"x"},{"user_ulid":"B","completed_at":"y"}])";
    // Times are given in UTC and shown an hour later, in CET: 16:00 becomes 5:00 PM. The day after
    // now reads "Tomorrow", and the 20th, six days ahead, gets weekday and date. The tick count
    // appears only in a per-user list that the user has not ticked, so the same two entries give
    // "2 ticked" once and nothing twice.
    const Case cases[] = {
        {"nothing", {}, {}, {}, false, nullptr, false, false, "[]", ""},
        {"subtitle only", "Home", {}, {}, false, nullptr, false, false, "[]", "Home"},
        {"due and reminder", "Home", at(utcAt(2025, 3, 14, 16, 0)), at(utcAt(2025, 3, 15, 7, 0)), false, nullptr,
         false, false, "[]", "Home · Due Today 5:00 PM · Tomorrow 8:00 AM"},
        {"later due", {}, at(utcAt(2025, 3, 20, 8, 0)), {}, false, nullptr, false, false, "[]",
         "Due Thu, Mar 20 · 9:00 AM"},
        {"done by someone", {}, {}, {}, true, "Ben", false, false, "[]", "Done by Ben"},
        {"done without a name", {}, {}, {}, true, nullptr, false, false, "[]", ""},
        {"others ticked", {}, {}, {}, false, nullptr, true, false, two, "2 ticked"},
        {"I ticked too", {}, {}, {}, false, nullptr, true, true, two, ""},
        {"ticks of an any list", {}, {}, {}, false, nullptr, false, false, two, ""},
    };
    for (const auto& c : cases) {
        TaskRow t;
        t.dueAt = c.due;
        t.reminderAt = c.reminder;
        if (c.completed) t.completedAt = DateTime::utc(now);
        // The null check is needed because a string must not be built from a null pointer. It also
        // leaves the name unset for the case of a completed task without one.
        if (c.completedBy) t.completedByName = c.completedBy;
        t.completedByMe = c.mine;
        t.userCompletionsJson = c.completions;
        EXPECT_EQ(taskMeta(t, c.perUser, c.subtitle, now, berlin()), c.meta) << c.name;
    }
}

TEST(TaskTexts, OverdueColourAndFlags) {
    const Micros now = utcAt(2025, 3, 14, 8, 30);
    TaskRow t;
    t.dueAt = DateTime::utc(now - std::chrono::hours(1));
    EXPECT_TRUE(taskMetaAlarming(t, false, now));
    // Done for the user in a per-user list: back to muted, though nobody completed it for all.
    t.completedByMe = true;
    // The second argument says whether the list is per-user. Only then does the user's own tick
    // end the alarm; with false, the same tick is ignored and the task stays overdue.
    EXPECT_FALSE(taskMetaAlarming(t, true, now));
    EXPECT_TRUE(taskMetaAlarming(t, false, now));
    t.completedAt = DateTime::utc(now);
    EXPECT_FALSE(taskMetaAlarming(t, false, now));
    // With the completion removed, the due time an hour ahead is the only thing left that can keep
    // the alarm off.
    t.completedAt.reset();
    t.dueAt = DateTime::utc(now + std::chrono::hours(1));
    EXPECT_FALSE(taskMetaAlarming(t, false, now));

    const std::pair<int, const char*> flags[] = {{0, ""}, {1, "primary"}, {2, "warning"}, {3, "danger"}, {7, ""}};
    for (const auto& [priority, flag] : flags) EXPECT_EQ(priorityFlag(priority), flag) << priority;
}

TEST(TaskTexts, LeadChoicesAndUnknownLeads) {
    // The result is a position in leadChoices. Minutes that match no choice, such as 45 or -1,
    // fall back to position 0, the same as no lead time.
    const std::pair<int, int> cases[] = {{0, 0}, {5, 1}, {15, 2}, {30, 3}, {60, 4}, {1440, 5}, {45, 0}, {-1, 0}};
    for (const auto& [minutes, index] : cases) EXPECT_EQ(leadIndex(minutes), index) << minutes;
    // This must stop the test on failure, because the next lines index up to 5. The labels are C
    // strings, so they are compared by their characters and not by address.
    ASSERT_EQ(leadChoices().size(), 6u);
    EXPECT_STREQ(leadChoices()[4].label, "1 hour before");
    EXPECT_STREQ(leadChoices()[5].label, "1 day before");
}

TEST(TaskTexts, FormFooter) {
    TaskRow t;
    EXPECT_EQ(taskFooter(t), "");
    t.createdByName = "Anna";
    EXPECT_EQ(taskFooter(t), "Added by Anna");
    t.completedByName = "Ben";
    EXPECT_EQ(taskFooter(t), "Added by Anna · Done by Ben");
    // With the first part gone, the second must stand alone without a leading separator.
    t.createdByName.reset();
    EXPECT_EQ(taskFooter(t), "Done by Ben");
}

TEST(TaskTexts, PickerStartsAtTheNextWholeHour) {
    struct Case {
        const char* name;
        Micros now;
        Micros start;
    };
    // The start is strictly later than now: a time exactly on the hour still moves a full hour
    // ahead. Stepping past 23:00 must carry into the next day, and on the last day of the year
    // into the next year.
    const Case cases[] = {
        {"morning", utcAt(2025, 3, 14, 9, 15), utcAt(2025, 3, 14, 10, 0)},          // 10:15 → 11:00 local
        {"on the hour", utcAt(2025, 3, 14, 9, 0), utcAt(2025, 3, 14, 10, 0)},       // 10:00 → 11:00 local
        {"23:xx", utcAt(2025, 3, 14, 22, 40), utcAt(2025, 3, 14, 23, 0)},           // 23:40 → 00:00 next day
        {"new year's eve", utcAt(2025, 12, 31, 22, 59), utcAt(2025, 12, 31, 23, 0)},  // → 2026-01-01 00:00
        // 01:30 on the night the clocks skip 02:00-03:00: the first valid time, 03:00 CEST.
        {"into the gap", utcAt(2025, 3, 30, 0, 30), utcAt(2025, 3, 30, 1, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(pickerStart(std::nullopt, c.now, berlin()), c.start) << c.name;
    // A time already chosen is returned as it is, however far it lies from now.
    const Micros kept = utcAt(2030, 6, 1, 12, 0);
    EXPECT_EQ(pickerStart(kept, utcAt(2025, 3, 14, 9, 0), berlin()), kept);
}

TEST(TaskTexts, PickedTimesInLocalTime) {
    // Only the date is passed in; dueOn supplies 09:00 local time. The same wall time is 08:00 UTC
    // in winter and 07:00 UTC in summer, so a fixed offset would fail one of the two.
    EXPECT_EQ(dueOn(2025, 3, 20, berlin()), utcAt(2025, 3, 20, 8, 0));   // 09:00 CET
    EXPECT_EQ(dueOn(2025, 7, 1, berlin()), utcAt(2025, 7, 1, 7, 0));     // 09:00 CEST
    EXPECT_EQ(atLocal(2025, 3, 30, 2, 30, berlin()), utcAt(2025, 3, 30, 1, 0));  // skipped: 03:00 CEST
    // The first 02:30 is still summer time, two hours ahead of UTC, hence 00:30; the second would
    // be 01:30 UTC.
    EXPECT_EQ(atLocal(2025, 10, 26, 2, 30, berlin()), utcAt(2025, 10, 26, 0, 30));  // twice: the earlier
}

TEST(TaskTexts, ReminderGroupsAcrossADaylightSavingChange) {
    PinnedZone zone;
    const Micros now = utcAt(2025, 3, 29, 10, 0);  // Saturday 11:00 CET; the clocks change tonight
    TaskListMap lists;
    lists["ANY"] = listRow("owner", "any");
    // Replaces the fixed ulid of listRow so that it agrees with the map key. No entry is made for
    // "GONE", which some tasks below name as their list.
    lists["ANY"].ulid = "ANY";
    lists["EACH"] = listRow("write", "per_user");
    lists["EACH"].ulid = "EACH";
    std::vector<TaskRow> tasks;
    // The returned reference points into the vector and may dangle after the next push_back, so
    // use it only within the same statement.
    const auto add = [&](const char* ulid, const char* list, Micros reminder) -> TaskRow& {
        TaskRow t;
        t.ulid = ulid;
        t.taskListUlid = list;
        t.reminderAt = DateTime::local(reminder);
        tasks.push_back(t);
        return tasks.back();
    };
    add("past", "ANY", utcAt(2025, 3, 28, 9, 0));
    // Completed for everyone in an "any" list, so it must appear in no group.
    add("done-past", "ANY", utcAt(2025, 3, 29, 9, 0)).completedAt = DateTime::utc(now);
    // Another person's tick in a per-user list leaves the task visible to this user.
    add("today-1", "EACH", utcAt(2025, 3, 29, 12, 0)).userCompletionsJson = R"([{"user_ulid":"B"}])";
    add("today-2", "GONE", utcAt(2025, 3, 29, 22, 30));   // 23:30 CET, still Saturday
    // The user's own tick hides it in a per-user list, even without a completion time.
    add("mine-done", "EACH", utcAt(2025, 3, 30, 8, 0)).completedByMe = true;
    add("tomorrow-late", "ANY", utcAt(2025, 3, 30, 21, 30));  // 23:30 CEST, still Sunday
    // Sunday has only 23 hours here and ends at 22:00 UTC. Counting 24 hours from its start, or
    // keeping the old offset, would put this task under Tomorrow.
    add("monday", "ANY", utcAt(2025, 3, 30, 22, 30));         // 00:30 CEST Monday
    // Done by someone in a per-user list does not hide it from the user.
    add("others-done", "EACH", utcAt(2025, 3, 31, 6, 0)).completedAt = DateTime::utc(now);
    // A list not held counts as shared for everyone: a completion time hides the task.
    add("gone-done", "GONE", utcAt(2025, 3, 31, 7, 0)).completedAt = DateTime::utc(now);

    // Reduced to titles and ulids, so one comparison covers which tasks are shown, the order of
    // the groups and the order within each.
    std::vector<std::pair<std::string, std::vector<std::string>>> shown;
    for (const auto& g : groupReminders(tasks, lists, now, berlin())) {
        shown.push_back({g.title, {}});
        for (const TaskRow* t : g.tasks) shown.back().second.push_back(t->ulid);
    }
    // Six of the nine tasks remain; done-past, mine-done and gone-done are hidden. An unfinished
    // task of a list not held, today-2, still shows.
    const decltype(shown) expected{
        {"Overdue", {"past"}},
        {"Today", {"today-1", "today-2"}},
        {"Tomorrow", {"tomorrow-late"}},
        {"Mon, Mar 31", {"monday", "others-done"}},
    };
    EXPECT_EQ(shown, expected);
}

}  // namespace
}  // namespace notestest
