#pragma once
// The budget app's user settings: theme mode and currency, kept in its preferences.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QtCore/QObject>

#include "budget/app/budget_prefs.h"

namespace budget {

enum class ThemeMode { system, light, dark };

struct ThemeModeName {
    static std::string_view name(ThemeMode mode);
    // None for any other text.
    static std::optional<ThemeMode> fromName(std::string_view name);
};

// The formatting locale of the budget app; it is never changed.
inline constexpr char kBudgetLocale[] = "en_US";
inline constexpr char kFallbackCurrency[] = "USD";

// The locale's currency code, or "USD" when it has no 3-letter one.
std::string deviceCurrency(const std::string& localeName = kBudgetLocale);

struct Settings {
    ThemeMode themeMode = ThemeMode::system;
    std::string currency;

    Settings copyWith(std::optional<std::string> newCurrency = std::nullopt,
                      std::optional<ThemeMode> newThemeMode = std::nullopt) const;
    bool operator==(const Settings&) const = default;
};

class SettingsNotifier : public QObject {
    Q_OBJECT

public:
    // Reads both keys at once; without a stored currency the locale's currency applies.
    explicit SettingsNotifier(std::shared_ptr<BudgetPrefs> prefs, std::string localeName = kBudgetLocale,
                              QObject* parent = nullptr);

    const Settings& state() const { return _state; }
    const std::string& currency() const { return _state.currency; }

    // Both change the state at once and store the value without waiting for the write.
    void setThemeMode(ThemeMode mode);
    void setCurrency(std::string code);

Q_SIGNALS:
    void changed();

private:
    void _store(std::string key, std::string value);

    std::shared_ptr<BudgetPrefs> _prefs;
    Settings _state;
};

}  // namespace budget
