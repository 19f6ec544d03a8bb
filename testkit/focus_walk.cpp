#include "testkit/focus_walk.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlProperty>
#include <QtQml/qqml.h>
#include <QtTest/QTest>

#include "testkit/run_task.h"

namespace testkit {

namespace {

using namespace std::chrono_literals;

bool inside(const QQuickItem* item, const QQuickItem* root) {
    for (; item; item = item->parentItem())
        if (item == root) return true;
    return false;
}

QQuickItem* overlayOf(QQuickWindow* window) {
    for (QQuickItem* child : window->contentItem()->childItems())
        if (child->inherits("QQuickOverlay")) return child;
    return nullptr;
}

bool isField(const QQuickItem* item) {
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        return !item->property("readOnly").toBool();
    return false;
}

// Controls that take the keys by nature: fields, lists of choices, sliders, wheels.
bool takesKeysByNature(const QQuickItem* item) {
    return isField(item) || item->inherits("QQuickComboBox") || item->inherits("QQuickSlider") ||
           item->inherits("QQuickSpinBox") || item->inherits("QQuickTumbler") || item->inherits("QQuickDial") ||
           item->inherits("QQuickRangeSlider");
}

bool isButton(const QQuickItem* item) { return item->inherits("QQuickAbstractButton"); }

// Gives `item` the focus as Tab would: Qt keeps the reason of a control that has the focus
// already, so a control's own reason is set too (it shows the mark then).
void focusByTab(QQuickItem* item) {
    item->forceActiveFocus(Qt::TabFocusReason);
    if (item->hasActiveFocus() && item->property("focusReason").isValid())
        item->setProperty("focusReason", static_cast<int>(Qt::TabFocusReason));
}

// A field that is a part of another control (a spin box's, an editable combo box's).
bool partOfControl(const QQuickItem* item) {
    int level = 0;
    for (const QQuickItem* p = item->parentItem(); p && level < 3; p = p->parentItem(), ++level)
        if (p->inherits("QQuickSpinBox") || p->inherits("QQuickComboBox")) return true;
    return false;
}

bool acts(const QQuickItem* item) {
    if (isField(item)) return !partOfControl(item);
    return isButton(item) || takesKeysByNature(item) || item->activeFocusOnTab();
}

QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Shown to the user: not clipped away by a clipping parent nor outside the window, unless
// a scrolling parent can bring it in.
bool onScreen(const QQuickItem* item, const QQuickItem* layer) {
    const QRectF rect = sceneRect(item);
    const QRectF windowRect(QPointF(0, 0), item->window()->size());
    for (const QQuickItem* p = item->parentItem(); p && p != layer; p = p->parentItem()) {
        if (p->inherits("QQuickFlickable")) return true;
        if (p->clip() && !sceneRect(p).intersects(rect)) return false;
    }
    return windowRect.intersects(rect);
}

bool handlesEnterOrSpace(QQuickItem* item);

bool has(const std::vector<QQuickItem*>& list, const QQuickItem* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A button that never takes the focus, inside a stop whose own Enter or Space acts for it
// (a task row that ticks its box with Space): the row is the one stop.
bool reachedThroughStop(const QQuickItem* item, const QQuickItem* layer) {
    if (!isButton(item) || item->property("focusPolicy").toInt() != Qt::NoFocus) return false;
    for (QQuickItem* up = item->parentItem(); up && up != layer; up = up->parentItem())
        if (up->activeFocusOnTab() && handlesEnterOrSpace(up)) return true;
    return false;
}

// With `disabledToo`, also the controls that would act when enabled (under a dimmed layer).
void collect(QQuickItem* item, QQuickItem* layer, QQuickItem* skip, std::vector<QQuickItem*>& out,
             bool disabledToo = false) {
    if (!item->isVisible() || (!disabledToo && !item->isEnabled()) || item->opacity() <= 0.0 || item == skip) return;
    if (item != layer && item->width() > 0 && item->height() > 0 && acts(item) && !reachedThroughStop(item, layer) &&
        onScreen(item, layer))
        out.push_back(item);
    for (QQuickItem* child : item->childItems()) collect(child, layer, skip, out, disabledToo);
}

QString fileOf(const QObject* object) {
    const QQmlContext* context = qmlContext(object);
    return context ? context->baseUrl().fileName() : QString();
}

// The file with its module's folder: "Zavrik/Notes/features/NotesScreen.qml".
QString placeOf(const QObject* object) {
    const QQmlContext* context = qmlContext(object);
    if (!context) return QString();
    const QString path = context->baseUrl().path();
    const qsizetype at = path.indexOf(QLatin1String("Zavrik/"));
    return at >= 0 ? path.mid(at) : context->baseUrl().fileName();
}

// The files (by name, or by place in their module) whose items show.
void collectFiles(QQuickItem* item, QQuickItem* skip, QSet<QString>& files, bool places = false) {
    if (!item->isVisible() || item == skip) return;
    const QString file = places ? placeOf(item) : fileOf(item);
    if (!file.isEmpty()) files.insert(file);
    for (QQuickItem* child : item->childItems()) collectFiles(child, skip, files, places);
}

bool isMark(const QObject* object) {
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass())
        if (QByteArray(meta->className()).startsWith("FocusMark_QMLTYPE")) return true;
    return false;
}

// The kit's focus mark shown for `control` under `root`, or null.
QQuickItem* shownMark(QQuickItem* root, const QQuickItem* control) {
    if (!root->isVisible() || root->opacity() <= 0.0) return nullptr;
    if (isMark(root) && root->property("control").value<QQuickItem*>() == control && root->width() > 0) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* mark = shownMark(child, control)) return mark;
    return nullptr;
}

bool markShown(QQuickItem* root, const QQuickItem* control) { return shownMark(root, control) != nullptr; }

// The items from the window's root down to `item`.
std::vector<const QQuickItem*> lineage(const QQuickItem* item) {
    std::vector<const QQuickItem*> out;
    for (; item; item = item->parentItem()) out.push_back(item);
    std::reverse(out.begin(), out.end());
    return out;
}

// Whether `top` is drawn over `below`: of the items under their nearest common ancestor
// that hold each, the one of greater z, or the later of equal z; an item's children are
// drawn over it.
bool drawnOver(const QQuickItem* top, const QQuickItem* below) {
    const auto a = lineage(top);
    const auto b = lineage(below);
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == 0) return false;
    if (i == a.size()) return false;
    if (i == b.size()) return true;
    if (a[i]->z() != b[i]->z()) return a[i]->z() > b[i]->z();
    const QList<QQuickItem*> children = a[i - 1]->childItems();
    return children.indexOf(const_cast<QQuickItem*>(a[i])) > children.indexOf(const_cast<QQuickItem*>(b[i]));
}

qreal shownOpacity(const QQuickItem* item) {
    qreal opacity = 1;
    for (; item; item = item->parentItem()) opacity *= item->opacity();
    return opacity;
}

// A filled rectangle that hides or dims what lies under it: a backdrop, a page's background.
bool fills(const QQuickItem* item) {
    if (!item->inherits("QQuickRectangle")) return false;
    const QColor color = item->property("color").value<QColor>();
    return color.alphaF() * shownOpacity(item) >= 0.15;
}

void collectFills(QQuickItem* item, QQuickItem* skip, qreal minArea, std::vector<QQuickItem*>& out) {
    if (!item->isVisible() || item->opacity() <= 0.0 || item == skip) return;
    const QRectF rect = sceneRect(item);
    if (fills(item) && rect.width() * rect.height() >= minArea) out.push_back(item);
    for (QQuickItem* child : item->childItems()) collectFills(child, skip, minArea, out);
}

// What is drawn over the page inside `layer`: the highest item, under the layer, above a
// large filled rectangle drawn over controls of the layer, and that holds none of them. A
// translucent one dims a page (its controls disabled or not): a modal layer; an opaque one
// is a layer when it hides controls that still act. Null when nothing covers a control.
QQuickItem* coverIn(QQuickItem* layer) {
    QQuickWindow* window = layer->window();
    QQuickItem* skip = layer == window->contentItem() ? overlayOf(window) : nullptr;
    std::vector<QQuickItem*> acting;
    std::vector<QQuickItem*> shown;
    collect(layer, layer, skip, acting);
    collect(layer, layer, skip, shown, true);
    if (shown.empty()) return nullptr;
    std::vector<QQuickItem*> backdrops;
    collectFills(layer, skip, 0.2 * window->width() * window->height(), backdrops);
    QQuickItem* best = nullptr;
    for (QQuickItem* backdrop : backdrops) {
        const QRectF rect = sceneRect(backdrop);
        const bool dims = backdrop->property("color").value<QColor>().alphaF() * shownOpacity(backdrop) < 0.9;
        std::vector<QQuickItem*> hidden;
        for (QQuickItem* control : dims ? shown : acting)
            if (rect.contains(sceneRect(control).center()) && drawnOver(backdrop, control)) hidden.push_back(control);
        if (hidden.empty()) continue;
        QQuickItem* root = backdrop;
        while (root->parentItem() && root->parentItem() != layer &&
               std::none_of(hidden.begin(), hidden.end(),
                            [&](const QQuickItem* control) { return inside(control, root->parentItem()); }))
            root = root->parentItem();
        if (root->parentItem() == nullptr) continue;
        if (!best || (best != root && !inside(root, best) && drawnOver(root, best)) || inside(root, best)) best = root;
    }
    return best;
}

// Where an item lies with every scrolling area round it at its start, so that places
// compare however far a page has scrolled while Tab went on.
QRectF unscrolled(const QQuickItem* item) {
    QRectF rect = sceneRect(item);
    for (const QQuickItem* p = item->parentItem(); p; p = p->parentItem())
        if (p->inherits("QQuickFlickable"))
            rect.translate(p->property("contentX").toReal(), p->property("contentY").toReal());
    return rect;
}

// The nearest scrolling area round `item` below `holder`, or null.
const QQuickItem* scrollerBetween(const QQuickItem* item, const QQuickItem* holder) {
    for (const QQuickItem* p = item->parentItem(); p && p != holder->parentItem(); p = p->parentItem())
        if (p->inherits("QQuickFlickable")) return p;
    return nullptr;
}

// Whether Tab going from `a` to `b` goes back against the reading order (top to bottom,
// then left to right). The two are compared as the items that hold them under their
// nearest common ancestor: boxes side by side go left to right (a rail before the page
// beside it), boxes one above the other top to bottom. Where those boxes lie over one
// another the stops themselves are compared; a stop over a scrolling area that the other
// scrolls in reads before it when it lies above where that area's content starts (a bar
// and a search field over a list), and in either order when it floats over the content
// (a new-note button).
bool againstReading(const QQuickItem* a, const QQuickItem* b) {
    const auto la = lineage(a);
    const auto lb = lineage(b);
    std::size_t i = 0;
    while (i < la.size() && i < lb.size() && la[i] == lb[i]) ++i;
    if (i == 0 || i == la.size() || i == lb.size()) return false;
    QRectF ra = unscrolled(la[i]);
    QRectF rb = unscrolled(lb[i]);
    const QRectF common = ra.intersected(rb);
    const qreal smaller = std::min(ra.width() * ra.height(), rb.width() * rb.height());
    if (smaller > 0 && common.width() * common.height() > 0.25 * smaller) {
        const QQuickItem* sa = scrollerBetween(a, la[i]);
        const QQuickItem* sb = scrollerBetween(b, lb[i]);
        if (sa != sb) {
            // One of the two scrolls: the other is above its content, or floats over it.
            const bool aScrolls = sa != nullptr;
            const QQuickItem* scroller = aScrolls ? sa : sb;
            const QQuickItem* still = aScrolls ? b : a;
            const qreal contentTop = sceneRect(scroller).top() + scroller->property("topMargin").toReal();
            if (sceneRect(still).bottom() > contentTop + 1) return false;
            // The one above goes first.
            return aScrolls;
        }
        ra = unscrolled(a);
        rb = unscrolled(b);
    }
    const qreal overlap = std::min(ra.bottom(), rb.bottom()) - std::max(ra.top(), rb.top());
    if (overlap > 0.5 * std::min(ra.height(), rb.height())) return rb.left() < ra.left() - 1;
    return rb.center().y() < ra.center().y() - 1;
}

// Why a focused stop is not wholly in view, or empty: the area it shows (its mark's, else
// its own) must lie inside the window and inside every scrolling or clipping item round
// it, and no other control of the layer may be drawn over it.
// "(x,y wxh)" of a scene rectangle, to tell where a stop lies.
static std::string box(const QRectF& r) {
    return "(" + std::to_string(int(r.x())) + "," + std::to_string(int(r.y())) + " " + std::to_string(int(r.width())) +
           "x" + std::to_string(int(r.height())) + ")";
}

std::string outOfView(QQuickItem* stop, QQuickItem* mark, QQuickItem* layer, const std::vector<QQuickItem*>& controls) {
    const QRectF own = sceneRect(stop).adjusted(1, 1, -1, -1);
    const QRectF shown = mark ? sceneRect(mark).adjusted(1, 1, -1, -1) : own;
    const QRectF windowRect(QPointF(0, 0), stop->window()->size());
    if (!windowRect.contains(own))
        return describe(stop) + " lies outside the window when it has the focus " + box(own) + " outside " +
               box(windowRect);
    if (!windowRect.contains(shown)) return "the focus mark of " + describe(stop) + " is cut off by the window's edge";
    for (const QQuickItem* p = (mark ? mark : stop)->parentItem(); p; p = p->parentItem()) {
        const bool scrolls = p->inherits("QQuickFlickable");
        if (!scrolls && !p->clip()) continue;
        const QRectF area = sceneRect(p);
        if (!area.contains(own) && inside(stop, p))
            return describe(stop) + " lies outside the visible part of " + describe(p) + " when it has the focus";
        if (!area.contains(shown)) {
            return "the focus mark of " + describe(stop) + " is clipped by " + describe(p) + " " + box(shown) +
                   " outside " + box(area);
        }
    }
    for (QQuickItem* other : controls) {
        if (other == stop || inside(other, stop) || inside(stop, other) || !other->isVisible()) continue;
        const QRectF common = sceneRect(other).intersected(own);
        if (common.width() * common.height() > 0.1 * own.width() * own.height() && drawnOver(other, stop))
            return describe(stop) + " lies under " + describe(other) + " when it has the focus";
    }
    (void)layer;
    return {};
}

// The month grid a day belongs to, or null.
QQuickItem* monthOf(const QQuickItem* item) {
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem())
        if (p->inherits("QQuickMonthGrid")) return p;
    return nullptr;
}

bool chosen(const QQuickItem* item) {
    for (const char* name : {"checked", "selected"}) {
        const QVariant value = item->property(name);
        if (value.isValid() && value.typeId() == QMetaType::Bool && value.toBool()) return true;
    }
    return false;
}

// Reads the receivers of a signal, which QObject keeps for its own classes. The object is
// no SignalPeek, so it is reached through a pointer to QObject's own member, not a cast.
struct SignalPeek : QObject {
    static bool connected(QObject* object, const QMetaMethod& signal) {
        const QByteArray code = QByteArray("2") + signal.methodSignature();
        int (QObject::*receiversOf)(const char*) const = &SignalPeek::receivers;
        return (object->*receiversOf)(code.constData()) > 0;
    }
};

// Whether the item's own key handler takes Enter or Space.
bool handlesEnterOrSpace(QQuickItem* item) {
    QQmlContext* context = qmlContext(item);
    if (!context) return false;
    QQmlProperty keysEnabled(item, QStringLiteral("Keys.enabled"), context);
    QObject* keys = keysEnabled.isValid() ? keysEnabled.object() : nullptr;
    if (!keys || !keysEnabled.read().toBool()) return false;
    const QMetaObject* meta = keys->metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal) continue;
        const QByteArray name = method.name();
        if ((name == "returnPressed" || name == "enterPressed" || name == "spacePressed" || name == "pressed" ||
             name == "released") &&
            SignalPeek::connected(keys, method))
            return true;
    }
    return false;
}

bool clickHandled(QQuickItem* item) {
    const QMetaObject* meta = item->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal &&
            (method.name() == "clicked" || method.name() == "pressed" || method.name() == "released") &&
            SignalPeek::connected(item, method))
            return true;
    }
    return false;
}

void collectMouseOnly(QQuickItem* item, QQuickItem* layer, QQuickItem* skip, std::vector<QQuickItem*>& out) {
    if (!item->isVisible() || !item->isEnabled() || item->opacity() <= 0.0 || item == skip) return;
    // A MouseArea keeps an `enabled` of its own beside the item's.
    if (item->inherits("QQuickMouseArea") && item->property("enabled").toBool() && item->width() > 0 &&
        item->height() > 0 && onScreen(item, layer) && clickHandled(item)) {
        const QRectF area = sceneRect(item);
        const QRectF whole = sceneRect(layer);
        const bool barrier = area.width() >= whole.width() * 0.9 && area.height() >= whole.height() * 0.9;
        bool held = false;
        for (const QQuickItem* up = item->parentItem(); up && !held; up = up->parentItem()) {
            held = acts(up) && up->isEnabled();
            if (up == layer) break;
        }
        if (!barrier && !held) out.push_back(item->parentItem() ? item->parentItem() : item);
    }
    for (QQuickItem* child : item->childItems()) collectMouseOnly(child, layer, skip, out);
}

QQuickItem* firstStop(QQuickItem* layer) {
    QQuickItem* item = layer;
    for (int guard = 0; guard < 20000; ++guard) {
        item = item->nextItemInFocusChain(true);
        if (!item || item == layer) return nullptr;
        if (inside(item, layer)) return item;
    }
    return nullptr;
}

// The control a focused item belongs to (a spin box's field belongs to the spin box).
QQuickItem* stopOf(QQuickItem* focused, const std::vector<QQuickItem*>& expected) {
    for (QQuickItem* item = focused; item; item = item->parentItem())
        if (has(expected, item)) return item;
    return focused;
}

// Drops from `items` what is no longer in the window: a key press, or a list laying its
// rows out anew, may destroy items the walk met. Only addresses are compared, so nothing
// freed is read.
void keepLive(QQuickWindow* window, std::vector<QQuickItem*>& items) {
    std::set<const QQuickItem*> live;
    std::function<void(const QQuickItem*)> add = [&](const QQuickItem* item) {
        live.insert(item);
        for (const QQuickItem* child : item->childItems()) add(child);
    };
    add(window->contentItem());
    std::erase_if(items, [&](QQuickItem* item) { return item && !live.count(item); });
}

// The parts of composites that Tab passes over: a group (a segmented choice, a month's days)
// is one Tab stop, and the arrows move between its parts. From each Tab stop that has
// siblings Tab did not reach, each arrow whose neighbour in its direction is such a sibling
// is pressed; the parts it brings the focus to are checked as stops are (their focus mark
// and their Enter or Space) and answered. An arrow is pressed only toward a part shown, so
// a month's days never leave the month.
template <class Check>
std::vector<QQuickItem*> compositeParts(QQuickWindow* window, const std::vector<QQuickItem*>& expected,
                                        const std::vector<QQuickItem*>& stops, Check check) {
    std::vector<QQuickItem*> parts;
    std::vector<QQuickItem*> queue;
    for (QQuickItem* stop : stops) {
        const bool grouped = std::any_of(expected.begin(), expected.end(), [&](QQuickItem* item) {
            return item != stop && item->parentItem() == stop->parentItem() && !has(stops, item);
        });
        if (grouped) queue.push_back(stop);
    }
    // The part of the stop's group nearest in the arrow's direction, in its row or column.
    auto neighbour = [&](QQuickItem* from, Qt::Key key) -> QQuickItem* {
        const QRectF at = sceneRect(from);
        QQuickItem* best = nullptr;
        qreal bestDistance = 0;
        for (QQuickItem* item : expected) {
            if (item == from || item->parentItem() != from->parentItem()) continue;
            const QRectF there = sceneRect(item);
            const qreal dx = there.center().x() - at.center().x();
            const qreal dy = there.center().y() - at.center().y();
            const bool across = key == Qt::Key_Left || key == Qt::Key_Right;
            if (across ? std::abs(dy) > at.height() / 2 : std::abs(dx) > at.width() / 2) continue;
            const qreal along = across ? dx : dy;
            if ((key == Qt::Key_Left || key == Qt::Key_Up) ? along >= 0 : along <= 0) continue;
            if (!best || std::abs(along) < bestDistance) {
                best = item;
                bestDistance = std::abs(along);
            }
        }
        return best;
    };
    for (std::size_t i = 0; i < queue.size(); ++i) {
        QQuickItem* from = queue[i];
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_Up}) {
            QQuickItem* next = neighbour(from, key);
            if (!next || has(stops, next) || has(parts, next)) continue;
            focusByTab(from);
            QTest::keyClick(window, key);
            if (stopOf(window->activeFocusItem(), expected) != next) continue;
            check(window->activeFocusItem());
            parts.push_back(next);
            queue.push_back(next);
        }
    }
    return parts;
}

}  // namespace

std::string describe(const QQuickItem* item) {
    if (!item) return "(nothing)";
    if (!item->objectName().isEmpty()) {
        const QString file = placeOf(item);
        return (item->objectName() + (file.isEmpty() ? QString() : QStringLiteral(" in ") + file)).toStdString();
    }
    QString kind = QString::fromLatin1(item->metaObject()->className());
    kind.remove(QRegularExpression(QStringLiteral("_QMLTYPE_\\d+$|_QML_\\d+$")));
    QString words;
    for (const char* name : {"text", "toolTip", "title", "placeholderText", "label", "name"}) {
        const QVariant value = item->property(name);
        if (value.isValid() && !value.toString().isEmpty()) {
            words = value.toString();
            break;
        }
    }
    QString text = kind;
    if (!words.isEmpty()) text += QStringLiteral(" \"") + words.left(40) + QStringLiteral("\"");
    const QString file = placeOf(item);
    if (!file.isEmpty()) text += QStringLiteral(" in ") + file;
    return text.toStdString();
}

QQuickItem* topLayer(QQuickWindow* window) {
    QQuickItem* content = window->contentItem();
    QQuickItem* popup = nullptr;
    if (QQuickItem* overlay = overlayOf(window)) {
        QList<QQuickItem*> items = overlay->childItems();
        std::stable_sort(items.begin(), items.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
        for (QQuickItem* item : items) {
            if (!item->inherits("QQuickPopupItem") || !item->isVisible()) continue;
            QObject* owner = item->parent();
            if (!owner || owner->inherits("QQuickToolTip")) continue;
            if (!owner->property("opened").toBool()) continue;
            if (!owner->property("modal").toBool() && !owner->property("focus").toBool()) continue;
            popup = item;
        }
    }
    QQuickItem* sheet = nullptr;
    // A trap in a popup counts with its popup, once that stands open.
    QQuickItem* overlay = overlayOf(window);
    std::function<void(QQuickItem*)> findTrap = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        if (item == overlay && !popup) return;
        if (item->inherits("QQuickPopupItem") && !(popup && inside(popup, item))) return;
        if (QByteArray(item->metaObject()->className()) == "kit::FocusTrap") {
            bool acting = false;
            QMetaObject::invokeMethod(item, "isActing", Q_RETURN_ARG(bool, acting));
            if (acting) sheet = item->property("target").value<QQuickItem*>();
        }
        for (QQuickItem* child : item->childItems()) findTrap(child);
    };
    findTrap(content);
    if (popup && (!sheet || !inside(sheet, popup))) return popup;
    // Something drawn over the page without a trap of its own is a layer all the same, and
    // so is one drawn over the sheet.
    QQuickItem* layer = sheet ? sheet : content;
    if (QQuickItem* cover = coverIn(content); cover && sheet && !inside(sheet, cover) && drawnOver(cover, sheet))
        layer = cover;
    for (int depth = 0; depth < 4; ++depth) {
        QQuickItem* cover = coverIn(layer);
        if (!cover || cover == layer) break;
        layer = cover;
    }
    return layer;
}

bool isSheet(QQuickWindow* window, QQuickItem* layer) { return layer && layer != window->contentItem(); }

std::vector<QQuickItem*> actingControls(QQuickItem* layer) {
    std::vector<QQuickItem*> out;
    if (!layer || !layer->window()) return out;
    QQuickItem* skip = layer == layer->window()->contentItem() ? overlayOf(layer->window()) : nullptr;
    collect(layer, layer, skip, out);
    return out;
}

std::vector<QQuickItem*> mouseOnly(QQuickItem* layer) {
    std::vector<QQuickItem*> out;
    if (!layer || !layer->window()) return out;
    collectMouseOnly(layer, layer, layer == layer->window()->contentItem() ? overlayOf(layer->window()) : nullptr, out);
    return out;
}

QSet<QString> screenFiles(QQuickItem* layer) {
    QSet<QString> all;
    if (!layer || !layer->window()) return all;
    collectFiles(layer, layer == layer->window()->contentItem() ? overlayOf(layer->window()) : nullptr, all);
    static const QRegularExpression screen(QStringLiteral("(Screen|Page|Sheet|Dialog|Pane)\\.qml$"));
    QSet<QString> out;
    for (const QString& file : all)
        if (screen.match(file).hasMatch()) out.insert(file);
    return out;
}

FocusWalk walkTopLayer(QQuickWindow* window) {
    FocusWalk walk;
    QQuickItem* layer = topLayer(window);
    // What acts may change while the walk goes (a sync button disabled until its sync ends):
    // a stop that acts by the time Tab reaches it counts, one that stopped acting is not missed.
    std::vector<QQuickItem*> expected = actingControls(layer);
    const std::vector<QQuickItem*> actedAtStart = expected;
    collectFiles(layer, layer == window->contentItem() ? overlayOf(window) : nullptr, walk.files, true);
    const std::string where = isSheet(window, layer) ? describe(layer) : std::string("the window");
    std::set<std::string> said;
    auto fault = [&](const std::string& text) {
        if (said.insert(text).second) walk.faults.push_back(where + ": " + text);
    };

    QQuickItem* first = firstStop(layer);
    if (!first) {
        if (!expected.empty()) fault("Tab reaches nothing, yet " + describe(expected.front()) + " acts");
        return walk;
    }
    focusByTab(first);
    QCoreApplication::processEvents();

    // Every item that takes the focus on the way, so that one hiding once reached is seen,
    // also when something moves the focus on from it at once.
    std::vector<QPointer<QQuickItem>> reached;
    std::set<QQuickItem*> hid;
    const QMetaObject::Connection watch =
        QObject::connect(window, &QQuickWindow::activeFocusItemChanged, window, [&] {
            if (!reached.empty() && reached.back() && !reached.back()->isVisible() && acts(reached.back()))
                hid.insert(reached.back().data());
            reached.emplace_back(window->activeFocusItem());
        });

    auto check = [&](QQuickItem* focused) {
        QQuickItem* stop = stopOf(focused, expected);
        if (!has(expected, stop)) {
            std::vector<QQuickItem*> now = actingControls(layer);
            if (!has(now, stopOf(focused, now))) {
                fault("Tab stops at " + describe(stop) + ", which is not a control shown that acts");
                return stop;
            }
            expected = std::move(now);
            stop = stopOf(focused, expected);
        }
        QQuickItem* mark = shownMark(window->contentItem(), stop);
        if (!mark) mark = shownMark(window->contentItem(), focused);
        if (!isField(focused) && !mark) fault("no focus mark on " + describe(stop));
        if (!isButton(stop) && !takesKeysByNature(stop) && !handlesEnterOrSpace(stop) && !handlesEnterOrSpace(focused))
            fault("neither Enter nor Space activates " + describe(stop));
        // A scrolling area may move to it on the next frames.
        std::string away = outOfView(stop, mark, layer, expected);
        if (!away.empty()) {
            waitUntil([&] { return (away = outOfView(stop, mark, layer, expected)).empty(); }, 1s);
            if (!away.empty()) fault(away);
        }
        return stop;
    };
    // Stops that hid as a key reached them (a Done button shown only while a field has the keys).
    auto hidden = [&](const char* key) {
        for (const auto& item : reached)
            if (item && item->window() == window && (!item->isVisible() || hid.count(item.data())) && acts(item))
                fault(describe(item) + " hides when " + key + " reaches it");
        reached.clear();
        hid.clear();
    };

    const std::size_t limit = expected.size() * 2 + 8;
    std::vector<QQuickItem*> forward{check(window->activeFocusItem() ? window->activeFocusItem() : first)};
    QQuickItem* firstFocused = window->activeFocusItem();
    reached.clear();
    auto round = [&](bool ahead, std::vector<QQuickItem*>& seen) {
        QQuickItem* last = firstFocused;
        for (std::size_t i = 0; i < limit; ++i) {
            if (ahead)
                QTest::keyClick(window, Qt::Key_Tab);
            else
                QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
            const char* key = ahead ? "Tab" : "Shift+Tab";
            hidden(key);
            QQuickItem* now = window->activeFocusItem();
            if (!now) {
                fault(std::string(key) + " after " + describe(last) + " loses the focus");
                return;
            }
            if (!inside(now, layer)) {
                fault(std::string(key) + " after " + describe(last) + " leaves for " + describe(now));
                return;
            }
            // Back at the first: the round is whole (a layer of one stop comes back at once).
            if (now == firstFocused) return;
            if (now == last) {
                fault(std::string(key) + " stays on " + describe(now));
                return;
            }
            QQuickItem* stop = ahead ? check(now) : stopOf(now, expected);
            if (!ahead && !has(expected, stop) && !has(actingControls(layer), stop)) {
                fault("Shift+Tab after " + describe(last) + " rests on " + describe(now) +
                      ", which is not a control shown that acts");
                return;
            }
            if (has(seen, stop) && stop != stopOf(last, expected)) {
                fault(std::string(key) + " goes round without coming back to " + describe(firstFocused));
                return;
            }
            if (!has(seen, stop)) seen.push_back(stop);
            last = now;
        }
        fault(std::string(ahead ? "Tab" : "Shift+Tab") + " never comes back to " + describe(firstFocused));
    };
    round(true, forward);
    std::vector<QQuickItem*> backward{forward.front()};
    if (firstFocused && window->activeFocusItem() == firstFocused) round(false, backward);
    QObject::disconnect(watch);
    keepLive(window, expected);
    keepLive(window, forward);
    std::vector<QQuickItem*> parts = compositeParts(window, expected, forward, check);
    for (auto* list : {&expected, &forward, &backward, &parts}) keepLive(window, *list);
    const std::vector<QQuickItem*> stillActing = actingControls(layer);
    for (QQuickItem* item : expected) {
        if (has(parts, item) || !has(stillActing, item)) continue;
        if (!has(forward, item))
            fault("Tab never reaches " + describe(item));
        else if (!has(backward, item))
            fault("Shift+Tab never reaches " + describe(item));
    }
    // Reading order, from the first stop round to the last. A last stop that began to act
    // only during the walk (a sync button enabled once its sync ended) may be the one before
    // the first, which Tab came round to: it is in order before the first or after the one
    // before it.
    const std::size_t count = forward.size();
    const bool lateLast = count > 2 && forward.back() && forward.front() && !has(actedAtStart, forward.back()) &&
                          !againstReading(forward.back(), forward.front());
    for (std::size_t i = 1; i < (lateLast ? count - 1 : count); ++i)
        if (forward[i - 1] && forward[i] && againstReading(forward[i - 1], forward[i]))
            fault("Tab goes from " + describe(forward[i - 1]) + " to " + describe(forward[i]) + ", " + kAgainstReading);
    // A group is entered on its chosen part; a month's days are one stop.
    std::map<QQuickItem*, int> daysStopped;
    for (QQuickItem* stop : forward) {
        if (!stop) continue;
        if (QQuickItem* month = monthOf(stop)) ++daysStopped[month];
        if (chosen(stop)) continue;
        for (QQuickItem* part : parts)
            if (part->parentItem() == stop->parentItem() && chosen(part))
                fault("Tab enters the group of " + describe(stop) + " there, not on its chosen part " + describe(part));
    }
    for (const auto& [month, count] : daysStopped)
        if (count > 1)
            fault("Tab stops at " + std::to_string(count) + " days of " + describe(month) +
                  ": a month's days are one stop, the arrows move through them");
    for (QQuickItem* item : mouseOnly(layer)) fault("only the mouse reaches " + describe(item));
    for (QQuickItem* item : forward) walk.stops.emplace_back(item);
    return walk;
}

std::vector<std::string> focusShown(QQuickWindow* window, const std::string& opener) {
    QQuickItem* layer = topLayer(window);
    QQuickItem* focused = window->activeFocusItem();
    const std::vector<QQuickItem*> controls = actingControls(layer);
    QQuickItem* stop = focused ? stopOf(focused, controls) : nullptr;
    auto marked = [&] {
        return isField(focused) || markShown(window->contentItem(), stop) || markShown(window->contentItem(), focused);
    };
    auto right = [&] {
        focused = window->activeFocusItem();
        stop = focused ? stopOf(focused, controls) : nullptr;
        return stop && has(controls, stop) && (opener.empty() || describe(stop) == opener) && marked();
    };
    // The focus may come back on the next turn of the event loop (a popup's closing).
    if (right() || waitUntil(right, 1s)) return {};
    if (!stop || !has(controls, stop))
        return {"the focus rests on " + describe(focused) + ", not on a control shown" +
                (opener.empty() ? std::string() : ": its opener is " + opener)};
    if (!opener.empty() && describe(stop) != opener)
        return {"the focus goes to " + describe(stop) + ", not back to its opener " + opener};
    return {"the focus goes to " + describe(stop) + " without its mark"};
}

std::vector<std::string> escapeCloses(QQuickWindow* window, const QQuickItem* opener) {
    QQuickItem* layer = topLayer(window);
    if (!isSheet(window, layer)) return {};
    const std::string name = describe(layer);
    QPointer<QQuickItem> open(layer);
    const std::string openerName = opener ? describe(opener) : std::string();
    // From the control the walk ended on, else the first.
    QQuickItem* focused = window->activeFocusItem();
    if (!focused || !inside(focused, layer)) {
        if (QQuickItem* first = firstStop(layer)) focusByTab(first);
    }
    QTest::keyClick(window, Qt::Key_Escape);
    const bool closed = waitUntil([&] { return !open || !open->isVisible() || topLayer(window) != open.data(); }, 3s);
    if (!closed) return {name + ": Escape does not close it"};
    // A popup goes on fading out once it no longer counts as open; what it leaves is judged
    // once it has gone, however slowly its exit runs on a busy machine.
    waitUntil([&] { return !open || !open->isVisible() || !open->inherits("QQuickPopupItem"); }, 5s);
    if (!opener) return {};
    std::vector<std::string> out;
    for (const auto& fault : focusShown(window, openerName)) out.push_back(name + ": after Escape " + fault);
    return out;
}

namespace {

// Waits until the top layer and the focus stay where they are for a few turns.
void atRest(QQuickWindow* window) {
    QRectF last;
    QQuickItem* lastFocus = nullptr;
    int still = 0;
    QElapsedTimer clock;
    clock.start();
    waitUntil(
        [&] {
            QQuickItem* layer = topLayer(window);
            QQuickItem* focus = window->activeFocusItem();
            QRectF now = layer ? sceneRect(layer) : QRectF();
            for (QQuickItem* child : layer ? layer->childItems() : QList<QQuickItem*>())
                now = now.united(QRectF(sceneRect(child).topLeft(), QSizeF(1, 1)));
            still = now == last && focus == lastFocus ? still + 1 : 0;
            last = now;
            lastFocus = focus;
            return still >= 5 && clock.elapsed() > 400;
        },
        5s);
}

}  // namespace

std::vector<std::string> keysWhileOpening(QQuickWindow* window, QQuickItem* opener) {
    QPointer<QQuickItem> from(opener);
    QQuickItem* below = topLayer(window);
    auto open = [&] {
        if (!from) return false;
        focusByTab(from);
        QTest::keyClick(window, Qt::Key_Return);
        return true;
    };
    auto close = [&] {
        for (int i = 0; i < 3 && topLayer(window) != below && isSheet(window, topLayer(window)); ++i) {
            QTest::keyClick(window, Qt::Key_Escape);
            atRest(window);
        }
    };
    if (!open()) return {};
    QTest::keyClick(window, Qt::Key_Tab);
    atRest(window);
    QQuickItem* layer = topLayer(window);
    if (layer == below || !isSheet(window, layer)) {
        close();
        return {};
    }
    const std::string name = describe(layer);
    const std::string early = describe(window->activeFocusItem());
    close();
    if (!open()) return {};
    atRest(window);
    QTest::keyClick(window, Qt::Key_Tab);
    atRest(window);
    const std::string late = describe(window->activeFocusItem());
    close();
    if (early == late) return {};
    return {name + ": a Tab pressed as it opens goes to " + early + "; once it stands open, Tab goes to " + late};
}

ScreenCrawl::ScreenCrawl(QQuickWindow* window, Options options) : _window(window), _options(std::move(options)) {}

void ScreenCrawl::settleShort() {
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() > 250; }, 2s);
}

// A sheet by what it shows: the same sheet opened again has the same key.
static std::string layerKey(QQuickItem* layer) {
    QStringList shows = screenFiles(layer).values();
    shows.sort();
    return shows.join(',').toStdString() + " " + describe(layer);
}

// Lets what loads on its own (an app's pane and its first page) come in: waits until the
// screens shown stay the same for a while, or a few seconds at most.
void ScreenCrawl::settleScreens() {
    QSet<QString> last = screenFiles(_window->contentItem());
    int same = 0;
    for (int i = 0; i < 20 && same < 3; ++i) {
        settleShort();
        const QSet<QString> now = screenFiles(_window->contentItem());
        same = now == last ? same + 1 : 0;
        last = now;
    }
}

// The kinds of controls a layer shows: a sheet that shows other kinds after a press (a
// picker's time after its day) is a step of its own, walked again.
static std::string controlKinds(QQuickItem* layer) {
    std::set<std::string> kinds;
    for (QQuickItem* control : actingControls(layer)) {
        QString kind = QString::fromLatin1(control->metaObject()->className());
        kind.remove(QRegularExpression(QStringLiteral("_QMLTYPE_\\d+$|_QML_\\d+$")));
        kinds.insert(kind.toStdString());
    }
    std::string out;
    for (const auto& kind : kinds) out += kind + ",";
    return out;
}

void ScreenCrawl::add(const std::string& where, const std::vector<std::string>& found) {
    for (const auto& text : found) faults.push_back(where + ": " + text);
}

void ScreenCrawl::walk(const std::string& where) {
    FocusWalk walk = walkTopLayer(_window);
    for (const auto& text : walk.faults) {
        const bool declared =
            text.find(kAgainstReading) != std::string::npos &&
            std::any_of(_options.declaredOrders.begin(), _options.declaredOrders.end(),
                        [&](const auto& order) { return !order.second.empty() && text.find(order.first) != std::string::npos; });
        if (!declared) faults.push_back(where + ": " + text);
    }
    files.unite(walk.files);
}

void ScreenCrawl::closeSheets() {
    // What Escape leaves open goes the hard way: the sheet's own fault is already counted.
    for (int i = 0; i < 4 && isSheet(_window, topLayer(_window)); ++i) {
        QTest::keyClick(_window, Qt::Key_Escape);
        settleShort();
    }
}

QQuickItem* ScreenCrawl::nextControl(QQuickItem* layer, std::set<std::string>& pressed) const {
    for (QQuickItem* control : actingControls(layer)) {
        if (isField(control)) continue;
        const std::string name = describe(control);
        if (pressed.count(name) || !_options.pressable(name)) continue;
        pressed.insert(name);
        return control;
    }
    return nullptr;
}

QQuickItem* ScreenCrawl::controlNamed(QQuickItem* layer, const std::string& name) const {
    for (QQuickItem* control : actingControls(layer))
        if (describe(control) == name) return control;
    return nullptr;
}

void ScreenCrawl::press(QQuickItem* control) {
    focusByTab(control);
    QTest::keyClick(_window, Qt::Key_Return);
    settleShort();
}

// Back at the root with nothing open over it (as far as `toRoot` brings it back), then
// presses the controls of `path` in turn.
bool ScreenCrawl::reopen(const Path& path) {
    closeSheets();
    if (screenFiles(_window->contentItem()) != _rootFiles) {
        _toRoot();
        settleScreens();
    }
    for (const auto& name : path) {
        QQuickItem* control = controlNamed(topLayer(_window), name);
        if (!control) return false;
        press(control);
    }
    return true;
}

void ScreenCrawl::crawl(const std::string& where, const std::function<void()>& toRoot) {
    _toRoot = toRoot;
    closeSheets();
    _toRoot();
    settleScreens();
    _rootFiles = screenFiles(_window->contentItem());
    if (_seen.insert(where).second) walk(where);
    std::set<std::string> pressed;
    for (int presses = 0; presses < _options.pressesPerRoot; ++presses) {
        reopen({});
        QQuickItem* control = nextControl(topLayer(_window), pressed);
        if (!control) break;
        const std::string name = describe(control);
        QQuickItem* layer = topLayer(_window);
        const QSet<QString> before = screenFiles(_window->contentItem());
        const std::string key = isSheet(_window, layer) ? layerKey(layer) : std::string();
        press(control);
        opened(where, {name}, before, layer, true, false, key);
    }
    closeSheets();
}

void ScreenCrawl::opened(const std::string& where, const Path& path, const QSet<QString>& before,
                         QQuickItem* beforeLayer, bool deeper, bool sheetsOnly, const std::string& beforeKey) {
    QQuickItem* layer = topLayer(_window);
    // What a press opens may come a moment later (a sheet loaded on demand, an answer read
    // first): while the focus rests nowhere, the layers settle before they are judged.
    if (layer == beforeLayer && !focusShown(_window).empty()) {
        atRest(_window);
        layer = topLayer(_window);
    }
    const std::string pressedName = path.back();
    if (isSheet(_window, layer) && layer != beforeLayer) {
        const std::string name = where + " > " + describe(layer);
        const std::string key = layerKey(layer);
        if (!_seen.insert(key).second) return;
        // Opened by Enter: the keys are in it, on a control that shows them.
        add(name + " opened by " + pressedName, focusShown(_window));
        walk(name);
        _seen.insert(key + controlKinds(layer));
        auto there = [this, key] {
            QQuickItem* top = topLayer(_window);
            return isSheet(_window, top) && layerKey(top) == key;
        };
        // A sheet opened from a page is pressed through; one opened from a sheet a little.
        const int presses = deeper ? _options.pressesPerLayer : !beforeKey.empty() && path.size() < 4 ? 3 : 0;
        if (presses > 0) {
            descend(name, path, there, presses, beforeKey);
            if (!there() && (!reopen(path) || !there())) return;
        }
        add(where, escapeCloses(_window));
        settleShort();
        // The focus is back on the opener with its mark; then a Tab pressed straight after
        // opening it again goes where one pressed later goes.
        if (QQuickItem* opener = controlNamed(topLayer(_window), pressedName)) {
            add(name + " closed by Escape", focusShown(_window, pressedName));
            add(where, keysWhileOpening(_window, opener));
        } else {
            add(name + " closed by Escape", focusShown(_window));
        }
        settleShort();
        return;
    }
    const QSet<QString> now = screenFiles(_window->contentItem());
    QSet<QString> added = now;
    added.subtract(before);
    if (now == before && layer == beforeLayer) {
        // The key acted on the screen it is on (a row ticked or removed, the focus moved to
        // another control): the focus stays where the user sees it.
        add(where + " after Enter on " + pressedName, focusShown(_window));
        return;
    }
    if (added.isEmpty() || isSheet(_window, layer)) return;
    QStringList names = added.values();
    names.sort();
    const std::string name = where + " > " + names.join(',').toStdString();
    if (!_seen.insert(names.join(',').toStdString()).second) return;
    walk(name);
    if (deeper && !sheetsOnly)
        descend(name, path, [this, added] {
            return !isSheet(_window, topLayer(_window)) && screenFiles(_window->contentItem()).contains(added);
        }, _options.pressesPerLayer, {});
}

void ScreenCrawl::descend(const std::string& where, const Path& path, const std::function<bool()>& there,
                          int budget, const std::string& belowKey) {
    std::set<std::string> pressed;
    for (int presses = 0; presses < budget; ++presses) {
        if (!there() && (!reopen(path) || !there())) return;
        QQuickItem* layer = topLayer(_window);
        QQuickItem* control = nextControl(layer, pressed);
        if (!control) return;
        Path deeper = path;
        deeper.push_back(describe(control));
        const QSet<QString> before = screenFiles(_window->contentItem());
        const bool sheet = isSheet(_window, layer);
        QPointer<QQuickItem> was(layer);
        const std::string key = sheet ? layerKey(layer) : std::string();
        press(control);
        QQuickItem* top = topLayer(_window);
        const bool below = belowKey.empty() ? !isSheet(_window, top) : isSheet(_window, top) && layerKey(top) == belowKey;
        if (sheet && (!was || !was->isVisible() || top != was) && below &&
            screenFiles(_window->contentItem()) == before) {
            // The press closed the sheet (its answer, its Cancel): the focus is back on its opener.
            add(where + " after Enter on " + deeper.back(), focusShown(_window, path.back()));
            continue;
        }
        // A page's menu or sheet is pressed through as well, one level more.
        opened(where, deeper, before, layer, !sheet, true, key);
        // The same sheet showing other controls after the press: walked as a step of its own.
        if (sheet && there() && _seen.insert(key + controlKinds(topLayer(_window))).second)
            walk(where + " after " + deeper.back());
        // A sheet opened over this layer goes; the layer itself stays for the next press.
        top = topLayer(_window);
        if (isSheet(_window, top) && top != layer) {
            QTest::keyClick(_window, Qt::Key_Escape);
            settleShort();
        }
    }
}

}  // namespace testkit
