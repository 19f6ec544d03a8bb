/*
 * Moves a Flickable's contentY for two causes: a change of the window's focus item, which goes
 * through focusMoved to reveal, and a key press reaching the Flickable itself, which eventFilter
 * turns into a wanted position. Both end in scrollTo, which clamps the position and alone writes
 * contentY. view() looks the Flickable up afresh at each use, and watchWindow ties the focus link
 * again whenever the flickable or its window changes.
 */
#include "focus_scroller.h"

#include <algorithm>

#include <QtGui/QKeyEvent>
#include <QtQuick/QQuickWindow>

namespace kit {

namespace {

qreal real(const QObject* o, const char* name) {
    return o->property(name).toReal();
}

}  // namespace

FocusScroller::FocusScroller(QObject* parent) : QObject(parent) {}

FocusScroller::~FocusScroller() {
    if (QQuickItem* v = view()) v->removeEventFilter(this);
}

void FocusScroller::setFlickable(QQuickItem* flickable) {
    if (_flickable == flickable) return;
    if (QQuickItem* v = view()) v->removeEventFilter(this);
    QObject::disconnect(_windowLink);
    _flickable = flickable;
    if (_flickable) {
        _windowLink = connect(_flickable, &QQuickItem::windowChanged, this, [this] { watchWindow(); });
        if (QQuickItem* v = view()) v->installEventFilter(this);
    }
    watchWindow();
    emit flickableChanged();
}

QQuickItem* FocusScroller::view() const {
    if (!_flickable) return nullptr;
    if (_flickable->inherits("QQuickFlickable")) return _flickable;
    // A ScrollView scrolls the Flickable it holds.
    auto* content = qvariant_cast<QQuickItem*>(_flickable->property("contentItem"));
    return content && content->inherits("QQuickFlickable") ? content : nullptr;
}

void FocusScroller::watchWindow() {
    // The old link goes first, or focus changes in a window the flickable has left would still
    // scroll it.
    QObject::disconnect(_focusLink);
    _window = _flickable ? _flickable->window() : nullptr;
    if (_window) _focusLink = connect(_window, &QQuickWindow::activeFocusItemChanged, this, [this] { focusMoved(); });
}

void FocusScroller::focusMoved() {
    if (!_window) return;
    QQuickItem* focused = _window->activeFocusItem();
    QQuickItem* v = view();
    if (!focused || !v || !v->isVisible() || focused == v) return;
    reveal(focused);
}

bool FocusScroller::reveal(QQuickItem* item) {
    QQuickItem* v = view();
    if (!item || !v) return false;
    auto* content = qvariant_cast<QQuickItem*>(v->property("contentItem"));
    if (!content) return false;
    bool inside = false;
    for (const QQuickItem* p = item->parentItem(); p; p = p->parentItem())
        if (p == content) inside = true;
    if (!inside) return false;
    // In the content's own coordinates the rectangle compares directly with contentY.
    const QRectF r = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
    const qreal height = v->height();
    const qreal y = real(v, "contentY");
    qreal next = y;
    // With margin 16, height 400 and contentY 0, an item from 500 to 540 gives 540 + 16 - 400 =
    // 156.
    if (r.height() + 2 * _margin > height || r.top() - _margin < y)
        next = r.top() - _margin;
    else if (r.bottom() + _margin > y + height)
        next = r.bottom() + _margin - height;
    scrollTo(next);
    return true;
}

void FocusScroller::scrollTo(qreal contentY) {
    QQuickItem* v = view();
    if (!v) return;
    const qreal top = real(v, "originY") - real(v, "topMargin");
    // Content shorter than the view would put bottom above top, and std::clamp is undefined for
    // such bounds: 300 of content in a view of 400 gives -100, raised to top.
    const qreal bottom = std::max(top, real(v, "originY") + real(v, "contentHeight") + real(v, "bottomMargin") - v->height());
    const qreal next = std::clamp(contentY, top, bottom);
    if (next != real(v, "contentY")) v->setProperty("contentY", next);
}

bool FocusScroller::eventFilter(QObject* watched, QEvent* event) {
    QQuickItem* v = view();
    if (watched != v || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys of the numeric pad carry KeypadModifier, so it is ignored; with Shift, Control or the
    // like the key passes on.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    const qreal y = real(v, "contentY");
    // A tenth of the old page stays in sight: 360 of 400.
    const qreal page = std::max<qreal>(_step, v->height() * 0.9);
    qreal next = y;
    switch (key->key()) {
    case Qt::Key_Down: next = y + _step; break;
    case Qt::Key_Up: next = y - _step; break;
    case Qt::Key_PageDown: next = y + page; break;
    case Qt::Key_PageUp: next = y - page; break;
    // Far out of range on purpose; scrollTo clamps it to the real end.
    case Qt::Key_Home: next = -1e9; break;
    case Qt::Key_End: next = 1e9; break;
    default: return false;
    }
    const qreal before = y;
    scrollTo(next);
    // At the end of the page the key goes on to whatever holds the page.
    return real(v, "contentY") != before;
}

}  // namespace kit
