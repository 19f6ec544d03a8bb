#include "kit/style/key_rules.h"

#include <algorithm>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace kit {

namespace {

qreal real(const QObject* o, const char* name) { return o->property(name).toReal(); }

// Moves `flickable` along one axis just enough to show [from, to] of its content, with room
// for the focus mark, and never past its ends. A flickable with a see-through bar drawn over
// its lower edge names the bar's height in `coveredBelow`: what lies there is not in view.
void showSpan(QQuickItem* flickable, qreal from, qreal to, bool vertical) {
    constexpr qreal room = 8;
    const char* position = vertical ? "contentY" : "contentX";
    const qreal view = vertical ? flickable->height() - std::max<qreal>(0, real(flickable, "coveredBelow"))
                                : flickable->width();
    const qreal origin = real(flickable, vertical ? "originY" : "originX");
    const qreal before = real(flickable, vertical ? "topMargin" : "leftMargin");
    const qreal after = real(flickable, vertical ? "bottomMargin" : "rightMargin");
    const qreal extent = real(flickable, vertical ? "contentHeight" : "contentWidth");
    const qreal now = real(flickable, position);
    qreal next = now;
    if (to - from + 2 * room > view || from - room < now)
        next = from - room;
    else if (to + room > now + view)
        next = to + room - view;
    const qreal first = origin - before;
    const qreal last = std::max(first, origin + extent + after - view);
    next = std::clamp(next, first, last);
    if (next != now) flickable->setProperty(position, next);
}

// Shows `item` whole in every scrolling area round it, the innermost first.
void reveal(QQuickItem* item) {
    for (QQuickItem* area = item->parentItem(); area; area = area->parentItem()) {
        if (!area->inherits("QQuickFlickable") || !area->isVisible()) continue;
        auto* content = qvariant_cast<QQuickItem*>(area->property("contentItem"));
        if (!content) continue;
        const QRectF r = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        showSpan(area, r.top(), r.bottom(), true);
        showSpan(area, r.left(), r.right(), false);
    }
}

class KeyRules : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::FocusIn) {
            // Once the page has laid out what the focus change showed.
            if (auto* item = qobject_cast<QQuickItem*>(watched)) {
                QPointer<QQuickItem> focused(item);
                QMetaObject::invokeMethod(
                    this, [focused] {
                        if (focused && focused->hasActiveFocus()) reveal(focused);
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* item = qobject_cast<QQuickItem*>(watched);
        // Only the focused button itself, not one the key passes on its way up.
        if (!item || !item->inherits("QQuickAbstractButton") || !item->window() ||
            item->window()->activeFocusItem() != item || !item->isEnabled())
            return false;
        if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
            // The button's own Space handling: pressed, then released and clicked (a check
            // box toggles), with whatever its page hangs on those.
            // Whatever answers the press may delete the button.
            QPointer<QQuickItem> button(item);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(button, &press);
            if (!button || !button->window()) return true;
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(button, &release);
        }
        return true;
    }
};

}  // namespace

void installKeyRules(QCoreApplication* app) {
    static KeyRules* rules = nullptr;
    if (rules) return;
    rules = new KeyRules(app);
    app->installEventFilter(rules);
}

}  // namespace kit
