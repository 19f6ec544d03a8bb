/*
 * Parses ISO-8601 texts into a wall time plus the zone as written, and turns wall times into
 * instants. parseIsoDateTime moves a Scanner from left to right over date, time and zone, and
 * gives up at the first mismatch. The result's instant() then applies the stated offset, while
 * fromSystemLocalTime places a wall time by the program's local zone instead.
 */
#include "platform/time/iso8601.h"

#include <cstddef>
#include <exception>

#include <date/tz.h>

#include "platform/time/local_zone.h"

namespace platform::time {

using namespace std::chrono;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the text; a reader that does not match answers false and stays put.
class Scanner {
public:
    explicit Scanner(std::string_view text) : _text(text) {}

    bool atEnd() const { return _pos == _text.size(); }
    // Past the end this answers '\0', which is neither a digit nor a separator, so the readers
    // need no bounds checks of their own.
    char peek(std::size_t ahead = 0) const { return _pos + ahead < _text.size() ? _text[_pos + ahead] : '\0'; }

    bool take(char c) {
        if (peek() != c) return false;
        ++_pos;
        return true;
    }

    // The position and `out` change only once all `count` digits have matched.
    bool digits(std::size_t count, int& out) {
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = peek(i);
            if (!isDigit(c)) return false;
            value = value * 10 + (c - '0');
        }
        _pos += count;
        out = value;
        return true;
    }

    // A fraction of a second as microseconds; at least one digit, the seventh on dropped.
    bool fraction(int& micros) {
        int value = 0;
        int seen = 0;
        for (; isDigit(peek()); ++_pos, ++seen) {
            if (seen < 6) value = value * 10 + (peek() - '0');
        }
        if (seen == 0) return false;
        // Scales a short fraction up to six digits: ".5" becomes 500000, and ".1234567" has
        // already been cut to 123456.
        for (int i = seen; i < 6; ++i) value *= 10;
        micros = value;
        return true;
    }

private:
    std::string_view _text;
    std::size_t _pos = 0;
};

}  // namespace

std::optional<Micros> IsoDateTime::instant() const {
    if (zone == Zone::none) return std::nullopt;
    // Local time is UTC plus the offset, so 09:30 at +01:00 is 08:30 UTC.
    return Micros{wall.time_since_epoch()} - offset;
}

std::optional<IsoDateTime> parseIsoDateTime(std::string_view text, IsoForms forms) {
    Scanner in(text);
    int year = 0, month = 0, day = 0;
    if (!in.digits(4, year) || !in.take('-') || !in.digits(2, month) || !in.take('-') || !in.digits(2, day)) {
        return std::nullopt;
    }
    const date::year_month_day ymd{date::year{year}, date::month{unsigned(month)}, date::day{unsigned(day)}};
    // Rejects days the month lacks, such as 2025-02-30.
    if (!ymd.ok()) return std::nullopt;

    int hour = 0, minute = 0, second = 0, micros = 0;
    // A space starts the time only before a digit; before a sign it may start an offset.
    const bool hasTime = in.take('T') || in.take('t') || (in.peek() == ' ' && isDigit(in.peek(1)) && in.take(' '));
    if (hasTime) {
        if (!in.digits(2, hour) || !in.take(':') || !in.digits(2, minute)) return std::nullopt;
        if (in.take(':')) {
            if (!in.digits(2, second)) return std::nullopt;
            if ((in.take('.') || in.take(',')) && !in.fraction(micros)) return std::nullopt;
        }
        // Two digits can hold up to 99, so the ranges are checked here; 24:00 and a leap second of
        // 60 are refused.
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    } else if (in.atEnd() ? !forms.dateAlone : !forms.zoneAfterDate) {
        return std::nullopt;
    }

    IsoDateTime result;
    result.wall = LocalMicros{date::local_days{ymd}.time_since_epoch()} + hours{hour} + minutes{minute} +
                  seconds{second} + microseconds{micros};

    if (in.take('Z') || in.take('z')) {
        result.zone = Zone::utc;
    } else {
        // Works on a copy so that the optional space is consumed only when a sign follows it.
        // Otherwise the space stays in `in` and the end check below refuses the text.
        Scanner offsetIn = in;
        if (forms.spaceBeforeOffset) offsetIn.take(' ');
        const char sign = offsetIn.peek();
        if (sign == '+' || sign == '-') {
            in = offsetIn;
            in.take(sign);
            int offsetHours = 0, offsetMinutes = 0;
            if (!in.digits(2, offsetHours)) return std::nullopt;
            // After a colon the minutes are required; without one they may be absent, so "+05",
            // "+0530" and "+05:30" all pass.
            if (in.take(':')) {
                if (!in.digits(2, offsetMinutes)) return std::nullopt;
            } else if (!in.atEnd() && !in.digits(2, offsetMinutes)) {
                return std::nullopt;
            }
            if (offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
            const seconds offset = hours{offsetHours} + minutes{offsetMinutes};
            result.zone = Zone::offset;
            // The sign covers hours and minutes together: "-05:30" is -19800 seconds.
            result.offset = sign == '-' ? -offset : offset;
        }
    }
    if (!in.atEnd()) return std::nullopt;
    return result;
}

std::optional<Micros> fromSystemLocalTime(LocalMicros wall) {
    try {
        return localZone()->to_sys(wall, date::choose::earliest);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace platform::time
