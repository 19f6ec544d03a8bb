#pragma once
// The chosen appearance, kept in the settings as "appearance.mode".

#include "hub/src/storage/kv_store.h"
#include "kit/theme/theme_data.h"

namespace hub {

using kit::ThemeMode;

inline constexpr const char* kThemeModeKey = "appearance.mode";

// "light" or "dark" exactly; anything else, or no value, is the system mode.
ThemeMode readThemeMode(const KvStore& settings);

// Stores "light" or "dark", or removes the key for the system mode.
void storeThemeMode(KvStore& settings, ThemeMode mode);

}  // namespace hub
