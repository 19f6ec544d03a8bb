/*
 * Loads a QML file into a window, finds its items by objectName and turns QML warnings into
 * GoogleTest failures. Warnings come in two ways: through the engine's warnings signal, and
 * through a process-wide message handler that acts while a harness is registered in a global.
 * Lookups work on the root and window that load() sets, and find nothing before it. The free
 * functions at the end need no harness, only a window, an item or colours.
 */
#include "testkit/qml_harness.h"

#include <QtTest/QSignalSpy>

#include <QtCore/QCoreApplication>
#include <algorithm>
#include <cmath>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <gtest/gtest.h>

namespace testkit {

namespace {
// Both globals belong to the one living harness: its constructor sets them and its destructor
// clears them, so two must not overlap.
QmlHarness* g_active = nullptr;
QtMessageHandler g_previous = nullptr;

// A message counts as QML's by its category prefix or by naming a ".qml:" position in its text.
// Debug and info messages never fail a test, and every message still goes on to the handler that
// was there before.
void captureQmlMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    const bool fromQml = category.startsWith(QLatin1String("qml")) || category.startsWith(QLatin1String("js")) ||
                         message.contains(QLatin1String(".qml:"));
    if (g_active && fromQml && type != QtDebugMsg && type != QtInfoMsg) {
        ADD_FAILURE() << "QML message: " << message.toStdString();
    }
    if (g_previous) g_previous(type, context, message);
}
}  // namespace

QmlHarness::QmlHarness() : _engine(std::make_unique<QQmlEngine>()) {
    _engine->setOutputWarningsToStandardError(false);
    QObject::connect(_engine.get(), &QQmlEngine::warnings, _engine.get(), [this](const QList<QQmlError>& errors) {
        for (const auto& e : errors) record(e.toString());
    });
    g_active = this;
    g_previous = qInstallMessageHandler(captureQmlMessages);
}

QmlHarness::~QmlHarness() {
    // The order matters: the root's bindings need the engine, so the engine goes after the root.
    // The message handler is put back last, so warnings during the teardown still fail the test.
    _ownedWindow.reset();
    delete _root;
    _root = nullptr;
    _engine.reset();
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    g_active = nullptr;
}

void QmlHarness::record(const QString& message) {
    _messages << message;
    ADD_FAILURE() << "QML warning: " << message.toStdString();
}

void QmlHarness::setContextObject(const QString& name, QObject* object) {
    _engine->rootContext()->setContextProperty(name, object);
}

bool QmlHarness::load(const QUrl& url, const QVariantMap& initialProperties, QSize size) {
    QQmlComponent component(_engine.get(), url);
    if (component.isError()) {
        for (const auto& e : component.errors()) record(e.toString());
        return false;
    }
    _root = component.createWithInitialProperties(initialProperties);
    if (!_root) {
        for (const auto& e : component.errors()) record(e.toString());
        return false;
    }
    // A window root is used as it is. A root that is neither window nor item still loads, but
    // leaves the window null, so shownItems() finds nothing.
    if (auto* window = qobject_cast<QQuickWindow*>(_root)) {
        _window = window;
    } else if (auto* item = qobject_cast<QQuickItem*>(_root)) {
        _ownedWindow = std::make_unique<QQuickWindow>();
        _window = _ownedWindow.get();
        _window->resize(size);
        // This sets only the visual parent; the root keeps no QObject owner, which is why the
        // destructor deletes it.
        item->setParentItem(_window->contentItem());
        item->setSize(QSizeF(size));
    }
    if (_window) {
        _window->show();
        QCoreApplication::processEvents();
    }
    return true;
}

QObject* QmlHarness::object(const QString& name) const {
    if (!_root) return nullptr;
    if (_root->objectName() == name) return _root;
    if (auto* found = _root->findChild<QObject*>(name)) return found;
    // Objects held by the window's content item need not be QObject children of the root, so they
    // are searched as well.
    if (_window) {
        if (auto* found = _window->contentItem()->findChild<QObject*>(name)) return found;
    }
    return nullptr;
}

std::vector<QQuickItem*> QmlHarness::shownItems(const QString& name) const {
    std::vector<QQuickItem*> out;
    if (!_window) return out;
    std::vector<QQuickItem*> pending{_window->contentItem()};
    while (!pending.empty()) {
        QQuickItem* current = pending.back();
        pending.pop_back();
        // Dropping a hidden item here drops its whole subtree, as its children are never pushed.
        if (!current->isVisible()) continue;
        if (current->objectName() == name) out.push_back(current);
        // The stack takes the last child first: siblings a and b of the same name come out as b,
        // a, and shownItem() gives b.
        for (auto* child : current->childItems()) pending.push_back(child);
    }
    return out;
}

QQuickItem* QmlHarness::shownItem(const QString& name) const {
    const auto found = shownItems(name);
    return found.empty() ? nullptr : found.front();
}

QQuickItem* QmlHarness::item(const QString& name) const {
    if (!_window) return qobject_cast<QQuickItem*>(object(name));
    // Visual children are not always QObject children; walk the item tree too.
    std::vector<QQuickItem*> pending{_window->contentItem()};
    while (!pending.empty()) {
        QQuickItem* current = pending.back();
        pending.pop_back();
        if (current->objectName() == name) return current;
        for (auto* child : current->childItems()) pending.push_back(child);
    }
    return qobject_cast<QQuickItem*>(object(name));
}

bool QmlHarness::savePng(const QString& path) const { return saveWindowPng(_window, path); }

bool saveWindowPng(QQuickWindow* window, const QString& path) {
    if (!window) return false;
    const QImage image = window->grabWindow();
    return !image.isNull() && image.save(path, "PNG");
}

// An item is at rest when two looks in a row give the same scene rectangle. It is found anew for
// each frame, since the one seen before may have been replaced or removed. After 120 frames the
// item is given even if it still moves.
QQuickItem* waitAtRest(QQuickWindow* window, const std::function<QQuickItem*()>& find) {
    QRectF last;
    for (int frame = 0; frame < 120; ++frame) {
        QQuickItem* item = find();
        if (!item) return nullptr;
        const QRectF now = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (now == last) return item;
        last = now;
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        // A still scene draws no frames, so one is asked for; the wait for it ends after a second
        // at most.
        window->update();
        swapped.wait(1000);
    }
    return find();
}

// Gives an invalid colour when the control or its content item is null.
QColor inkOf(const QQuickItem* control) {
    const auto* content = control ? control->property("contentItem").value<QQuickItem*>() : nullptr;
    return content ? content->property("color").value<QColor>() : QColor();
}

// Each channel is made linear before the weighted sum gives the luminance. The order of the
// colours does not matter: black and white give (1 + 0.05) / (0 + 0.05) = 21, equal colours give
// 1.
double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

}  // namespace testkit
