#pragma once
// The one bound on amounts: what an amount field holds, nine whole digits and two decimals.
// An amount beyond it, of either sign, typed or from a server, is refused, never clamped.

#include <cstdint>

namespace budget {

inline constexpr std::int64_t kMaxAmountMinor = 99'999'999'999;

}  // namespace budget
