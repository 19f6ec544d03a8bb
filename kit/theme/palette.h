#pragma once
// The colours of one brightness.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "kit/theme/color.h"

namespace kit {

struct Tint {
    std::string name;
    Color color;
    friend bool operator==(const Tint&, const Tint&) = default;
};

struct Palette {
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
    std::array<Tint, 4> tints;

    // The tint named `name`; none for "default" and unknown names.
    std::optional<Color> tint(std::string_view name) const;

    friend bool operator==(const Palette&, const Palette&) = default;
};

}  // namespace kit
