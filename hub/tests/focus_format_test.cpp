// The Focus pages' texts: countdowns, durations, weekdays, list names, session lengths and
// outcomes, and local times for en-US in a fixed time zone.
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <date/date.h>
#include <gtest/gtest.h>

#include "hub/src/ui/time_of_day.h"
#include "testkit/scoped_clock.h"

#include "hub/focus/qml/focus_format.h"
#include "hub/focus/qml/focus_history_model.h"
#include "testkit/scoped_tz.h"

using namespace std::chrono;
using focus::FocusList;
using focus::FocusSession;
using focus::Timestamp;

namespace {

// Takes UTC fields, while the expected texts in the tests are local; hours and minutes are added
// to midnight UTC of the given day, so nothing here depends on the machine's zone.
Timestamp utc(int y, unsigned mo, unsigned d, int h, int mi) {
    return Timestamp(date::sys_days(date::year(y) / mo / d)) + hours(h) + minutes(mi);
}

}  // namespace

// Input is in microseconds so that part seconds can be tried: 59.9 s gives 0:59, not 1:00. The
// hour field appears from 3600 s on, and only then are the minutes padded: 4:05, but 3:02:05.
TEST(FocusFormat, RemainingTimeIsTruncatedToWholeSecondsAndNeverNegative) {
    const struct {
        microseconds remaining;
        const char* text;
    } cases[] = {
        {milliseconds(59900), "0:59"},
        {seconds(-5), "0:00"},
        {seconds(0), "0:00"},
        {minutes(4) + seconds(5), "4:05"},
        {minutes(59) + seconds(59), "59:59"},
        {seconds(3600), "1:00:00"},
        {hours(3) + minutes(2) + seconds(5), "3:02:05"},
        {hours(23) + minutes(59) + seconds(59), "23:59:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(focus::formatRemaining(c.remaining).toStdString(), c.text) << c.remaining.count();
    }
}

// The two formatters differ on purpose at full hours: 60 minutes reads "1 h" here, while a session
// of 3600 s reads "1 h 0 min". There is no unit above the hour, so 1440 minutes stay "24 h".
TEST(FocusFormat, MinutesDropAZeroRemainderButSessionLengthsKeepIt) {
    const struct {
        int minutes;
        const char* text;
    } minutesCases[] = {{0, "0 min"}, {25, "25 min"}, {59, "59 min"}, {60, "1 h"},
                        {61, "1 h 1 min"}, {90, "1 h 30 min"}, {120, "2 h"}, {1440, "24 h"}};
    for (const auto& c : minutesCases) EXPECT_EQ(focus::describeMinutes(c.minutes).toStdString(), c.text) << c.minutes;

    // Whole seconds over 60, rounded half away from zero; the minutes are always written.
    const struct {
        // Rounding comes before the split into hours: 3570 s is 59.5 min, becomes 60 and reads "1
        // h 0 min", never "60 min". Likewise 5430 s is 90.5 min and becomes 91, while 89 s is 1.48
        // min and stays 1.
        seconds length;
        const char* text;
    } lengthCases[] = {{seconds(0), "0 min"},     {seconds(29), "0 min"},        {seconds(89), "1 min"},
                       {seconds(90), "2 min"},    {seconds(3600), "1 h 0 min"},  {seconds(5430), "1 h 31 min"},
                       {seconds(7200), "2 h 0 min"}, {seconds(3569), "59 min"}, {seconds(3570), "1 h 0 min"}};
    for (const auto& c : lengthCases) {
        EXPECT_EQ(focus::sessionLength(c.length).toStdString(), c.text) << c.length.count();
    }
    // Rounding 89.999 s to the nearest second first would make it 90 s and so "2 min"; cut to 89 s
    // it is "1 min".
    EXPECT_EQ(focus::sessionLength(milliseconds(89999)).toStdString(), "1 min") << "fractions of a second are dropped";
}

// The days are a set: their order does not matter and the text runs from Monday to Sunday. Only
// exact matches get a group name, so {1, 6, 7} is spelled out. Numbers outside 1 to 7 land on the
// nearer end: 0 reads as Mon and 9 as Sun.
TEST(FocusFormat, WeekdaySets) {
    const struct {
        std::vector<int> days;
        const char* text;
    } cases[] = {
        {{5, 1, 2, 4, 3}, "Weekdays"},
        {{1, 2, 3, 4, 5}, "Weekdays"},
        {{7, 6}, "Weekends"},
        {{1, 2, 3, 4, 5, 6, 7}, "Every day"},
        {{7, 1, 6, 2, 5, 3, 4}, "Every day"},
        {{1, 6, 7}, "Mon, Sat, Sun"},
        {{5, 3, 1}, "Mon, Wed, Fri"},
        {{1, 2, 3, 4}, "Mon, Tue, Wed, Thu"},
        {{6}, "Sat"},
        {{0, 9}, "Mon, Sun"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(focus::describeDays(c.days).toStdString(), c.text) << c.text;
}

// The order comes from the ids, not from the lists, so {"b", "a"} gives "News, Social". An id
// without a list still takes its place in the text, even when there are no lists at all.
TEST(FocusFormat, ListNamesFollowTheIdsAndNameDeletedLists) {
    std::vector<FocusList> lists(2);
    lists[0].id = "a";
    lists[0].name = "Social";
    lists[1].id = "b";
    lists[1].name = "News";
    EXPECT_EQ(focus::listNames(lists, {"b", "a"}).toStdString(), "News, Social");
    EXPECT_EQ(focus::listNames(lists, {"a", "gone"}).toStdString(), "Social, Deleted list");
    EXPECT_EQ(focus::listNames(lists, {}).toStdString(), "");
    EXPECT_EQ(focus::listNames({}, {"x"}).toStdString(), "Deleted list");
}

TEST(FocusFormat, TimesAreLocalAndWrittenForUsEnglish) {
    // Pins the process to one zone for the length of the test; the expected texts hold only there.
    testkit::ScopedTz tz("America/New_York");
    const Timestamp afternoon = utc(2024, 5, 6, 19, 5);  // 15:05 in New York (summer time)
    EXPECT_EQ(focus::timeOfDay(afternoon).toStdString(), "3:05 PM");
    EXPECT_EQ(focus::weekdayAndTime(afternoon).toStdString(), "Mon 3:05 PM");
    EXPECT_EQ(focus::monthDayAndTime(afternoon).toStdString(), "May 6 3:05 PM");
    EXPECT_EQ(focus::weekdayDateAndTime(afternoon).toStdString(), "Mon, May 6 3:05 PM");
    EXPECT_EQ(focus::mediumDate(afternoon).toStdString(), "May 6, 2024");
    // Winter time, and a morning after midnight UTC that is still the day before here.
    EXPECT_EQ(focus::timeOfDay(utc(2024, 1, 10, 14, 0)).toStdString(), "9:00 AM");
    // 03:30 UTC on Wednesday is 22:30 on Tuesday five hours behind, so the weekday must be taken
    // after the shift to local time.
    EXPECT_EQ(focus::weekdayAndTime(utc(2024, 1, 10, 3, 30)).toStdString(), "Tue 10:30 PM");
    // Midnight is hour 0, which the 12-hour clock writes as 12.
    EXPECT_EQ(focus::timeOfDay(utc(2024, 1, 10, 5, 0)).toStdString(), "12:00 AM");
}

// Every time of day on the Focus pages reads on the same clock as Home's "Focusing until":
// the system's, 12-hour or 24-hour.
TEST(FocusFormat, TimesReadOnTheOneClockOfEveryScreen) {
    testkit::ScopedTz tz("America/New_York");
    const Timestamp evening = utc(2024, 5, 7, 1, 12);  // 21:12 in New York on May 6
    // Home's formatter takes a system_clock time point, whose tick differs between platforms, so
    // the microseconds are cast explicitly.
    const auto end = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(evening.time_since_epoch()));
    const struct {
        bool use24;
        const char* time;
        const char* weekday;
        const char* dated;
    } clocks[] = {{true, "21:12", "Mon 21:12", "Mon, May 6 21:12"}, {false, "9:12 PM", "Mon 9:12 PM", "Mon, May 6 9:12 PM"}};
    for (const auto& clock : clocks) {
        SCOPED_TRACE(clock.use24);
        // Lives for one round of the loop, so each clock choice is undone before the next one is
        // set.
        testkit::ScopedClock chosen(clock.use24);
        EXPECT_EQ(focus::timeOfDay(evening).toStdString(), clock.time);
        EXPECT_EQ(focus::weekdayAndTime(evening).toStdString(), clock.weekday);
        EXPECT_EQ(focus::weekdayDateAndTime(evening).toStdString(), clock.dated);
        // Asks for the system's setting instead of passing use24, which shows that the override
        // reaches Home's path as well.
        EXPECT_EQ(hub::timeOfDay(end, hub::systemUses24HourClock()), clock.time) << "Home's clock";
    }
}

TEST(FocusFormat, SessionOutcomes) {
    const Timestamp now = utc(2024, 5, 6, 12, 0);
    // The start is fixed because the outcome turns on the two ends, the reason and now. Without
    // endedAt a session runs until endsAt, whatever its reason; at endsAt == now it is already
    // completed. With endedAt the reason decides, and an unknown one such as "power_off" reads
    // just "Ended".
    const auto session = [&](std::optional<Timestamp> endedAt, Timestamp endsAt, std::optional<std::string> reason) {
        FocusSession s;
        s.startedAt = now - hours(1);
        s.endsAt = endsAt;
        s.endedAt = endedAt;
        s.endReason = std::move(reason);
        return s;
    };
    const struct {
        FocusSession session;
        const char* outcome;
    } cases[] = {
        {session(std::nullopt, now + minutes(5), std::nullopt), "Running"},
        {session(std::nullopt, now + minutes(5), "stopped"), "Running"},
        {session(std::nullopt, now, std::nullopt), "Completed"},
        {session(now - minutes(1), now + minutes(5), std::nullopt), "Completed"},
        {session(now - minutes(1), now, "completed"), "Completed"},
        {session(now - minutes(1), now, "stopped"), "Stopped early"},
        {session(now - minutes(1), now, "crashed"), "Interrupted"},
        {session(now - minutes(1), now, "power_off"), "Ended"},
    };
    for (const auto& c : cases) EXPECT_EQ(focus::sessionOutcome(c.session, now).toStdString(), c.outcome);
}
