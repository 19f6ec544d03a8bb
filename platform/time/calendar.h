#pragma once
// Calendar days and the English (United States) names of months, weekdays and the
// 12-hour clock, written out by hand so that every app's date texts agree whatever
// locale data the machine has.

#include <chrono>
#include <string>
#include <string_view>

#include <date/date.h>

namespace date {
class time_zone;
}

namespace platform::time {

using Micros = std::chrono::sys_time<std::chrono::microseconds>;

// The date that clocks in `zone` show at `instant`.
date::year_month_day localDate(Micros instant, const date::time_zone* zone);
// The wall time that clocks in `zone` show at `instant`.
date::local_time<std::chrono::microseconds> localTime(Micros instant, const date::time_zone* zone);

// Calendar days from the local date of `from` to the local date of `to` (negative when
// `to` falls on an earlier day). Counted on the calendar, so a 23- or 25-hour day across
// a clock change still counts as one.
long calendarDaysBetween(Micros from, Micros to, const date::time_zone* zone);

// "January" … "December" and "Jan" … "Dec"; "" for a month outside 1-12.
std::string_view monthName(date::month month);
std::string_view monthAbbreviation(date::month month);
// "Sun" … "Sat".
std::string_view weekdayAbbreviation(date::weekday weekday);

// Hour and minute on the 12-hour clock: "12:05 AM", "5:08 PM".
std::string clockTime12(std::chrono::hours hour, std::chrono::minutes minute);

}  // namespace platform::time
