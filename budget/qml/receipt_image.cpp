/*
 * Picks the picture a transaction shows, and paints pictures. Each changed input of ReceiptModel
 * runs a refresh that drops the old subscription, chooses a state and, for a server image, follows
 * a live signal that fills the bytes. ReceiptImage shares no C++ state with it: it decodes a file
 * or bytes when they change and scales the decoded image at paint time.
 */
#include "budget/qml/receipt_image.h"

#include <QtGui/QPainter>

#include "budget/app/scope.h"

namespace budget {

void ReceiptModel::setApp(BudgetAppModel* app) {
    if (_app == app) return;
    // Without this, the app left behind would go on refreshing the model whenever its pane
    // changed.
    disconnect(_pane);
    _app = app;
    if (_app) _pane = connect(_app, &BudgetAppModel::paneChanged, this, &ReceiptModel::_refresh);
    _refresh();
}

void ReceiptModel::setUlid(const QString& ulid) {
    if (_ulid == ulid) return;
    _ulid = ulid;
    _refresh();
}

void ReceiptModel::setHasImage(bool has) {
    if (_hasImage == has) return;
    _hasImage = has;
    _refresh();
}

void ReceiptModel::setPendingPath(const QString& path) {
    if (_pendingPath == path) return;
    _pendingPath = path;
    _refresh();
}

void ReceiptModel::setFull(bool full) {
    if (_full == full) return;
    _full = full;
    _refresh();
}

void ReceiptModel::_refresh() {
    // Comes before the early returns, so a late update for an earlier receipt cannot overwrite the
    // state chosen below.
    disconnect(_live);
    // A photo not yet uploaded wins over the server's copy.
    if (!_pendingPath.isEmpty()) {
        _state = QStringLiteral("local");
        _bytes.clear();
        emit changed();
        return;
    }
    Scope* scope = _app ? _app->scope() : nullptr;
    // The thumbnail draws nothing without a server image; the viewer still asks.
    if ((!_full && !_hasImage) || _ulid.isEmpty() || !scope || scope->disposed()) {
        _state = _full ? QStringLiteral("missing") : QStringLiteral("none");
        _bytes.clear();
        emit changed();
        return;
    }
    const std::string ulid = _ulid.toStdString();
    auto& live = _full ? scope->receiptFull(ulid) : scope->receiptThumb(ulid);
    auto update = [this, &live] {
        if (!live.ready()) {
            // A new copy on its way: the last picture stays until it arrives.
            if (_bytes.isEmpty()) _state = QStringLiteral("loading");
        } else if (const auto& bytes = *live.value(); bytes && !bytes->empty()) {
            // Makes a deep copy, so the array handed to QML does not depend on the signal's own
            // buffer.
            _bytes = QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
            _state = QStringLiteral("image");
        } else {
            _bytes.clear();
            _state = QStringLiteral("missing");
        }
        emit changed();
    };
    _live = connect(&live, &LiveSignal::changed, this, update);
    // Emptied before the first update, so a switch from one receipt to another that is still
    // loading shows "loading" and not the former picture. The direct call is needed because the
    // signal reports only later changes.
    _bytes.clear();
    update();
}

ReceiptImage::ReceiptImage(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void ReceiptImage::setBytes(const QByteArray& bytes) {
    if (_bytes == bytes) return;
    _bytes = bytes;
    _decode();
}

void ReceiptImage::setPath(const QString& path) {
    if (_path == path) return;
    _path = path;
    _decode();
}

void ReceiptImage::setCover(bool cover) {
    if (_cover == cover) return;
    _cover = cover;
    emit changed();
    update();
}

void ReceiptImage::_decode() {
    QImage image;
    // The path wins when both are set. A failed load leaves a null image, which gives `loaded`
    // false and an implicit size of 0 by 0.
    if (!_path.isEmpty()) {
        image.load(_path);
    } else if (!_bytes.isEmpty()) {
        image.loadFromData(_bytes);
    }
    _image = image;
    setImplicitSize(_image.width(), _image.height());
    emit changed();
    update();
}

void ReceiptImage::paint(QPainter* painter) {
    if (_image.isNull() || width() <= 0 || height() <= 0) return;
    const QSizeF box(width(), height());
    // A 400×300 image in a 100×100 box: covering scales it to about 133×100 and starts at x -16.7,
    // with the overhang clipped; fitting gives 100×75, starting at y 12.5.
    const QSizeF scaled = QSizeF(_image.size()).scaled(box, _cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2, scaled.width(),
                        scaled.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipRect(QRectF(QPointF(0, 0), box));
    painter->drawImage(target, _image);
}

}  // namespace budget
