#pragma once
// The zone that "local time" means, for the whole program: every app's dates, the
// databases' local date-times and the Qt-side texts take it from here, so one window never
// shows two zones.

#include <chrono>
#include <string_view>

class QDateTime;

namespace date {
class time_zone;
}

namespace platform::time {

// The zone a TZ value names: an IANA name ("Europe/Berlin"), the same after a ':', or a
// path into the zone database ("/usr/share/zoneinfo/Europe/Berlin"). Null for anything else
// (a POSIX rule, an unknown name, an empty value).
const date::time_zone* zoneNamedBy(std::string_view tzValue);

// TZ when it is set and names a zone, else the system's zone (Etc/UTC when the system has
// none). TZ is read again when it changes.
const date::time_zone* systemLocalZone();

// The program's local zone: the one a test pinned, else systemLocalZone().
const date::time_zone* localZone();
// Pins the zone for tests, so offsets and clock changes are known; null lets it go.
void setLocalZone(const date::time_zone* zone);

// `instant` as Qt formats local time: at the local zone's offset then, so texts made with
// QLocale show the same clock as everything else (Qt alone would read TZ its own way).
QDateTime qtLocalTime(std::chrono::sys_time<std::chrono::microseconds> instant);

}  // namespace platform::time
