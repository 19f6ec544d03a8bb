#pragma once
// Calendar days of the budget app. Stored date-times are instants; their day is the
// local date in a time zone, which callers may pass (tests do) and which defaults to
// the program's local zone. Days are stepped on the calendar, never as 24 hours.

#include <chrono>

#include <date/date.h>

namespace date {
class time_zone;
}

namespace budget {

using TimePoint = std::chrono::sys_time<std::chrono::microseconds>;

// `zone`, or the program's local zone when it is null.
const date::time_zone* zoneOrCurrent(const date::time_zone* zone);

// The local calendar date of an instant.
date::year_month_day localDate(TimePoint when, const date::time_zone* zone = nullptr);

// The instant of the local midnight that begins a day (where a clock change skips
// midnight, the moment the day begins).
TimePoint localMidnight(date::year_month_day day, const date::time_zone* zone = nullptr);

}  // namespace budget
