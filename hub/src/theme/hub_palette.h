#pragma once
// The colours of one brightness, read from the theme document's colour tokens.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "hub/src/theme/color.h"

namespace hub {

struct HubTint {
    std::string name;
    Color color;
    friend bool operator==(const HubTint&, const HubTint&) = default;
};

struct HubPalette {
    Color background;
    Color foreground;
    Color card;
    Color popover;
    Color primary;
    Color primaryForeground;
    Color secondaryForeground;
    Color muted;
    Color mutedForeground;
    Color accent;
    Color accentForeground;
    Color destructive;
    Color border;
    Color ring;
    Color sidebar;
    Color line;
    Color glassStrong;
    Color wallBase;
    Color wall1;
    // Always the second and third chart colours.
    Color success;
    Color warning;
    std::array<Color, 5> charts;
    // "amber", "emerald", "sky", "rose", in that order.
    std::array<HubTint, 4> tints;

    // The tint named `name`; none for "default" and unknown names.
    std::optional<Color> tint(std::string_view name) const;

    static const HubPalette& builtInLight();
    static const HubPalette& builtInDark();

    // Every colour from its token, else the built-in value of that brightness. A token
    // that is present but neither text nor null throws nlohmann::json::type_error: the
    // caller rejects the whole document then.
    static HubPalette fromTokens(const nlohmann::json& tokens, bool dark);

    friend bool operator==(const HubPalette&, const HubPalette&) = default;
};

// The text under `key` of a token object; none when absent or null.
std::optional<std::string> tokenText(const nlohmann::json& tokens, const char* key);

}  // namespace hub
