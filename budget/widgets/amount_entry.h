#pragma once
// The edit rules of typed money and the day chooser: the number pad's key rule, the
// amount field's filter, and which day chip a date selects.

#include <optional>
#include <string>

#include "budget/core/local_date.h"

namespace budget {

// The amount text after one pad key ("0"-"9", "." or "<"): at most 9 integer digits
// while no "." was typed, at most 2 decimals.
std::string applyAmountKey(const std::string& current, const std::string& key);

class DecimalInputFormatter {
public:
    struct Value {
        std::string text;
        int caret = 0;  // a collapsed selection, in characters
        bool operator==(const Value&) const = default;
    };

    explicit DecimalInputFormatter(int decimalPlaces = 2, int integerDigits = 9, bool allowNegative = false)
        : _places(decimalPlaces), _digits(integerDigits), _negative(allowNegative) {}

    // The filtered text, or none when the edit is refused.
    std::optional<std::string> clean(const std::string& oldText, const std::string& newText) const;
    // A refused edit keeps the old value; a changed one keeps the caret's distance from the end.
    Value formatEditUpdate(const Value& oldValue, const Value& newValue) const;

private:
    std::optional<std::string> _cleanUnsigned(const std::string& oldText, std::string text) const;

    int _places;
    int _digits;
    bool _negative;
};

enum class DayChip { today, yesterday, other };

struct DayChips {
    TimePoint today;      // local midnight of the current day
    TimePoint yesterday;  // local midnight of the calendar day before
    DayChip selected = DayChip::other;
};

// Yesterday is the calendar day before today, not today minus 24 hours: after a night
// whose clocks went forward that would still be today.
DayChips dayChips(TimePoint day, TimePoint now, const date::time_zone* zone = nullptr);

}  // namespace budget
