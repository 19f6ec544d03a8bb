#pragma once
// Times and dates as the workspace's own notes and tasks pages write them (en-US, in the
// local zone of platform::sql::localZone), and the clock those pages read; tests replace
// the clock.

#include <chrono>
#include <functional>
#include <string>

#include <date/date.h>

#include "platform/sql/date_time.h"

namespace hub {

using PageClock = std::function<platform::sql::Micros()>;

platform::sql::Micros pageNow();
// An empty clock restores the system's.
void setPageClock(PageClock clock);

// The local calendar day of `at`.
date::year_month_day localDay(platform::sql::Micros at);
// "Dec 14".
std::string monthDay(platform::sql::Micros at);
// "Dec 14 3:05 PM" (or "Dec 14 15:05"): the abbreviated month and day, then the time of day
// on the one clock of every screen (platform/time/clock.h).
std::string monthDayTime(platform::sql::Micros at);
// "Dec 14, 2026".
std::string monthDayYear(date::year_month_day day);
// The instant at which local clocks show 09:00 on `day`.
platform::sql::Micros nineInTheMorning(date::year_month_day day);

}  // namespace hub
