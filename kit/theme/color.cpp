/*
 * Turns CSS hex and rgb() text into 8-bit colours, and prints, fades and composites them.
 * parseCssColor trims and lowercases its input, then hands it to the hex reader or the function
 * reader, and a malformed colour channel makes the whole result empty. Computed channels pass
 * through one rounding and clamping helper, so numbers out of range saturate instead of wrapping.
 */
#include "kit/theme/color.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace kit {

namespace {

// Clamping has to come before the cast, since converting an out-of-range double to an 8-bit
// integer is undefined. So 300 becomes 255, -5 becomes 0 and 127.5 rounds up to 128.
std::uint8_t channel(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string trimmedLower(std::string_view text) {
    auto begin = text.begin();
    auto end = text.end();
    while (begin != end && isSpace(*begin)) ++begin;
    while (end != begin && isSpace(*(end - 1))) --end;
    std::string out(begin, end);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// A whole piece as a finite real number; "50%" or "x" give none.
std::optional<double> real(std::string_view piece) {
    if (piece.empty()) return std::nullopt;
    // from_chars does not accept a leading plus sign, so one is dropped first.
    if (piece.front() == '+') piece.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    // from_chars also reads "inf" and "nan", which the isfinite check turns away.
    if (ec != std::errc() || end != piece.data() + piece.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<Color> fromHex(std::string digits) {
    // Short forms repeat each digit: "1af" becomes "11aaff", and the next step appends "ff" for an
    // opaque alpha.
    if (digits.size() == 3 || digits.size() == 4) {
        std::string doubled;
        for (char c : digits) doubled += {c, c};
        digits = doubled;
    }
    if (digits.size() == 6) digits += "ff";
    if (digits.size() != 8) return std::nullopt;
    std::uint32_t v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
    // Parsing stops at the first character that is not a hex digit, so the end check is what
    // rejects "12345g78".
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return Color::rgba(v);
}

std::optional<Color> fromFunction(std::string_view inside) {
    // Pieces between runs of commas, blanks and slashes; a plain scan, so any length is safe.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // The index runs one past the last character so that the final piece is closed too.
    // Neighbouring separators produce no empty pieces.
    for (std::size_t i = 0; i <= inside.size(); ++i) {
        const bool cut = i == inside.size() || inside[i] == ',' || inside[i] == '/' || isSpace(inside[i]);
        if (!cut) continue;
        if (i > start) pieces.push_back(inside.substr(start, i - start));
        start = i + 1;
        // Only the first four pieces are read.
        if (pieces.size() == 4) break;
    }
    if (pieces.size() < 3) return std::nullopt;
    std::array<std::uint8_t, 3> rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
        auto v = real(pieces[i]);
        if (!v) return std::nullopt;
        rgb[i] = channel(*v);
    }
    // Unlike a channel, an unreadable alpha does not fail the colour but leaves it opaque. "50%"
    // gives 0.5, which is stored as 128.
    double alpha = 1;
    if (pieces.size() > 3) {
        std::string_view a = pieces[3];
        if (a.ends_with('%')) {
            alpha = real(a.substr(0, a.size() - 1)).value_or(100) / 100;
        } else {
            alpha = real(a).value_or(1);
        }
    }
    return Color{rgb[0], rgb[1], rgb[2], channel(std::clamp(alpha, 0.0, 1.0) * 255)};
}

}  // namespace

std::string Color::hex() const {
    // Room for "#", eight hex digits and the terminating zero.
    char buf[10];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", red, green, blue, alpha);
    return buf;
}

Color Color::withAlpha(double opacity) const {
    return {red, green, blue, channel(std::clamp(opacity, 0.0, 1.0) * 255)};
}

Color Color::over(Color below) const {
    const double a = alpha / 255.0;
    const double b = below.alpha / 255.0;
    const double out = a + b * (1 - a);
    // Two fully transparent colours would otherwise divide by zero below.
    if (out <= 0) return {0, 0, 0, 0};
    // Stored channels are not premultiplied, so each is weighted by its alpha and the sum divided
    // by the resulting alpha. White with alpha 128 over opaque black gives 128 in each colour
    // channel and alpha 255.
    auto mix = [&](std::uint8_t top, std::uint8_t bottom) { return channel((top * a + bottom * b * (1 - a)) / out); };
    return {mix(red, below.red), mix(green, below.green), mix(blue, below.blue), channel(out * 255)};
}

std::optional<Color> parseCssColor(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    const std::string t = trimmedLower(*text);
    if (t.starts_with('#')) return fromHex(t.substr(1));
    // "rgb(" or "rgba(", then anything but ")", then ")" at the very end.
    std::string_view rest = t;
    if (!rest.starts_with("rgb")) return std::nullopt;
    rest.remove_prefix(3);
    if (rest.starts_with('a')) rest.remove_prefix(1);
    if (!rest.starts_with('(') || !rest.ends_with(')')) return std::nullopt;
    // The two bracket checks guarantee at least two characters, so the size cannot underflow; "()"
    // leaves an empty view, which then fails for lack of channels.
    const std::string_view inside = rest.substr(1, rest.size() - 2);
    if (inside.find(')') != std::string_view::npos) return std::nullopt;
    return fromFunction(inside);
}

}  // namespace kit
