#pragma once
// The keyboard walk every screen is held to. On the top-most open layer of a window (the
// open popup or sheet that holds the keyboard, else the whole window):
// - from its first control, Tab and Shift+Tab visit every visible, enabled control that
//   acts (buttons, fields, choices, and rows or cards made focusable) and only controls of
//   that layer, coming round to the first again; a group whose parts lie side by side
//   (a segmented choice, a month's days) may be one Tab stop when the arrows move the focus
//   from it to each of its other parts, which then keep the rules below as stops do; a
//   button that never takes the focus inside a stop whose Enter or Space acts for it (a
//   row's check box) is reached through that stop;
// - nothing there acts on a click alone (a MouseArea whose click is handled, with no
//   control the keyboard reaches around it);
// - each shows the kit's focus mark while focused (a field shows its caret instead);
// - Enter or Space activates each: a button through the kit's key rules, a field or choice
//   by nature, any other stop by its own key handler;
// - Escape from a control of an open sheet closes it.
// A screen passes when the walk lists no faults.

#include <functional>
#include <set>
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
    // The QML files whose items the walked layer showed, by their place in their module:
    // "Zavrik/Notes/features/NotesScreen.qml".
    QSet<QString> files;
};

// The layer the keyboard belongs to now: the top open popup that takes the focus, else the
// sheet whose kit FocusTrap acts, else the window's content item.
QQuickItem* topLayer(QQuickWindow* window);
// Whether `layer` is a sheet or popup rather than the window's content.
bool isSheet(QQuickWindow* window, QQuickItem* layer);

// The controls of `layer` that act and so must be reached by Tab.
std::vector<QQuickItem*> actingControls(QQuickItem* layer);

// Items of `layer` that act on a click but that no control the keyboard reaches holds: a
// MouseArea whose click is handled, with no focusable control around it (a barrier that
// covers the whole layer is the sheet's Escape, not counted).
std::vector<QQuickItem*> mouseOnly(QQuickItem* layer);

// Walks the top-most layer of `window` by Tab and Shift+Tab and checks each stop.
FocusWalk walkTopLayer(QQuickWindow* window);

// Presses Escape on a control of the open sheet and answers a fault when it stays open.
std::vector<std::string> escapeCloses(QQuickWindow* window);

// A readable name of a control: its key, else its kind, text and file.
std::string describe(const QQuickItem* item);

// The screen files the layer shows: names ending in Screen, Page, Sheet, Dialog or Pane.
QSet<QString> screenFiles(QQuickItem* layer);

// Presses its way through the screens under a root: walks the root, presses each of its
// controls with Enter in turn, and walks what opens (a sheet, a dialog, another page); on a
// layer seen for the first time it goes one level deeper, pressing that layer's controls and
// walking what they open (and, on a page, pressing through what its controls open). Each
// layer is walked once; sheets are closed with Escape.
class ScreenCrawl {
public:
    struct Options {
        // Whether a control (by describe()) may be pressed: some leave the program or sign out.
        std::function<bool(const std::string&)> pressable = [](const std::string&) { return true; };
        int pressesPerRoot = 40;
        int pressesPerLayer = 14;
    };

    ScreenCrawl(QQuickWindow* window, Options options);

    // Walks the top-most layer as it stands, under the name `where`.
    void walk(const std::string& where);
    // Brings the root up with `toRoot`, then crawls under it.
    void crawl(const std::string& where, const std::function<void()>& toRoot);

    // "where: fault", one a line.
    std::vector<std::string> faults;
    // The QML files (places in their modules) shown on the layers walked.
    QSet<QString> files;

private:
    using Path = std::vector<std::string>;
    void opened(const std::string& where, const Path& path, const QSet<QString>& before, QQuickItem* beforeLayer,
                bool deeper, bool sheetsOnly = false);
    void descend(const std::string& where, const Path& path, const std::function<bool()>& there);
    bool reopen(const Path& path);
    void closeSheets();
    QQuickItem* nextControl(QQuickItem* layer, std::set<std::string>& pressed) const;
    QQuickItem* controlNamed(QQuickItem* layer, const std::string& name) const;
    void press(QQuickItem* control);
    void settleShort();
    void settleScreens();

    QQuickWindow* _window;
    Options _options;
    std::function<void()> _toRoot;
    QSet<QString> _rootFiles;
    std::set<std::string> _seen;
};

}  // namespace testkit
