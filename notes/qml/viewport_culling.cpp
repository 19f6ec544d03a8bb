#include "viewport_culling.h"

namespace notes {

void ViewportCulling::setTarget(QQuickItem* target) {
    if (target == _target) return;
    if (_target) _target->setFlag(QQuickItem::ItemObservesViewport, false);
    _target = target;
    if (_target) _target->setFlag(QQuickItem::ItemObservesViewport, true);
    Q_EMIT targetChanged();
}

}  // namespace notes
