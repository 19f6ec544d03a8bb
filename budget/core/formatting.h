#pragma once
// Money, amount and date texts of the budget app. The app always formats in the
// English (United States) locale; amounts are integer minor units (cents).

#include <cstdint>
#include <optional>
#include <string>

#include "budget/core/local_date.h"

namespace budget {

// What money(), moneyAbs() and moneySigned() show for a figure that cannot be told
// (kUnknownMinor, see money_sum.h).
inline constexpr const char* kUnknownMoneyText = "Out of range";

// The amount in the locale's currency format with the code's short symbol,
// e.g. money(123456, "USD") == "$1,234.56"; a negative amount gets "-" before the symbol.
std::string money(std::int64_t minor, const std::string& code);
// money() of the absolute value.
std::string moneyAbs(std::int64_t minor, const std::string& code);
// "−" (U+2212) for a negative amount, else "+", followed by moneyAbs().
std::string moneySigned(std::int64_t minor, const std::string& code);

// A figure as a screen takes it, a number it can animate: NaN when it cannot be told.
double shownMinor(std::int64_t minor);
// Such a number back in whole minor units, rounded half away from zero: kUnknownMinor for
// NaN, an infinity or a number past 64 bits.
std::int64_t minorOfShown(double minor);

// The short symbol for a currency code ("$", "€", "kr", ...), or the code itself.
std::string currencySymbol(const std::string& code);

// Editable amount text: "12" for 1200, "12.50" for 1250, "-0.50" for -50.
std::string amountText(std::int64_t minor);

// A typed amount with its whole part grouped: "1234.5" -> "1,234.5", "" -> "0".
std::string groupedAmount(const std::string& text);

// Typed text to minor units: trims, drops commas, reads a decimal number and rounds
// value x 100 half away from zero. None for empty, unreadable, zero or negative text, and
// for an amount past kMaxAmountMinor.
std::optional<std::int64_t> parseAmountMinor(const std::string& text);

// Date texts of the local day of an instant; `zone` null means the machine's zone.
// Abbreviated weekday, month and day: "Mon, Jan 5".
std::string dayLabel(TimePoint date, const date::time_zone* zone = nullptr);
// Month and year: "January 2025".
std::string monthLabel(TimePoint date, const date::time_zone* zone = nullptr);
// Numeric month and day: "1/5".
std::string shortDay(TimePoint date, const date::time_zone* zone = nullptr);
// "Today", "Yesterday" or dayLabel(), by the calendar days between the date's local
// day and today's (future days get their label).
std::string relativeDay(TimePoint date, const date::time_zone* zone = nullptr);
std::string relativeDay(TimePoint date, TimePoint now, const date::time_zone* zone);

}  // namespace budget
