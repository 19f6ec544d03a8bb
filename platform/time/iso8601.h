#pragma once
// One scanner for ISO-8601 date-time texts. It reports what the text says (the wall time
// and the zone as written); what a text without a zone means is the caller's rule.

#include <chrono>
#include <optional>
#include <string_view>

#include <date/date.h>

namespace platform::time {

using Micros = std::chrono::sys_time<std::chrono::microseconds>;
using LocalMicros = date::local_time<std::chrono::microseconds>;

// How the text states its zone.
enum class Zone {
    none,    // nothing after the time
    utc,     // "Z" or "z"
    offset,  // "+hh", "+hhmm" or "+hh:mm" (or "-")
};

struct IsoDateTime {
    LocalMicros wall;                 // the date and time of day as written
    Zone zone = Zone::none;
    std::chrono::seconds offset{0};   // from UTC; zero unless zone is Zone::offset

    // The instant named; none when the text states no zone.
    std::optional<Micros> instant() const;
};

// The forms always read: "YYYY-MM-DD", then "T", "t" or a space, then "HH:MM[:SS[.fraction]]"
// ("," may stand for "."; digits after the sixth fractional one are dropped), then an
// optional zone. Each caller opts into the looser forms its texts use.
struct IsoForms {
    bool dateAlone = false;          // "2025-03-14"
    bool zoneAfterDate = false;      // "2025-03-14Z", "2025-03-14+01:00"
    bool spaceBeforeOffset = false;  // "2025-03-14T09:30:00 +01:00"
};

// None when the text is not in an accepted form or names an impossible date or time.
std::optional<IsoDateTime> parseIsoDateTime(std::string_view text, IsoForms forms = {});

// The instant at which this PC's clocks show `wall`, in the program's local zone
// (local_zone.h). A wall time that occurs twice takes the earlier; one skipped by a clock
// change takes the change itself. None when the zone cannot place it.
std::optional<Micros> fromSystemLocalTime(LocalMicros wall);

}  // namespace platform::time
