#pragma once
// Keeps the children of `target` in reading order for Tab (top to bottom, then left to
// right) as they come, go and move. A list view adds its header, footer and rows in the
// order it makes them, not where they show: Tab then jumps over the rows to the footer.

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

namespace kit {

class ReadingOrder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)

public:
    explicit ReadingOrder(QObject* parent = nullptr);

    QQuickItem* target() const { return _target; }
    void setTarget(QQuickItem* target);

signals:
    void targetChanged();

private:
    void watch();
    void schedule();
    void sort();

    QPointer<QQuickItem> _target;
    QList<QMetaObject::Connection> _links;
    bool _scheduled = false;
};

}  // namespace kit
