#pragma once
// The budget app's four money colours, added to the light and dark app themes.

#include <cstdint>
#include <optional>

namespace budget {

struct FinanceColors {
    // 0xAARRGGBB
    std::uint32_t expense;   // expenses, negative amounts, errors, destructive actions
    std::uint32_t income;    // income, positive balances, success
    std::uint32_t transfer;  // transfers
    std::uint32_t muted;     // secondary texts and icons

    static constexpr FinanceColors light() { return {0xFFE5544B, 0xFF3C9D63, 0xFF6B7CFF, 0xFF6B6577}; }
    static constexpr FinanceColors dark() { return {0xFFF0726A, 0xFF5EC488, 0xFF8B97FF, 0xFF8B84A0}; }

    // Each colour blended channel by channel towards `other` at t; this set when
    // there is no other.
    FinanceColors lerp(const std::optional<FinanceColors>& other, double t) const;

    bool operator==(const FinanceColors&) const = default;
};

// The money colours a host theme ends up with: its own when it carries them, else the
// dark set for a dark theme and `fallback` for a light one.
constexpr FinanceColors withFinance(const std::optional<FinanceColors>& carried, bool dark, FinanceColors fallback) {
    if (carried) return *carried;
    return dark ? FinanceColors::dark() : fallback;
}

}  // namespace budget
