/*
 * Holds theme mode and currency in memory, filled from the preferences at construction, with
 * defaults for what is missing. A setter updates that state, signals the change, then starts a
 * write that nobody waits for. Theme modes are stored as text, converted both ways by the same
 * name table.
 */
#include "budget/app/settings.h"

#include <QtCore/QLocale>

#include "platform/async/detach.h"

namespace budget {

std::string_view ThemeModeName::name(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::light: return "light";
        case ThemeMode::dark: return "dark";
        case ThemeMode::system: break;
    }
    return "system";
}

std::optional<ThemeMode> ThemeModeName::fromName(std::string_view name) {
    for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
        // Searching through name() keeps reading and writing in step, but a new mode must also
        // join this list.
        if (ThemeModeName::name(mode) == name) return mode;
    }
    return std::nullopt;
}

std::string deviceCurrency(const std::string& localeName) {
    try {
        const QLocale locale(QString::fromStdString(localeName));
        const std::string code = locale.currencySymbol(QLocale::CurrencyIsoCode).toStdString();
        // "en_US" gives "USD"; an empty code, as from the C locale, falls through to the fallback.
        if (code.size() == 3) return code;
    } catch (...) {
    }
    return kFallbackCurrency;
}

Settings Settings::copyWith(std::optional<std::string> newCurrency, std::optional<ThemeMode> newThemeMode) const {
    Settings out = *this;
    if (newCurrency) out.currency = std::move(*newCurrency);
    if (newThemeMode) out.themeMode = *newThemeMode;
    return out;
}

SettingsNotifier::SettingsNotifier(std::shared_ptr<BudgetPrefs> prefs, std::string localeName, QObject* parent)
    : QObject(parent), _prefs(std::move(prefs)) {
    const auto mode = _prefs->getString(kThemeModeKey);
    // Unknown stored text, such as "blue", becomes system.
    _state.themeMode = mode ? ThemeModeName::fromName(*mode).value_or(ThemeMode::system) : ThemeMode::system;
    const auto currency = _prefs->getString(kCurrencyKey);
    // Stored text is taken unchecked, and the locale's default isn't written back.
    _state.currency = currency ? *currency : deviceCurrency(localeName);
}

void SettingsNotifier::setThemeMode(ThemeMode mode) {
    _state.themeMode = mode;
    Q_EMIT changed();
    _store(kThemeModeKey, std::string(ThemeModeName::name(mode)));
}

void SettingsNotifier::setCurrency(std::string code) {
    // Copied, not moved, because the write below still needs the code.
    _state.currency = code;
    Q_EMIT changed();
    _store(kCurrencyKey, std::move(code));
}

void SettingsNotifier::_store(std::string key, std::string value) {
    // Not awaited: a failed write leaves the change for this run only (and is logged).
    platform::async::detach(_prefs->setString(std::move(key), std::move(value)), "budget settings write");
}

}  // namespace budget
