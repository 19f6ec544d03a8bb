// Date, age and sync texts with a pinned "now" and a zone that changes its clocks,
// initials, the layout breakpoint, the theme colours and the link opener.

#include <functional>
#include <optional>
#include <string>

#include <QtCore/QUrl>
#include <date/tz.h>
#include <gtest/gtest.h>

#include "notes/core/formatting.h"
#include "notes/core/link_opener.h"
#include "notes/core/notes_theme.h"
#include "testkit/run_task.h"

namespace {

using namespace std::chrono;
using namespace date::literals;
using notes::Micros;

// The zone belongs to the time zone database and must not be freed; a name it does not know
// throws.
const date::time_zone* newYork() { return date::locate_zone("America/New_York"); }

// The instant at which New York's clocks show the wall time.
Micros ny(date::year_month_day day, hours h, minutes m = 0min, seconds s = 0s) {
    // When clocks go back, a wall time such as 1:30 AM happens twice and the conversion would
    // throw; earliest picks the first of the two.
    return time_point_cast<microseconds>(
        newYork()->to_sys(date::local_days{day} + h + m + s, date::choose::earliest));
}

TEST(NotesFormatting, DayAndTimeLabels) {
    // 5:08 PM in New York is 22:08 UTC on this winter date, and so 7:08 AM on Mar 5 in Tokyo,
    // which the last check relies on.
    const Micros t = ny(2026_y / date::March / 4, 17h, 8min);
    EXPECT_EQ(notes::dayLabel(t, newYork()), "Wed, Mar 4");
    EXPECT_EQ(notes::timeLabel(t, newYork()), "5:08 PM");
    // The hour 0 is written as 12 AM and the hour 12 as 12 PM; neither may show as 0.
    EXPECT_EQ(notes::timeLabel(ny(2026_y / date::March / 4, 0h, 5min), newYork()), "12:05 AM");
    EXPECT_EQ(notes::timeLabel(ny(2026_y / date::March / 4, 12h), newYork()), "12:00 PM");
    EXPECT_EQ(notes::timeLabel(ny(2026_y / date::March / 4, 11h, 59min), newYork()), "11:59 AM");
    // The same instant on another zone's calendar.
    EXPECT_EQ(notes::dayLabel(t, date::locate_zone("Asia/Tokyo")), "Thu, Mar 5");
}

TEST(NotesFormatting, RelativeDayAndWhenLabelByCalendarDays) {
    const Micros now = ny(2025_y / date::March / 8, 0h, 30min);  // the night before clocks spring forward
    struct Case {
        Micros t;
        const char* day;
        const char* when;
    } cases[] = {
        {ny(2025_y / date::March / 7, 23h, 59min), "Yesterday", "Yesterday 11:59 PM"},
        {ny(2025_y / date::March / 8, 0h), "Today", "Today 12:00 AM"},
        {ny(2025_y / date::March / 8, 23h, 59min), "Today", "Today 11:59 PM"},
        {ny(2025_y / date::March / 9, 0h), "Tomorrow", "Tomorrow 12:00 AM"},
        // Past the 23-hour day of the change: still the day after tomorrow.
        {ny(2025_y / date::March / 10, 0h), "Mon, Mar 10", "Mon, Mar 10 \u00B7 12:00 AM"},
        {ny(2025_y / date::March / 6, 12h), "Thu, Mar 6", "Thu, Mar 6 \u00B7 12:00 PM"},
    };
    // Dividing elapsed hours would fail here. Midnight on Mar 8 to midnight on Mar 10 is only 47
    // hours, and 47 / 24 gives 1, which would read "Tomorrow". The first row is just 31 minutes
    // before now and is still "Yesterday".
    for (const auto& c : cases) {
        EXPECT_EQ(notes::relativeDay(c.t, now, newYork()), c.day) << c.day;
        EXPECT_EQ(notes::whenLabel(c.t, now, newYork()), c.when) << c.when;
    }
    // Midnight the day after a 25-hour day is still "Tomorrow".
    EXPECT_EQ(notes::relativeDay(ny(2025_y / date::November / 3, 0h), ny(2025_y / date::November / 2, 0h, 1min), newYork()),
              "Tomorrow");
    // 23:59 yesterday, seen just after midnight on the morning the clocks go back.
    EXPECT_EQ(notes::relativeDay(ny(2025_y / date::November / 1, 23h, 59min), ny(2025_y / date::November / 2, 0h, 1min), newYork()),
              "Yesterday");
}

TEST(NotesFormatting, AgoByWholeUnits) {
    // Noon after the change of Mar 9, so seven times 24 hours earlier is 11:00 AM on Mar 7, still
    // the expected date.
    const Micros now = ny(2025_y / date::March / 14, 12h);
    // Rows sit on both sides of each limit. Units are cut, not rounded: 59.999999 seconds is still
    // "just now" and 6 days 23:59 is "6 d ago". From seven days on the date is shown, without a
    // year even at 400 days.
    struct Case {
        microseconds before;
        const char* text;
    } cases[] = {
        {-hours(2), "just now"},  // a time in the future
        {0us, "just now"},
        {59s + 999999us, "just now"},
        {60s, "1 min ago"},
        {59min + 59s, "59 min ago"},
        {60min, "1 h ago"},
        {23h + 59min, "23 h ago"},
        {24h, "1 d ago"},
        {6 * 24h + 23h + 59min, "6 d ago"},
        {7 * 24h, "Mar 7"},
        {400 * 24h, "Feb 8"},
    };
    for (const auto& c : cases) EXPECT_EQ(notes::ago(now - c.before, now, newYork()), c.text) << c.text;
}

TEST(NotesFormatting, SyncedLabel) {
    const Micros now = ny(2025_y / date::March / 14, 12h);
    EXPECT_EQ(notes::syncedLabel(std::nullopt, now, newYork()), "Not synced yet");
    EXPECT_EQ(notes::syncedLabel(now - 30s, now, newYork()), "Synced just now");
    // A sync time ahead of the clock reads as just now instead of giving a negative age.
    EXPECT_EQ(notes::syncedLabel(now + 1h, now, newYork()), "Synced just now");
    EXPECT_EQ(notes::syncedLabel(now - 5min, now, newYork()), "Synced 5 min ago");
    // Three hours back is still the same calendar day, so the clock time alone is enough.
    EXPECT_EQ(notes::syncedLabel(now - 3h, now, newYork()), "Synced at 9:00 AM");
    // 23 hours ago fell on yesterday's date: the date, not "Synced at".
    EXPECT_EQ(notes::syncedLabel(now - 23h, now, newYork()), "Synced Mar 13 1:00 PM");
    EXPECT_EQ(notes::syncedLabel(now - 48h, now, newYork()), "Synced Mar 12 12:00 PM");
}

TEST(NotesFormatting, Initials) {
    // The first letters of the first and last words are used, so a middle name drops out and a
    // single word gives one letter. Text with nothing but white space gives a question mark.
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"Ada Lovelace", "AL"},
        {"  ada  ", "A"},
        {"ada byron lovelace", "AL"},
        {"", "?"},
        {" \t\n ", "?"},
        {"\u00E9mile zola", "\u00C9Z"},      // two-byte letters upper-cased
        {"\U0001F600 smile", "\U0001F600S"},  // a code point outside the BMP stays whole
    };
    for (const auto& c : cases) EXPECT_EQ(notes::initials(c.name), c.text) << c.name;
}

TEST(NotesFormatting, LayoutBreakpointAndPaneWidth) {
    EXPECT_FALSE(notes::isWide(839.9));
    EXPECT_TRUE(notes::isWide(840));
    // These widths fit 40 percent of the total, held between 320 and 440: 1000 gives 400, 600
    // would give 240 and is raised, 2000 would give 800 and is cut.
    EXPECT_DOUBLE_EQ(notes::masterPaneWidth(1000), 400);
    EXPECT_DOUBLE_EQ(notes::masterPaneWidth(600), 320);
    EXPECT_DOUBLE_EQ(notes::masterPaneWidth(2000), 440);
}

TEST(NotesTheme, SetsBlendAndTints) {
    EXPECT_EQ(notes::NotesTheme::light.success, 0xFF3C9D63u);
    EXPECT_EQ(notes::NotesTheme::dark.hairline, 0x1FFFFFFFu);
    // Halfway: 0x3C..0x5E is 0x4D exactly; 0x9D..0xC4 and 0x63..0x88 end in .5 and round up.
    const notes::NotesTheme half = notes::NotesTheme::light.lerp(&notes::NotesTheme::dark, 0.5);
    // Green is (157 + 196) / 2 = 176.5, rounded to 177 or 0xB1; blue is (99 + 136) / 2 = 117.5,
    // rounded to 118 or 0x76.
    EXPECT_EQ(half.success, 0xFF4DB176u);
    // The ends must come back exactly, with no rounding drift in any field.
    EXPECT_EQ(notes::NotesTheme::light.lerp(&notes::NotesTheme::dark, 0), notes::NotesTheme::light);
    EXPECT_EQ(notes::NotesTheme::light.lerp(&notes::NotesTheme::dark, 1), notes::NotesTheme::dark);
    // With no theme to blend towards, the theme itself comes back whatever the fraction.
    EXPECT_EQ(notes::NotesTheme::dark.lerp(nullptr, 0.5), notes::NotesTheme::dark);
    // Alpha blends too: 0x14..0x1F at one half is 25.5, rounded to 26.
    EXPECT_EQ(half.hairline >> 24, 26u);

    // A missing theme falls back to light.
    EXPECT_EQ(notes::NotesTheme::of(nullptr), notes::NotesTheme::light);
    EXPECT_EQ(notes::NotesTheme::of(&notes::NotesTheme::dark), notes::NotesTheme::dark);
    EXPECT_EQ(notes::NotesTheme::forScheme(true), notes::NotesTheme::dark);

    EXPECT_EQ(notes::noteTint("sky"), 0xFF0EA5E9u);
    EXPECT_EQ(notes::noteTint("amber"), 0xFFF59E0Bu);
    EXPECT_EQ(notes::noteTint("emerald"), 0xFF10B981u);
    EXPECT_EQ(notes::noteTint("rose"), 0xFFF43F5Eu);
    EXPECT_EQ(notes::noteTint("default"), std::nullopt);
    // An unknown colour name gives no tint, just like "default" or no name, so a name this code
    // does not know cannot fail here.
    EXPECT_EQ(notes::noteTint("teal"), std::nullopt);
    EXPECT_EQ(notes::noteTint(std::nullopt), std::nullopt);
}

TEST(NotesLinks, OnlyWebLinksReachThePlatformAndFailuresAnswerFalse) {
    std::vector<std::string> asked;
    // Stands in for the platform and records each address, so the test can tell a refused link
    // from one that was passed on and failed.
    auto opener = notes::makeLinkOpener([&asked](const QUrl& url) {
        asked.push_back(url.toString().toStdString());
        return true;
    });
    EXPECT_TRUE(testkit::runTask(opener("https://example.org/a?b=1")));
    // The scheme is matched without regard to case.
    EXPECT_TRUE(testkit::runTask(opener("HTTP://example.org/")));
    // The last entry has an accepted scheme but no host, so the scheme alone does not let a link
    // through.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@example.org", "notes://x",
                                "not a link", "", "https://"})
        EXPECT_FALSE(testkit::runTask(opener(refused))) << refused;
    // Two addresses for two accepted links: the refused ones were stopped before the platform was
    // asked.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "https://example.org/a?b=1");

    auto refusing = notes::makeLinkOpener([](const QUrl&) { return false; });
    EXPECT_FALSE(testkit::runTask(refusing("https://example.org/")));
    // An exception from the platform has to end as false and not leave the task, since the caller
    // expects only a yes or no.
    auto throwing = notes::makeLinkOpener([](const QUrl&) -> bool { throw std::runtime_error("no browser"); });
    EXPECT_FALSE(testkit::runTask(throwing("https://example.org/")));
}

}  // namespace
