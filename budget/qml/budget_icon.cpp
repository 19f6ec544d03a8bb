/*
 * Draws a named SVG from the resources as a single-coloured shape. The setters store a value, tell
 * QML and ask for a repaint; paint then loads the drawing, renders it off screen in device pixels,
 * tints it and copies it to the item.
 */
#include "budget/qml/budget_icon.h"

#include <QtCore/QFile>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>
#include <QtSvg/QSvgRenderer>

namespace budget {

BudgetIcon::BudgetIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setImplicitSize(20, 20);
    setAntialiasing(true);
}

void BudgetIcon::setName(const QString& name) {
    if (_name == name) return;
    _name = name;
    emit changed();
    update();
}

void BudgetIcon::setColor(const QColor& color) {
    if (_color == color) return;
    _color = color;
    emit changed();
    update();
}

void BudgetIcon::paint(QPainter* painter) {
    if (_name.isEmpty() || width() < 1 || height() < 1) return;
    QSvgRenderer renderer(QStringLiteral(":/Zavrik/Budget/icons/%1.svg").arg(_name));
    if (!renderer.isValid()) return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up so no part of a pixel is lost: 21 wide at a ratio of 1.25 is 26.25, which gives
    // 27 pixels.
    QImage image(QSize(qCeil(width() * dpr), qCeil(height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(image.size())));
        // The drawing's shape, filled with the colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), _color);
    }
    // Set only after the painting above, which counts in raw pixels; with the ratio set earlier,
    // the painter would scale the drawing past the image's edge.
    image.setDevicePixelRatio(dpr);
    painter->drawImage(QRectF(0, 0, width(), height()), image);
}

}  // namespace budget
