#pragma once
// Sums of amounts that never wrap. A figure that cannot be told exactly is kUnknownMinor:
// one of its rows holds an amount beyond kMaxAmountMinor (written before amounts were
// bounded), or the total leaves what 64 bits hold. money() shows it as "Out of range", so
// a screen shows neither a wrapped figure nor one that left a row out; stored rows stay as
// they are.

#include <cstdint>
#include <limits>

#include "budget/core/money_range.h"

namespace budget {

inline constexpr std::int64_t kUnknownMinor = std::numeric_limits<std::int64_t>::min();

constexpr bool isKnownMinor(std::int64_t minor) { return minor != kUnknownMinor; }

// A stored amount as a sum takes it: itself, or unknown when it is beyond range.
constexpr std::int64_t rowMinor(std::int64_t minor) {
    return minor >= -kMaxAmountMinor && minor <= kMaxAmountMinor ? minor : kUnknownMinor;
}

// a + b; unknown when either is, or when the result does not fit.
constexpr std::int64_t plusMinor(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (a == kUnknownMinor || b == kUnknownMinor || __builtin_add_overflow(a, b, &out)) return kUnknownMinor;
    return out;
}

// -a; unknown stays unknown (every other value negates exactly).
constexpr std::int64_t negMinor(std::int64_t a) { return a == kUnknownMinor ? kUnknownMinor : -a; }

constexpr std::int64_t minusMinor(std::int64_t a, std::int64_t b) { return plusMinor(a, negMinor(b)); }

// sum += / -= a stored row's amount.
constexpr void addRow(std::int64_t& sum, std::int64_t amount) { sum = plusMinor(sum, rowMinor(amount)); }
constexpr void subtractRow(std::int64_t& sum, std::int64_t amount) { sum = minusMinor(sum, rowMinor(amount)); }

}  // namespace budget
