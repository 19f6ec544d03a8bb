#pragma once
// An icon of the workspace's set, drawn in one colour. The radar screens cannot reach the
// workspace's image providers, so the few icons they use are drawn here from the
// module's own copies.

#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

namespace radar {

class RadarIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A name of the icon set, such as "timer" or "shield".
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Whether `name` names an icon of the module.
    Q_PROPERTY(bool valid READ valid NOTIFY nameChanged)

public:
    explicit RadarIcon(QQuickItem* parent = nullptr);

    QString name() const { return _name; }
    void setName(const QString& name);
    QColor color() const { return _color; }
    void setColor(const QColor& color);
    bool valid() const;

    void paint(QPainter* painter) override;

    // Where the module keeps the icon `name`; empty for anything but a plain name.
    static QString pathOf(const QString& name);

signals:
    void nameChanged();
    void colorChanged();

private:
    QString _name;
    QColor _color = Qt::black;
};

}  // namespace radar
