/*
 * Blends two colour sets by splitting each packed colour into four 8-bit channels, alpha included,
 * and packing the results again.
 */
#include "budget/core/finance_colors.h"

#include <algorithm>
#include <cmath>

namespace budget {

namespace {

std::uint32_t lerpColor(std::uint32_t a, std::uint32_t b, double t) {
    std::uint32_t out = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const double from = (a >> shift) & 0xFF;
        const double to = (b >> shift) & 0xFF;
        // From 0 to 255 at 0.5 gives 127.5, rounded to 128. The clamp keeps a `t` outside 0 to 1
        // from spilling into neighbouring channels.
        const double channel = std::clamp(std::round(from + (to - from) * t), 0.0, 255.0);
        out |= static_cast<std::uint32_t>(channel) << shift;
    }
    return out;
}

}  // namespace

FinanceColors FinanceColors::lerp(const std::optional<FinanceColors>& other, double t) const {
    if (!other) return *this;
    return {lerpColor(expense, other->expense, t), lerpColor(income, other->income, t),
            lerpColor(transfer, other->transfer, t), lerpColor(muted, other->muted, t)};
}

}  // namespace budget
