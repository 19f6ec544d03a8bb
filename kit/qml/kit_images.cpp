#include "kit/qml/kit_images.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QLoggingCategory>
#include <QtCore/QUrlQuery>
#include <QtGui/QPainter>
#include <QtQml/QQmlEngine>
#include <QtSvg/QSvgRenderer>

namespace kit {

namespace {

Q_LOGGING_CATEGORY(lcKitImages, "zavrik.icons")

// Where the module keeps the icon set (see kit/CMakeLists.txt).
constexpr auto iconRoot = ":/Zavrik/Kit/icons/";
constexpr int defaultIconSize = 24;

// Splits "path?color=hex" into the path and the colour (opaque black when absent).
std::pair<QString, QColor> splitId(const QString& id) {
    const auto mark = id.indexOf(QLatin1Char('?'));
    const QString path = mark < 0 ? id : id.left(mark);
    QColor color(Qt::black);
    if (mark >= 0) {
        const QUrlQuery query(id.mid(mark + 1));
        const QString hex = query.queryItemValue(QStringLiteral("color"));
        if (!hex.isEmpty()) {
            // The URL carries the digits without '#', which would start a fragment there. Eight
            // digits put alpha first: 80ff0000 is red at alpha 128. Digits that don't parse leave
            // the colour black.
            const auto parsed = QColor::fromString(QLatin1Char('#') + hex);
            if (parsed.isValid()) color = parsed;
        }
    }
    return {path, color};
}

QString hexOf(const QColor& color) {
    return (color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb)).mid(1);
}

}  // namespace

IconImageProvider::IconImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

int IconImageProvider::rendered() const {
    QMutexLocker locker(&_lock);
    return _rendered;
}

QImage IconImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const auto [name, color] = splitId(id);
    QSize target = requestedSize;
    // A side that isn't given follows the other: 48x0 becomes 48x48, and 0x0 becomes 24x24.
    if (target.width() <= 0 && target.height() <= 0) target = QSize(defaultIconSize, defaultIconSize);
    if (target.width() <= 0) target.setWidth(target.height());
    if (target.height() <= 0) target.setHeight(target.width());

    const QString key = name + QLatin1Char('/') + QString::number(target.width()) + QLatin1Char('x') +
                        QString::number(target.height()) + QLatin1Char('/') + color.name(QColor::HexArgb);
    {
        // Held for the look-up and again for the insert, not while drawing. Two threads that miss
        // the same key may both draw it; the later insert replaces an equal picture, and both
        // count in _rendered.
        QMutexLocker locker(&_lock);
        if (auto it = _cache.constFind(key); it != _cache.constEnd()) {
            if (size) *size = it->size();
            return *it;
        }
    }

    // Names come from our own pages; a path-like name never leaves the icon folder.
    const bool plainName = !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1String(".."));
    QImage image = renderTintedSvg(plainName ? QString::fromLatin1(iconRoot) + name + QStringLiteral(".svg") : QString(),
                                   target, color);
    if (image.isNull()) {
        qCWarning(lcKitImages) << "no icon named" << name;
        image = QImage(target, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    QMutexLocker locker(&_lock);
    ++_rendered;
    _cache.insert(key, image);
    if (size) *size = image.size();
    return image;
}

QImage renderTintedSvg(const QString& path, QSize pixels, const QColor& color) {
    QSvgRenderer svg(path);
    if (path.isEmpty() || !svg.isValid() || pixels.isEmpty()) return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.setAspectRatioMode(Qt::KeepAspectRatio);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    // SourceIn keeps the drawn alpha and replaces the colour, so the SVG's own colours don't
    // matter, and a translucent tint thins the icon further.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

// Room for the corner and its glow, rounded up, plus one pixel. Radius 8 and glow 12 give 21, and
// renderShadow makes the side 2 * 21 + 1 = 43: two borders around a single middle row and column.
int shadowBorder(double radius, double glow) {
    return static_cast<int>(std::ceil(std::max(0.0, radius) + std::max(0.0, glow))) + 1;
}

QImage renderShadow(double radius, double glow, const QColor& color) {
    radius = std::max(0.0, radius);
    glow = std::max(0.0, glow);
    const int border = shadowBorder(radius, glow);
    const int side = 2 * border + 1;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // The shape fills the picture but its glow margin on every side.
    const double half = side / 2.0 - glow;
    const double centre = side / 2.0;
    const double red = color.red(), green = color.green(), blue = color.blue(), opacity = color.alphaF();
    // The picture is symmetric about both centre lines: one quarter is worked out, four written.
    const int quarter = (side + 1) / 2;
    // The side is odd, so the quarter includes the middle line, which mirrors onto itself: with
    // side 43, x runs to 21 and 43 - 1 - 21 is 21. The four writes cover the whole picture, which
    // is why it isn't filled first.
    for (int y = 0; y < quarter; ++y) {
        auto* top = reinterpret_cast<QRgb*>(image.scanLine(y));
        auto* bottom = reinterpret_cast<QRgb*>(image.scanLine(side - 1 - y));
        for (int x = 0; x < quarter; ++x) {
            // Signed distance from the pixel's centre to the rounded rectangle.
            const double qx = std::abs(x + 0.5 - centre) - (half - radius);
            const double qy = std::abs(y + 0.5 - centre) - (half - radius);
            const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
            const double distance = outside + std::min(std::max(qx, qy), 0.0) - radius;
            double coverage;
            if (glow <= 0) {
                // Without glow the edge is a one-pixel ramp, 0.5 where the pixel's centre lies on
                // the outline. This branch also keeps the division below from a zero glow.
                coverage = std::clamp(0.5 - distance, 0.0, 1.0);
            } else {
                // Full inside the shape, half at the middle of the glow, nothing at its end, with
                // no visible step at either end.
                const double t = std::clamp(distance / glow, 0.0, 1.0);
                coverage = 1.0 - t * t * (3.0 - 2.0 * t);
            }
            const double alpha = coverage * opacity;
            // The format is premultiplied, so the colour channels are scaled by alpha as well.
            const QRgb pixel = qRgba(qRound(red * alpha), qRound(green * alpha), qRound(blue * alpha), qRound(255 * alpha));
            top[x] = top[side - 1 - x] = bottom[x] = bottom[side - 1 - x] = pixel;
        }
    }
    return image;
}

ShadowImageProvider::ShadowImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage ShadowImageProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    const auto [path, color] = splitId(id);
    const auto parts = path.split(QLatin1Char('/'));
    bool radiusOk = false;
    bool glowOk = false;
    // An id such as 8/12 has exactly two parts; any other count leaves both flags false and is
    // refused below.
    const double radius = parts.size() == 2 ? parts[0].toDouble(&radiusOk) : 0;
    const double glow = parts.size() == 2 ? parts[1].toDouble(&glowOk) : 0;
    // Bounded: a picture is at most a few hundred pixels across.
    if (!radiusOk || !glowOk || radius < 0 || glow < 0 || radius > 256 || glow > 256) {
        qCWarning(lcKitImages) << "no shadow for" << id;
        if (size) *size = QSize();
        return {};
    }
    const QString key = path + QLatin1Char('/') + color.name(QColor::HexArgb);
    // Held while drawing too, so a key is drawn once and other requests wait.
    QMutexLocker locker(&_lock);
    auto it = _cache.constFind(key);
    if (it == _cache.constEnd()) it = _cache.insert(key, renderShadow(radius, glow, color));
    if (size) *size = it->size();
    return *it;
}

void installKitImages(QQmlEngine* engine) {
    if (!engine) return;
    // The engine owns the providers. A repeated call keeps those already there, with their caches.
    if (!engine->imageProvider(QStringLiteral("icon"))) engine->addImageProvider(QStringLiteral("icon"), new IconImageProvider);
    if (!engine->imageProvider(QStringLiteral("shadow")))
        engine->addImageProvider(QStringLiteral("shadow"), new ShadowImageProvider);
}

KitImages* KitImages::create(QQmlEngine* engine, QJSEngine*) {
    installKitImages(engine);
    return new KitImages;
}

QUrl KitImages::icon(const QString& name, const QColor& color) const {
    if (name.isEmpty()) return {};
    return QUrl(QStringLiteral("image://icon/") + name + QStringLiteral("?color=") + hexOf(color));
}

QUrl KitImages::shadow(double radius, double glow, const QColor& color) const {
    // Negative values are raised to 0 because requestImage refuses them; values above 256 pass
    // here and are refused there.
    return QUrl(QStringLiteral("image://shadow/") + QString::number(std::max(0.0, radius)) + QLatin1Char('/') +
                QString::number(std::max(0.0, glow)) + QStringLiteral("?color=") + hexOf(color));
}

}  // namespace kit
