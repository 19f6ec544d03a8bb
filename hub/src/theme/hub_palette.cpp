/*
 * Supplies the two built-in palettes and turns a JSON object of colour tokens into a full palette.
 * Parsing starts from a copy of the built-in palette of the same brightness and replaces each
 * colour whose token can be read, so a sparse token object still gives a usable result. Chart
 * colours come first because success and warning are taken from them; tints are matched to their
 * defaults by position. The built-in palettes are made once and shared by reference.
 */
#include "hub/src/theme/hub_palette.h"

namespace hub {

namespace {

// Ties a token key to the palette member it fills, so one loop in paletteFromTokens can serve all
// plain colours; a new plain token needs only a palette member, its two defaults and a row in the
// table.
struct Keyed {
    const char* key;
    Color HubPalette::*field;
};

// The colours that come from a token of their own.
constexpr std::array<Keyed, 19> kKeyed{{
    {"background", &HubPalette::background},
    {"foreground", &HubPalette::foreground},
    {"card", &HubPalette::card},
    {"popover", &HubPalette::popover},
    {"primary", &HubPalette::primary},
    {"primary-foreground", &HubPalette::primaryForeground},
    {"secondary-foreground", &HubPalette::secondaryForeground},
    {"muted", &HubPalette::muted},
    {"muted-foreground", &HubPalette::mutedForeground},
    {"accent", &HubPalette::accent},
    {"accent-foreground", &HubPalette::accentForeground},
    {"destructive", &HubPalette::destructive},
    {"border", &HubPalette::border},
    {"ring", &HubPalette::ring},
    {"sidebar", &HubPalette::sidebar},
    {"line", &HubPalette::line},
    {"glass-strong", &HubPalette::glassStrong},
    {"wall-base", &HubPalette::wallBase},
    {"wall-1", &HubPalette::wall1},
}};

// Tint names and the token keys they read.
constexpr std::array<std::pair<const char*, const char*>, 4> kTintKeys{{
    {"amber", "tint-butter"},
    {"emerald", "tint-mint"},
    {"sky", "tint-sky"},
    {"rose", "tint-blush"},
}};

// Several surface colours carry alpha on purpose: buildHubTheme flattens card, accent and
// glassStrong over the background where it needs a solid colour.
HubPalette makeLight() {
    HubPalette p;
    p.background = Color::rgb(0xEEF0F7);
    p.foreground = Color::rgb(0x211E2B);
    p.card = Color::rgba(0xFFFFFF8C);
    p.popover = Color::rgba(0xFFFFFFBD);
    p.primary = Color::rgb(0x6C4BD8);
    p.primaryForeground = Color::rgb(0xFFFFFF);
    p.secondaryForeground = Color::rgb(0x5B5667);
    p.muted = Color::rgba(0xFFFFFF6B);
    p.mutedForeground = Color::rgb(0x6B6577);
    p.accent = Color::rgba(0xA082F566);
    p.accentForeground = Color::rgb(0x2C1F5E);
    p.destructive = Color::rgb(0xE0594D);
    p.border = Color::rgba(0xFFFFFF99);
    p.ring = Color::rgb(0x6C4BD8);
    p.sidebar = Color::rgba(0xFFFFFF6B);
    p.line = Color::rgba(0x281E5017);
    p.glassStrong = Color::rgba(0xFFFFFFBD);
    p.wallBase = Color::rgb(0xF1F2F8);
    p.wall1 = Color::rgba(0x7C5AE629);
    p.charts = {Color::rgb(0x6C4BD8), Color::rgb(0x3C9D63), Color::rgb(0xE0892F), Color::rgb(0xD8638A),
                Color::rgb(0x3F86C4)};
    // Taken from the charts just assigned, so these two lines must stay below them.
    p.success = p.charts[1];
    p.warning = p.charts[2];
    // The order must match kTintKeys, because paletteFromTokens picks the fallback tint by index,
    // not by name.
    p.tints = {{{"amber", Color::rgba(0xF8DE7880)},
                {"emerald", Color::rgba(0x6ECD9666)},
                {"sky", Color::rgba(0x78B4EB6B)},
                {"rose", Color::rgba(0xF096B46B)}}};
    return p;
}

HubPalette makeDark() {
    HubPalette p;
    p.background = Color::rgb(0x14111F);
    p.foreground = Color::rgb(0xF3F0FA);
    p.card = Color::rgba(0xFFFFFF17);
    p.popover = Color::rgba(0x28223C8C);
    p.primary = Color::rgb(0x8E6BF5);
    p.primaryForeground = Color::rgb(0xFFFFFF);
    p.secondaryForeground = Color::rgb(0xB8B2C8);
    p.muted = Color::rgba(0xFFFFFF0F);
    p.mutedForeground = Color::rgb(0x8B84A0);
    p.accent = Color::rgba(0x9673F552);
    p.accentForeground = Color::rgb(0xE7E0FF);
    p.destructive = Color::rgb(0xE0594D);
    p.border = Color::rgba(0xFFFFFF29);
    p.ring = Color::rgb(0x8E6BF5);
    p.sidebar = Color::rgba(0xFFFFFF0F);
    p.line = Color::rgba(0xFFFFFF1A);
    p.glassStrong = Color::rgba(0x28223C8C);
    p.wallBase = Color::rgb(0x141220);
    p.wall1 = Color::rgba(0x7C5AE638);
    p.charts = {Color::rgb(0x8E6BF5), Color::rgb(0x5EC488), Color::rgb(0xE0892F), Color::rgb(0xD8638A),
                Color::rgb(0x5A96DC)};
    // Same positions as in the light palette, so success and warning keep their meaning in both
    // brightnesses.
    p.success = p.charts[1];
    p.warning = p.charts[2];
    p.tints = {{{"amber", Color::rgba(0xDCB44642)},
                {"emerald", Color::rgba(0x46B47842)},
                {"sky", Color::rgba(0x5A96DC4D)},
                {"rose", Color::rgba(0xDC6E9647)}}};
    return p;
}

}  // namespace

// A JSON value that is not an object has no keys to find, so it also gives none.
std::optional<std::string> tokenText(const nlohmann::json& tokens, const char* key) {
    auto it = tokens.find(key);
    if (it == tokens.end() || it->is_null()) return std::nullopt;
    return it->get<std::string>();  // throws type_error for numbers, objects, …
}

// Built on the first call and kept until the program ends, so callers may hold the reference.
const HubPalette& builtInLightPalette() {
    static const HubPalette p = makeLight();
    return p;
}

const HubPalette& builtInDarkPalette() {
    static const HubPalette p = makeDark();
    return p;
}

HubPalette paletteFromTokens(const nlohmann::json& tokens, bool dark) {
    const HubPalette& defaults = dark ? builtInDarkPalette() : builtInLightPalette();
    HubPalette p = defaults;
    // An absent, null or unparsable token yields the fallback; a token of another JSON type throws
    // out of the whole function.
    auto read = [&](const char* key, Color fallback) { return parseCssColor(tokenText(tokens, key)).value_or(fallback); };
    // Token names count from 1 and the array from 0: i = 1 reads "chart-2" into charts[1].
    for (std::size_t i = 0; i < p.charts.size(); ++i) {
        const std::string key = "chart-" + std::to_string(i + 1);
        p.charts[i] = read(key.c_str(), defaults.charts[i]);
    }
    for (const auto& k : kKeyed) p.*(k.field) = read(k.key, defaults.*(k.field));
    // These have no tokens of their own. Without this step a document that changes "chart-2" would
    // still show the built-in success colour copied in with the defaults.
    p.success = p.charts[1];
    p.warning = p.charts[2];
    for (std::size_t i = 0; i < kTintKeys.size(); ++i) {
        // The tint keeps its public name whatever the token is called: "tint-butter" is stored as
        // "amber".
        p.tints[i] = {kTintKeys[i].first, read(kTintKeys[i].second, defaults.tints[i].color)};
    }
    return p;
}

}  // namespace hub
