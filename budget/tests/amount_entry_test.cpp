/*
 * Checks how an amount is entered and how its day is picked. Amounts arrive two ways: one pad key
 * at a time through applyAmountKey, or as whole text edits through DecimalInputFormatter, which
 * cleans an edit or refuses it. In these cases both stop at nine digits before the point and two
 * after it. The last test covers the day chips, which must follow calendar days in the given time
 * zone and not spans of 24 hours.
 */
#include <optional>
#include <string>
#include <vector>

#include <date/tz.h>
#include <gtest/gtest.h>

#include "budget/core/formatting.h"
#include "budget/widgets/amount_entry.h"

namespace {

using budget::DecimalInputFormatter;

// A key that does not fit leaves the text as it was. Leading zeros give way to a digit, so "000"
// and "4" make "4", but "0." keeps a further zero. Nine whole digits refuse a tenth and still take
// a point. "<" removes the last character.
TEST(ApplyAmountKey, FollowsThePadRulesInOrder) {
    struct Case {
        const char* current;
        const char* key;
        const char* result;
    };
    const std::vector<Case> cases{
        {"", ".", "0."},      {"1.5", ".", "1.5"},         {"0", "7", "7"},
        {"", "0", "0"},       {"0", "0", "0"},             {"000", "4", "4"},
        {"123456789", "1", "123456789"},                   {"123456789", ".", "123456789."},
        {"12.34", "5", "12.34"},                           {"12.3", "4", "12.34"},
        {"", "<", ""},        {"12.", "<", "12"},          {"5", "x", "5"},
        {"0.", "0", "0.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(budget::applyAmountKey(c.current, c.key), c.result) << "'" << c.current << "' + " << c.key;
    }
}

TEST(DecimalInputFormatter, CleansOrRefusesEachEdit) {
    struct Case {
        bool negative;
        const char* oldText;
        const char* newText;
        // No value means the edit is refused; an empty string is an accepted result, as when the
        // field is cleared.
        std::optional<std::string> cleaned;
    };
    // A comma typed at the end becomes the decimal point, so "12," gives "12.", while the commas
    // in "1,234.50" are grouping and are dropped.
    const std::vector<Case> cases{
        {false, "12", "12,", "12."},
        {false, "", "1,234.50", "1234.50"},
        {false, "1", "1 2", "12"},
        {false, "1.2", "1.2.", std::nullopt},
        {false, "1", "1a", std::nullopt},
        {false, "123456789", "1234567890", std::nullopt},
        {false, "1.23", "1.234", std::nullopt},
        {false, "", ".", "0."},
        {false, "12", "", ""},
        {false, "", "-5", std::nullopt},
        {true, "", "-", "-"},
        {true, "", "-12.5", "-12.5"},
        {true, "-", "--", std::nullopt},
        {true, "-12", "-12,", "-12."},
    };
    for (const auto& c : cases) {
        // Two decimals and nine whole digits: "1.234" and "1234567890" each go one digit over.
        const DecimalInputFormatter f(2, 9, c.negative);
        EXPECT_EQ(f.clean(c.oldText, c.newText), c.cleaned) << c.oldText << " -> " << c.newText;
    }
}

// The caret is placed by counting from the end. In "1,234" with the caret at 2, three characters
// follow it; the cleaned "1234" has four, so the caret lands at 4 - 3 = 1.
TEST(DecimalInputFormatter, TheCaretKeepsItsDistanceFromTheEnd) {
    const DecimalInputFormatter f;
    struct Case {
        DecimalInputFormatter::Value before;
        DecimalInputFormatter::Value typed;
        DecimalInputFormatter::Value after;
    };
    const std::vector<Case> cases{
        // Pasted with the caret at its end.
        {{"", 0}, {"1,234", 5}, {"1234", 4}},
        // The caret just after the comma ends just after the first digit.
        {{"", 0}, {"1,234", 2}, {"1234", 1}},
        // Taken unchanged.
        {{"1", 1}, {"12", 2}, {"12", 2}},
        // Refused: the old value stays, caret included.
        {{"1.2", 1}, {"1.2x", 4}, {"1.2", 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.formatEditUpdate(c.before, c.typed), c.after) << c.typed.text << "@" << c.typed.caret;
    }
}

TEST(DayChips, YesterdayIsTheCalendarDayBeforeEvenAfterTheClocksWentForward) {
    const auto* zone = date::locate_zone("America/New_York");
    auto at = [&](int y, unsigned m, unsigned d, int hour, int minute = 0) {
        const date::local_days day{date::year{y} / m / d};
        // choose::earliest settles local times that the clock change repeats or skips; without it
        // to_sys throws for them.
        return date::floor<std::chrono::microseconds>(
            zone->to_sys(day + std::chrono::hours(hour) + std::chrono::minutes(minute), date::choose::earliest));
    };
    // 8 March 2026 had only 23 hours there: 24 hours before the 9th's midnight is 23:00 on
    // the 7th, the wrong day.
    const auto now = at(2026, 3, 9, 0, 30);
    const auto chips = budget::dayChips(at(2026, 3, 8, 12), now, zone);
    EXPECT_EQ(chips.today, at(2026, 3, 9, 0));
    EXPECT_EQ(chips.yesterday, at(2026, 3, 8, 0));
    EXPECT_EQ(chips.selected, budget::DayChip::yesterday);
    // Picking "Yesterday" stores a time on the 8th.
    EXPECT_EQ(budget::localDate(chips.yesterday, zone), date::year_month_day(date::year{2026} / 3 / 8));

    struct Case {
        budget::TimePoint day;
        budget::DayChip chip;
    };
    // The rows sit on the day borders: 23:59 on the 9th is still today although it is later than
    // now, and one minute before the 8th begins is already "other".
    const std::vector<Case> cases{
        {at(2026, 3, 9, 23, 59), budget::DayChip::today},
        {at(2026, 3, 8, 0), budget::DayChip::yesterday},
        {at(2026, 3, 7, 23, 59), budget::DayChip::other},
        {at(2026, 3, 6, 9), budget::DayChip::other},
    };
    for (const auto& c : cases) EXPECT_EQ(budget::dayChips(c.day, now, zone).selected, c.chip);
    // Three days ago shows that day's label in the third chip.
    EXPECT_EQ(budget::dayLabel(at(2026, 3, 6, 9), zone), "Fri, Mar 6");
}

}  // namespace
