/*
 * Keeps the current theme for QML and decides which brightness applies. Tokens, mode and the
 * platform setting all lead to _rebuild, which refreshes the two looks if the tokens changed,
 * copies the chosen one into _data and emits one signal. A per-engine registry lets the
 * application hand its own object to the QML engine before the singleton is first requested.
 */
#include "hub/src/theme/qml/hub_theme.h"

#include <cmath>
#include <map>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtQml/QQmlEngine>

namespace hub {

namespace {

// QPointer turns null when a theme is deleted, so create() never returns a dangling object.
std::map<QQmlEngine*, QPointer<HubTheme>>& provided() {
    static std::map<QQmlEngine*, QPointer<HubTheme>> map;
    return map;
}

// Qt 6.4 has no colour-scheme hint; a dark application palette stands for a dark platform.
bool platformIsDark() {
    // Without a GUI application there is no palette to ask, so the platform counts as light.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

}  // namespace

HubTheme::HubTheme(HubTokens tokens, ThemeMode mode, QObject* parent)
    : QObject(parent),
      _tokens(std::move(tokens)),
      _mode(mode),
      _systemDark(platformIsDark()),
      _lightLook(new kit::ThemeLook(this)),
      _darkLook(new kit::ThemeLook(this)) {
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
    // Forced, because both looks are still empty and the default brightness of _data might already
    // match.
    _rebuild(true);
}

HubTheme* HubTheme::create(QQmlEngine* engine, QJSEngine*) {
    auto& map = provided();
    if (auto it = map.find(engine); it != map.end() && it->second) {
        // Keeps the engine from deleting an object that belongs to the caller.
        QJSEngine::setObjectOwnership(it->second, QJSEngine::CppOwnership);
        return it->second;
    }
    return new HubTheme(HubTokens::builtIn());
}

void HubTheme::provide(QQmlEngine* engine, HubTheme* theme) {
    auto& map = provided();
    if (map.find(engine) == map.end()) {
        // Connected once per engine. Removing the entry stops a later engine at the same address
        // from finding an old theme.
        QObject::connect(engine, &QObject::destroyed, engine, [engine] { provided().erase(engine); });
    }
    map[engine] = theme;
}

void HubTheme::setTokens(HubTokens tokens) {
    if (tokens == _tokens) return;
    _tokens = std::move(tokens);
    _rebuild(true);
}

void HubTheme::setMode(ThemeMode mode) {
    _mode = mode;
    _rebuild(false);
}

void HubTheme::setSystemDark(bool dark) {
    _systemDark = dark;
    _rebuild(false);
}

bool HubTheme::eventFilter(QObject* watched, QEvent* event) {
    // The application object is watched so that a platform switch at run time reaches system mode;
    // the event itself is passed on.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance()) {
        setSystemDark(platformIsDark());
    }
    return QObject::eventFilter(watched, event);
}

void HubTheme::_rebuild(bool force) {
    // An explicit mode wins over the platform, which counts only in system mode.
    const bool useDark = _mode == ThemeMode::dark || (_mode == ThemeMode::system && _systemDark);
    const Brightness brightness = useDark ? Brightness::dark : Brightness::light;
    // Going from system on a dark platform to dark changes nothing visible, so no signal is sent.
    if (!force && brightness == _data.brightness) return;
    // Only the tokens change both looks; a mode change just picks the other one.
    if (force) {
        _lightLook->setData(buildHubTheme(_tokens, Brightness::light));
        _darkLook->setData(buildHubTheme(_tokens, Brightness::dark));
    }
    // Replaced before the signal, so bindings that re-read on it see the new values.
    _data = (useDark ? _darkLook : _lightLook)->data();
    emit changed();
}

QVariantList HubTheme::charts() const {
    QVariantList out;
    for (const auto& c : _data.palette.charts) out.append(qcolor(c));
    return out;
}

QVariantMap HubTheme::tints() const {
    QVariantMap out;
    for (const auto& t : _data.palette.tints) out.insert(QString::fromStdString(t.name), qcolor(t.color));
    return out;
}

QStringList HubTheme::fontFamilies() const {
    QStringList out{fontFamily()};
    for (const auto& f : _data.fontFallbacks) out.append(QString::fromStdString(f));
    return out;
}

// Qt Quick sizes text in whole pixels: 12.5 becomes 13.
QFont HubTheme::font(const HubTextStyle& style) const {
    QFont f;
    f.setFamilies(fontFamilies());
    f.setPixelSize(static_cast<int>(std::lround(style.size)));
    f.setWeight(static_cast<QFont::Weight>(style.weight));
    // Zero leaves Qt's default spacing untouched.
    if (style.letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return f;
}

QFont HubTheme::filledButtonFont() const {
    // font() uses only size, weight and letter spacing; the line height and colour just fill the
    // style.
    return font({_data.buttonFontSize, _data.filledButtonWeight, 0, 1, _data.primary});
}

QFont HubTheme::buttonFont() const {
    return font({_data.buttonFontSize, _data.buttonWeight, 0, 1, _data.palette.foreground});
}

QFont HubTheme::tooltipFont() const {
    return font({_data.tooltipFontSize, 400, 0, 1, _data.tooltipText});
}

}  // namespace hub
