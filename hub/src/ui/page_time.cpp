#include "hub/src/ui/page_time.h"

#include <array>
#include <utility>

#include "platform/time/clock.h"

namespace hub {

namespace {

PageClock& clockSlot() {
    static PageClock clock;
    return clock;
}

constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string shortMonthDay(date::year_month_day day) {
    return std::string(kMonths[static_cast<unsigned>(day.month()) - 1]) + ' ' +
           std::to_string(static_cast<unsigned>(day.day()));
}

platform::sql::LocalMicros wall(platform::sql::Micros at) { return platform::sql::DateTime::local(at).wallTime(); }

}  // namespace

platform::sql::Micros pageNow() {
    if (clockSlot()) return clockSlot()();
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

void setPageClock(PageClock clock) { clockSlot() = std::move(clock); }

date::year_month_day localDay(platform::sql::Micros at) { return date::year_month_day{date::floor<date::days>(wall(at))}; }

std::string monthDay(platform::sql::Micros at) { return shortMonthDay(localDay(at)); }

std::string monthDayTime(platform::sql::Micros at) {
    const auto local = wall(at);
    const date::hh_mm_ss time{date::floor<std::chrono::minutes>(local - date::floor<date::days>(local))};
    const auto hour24 = time.hours().count();
    const auto hour12 = hour24 % 12 == 0 ? 12 : hour24 % 12;
    const auto minutes = time.minutes().count();
    const std::string mm = (minutes < 10 ? "0" : "") + std::to_string(minutes);
    // The one clock of every screen.
    if (platform::time::uses24HourClock())
        return shortMonthDay(localDay(at)) + ' ' + (hour24 < 10 ? "0" : "") + std::to_string(hour24) + ':' + mm;
    return shortMonthDay(localDay(at)) + ' ' + std::to_string(hour12) + ':' + mm + (hour24 < 12 ? " AM" : " PM");
}

std::string monthDayYear(date::year_month_day day) {
    return shortMonthDay(day) + ", " + std::to_string(static_cast<int>(day.year()));
}

platform::sql::Micros nineInTheMorning(date::year_month_day day) {
    const platform::sql::LocalMicros morning{date::local_days{day}.time_since_epoch() + std::chrono::hours(9)};
    return platform::sql::DateTime::fromLocalTime(morning).instant();
}

}  // namespace hub
