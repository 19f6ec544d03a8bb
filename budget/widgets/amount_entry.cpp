/*
 * Turns key presses and text edits into amount text that stays within its digit limits, and picks
 * the day chip for a date. The pad's keys go through applyAmountKey alone, while a text field
 * calls formatEditUpdate, which filters through clean and then places the caret.
 */
#include "budget/widgets/amount_entry.h"

#include <algorithm>
#include <cctype>

namespace budget {

std::string applyAmountKey(const std::string& current, const std::string& key) {
    if (key == "<") return current.empty() ? current : current.substr(0, current.size() - 1);
    const auto point = current.find('.');
    if (key == ".") {
        if (point != std::string::npos) return current;
        return current.empty() ? "0." : current + ".";
    }
    if (key.size() != 1 || !std::isdigit(static_cast<unsigned char>(key[0]))) return current;
    if (point != std::string::npos) {
        // With "12.34" the point is at 2, so 5 - 2 - 1 = 2 decimals are present and a further
        // digit is ignored.
        return current.size() - point - 1 >= 2 ? current : current + key;
    }
    // A digit replaces a zero instead of following it: "0" then "5" gives "5".
    if (!current.empty() && current.find_first_not_of('0') == std::string::npos) return key;
    if (current.size() >= 9) return current;
    return current + key;
}

std::optional<std::string> DecimalInputFormatter::_cleanUnsigned(const std::string& oldText, std::string text) const {
    // A comma typed as the decimal separator.
    if (text.size() == oldText.size() + 1 && text.find(',') != std::string::npos &&
        oldText.find_first_of(",.") == std::string::npos) {
        // Growth by one character with no earlier separator is taken as typing, so "12" to "12,"
        // becomes "12."; a pasted "1,234" just loses its comma.
        text[text.find(',')] = '.';
    }
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; }),
               text.end());
    for (char c : text) {
        if (c != '.' && !std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    if (std::count(text.begin(), text.end(), '.') > 1) return std::nullopt;
    // Done before counting, so the added zero uses up an integer digit.
    if (!text.empty() && text.front() == '.') text = "0" + text;
    const auto point = text.find('.');
    const std::size_t integer = point == std::string::npos ? text.size() : point;
    const std::size_t decimals = point == std::string::npos ? 0 : text.size() - point - 1;
    if (integer > static_cast<std::size_t>(_digits) || decimals > static_cast<std::size_t>(_places)) return std::nullopt;
    return text;
}

std::optional<std::string> DecimalInputFormatter::clean(const std::string& oldText, const std::string& newText) const {
    if (_negative && !newText.empty() && newText.front() == '-') {
        const std::string rest = newText.substr(1);
        // A lone minus must be accepted, or a negative number could not be typed.
        if (rest.empty()) return std::string("-");
        // Both texts lose their minus, so the one-character growth test still works.
        const std::string oldRest = !oldText.empty() && oldText.front() == '-' ? oldText.substr(1) : oldText;
        auto cleaned = _cleanUnsigned(oldRest, rest);
        if (!cleaned) return std::nullopt;
        return "-" + *cleaned;
    }
    return _cleanUnsigned(oldText, newText);
}

DecimalInputFormatter::Value DecimalInputFormatter::formatEditUpdate(const Value& oldValue, const Value& newValue) const {
    const auto cleaned = clean(oldValue.text, newValue.text);
    if (!cleaned) return oldValue;
    if (*cleaned == newValue.text) return newValue;
    const int length = static_cast<int>(cleaned->size());
    // For "1,234" with the caret at 2, three characters follow it; the cleaned "1234" puts it at 4
    // - 3 = 1. The clamp covers text that shrank by more.
    const int after = std::clamp(static_cast<int>(newValue.text.size()) - newValue.caret, 0, length);
    return {*cleaned, length - after};
}

DayChips dayChips(TimePoint day, TimePoint now, const date::time_zone* zone) {
    const date::year_month_day today = localDate(now, zone);
    const date::year_month_day yesterday{date::sys_days{today} - date::days{1}};
    // Comparing local dates lets any time of day select its chip.
    const date::year_month_day chosen = localDate(day, zone);
    DayChips out{localMidnight(today, zone), localMidnight(yesterday, zone), DayChip::other};
    if (chosen == today) {
        out.selected = DayChip::today;
    } else if (chosen == yesterday) {
        out.selected = DayChip::yesterday;
    }
    return out;
}

}  // namespace budget
