#include "platform/sql/date_time.h"

#include <cstdio>
#include <stdexcept>

#include "platform/sql/errors.h"
#include "platform/time/iso8601.h"
#include "platform/time/local_zone.h"

namespace platform::sql {

using namespace std::chrono;

void setLocalZone(const date::time_zone* zone) { platform::time::setLocalZone(zone); }

const date::time_zone* localZone() { return platform::time::localZone(); }

namespace {

// Stored and wire texts alike: a space may precede the offset, and a date may stand alone
// or carry a zone directly.
constexpr platform::time::IsoForms kForms{.dateAlone = true, .zoneAfterDate = true, .spaceBeforeOffset = true};

// A text without a zone is UTC, as is one ending in "Z".
Micros instantOf(const platform::time::IsoDateTime& parsed) {
    return parsed.instant().value_or(Micros{parsed.wall.time_since_epoch()});
}

}  // namespace

DateTime DateTime::local(Micros instant) {
    // The zone's last answer holds until its next change: rows read or pulled in bulk
    // mostly fall in one span, and asking the zone is a search through its history.
    struct Span {
        const date::time_zone* zone = nullptr;
        date::sys_info info;
    };
    thread_local Span last;
    const date::time_zone* zone = localZone();
    const auto at = floor<seconds>(instant);
    if (last.zone != zone || at < last.info.begin || at >= last.info.end) last = {zone, zone->get_info(at)};
    return {instant, last.info.offset};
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

namespace {

// `count` decimal digits of `value` (0 <= value < 10^count) at `out`.
char* digits(char* out, unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + count;
}

}  // namespace

std::string encodeDateTime(const DateTime& value) {
    if (value.offset() && value.offset()->count() % 60 != 0) {
        throw std::invalid_argument("a local date-time whose offset has a seconds part cannot be stored");
    }
    const LocalMicros wall = value.wallTime();
    const auto day = floor<date::days>(wall);
    const date::year_month_day ymd{day};
    const date::hh_mm_ss<microseconds> time{wall - day};
    const auto micros = time.subseconds().count();
    const int year = int(ymd.year());

    // Written by hand: every stored row has date-times, and printf was a tenth of a large
    // pull's cost. Years outside four digits keep printf's form.
    char buffer[64];
    char* end = buffer;
    if (year >= 0 && year <= 9999) {
        end = digits(end, static_cast<unsigned>(year), 4);
    } else {
        end += std::snprintf(buffer, sizeof buffer, "%04d", year);
    }
    *end++ = '-';
    end = digits(end, unsigned(ymd.month()), 2);
    *end++ = '-';
    end = digits(end, unsigned(ymd.day()), 2);
    *end++ = 'T';
    end = digits(end, static_cast<unsigned>(time.hours().count()), 2);
    *end++ = ':';
    end = digits(end, static_cast<unsigned>(time.minutes().count()), 2);
    *end++ = ':';
    end = digits(end, static_cast<unsigned>(time.seconds().count()), 2);
    *end++ = '.';
    end = digits(end, static_cast<unsigned>(micros / 1000), 3);
    if (micros % 1000 != 0) end = digits(end, static_cast<unsigned>(micros % 1000), 3);
    if (value.isUtc()) {
        *end++ = 'Z';
    } else {
        const auto offsetMinutes = value.offset()->count() / 60;
        const auto magnitude = static_cast<unsigned>(offsetMinutes < 0 ? -offsetMinutes : offsetMinutes);
        *end++ = ' ';
        *end++ = offsetMinutes < 0 ? '-' : '+';
        if (magnitude / 60 < 100) {
            end = digits(end, magnitude / 60, 2);
        } else {
            end += std::snprintf(end, 8, "%u", magnitude / 60);
        }
        *end++ = ':';
        end = digits(end, magnitude % 60, 2);
    }
    return std::string(buffer, end);
}

DateTime decodeDateTime(std::string_view text) {
    const auto parsed = platform::time::parseIsoDateTime(text, kForms);
    if (!parsed) throw MappingError("stored date-time does not parse: " + std::string(text));
    const Micros instant = instantOf(*parsed);
    return parsed->zone == platform::time::Zone::offset ? DateTime::local(instant) : DateTime::utc(instant);
}

std::optional<DateTime> parseIso8601(std::string_view text) {
    const auto parsed = platform::time::parseIsoDateTime(text, kForms);
    if (!parsed) return std::nullopt;
    const Micros instant = instantOf(*parsed);
    return parsed->zone == platform::time::Zone::offset ? DateTime{instant, parsed->offset} : DateTime::utc(instant);
}

}  // namespace platform::sql
