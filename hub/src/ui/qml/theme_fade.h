#pragma once
// The 200 ms change of look when the theme mode or tokens change: a picture of the window
// taken just before the change lies over the new look and fades out. The pages keep their
// state; nothing is rebuilt.

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

namespace hub {

class Hub;

class ThemeFade : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(hub::Hub* hub READ hub WRITE setHub NOTIFY hubChanged)
    // A picture of the old look is showing.
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    explicit ThemeFade(QQuickItem* parent = nullptr);

    Hub* hub() const { return _hub; }
    void setHub(Hub* hub);
    bool active() const { return !_picture.isNull(); }

    // Takes the picture of the window as it is now.
    Q_INVOKABLE void capture();
    // Drops the picture once it has faded.
    Q_INVOKABLE void clear();

    void paint(QPainter* painter) override;

signals:
    void hubChanged();
    void activeChanged();
    // A picture was taken; the view fades it out.
    void captured();

private:
    QPointer<Hub> _hub;
    QImage _picture;
};

}  // namespace hub
