// Calendar days in a zone with clock changes, and the English names and 12-hour clock.

#include <date/tz.h>
#include <gtest/gtest.h>

#include "platform/time/calendar.h"

namespace {

using namespace std::chrono;
using namespace date::literals;
using platform::time::Micros;

// Turns a wall time in the zone into an instant. When clocks go back, an hour such as 01:30 on 2
// November 2025 in New York occurs twice; earliest picks the first, where the conversion would
// otherwise throw.
Micros at(const date::time_zone* zone, date::year_month_day day, hours h, minutes m = 0min) {
    return time_point_cast<microseconds>(zone->to_sys(date::local_days{day} + h + m, date::choose::earliest));
}

// Dividing elapsed time by 24 hours would fail here. 2 November from 0:00 to 23:59 lasts 24 h 59
// min yet counts as 0 days, and the two hours around New Year count as 1. An earlier end gives a
// negative count.
TEST(TimeCalendar, DaysAreCountedOnTheCalendarAcrossClockChanges) {
    const auto* ny = date::locate_zone("America/New_York");
    struct Case {
        Micros from;
        Micros to;
        long days;
    } cases[] = {
        {at(ny, 2025_y / date::March / 8, 23h, 59min), at(ny, 2025_y / date::March / 9, 0h), 1},
        {at(ny, 2025_y / date::March / 8, 0h), at(ny, 2025_y / date::March / 10, 23h, 59min), 2},  // over the 23-hour day
        {at(ny, 2025_y / date::November / 2, 0h), at(ny, 2025_y / date::November / 2, 23h, 59min), 0},  // the 25-hour day
        {at(ny, 2025_y / date::November / 3, 0h), at(ny, 2025_y / date::November / 1, 23h), -2},
        {at(ny, 2024_y / date::December / 31, 23h), at(ny, 2025_y / date::January / 1, 1h), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::time::calendarDaysBetween(c.from, c.to, ny), c.days);
    // The zone decides the day: 23:00 in New York is the next day in Tokyo.
    EXPECT_EQ(platform::time::localDate(at(ny, 2025_y / date::March / 4, 23h), date::locate_zone("Asia/Tokyo")),
              date::year_month_day{2025_y / date::March / 5});
}

TEST(TimeCalendar, NamesAndTwelveHourClock) {
    EXPECT_EQ(platform::time::monthName(date::January), "January");
    EXPECT_EQ(platform::time::monthName(date::December), "December");
    EXPECT_EQ(platform::time::monthAbbreviation(date::September), "Sep");
    // An out-of-range month gives an empty name instead of an error.
    EXPECT_EQ(platform::time::monthName(date::month{13}), "");
    EXPECT_EQ(platform::time::weekdayAbbreviation(date::Sunday), "Sun");
    EXPECT_EQ(platform::time::weekdayAbbreviation(date::Wednesday), "Wed");
    struct Case {
        int h;
        int m;
        const char* text;
    } cases[] = {{0, 0, "12:00 AM"}, {0, 5, "12:05 AM"}, {9, 30, "9:30 AM"}, {11, 59, "11:59 AM"},
                 {12, 0, "12:00 PM"}, {13, 1, "1:01 PM"}, {17, 8, "5:08 PM"}, {23, 59, "11:59 PM"}};
    // Hours 0 and 12 both show as 12, and 13 becomes 1. Minutes are padded to two digits, the hour
    // isn't: 17:08 gives "5:08 PM".
    for (const auto& c : cases) EXPECT_EQ(platform::time::clockTime12(hours(c.h), minutes(c.m)), c.text);
}

}  // namespace
