#pragma once
// The theme token document read into two palettes and two corner radii.

#include <cstddef>
#include <optional>

#include <nlohmann/json.hpp>

#include "hub/src/theme/hub_palette.h"
#include "kit/theme/theme_data.h"

namespace hub {

struct HubTokens {
    HubPalette light = builtInLightPalette();
    HubPalette dark = builtInDarkPalette();
    double radius = 18;    // logical pixels
    double radiusLg = 24;  // dialogs, large cards

    // The built-in palettes with radii 18 and 24.
    static const HubTokens& builtIn();

    // No real theme comes near these: a document past them is unusable, so a hostile
    // answer can neither be drawn nor grow the settings file it is cached in.
    static constexpr std::size_t kMaxDocumentBytes = 64 * 1024;
    static constexpr std::size_t kMaxValueLength = 100;

    // Accepts the token object bare or wrapped in "data" and/or "tokens". None when
    // "light" or "dark" is not an object, when the light "primary" or "background" is not
    // a colour, when any colour token is present but not text, or when the document or any
    // text in "light", "dark" or "metrics" is past its bound above.
    static std::optional<HubTokens> fromDocument(const nlohmann::json& document);

    friend bool operator==(const HubTokens&, const HubTokens&) = default;
};

using kit::Brightness;
using HubTextStyle = kit::TextStyle;
using HubThemeData = kit::ThemeData;

// The look of one brightness: tokens.dark for the dark brightness, tokens.light otherwise.
HubThemeData buildHubTheme(const HubTokens& tokens, Brightness brightness);

}  // namespace hub
