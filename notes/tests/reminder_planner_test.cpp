// Reminder planning and the difference between two plans.

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/domain/reminder_planner.h"
#include "notes_db_support.h"

namespace {

using namespace std::chrono;
using notes::DateTime;
using notes::PlannedReminder;
using notes::ReminderCandidate;
using notes::ReminderPlanner;
using notestest::utcAt;

// Passed to plan() as the current time, so the planner needs no clock and the limits can be tested
// to the microsecond.
const notes::Micros kNow = utcAt(2025, 3, 14, 9, 0);

// Leaves the completed, deleted and lead fields at their defaults. A case that needs one of them
// sets it on in.back() right after adding the candidate, so the two lines belong together.
ReminderCandidate candidate(std::string ulid, std::optional<DateTime> at, std::string title = "Call Ann") {
    ReminderCandidate c;
    c.taskUlid = std::move(ulid);
    c.title = std::move(title);
    c.reminderAt = at;
    c.listTitle = "Home";
    return c;
}

// Two ULID-shaped texts with the same id (found by a search over numbered texts).
std::pair<std::string, std::string> collidingUlids() {
    return {"01HZZZZZZZZZZZZZZZ00232789", "01HZZZZZZZZZZZZZZZ00429192"};
}

TEST(ReminderPlanner, IdIsFnv1aWithoutTheTopBit) {
    EXPECT_EQ(notes::reminderId("01ARZ3NDEKTSV4RRFFQ69G5FA0"), 1107357202);
    EXPECT_EQ(notes::reminderId(""), static_cast<std::int32_t>(0x811C9DC5u & 0x7FFFFFFFu));
    // Not ASCII: each UTF-16 code unit is combined whole ("é" is one unit, 0xE9).
    std::uint32_t h = 0x811C9DC5u;
    // One round of FNV-1a: xor, then multiply by the 32-bit prime, wrapping in unsigned
    // arithmetic. In UTF-8 the letter is two bytes, 0xC3 and 0xA9, so a hash over bytes would take
    // two rounds and give another id.
    h = (h ^ 0xE9u) * 16777619u;
    // Clearing the top bit keeps the id from being negative once it is a signed 32-bit number.
    EXPECT_EQ(notes::reminderId("\u00E9"), static_cast<std::int32_t>(h & 0x7FFFFFFFu));
    for (const char* ulid : {"01ARZ3NDEKTSV4RRFFQ69G5FA0", "ZZZZZZZZZZZZZZZZZZZZZZZZZZ", "00000000000000000000000000"}) {
        EXPECT_GE(notes::reminderId(ulid), 0);
        // The second call gets its own copy of the text, so the id can depend only on the
        // characters.
        EXPECT_EQ(notes::reminderId(ulid), notes::reminderId(std::string(ulid)));
    }
}

TEST(ReminderPlanner, PlansOnlyFutureRemindersOfLiveOpenTasks) {
    std::vector<ReminderCandidate> in;
    in.push_back(candidate("A-NONE", std::nullopt));
    in.push_back(candidate("B-DONE", DateTime::utc(kNow + 1h)));
    in.back().completed = true;
    in.push_back(candidate("C-DELETED", DateTime::utc(kNow + 1h)));
    in.back().deleted = true;
    // Exactly now is already too late. The next candidate, one microsecond later, is the earliest
    // that can be planned.
    in.push_back(candidate("D-NOW", DateTime::utc(kNow)));
    in.push_back(candidate("E-JUST-AFTER", DateTime::utc(kNow + 1us)));
    in.push_back(candidate("F-LEAD-PAST", DateTime::utc(kNow + 20min)));
    // The limit applies to the time after the lead is taken off: 20 minutes ahead with a lead of
    // 30 would fire 10 minutes ago, so the task is left out although its reminder time is still to
    // come.
    in.back().leadMinutes = 30;
    in.push_back(candidate("G-LEAD", DateTime::local(kNow + 2h)));
    in.back().leadMinutes = 30;
    const auto plan = ReminderPlanner::plan(in, kNow);
    // Of seven candidates two are left: the one just after now, and the one at 120 - 30 = 90
    // minutes.
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].taskUlid, "E-JUST-AFTER");
    EXPECT_EQ(plan[0].fireAt, DateTime::utc(kNow + 1us));
    EXPECT_EQ(plan[1].taskUlid, "G-LEAD");
    // The lead is taken off exactly and the local kind is kept.
    EXPECT_EQ(plan[1].fireAt.instant(), kNow + 90min);
    EXPECT_FALSE(plan[1].fireAt.isUtc());
    EXPECT_EQ(plan[1].id, notes::reminderId("G-LEAD"));
}

TEST(ReminderPlanner, TitlesBodiesAndOrder) {
    notestest::PinnedZone zone;
    std::vector<ReminderCandidate> in;
    // Added first but due last, so the order of the plan has to come from the times. A title of
    // nothing but spaces is replaced by "Reminder".
    in.push_back(candidate("LATE", DateTime::utc(kNow + 3h), "   "));
    // Spaces and tabs are trimmed at the ends only; the two spaces inside the title stay.
    in.push_back(candidate("EARLY", DateTime::utc(kNow + 1h), "  Buy  milk \t"));
    in.back().listTitle = std::nullopt;
    const auto plan = ReminderPlanner::plan(in, kNow);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].taskUlid, "EARLY");
    EXPECT_EQ(plan[0].title, "Buy  milk");
    EXPECT_EQ(plan[0].body, std::nullopt);
    EXPECT_EQ(plan[1].title, "Reminder");
    EXPECT_EQ(plan[1].body, "Home");
}

TEST(ReminderPlanner, EqualityToTheMicrosecondAndTheKind) {
    notestest::PinnedZone zone;
    PlannedReminder a{7, "T1", DateTime::utc(kNow), "Title", "Body"};
    PlannedReminder b = a;
    b.taskUlid = "OTHER";  // takes no part
    EXPECT_EQ(a, b);
    // Reminders that compare equal have to hash equal, or unordered containers would miss them.
    // The hash therefore has to leave out the task's ULID as the comparison does.
    EXPECT_EQ(notes::PlannedReminderHash{}(a), notes::PlannedReminderHash{}(b));
    // Each case below starts again from a copy of a, so that a single field differs and the
    // inequality can be put down to it.
    b = a;
    b.fireAt = DateTime::utc(kNow + 1us);
    EXPECT_NE(a, b);
    b = a;
    b.fireAt = DateTime::local(kNow);  // the same instant, local
    EXPECT_NE(a, b);
    b = a;
    b.body = std::nullopt;
    EXPECT_NE(a, b);
    b = a;
    b.id = 8;
    EXPECT_NE(a, b);
}

TEST(ReminderPlanner, Diff) {
    const PlannedReminder r1{1, "T1", DateTime::utc(kNow + 1h), "One", "List"};
    const PlannedReminder r2{2, "T2", DateTime::utc(kNow + 2h), "Two", "List"};
    const PlannedReminder r3{3, "T3", DateTime::utc(kNow + 3h), "Three", std::nullopt};
    const std::vector<PlannedReminder> plan{r1, r2, r3};

    auto same = ReminderPlanner::diff(plan, plan);
    EXPECT_TRUE(same.cancel.empty());
    EXPECT_TRUE(same.schedule.empty());

    auto fromEmpty = ReminderPlanner::diff({}, plan);
    EXPECT_TRUE(fromEmpty.cancel.empty());
    // The new reminders come out in the order of the plan.
    EXPECT_EQ(fromEmpty.schedule, plan);

    auto toEmpty = ReminderPlanner::diff(plan, {});
    EXPECT_EQ(toEmpty.cancel, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE(toEmpty.schedule.empty());

    // A renamed list changes only the body: scheduled again under its id, no cancel.
    PlannedReminder renamed = r2;
    renamed.body = "Renamed";
    // All three outcomes at once: r1 is equal and causes nothing, r2 has a new body and is
    // scheduled again, and r3 is missing from the new plan and is cancelled by its id.
    auto changed = ReminderPlanner::diff(plan, {r1, renamed});
    EXPECT_EQ(changed.cancel, (std::vector<std::int32_t>{3}));
    EXPECT_EQ(changed.schedule, (std::vector<PlannedReminder>{renamed}));

    // Duplicate ids: the later entry's value wins in the first entry's place.
    PlannedReminder later = r1;
    later.title = "Later";
    // The ids are 1, 2, 1. The third entry replaces the value of the first but not its position,
    // so two reminders come out, with id 1 in front.
    auto dup = ReminderPlanner::diff({}, {r1, r2, later});
    EXPECT_EQ(dup.schedule, (std::vector<PlannedReminder>{later, r2}));
}

TEST(ReminderPlanner, CollidingTasksBothGetAnIdAndKeepIt) {
    const auto [low, high] = collidingUlids();
    // Which text is the lower one decides who keeps the hashed id, so the checks below depend on
    // this order.
    ASSERT_LT(low, high);
    const std::int32_t id = notes::reminderId(low);
    ASSERT_EQ(notes::reminderId(high), id);
    ASSERT_EQ(id, 1996597515);

    // The higher ULID is put first, so being first in the input cannot be what wins the hashed id.
    std::vector<ReminderCandidate> in{candidate(high, DateTime::utc(kNow + 2h)),
                                      candidate(low, DateTime::utc(kNow + 1h)),
                                      candidate("01ARZ3NDEKTSV4RRFFQ69G5FA0", DateTime::utc(kNow + 3h))};
    const auto plan = ReminderPlanner::plan(in, kNow);
    ASSERT_EQ(plan.size(), 3u);
    std::set<std::int32_t> ids;
    for (const auto& r : plan) ids.insert(r.id);
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(plan[0].taskUlid, low);
    EXPECT_EQ(plan[0].id, id);  // the lower ULID keeps the hashed id
    EXPECT_EQ(plan[1].taskUlid, high);
    EXPECT_NE(plan[1].id, id);
    EXPECT_GE(plan[1].id, 0);
    // The diff merges entries with the same id, as the duplicate case above shows. If the
    // colliding tasks shared one, only two schedules would come out and one task would lose its
    // reminder.
    EXPECT_EQ(ReminderPlanner::diff({}, plan).schedule.size(), 3u);

    // The ids stay while both exist, whatever their order or times.
    std::reverse(in.begin(), in.end());
    // After the reversal, index 1 is still the lower ULID. Moved to +5 h, it now fires after the
    // higher one at +2 h, so an id given out by time would change hands here.
    in[1].reminderAt = DateTime::utc(kNow + 5h);
    const auto again = ReminderPlanner::plan(in, kNow);
    for (const auto& r : again) {
        // Matched by ULID and not by position, because the new time changes the order of the plan.
        // An id that moved between plans would make the diff treat a reminder as another one.
        const auto before = std::find_if(plan.begin(), plan.end(), [&](const auto& p) { return p.taskUlid == r.taskUlid; });
        ASSERT_NE(before, plan.end());
        EXPECT_EQ(before->id, r.id) << r.taskUlid;
    }
}

}  // namespace
