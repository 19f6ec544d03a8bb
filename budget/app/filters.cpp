/*
 * Makes changed copies of the ledger filter and works out the local-time limits of a month.
 */
#include "budget/app/filters.h"

#include <chrono>

namespace budget {

TxnFilter TxnFilter::copyWith(std::optional<TxnType> newType, std::optional<std::string> newQuery,
                              bool clearType) const {
    TxnFilter out = *this;
    if (clearType) {
        out.type.reset();
    } else if (newType) {
        out.type = newType;
    }
    // An empty string replaces the query, while nullopt keeps it.
    if (newQuery) out.query = std::move(*newQuery);
    return out;
}

DateRange DateRange::month(TimePoint date, const date::time_zone* zone) {
    const date::year_month_day day = localDate(date, zone);
    const date::year_month_day first{day.year(), day.month(), date::day{1}};
    // month_day_last finds the month's length: any day in February of a leap year gives the 29th
    // as `last`.
    const date::year_month_day last{date::year_month_day_last{day.year(), date::month_day_last{day.month()}}};
    return {localMidnight(first, zone), localMidnight(last, zone)};
}

DateRange DateRange::currentMonth(const date::time_zone* zone) {
    return month(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()), zone);
}

}  // namespace budget
