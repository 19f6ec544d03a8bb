#pragma once
// Loads a QML file offscreen with given context objects and initial properties.
// Any QML warning or error while the harness lives fails the current test.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace testkit {

class QmlHarness {
public:
    QmlHarness();
    ~QmlHarness();
    QmlHarness(const QmlHarness&) = delete;
    QmlHarness& operator=(const QmlHarness&) = delete;

    QQmlEngine& engine() { return *_engine; }

    // Objects visible to the file by name (set before load).
    void setContextObject(const QString& name, QObject* object);

    // Loads `url` (qrc:/ or file:); an Item root is placed in a window of `size`.
    // Answers false (and records a failure) when the file does not load.
    bool load(const QUrl& url, const QVariantMap& initialProperties = {}, QSize size = {1280, 720});

    QObject* root() const { return _root; }
    QQuickWindow* window() const { return _window; }

    // The item whose objectName is `name`, searched in the whole tree; null when absent.
    QQuickItem* item(const QString& name) const;
    QObject* object(const QString& name) const;
    // Only items that are shown, and where subtrees are hidden, not below them: pages
    // kept behind other tabs hold items of the same names.
    std::vector<QQuickItem*> shownItems(const QString& name) const;
    QQuickItem* shownItem(const QString& name) const;

    // Messages recorded so far (warnings and errors of the QML engine).
    const QStringList& messages() const { return _messages; }

    // Saves a picture of the window.
    bool savePng(const QString& path) const;

private:
    void record(const QString& message);

    std::unique_ptr<QQmlEngine> _engine;
    QObject* _root = nullptr;
    QQuickWindow* _window = nullptr;
    std::unique_ptr<QQuickWindow> _ownedWindow;
    QStringList _messages;
    QtMessageHandler _previousHandler = nullptr;
};

// Saves a picture of any window; answers whether the file was written.
bool saveWindowPng(QQuickWindow* window, const QString& path);

// Waits frame by frame until the item `find` gives stops moving: a layout places a row one
// frame after it shows, and a menu or sheet moves its items while it opens; a click taken
// before that lands beside them. Gives the item, or null when it went.
QQuickItem* waitAtRest(QQuickWindow* window, const std::function<QQuickItem*()>& find);

// The text colour a control draws with, read from its content item ("color").
QColor inkOf(const QQuickItem* control);
// The contrast ratio of two colours as accessibility guidelines define it: 1 (none) to 21.
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace testkit
