/*
 * Exposes a `ThemeData` to QML as read-only properties. Each getter converts its value from the
 * one stored copy when it is read, so nothing is cached beside it. `setData` replaces that copy
 * whole and emits `changed`, the signal all the properties share, upon which bindings read them
 * again.
 */
#pragma once
// One brightness of the workspace's look as QML reads it: the embedded panes take a light
// and a dark one and pick by their theme mode.

#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include "kit/theme/theme_data.h"

namespace kit {

// Channels are passed straight through with alpha last: 6C 4B D8 with alpha 2E stays that
// translucent violet.
QColor qcolor(const Color& c);

class ThemeLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workspace")
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor card READ card NOTIFY changed)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY changed)
    Q_PROPERTY(QColor muted READ muted NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor divider READ divider NOTIFY changed)
    Q_PROPERTY(QColor line READ line NOTIFY changed)
    Q_PROPERTY(QColor glass READ glass NOTIFY changed)
    Q_PROPERTY(QColor dialogBackground READ dialogBackground NOTIFY changed)
    Q_PROPERTY(QColor snackBackground READ snackBackground NOTIFY changed)
    Q_PROPERTY(QColor snackText READ snackText NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius NOTIFY changed)
    Q_PROPERTY(qreal radiusLg READ radiusLg NOTIFY changed)

public:
    // Until `setData` is called the properties show a default-constructed `ThemeData`.
    explicit ThemeLook(QObject* parent = nullptr) : QObject(parent) {}

    // A reference into this object: it reads differently after the next `setData` and must not
    // outlive the look.
    const ThemeData& data() const { return _data; }
    void setData(ThemeData data);

    bool dark() const { return _data.brightness == Brightness::dark; }
    QString fontFamily() const { return QString::fromStdString(_data.fontFamily); }
    // Some property names differ from the field behind them: this one reads `pageBackground`,
    // `foreground` reads `onSurface`, and `muted` reads `onSurfaceVariant`.
    QColor background() const { return qcolor(_data.pageBackground); }
    QColor surface() const { return qcolor(_data.surface); }
    QColor card() const { return qcolor(_data.palette.card); }
    QColor foreground() const { return qcolor(_data.onSurface); }
    QColor muted() const { return qcolor(_data.onSurfaceVariant); }
    QColor primary() const { return qcolor(_data.primary); }
    QColor onPrimary() const { return qcolor(_data.onPrimary); }
    QColor error() const { return qcolor(_data.error); }
    QColor divider() const { return qcolor(_data.divider); }
    QColor line() const { return qcolor(_data.palette.line); }
    // Takes the palette's `glassStrong`.
    QColor glass() const { return qcolor(_data.palette.glassStrong); }
    QColor dialogBackground() const { return qcolor(_data.dialogBackground); }
    QColor snackBackground() const { return qcolor(_data.snackBackground); }
    QColor snackText() const { return qcolor(_data.snackText); }
    qreal radius() const { return _data.radius; }
    qreal radiusLg() const { return _data.radiusLg; }

signals:
    // A new property must name this signal as its NOTIFY, or its bindings keep the old look after
    // `setData`.
    void changed();

private:
    ThemeData _data;
};

}  // namespace kit
