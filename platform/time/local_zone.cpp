#include "platform/time/local_zone.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include <QtCore/QDateTime>
#include <date/tz.h>

namespace platform::time {

namespace {

std::atomic<const date::time_zone*> g_pinned{nullptr};

const date::time_zone* utc() {
    static const date::time_zone* zone = date::locate_zone("Etc/UTC");
    return zone;
}

// The zone the machine is set to, asked once: the zone database's own lookup.
const date::time_zone* machineZone() {
    static const date::time_zone* zone = []() -> const date::time_zone* {
        try {
            return date::current_zone();
        } catch (const std::exception&) {
            // No configured zone (a bare container): local time is UTC.
            return utc();
        }
    }();
    return zone;
}

}  // namespace

const date::time_zone* zoneNamedBy(std::string_view tzValue) {
    if (!tzValue.empty() && tzValue.front() == ':') tzValue.remove_prefix(1);
    if (const auto at = tzValue.find("zoneinfo/"); at != std::string_view::npos) tzValue.remove_prefix(at + 9);
    if (tzValue.empty()) return nullptr;
    try {
        return date::locate_zone(tzValue);
    } catch (const std::exception&) {
        return nullptr;
    }
}

const date::time_zone* systemLocalZone() {
    // Each thread keeps its last answer: looking a name up is a search of the zone
    // database, and this is asked for every local date-time read.
    struct Last {
        std::optional<std::string> tz;
        const date::time_zone* zone = nullptr;
    };
    thread_local Last last;
    const char* raw = std::getenv("TZ");
    const std::optional<std::string> tz = raw ? std::optional<std::string>(raw) : std::nullopt;
    if (last.zone == nullptr || last.tz != tz) {
        const date::time_zone* named = tz ? zoneNamedBy(*tz) : nullptr;
        last = {tz, named ? named : machineZone()};
    }
    return last.zone;
}

const date::time_zone* localZone() {
    const date::time_zone* pinned = g_pinned.load();
    return pinned ? pinned : systemLocalZone();
}

void setLocalZone(const date::time_zone* zone) { g_pinned.store(zone); }

QDateTime qtLocalTime(std::chrono::sys_time<std::chrono::microseconds> instant) {
    using namespace std::chrono;
    const auto offset = localZone()->get_info(floor<seconds>(instant)).offset;
    const auto ms = floor<milliseconds>(instant).time_since_epoch().count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, static_cast<int>(offset.count()));
}

}  // namespace platform::time
