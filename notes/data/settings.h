#pragma once
// The notes app's user settings in the preferences store, under the app's prefix
// ("notes." embedded, "" alone): the theme mode and the reminders switch.

#include <string>

#include <QtCore/QObject>

namespace platform::prefs {
class Prefs;
}

namespace notes {

enum class ThemeMode { system, light, dark };

// "system", "light", "dark".
const char* themeModeName(ThemeMode mode);
// The mode of exactly that name; any other text gives system.
ThemeMode parseThemeMode(const std::string& text);

struct Settings {
    ThemeMode themeMode = ThemeMode::system;
    bool remindersEnabled = true;

    Settings withThemeMode(ThemeMode mode) const {
        Settings s = *this;
        s.themeMode = mode;
        return s;
    }
    Settings withRemindersEnabled(bool enabled) const {
        Settings s = *this;
        s.remindersEnabled = enabled;
        return s;
    }
    bool operator==(const Settings&) const = default;
};

class SettingsNotifier : public QObject {
    Q_OBJECT

public:
    // Reads the stored settings; `prefs` outlives the notifier.
    SettingsNotifier(platform::prefs::Prefs& prefs, std::string prefix, QObject* parent = nullptr);

    const Settings& state() const { return _state; }

    // The state changes at once (listeners see it); the store is written afterwards and a
    // failed write is logged, not thrown.
    void setThemeMode(ThemeMode mode);
    void setRemindersEnabled(bool enabled);

Q_SIGNALS:
    void changed(const notes::Settings& previous);

private:
    void _set(Settings next);

    platform::prefs::Prefs& _prefs;
    std::string _prefix;
    Settings _state;
};

}  // namespace notes
