#include "viewport_culling.h"

namespace notes {

void ViewportCulling::setTarget(QQuickItem* target) {
    if (target == _target) return;
    if (_target) {
        disconnect(_target, nullptr, this, nullptr);
        _target->setFlag(QQuickItem::ItemObservesViewport, false);
    }
    _target = target;
    if (_target) {
        _target->setFlag(QQuickItem::ItemObservesViewport, true);
        // The text edit sets the mark again itself when its whole text is set, to on for a
        // long text and off for a short one; a paste that makes the text long after that
        // would go unmarked.
        connect(_target, SIGNAL(textChanged()), this, SLOT(_mark()));
    }
    Q_EMIT targetChanged();
}

void ViewportCulling::_mark() {
    if (_target && !_target->flags().testFlag(QQuickItem::ItemObservesViewport))
        _target->setFlag(QQuickItem::ItemObservesViewport, true);
}

}  // namespace notes
