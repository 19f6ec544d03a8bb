#include "testkit/focus_walk.h"

#include <algorithm>
#include <cmath>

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

void collect(QQuickItem* item, QQuickItem* layer, QQuickItem* skip, std::vector<QQuickItem*>& out) {
    if (!item->isVisible() || !item->isEnabled() || item->opacity() <= 0.0 || item == skip) return;
    if (item != layer && item->width() > 0 && item->height() > 0 && acts(item) && !reachedThroughStop(item, layer) &&
        onScreen(item, layer))
        out.push_back(item);
    for (QQuickItem* child : item->childItems()) collect(child, layer, skip, out);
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

bool markShown(QQuickItem* root, const QQuickItem* control) {
    if (!root->isVisible() || root->opacity() <= 0.0) return false;
    if (isMark(root) && root->property("control").value<QQuickItem*>() == control && root->width() > 0) return true;
    for (QQuickItem* child : root->childItems())
        if (markShown(child, control)) return true;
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
            from->forceActiveFocus(Qt::TabFocusReason);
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
    std::function<void(QQuickItem*)> findTrap = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        if (QByteArray(item->metaObject()->className()) == "kit::FocusTrap") {
            bool acting = false;
            QMetaObject::invokeMethod(item, "isActing", Q_RETURN_ARG(bool, acting));
            if (acting) sheet = item->property("target").value<QQuickItem*>();
        }
        for (QQuickItem* child : item->childItems()) findTrap(child);
    };
    findTrap(content);
    if (popup && (!sheet || !inside(sheet, popup))) return popup;
    return sheet ? sheet : content;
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
    collectFiles(layer, layer == window->contentItem() ? overlayOf(window) : nullptr, walk.files, true);
    const std::string where = isSheet(window, layer) ? describe(layer) : std::string("the window");
    auto fault = [&](const std::string& text) { walk.faults.push_back(where + ": " + text); };

    QQuickItem* first = firstStop(layer);
    if (!first) {
        if (!expected.empty()) fault("Tab reaches nothing, yet " + describe(expected.front()) + " acts");
        return walk;
    }
    first->forceActiveFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();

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
        if (!isField(focused) && !markShown(window->contentItem(), stop) && !markShown(window->contentItem(), focused))
            fault("no focus mark on " + describe(stop));
        if (!isButton(stop) && !takesKeysByNature(stop) && !handlesEnterOrSpace(stop) && !handlesEnterOrSpace(focused))
            fault("neither Enter nor Space activates " + describe(stop));
        return stop;
    };

    const std::size_t limit = expected.size() * 2 + 8;
    std::vector<QQuickItem*> forward{check(window->activeFocusItem() ? window->activeFocusItem() : first)};
    QQuickItem* firstFocused = window->activeFocusItem();
    auto round = [&](bool ahead, std::vector<QQuickItem*>& seen) {
        QQuickItem* last = firstFocused;
        for (std::size_t i = 0; i < limit; ++i) {
            if (ahead)
                QTest::keyClick(window, Qt::Key_Tab);
            else
                QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
            QQuickItem* now = window->activeFocusItem();
            const char* key = ahead ? "Tab" : "Shift+Tab";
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
    const std::vector<QQuickItem*> parts = compositeParts(window, expected, forward, check);
    const std::vector<QQuickItem*> stillActing = actingControls(layer);
    for (QQuickItem* item : expected) {
        if (has(parts, item) || !has(stillActing, item)) continue;
        if (!has(forward, item))
            fault("Tab never reaches " + describe(item));
        else if (!has(backward, item))
            fault("Shift+Tab never reaches " + describe(item));
    }
    for (QQuickItem* item : mouseOnly(layer)) fault("only the mouse reaches " + describe(item));
    for (QQuickItem* item : forward) walk.stops.emplace_back(item);
    return walk;
}

std::vector<std::string> escapeCloses(QQuickWindow* window) {
    QQuickItem* layer = topLayer(window);
    if (!isSheet(window, layer)) return {};
    const std::string name = describe(layer);
    QPointer<QQuickItem> open(layer);
    // From the control the walk ended on, else the first.
    QQuickItem* focused = window->activeFocusItem();
    if (!focused || !inside(focused, layer)) {
        if (QQuickItem* first = firstStop(layer)) first->forceActiveFocus(Qt::TabFocusReason);
    }
    QTest::keyClick(window, Qt::Key_Escape);
    const bool closed = waitUntil([&] { return !open || !open->isVisible() || topLayer(window) != open.data(); }, 3s);
    if (!closed) return {name + ": Escape does not close it"};
    return {};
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

void ScreenCrawl::walk(const std::string& where) {
    FocusWalk walk = walkTopLayer(_window);
    for (const auto& text : walk.faults) faults.push_back(where + ": " + text);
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
    control->forceActiveFocus(Qt::TabFocusReason);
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
        press(control);
        opened(where, {name}, before, layer, true);
    }
    closeSheets();
}

void ScreenCrawl::opened(const std::string& where, const Path& path, const QSet<QString>& before,
                         QQuickItem* beforeLayer, bool deeper, bool sheetsOnly) {
    QQuickItem* layer = topLayer(_window);
    if (isSheet(_window, layer) && layer != beforeLayer) {
        const std::string name = where + " > " + describe(layer);
        const std::string key = layerKey(layer);
        if (!_seen.insert(key).second) return;
        walk(name);
        if (deeper) {
            auto there = [this, key] {
                QQuickItem* top = topLayer(_window);
                return isSheet(_window, top) && layerKey(top) == key;
            };
            descend(name, path, there);
            if (!there() && (!reopen(path) || !there())) return;
        }
        for (const auto& text : escapeCloses(_window)) faults.push_back(where + ": " + text);
        settleShort();
        return;
    }
    const QSet<QString> now = screenFiles(_window->contentItem());
    QSet<QString> added = now;
    added.subtract(before);
    if (added.isEmpty() || isSheet(_window, layer)) return;
    QStringList names = added.values();
    names.sort();
    const std::string name = where + " > " + names.join(',').toStdString();
    if (!_seen.insert(names.join(',').toStdString()).second) return;
    walk(name);
    if (deeper && !sheetsOnly)
        descend(name, path, [this, added] {
            return !isSheet(_window, topLayer(_window)) && screenFiles(_window->contentItem()).contains(added);
        });
}

void ScreenCrawl::descend(const std::string& where, const Path& path, const std::function<bool()>& there) {
    std::set<std::string> pressed;
    for (int presses = 0; presses < _options.pressesPerLayer; ++presses) {
        if (!there() && (!reopen(path) || !there())) return;
        QQuickItem* layer = topLayer(_window);
        QQuickItem* control = nextControl(layer, pressed);
        if (!control) return;
        Path deeper = path;
        deeper.push_back(describe(control));
        const QSet<QString> before = screenFiles(_window->contentItem());
        press(control);
        // A page's menu or sheet is pressed through as well, one level more.
        opened(where, deeper, before, layer, !isSheet(_window, layer), true);
        // A sheet opened over this layer goes; the layer itself stays for the next press.
        QQuickItem* top = topLayer(_window);
        if (isSheet(_window, top) && top != layer) {
            QTest::keyClick(_window, Qt::Key_Escape);
            settleShort();
        }
    }
}

}  // namespace testkit
