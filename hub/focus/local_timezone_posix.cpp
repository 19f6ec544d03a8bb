// Stand-in for the Windows zone lookup: the program's local zone has an IANA name.
#ifndef _WIN32

#include <cstdlib>
#include <ctime>

#include <date/tz.h>

#include "hub/focus/local_timezone.h"
#include "platform/time/local_zone.h"

namespace focus {

namespace {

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
        info.ianaName = std::string(platform::time::localZone()->name());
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
