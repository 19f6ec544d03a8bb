#pragma once

#include <compare>
#include <string>

#include <date/date.h>

namespace budget {

// A calendar month, ordered by year then month.
struct YearMonth {
    int year = 1970;
    int month = 1;  // 1 to 12

    template <class Duration>
    static YearMonth of(date::local_time<Duration> when) {
        return of(date::year_month_day{date::floor<date::days>(when)});
    }
    static YearMonth of(date::year_month_day day) {
        return {static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month()))};
    }

    // n months later (n may be negative), stepping on the calendar.
    YearMonth add(int n) const;
    // Midnight of the first day.
    date::local_days first() const;

    template <class Duration>
    bool contains(date::local_time<Duration> when) const {
        return of(when) == *this;
    }

    // "2026-03"
    std::string toString() const;

    friend auto operator<=>(const YearMonth&, const YearMonth&) = default;
};

}  // namespace budget
