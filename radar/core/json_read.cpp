#include "radar/core/json_read.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>

#include <date/date.h>

namespace radar {

namespace json_read {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<std::int64_t> truncated(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::trunc(value);
    if (whole < static_cast<double>(std::numeric_limits<std::int64_t>::min()) ||
        whole >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

}  // namespace

const Json& member(const Json& object, std::string_view key) {
    static const Json null;
    if (!object.is_object()) return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

std::string textForm(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

std::string text(const Json& value) {
    if (value.is_null()) return {};
    return textForm(value);
}

std::optional<std::int64_t> wholeNumber(const Json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return static_cast<std::int64_t>(u);
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) return truncated(value.get<double>());
    if (!value.is_string()) return std::nullopt;
    std::string_view t = trimmed(value.get_ref<const std::string&>());
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    std::int64_t out = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return out;
}

std::optional<double> realNumber(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    std::string_view t = trimmed(value.get_ref<const std::string&>());
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    double out = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return out;
}

std::optional<Timestamp> dateTime(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const auto& t = value.get_ref<const std::string&>();
    if (t.empty()) return std::nullopt;
    return parseIsoDateTime(t);
}

std::vector<Json> objectList(const Json& value) {
    std::vector<Json> out;
    if (!value.is_array()) return out;
    for (const auto& element : value) {
        if (element.is_object()) out.push_back(element);
    }
    return out;
}

std::vector<std::string> textList(const Json& value) {
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    for (const auto& element : value) {
        std::string t = element.is_object() ? text(member(element, "url")) : textForm(element);
        if (!t.empty()) out.push_back(std::move(t));
    }
    return out;
}

bool flag(const Json& value) { return value.is_boolean() && value.get<bool>(); }

}  // namespace json_read

namespace {

class Scanner {
public:
    explicit Scanner(std::string_view text) : _text(text) {}

    bool atEnd() const { return _pos == _text.size(); }
    char peek() const { return atEnd() ? '\0' : _text[_pos]; }

    bool take(char c) {
        if (peek() != c) return false;
        ++_pos;
        return true;
    }

    bool digits(int count, int& out) {
        out = 0;
        for (int i = 0; i < count; ++i) {
            const char c = peek();
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
            ++_pos;
        }
        return true;
    }

    // Fraction of a second as microseconds; at least one digit.
    bool fraction(int& micros) {
        micros = 0;
        int seen = 0;
        while (peek() >= '0' && peek() <= '9') {
            if (seen < 6) micros = micros * 10 + (peek() - '0');
            ++seen;
            ++_pos;
        }
        for (int i = seen; i < 6; ++i) micros *= 10;
        return seen > 0;
    }

private:
    std::string_view _text;
    std::size_t _pos = 0;
};

}  // namespace

std::optional<Timestamp> parseIsoDateTime(std::string_view text) {
    using namespace std::chrono;
    Scanner in(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, micros = 0;
    if (!in.digits(4, year) || !in.take('-') || !in.digits(2, month) || !in.take('-') || !in.digits(2, day))
        return std::nullopt;
    std::optional<minutes> offset;
    if (!in.atEnd()) {
        if (!in.take('T') && !in.take('t') && !in.take(' ')) return std::nullopt;
        if (!in.digits(2, hour) || !in.take(':') || !in.digits(2, minute)) return std::nullopt;
        if (in.take(':')) {
            if (!in.digits(2, second)) return std::nullopt;
            if ((in.take('.') || in.take(',')) && !in.fraction(micros)) return std::nullopt;
        }
        if (in.take('Z') || in.take('z')) {
            offset = minutes(0);
        } else if (in.peek() == '+' || in.peek() == '-') {
            const int sign = in.peek() == '-' ? -1 : 1;
            in.take(in.peek());
            int hh = 0, mm = 0;
            if (!in.digits(2, hh)) return std::nullopt;
            if (in.take(':')) {
                if (!in.digits(2, mm)) return std::nullopt;
            } else if (!in.atEnd() && !in.digits(2, mm)) {
                return std::nullopt;
            }
            if (hh > 23 || mm > 59) return std::nullopt;
            offset = minutes(sign * (hh * 60 + mm));
        }
        if (!in.atEnd()) return std::nullopt;
    }

    const date::year_month_day ymd{date::year(year), date::month(unsigned(month)), date::day(unsigned(day))};
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const auto timeOfDay = hours(hour) + minutes(minute) + seconds(second) + microseconds(micros);
    if (offset) return Timestamp(date::sys_days(ymd)) + timeOfDay - *offset;

    // No zone: this PC's wall-clock time, resolved by the C library's rules.
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return Timestamp(seconds(t)) + microseconds(micros);
}

std::string formatIsoUtc(Timestamp time) {
    return date::format("%Y-%m-%dT%H:%M:%SZ", time);
}

}  // namespace radar
