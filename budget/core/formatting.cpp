#include "budget/core/formatting.h"

#include <charconv>
#include <limits>
#include <cmath>
#include <string_view>

#include <QtCore/QLocale>
#include <QtCore/QString>

#include "budget/core/money_range.h"
#include "budget/core/money_sum.h"
#include "platform/time/calendar.h"

namespace budget {

namespace {

struct Currency {
    std::string_view code;
    std::string_view symbol;  // empty: the code followed by a blank stands in
    int digits;               // fraction digits the locale data gives the currency: 0 or 2
};

// Short symbols and fraction digits of the currencies the app offers or receives.
constexpr Currency kCurrencies[] = {
    {"USD", "$", 2},     {"EUR", "€", 2},    {"GBP", "£", 2},  {"JPY", "¥", 0},
    {"CAD", "$", 2},     {"AUD", "$", 2},    {"NZD", "$", 2},  {"MXN", "$", 2},
    {"CNY", "¥", 2},     {"INR", "₹", 2},    {"RUB", "₽", 2},  {"UAH", "₴", 2},
    {"PLN", "zł", 2},    {"SEK", "kr", 2},   {"NOK", "kr", 2}, {"DKK", "kr", 2},
    {"CHF", "CHF", 2},   {"BRL", "R$", 2},   {"ZAR", "R", 2},  {"KRW", "₩", 0},
    {"TRY", "₺", 2},     {"HUF", "Ft", 2},   {"CZK", "Kč", 2}, {"THB", "฿", 2},
    {"LKR", "Rs", 2},    {"SGD", "$", 2},    {"MYR", "RM", 2}, {"IDR", "Rp", 2},
    {"PHP", "₱", 2},     {"VND", "₫", 0},    {"HKD", "$", 2},  {"TWD", "NT$", 2},
    {"AED", "", 2},
};

const Currency* findCurrency(const std::string& code) {
    for (const auto& c : kCurrencies) {
        if (c.code == code) return &c;
    }
    return nullptr;
}

const QLocale& appLocale() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// The locale's currency pattern, learnt once from a sample: where the symbol (U+00A4
// stands for it) and the number go. A negative amount takes the locale's minus sign in
// front, not the accounting parentheses Qt's own negative pattern uses.
struct CurrencyPattern {
    QString positive;
    QString negative;
};

const CurrencyPattern& currencyPattern() {
    static const CurrencyPattern pattern = [] {
        const QString positive = appLocale().toCurrencyString(qlonglong(7), QStringLiteral("\u00A4"));
        return CurrencyPattern{positive, appLocale().negativeSign() + positive};
    }();
    return pattern;
}

std::uint64_t magnitude(std::int64_t minor) {
    // Safe for INT64_MIN, whose magnitude does not fit an int64_t.
    return minor < 0 ? static_cast<std::uint64_t>(-(minor + 1)) + 1 : static_cast<std::uint64_t>(minor);
}

std::string twoDigits(std::uint64_t n) {
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// minor / 100 grouped, with two decimals, or rounded half away from zero to whole
// units for currencies without fraction digits. Sets `zero` when the shown value is 0.
QString numberText(std::uint64_t mag, int digits, bool& zero) {
    QString text;
    if (digits == 0) {
        const std::uint64_t whole = mag / 100 + (mag % 100 >= 50 ? 1 : 0);
        zero = whole == 0;
        text = appLocale().toString(qulonglong(whole));
    } else {
        zero = mag == 0;
        text = appLocale().toString(qulonglong(mag / 100)) + appLocale().decimalPoint() +
               QString::fromStdString(twoDigits(mag % 100));
    }
    return text;
}

std::string formatMoney(bool negative, std::uint64_t mag, const std::string& code) {
    const Currency* currency = findCurrency(code);
    QString symbol;
    if (currency && !currency->symbol.empty()) {
        symbol = QString::fromUtf8(currency->symbol.data(), static_cast<qsizetype>(currency->symbol.size()));
    } else {
        symbol = QString::fromStdString(code) + QLatin1Char(' ');
    }
    bool zero = false;
    const QString number = numberText(mag, currency ? currency->digits : 2, zero);
    // A negative amount that shows as 0 (a few yen cents) gets no minus sign.
    const QString& pattern = (negative && !zero) ? currencyPattern().negative : currencyPattern().positive;
    QString out;
    for (const QChar ch : pattern) {
        if (ch == QChar(0x00A4)) {
            out += symbol;
        } else if (ch == QLatin1Char('7')) {
            out += number;
        } else {
            out += ch;
        }
    }
    return out.toStdString();
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Optional sign, digits with an optional fraction (or a fraction alone), optional exponent.
bool isDecimalNumber(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t intDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++intDigits;
    size_t fracDigits = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i, ++fracDigits;
    }
    if (intDigits + fracDigits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == s.size();
}

// Optional sign and digits, as a 64-bit integer; none when not one or too large.
std::optional<std::int64_t> parseInteger(std::string_view s) {
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (s.empty() || !isDigit(s.front())) return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

date::year_month_day localDay(TimePoint when, const date::time_zone* zone) { return localDate(when, zone); }

}  // namespace

std::string money(std::int64_t minor, const std::string& code) {
    if (!isKnownMinor(minor)) return kUnknownMoneyText;
    return formatMoney(minor < 0, magnitude(minor), code);
}

std::string moneyAbs(std::int64_t minor, const std::string& code) {
    if (!isKnownMinor(minor)) return kUnknownMoneyText;
    return formatMoney(false, magnitude(minor), code);
}

std::string moneySigned(std::int64_t minor, const std::string& code) {
    if (!isKnownMinor(minor)) return kUnknownMoneyText;
    return (minor < 0 ? "\u2212" : "+") + moneyAbs(minor, code);
}

double shownMinor(std::int64_t minor) {
    return isKnownMinor(minor) ? static_cast<double>(minor) : std::numeric_limits<double>::quiet_NaN();
}

std::int64_t minorOfShown(double minor) {
    // 2^63 itself does not fit; every double below it in magnitude does.
    constexpr double kLimit = 9223372036854775808.0;
    const double rounded = std::round(minor);
    if (!std::isfinite(rounded) || rounded >= kLimit || rounded <= -kLimit) return kUnknownMinor;
    return static_cast<std::int64_t>(rounded);
}

std::string currencySymbol(const std::string& code) {
    const Currency* currency = findCurrency(code);
    if (!currency || currency->symbol.empty()) return code;
    return std::string(currency->symbol);
}

std::string amountText(std::int64_t minor) {
    const std::uint64_t mag = magnitude(minor);
    std::string text = minor < 0 ? "-" : "";
    text += std::to_string(mag / 100);
    if (mag % 100 != 0) text += "." + twoDigits(mag % 100);
    return text;
}

std::string groupedAmount(const std::string& text) {
    if (text.empty()) return "0";
    const std::string_view view(text);
    const size_t firstDot = view.find('.');
    std::string_view whole = view.substr(0, firstDot);
    if (whole.empty()) whole = "0";
    const std::int64_t value = parseInteger(whole).value_or(0);
    std::string out = appLocale().toString(qlonglong(value)).toStdString();
    if (firstDot == std::string_view::npos) return out;
    std::string_view rest = view.substr(firstDot + 1);
    rest = rest.substr(0, rest.find('.'));  // a third piece is dropped
    out += '.';
    out += rest;
    return out;
}

std::optional<std::int64_t> parseAmountMinor(const std::string& text) {
    std::string cleaned;
    for (const char c : trimmed(text)) {
        if (c != ',') cleaned += c;
    }
    if (cleaned.empty() || !isDecimalNumber(cleaned)) return std::nullopt;
    std::string_view digits(cleaned);
    if (digits.front() == '+') digits.remove_prefix(1);  // from_chars takes no '+'
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Out of range is an overflow to infinity or an underflow to zero: none either way.
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    if (!(value > 0)) return std::nullopt;
    // Rounded in binary floating point on purpose: 1.005 gives 100.
    const double scaled = value * 100.0;
    const double rounded = std::round(scaled);
    if (!std::isfinite(rounded) || rounded > static_cast<double>(kMaxAmountMinor)) return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

// The English (United States) forms of the date skeletons "MMMEd", "yMMMM" and "Md".
std::string dayLabel(TimePoint date, const date::time_zone* zone) {
    const date::year_month_day day = localDay(date, zone);
    return std::string(platform::time::weekdayAbbreviation(date::weekday{date::sys_days{day}})) + ", " +
           std::string(platform::time::monthAbbreviation(day.month())) + " " +
           std::to_string(static_cast<unsigned>(day.day()));
}

std::string monthLabel(TimePoint date, const date::time_zone* zone) {
    const date::year_month_day day = localDay(date, zone);
    return std::string(platform::time::monthName(day.month())) + " " + std::to_string(static_cast<int>(day.year()));
}

std::string shortDay(TimePoint date, const date::time_zone* zone) {
    const date::year_month_day day = localDay(date, zone);
    return std::to_string(static_cast<unsigned>(day.month())) + "/" + std::to_string(static_cast<unsigned>(day.day()));
}

std::string relativeDay(TimePoint date, const date::time_zone* zone) {
    return relativeDay(date, date::floor<std::chrono::microseconds>(std::chrono::system_clock::now()), zone);
}

std::string relativeDay(TimePoint date, TimePoint now, const date::time_zone* zone) {
    const long days = platform::time::calendarDaysBetween(date, now, zoneOrCurrent(zone));
    if (days == 0) return "Today";
    if (days == 1) return "Yesterday";
    return dayLabel(date, zone);
}

}  // namespace budget
