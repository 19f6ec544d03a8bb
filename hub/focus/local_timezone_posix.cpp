// Stand-in for the Windows zone lookup: the system names its zone in IANA terms.
#ifndef _WIN32

#include <cstdlib>
#include <ctime>
#include <fstream>

#include <date/tz.h>

#include "hub/focus/local_timezone.h"

namespace focus {

namespace {

bool knownZone(const std::string& name) {
    if (name.empty()) return false;
    try {
        date::locate_zone(name);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// TZ may be ":Area/City", a path into the zone database, or a POSIX rule (not a name).
std::string zoneFromTzVariable() {
    const char* raw = std::getenv("TZ");
    if (raw == nullptr) return {};
    std::string name = raw;
    if (!name.empty() && name.front() == ':') name.erase(0, 1);
    if (const auto at = name.find("zoneinfo/"); at != std::string::npos) name.erase(0, at + 9);
    return knownZone(name) ? name : std::string();
}

std::string zoneFromSystem() {
    try {
        const std::string name(date::current_zone()->name());
        if (knownZone(name)) return name;
    } catch (const std::exception&) {
    }
    std::ifstream file("/etc/timezone");
    std::string name;
    std::getline(file, name);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.pop_back();
    return knownZone(name) ? name : std::string();
}

std::chrono::minutes offsetAt(std::time_t t, bool* daylight) {
    std::tm local{};
    localtime_r(&t, &local);
    if (daylight != nullptr) *daylight = local.tm_isdst > 0;
    return std::chrono::minutes(local.tm_gmtoff / 60);
}

class SystemZoneSource final : public LocalZoneSource {
public:
    LocalZoneInfo read() const override {
        LocalZoneInfo info;
        info.ianaName = zoneFromTzVariable();
        if (info.ianaName.empty()) info.ianaName = zoneFromSystem();
        // Only needed when no name was found: offset now, and whether it moves in the year.
        const std::time_t now = std::time(nullptr);
        bool daylightNow = false;
        info.utcOffset = offsetAt(now, &daylightNow);
        std::tm parts{};
        localtime_r(&now, &parts);
        parts.tm_mon = 0;
        parts.tm_mday = 1;
        parts.tm_isdst = -1;
        const auto january = offsetAt(std::mktime(&parts), nullptr);
        parts.tm_mon = 6;
        parts.tm_isdst = -1;
        const auto july = offsetAt(std::mktime(&parts), nullptr);
        info.observesDaylightSaving = daylightNow || january != july;
        return info;
    }
};

}  // namespace

const LocalZoneSource& systemZoneSource() {
    static const SystemZoneSource source;
    return source;
}

}  // namespace focus

#endif
