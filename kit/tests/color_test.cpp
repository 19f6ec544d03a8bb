#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "kit/theme/color.h"

using kit::Color;
using kit::parseCssColor;

namespace {

struct Case {
    const char* text;
    std::optional<std::string> hex;  // "#RRGGBBAA" or none
};

std::string show(const std::optional<Color>& c) { return c ? c->hex() : "none"; }

}  // namespace

TEST(ParseCssColor, ReadsHexAndFunctionalFormsAndRejectsTheRest) {
    const Case cases[] = {
        // Hexadecimal: 3, 4, 6 and 8 digits, alpha last; blanks and case do not matter.
        {"#6C4BD8", "#6C4BD8FF"},
        {"  #6c4bd8 \t", "#6C4BD8FF"},
        {"#abc", "#AABBCCFF"},
        {"#abcd", "#AABBCCDD"},
        {"#FFFFFF8C", "#FFFFFF8C"},
        {"#12345", std::nullopt},
        {"#1234567", std::nullopt},
        {"#123456789", std::nullopt},
        {"#", std::nullopt},
        {"#ggg", std::nullopt},
        {"#-1234567", std::nullopt},
        {"#0x1234", std::nullopt},
        // rgb()/rgba(): commas, blanks or slashes; channels rounded half away from zero
        // and clamped; alpha as number or percentage.
        {"rgb(255, 0, 0)", "#FF0000FF"},
        {"RGB(1,2,3)", "#010203FF"},
        {"rgba(10, 20, 30)", "#0A141EFF"},
        {"rgb(10 20 30 / 0.5)", "#0A141E80"},
        {"rgba(0 0 0 / 50%)", "#00000080"},
        {"rgba(0, 0, 0, 2)", "#000000FF"},
        {"rgba(0, 0, 0, -1)", "#00000000"},
        {"rgb(300, -5, 0)", "#FF0000FF"},
        {"rgb(1.5, 2.4, 254.5)", "#0202FFFF"},
        {"rgba(1, 2, 3, x)", "#010203FF"},
        {"rgba(1, 2, 3, x%)", "#010203FF"},
        {"rgba(1, 2, 3, 0.5, 9)", "#01020380"},
        {"rgb(,1,, 2 ,/3)", "#010203FF"},
        {"rgb(1, 2)", std::nullopt},
        {"rgb(50%, 0, 0)", std::nullopt},
        {"rgb(a, 0, 0)", std::nullopt},
        {"rgb(nan, 0, 0)", std::nullopt},
        {"rgb(1, 2, 3", std::nullopt},
        {"rgb (1, 2, 3)", std::nullopt},
        // Names and other notations are not read.
        {"white", std::nullopt},
        {"transparent", std::nullopt},
        {"hsl(0, 100%, 50%)", std::nullopt},
        {"hsla(0 100% 50% / 1)", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = parseCssColor(std::string_view(c.text));
        EXPECT_EQ(show(got), c.hex.value_or("none")) << "text: \"" << c.text << "\"";
    }
    EXPECT_EQ(parseCssColor(std::nullopt), std::nullopt);
}

TEST(Color, CompositingAndAlpha) {
    // Translucent white on the light page background gives an opaque colour between them.
    EXPECT_EQ(Color::rgba(0xFFFFFF8C).over(Color::rgb(0xEEF0F7)), Color::rgb(0xF7F8FB));
    // An opaque top hides what is below; a transparent one shows it unchanged.
    EXPECT_EQ(Color::rgb(0x123456).over(Color::rgb(0xABCDEF)), Color::rgb(0x123456));
    EXPECT_EQ(Color::rgba(0x12345600).over(Color::rgba(0xABCDEF80)), Color::rgba(0xABCDEF80));
    // Two translucent layers: alpha adds up as a + b(1 − a).
    EXPECT_EQ(Color::rgba(0x00000080).over(Color::rgba(0xFFFFFF80)).alpha, 0xC0);

    EXPECT_EQ(Color::rgb(0x211E2B).withAlpha(0.04), Color::rgba(0x211E2B0A));
    EXPECT_EQ(Color::rgb(0x211E2B).withAlpha(0.9), Color::rgba(0x211E2BE6));
    EXPECT_EQ(Color::rgba(0x6C4BD800).withAlpha(0.18), Color::rgba(0x6C4BD82E));
}

// Long texts from a server or a cache are read by a plain scan: no recursion, no crash.
TEST(ParseCssColor, LongTextsAreUnreadableWithoutCrashing) {
    const std::string digits(50000, '1');
    for (const std::string& text : {"rgba(" + digits + ")", "rgb(" + digits + ", 0, 0)", "rgba(" + digits,
                                    "#" + digits, "rgb(" + std::string(50000, ',') + ")"}) {
        EXPECT_FALSE(parseCssColor(text)) << text.substr(0, 12);
    }
    // Many separators between three good pieces are still one separator each.
    EXPECT_EQ(parseCssColor("rgb(1" + std::string(50000, ' ') + "2,3)")->hex(), "#010203FF");
}
