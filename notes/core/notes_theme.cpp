/*
 * Holds the light and dark note colours as packed 32-bit values, blends one theme into another and
 * maps tint names to colours.
 */
#include "notes/core/notes_theme.h"

#include <algorithm>
#include <cmath>

namespace notes {

const NotesTheme NotesTheme::light{0xFF3C9D63, 0xFFD08A1D, 0xFFE5544B, 0xFF6B6577, 0x14211E2B};
const NotesTheme NotesTheme::dark{0xFF5EC488, 0xFFF0B04A, 0xFFF0726A, 0xFF8B84A0, 0x1FFFFFFF};

Argb lerpColor(Argb from, Argb to, double t) {
    Argb out = 0;
    // Each byte is blended on its own, so alpha fades like the other channels and nothing carries
    // between them. Adding 0.5 before the floor rounds to nearest: 0 to 255 at t = 0.5 gives 128.
    // The clamp keeps the result within a byte when t lies outside 0 to 1.
    for (int shift = 0; shift < 32; shift += 8) {
        const double a = static_cast<double>((from >> shift) & 0xFF);
        const double b = static_cast<double>((to >> shift) & 0xFF);
        const double blended = std::clamp(std::floor(a + (b - a) * t + 0.5), 0.0, 255.0);
        out |= static_cast<Argb>(blended) << shift;
    }
    return out;
}

NotesTheme NotesTheme::lerp(const NotesTheme* other, double t) const {
    if (!other) return *this;
    return {lerpColor(success, other->success, t), lerpColor(warning, other->warning, t),
            lerpColor(danger, other->danger, t), lerpColor(muted, other->muted, t),
            lerpColor(hairline, other->hairline, t)};
}

std::optional<Argb> noteTint(const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    if (*key == "amber") return 0xFFF59E0B;
    if (*key == "emerald") return 0xFF10B981;
    if (*key == "sky") return 0xFF0EA5E9;
    if (*key == "rose") return 0xFFF43F5E;
    return std::nullopt;
}

}  // namespace notes
