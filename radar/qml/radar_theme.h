#pragma once
// The look of the radar screens: the workspace's plain colours handed in by the pane and
// the severity colours, which blend between the light and dark sets while `darkness`
// moves from 0 to 1 (the pane animates it when the workspace changes mode).

#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include "radar/widgets/radar_format.h"

namespace radar {

class RadarTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor background MEMBER _background NOTIFY changed)
    Q_PROPERTY(QColor surface MEMBER _surface NOTIFY changed)
    Q_PROPERTY(QColor foreground MEMBER _foreground NOTIFY changed)
    Q_PROPERTY(QColor primary MEMBER _primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary MEMBER _onPrimary NOTIFY changed)
    Q_PROPERTY(QColor line MEMBER _line NOTIFY changed)
    Q_PROPERTY(qreal darkness READ darkness WRITE setDarkness NOTIFY changed)
    Q_PROPERTY(QColor critical READ critical NOTIFY changed)
    Q_PROPERTY(QColor headsUp READ headsUp NOTIFY changed)
    Q_PROPERTY(QColor important READ important NOTIFY changed)
    Q_PROPERTY(QColor fyi READ fyi NOTIFY changed)
    Q_PROPERTY(QColor muted READ muted NOTIFY changed)
    Q_PROPERTY(QColor ok READ ok NOTIFY changed)

public:
    explicit RadarTheme(QObject* parent = nullptr);

    qreal darkness() const { return _darkness; }
    void setDarkness(qreal darkness);
    const SeverityColors& colors() const { return _colors; }

    QColor critical() const { return _colors.critical; }
    QColor headsUp() const { return _colors.headsUp; }
    QColor important() const { return _colors.important; }
    QColor fyi() const { return _colors.fyi; }
    QColor muted() const { return _colors.muted; }
    QColor ok() const { return _colors.ok; }

    // The colour of a level or a change, by the values the list model gives.
    Q_INVOKABLE QColor levelColor(int level) const;
    Q_INVOKABLE QColor changeColor(int change) const;

signals:
    void changed();

private:
    QColor _background{0xFA, 0xFA, 0xFC};
    QColor _surface{0xFF, 0xFF, 0xFF};
    QColor _foreground{0x1C, 0x1B, 0x22};
    QColor _primary{0x5B, 0x4B, 0xDB};
    QColor _onPrimary{0xFF, 0xFF, 0xFF};
    QColor _line{0xE3, 0xE1, 0xEA};
    qreal _darkness = 0;
    SeverityColors _colors = SeverityColors::light();
};

}  // namespace radar
