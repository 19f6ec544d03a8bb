#pragma once
// The keyboard walk every screen is held to, in the workspace frame and on its own.
//
// 1. The layer. The keys belong to the top-most open layer of a window: an open popup, a
//    sheet whose kit FocusTrap acts, or anything else drawn over a page, dimming it or
//    covering it (a page pushed as a modal form too, inside the workspace's frame as well):
//    that layer is one of its own, and Tab never leaves it for the page, the workspace's
//    header or its rail. With none open, the layer is the whole window. Escape from a
//    control of an open layer closes it.
// 2. The opener. When a layer closes (Escape, its Cancel or its answer), the focus is back
//    on the control that opened it; when an action removes the focused control (a ticked
//    task moving to "completed", a row deleted), the focus is on the nearest control of the
//    same layer. Either way it shows the mark, so the next Tab goes on from there.
// 3. In view. A focused stop lies wholly inside the window and inside every scrolling or
//    clipping area around it, its focus mark included, and under no other control: a form
//    scrolls to the stop Tab reaches.
// 4. Reading order. From its first control, Tab and Shift+Tab visit every visible, enabled
//    control that acts (buttons, fields, choices, rows or cards made focusable) and only
//    those, coming round to the first again, in reading order: top to bottom, then left to
//    right, compared as the boxes that hold two stops side by side or one above the other
//    (a rail's entries before the page beside it). A screen that needs another order
//    declares it, and its walk case says why.
//    A group whose parts lie side by side (a segmented choice) may be one Tab stop when the
//    arrows move the focus from it to each of its other parts, which keep these rules as
//    stops do; Tab enters it on its chosen (checked) part. A button that never takes the
//    focus inside a stop whose Enter or Space acts for it (a row's check box) is reached
//    through that stop.
// 5. Nothing hides or lags. A stop stays shown when Tab or Shift+Tab reaches it, and the
//    keys work while a layer opens: a Tab pressed straight after the key that opens it,
//    before any animation ends, lands where a Tab lands once it stands open.
// 6. The mark. Every control that takes the focus shows the kit's focus mark while it
//    holds it (a field shows its caret instead): one reached by Tab or the arrows, and one
//    a key's action gives the focus to (the next step of a picker).
// 7. One date picker. A month's days are one Tab stop, entered on the chosen day, and the
//    arrows move the focus through them.
// Besides: nothing acts on a click alone (a MouseArea whose click is handled with no
// control the keyboard reaches around it), and Enter or Space activates each stop (a
// button through the kit's key rules, a field or choice by nature, any other stop by its
// own key handler). A screen passes when the walk lists no faults.

#include <functional>
#include <set>
#include <utility>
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
// sheet whose kit FocusTrap acts, else what is drawn over the page (a dimmed or covering
// layer), else the window's content item.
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

// Presses Escape on a control of the open sheet and answers a fault when it stays open, or
// (given the control that opened it) when the focus is not back on that control with its
// mark.
std::vector<std::string> escapeCloses(QQuickWindow* window, const QQuickItem* opener = nullptr);

// After a key acted: a fault when the focus rests on nothing a user sees (the window, an
// item that is no control of the top layer) or on a control without its mark. `opener`,
// when given (by describe()), is where the focus belongs after a layer closed.
std::vector<std::string> focusShown(QQuickWindow* window, const std::string& opener = {});

// Presses Enter on `opener` and Tab straight after, before what opens has finished opening;
// answers a fault when that Tab lands elsewhere than a Tab pressed once the layer stands
// open. Leaves the layer closed.
std::vector<std::string> keysWhileOpening(QQuickWindow* window, QQuickItem* opener);

// The words of a fault about a Tab order against the reading order.
inline constexpr char kAgainstReading[] = "against the reading order";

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
        // Screens keeping a Tab order other than reading order: a fault against the reading
        // order that holds a key is not counted. Each with why.
        std::vector<std::pair<std::string, std::string>> declaredOrders;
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
    // `beforeKey`: the layer pressed in, when a sheet (empty for a page).
    void opened(const std::string& where, const Path& path, const QSet<QString>& before, QQuickItem* beforeLayer,
                bool deeper, bool sheetsOnly = false, const std::string& beforeKey = {});
    // Presses the controls of the layer `there` says is up; `belowKey` names the layer under
    // a sheet (empty for the page), where the focus goes back when a press closes it.
    void descend(const std::string& where, const Path& path, const std::function<bool()>& there, int presses,
                 const std::string& belowKey);
    void add(const std::string& where, const std::vector<std::string>& found);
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
