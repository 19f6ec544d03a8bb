/*
 * Month stepping, first day and text form for a calendar month, computed through the date
 * library's calendar types.
 */
#include "budget/domain/year_month.h"

#include <cstdio>

namespace budget {

// The carry into another year comes from the library: 2025-11 plus 3 gives 2026-02, and 2026-01
// plus -1 gives 2025-12.
YearMonth YearMonth::add(int n) const {
    const date::year_month shifted =
        date::year_month{date::year{year}, date::month{static_cast<unsigned>(month)}} + date::months{n};
    return {static_cast<int>(shifted.year()), static_cast<int>(static_cast<unsigned>(shifted.month()))};
}

date::local_days YearMonth::first() const {
    return date::local_days{date::year{year} / date::month{static_cast<unsigned>(month)} / 1};
}

std::string YearMonth::toString() const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d-%02d", year, month);
    return buffer;
}

}  // namespace budget
