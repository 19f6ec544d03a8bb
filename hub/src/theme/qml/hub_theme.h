/*
 * Declares a QObject that holds one resolved theme record and exposes its fields to QML as Qt
 * types. The getters convert from that record on each call and cache nothing, so they agree with
 * each other as long as the record is replaced as a whole before the change signal goes out. The
 * setters store their input and leave the choice of brightness to one private rebuild step. Two
 * further look objects carry the light and dark variants side by side, for users that do not
 * follow the mode in force.
 */
#pragma once
// The workspace theme as QML sees it: the singleton `HubTheme` of the Zavrik.Hub module.
// Pages and embedded panes bind to its properties and never hold colours of their own;
// every property changes together (`changed`) when the tokens, the mode or the platform's
// light/dark setting change.

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtQml/qqmlregistration.h>

#include "hub/src/theme/hub_tokens.h"
#include "hub/src/theme/theme_mode.h"
#include "kit/qml/theme_look.h"

// Declared outside the namespace because these are Qt's global types; inside it they would name
// new, unrelated classes. Pointers are all this header needs.
class QQmlEngine;
class QJSEngine;

namespace hub {

// A new themed value needs both a Q_PROPERTY line and a getter reading _data; with NOTIFY changed
// its bindings refresh along with the others.
class HubTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    // Material.Light (0) or Material.Dark (1), for `Material.theme`.
    Q_PROPERTY(int materialTheme READ materialTheme NOTIFY changed)
    Q_PROPERTY(QVariantList charts READ charts NOTIFY changed)
    // Tint name ("amber", "emerald", "sky", "rose") → colour.
    Q_PROPERTY(QVariantMap tints READ tints NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY changed)
    Q_PROPERTY(QStringList fontFamilies READ fontFamilies NOTIFY changed)
    Q_PROPERTY(QFont filledButtonFont READ filledButtonFont NOTIFY changed)
    Q_PROPERTY(QFont buttonFont READ buttonFont NOTIFY changed)
    Q_PROPERTY(QFont tooltipFont READ tooltipFont NOTIFY changed)
    Q_PROPERTY(int tooltipDelay READ tooltipDelay NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY changed)
    Q_PROPERTY(QColor card READ card NOTIFY changed)
    Q_PROPERTY(QColor popover READ popover NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor primaryForeground READ primaryForeground NOTIFY changed)
    Q_PROPERTY(QColor secondaryForeground READ secondaryForeground NOTIFY changed)
    Q_PROPERTY(QColor muted READ muted NOTIFY changed)
    Q_PROPERTY(QColor mutedForeground READ mutedForeground NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor accentForeground READ accentForeground NOTIFY changed)
    Q_PROPERTY(QColor destructive READ destructive NOTIFY changed)
    Q_PROPERTY(QColor border READ border NOTIFY changed)
    Q_PROPERTY(QColor ring READ ring NOTIFY changed)
    Q_PROPERTY(QColor sidebar READ sidebar NOTIFY changed)
    Q_PROPERTY(QColor line READ line NOTIFY changed)
    Q_PROPERTY(QColor glassStrong READ glassStrong NOTIFY changed)
    Q_PROPERTY(QColor wallBase READ wallBase NOTIFY changed)
    Q_PROPERTY(QColor wall1 READ wall1 NOTIFY changed)
    Q_PROPERTY(QColor success READ success NOTIFY changed)
    Q_PROPERTY(QColor warning READ warning NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor onError READ onError NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY changed)
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY changed)
    Q_PROPERTY(QColor hoverColor READ hoverColor NOTIFY changed)
    Q_PROPERTY(QColor focusColor READ focusColor NOTIFY changed)
    Q_PROPERTY(QColor dividerColor READ dividerColor NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed)
    Q_PROPERTY(QColor bodySmallColor READ bodySmallColor NOTIFY changed)
    Q_PROPERTY(QColor outlinedButtonText READ outlinedButtonText NOTIFY changed)
    Q_PROPERTY(QColor textButtonText READ textButtonText NOTIFY changed)
    Q_PROPERTY(QColor fieldFill READ fieldFill NOTIFY changed)
    Q_PROPERTY(QColor fieldHint READ fieldHint NOTIFY changed)
    Q_PROPERTY(QColor fieldBorder READ fieldBorder NOTIFY changed)
    Q_PROPERTY(QColor fieldFocusBorder READ fieldFocusBorder NOTIFY changed)
    Q_PROPERTY(QColor fieldErrorBorder READ fieldErrorBorder NOTIFY changed)
    Q_PROPERTY(QColor dialogBackground READ dialogBackground NOTIFY changed)
    Q_PROPERTY(QColor switchThumbOn READ switchThumbOn NOTIFY changed)
    Q_PROPERTY(QColor switchThumbOff READ switchThumbOff NOTIFY changed)
    Q_PROPERTY(QColor switchTrackOn READ switchTrackOn NOTIFY changed)
    Q_PROPERTY(QColor switchTrackOff READ switchTrackOff NOTIFY changed)
    Q_PROPERTY(QColor switchTrackOutline READ switchTrackOutline NOTIFY changed)
    Q_PROPERTY(QColor checkFill READ checkFill NOTIFY changed)
    Q_PROPERTY(QColor checkBorder READ checkBorder NOTIFY changed)
    Q_PROPERTY(QColor tooltipBackground READ tooltipBackground NOTIFY changed)
    Q_PROPERTY(QColor tooltipText READ tooltipText NOTIFY changed)
    Q_PROPERTY(QColor snackBackground READ snackBackground NOTIFY changed)
    Q_PROPERTY(QColor snackText READ snackText NOTIFY changed)
    Q_PROPERTY(QColor materialAccent READ materialAccent NOTIFY changed)
    Q_PROPERTY(QColor materialPrimary READ materialPrimary NOTIFY changed)
    Q_PROPERTY(QColor materialBackground READ materialBackground NOTIFY changed)
    Q_PROPERTY(QColor materialForeground READ materialForeground NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius NOTIFY changed)
    Q_PROPERTY(qreal radiusLg READ radiusLg NOTIFY changed)
    Q_PROPERTY(qreal controlRadius READ controlRadius NOTIFY changed)
    Q_PROPERTY(qreal dividerThickness READ dividerThickness NOTIFY changed)
    Q_PROPERTY(qreal bodyLineHeight READ bodyLineHeight NOTIFY changed)
    Q_PROPERTY(qreal buttonHeight READ buttonHeight NOTIFY changed)
    Q_PROPERTY(qreal buttonPadding READ buttonPadding NOTIFY changed)
    Q_PROPERTY(qreal fieldPaddingH READ fieldPaddingH NOTIFY changed)
    Q_PROPERTY(qreal fieldPaddingV READ fieldPaddingV NOTIFY changed)
    Q_PROPERTY(qreal fieldFocusBorderWidth READ fieldFocusBorderWidth NOTIFY changed)
    Q_PROPERTY(qreal dialogRadius READ dialogRadius NOTIFY changed)
    Q_PROPERTY(qreal checkBorderWidth READ checkBorderWidth NOTIFY changed)
    Q_PROPERTY(qreal tooltipRadius READ tooltipRadius NOTIFY changed)
    Q_PROPERTY(qreal snackRadius READ snackRadius NOTIFY changed)
    Q_PROPERTY(qreal snackWidth READ snackWidth NOTIFY changed)
    Q_PROPERTY(QFont headlineMedium READ headlineMedium NOTIFY changed)
    Q_PROPERTY(QFont titleLarge READ titleLarge NOTIFY changed)
    Q_PROPERTY(QFont titleMedium READ titleMedium NOTIFY changed)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium NOTIFY changed)
    Q_PROPERTY(QFont bodySmall READ bodySmall NOTIFY changed)
    // Both brightnesses of the look, for the embedded apps' panes, which pick by their mode.
    Q_PROPERTY(kit::ThemeLook* lightLook READ lightLook CONSTANT)
    Q_PROPERTY(kit::ThemeLook* darkLook READ darkLook CONSTANT)

public:
    // Not default-constructible on purpose: the engine then makes its singleton through
    // create().
    explicit HubTheme(HubTokens tokens, ThemeMode mode = ThemeMode::system, QObject* parent = nullptr);

    // The engine's singleton: the object given to `provide` for that engine, else a new
    // one with built-in tokens owned by the engine.
    static HubTheme* create(QQmlEngine* engine, QJSEngine*);
    // Makes `theme` (owned by the caller, outliving the engine's use of it) the singleton
    // of `engine`; call before the engine first loads a file that imports the module.
    static void provide(QQmlEngine* engine, HubTheme* theme);

    // Refers to the live member, so its content changes with the next setTokens; copy it to keep
    // the old tokens.
    const HubTokens& tokens() const { return _tokens; }
    // Tokens equal to the current ones are dropped without a signal. Others rebuild both looks and
    // emit changed even if the brightness stays the same.
    void setTokens(HubTokens tokens);
    // The mode that was asked for, which may be system; dark() tells what came of it.
    ThemeMode mode() const { return _mode; }
    // Emits changed only when the brightness flips, so a switch from light to system on a light
    // platform is silent although mode() now differs.
    void setMode(ThemeMode mode);
    // The platform's light or dark setting, used in system mode.
    bool systemDark() const { return _systemDark; }
    // Called by the event filter on an application palette change. The value is stored in every
    // mode but affects the look only in system mode.
    void setSystemDark(bool dark);

    // The theme in force.
    const HubThemeData& data() const { return _data; }

    // Read from the resolved record, not from the mode, so it is also right in system mode.
    bool dark() const { return _data.brightness == Brightness::dark; }
    int materialTheme() const { return dark() ? 1 : 0; }
    // Builds a new list on each call; index 0 holds the colour of token "chart-1".
    QVariantList charts() const;
    // QVariantMap sorts by key, so iterating gives amber, emerald, rose, sky rather than the
    // palette's order. Look tints up by name.
    QVariantMap tints() const;
    // The preferred family alone, without the fallbacks.
    QString fontFamily() const { return QString::fromStdString(_data.fontFamily); }
    // The preferred family first, then the fallbacks in order, ending in "sans-serif".
    QStringList fontFamilies() const;
    // Same size as buttonFont, but with the weight kept for filled buttons.
    QFont filledButtonFont() const;
    QFont buttonFont() const;
    // Weight is fixed at 400; only the size comes from the theme record.
    QFont tooltipFont() const;
    // buildHubTheme does not set this, so it is the theme type's default in both brightnesses.
    int tooltipDelay() const { return _data.tooltipDelayMs; }

    // From here to warning the getters return palette colours as they are, alpha included.
    QColor background() const { return qcolor(_data.palette.background); }
    QColor foreground() const { return qcolor(_data.palette.foreground); }
    // Translucent in the built-in palettes; use surface() for the same colour flattened onto the
    // page.
    QColor card() const { return qcolor(_data.palette.card); }
    QColor popover() const { return qcolor(_data.palette.popover); }
    QColor primary() const { return qcolor(_data.palette.primary); }
    QColor primaryForeground() const { return qcolor(_data.palette.primaryForeground); }
    QColor secondaryForeground() const { return qcolor(_data.palette.secondaryForeground); }
    QColor muted() const { return qcolor(_data.palette.muted); }
    QColor mutedForeground() const { return qcolor(_data.palette.mutedForeground); }
    // Also translucent in the built-in palettes; primaryContainer() is its solid counterpart.
    QColor accent() const { return qcolor(_data.palette.accent); }
    QColor accentForeground() const { return qcolor(_data.palette.accentForeground); }
    QColor destructive() const { return qcolor(_data.palette.destructive); }
    QColor border() const { return qcolor(_data.palette.border); }
    // Also the source of focusColor, at 0.18 opacity, and of fieldFocusBorder at its own opacity.
    QColor ring() const { return qcolor(_data.palette.ring); }
    QColor sidebar() const { return qcolor(_data.palette.sidebar); }
    // One token feeds many roles: outline, outlineVariant, dividerColor, fieldBorder and
    // switchTrackOutline all return this colour.
    QColor line() const { return qcolor(_data.palette.line); }
    // dialogBackground() is this colour flattened onto the page background.
    QColor glassStrong() const { return qcolor(_data.palette.glassStrong); }
    QColor wallBase() const { return qcolor(_data.palette.wallBase); }
    QColor wall1() const { return qcolor(_data.palette.wall1); }
    // Equal to the second chart colour, so token "chart-2" changes both.
    QColor success() const { return qcolor(_data.palette.success); }
    // Equal to the third chart colour, token "chart-3".
    QColor warning() const { return qcolor(_data.palette.warning); }
    // From here the getters return roles that buildHubTheme derived from the palette.
    QColor onPrimary() const { return qcolor(_data.onPrimary); }
    // Set to the primary colour, so there is no separate secondary hue.
    QColor secondary() const { return qcolor(_data.secondary); }
    QColor onSecondary() const { return qcolor(_data.onSecondary); }
    // Same value as destructive().
    QColor error() const { return qcolor(_data.error); }
    // Fixed white in both brightnesses; no token changes it.
    QColor onError() const { return qcolor(_data.onError); }
    // Card composited over the background, which is why it can differ from card().
    QColor surface() const { return qcolor(_data.surface); }
    QColor onSurface() const { return qcolor(_data.onSurface); }
    QColor primaryContainer() const { return qcolor(_data.primaryContainer); }
    QColor onPrimaryContainer() const { return qcolor(_data.onPrimaryContainer); }
    QColor onSurfaceVariant() const { return qcolor(_data.onSurfaceVariant); }
    QColor outline() const { return qcolor(_data.outline); }
    QColor outlineVariant() const { return qcolor(_data.outlineVariant); }
    // Equal to background(), and also what materialBackground() returns.
    QColor pageBackground() const { return qcolor(_data.pageBackground); }
    // Foreground at 0.04 opacity, meant to be laid over whatever is hovered.
    QColor hoverColor() const { return qcolor(_data.hover); }
    QColor focusColor() const { return qcolor(_data.focus); }
    QColor dividerColor() const { return qcolor(_data.divider); }
    QColor textColor() const { return qcolor(_data.textColor); }
    // QFont has no colour, so the muted colour of small text has to be bound separately from
    // bodySmall().
    QColor bodySmallColor() const { return qcolor(_data.bodySmall.color); }
    QColor outlinedButtonText() const { return qcolor(_data.outlinedButtonText); }
    QColor textButtonText() const { return qcolor(_data.textButtonText); }
    // Same value as surface().
    QColor fieldFill() const { return qcolor(_data.fieldFill); }
    QColor fieldHint() const { return qcolor(_data.fieldHint); }
    QColor fieldBorder() const { return qcolor(_data.fieldBorder); }
    QColor fieldFocusBorder() const { return qcolor(_data.fieldFocusBorder); }
    QColor fieldErrorBorder() const { return qcolor(_data.fieldErrorBorder); }
    QColor dialogBackground() const { return qcolor(_data.dialogBackground); }
    QColor switchThumbOn() const { return qcolor(_data.switchThumbOn); }
    QColor switchThumbOff() const { return qcolor(_data.switchThumbOff); }
    QColor switchTrackOn() const { return qcolor(_data.switchTrackOn); }
    // The muted colour with its alpha, so the ground behind the switch shows through.
    QColor switchTrackOff() const { return qcolor(_data.switchTrackOff); }
    QColor switchTrackOutline() const { return qcolor(_data.switchTrackOutline); }
    QColor checkFill() const { return qcolor(_data.checkFill); }
    QColor checkBorder() const { return qcolor(_data.checkBorder); }
    // Foreground at 0.9 opacity with tooltipText in the background colour: light on dark in the
    // light theme, and the reverse in the dark one.
    QColor tooltipBackground() const { return qcolor(_data.tooltipBackground); }
    QColor tooltipText() const { return qcolor(_data.tooltipText); }
    // Inverted like the tooltip, but without the reduced opacity.
    QColor snackBackground() const { return qcolor(_data.snackBackground); }
    QColor snackText() const { return qcolor(_data.snackText); }
    // The four material getters feed Qt Quick Controls' Material style from the same colours;
    // accent and primary are deliberately one value here.
    QColor materialAccent() const { return qcolor(_data.primary); }
    QColor materialPrimary() const { return qcolor(_data.primary); }
    QColor materialBackground() const { return qcolor(_data.pageBackground); }
    QColor materialForeground() const { return qcolor(_data.palette.foreground); }
    // From the "radius" metric, 18 when it is absent or unreadable.
    qreal radius() const { return _data.radius; }
    qreal radiusLg() const { return _data.radiusLg; }
    // Not tied to the radius tokens: buildHubTheme leaves it at the theme type's default, as it
    // does the button, field padding, tooltip and snack sizes below.
    qreal controlRadius() const { return _data.controlRadius; }
    qreal dividerThickness() const { return _data.dividerThickness; }
    // A factor, 1.45 for body text. QFont cannot carry it, so text items have to set it next to
    // bodyMedium().
    qreal bodyLineHeight() const { return _data.bodyMedium.lineHeight; }
    qreal buttonHeight() const { return _data.buttonHeight; }
    qreal buttonPadding() const { return _data.buttonPadding; }
    qreal fieldPaddingH() const { return _data.fieldPaddingH; }
    qreal fieldPaddingV() const { return _data.fieldPaddingV; }
    qreal fieldFocusBorderWidth() const { return _data.fieldFocusBorderWidth; }
    // Follows radiusLg rather than having a metric of its own.
    qreal dialogRadius() const { return _data.dialogRadius; }
    qreal checkBorderWidth() const { return _data.checkBorderWidth; }
    qreal tooltipRadius() const { return _data.tooltipRadius; }
    qreal snackRadius() const { return _data.snackRadius; }
    qreal snackWidth() const { return _data.snackWidth; }
    // The text fonts are built from their styles on each call, here 28 pixels at weight 600 with
    // letters drawn 0.4 pixels closer.
    QFont headlineMedium() const { return font(_data.headlineMedium); }
    QFont titleLarge() const { return font(_data.titleLarge); }
    QFont titleMedium() const { return font(_data.titleMedium); }
    QFont bodyMedium() const { return font(_data.bodyMedium); }
    QFont bodySmall() const { return font(_data.bodySmall); }
    // The pointer stays the same for the life of the theme, hence CONSTANT; setTokens replaces the
    // data inside the look.
    kit::ThemeLook* lightLook() const { return _lightLook; }
    kit::ThemeLook* darkLook() const { return _darkLook; }


signals:
    // The one notifier for all properties except the two looks. It is emitted after _data is
    // replaced, so handlers can read any getter.
    void changed();

protected:
    // Installed on the application object by the constructor, so it sees the events of that object
    // and must let them through.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // QColor takes integer channels from 0 to 255, with alpha last.
    static QColor qcolor(Color c) { return QColor(c.red, c.green, c.blue, c.alpha); }
    // Drops the style's line height and colour, which QFont has no place for.
    QFont font(const HubTextStyle& style) const;
    // Pass true when the tokens changed, which refreshes both looks; false only switches between
    // them and returns early if the brightness is unchanged.
    void _rebuild(bool force);

    // The constructor relies on members being initialised in this order, with _rebuild running
    // once all of them exist.
    HubTokens _tokens;
    ThemeMode _mode;
    bool _systemDark = false;
    // Copy of the chosen look's data. Its brightness is also how _rebuild knows what is in force,
    // so change it only there.
    HubThemeData _data;
    // Both looks are created with this object as parent, which deletes them; do not delete them by
    // hand.
    kit::ThemeLook* _lightLook;
    kit::ThemeLook* _darkLook;
};

}  // namespace hub
