#include "focus_trap.h"

#include <memory>
#include <utility>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QLineF>
#include <QtCore/QVariant>
#include <QtGui/QKeyEvent>
#include <QtQuick/QQuickWindow>

namespace kit {

namespace {

QList<QPointer<FocusTrap>>& traps() {
    static QList<QPointer<FocusTrap>> all;
    return all;
}

quint64 g_order = 0;
// Set while a key event goes its normal way from inside a trap's filter.
bool g_delivering = false;

int depth(const QQuickItem* item) {
    int n = 0;
    for (; item; item = item->parentItem()) ++n;
    return n;
}

bool insidePopup(const QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (item->inherits("QQuickPopupItem")) return true;
    return false;
}

bool isTabKey(const QKeyEvent* key) {
    return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
}

bool plainEscape(const QKeyEvent* key) {
    return key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Whether a control had the focus from a key (it showed the mark): read from its reason, which
// it keeps as it loses the focus.
bool markedByKeys(const QQuickItem* item) {
    const QVariant reason = item->property("focusReason");
    if (!reason.isValid()) return item->activeFocusOnTab();
    const int r = reason.toInt();
    return r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason;
}

QQuickItem* popupItemOf(QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (item->inherits("QQuickPopupItem")) return item;
    return nullptr;
}

// Keeps a key from the shortcuts while it is installed.
class ShortcutGuard : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        event->accept();
        return true;
    }
};

// Sends a held key again to its window once the popup it waited for stands open.
class KeyReplay : public QObject {
    Q_OBJECT

public:
    KeyReplay(QPointer<QQuickWindow> window, int key, Qt::KeyboardModifiers modifiers,
              std::shared_ptr<QMetaObject::Connection> link, QObject* parent)
        : QObject(parent), _window(std::move(window)), _key(key), _modifiers(modifiers), _link(std::move(link)) {}

public slots:
    void replay() {
        disconnect(*_link);
        deleteLater();
        if (!_window) return;
        QKeyEvent press(QEvent::KeyPress, _key, _modifiers);
        QCoreApplication::sendEvent(_window, &press);
        QKeyEvent release(QEvent::KeyRelease, _key, _modifiers);
        if (_window) QCoreApplication::sendEvent(_window, &release);
    }

private:
    QPointer<QQuickWindow> _window;
    int _key;
    Qt::KeyboardModifiers _modifiers;
    std::shared_ptr<QMetaObject::Connection> _link;
};

// Tabs that went on at once while a popup came in, from a control of its own: should the
// popup place its keys again as it stands open, they go on again from there.
class TabsAgain : public QObject {
    Q_OBJECT

public:
    TabsAgain(QQuickWindow* window, QObject* popup) : QObject(popup), _window(window) {
        connect(popup, SIGNAL(opened()), this, SLOT(check()), Qt::QueuedConnection);
        connect(popup, SIGNAL(aboutToHide()), this, SLOT(deleteLater()));
        window->installEventFilter(this);
    }

    void add(int key, Qt::KeyboardModifiers modifiers) {
        _keys.append({key, modifiers});
        // Where the key put the focus, once it went its way.
        QMetaObject::invokeMethod(
            this, [this] { _after = _window ? _window->activeFocusItem() : nullptr; }, Qt::QueuedConnection);
    }

protected:
    // Another key after the Tabs acted where they had put the focus (it opened a picker, say):
    // sent again later, they would take the focus from what that key did.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || g_delivering) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool modifier = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta;
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab && !modifier) _keys.clear();
        return false;
    }

public slots:
    void check() {
        deleteLater();
        if (_keys.isEmpty() || !_window || _window->activeFocusItem() == _after) return;
        for (const auto& [key, modifiers] : std::as_const(_keys)) {
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QCoreApplication::sendEvent(_window, &press);
            if (!_window) return;
            QKeyEvent release(QEvent::KeyRelease, key, modifiers);
            QCoreApplication::sendEvent(_window, &release);
            if (!_window) return;
        }
    }

private:
    QPointer<QQuickWindow> _window;
    QPointer<QQuickItem> _after;
    QList<QPair<int, Qt::KeyboardModifiers>> _keys;
};

// Watches the focus of every window: see installPopupKeys.
class PopupKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress) return holdTab(watched, static_cast<QKeyEvent*>(event));
        if (type != QEvent::FocusIn && type != QEvent::FocusOut) return false;
        auto* item = qobject_cast<QQuickItem*>(watched);
        if (!item || !item->window()) return false;
        QQuickItem* popup = popupItemOf(item);
        if (type == QEvent::FocusOut) {
            // The control the focus leaves for a popup is the popup's opener.
            if (!popup && item->activeFocusOnTab()) {
                _last = item;
                _lastMarked = markedByKeys(item);
            }
            // A control that lost the keys by being disabled a moment (a sync button while it
            // syncs) shows the mark again when it gets them back.
            if (!item->isEnabled() && markedByKeys(item)) _disabled = item;
            return false;
        }
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (item->activeFocusOnTab()) watch(item, reason);
        if (item == _disabled) {
            QPointer<QQuickItem> back(item);
            QMetaObject::invokeMethod(
                item, [back] {
                    if (back && back->hasActiveFocus() && back->property("visualFocus") == QVariant(false))
                        back->setProperty("focusReason", static_cast<int>(Qt::TabFocusReason));
                },
                Qt::QueuedConnection);
            _disabled = nullptr;
        } else if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason ||
                   reason == Qt::ShortcutFocusReason) {
            // The user went on elsewhere.
            _disabled = nullptr;
        }
        if (!popup || !popup->isVisible()) return false;
        // A popup that has a trap of its own (in its content, active or not yet) keeps it: a
        // second one engaged after it would take the keys from it the next time it opens.
        for (const auto& trap : traps())
            if (trap && popup->isAncestorOf(trap)) return false;
        // The popup keeps Escape (its close policy) and places its own focus.
        auto* trap = new FocusTrap(popup);
        trap->setProperty("handleEscape", false);
        trap->setProperty("takeFocus", false);
        trap->attach();
        trap->adoptOpener(_last, _lastMarked);
        // Its focus went in as it stood open: the focus it placed shows the mark.
        if (popup->parent() && popup->parent()->property("opened").toBool())
            QMetaObject::invokeMethod(trap, "popupOpened", Qt::QueuedConnection);
        return false;
    }

    // The control with the keys, watched: when it hides or goes while it has them (its row
    // removed, its view switched), the control nearest to where it was, in the nearest part
    // of the page still shown, takes them, with the mark when it had it. A sheet's own
    // control is left to its sheet, which gives the keys back to its opener as it closes.
    void watch(QQuickItem* item, Qt::FocusReason reason) {
        disconnect(_hiding);
        disconnect(_going);
        ++_watched;
        _focused = item;
        _focusWindow = item->window();
        _place = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        _around.clear();
        for (QQuickItem* up = item->parentItem(); up && up != _focusWindow->contentItem(); up = up->parentItem())
            _around.append(up);
        FocusTrap* layer = FocusTrap::acting(_focusWindow);
        _inSheet = layer && layer->holds(item);
        _focusMarked = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
        _hiding = connect(item, &QQuickItem::visibleChanged, this, [this] {
            if (!_focused || _focused->isVisible()) return;
            // Marked since it took the keys (the page marked it itself).
            _focusMarked = _focusMarked || markedByKeys(_focused);
            later(0, _watched);
        });
        _going = connect(item, &QObject::destroyed, this, [this] { later(0, _watched); });
    }

    void later(int round, quint64 watched) {
        QMetaObject::invokeMethod(this, [this, round, watched] { moveNear(round, watched); }, Qt::QueuedConnection);
    }

    void moveNear(int round, quint64 watched) {
        // Another control took the keys since (a sheet gave them back to its opener): they
        // went where the page put them.
        if (!_focusWindow || watched != _watched) return;
        // A sheet's trap gives the keys back first: its turn comes once the sheet has gone,
        // which may be a few turns after its control went.
        if (_inSheet && round < 4) return later(round + 1, watched);
        QQuickItem* focused = _focusWindow->activeFocusItem();
        // The page put the keys on a control itself.
        if (focused && focused != _focused && focused->isVisible() && focused->activeFocusOnTab()) return;
        if (focused == _focused && _focused && _focused->isVisible()) return;
        // A popup of its own took them (one opening places them itself).
        if (QQuickItem* popup = focused ? popupItemOf(focused) : nullptr; popup && !_around.contains(popup)) return;
        // A sheet's closing code may put them anywhere on purpose: they are lost only when they
        // fell back to what held the control, to a scope or the window, or rest on nothing shown.
        if (_inSheet && focused && focused->isVisible() && focused != _focusWindow->contentItem() &&
            !_around.contains(focused) && !focused->isFocusScope())
            return;
        FocusTrap* layer = FocusTrap::acting(_focusWindow);
        const QPointF at = _place.center();
        for (const QPointer<QQuickItem>& part : std::as_const(_around)) {
            if (!part || !part->isVisible()) continue;
            QQuickItem* nearest = nullptr;
            qreal best = 0;
            for (QQuickItem* stop : tabStops(part)) {
                if (stop == _focused || !stop->isVisible() || !stop->isEnabled() || (layer && !layer->holds(stop)))
                    continue;
                const QPointF there = stop->mapRectToScene(QRectF(0, 0, stop->width(), stop->height())).center();
                const qreal distance = QLineF(at, there).length();
                if (!nearest || distance < best) {
                    nearest = stop;
                    best = distance;
                }
            }
            if (nearest) {
                nearest->forceActiveFocus(_focusMarked ? Qt::TabFocusReason : Qt::OtherFocusReason);
                return;
            }
        }
    }

    // A Tab pressed while a popup that takes the focus opens (its enter transition runs),
    // before it placed the keys on a control of its own, waits until it stands open and has
    // placed them, then goes on from there.
    bool holdTab(QObject* watched, QKeyEvent* key) {
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
        // A trap sends the key on once more: it was looked at already.
        if (g_delivering) return false;
        auto* window = qobject_cast<QQuickWindow*>(watched);
        if (!window) return false;
        QObject* opening = nullptr;
        QQuickItem* focused = window->activeFocusItem();
        for (QQuickItem* child : window->contentItem()->childItems()) {
            if (!child->inherits("QQuickOverlay")) continue;
            for (QQuickItem* popupItem : child->childItems()) {
                QObject* popup = popupItem->parent();
                if (!popupItem->inherits("QQuickPopupItem") || !popupItem->isVisible() || !popup ||
                    !popup->property("focus").toBool() || popup->property("opened").toBool())
                    continue;
                opening = popup;
                // A control of its own has the keys already (its body placed them): Tab goes
                // on from it now, and again from where the popup puts them as it stands open.
                if (focused && focused->activeFocusOnTab() && popupItem->isAncestorOf(focused)) {
                    auto* again = popup->findChild<TabsAgain*>(QString(), Qt::FindDirectChildrenOnly);
                    if (!again) again = new TabsAgain(window, popup);
                    again->add(key->key(), key->modifiers());
                    return false;
                }
            }
        }
        if (!opening) return false;
        QPointer<QQuickWindow> target(window);
        const int code = key->key();
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        auto link = std::make_shared<QMetaObject::Connection>();
        *link = QObject::connect(
            opening, SIGNAL(opened()), new KeyReplay(target, code, modifiers, link, opening), SLOT(replay()),
            Qt::QueuedConnection);
        return true;
    }

public:
    // The control outside popups that last had the focus, and whether it showed the mark.
    QPointer<QQuickItem> _last;
    bool _lastMarked = false;

private:
    QPointer<QQuickItem> _disabled;
    QPointer<QQuickItem> _focused;
    QPointer<QQuickWindow> _focusWindow;
    // Where the watched control was, and the items round it, innermost first.
    QRectF _place;
    QList<QPointer<QQuickItem>> _around;
    bool _inSheet = false;
    bool _focusMarked = false;
    // Counts the controls watched, so a move planned for one that went is dropped once another
    // has the keys.
    quint64 _watched = 0;
    QMetaObject::Connection _hiding;
    QMetaObject::Connection _going;
};

QPointer<PopupKeys> g_popupKeys;

}  // namespace

void installPopupKeys(QCoreApplication* app) {
    // Once, however many libraries carry the kit.
    if (!app || app->property("kit.popupKeys").toBool()) return;
    app->setProperty("kit.popupKeys", true);
    g_popupKeys = new PopupKeys(app);
    app->installEventFilter(g_popupKeys);
}

// Every application that has the kit's types gets it.
static void installPopupKeysAtStart() { installPopupKeys(QCoreApplication::instance()); }
Q_COREAPP_STARTUP_FUNCTION(installPopupKeysAtStart)

QList<QQuickItem*> tabStops(QQuickItem* root) {
    QList<QQuickItem*> stops;
    if (!root || !root->window()) return stops;
    auto inside = [root](const QQuickItem* item) {
        for (; item; item = item->parentItem())
            if (item == root) return true;
        return false;
    };
    // Walks the window's Tab order once round from the root.
    QQuickItem* item = root;
    for (int guard = 0; guard < 20000; ++guard) {
        item = item->nextItemInFocusChain(true);
        if (!item || (!stops.isEmpty() && item == stops.front())) break;
        if (item == root && stops.isEmpty() && guard > 0) break;
        if (inside(item) && item != root) {
            if (stops.contains(item)) break;
            stops.append(item);
        }
    }
    return stops;
}

bool keepKeys(QQuickItem* root, bool marked) {
    if (!root || !root->window() || !root->isVisible()) return false;
    QQuickItem* focused = root->window()->activeFocusItem();
    bool inside = false;
    for (const QQuickItem* item = focused; item && !inside; item = item->parentItem()) inside = item == root;
    if (!inside) return false;
    if (focused->activeFocusOnTab()) {
        // A control given the focus by the page itself rather than by a key shows no mark.
        const QVariant reason = focused->property("focusReason");
        if (!marked || !reason.isValid() || focused->property("visualFocus").toBool()) return false;
        return focused->setProperty("focusReason", static_cast<int>(Qt::TabFocusReason));
    }
    // An item deeper down that takes the keys itself (a form's pad) keeps them.
    if (!focused->isFocusScope() && focused != root && focused->parentItem() != root) return false;
    const QList<QQuickItem*> stops = tabStops(root);
    if (stops.isEmpty()) return false;
    stops.front()->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

FocusTrap::FocusTrap(QQuickItem* parent) : QQuickItem(parent) {
    traps().append(this);
}

FocusTrap::~FocusTrap() {
    if (_window) _window->removeEventFilter(this);
    // A sheet destroyed while open (its loader went) closes too.
    if (_engaged || _opener) giveFocusBack(false);
    traps().removeAll(this);
}

void FocusTrap::setActive(bool active) {
    if (_active == active) return;
    _active = active;
    emit activeChanged();
    update();
}

QQuickItem* FocusTrap::target() const {
    return _target ? _target.data() : parentItem();
}

void FocusTrap::setTarget(QQuickItem* target) {
    if (_target == target) return;
    _target = target;
    emit targetChanged();
    update();
}

bool FocusTrap::engaged() const {
    QQuickItem* root = target();
    return _active && isVisible() && window() && root && root->isVisible();
}

bool FocusTrap::shown() const {
    QQuickItem* root = target();
    return isVisible() && window() && root && root->isVisible();
}

bool FocusTrap::holds(const QQuickItem* item) const {
    const QQuickItem* root = target();
    if (!root) return false;
    for (; item; item = item->parentItem())
        if (item == root) return true;
    return false;
}

bool FocusTrap::focusFirst(bool last) {
    const QList<QQuickItem*> stops = tabStops(target());
    if (stops.isEmpty()) return false;
    (last ? stops.back() : stops.front())->forceActiveFocus(last ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

FocusTrap* FocusTrap::acting(const QQuickWindow* window) {
    if (!window) return nullptr;
    const QQuickItem* focused = window->activeFocusItem();
    FocusTrap* holding = nullptr;
    FocusTrap* latest = nullptr;
    for (const auto& trap : traps()) {
        if (!trap || trap->window() != window || !trap->engaged()) continue;
        if (trap->holds(focused) && (!holding || depth(trap->target()) > depth(holding->target()))) holding = trap;
        if (!latest || trap->_engagedAt > latest->_engagedAt) latest = trap;
    }
    return holding ? holding : latest;
}

void FocusTrap::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange || change == ItemParentHasChanged) update();
}

void FocusTrap::update() {
    const bool now = engaged();
    if (_window && _window != window()) {
        _window->removeEventFilter(this);
        _window = nullptr;
    }
    if (now == _engaged) {
        // Closed while inactive (made inactive as it closed, or while covered): the opener
        // gets the focus back all the same.
        if (!now && _opener && !shown()) giveFocusBack(true);
        return;
    }
    _engaged = now;
    if (!now) {
        if (_window) _window->removeEventFilter(this);
        _window = nullptr;
        // Made inactive while shown, the sheet is covered by a layer that has the keys now:
        // its opener waits until it closes.
        if (!shown()) giveFocusBack(true);
        return;
    }
    _window = window();
    _window->installEventFilter(this);
    QQuickItem* opener = _window->activeFocusItem();
    if (opener && !holds(opener) && opener != _window->contentItem() && opener->activeFocusOnTab()) {
        _opener = opener;
        _host = target() ? target()->parentItem() : nullptr;
        const QVariant marked = opener->property("visualFocus");
        _openerMarked = marked.isValid() ? marked.toBool() : opener->activeFocusOnTab();
    } else if (g_popupKeys && g_popupKeys->_last && g_popupKeys->_last->window() == _window) {
        // The focus left the control that opened the sheet before the sheet came (its page
        // let go of the keys first): that control is the opener.
        adoptOpener(g_popupKeys->_last, g_popupKeys->_lastMarked);
    }
    _keysUsed = false;
    _engagedAt = ++g_order;
    disconnect(_openedLink);
    if (QObject* popup = openingPopup())
        _openedLink = connect(popup, SIGNAL(opened()), this, SLOT(popupOpened()), Qt::QueuedConnection);
    if (!_takeFocus) return;
    // After the sheet's own opening code, which may put the focus on its safe choice.
    _takePending = true;
    QMetaObject::invokeMethod(this, [this] { takeFocusIn(); }, Qt::QueuedConnection);
}

void FocusTrap::attach() { update(); }

void FocusTrap::adoptOpener(QQuickItem* opener, bool marked) {
    if (_opener || !opener || holds(opener) || !opener->window()) return;
    _opener = opener;
    _openerMarked = marked;
    _host = target() ? target()->parentItem() : nullptr;
}

QObject* FocusTrap::openingPopup() const {
    for (QQuickItem* item = target(); item; item = item->parentItem()) {
        if (!item->inherits("QQuickPopupItem")) continue;
        QObject* popup = item->parent();
        return popup && !popup->property("opened").toBool() ? popup : nullptr;
    }
    return nullptr;
}

void FocusTrap::popupOpened() {
    disconnect(_openedLink);
    if (!engaged() || !_window) return;
    // The popup placed its focus as it opened: a control reached by the keys shows it.
    const bool marked = _openerMarked || _keysUsed;
    keepKeys(target(), marked);
    // A menu keeps the focus on itself: opened by the keys, its first item takes it.
    QQuickItem* focused = _window->activeFocusItem();
    QObject* popup = target() ? target()->parent() : nullptr;
    if (marked && popup && (!focused || !focused->activeFocusOnTab()) &&
        popup->metaObject()->indexOfMethod("itemAt(int)") >= 0) {
        QQuickItem* first = nullptr;
        QMetaObject::invokeMethod(popup, "itemAt", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
        if (first && first->isVisible() && first->isEnabled()) first->forceActiveFocus(Qt::TabFocusReason);
    }
}

void FocusTrap::takeFocusIn() {
    if (!_takePending) return;
    _takePending = false;
    if (!engaged() || !window()) return;
    QQuickItem* focused = window()->activeFocusItem();
    if (acting(window()) == this && !holds(focused)) {
        if (!focusFirst()) target()->forceActiveFocus(Qt::OtherFocusReason);
    }
}

void FocusTrap::giveFocusBack(bool now) {
    QPointer<QQuickItem> opener = _opener;
    QPointer<QQuickItem> host = _host;
    QPointer<QQuickItem> sheet = target();
    const Qt::FocusReason reason = _openerMarked || _keysUsed ? Qt::TabFocusReason : Qt::OtherFocusReason;
    _opener = nullptr;
    if (!opener) return;
    // `near`: the focus also counts as lost on what held the sheet, or on a scope round the
    // opener, or inside the sheet (its controls learn they are hidden after the trap does);
    // only right as the sheet goes, before anything else could have moved it.
    const auto giveBack = [opener, host, sheet, reason](bool near) {
        QQuickWindow* window = opener ? opener->window() : nullptr;
        if (!window || !opener->isVisible() || !opener->isEnabled()) return;
        QQuickItem* focused = window->activeFocusItem();
        bool lost = !focused || !focused->isVisible() || focused == window->contentItem();
        if (near)
            lost = lost || (host && (focused == host || focused->isAncestorOf(host))) ||
                   (!focused->activeFocusOnTab() && focused->isAncestorOf(opener)) ||
                   (sheet && sheet->isAncestorOf(focused));
        if (lost) {
            opener->forceActiveFocus(reason);
        } else if (focused == opener && reason == Qt::TabFocusReason &&
                   opener->property("visualFocus") == QVariant(false)) {
            // Given back already by a popup's own closing, without the mark.
            opener->setProperty("focusReason", static_cast<int>(Qt::TabFocusReason));
        }
    };
    if (now) giveBack(true);
    // Again once a popup's own closing has run, which leaves the focus on the window. The
    // sheet's own closing code runs after this and may put the focus where it wants. A sheet
    // destroyed as it closed tries here first: the focus fell to what held it.
    QMetaObject::invokeMethod(opener.data(), [giveBack, now] { giveBack(!now); }, Qt::QueuedConnection);
}

void FocusTrap::step(bool forward) {
    QQuickItem* root = target();
    QQuickItem* from = window()->activeFocusItem();
    if (!holds(from)) {
        focusFirst(!forward);
        return;
    }
    QQuickItem* item = from;
    for (int guard = 0; guard < 20000; ++guard) {
        item = item->nextItemInFocusChain(forward);
        if (!item || item == from) return;
        if (item != root && holds(item)) {
            item->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

bool FocusTrap::eventFilter(QObject* watched, QEvent* event) {
    if (g_delivering || watched != _window) return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = isTabKey(key) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const bool escape = plainEscape(key) && _handleEscape;
    if (type == QEvent::KeyPress && !_keysUsed && acting(_window) == this) _keysUsed = true;
    if (!tab && !escape) return false;
    if (acting(_window) != this) return false;

    if (type == QEvent::ShortcutOverride) {
        // Tab and Escape are the open sheet's, not a shortcut's of the page behind; a
        // popup closes itself on Escape through its own shortcut.
        if (escape && insidePopup(target())) return false;
        if (escape && !holds(_window->activeFocusItem())) return false;
        event->accept();
        return true;
    }

    // A key pressed as the sheet opens, before it took the focus in: it goes on from where
    // the opening puts the focus, as it would a moment later.
    if (tab) {
        takeFocusIn();
        // The focus still on the sheet itself or a scope in it, before it placed it on a
        // control: Tab goes on from the control it is about to place it on.
        keepKeys(target(), true);
    }
    QPointer<QQuickItem> before = _window->activeFocusItem();
    const bool wasInside = holds(before);
    if (escape && !tab && !wasInside) return false;
    // What the key reaches may delete this trap, its window or the control it left.
    QPointer<FocusTrap> alive(this);
    // The normal way first: a control may take the key, or KeyNavigation name the next stop.
    if (wasInside) {
        // Sent again, the key counts as made up: Qt Quick offers it to the shortcuts once
        // more, and the trap already kept it from them.
        ShortcutGuard guard;
        QCoreApplication::instance()->installEventFilter(&guard);
        g_delivering = true;
        event->setAccepted(false);
        QCoreApplication::sendEvent(_window, event);
        g_delivering = false;
        QCoreApplication::instance()->removeEventFilter(&guard);
    }
    if (!alive || !_window) return true;
    QQuickItem* after = _window->activeFocusItem();
    if (tab) {
        if (!holds(after) || (after == before && !event->isAccepted())) {
            // Back to where it was, then on inside.
            if (wasInside && before && after != before && holds(before)) before->forceActiveFocus();
            step(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        }
        return true;
    }
    // Escape that nothing inside took closes the sheet.
    if (wasInside && !event->isAccepted() && holds(_window->activeFocusItem())) emit escapePressed();
    return true;
}

}  // namespace kit

#include "focus_trap.moc"
