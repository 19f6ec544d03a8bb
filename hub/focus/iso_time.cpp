#include "hub/focus/iso_time.h"

#include <ctime>

#include <date/date.h>

namespace focus {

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
    if (!in.digits(4, year) || !in.take('-') || !in.digits(2, month) || !in.take('-') ||
        !in.digits(2, day))
        return std::nullopt;
    if (!in.take('T') && !in.take('t') && !in.take(' ')) return std::nullopt;
    if (!in.digits(2, hour) || !in.take(':') || !in.digits(2, minute)) return std::nullopt;
    if (in.take(':')) {
        if (!in.digits(2, second)) return std::nullopt;
        if ((in.take('.') || in.take(',')) && !in.fraction(micros)) return std::nullopt;
    }

    std::optional<minutes> offset;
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

    const date::year_month_day ymd{date::year(year), date::month(unsigned(month)),
                                   date::day(unsigned(day))};
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const auto timeOfDay = hours(hour) + minutes(minute) + seconds(second) + microseconds(micros);

    if (offset) return Timestamp(date::sys_days(ymd)) + timeOfDay - *offset;

    // No zone: the wall-clock time of this PC, resolved by the C library's rules.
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

}  // namespace focus
