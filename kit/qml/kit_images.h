#pragma once
// The kit's pictures: icons of the set drawn by Qt SVG in one colour (`image://icon/<name>`)
// and soft rounded shadows as nine-patches for BorderImage (`image://shadow/...`). Both
// providers render once per request and keep the result, so a list of a thousand rows
// draws each icon once.

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickImageProvider>

class QQmlEngine;
class QJSEngine;

namespace kit {

// An icon of the set: `<name>?color=<hex>`, where hex is RRGGBB or AARRGGBB. Rendered at
// the requested size (the Image's source size times its device pixel ratio), tinted, and
// cached by name, size and colour.
class IconImageProvider : public QQuickImageProvider {
public:
    IconImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // How many pictures were drawn rather than taken from the cache.
    int rendered() const;

private:
    mutable QMutex _lock;
    QHash<QString, QImage> _cache;
    int _rendered = 0;
};

// A rounded rectangle's glow: `<radius>/<glow>?color=<hex>`. Full colour inside the
// shape, fading to nothing `glow` pixels outside it. The picture is the smallest
// nine-patch of that shadow: a BorderImage with border `shadowBorder(radius, glow)`
// stretches it to any size of at least twice the border.
class ShadowImageProvider : public QQuickImageProvider {
public:
    ShadowImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    mutable QMutex _lock;
    QHash<QString, QImage> _cache;
};

// The SVG at `path` drawn at `pixels` in one colour: the shape keeps its coverage and takes
// the tint. A null image when the file cannot be read.
QImage renderTintedSvg(const QString& path, QSize pixels, const QColor& color);

// The nine-patch border of a shadow picture, in pixels.
int shadowBorder(double radius, double glow);
// Draws a shadow picture (see ShadowImageProvider).
QImage renderShadow(double radius, double glow, const QColor& color);

// Adds both providers to `engine` unless it has them.
void installKitImages(QQmlEngine* engine);

// QML's access to the pictures: URLs for Image and BorderImage. Using it installs the
// providers in the engine.
class KitImages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static KitImages* create(QQmlEngine* engine, QJSEngine*);

    // Members, not static: a compiled binding calls a static one without making the
    // singleton, and so without installing the providers.
    Q_INVOKABLE QUrl icon(const QString& name, const QColor& color) const;
    Q_INVOKABLE QUrl shadow(double radius, double glow, const QColor& color) const;
    Q_INVOKABLE int shadowBorder(double radius, double glow) const { return kit::shadowBorder(radius, glow); }

private:
    // Only `create` makes one, so every engine that uses it gets the providers.
    KitImages() = default;
};

}  // namespace kit
