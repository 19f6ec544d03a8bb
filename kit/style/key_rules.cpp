#include "kit/style/key_rules.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace kit {

namespace {

class KeyRules : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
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
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(item, &press);
            if (!item->window()) return true;
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(item, &release);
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
