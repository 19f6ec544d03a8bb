/*
 * Restacks the target's children by position whenever they change. `watch` listens for children
 * coming, going and moving; each such change goes through `schedule`, which queues one `sort` on
 * the event loop.
 */
#include "reading_order.h"

#include <algorithm>

#include <QtCore/QMetaObject>

namespace kit {

ReadingOrder::ReadingOrder(QObject* parent) : QObject(parent) {}

void ReadingOrder::setTarget(QQuickItem* target) {
    if (_target == target) return;
    _target = target;
    emit targetChanged();
    watch();
    schedule();
}

// Links are rebuilt from scratch, so new children are followed and none is connected twice.
void ReadingOrder::watch() {
    for (const auto& link : std::as_const(_links)) disconnect(link);
    _links.clear();
    if (!_target) return;
    _links << connect(_target, &QQuickItem::childrenChanged, this, [this] {
        watch();
        schedule();
    });
    for (QQuickItem* child : _target->childItems()) {
        _links << connect(child, &QQuickItem::yChanged, this, &ReadingOrder::schedule);
        _links << connect(child, &QQuickItem::xChanged, this, &ReadingOrder::schedule);
    }
}

void ReadingOrder::schedule() {
    // Fifty rows moving in one go cost one sort.
    if (_scheduled) return;
    _scheduled = true;
    // Once the view has placed what it made.
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before sorting, so a change reported during the sort queues another pass.
        _scheduled = false;
        sort();
    }, Qt::QueuedConnection);
}

void ReadingOrder::sort() {
    if (!_target) return;
    const QList<QQuickItem*> children = _target->childItems();
    QList<QQuickItem*> sorted = children;
    // Stable, so children at the same position keep their present order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QQuickItem* a, const QQuickItem* b) {
        if (a->y() != b->y()) return a->y() < b->y();
        return a->x() < b->x();
    });
    if (sorted == children) return;
    // The order of children is Tab's order; what paints over what keeps to their z.
    for (qsizetype i = 1; i < sorted.size(); ++i) sorted[i]->stackAfter(sorted[i - 1]);
}

}  // namespace kit
