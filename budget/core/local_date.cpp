/*
 * Converts between instants and calendar days, resolving a null zone in one place.
 */
#include "budget/core/local_date.h"

#include <date/tz.h>

#include "platform/time/calendar.h"
#include "platform/time/local_zone.h"

namespace budget {

const date::time_zone* zoneOrCurrent(const date::time_zone* zone) {
    return zone ? zone : platform::time::localZone();
}

date::year_month_day localDate(TimePoint when, const date::time_zone* zone) {
    return platform::time::localDate(when, zoneOrCurrent(zone));
}

TimePoint localMidnight(date::year_month_day day, const date::time_zone* zone) {
    const date::local_days midnight{day};
    // Where midnight occurs twice, `earliest` picks the first; without a choice, to_sys throws for
    // ambiguous or skipped times.
    return date::floor<std::chrono::microseconds>(zoneOrCurrent(zone)->to_sys(midnight, date::choose::earliest));
}

}  // namespace budget
