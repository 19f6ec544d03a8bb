#pragma once
// Keeps the keyboard's place on screen in a scrolling page: when a control inside
// `flickable` (a Flickable, or a ScrollView whose content scrolls) takes the focus, the page
// scrolls just enough to show it whole; Down and Up, Page Down and Page Up, Home and End
// scroll the page when the focused control does not use them. `reveal(item)` brings any
// item into view, such as a form's error.

#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

namespace kit {

class FocusScroller : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    // Room kept above and below a revealed item.
    Q_PROPERTY(qreal margin MEMBER _margin NOTIFY marginChanged)
    // One step of Down and Up.
    Q_PROPERTY(qreal step MEMBER _step NOTIFY stepChanged)

public:
    explicit FocusScroller(QObject* parent = nullptr);
    ~FocusScroller() override;

    QQuickItem* flickable() const { return _flickable; }
    void setFlickable(QQuickItem* flickable);

    // Scrolls so that `item` (inside the flickable) shows whole, or its top when taller than
    // the view; answers whether it is inside.
    Q_INVOKABLE bool reveal(QQuickItem* item);

signals:
    void flickableChanged();
    void marginChanged();
    void stepChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void focusMoved();
    QQuickItem* view() const;
    void scrollTo(qreal contentY);

    QPointer<QQuickItem> _flickable;
    QPointer<QQuickWindow> _window;
    QMetaObject::Connection _windowLink;
    QMetaObject::Connection _focusLink;
    qreal _margin = 16;
    qreal _step = 48;
};

}  // namespace kit
