/*
 * Translates the appearance choice to and from one settings string; the two functions are
 * inverses, because storing the system mode clears the key and a missing key reads back as system.
 */
#include "hub/src/theme/theme_mode.h"

namespace hub {

ThemeMode readThemeMode(const KvStore& settings) {
    const auto value = settings.getString(kThemeModeKey);
    if (value == "light") return ThemeMode::light;
    if (value == "dark") return ThemeMode::dark;
    return ThemeMode::system;
}

void storeThemeMode(KvStore& settings, ThemeMode mode) {
    switch (mode) {
    case ThemeMode::light: settings.set(kThemeModeKey, "light"); return;
    case ThemeMode::dark: settings.set(kThemeModeKey, "dark"); return;
    case ThemeMode::system: settings.set(kThemeModeKey, std::nullopt); return;
    }
}

}  // namespace hub
