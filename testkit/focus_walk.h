#pragma once
// The keyboard walk every screen is held to. On the top-most open layer of a window (the
// open popup or sheet that holds the keyboard, else the whole window):
// - from its first control, Tab and Shift+Tab visit every visible, enabled control that
//   acts (buttons, fields, choices, and rows or cards made focusable) and only controls of
//   that layer, coming round to the first again;
// - each shows the kit's focus mark while focused (a field shows its caret instead);
// - Enter or Space activates each: a button through the kit's key rules, a field or choice
//   by nature, any other stop by its own key handler;
// - Escape from a control of an open sheet closes it.
// A screen passes when the walk lists no faults.

#include <string>
#include <vector>

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace testkit {

struct FocusWalk {
    // Readable faults, one a line; empty when the layer passes.
    std::vector<std::string> faults;
    // The stops Tab visited, in order.
    std::vector<QPointer<QQuickItem>> stops;
    // The QML files (names) whose items the walked layer showed.
    QSet<QString> files;
};

// The layer the keyboard belongs to now: the top open popup that takes the focus, else the
// sheet whose kit FocusTrap acts, else the window's content item.
QQuickItem* topLayer(QQuickWindow* window);
// Whether `layer` is a sheet or popup rather than the window's content.
bool isSheet(QQuickWindow* window, QQuickItem* layer);

// The controls of `layer` that act and so must be reached by Tab.
std::vector<QQuickItem*> actingControls(QQuickItem* layer);

// Walks the top-most layer of `window` by Tab and Shift+Tab and checks each stop.
FocusWalk walkTopLayer(QQuickWindow* window);

// Presses Escape on a control of the open sheet and answers a fault when it stays open.
std::vector<std::string> escapeCloses(QQuickWindow* window);

// A readable name of a control: its key, else its kind, text and file.
std::string describe(const QQuickItem* item);

// The screen files the layer shows: names ending in Screen, Page, Sheet, Dialog or Pane.
QSet<QString> screenFiles(QQuickItem* layer);

}  // namespace testkit
