/*
 * Paints a tinted SVG from the module's resources, rendering it again on each paint; a changed
 * name or colour emits its signal and schedules a repaint.
 */
#include "radar_icon.h"

#include "kit/qml/kit_images.h"

#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>

namespace radar {

RadarIcon::RadarIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(20, 20);
}

QString RadarIcon::pathOf(const QString& name) {
    // Keeps the path inside the icons folder: "timer" passes, while "a/b" and ".." give an empty
    // path.
    const bool plain = !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1String(".."));
    return plain ? QStringLiteral(":/Zavrik/Radar/icons/") + name + QStringLiteral(".svg") : QString();
}

void RadarIcon::setName(const QString& name) {
    if (name == _name) return;
    _name = name;
    emit nameChanged();
    update();
}

void RadarIcon::setColor(const QColor& color) {
    if (color == _color) return;
    _color = color;
    emit colorChanged();
    update();
}

bool RadarIcon::valid() const {
    const QString path = pathOf(_name);
    return !path.isEmpty() && QFile::exists(path);
}

void RadarIcon::paint(QPainter* painter) {
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rendered in device pixels to stay sharp: 20 by 20 at ratio 2 makes a 40 by 40 image.
    QImage image = kit::renderTintedSvg(pathOf(_name), (QSizeF(width(), height()) * ratio).toSize(), _color);
    if (image.isNull()) return;
    image.setDevicePixelRatio(ratio);
    painter->drawImage(QRectF(0, 0, width(), height()), image);
}

}  // namespace radar
