// What the Blocklists and Schedules pages derive: counts, kind texts, a schedule's line,
// the editor's form and the schedule it sends, and the time picker's question.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/focus/qml/focus_lists_model.h"
#include "hub/focus/qml/focus_schedules_model.h"
#include "kit/qml/kit_request.h"

namespace {

using focus::FocusList;
using focus::FocusSchedule;
using focus::ScheduleEditorModel;

// Builds a stored schedule with a fixed id, name and zone, so that a case spells out just what it
// varies. The enabled flag keeps its default. Days are taken in the order given, which lets tests
// pass them unsorted.
FocusSchedule schedule(std::vector<int> days, std::string start, std::string end, std::vector<std::string> lists,
                       bool strict = false) {
    FocusSchedule s;
    s.id = "s1";
    s.name = "Work";
    s.daysOfWeek = std::move(days);
    s.startTime = std::move(start);
    s.endTime = std::move(end);
    s.blocklistIds = std::move(lists);
    s.strict = strict;
    s.timezone = "Europe/Lisbon";
    return s;
}

// Only a count of one takes the singular; zero is plural. Of the kinds, "url" and "host" have
// their own text, and "wildcard" ends up with the same text as "domain".
TEST(FocusListTexts, CountsAndKinds) {
    EXPECT_EQ(focus::siteCount(0), "0 sites");
    EXPECT_EQ(focus::siteCount(1), "1 site");
    EXPECT_EQ(focus::siteCount(2), "2 sites");
    EXPECT_EQ(focus::itemKindText("url"), "this page only, in browsers");
    EXPECT_EQ(focus::itemKindText("host"), "exact address");
    EXPECT_EQ(focus::itemKindText("domain"), "and its subdomains");
    EXPECT_EQ(focus::itemKindText("wildcard"), "and its subdomains") << "any other kind";
}

// The day text depends on which days are in the set, not on their order: 5, 1, 2, 4, 3 still reads
// as Weekdays. Lists are named in the schedule's order, so l2, l1 gives "News, Social" although
// Social comes first in the lists. An id that matches no list becomes "Deleted list" instead of
// being dropped.
TEST(FocusScheduleLine, JoinsDaysTimesListsAndStrict) {
    const std::vector<FocusList> lists = {{"l1", "Social", 0, {}}, {"l2", "News", 1, {}}};
    const struct {
        FocusSchedule schedule;
        const char* line;
    } cases[] = {
        {schedule({5, 1, 2, 4, 3}, "09:00", "17:00", {"l1"}), "Weekdays · 09:00–17:00 · Social"},
        {schedule({1, 2, 3, 4, 5, 6, 7}, "22:00", "06:00", {"l2", "l1"}, true),
         "Every day · 22:00–06:00 (next day) · News, Social · Strict"},
        {schedule({6, 7}, "10:00", "10:00", {"l1"}), "Weekends · 10:00–10:00 (next day) · Social"},
        {schedule({1, 3}, "08:00", "08:01", {"gone", "l2"}), "Mon, Wed · 08:00–08:01 · Deleted list, News"},
        // Nothing to name leaves no empty part between the separators.
        {schedule({}, "09:00", "12:00", {}, true), "09:00–12:00 · Strict"},
    };
    // The expected lines hold non-ASCII separators and dashes, so they are decoded explicitly as
    // UTF-8 before comparing.
    for (const auto& c : cases) EXPECT_EQ(focus::scheduleLine(c.schedule, lists), QString::fromUtf8(c.line)) << c.line;
}

// The comparison is "not after", so equal times count as the next day too: 12:00 to 12:00 runs
// over midnight, and so does 23:59 to 00:00, while 00:00 to 23:59 stays within one day.
TEST(FocusScheduleLine, TheEndIsTheNextDayWhenItIsNotAfterTheStart) {
    const struct {
        const char* start;
        const char* end;
        bool nextDay;
    } cases[] = {{"09:00", "17:00", false}, {"22:00", "06:00", true}, {"12:00", "12:00", true},
                 {"00:00", "23:59", false}, {"23:59", "00:00", true}};
    for (const auto& c : cases) EXPECT_EQ(focus::endsNextDay(c.start, c.end), c.nextDay) << c.start << "–" << c.end;
}

TEST(ScheduleEditorForm, ANewScheduleStartsOnWeekdaysNineToFiveInTheGivenZone) {
    // No stored schedule is passed, which is what makes the editor start a new one. The zone comes
    // from the caller and is used only in that case; a stored schedule brings its own.
    ScheduleEditorModel editor(nullptr, std::nullopt, "America/New_York");
    EXPECT_TRUE(editor.isNew());
    EXPECT_EQ(editor.title(), "New schedule");
    EXPECT_EQ(editor.name(), "");
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(editor.selectedDays(), (QVariantList{1, 2, 3, 4, 5}));
    EXPECT_EQ(editor.startTime(), "09:00");
    EXPECT_EQ(editor.endTime(), "17:00");
    EXPECT_EQ(editor.zoneLine(), "America/New York");
    EXPECT_TRUE(editor.selectedListIds().isEmpty());
    EXPECT_FALSE(editor.strict());
    EXPECT_EQ(editor.error(), "");
    EXPECT_EQ(editor.dayNames(), (QStringList{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
}

// One message covers all three missing parts, so the cases remove them one at a time to show that
// each alone blocks the save. A name of two spaces fails like an empty one, because blanks do not
// count.
TEST(ScheduleEditorForm, SaveChecksNameDaysAndListsBeforeSending) {
    const QString error = QStringLiteral("Give it a name, pick days and at least one list.");
    const struct {
        const char* name;
        bool days;
        bool list;
        bool valid;
    } cases[] = {{"Work", true, true, true},  {"  ", true, true, false}, {"", true, true, false},
                 {"Work", false, true, false}, {"Work", true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScheduleEditorModel editor(nullptr, std::nullopt, "UTC");
        editor.setName(QString::fromUtf8(c.name));
        // A new editor already has days 1 to 5 selected, so toggling each of them once leaves no
        // day at all.
        if (!c.days) {
            for (int day = 1; day <= 5; ++day) editor.toggleDay(day);
        }
        if (c.list) editor.toggleList("l1");
        EXPECT_EQ(editor.valid(), c.valid);
        // The editor was built with a null first argument, so nothing is observed being sent. For
        // a valid form the test checks just that save() leaves no error behind.
        editor.save();
        EXPECT_EQ(editor.error(), c.valid ? QString() : error);
    }
}

// The "Etc/" prefix is dropped and underscores turn into spaces, while the other parts of a nested
// zone stay. "Etc/GMT+2" keeps its sign as written and becomes "GMT+2".
TEST(ScheduleEditorForm, TheZoneReadsAsAPlaceName) {
    const std::pair<const char*, const char*> cases[] = {
        {"Etc/UTC", "UTC"}, {"Etc/GMT+2", "GMT+2"}, {"America/Argentina/Buenos_Aires", "America/Argentina/Buenos Aires"},
        {"Europe/Lisbon", "Europe/Lisbon"}, {"UTC", "UTC"}};
    for (const auto& [zone, shown] : cases) {
        ScheduleEditorModel editor(nullptr, std::nullopt, zone);
        EXPECT_EQ(editor.zoneLine(), shown) << zone;
    }
}

// The error appears only through save() and goes away only when the whole form is valid. Setting
// the name is not enough here, since the list is still missing; adding l1 completes the form and
// clears the text. Days never matter, because a new editor starts with weekdays selected.
TEST(ScheduleEditorForm, TheFormErrorGoesOnceTheFormIsMended) {
    const QString error = QStringLiteral("Give it a name, pick days and at least one list.");
    ScheduleEditorModel editor(nullptr, std::nullopt, "UTC");
    editor.save();
    ASSERT_EQ(editor.error(), error);
    editor.setName("Work");
    EXPECT_EQ(editor.error(), error) << "still no list";
    editor.toggleList("l1");
    EXPECT_EQ(editor.error(), "");
    // Unmending it again shows nothing until the next Save.
    editor.setName("");
    EXPECT_EQ(editor.error(), "");
    editor.save();
    EXPECT_EQ(editor.error(), error);
}

TEST(ScheduleEditorForm, ANewScheduleIsSentWithAnEmptyIdSwitchedOnAndItsDaysInOrder) {
    ScheduleEditorModel editor(nullptr, std::nullopt, "Asia/Tokyo");
    editor.setName("  Evenings  ");
    // Starting from 1 to 5, adding 7, removing 3 and adding 6 leaves 1, 2, 4, 5, 6, 7. Day 8 is
    // outside 1 to 7 and must be ignored, not stored.
    editor.toggleDay(7);
    editor.toggleDay(3);  // off again
    editor.toggleDay(6);
    editor.toggleDay(8);  // no such day
    editor.toggleList("l2");
    editor.toggleList("l1");
    // Toggled twice, so l3 must be gone from the result. The other two were picked as l2, l1 but
    // are sent as l1, l2.
    editor.toggleList("l3");
    editor.toggleList("l3");
    editor.setStrict(true);
    editor.setStartTime("22:00");
    editor.setEndTime("06:00");
    // The suffix follows the chosen times: 06:00 is not after 22:00, so the end falls on the next
    // day.
    EXPECT_EQ(editor.zoneLine(), "Asia/Tokyo · ends the next day");

    const FocusSchedule sent = editor.schedule();
    EXPECT_EQ(sent.id, "");
    EXPECT_EQ(sent.name, "Evenings");
    EXPECT_TRUE(sent.enabled);
    EXPECT_EQ(sent.daysOfWeek, (std::vector<int>{1, 2, 4, 5, 6, 7}));
    EXPECT_EQ(sent.startTime, "22:00");
    EXPECT_EQ(sent.endTime, "06:00");
    EXPECT_EQ(sent.timezone, "Asia/Tokyo");
    EXPECT_TRUE(sent.strict);
    EXPECT_EQ(sent.blocklistIds, (std::vector<std::string>{"l1", "l2"}));
}

TEST(ScheduleEditorForm, AnExistingScheduleKeepsItsIdSwitchAndZone) {
    FocusSchedule stored = schedule({6, 2}, "07:30", "09:15", {"l9"}, true);
    // Switched off on purpose: a new schedule is sent enabled, so an editor that rebuilt the
    // schedule from defaults would turn this one on again.
    stored.enabled = false;
    ScheduleEditorModel editor(nullptr, stored, "Asia/Tokyo");
    EXPECT_FALSE(editor.isNew());
    EXPECT_EQ(editor.title(), "Schedule");
    EXPECT_EQ(editor.name(), "Work");
    EXPECT_EQ(editor.selectedDays(), (QVariantList{2, 6}));
    EXPECT_EQ(editor.zoneLine(), "Europe/Lisbon") << "the stored zone, not the PC's";
    EXPECT_EQ(editor.selectedListIds(), QStringList{"l9"});
    EXPECT_TRUE(editor.strict());

    FocusSchedule expected = stored;
    // The sole difference allowed after a round trip through the editor is that the days 6, 2 come
    // back sorted. All the other fields must survive unedited.
    expected.daysOfWeek = {2, 6};
    EXPECT_EQ(editor.schedule(), expected);
}

// Asking does not change the form by itself. The value is written when the request is answered
// with pick(), and a cancelled request leaves the old one, here 17:00.
TEST(ScheduleEditorForm, APickedTimeReplacesTheValueAndCancelKeepsIt) {
    ScheduleEditorModel editor(nullptr, std::nullopt, "UTC");
    kit::TimeRequest* start = editor.askStart();
    EXPECT_EQ(start->initialHour(), 9);
    EXPECT_EQ(start->initialMinute(), 0);
    start->pick(7, 30);
    EXPECT_EQ(editor.startTime(), "07:30");

    kit::TimeRequest* end = editor.askEnd();
    EXPECT_EQ(end->initialHour(), 17);
    end->cancel();
    EXPECT_EQ(editor.endTime(), "17:00");

    kit::TimeRequest* again = editor.askStart();
    EXPECT_EQ(again->initialHour(), 7) << "opens at the current value";
    EXPECT_EQ(again->initialMinute(), 30);
}

TEST(TimeRequest, ReadsItsStartAndAnswersTwoDigitTimes) {
    // Reading is lenient about missing zeros, so "9:5" is 9 and 5. Text that is no valid time,
    // such as "24:00" or "noon", falls back to midnight as a whole.
    const struct {
        const char* initial;
        int hour;
        int minute;
    } starts[] = {{"07:30", 7, 30}, {"23:59", 23, 59}, {"24:00", 0, 0}, {"noon", 0, 0}, {"", 0, 0}, {"9:5", 9, 5}};
    for (const auto& c : starts) {
        kit::TimeRequest request(QString::fromUtf8(c.initial), nullptr);
        EXPECT_EQ(request.initialHour(), c.hour) << c.initial;
        EXPECT_EQ(request.initialMinute(), c.minute) << c.initial;
    }

    // A pick outside 0 to 23 hours or 0 to 59 minutes is ignored and leaves the request open, so
    // the same request can still take the valid pick that follows.
    kit::TimeRequest refused(QStringLiteral("09:00"), nullptr);
    refused.pick(24, 0);
    refused.pick(3, 60);
    refused.pick(-1, 0);
    EXPECT_FALSE(refused.done());
    refused.pick(7, 5);
    // The answer is dereferenced on the next line, so the test has to stop if the request is still
    // open.
    ASSERT_TRUE(refused.done());
    // Both parts are padded to two digits: 7 and 5 become "07:05", the form the schedule's times
    // use.
    EXPECT_EQ(refused.answer()->toString(), "07:05");
}

}  // namespace
