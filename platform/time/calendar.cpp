/*
 * Converts instants to wall times and dates in a given zone, and spells months, weekdays and
 * 12-hour times from fixed English tables. The date functions build on each other: localTime
 * applies the zone, localDate cuts its result to the day, and calendarDaysBetween subtracts two
 * such dates. Nothing here keeps state between calls.
 */
#include "platform/time/calendar.h"

#include <array>

#include <date/tz.h>

namespace platform::time {

namespace {

constexpr std::array<std::string_view, 12> kMonths{"January", "February", "March",     "April",   "May",      "June",
                                                   "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 12> kMonthsShort{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kWeekdaysShort{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

date::local_time<std::chrono::microseconds> localTime(Micros instant, const date::time_zone* zone) {
    return zone->to_local(instant);
}

date::year_month_day localDate(Micros instant, const date::time_zone* zone) {
    // floor rounds towards the past, so a local time one microsecond before 1970-01-01 00:00 falls
    // on 1969-12-31; truncation would give the day after.
    return date::year_month_day{date::floor<date::days>(localTime(instant, zone))};
}

long calendarDaysBetween(Micros from, Micros to, const date::time_zone* zone) {
    return (date::sys_days{localDate(to, zone)} - date::sys_days{localDate(from, zone)}).count();
}

std::string_view monthName(date::month month) {
    const unsigned m = static_cast<unsigned>(month);
    return m >= 1 && m <= 12 ? kMonths[m - 1] : std::string_view();
}

std::string_view monthAbbreviation(date::month month) {
    const unsigned m = static_cast<unsigned>(month);
    return m >= 1 && m <= 12 ? kMonthsShort[m - 1] : std::string_view();
}

std::string_view weekdayAbbreviation(date::weekday weekday) {
    // c_encoding counts from Sunday as 0, which is the order of the table; an invalid weekday
    // gives an empty view.
    return weekday.ok() ? kWeekdaysShort[weekday.c_encoding()] : std::string_view();
}

std::string clockTime12(std::chrono::hours hour, std::chrono::minutes minute) {
    const long h = hour.count() % 24;
    const long m = minute.count() % 60;
    // Hours 0 and 12 both read 12, and 17 reads 5.
    const long shown = h % 12 == 0 ? 12 : h % 12;
    std::string text = std::to_string(shown) + ':';
    if (m < 10) text += '0';
    text += std::to_string(m);
    text += h < 12 ? " AM" : " PM";
    return text;
}

}  // namespace platform::time
