#pragma once
// The PC's time zone as an IANA name, for new schedules. A fixed-offset zone is
// used only for zones without daylight saving: for the others it would put every
// schedule an hour off after the next change.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace focus {

// What the platform tells about its zone at this moment.
struct LocalZoneInfo {
    std::string ianaName;         // set where the platform names its zone in IANA terms
    std::string windowsKeyName;   // Windows zone id, e.g. "W. Europe Standard Time"
    std::string displayName;      // name of the current standard or daylight period
    std::chrono::minutes utcOffset{0};  // now; positive east of Greenwich
    bool observesDaylightSaving = false;
};

class LocalZoneSource {
public:
    virtual ~LocalZoneSource() = default;
    virtual LocalZoneInfo read() const = 0;
};

// Windows registry key on Windows; the system's IANA zone elsewhere.
const LocalZoneSource& systemZoneSource();

// English Windows display names with their IANA zones, matched letter for letter.
const std::vector<std::pair<std::string_view, std::string_view>>& displayNameZoneTable();

std::string ianaTimezoneFor(const LocalZoneInfo& zone);

std::string localIanaTimezone(const LocalZoneSource& source);
std::string localIanaTimezone();

}  // namespace focus
