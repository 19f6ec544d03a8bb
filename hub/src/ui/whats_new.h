#pragma once
// The feature notes built into the workspace, each tagged with the version that brought it,
// and the choice of the notes a user has not seen yet.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hub {

struct Feature {
    std::string_view id;
    std::string_view version;
    // A name of the icon set.
    std::string_view icon;
    std::string_view title;
    std::string_view body;
    std::string_view helpSlug;
    // Only notes for the desktop are ever shown.
    bool desktop = true;
    bool radarOnly = false;
};

// Newest first.
const std::vector<Feature>& features();

// The settings key holding the version last recorded as seen.
inline constexpr const char* kWhatsNewSeenKey = "whatsNew.seen";

// Negative, zero or positive as version `a` is older than, equal to or newer than `b`:
// the first three dotted parts compared as numbers, a part that is not a number or is
// missing counting as 0.
int _cmp(std::string_view a, std::string_view b);

// The desktop notes newer than `seen` (all when absent) and not newer than this version,
// Radar's only while Radar is visible; newest first, at most six.
std::vector<Feature> unseenFeatures(const std::optional<std::string>& seen, bool radarVisible);

}  // namespace hub
