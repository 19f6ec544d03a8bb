#include "platform/sql/date_time.h"

#include <atomic>
#include <cstdio>
#include <stdexcept>

#include "platform/sql/errors.h"

namespace platform::sql {

using namespace std::chrono;

namespace {

std::atomic<const date::time_zone*> g_pinnedZone{nullptr};

const date::time_zone* systemZone() {
    static const date::time_zone* zone = [] {
        try {
            return date::current_zone();
        } catch (const std::exception&) {
            // No configured zone (a bare container): local time is UTC.
            return date::locate_zone("Etc/UTC");
        }
    }();
    return zone;
}

// A small cursor over the text; every reader answers false without moving on a mismatch.
struct Cursor {
    std::string_view text;
    std::size_t pos = 0;

    bool atEnd() const { return pos == text.size(); }
    char peek(std::size_t ahead = 0) const { return pos + ahead < text.size() ? text[pos + ahead] : '\0'; }
    bool take(char c) {
        if (peek() != c) return false;
        ++pos;
        return true;
    }
    bool digits(std::size_t count, int& out) {
        if (pos + count > text.size()) return false;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text[pos + i];
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        pos += count;
        out = value;
        return true;
    }
};

struct Parsed {
    LocalMicros wall;
    std::optional<seconds> offset;  // empty: no offset stated (Z or nothing)
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<Parsed> parse(std::string_view text) {
    Cursor in{text};
    int year = 0, month = 0, day = 0;
    if (!in.digits(4, year) || !in.take('-') || !in.digits(2, month) || !in.take('-') || !in.digits(2, day)) {
        return std::nullopt;
    }
    const date::year_month_day ymd{date::year{year}, date::month{static_cast<unsigned>(month)},
                                   date::day{static_cast<unsigned>(day)}};
    if (!ymd.ok()) return std::nullopt;

    int hour = 0, minute = 0, second = 0;
    microseconds fraction{0};
    const bool hasTime = in.peek() == 'T' || in.peek() == 't' || (in.peek() == ' ' && isDigit(in.peek(1)));
    if (hasTime) {
        ++in.pos;
        if (!in.digits(2, hour) || !in.take(':') || !in.digits(2, minute)) return std::nullopt;
        if (in.take(':')) {
            if (!in.digits(2, second)) return std::nullopt;
            if (in.take('.') || in.take(',')) {
                int count = 0;
                std::int64_t micros = 0;
                while (isDigit(in.peek())) {
                    if (count < 6) micros = micros * 10 + (in.peek() - '0');
                    ++count;
                    ++in.pos;
                }
                if (count == 0) return std::nullopt;
                for (int i = count; i < 6; ++i) micros *= 10;
                fraction = microseconds{micros};
            }
        }
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    }

    Parsed result;
    result.wall = LocalMicros{date::local_days{ymd}.time_since_epoch()} + hours{hour} + minutes{minute} +
                  seconds{second} + fraction;
    if (in.take('Z') || in.take('z')) return in.atEnd() ? std::optional{result} : std::nullopt;

    Cursor offsetIn = in;
    offsetIn.take(' ');
    const char sign = offsetIn.peek();
    if (sign == '+' || sign == '-') {
        ++offsetIn.pos;
        int offsetHours = 0, offsetMinutes = 0;
        if (!offsetIn.digits(2, offsetHours)) return std::nullopt;
        if (!offsetIn.atEnd()) {
            offsetIn.take(':');
            if (!offsetIn.digits(2, offsetMinutes)) return std::nullopt;
        }
        if (!offsetIn.atEnd() || offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
        const seconds offset = hours{offsetHours} + minutes{offsetMinutes};
        result.offset = sign == '-' ? -offset : offset;
        return result;
    }
    return in.atEnd() ? std::optional{result} : std::nullopt;
}

Micros instantOf(const Parsed& parsed) {
    return Micros{parsed.wall.time_since_epoch()} - parsed.offset.value_or(seconds{0});
}

}  // namespace

void setLocalZone(const date::time_zone* zone) { g_pinnedZone.store(zone); }

const date::time_zone* localZone() {
    const date::time_zone* pinned = g_pinnedZone.load();
    return pinned ? pinned : systemZone();
}

DateTime DateTime::local(Micros instant) {
    return {instant, localZone()->get_info(floor<seconds>(instant)).offset};
}

DateTime DateTime::fromLocalTime(LocalMicros wall) {
    return local(localZone()->to_sys(wall, date::choose::earliest));
}

LocalMicros DateTime::wallTime() const {
    return LocalMicros{_instant.time_since_epoch() + _offset.value_or(seconds{0})};
}

std::int64_t DateTime::millisecondsSinceEpoch() const {
    return floor<milliseconds>(_instant).time_since_epoch().count();
}

std::string encodeDateTime(const DateTime& value) {
    if (value.offset() && value.offset()->count() % 60 != 0) {
        throw std::invalid_argument("a local date-time whose offset has a seconds part cannot be stored");
    }
    const LocalMicros wall = value.wallTime();
    const auto day = floor<date::days>(wall);
    const date::year_month_day ymd{day};
    const date::hh_mm_ss<microseconds> time{wall - day};
    const auto micros = time.subseconds().count();

    char buffer[64];
    int length = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03d", int(ymd.year()),
                               unsigned(ymd.month()), unsigned(ymd.day()), int(time.hours().count()),
                               int(time.minutes().count()), int(time.seconds().count()), int(micros / 1000));
    if (micros % 1000 != 0) {
        length += std::snprintf(buffer + length, sizeof buffer - length, "%03d", int(micros % 1000));
    }
    std::string text(buffer, static_cast<std::size_t>(length));
    if (value.isUtc()) return text + "Z";

    const auto offsetMinutes = value.offset()->count() / 60;
    const auto magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    std::snprintf(buffer, sizeof buffer, " %c%02d:%02d", offsetMinutes < 0 ? '-' : '+', int(magnitude / 60),
                  int(magnitude % 60));
    return text + buffer;
}

DateTime decodeDateTime(std::string_view text) {
    const auto parsed = parse(text);
    if (!parsed) throw MappingError("stored date-time does not parse: " + std::string(text));
    const Micros instant = instantOf(*parsed);
    return parsed->offset ? DateTime::local(instant) : DateTime::utc(instant);
}

std::optional<DateTime> parseIso8601(std::string_view text) {
    const auto parsed = parse(text);
    if (!parsed) return std::nullopt;
    return DateTime{instantOf(*parsed), parsed->offset};
}

}  // namespace platform::sql
