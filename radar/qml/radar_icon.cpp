#include "radar_icon.h"

#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>
#include <QtSvg/QSvgRenderer>

namespace radar {

RadarIcon::RadarIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(20, 20);
}

QString RadarIcon::pathOf(const QString& name) {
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
    const QString path = pathOf(_name);
    if (path.isEmpty()) return;
    QSvgRenderer svg(path);
    if (!svg.isValid()) return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (QSizeF(width(), height()) * ratio).toSize();
    if (pixels.isEmpty()) return;

    // Drawn alone first, so the tint takes the shape's coverage and nothing behind it.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter shape(&image);
        shape.setRenderHint(QPainter::Antialiasing);
        svg.setAspectRatioMode(Qt::KeepAspectRatio);
        svg.render(&shape, QRectF(QPointF(0, 0), QSizeF(pixels)));
        shape.setCompositionMode(QPainter::CompositionMode_SourceIn);
        shape.fillRect(image.rect(), _color);
    }
    image.setDevicePixelRatio(ratio);
    painter->drawImage(QRectF(0, 0, width(), height()), image);
}

}  // namespace radar
