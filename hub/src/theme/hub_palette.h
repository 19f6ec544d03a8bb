#pragma once
// The colours of one brightness, read from the theme document's colour tokens.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "hub/src/theme/color.h"
#include "kit/theme/palette.h"

namespace hub {

using HubTint = kit::Tint;
using HubPalette = kit::Palette;

// The built-in colours of each brightness.
const HubPalette& builtInLightPalette();
const HubPalette& builtInDarkPalette();

// Every colour from its token, else the built-in value of that brightness. A token that is
// present but neither text nor null throws nlohmann::json::type_error: the caller rejects
// the whole document then.
HubPalette paletteFromTokens(const nlohmann::json& tokens, bool dark);

// The text under `key` of a token object; none when absent or null.
std::optional<std::string> tokenText(const nlohmann::json& tokens, const char* key);

}  // namespace hub
