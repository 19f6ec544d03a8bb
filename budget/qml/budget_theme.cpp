/*
 * Chooses between two looks by mode and system setting and answers colour queries from the chosen
 * one, or from fixed colours while it is null. The setters and the looks' own signals lead to one
 * shared changed signal, so every bound property is read again together. The money colours come
 * from finance() and not from the look.
 */
#include "budget/qml/budget_theme.h"

namespace budget {

namespace {

// What the pane shows before the host hands in its look.
QColor orDefault(kit::ThemeLook* look, QColor (kit::ThemeLook::*get)() const, QColor fallback) {
    // The getter is called through a member pointer, and only on a look that exists.
    return look ? (look->*get)() : fallback;
}

}  // namespace

BudgetTheme::BudgetTheme(QObject* parent) : QObject(parent) {}

void BudgetTheme::_watch(kit::ThemeLook* look) {
    if (look) connect(look, &kit::ThemeLook::changed, this, &BudgetTheme::changed, Qt::UniqueConnection);
}

void BudgetTheme::setLightTheme(kit::ThemeLook* look) {
    if (_light == look) return;
    if (_light) disconnect(_light, nullptr, this, nullptr);
    _light = look;
    _watch(look);
    emit changed();
}

void BudgetTheme::setDarkTheme(kit::ThemeLook* look) {
    if (_dark == look) return;
    if (_dark) disconnect(_dark, nullptr, this, nullptr);
    _dark = look;
    _watch(look);
    emit changed();
}

void BudgetTheme::setThemeMode(int mode) {
    if (_mode == mode) return;
    _mode = mode;
    emit changed();
}

void BudgetTheme::setSystemDark(bool dark) {
    if (_systemDark == dark) return;
    _systemDark = dark;
    emit changed();
}

// Modes 1 and 2 ignore the system setting; any other value follows it. Mode 1 with a dark system
// gives false, mode 0 with the same system gives true.
bool BudgetTheme::dark() const {
    if (_mode == 1) return false;
    if (_mode == 2) return true;
    return _systemDark;
}

// Null when the chosen side has no look, even if the other side has one: mode 2 with only a light
// look gives null, and the colours fall back to the dark set.
kit::ThemeLook* BudgetTheme::look() const { return dark() ? _dark.data() : _light.data(); }

FinanceColors BudgetTheme::finance() const {
    // The workspace's look carries no money colours: each brightness gets its own set.
    const kit::ThemeLook* l = look();
    // The look's own flag wins over the mode, so the money colours suit the background really
    // shown; dark() decides only while there is no look.
    const bool isDark = l ? l->dark() : dark();
    return withFinance(std::nullopt, isDark, isDark ? FinanceColors::dark() : FinanceColors::light());
}

QColor BudgetTheme::background() const {
    return orDefault(look(), &kit::ThemeLook::background, dark() ? QColor(0x17, 0x15, 0x1E) : QColor(0xEE, 0xF0, 0xF7));
}
QColor BudgetTheme::surface() const {
    return orDefault(look(), &kit::ThemeLook::surface, dark() ? QColor(0x22, 0x1F, 0x2B) : QColor(0xFF, 0xFF, 0xFF));
}
QColor BudgetTheme::foreground() const {
    return orDefault(look(), &kit::ThemeLook::foreground, dark() ? QColor(0xF2, 0xF0, 0xF7) : QColor(0x21, 0x1E, 0x2B));
}
QColor BudgetTheme::primary() const { return orDefault(look(), &kit::ThemeLook::primary, QColor(0x6C, 0x4B, 0xD8)); }
QColor BudgetTheme::onPrimary() const { return orDefault(look(), &kit::ThemeLook::onPrimary, QColor(Qt::white)); }
QColor BudgetTheme::divider() const {
    return orDefault(look(), &kit::ThemeLook::divider, dark() ? QColor(255, 255, 255, 30) : QColor(40, 30, 80, 23));
}

// An unknown or empty type gets the expense colour.
QColor BudgetTheme::typeColor(const QString& type) const {
    if (type == QLatin1String("income")) return income();
    if (type == QLatin1String("transfer")) return transfer();
    return expense();
}

}  // namespace budget
