#pragma once
// One icon of the budget set in one colour: the SVG drawn at the item's size and tinted,
// so icons follow the light and dark looks.

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

namespace budget {

class BudgetIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A file name of the set without ".svg" ("house", "cloud-done").
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    explicit BudgetIcon(QQuickItem* parent = nullptr);

    QString name() const { return _name; }
    void setName(const QString& name);
    QColor color() const { return _color; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QString _name;
    QColor _color = Qt::black;
};

}  // namespace budget
