/*
 * Looks up a tint by exact, case-sensitive name; the first match wins.
 */
#include "kit/theme/palette.h"

namespace kit {

std::optional<Color> Palette::tint(std::string_view name) const {
    for (const auto& t : tints) {
        if (t.name == name) return t.color;
    }
    return std::nullopt;
}

}  // namespace kit
