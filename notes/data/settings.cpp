/*
 * Reads both settings once, at construction, and from then on serves them from memory. A setter
 * changes a copy of the state, _set swaps it in and announces it, and the write to the store comes
 * last, under the prefixed key: "notes." gives "notes.theme_mode".
 */
#include "notes/data/settings.h"

#include <exception>

#include <QtCore/QLoggingCategory>

#include "platform/prefs/prefs.h"

namespace notes {

namespace {
Q_LOGGING_CATEGORY(lcSettings, "notes.settings")

constexpr const char* kThemeMode = "theme_mode";
constexpr const char* kRemindersEnabled = "reminders_enabled";

// After a failed write the new value holds in memory only, so the next construction reads the old
// one.
template <class Write>
void writeLogged(Write write) {
    try {
        write();
    } catch (const std::exception& e) {
        qCWarning(lcSettings, "could not store a setting: %s", e.what());
    }
}
}  // namespace

const char* themeModeName(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::light: return "light";
        case ThemeMode::dark: return "dark";
        case ThemeMode::system: break;
    }
    return "system";
}

// Comparing against themeModeName keeps reading and writing on one set of names.
ThemeMode parseThemeMode(const std::string& text) {
    for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark})
        if (text == themeModeName(mode)) return mode;
    return ThemeMode::system;
}

SettingsNotifier::SettingsNotifier(platform::prefs::Prefs& prefs, std::string prefix, QObject* parent)
    : QObject(parent), _prefs(prefs), _prefix(std::move(prefix)) {
    _state.themeMode = parseThemeMode(_prefs.getString(_prefix + kThemeMode).value_or(""));
    _state.remindersEnabled = _prefs.getBool(_prefix + kRemindersEnabled).value_or(true);
}

void SettingsNotifier::setThemeMode(ThemeMode mode) {
    _set(_state.withThemeMode(mode));
    writeLogged([&] { _prefs.setString(_prefix + kThemeMode, themeModeName(mode)); });
}

void SettingsNotifier::setRemindersEnabled(bool enabled) {
    _set(_state.withRemindersEnabled(enabled));
    writeLogged([&] { _prefs.setBool(_prefix + kRemindersEnabled, enabled); });
}

void SettingsNotifier::_set(Settings next) {
    const Settings previous = _state;
    _state = next;
    // Sent after the swap, so a listener can compare state() with the previous value; it is sent
    // even when the two are equal.
    Q_EMIT changed(previous);
}

}  // namespace notes
