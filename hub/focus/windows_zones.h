#pragma once
// Windows time-zone ids (the registry key names, which do not change with the
// display language) and their IANA zones: the territory-neutral entries of the
// public Unicode CLDR "windowsZones" mapping.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace focus {

// Every Windows zone id with its IANA name.
const std::vector<std::pair<std::string_view, std::string_view>>& windowsZoneTable();

// The IANA name for a Windows zone id, matched exactly; none when unknown.
std::optional<std::string> windowsZoneToIana(std::string_view windowsId);

}  // namespace focus
