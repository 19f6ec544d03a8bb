#pragma once
// Receipt pictures: `ReceiptModel` says what a thumbnail or the viewer shows for a
// transaction (a local photo not yet uploaded, the server's bytes, a loading ring or the
// placeholder), and `ReceiptImage` paints those bytes or that file.

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include "budget/qml/budget_app_model.h"

namespace budget {

class ReceiptModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString ulid READ ulid WRITE setUlid NOTIFY changed)
    Q_PROPERTY(bool hasImage READ hasImage WRITE setHasImage NOTIFY changed)
    Q_PROPERTY(QString pendingPath READ pendingPath WRITE setPendingPath NOTIFY changed)
    // The full image (the viewer) instead of the thumbnail.
    Q_PROPERTY(bool full READ full WRITE setFull NOTIFY changed)
    // "none" (nothing to show), "local", "loading", "image" or "missing".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QByteArray bytes READ bytes NOTIFY changed)

public:
    explicit ReceiptModel(QObject* parent = nullptr) : QObject(parent) {}

    BudgetAppModel* app() const { return _app; }
    void setApp(BudgetAppModel* app);
    QString ulid() const { return _ulid; }
    void setUlid(const QString& ulid);
    bool hasImage() const { return _hasImage; }
    void setHasImage(bool has);
    QString pendingPath() const { return _pendingPath; }
    void setPendingPath(const QString& path);
    bool full() const { return _full; }
    void setFull(bool full);

    QString state() const { return _state; }
    QByteArray bytes() const { return _bytes; }

signals:
    void changed();

private:
    void _refresh();

    QPointer<BudgetAppModel> _app;
    QString _ulid;
    bool _hasImage = false;
    QString _pendingPath;
    bool _full = false;
    QString _state = QStringLiteral("none");
    QByteArray _bytes;
    QMetaObject::Connection _live;
    QMetaObject::Connection _pane;
};

class ReceiptImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QByteArray bytes READ bytes WRITE setBytes NOTIFY changed)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY changed)
    // Cover the item (thumbnails) instead of fitting inside it (the viewer).
    Q_PROPERTY(bool cover READ cover WRITE setCover NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY changed)

public:
    explicit ReceiptImage(QQuickItem* parent = nullptr);

    QByteArray bytes() const { return _bytes; }
    void setBytes(const QByteArray& bytes);
    QString path() const { return _path; }
    void setPath(const QString& path);
    bool cover() const { return _cover; }
    void setCover(bool cover);
    bool loaded() const { return !_image.isNull(); }
    QSize imageSize() const { return _image.size(); }

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    void _decode();

    QByteArray _bytes;
    QString _path;
    bool _cover = true;
    QImage _image;
};

}  // namespace budget
