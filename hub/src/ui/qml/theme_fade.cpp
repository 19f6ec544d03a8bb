#include "hub/src/ui/qml/theme_fade.h"

#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>

#include "hub/src/hub/qml/hub.h"

namespace hub {

ThemeFade::ThemeFade(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // Only the picture is drawn; it covers everything below while it shows.
    setAcceptedMouseButtons(Qt::NoButton);
    // Nothing to draw until a picture is taken: a painted item with contents gets a
    // window-sized texture on the first frame even while fully transparent.
    setFlag(ItemHasContents, false);
}

void ThemeFade::setHub(Hub* hub) {
    if (_hub == hub) return;
    if (_hub) disconnect(_hub, nullptr, this, nullptr);
    _hub = hub;
    if (_hub) connect(_hub, &Hub::themeAboutToChange, this, &ThemeFade::capture);
    emit hubChanged();
}

void ThemeFade::capture() {
    QQuickWindow* shown = window();
    if (!shown || !shown->isExposed()) return;
    // A picture still fading would show in the new one.
    const bool wasVisible = isVisible();
    setVisible(false);
    QImage picture = shown->grabWindow();
    setVisible(wasVisible);
    if (picture.isNull()) return;
    const bool was = active();
    _picture = std::move(picture);
    setFlag(ItemHasContents, true);
    update();
    if (!was) emit activeChanged();
    emit captured();
}

void ThemeFade::clear() {
    if (_picture.isNull()) return;
    _picture = QImage();
    // Drops the texture with the picture.
    setFlag(ItemHasContents, false);
    update();
    emit activeChanged();
}

void ThemeFade::paint(QPainter* painter) {
    if (_picture.isNull()) return;
    painter->drawImage(QRectF(0, 0, width(), height()), _picture);
}

}  // namespace hub
