/*
 * Checks that blending two palettes works channel by channel: the ends return the palettes
 * unchanged, a missing partner leaves the palette as it is, and factors outside 0 to 1 do not push
 * a channel out of its byte.
 */
#include <gtest/gtest.h>

#include "budget/core/finance_colors.h"

using budget::FinanceColors;

namespace {

TEST(FinanceColors, LerpBlendsEveryChannel) {
    const FinanceColors light = FinanceColors::light();
    const FinanceColors dark = FinanceColors::dark();
    EXPECT_EQ(light.lerp(dark, 0.0), light);
    EXPECT_EQ(light.lerp(dark, 1.0), dark);
    EXPECT_EQ(light.lerp(std::nullopt, 0.5), light);

    const FinanceColors a{0xFF000000, 0x00FFFFFF, 0xFF102030, 0x80FF0000};
    const FinanceColors b{0xFFFFFFFF, 0xFF000000, 0xFF302010, 0x000000FF};
    const FinanceColors half = a.lerp(b, 0.5);
    EXPECT_EQ(half.expense, 0xFF808080u);  // 127.5 rounds up
    EXPECT_EQ(half.income, 0x80808080u);
    EXPECT_EQ(half.transfer, 0xFF202020u);
    // Alpha blends like a colour: 128 and 0 give 64, which is 0x40.
    EXPECT_EQ(half.muted, 0x40800080u);
    // Past the ends the channels stay within 0 to 255.
    EXPECT_EQ(a.lerp(b, 2.0).expense, 0xFFFFFFFFu);
    EXPECT_EQ(a.lerp(b, -1.0).expense, 0xFF000000u);
}

}  // namespace
