#pragma once
// Date-times as the databases store them: an instant with microseconds that is either
// UTC or local time at a known offset, written as ISO-8601 text.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <date/tz.h>

namespace platform::sql {

using Micros = std::chrono::sys_time<std::chrono::microseconds>;
using LocalMicros = date::local_time<std::chrono::microseconds>;

// The program's local zone (platform/time/local_zone.h), as the databases read and write
// local date-times. Tests pin a zone so that offsets and clock changes are known; null
// lets it go.
void setLocalZone(const date::time_zone* zone);
const date::time_zone* localZone();

class DateTime {
public:
    // 1970-01-01T00:00:00Z.
    DateTime() = default;
    // `offset` empty means UTC; otherwise local time seen at that offset from UTC.
    DateTime(Micros instant, std::optional<std::chrono::seconds> offset) : _instant(instant), _offset(offset) {}

    static DateTime utc(Micros instant) { return {instant, std::nullopt}; }
    // Local time at `instant`, with the local zone's offset at that instant.
    static DateTime local(Micros instant);
    // The instant at which the local zone's clocks show `wall`. A wall time that occurs
    // twice takes the earlier; one skipped by a clock change takes the change itself.
    static DateTime fromLocalTime(LocalMicros wall);

    Micros instant() const { return _instant; }
    // Rows hold DateTime where day and report code expects plain time points.
    operator Micros() const { return _instant; }
    bool isUtc() const { return !_offset.has_value(); }
    std::optional<std::chrono::seconds> offset() const { return _offset; }
    // What a clock at this date-time's offset shows (UTC's clock for a UTC value).
    LocalMicros wallTime() const;

    DateTime toUtc() const { return utc(_instant); }
    DateTime toLocal() const { return local(_instant); }
    // Whole milliseconds since 1970-01-01T00:00:00Z, rounded toward the past.
    std::int64_t millisecondsSinceEpoch() const;

    bool operator==(const DateTime&) const = default;

private:
    Micros _instant{};
    std::optional<std::chrono::seconds> _offset;
};

// The stored text: "YYYY-MM-DDTHH:MM:SS.mmmZ" for UTC, "YYYY-MM-DDTHH:MM:SS.mmm +hh:mm" for
// local time; three more digits follow the milliseconds when the microseconds are not zero.
// Throws std::invalid_argument for an offset that is not a whole number of minutes.
std::string encodeDateTime(const DateTime& value);

// Reads a stored text. A trailing offset ("+01:00", " -0500", "+01") gives local time in the
// local zone; any other text is UTC, with or without its "Z". Throws MappingError when the
// text does not parse.
DateTime decodeDateTime(std::string_view text);

// ISO-8601 as servers send it: "2025-03-14T08:30:00Z", "...T09:30:00.123+01:00", a time
// without offset (taken as UTC) or a date alone. Keeps the offset the text states; empty
// when the text does not parse.
std::optional<DateTime> parseIso8601(std::string_view text);

}  // namespace platform::sql
