#include <gtest/gtest.h>

#include <string>

#include "host/host_rules.h"

namespace {

using host::Placement;
using host::Rect;

TEST(HostRules, ToUtf8ConvertsValidTextAndBlanksInvalidText) {
    struct Case {
        const char* name;
        std::u16string input;
        std::string expected;
    };
    const Case cases[] = {
        {"empty", u"", ""},
        {"ascii", u"a b-c", "a b-c"},
        {"two and three bytes", u"\u00e9\u0416\u6e2c", "\xc3\xa9\xd0\x96\xe6\xb8\xac"},
        {"surrogate pair", u"x\U0001F600y", "x\xf0\x9f\x98\x80y"},
        {"lone high surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b", ""},
        {"high surrogate at the end", std::u16string(u"ab") + char16_t(0xDBFF), ""},
        {"lone low surrogate", std::u16string(u"a") + char16_t(0xDC00), ""},
        {"pair in the wrong order", std::u16string() + char16_t(0xDC00) + char16_t(0xD800), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::toUtf8(std::u16string_view(c.input)), c.expected) << c.name;
        EXPECT_EQ(host::toUtf8(c.input.c_str()), c.expected) << c.name << " (terminated)";
    }
    EXPECT_EQ(host::toUtf8(static_cast<const char16_t*>(nullptr)), "");
}

TEST(HostRules, ToUtf8MeasuresAtMost32767Units) {
    const std::u16string longer(40000, u'x');
    EXPECT_EQ(host::toUtf8(longer.c_str()), std::string(32767, 'x'));
    EXPECT_EQ(host::toUtf8(std::u16string_view(longer)).size(), 32767u);
    const std::u16string exact(32767, u'y');
    EXPECT_EQ(host::toUtf8(exact.c_str()).size(), 32767u);
    // A pair cut in half by the cap leaves a lone high surrogate: invalid.
    std::u16string cutPair(32766, u'z');
    cutPair += u"\U0001F600";
    EXPECT_EQ(host::toUtf8(cutPair.c_str()), "");
}

TEST(HostRules, ValidUtf8OrEmpty) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"a", true},
        {"\xc3\xa9\xf0\x9f\x98\x80", true},
        {"\xff", false},
        {"a\x80", false},
        {"\xc3", false},           // cut short
        {"\xc0\xaf", false},       // overlong
        {"\xe0\x80\xaf", false},   // overlong
        {"\xed\xa0\x80", false},   // a surrogate
        {"\xf4\x90\x80\x80", false},  // past U+10FFFF
    };
    for (const auto& [input, valid] : cases)
        EXPECT_EQ(host::validUtf8OrEmpty(input), valid ? input : std::string()) << testing::PrintToString(input);
}

TEST(HostRules, ScaledRectTruncatesEachProduct) {
    EXPECT_EQ(host::scaledRect(10, 10, 1280, 720, 96), (Rect{10, 10, 1280, 720}));
    EXPECT_EQ(host::scaledRect(10, 10, 1280, 720, 120), (Rect{12, 12, 1600, 900}));
    EXPECT_EQ(host::scaledRect(10, 10, 1280, 720, 144), (Rect{15, 15, 1920, 1080}));
    // 11 x 1.25 = 13.75 and 7 x 1.75 = 12.25: both cut towards zero.
    EXPECT_EQ(host::scaledRect(11, 7, 11, 7, 120), (Rect{13, 8, 13, 8}));
    EXPECT_EQ(host::scaledRect(-11, 7, 100, 100, 168), (Rect{-19, 12, 175, 175}));
}

TEST(HostRules, RectFromEdges) {
    EXPECT_EQ(host::rectFromEdges(100, 50, 1100, 850), (Rect{100, 50, 1000, 800}));
}

TEST(HostRules, ClampKeepsTheWindowInsideTheWorkArea) {
    const Rect work{0, 0, 1920, 1032};  // a 1920x1080 monitor above a 48 px taskbar
    struct Case {
        Rect window;
        Rect expected;
    };
    const Case cases[] = {
        {{100, 100, 800, 600}, {100, 100, 800, 600}},      // inside: untouched
        {{15, 15, 1920, 1080}, {0, 0, 1920, 1032}},        // the default at 150 %: shrunk and moved in
        {{1500, 900, 800, 600}, {1120, 432, 800, 600}},    // over the right and bottom edges
        {{-3000, -200, 800, 600}, {0, 0, 800, 600}},       // left on a monitor that is gone
        {{5000, 5000, 4000, 3000}, {0, 0, 1920, 1032}},    // larger than the work area
    };
    for (const auto& c : cases) EXPECT_EQ(host::clampToWorkArea(c.window, work), c.expected);
    // A second monitor to the left, its taskbar on top.
    EXPECT_EQ(host::clampToWorkArea({-100, 0, 800, 600}, {-1280, 40, 1280, 984}), (Rect{-800, 40, 800, 600}));
}

TEST(HostRules, OpeningPlacement) {
    const Rect logical{10, 10, 1280, 720};
    const Rect laptop{0, 0, 1920, 1032};
    // No saved place: the default, scaled and then kept inside.
    EXPECT_EQ(host::openingPlacement(std::nullopt, logical, 96, laptop), (Placement{{10, 10, 1280, 720}, false}));
    EXPECT_EQ(host::openingPlacement(std::nullopt, logical, 144, laptop), (Placement{{0, 0, 1920, 1032}, false}));
    // A saved place comes back as it was, maximised or not, clamped to where it opens.
    const Placement saved{{200, 120, 1000, 700}, true};
    EXPECT_EQ(host::openingPlacement(saved, logical, 144, laptop), saved);
    EXPECT_EQ(host::openingPlacement(Placement{{2500, 120, 1000, 700}, false}, logical, 96, laptop),
              (Placement{{920, 120, 1000, 700}, false}));
    // A saved rectangle too small to use is no saved place.
    EXPECT_EQ(host::openingPlacement(Placement{{50, 50, 0, 0}, true}, logical, 96, laptop),
              (Placement{{10, 10, 1280, 720}, false}));
}

TEST(HostRules, PlacementTextRoundTripsAndRejectsOtherText) {
    const Placement placement{{-1280, 40, 1000, 700}, true};
    EXPECT_EQ(host::placementText(placement), "-1280 40 1000 700 1");
    EXPECT_EQ(host::parsePlacement(host::placementText(placement)), placement);
    for (const char* text : {"", "1 2 3 4", "1 2 3 4 2", "1 2 3 4 1 5", "a b c d 0", "1 2 3 4 0 "})
        EXPECT_EQ(host::parsePlacement(text), std::nullopt) << text;
}

TEST(HostRules, DarkTitleBarFollowsAppsUseLightTheme) {
    EXPECT_EQ(host::darkTitleBar(0u), std::optional<bool>(true));
    EXPECT_EQ(host::darkTitleBar(1u), std::optional<bool>(false));
    EXPECT_EQ(host::darkTitleBar(2u), std::optional<bool>(false));
    EXPECT_EQ(host::darkTitleBar(std::nullopt), std::nullopt);
}

TEST(HostRules, DebugConsoleOnlyForADebuggedProgramWithoutAParentConsole) {
    EXPECT_TRUE(host::shouldOpenDebugConsole(false, true));
    EXPECT_FALSE(host::shouldOpenDebugConsole(true, true));
    EXPECT_FALSE(host::shouldOpenDebugConsole(false, false));
    EXPECT_FALSE(host::shouldOpenDebugConsole(true, false));
}

TEST(HostRules, MessageTable) {
    using host::WindowAction;
    EXPECT_EQ(host::windowAction(0x0002), WindowAction::Destroyed);
    EXPECT_EQ(host::windowAction(0x02E0), WindowAction::MoveToSuggested);
    EXPECT_EQ(host::windowAction(0x0005), WindowAction::FitChild);
    EXPECT_EQ(host::windowAction(0x0006), WindowAction::FocusChild);
    EXPECT_EQ(host::windowAction(0x0320), WindowAction::ApplyTheme);
    // The font change is the engine window's own; the base leaves it to the system.
    for (unsigned other : {0x0000u, 0x0010u, 0x001Du, 0x0014u, 0x0400u})
        EXPECT_EQ(host::windowAction(other), WindowAction::Default) << other;
}

TEST(HostRules, ClassIsUnregisteredWhenTheLastWindowObjectGoes) {
    host::WindowClassRecord record;
    EXPECT_TRUE(record.needsRegistration());

    record.objectCreated();
    record.markRegistered();
    record.objectCreated();
    EXPECT_FALSE(record.needsRegistration());
    // A window torn down while both objects live keeps the class.
    EXPECT_FALSE(record.shouldUnregister());

    record.objectDestroyed();
    EXPECT_FALSE(record.shouldUnregister());
    record.objectDestroyed();
    EXPECT_TRUE(record.shouldUnregister());
    record.markUnregistered();
    EXPECT_TRUE(record.needsRegistration());
    EXPECT_FALSE(record.shouldUnregister());

    // Never registered: nothing to unregister.
    host::WindowClassRecord fresh;
    fresh.objectCreated();
    fresh.objectDestroyed();
    EXPECT_FALSE(fresh.shouldUnregister());
}

}  // namespace
