/*
 * Validates a theme document and reads it into light and dark palettes plus two radii, then
 * derives the look of one brightness from them. Reading is strict about shape, size and the two
 * light colours it cannot do without, and lenient about the rest, which falls back to built-in
 * values. JSON type errors thrown while colours are read end up as an empty result, so callers of
 * fromDocument handle a single kind of failure.
 */
#include "hub/src/theme/hub_tokens.h"

#include <charconv>
#include <string>

namespace hub {

namespace {

// "12px" (blanks around allowed) → 12; a bare number, another unit or "1.2.3px" → fallback.
double px(const nlohmann::json& value, double fallback) {
    // A missing metric arrives here as null and takes this path.
    if (!value.is_string()) return fallback;
    // Blanks, digits and dots, "px", blanks; scanned by hand so any length is safe.
    std::string_view text = value.get_ref<const std::string&>();
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.ends_with("px")) return fallback;
    const std::string_view number = text.substr(0, text.size() - 2);
    // Keeps out signs and exponents, which from_chars would otherwise accept: "-4px" and "1e3px"
    // both give the fallback.
    if (number.empty() || number.find_first_not_of("0123456789.") != std::string_view::npos) return fallback;
    double v = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    // The whole number must be consumed: "1.2.3" parses as 1.2 and stops early, so it is refused,
    // as is a value out of range for a double.
    if (ec != std::errc() || end != number.data() + number.size()) return fallback;
    return v;
}

// The pointer refers into the given JSON and is valid only while that document lives unchanged.
const nlohmann::json* objectAt(const nlohmann::json& in, const char* key) {
    auto it = in.find(key);
    return it != in.end() && it->is_object() ? &*it : nullptr;
}

// A text value of the object past the length bound.
bool holdsOverlongText(const nlohmann::json* object) {
    // Metrics are optional, so a missing object passes.
    if (!object) return false;
    for (const auto& value : *object) {
        // Counts bytes, not characters; a text of exactly 100 bytes still passes.
        if (value.is_string() && value.get_ref<const std::string&>().size() > HubTokens::kMaxValueLength) return true;
    }
    return false;
}

}  // namespace

const HubTokens& HubTokens::builtIn() {
    static const HubTokens tokens;
    return tokens;
}

std::optional<HubTokens> HubTokens::fromDocument(const nlohmann::json& document) {
    if (!document.is_object()) return std::nullopt;
    const nlohmann::json* doc = &document;
    // Unwraps "data" first and then "tokens" inside it, so {"data": {"tokens": {…}}} works; a
    // wrapper that is not an object is ignored.
    if (auto* data = objectAt(*doc, "data")) doc = data;
    if (auto* tokens = objectAt(*doc, "tokens")) doc = tokens;
    const auto* light = objectAt(*doc, "light");
    const auto* dark = objectAt(*doc, "dark");
    if (!light || !dark) return std::nullopt;
    const auto* metricsPtr = objectAt(*doc, "metrics");
    if (holdsOverlongText(light) || holdsOverlongText(dark) || holdsOverlongText(metricsPtr)) return std::nullopt;
    try {
        // Measures the whole document with its wrappers in compact form. It stays inside the try
        // because dump throws on text that is not valid UTF-8.
        if (document.dump().size() > kMaxDocumentBytes) return std::nullopt;
        // Only the light palette has required colours; a dark one lacking them takes the built-in
        // dark values.
        if (!parseCssColor(tokenText(*light, "primary")) || !parseCssColor(tokenText(*light, "background"))) {
            return std::nullopt;
        }
        // An empty object stands in for absent metrics, because value() throws on anything but an
        // object; being static, it outlives the reference bound to it.
        static const nlohmann::json noMetrics = nlohmann::json::object();
        const auto& metrics = metricsPtr ? *metricsPtr : noMetrics;
        HubTokens out;
        out.light = paletteFromTokens(*light, false);
        out.dark = paletteFromTokens(*dark, true);
        // The fallbacks repeat the member defaults of HubTokens, so keep them equal.
        out.radius = px(metrics.value("radius", nlohmann::json()), 18);
        out.radiusLg = px(metrics.value("radius-lg", nlohmann::json()), 24);
        return out;
    } catch (const nlohmann::json::exception&) {
        // A colour token of the wrong type makes the document unusable.
        return std::nullopt;
    }
}

HubThemeData buildHubTheme(const HubTokens& tokens, Brightness brightness) {
    const HubPalette& p = brightness == Brightness::dark ? tokens.dark : tokens.light;
    HubThemeData t;
    t.brightness = brightness;
    t.palette = p;
    t.radius = tokens.radius;
    t.radiusLg = tokens.radiusLg;

    t.primary = p.primary;
    t.secondary = p.primary;
    t.onPrimary = p.primaryForeground;
    t.onSecondary = p.primaryForeground;
    t.error = p.destructive;
    t.onError = Color::rgb(0xFFFFFF);
    // Composites the translucent card with the page background; the palette copy in t.palette
    // keeps the original alpha.
    t.surface = p.card.over(p.background);
    t.onSurface = p.foreground;
    t.primaryContainer = p.accent.over(p.background);
    t.onPrimaryContainer = p.accentForeground;
    t.onSurfaceVariant = p.mutedForeground;
    t.outline = p.line;
    t.outlineVariant = p.line;

    t.pageBackground = p.background;
    t.hover = p.foreground.withAlpha(0.04);
    t.focus = p.ring.withAlpha(0.18);
    t.divider = p.line;

    t.fontFamily = "Segoe UI Variable Text";
    t.fontFallbacks = {"Segoe UI", "Inter", "sans-serif"};
    t.textColor = p.foreground;
    t.headlineMedium = {28, 600, -0.4, 1, p.foreground};
    t.titleLarge = {20, 600, -0.2, 1, p.foreground};
    t.titleMedium = {15, 600, 0, 1, p.foreground};
    t.bodyMedium = {14, 400, 0, 1.45, p.foreground};
    t.bodySmall = {12.5, 400, 0, 1, p.mutedForeground};

    t.outlinedButtonText = p.foreground;
    t.textButtonText = p.primary;
    t.fieldFill = t.surface;
    t.fieldHint = p.mutedForeground;
    t.fieldBorder = p.line;
    t.fieldFocusBorder = p.ring;
    t.fieldErrorBorder = p.destructive;
    t.dialogBackground = p.glassStrong.over(p.background);
    // Dialogs follow the large radius, 24 unless the document sets "radius-lg".
    t.dialogRadius = tokens.radiusLg;
    t.switchThumbOn = p.primaryForeground;
    t.switchThumbOff = p.mutedForeground;
    t.switchTrackOn = p.primary;
    t.switchTrackOff = p.muted;
    t.switchTrackOutline = p.line;
    t.checkFill = p.primary;
    t.checkBorder = p.mutedForeground;
    t.tooltipBackground = p.foreground.withAlpha(0.9);
    t.tooltipText = p.background;
    t.snackBackground = p.foreground;
    t.snackText = p.background;
    return t;
}

}  // namespace hub
