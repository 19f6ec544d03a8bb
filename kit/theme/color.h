#pragma once
// An sRGB colour of the look value, and the CSS colour notations it is read from.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// An sRGB colour with 8-bit channels; alpha 255 is opaque.
struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    // 0xRRGGBBAA, the document's own order (alpha last).
    static constexpr Color rgba(std::uint32_t v) {
        return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    }
    static constexpr Color rgb(std::uint32_t v) { return rgba((v << 8) | 0xFFu); }

    // "#RRGGBBAA" in upper case.
    std::string hex() const;

    // The same colour with its alpha replaced by `opacity` (0..1).
    Color withAlpha(double opacity) const;

    // This colour composited source-over onto `below`.
    Color over(Color below) const;

    friend bool operator==(const Color&, const Color&) = default;
};

// Reads "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" and "rgb(…)"/"rgba(…)" with three numeric
// channels and an optional alpha (number or percentage). Names and other notations give
// none, as does absent text.
std::optional<Color> parseCssColor(std::optional<std::string_view> text);

}  // namespace kit
