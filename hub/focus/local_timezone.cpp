/*
 * Turns what the platform reports about its zone into an IANA name. ianaTimezoneFor() goes from
 * the most exact source to the least: a ready IANA name, the Windows key name, the display name
 * looked up in a fixed table, and last a name built from the UTC offset. Where the offset cannot
 * stand for the zone either, the answer is "UTC". Reading the zone is left to a LocalZoneSource,
 * so the same choice works for the system's zone and for any other source passed in.
 */
#include "hub/focus/local_timezone.h"

#include "hub/focus/windows_zones.h"

namespace focus {

const std::vector<std::pair<std::string_view, std::string_view>>& displayNameZoneTable() {
    // Built on the first call and kept. The views point at string literals, so handing out a
    // reference costs no copies. Several names may share a zone, as the standard and daylight
    // names of one region do.
    static const std::vector<std::pair<std::string_view, std::string_view>> table = {
        {"UTC", "UTC"},
        {"Coordinated Universal Time", "UTC"},
        {"GMT Standard Time", "Europe/London"},
        {"GMT Daylight Time", "Europe/London"},
        {"W. Europe Standard Time", "Europe/Berlin"},
        {"W. Europe Daylight Time", "Europe/Berlin"},
        {"Romance Standard Time", "Europe/Paris"},
        {"Romance Daylight Time", "Europe/Paris"},
        {"Central Europe Standard Time", "Europe/Budapest"},
        {"Central European Standard Time", "Europe/Warsaw"},
        {"E. Europe Standard Time", "Europe/Chisinau"},
        {"FLE Standard Time", "Europe/Kiev"},
        {"GTB Standard Time", "Europe/Bucharest"},
        {"Russian Standard Time", "Europe/Moscow"},
        {"Turkey Standard Time", "Europe/Istanbul"},
        {"Israel Standard Time", "Asia/Jerusalem"},
        {"Arabian Standard Time", "Asia/Dubai"},
        {"Arab Standard Time", "Asia/Riyadh"},
        {"Iran Standard Time", "Asia/Tehran"},
        {"Pakistan Standard Time", "Asia/Karachi"},
        {"India Standard Time", "Asia/Kolkata"},
        {"Sri Lanka Standard Time", "Asia/Colombo"},
        {"Nepal Standard Time", "Asia/Kathmandu"},
        {"Bangladesh Standard Time", "Asia/Dhaka"},
        {"Myanmar Standard Time", "Asia/Yangon"},
        {"SE Asia Standard Time", "Asia/Bangkok"},
        {"China Standard Time", "Asia/Shanghai"},
        {"Singapore Standard Time", "Asia/Singapore"},
        {"Malay Peninsula Standard Time", "Asia/Kuala_Lumpur"},
        {"Taipei Standard Time", "Asia/Taipei"},
        {"W. Australia Standard Time", "Australia/Perth"},
        {"Tokyo Standard Time", "Asia/Tokyo"},
        {"Korea Standard Time", "Asia/Seoul"},
        {"AUS Eastern Standard Time", "Australia/Sydney"},
        {"E. Australia Standard Time", "Australia/Brisbane"},
        {"Cen. Australia Standard Time", "Australia/Adelaide"},
        {"New Zealand Standard Time", "Pacific/Auckland"},
        {"Eastern Standard Time", "America/New_York"},
        {"Eastern Daylight Time", "America/New_York"},
        {"Central Standard Time", "America/Chicago"},
        {"Central Daylight Time", "America/Chicago"},
        {"Mountain Standard Time", "America/Denver"},
        {"Mountain Daylight Time", "America/Denver"},
        {"US Mountain Standard Time", "America/Phoenix"},
        {"Pacific Standard Time", "America/Los_Angeles"},
        {"Pacific Daylight Time", "America/Los_Angeles"},
        {"Alaskan Standard Time", "America/Anchorage"},
        {"Hawaiian Standard Time", "Pacific/Honolulu"},
        {"Atlantic Standard Time", "America/Halifax"},
        {"Canada Central Standard Time", "America/Regina"},
        {"SA Pacific Standard Time", "America/Bogota"},
        {"E. South America Standard Time", "America/Sao_Paulo"},
        {"Argentina Standard Time", "America/Buenos_Aires"},
        {"South Africa Standard Time", "Africa/Johannesburg"},
        {"Egypt Standard Time", "Africa/Cairo"},
        {"E. Africa Standard Time", "Africa/Nairobi"},
        {"W. Central Africa Standard Time", "Africa/Lagos"},
    };
    return table;
}

std::string ianaTimezoneFor(const LocalZoneInfo& zone) {
    if (!zone.ianaName.empty()) return zone.ianaName;
    if (auto iana = windowsZoneToIana(zone.windowsKeyName)) return *iana;
    // Reached only when the key name gave no zone. A display name in another language matches no
    // row and falls through to the offset rules.
    for (const auto& [display, iana] : displayNameZoneTable())
        if (display == zone.displayName) return std::string(iana);

    // With daylight saving the offset describes only the current season: +120 minutes read in July
    // may be +60 in January.
    if (zone.observesDaylightSaving) return "UTC";
    const auto minutes = zone.utcOffset.count();
    // Only whole hours can be written as an Etc/GMT name. For +330 the remainder is 30, and for
    // -210 it is -30, brought to 30 by adding 60; both end as "UTC".
    if (((minutes % 60) + 60) % 60 != 0) return "UTC";
    // The division is exact by now. +120 gives 2 and "Etc/GMT-2"; -300 gives -5 and "Etc/GMT+5".
    const auto hours = minutes / 60;
    if (hours == 0) return "UTC";
    // The Etc/GMT zones carry the sign the other way round from the offset.
    return hours > 0 ? "Etc/GMT-" + std::to_string(hours) : "Etc/GMT+" + std::to_string(-hours);
}

std::string localIanaTimezone(const LocalZoneSource& source) { return ianaTimezoneFor(source.read()); }

std::string localIanaTimezone() { return localIanaTimezone(systemZoneSource()); }

}  // namespace focus
