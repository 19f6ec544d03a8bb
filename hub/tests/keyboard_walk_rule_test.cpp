// The keyboard walk's own rule (testkit/focus_walk.h): each part on small pages, one that
// keeps it and one or more that break it as screens did.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "hub/src/theme/hub_tokens.h"
#include "hub/src/theme/qml/hub_theme.h"
#include "testkit/focus_walk.h"
#include "testkit/qml_harness.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

// Named, not anonymous: batched with other test files, its helpers keep to themselves.
namespace keyboard_walk_rule {

// A small page of the workspace's controls, loaded in a window of its own.
class WalkPage {
public:
    explicit WalkPage(const std::string& body, QSize size = {600, 400}) {
        const QString path = QString::fromStdString(_dir.file("page.qml"));
        {
            std::ofstream out(path.toStdString());
            // A margin round the page: a mark at the window's edge would be cut off.
            out << "import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Templates as T\nimport Zavrik.Kit\n"
                   "import Zavrik.Hub\n"
                   "Item { id: page; width: "
                << size.width() << "; height: " << size.height()
                << "\nItem { x: 10; y: 10; width: parent.width - 20; height: parent.height - 20\n"
                << body << "\n}\n}\n";
        }
        hub::HubTheme::provide(&_qml.engine(), _theme.get());
        _qml.engine().addImportPath(QStringLiteral("qrc:/"));
        loaded = _qml.load(QUrl::fromLocalFile(path), {}, size);
        if (loaded) testkit::drainEvents();
    }

    QQuickWindow* window() const { return _qml.window(); }
    QQuickItem* item(const char* name) const { return _qml.item(QString::fromLatin1(name)); }

    // The faults of a walk over the top layer, one a line.
    std::string walk(testkit::FocusWalk* out = nullptr) const {
        testkit::FocusWalk walk = testkit::walkTopLayer(window());
        std::string faults;
        for (const auto& fault : walk.faults) faults += fault + "\n";
        if (out) *out = std::move(walk);
        return faults;
    }

    // Tab's way to `name`, then `key`.
    void press(const char* name, Qt::Key key = Qt::Key_Return) const {
        item(name)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window(), key);
    }

    bool loaded = false;

private:
    testkit::TempDir _dir;
    std::unique_ptr<hub::HubTheme> _theme =
        std::make_unique<hub::HubTheme>(hub::HubTokens::builtIn(), hub::ThemeMode::light);
    testkit::QmlHarness _qml;
};

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

// A fault the walk must give (by a part of its words), or none.
struct Case {
    const char* name;
    std::string body;
    const char* fault;
};

void expectFault(const std::string& faults, const char* fault) {
    if (!fault)
        EXPECT_TRUE(faults.empty()) << faults;
    else
        EXPECT_NE(faults.find(fault), std::string::npos) << "no \"" << fault << "\" in:\n" << faults;
}

// The walk takes a group of parts side by side as one Tab stop only when the arrows bring
// the focus to each of its other parts and each shows the focus mark there, or when a part
// that never takes the focus is acted for by its stop's own keys.
TEST(KeyboardWalkRule, AGroupIsOneTabStopOnlyWhenTheArrowsReachEachMarkedPart) {
    const std::vector<Case> cases = {
        {"a segmented choice",
         R"(TextButton { objectName: "before"; text: "Before" }
            SegmentedChoice {
                objectName: "choice"; tabStopOnCurrent: true; current: 2
                options: [{key: "a", label: "A", value: 1}, {key: "b", label: "B", value: 2}, {key: "c", label: "C", value: 3}]
            })",
         nullptr},
        {"parts the arrows do not reach",
         R"(TextButton { objectName: "one"; text: "One" }
            TextButton { objectName: "two"; text: "Two"; activeFocusOnTab: false })",
         "Tab never reaches two"},
        {"a part without the mark",
         R"(TextButton { id: one; objectName: "one"; text: "One"; Keys.onRightPressed: two.forceActiveFocus(Qt.TabFocusReason) }
            T.AbstractButton { id: two; objectName: "two"; width: 40; height: 30; focusPolicy: Qt.StrongFocus; activeFocusOnTab: false })",
         "no focus mark on two"},
        // A control that comes to act while the walk goes (a sync button enabled once its
        // sync ends) is a stop like the others.
        {"a button enabled during the walk",
         R"(TextButton { objectName: "one"; text: "One"; onActiveFocusChanged: if (activeFocus) two.enabled = true }
            TextButton { id: two; objectName: "two"; text: "Two"; enabled: false })",
         nullptr},
        // A row is one stop for its box when the row's own Space ticks it.
        {"a box ticked from its row",
         R"(TextButton { objectName: "before"; text: "Before" }
            Rectangle { objectName: "row"; width: 200; height: 40; activeFocusOnTab: true
                FocusMark {}
                Keys.onSpacePressed: box.toggle()
                CheckBox { id: box; objectName: "box"; focusPolicy: Qt.NoFocus } })",
         nullptr},
        {"a box its row does not tick",
         R"(TextButton { objectName: "before"; text: "Before" }
            Rectangle { objectName: "row"; width: 200; height: 40; activeFocusOnTab: true
                FocusMark {}
                Keys.onUpPressed: {}
                CheckBox { objectName: "box"; focusPolicy: Qt.NoFocus } })",
         "Tab never reaches box"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkPage page("Row { x: 8; y: 8; spacing: 8\n" + c.body + "\n}", {600, 200});
        ASSERT_TRUE(page.loaded);
        testkit::FocusWalk walk;
        const std::string faults = page.walk(&walk);
        expectFault(faults, c.fault);
        // Tab stops at the button and the chosen segment alone.
        if (!c.fault) EXPECT_EQ(walk.stops.size(), 2u);
    }
}

// Rule 1: a form drawn over the page, dimming or covering it, holds the keys whether or
// not it is a popup or has a trap of its own; the workspace's rail beside it is not its.
TEST(KeyboardWalkRule, WhatIsDrawnOverAPageIsALayerThatHoldsTheKeys) {
    const std::string rail = R"(
        Column { x: 0; y: 8; width: 110; spacing: 8
            TextButton { objectName: "rail.home"; text: "Home" }
            TextButton { objectName: "rail.notes"; text: "Notes" } }
        Item { x: 120; width: 480; height: 400
            Column { y: 8; spacing: 8
                TextButton { objectName: "page.add"; text: "Add" }
                TextButton { objectName: "page.edit"; text: "Edit" } }
    )";
    auto form = [&](const char* backdrop, const char* trap) {
        return rail + "Item { objectName: \"form\"; anchors.fill: parent\n" + "Rectangle { anchors.fill: parent; color: \"" +
               backdrop + "\" }\n" +
               R"(Rectangle { anchors.centerIn: parent; width: 300; height: 200; color: "white"
                    Column { anchors.centerIn: parent; spacing: 8
                        TextButton { objectName: "form.save"; text: "Save" }
                        TextButton { objectName: "form.cancel"; text: "Cancel" } } }
               )" + trap + "}\n}\n";
    };
    struct LayerCase {
        const char* name;
        std::string body;
        // The layer the walk takes, by name ("" for the window).
        const char* layer;
        const char* fault;
    };
    const std::vector<LayerCase> cases = {
        {"a dimmed form without a trap", form("#52000000", ""), "form", "leaves for rail.home"},
        {"a form covering the page without a trap", form("#ffffff", ""), "form", "leaves for rail.home"},
        {"a dimmed form with the kit's trap", form("#52000000", "FocusTrap {}"), "form", nullptr},
        // The page under a form is often disabled: dimmed, the form is a layer all the same.
        {"a dimmed form over a disabled page",
         [&] {
             std::string body = form("#52000000", "");
             body.replace(body.find("Column { y: 8; spacing: 8"), 25, "Column { y: 8; spacing: 8; enabled: false");
             return body;
         }(),
         "form", "leaves for rail.home"},
        // A floating button over a list covers a row's corner, not the page.
        {"a button floating over the page",
         rail + R"(Rectangle { objectName: "fab"; x: 40; y: 20; width: 56; height: 56; radius: 28; color: "#3355ff" } })",
         "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WalkPage page(c.body);
        ASSERT_TRUE(page.loaded);
        QQuickItem* layer = testkit::topLayer(page.window());
        EXPECT_EQ(layer, *c.layer ? page.item(c.layer) : page.window()->contentItem()) << testkit::describe(layer);
        expectFault(page.walk(), c.fault);
    }
}

// Rule 2: closing gives the focus back to the opener with the mark; an action that
// removes the focused row leaves it on the nearest row, marked.
TEST(KeyboardWalkRule, ClosingOrRemovingGivesTheFocusBackWithTheMark) {
    auto sheet = [](const char* closing, const char* trap) {
        return std::string(R"(
            Column { y: 8; spacing: 8
                TextButton { id: opener; objectName: "open"; text: "Open"; onClicked: sheet.visible = true }
                TextButton { objectName: "other"; text: "Other" } }
            FocusScope { id: sheet; objectName: "sheet"; anchors.fill: parent; visible: false
                function close() { visible = false; )") +
               closing + R"( }
                Keys.onEscapePressed: close()
                Rectangle { anchors.fill: parent; color: "#52000000" }
                Column { anchors.centerIn: parent; spacing: 8
                    TextButton { objectName: "sheet.ok"; text: "OK"; focus: true; onClicked: sheet.close() }
                    TextButton { objectName: "sheet.cancel"; text: "Cancel"; onClicked: sheet.close() } }
                )" +
               trap + "}\n";
    };
    const std::vector<Case> closings = {
        {"the kit's trap gives it back", sheet("", "FocusTrap { onEscapePressed: sheet.close() }"), nullptr},
        {"the focus left on the page", sheet("page.forceActiveFocus()", ""), "after Escape the focus"},
        {"given back without the mark", sheet("opener.forceActiveFocus()", ""), "without its mark"},
    };
    for (const Case& c : closings) {
        SCOPED_TRACE(c.name);
        WalkPage page(c.body);
        ASSERT_TRUE(page.loaded);
        page.press("open");
        ASSERT_TRUE(testkit::waitUntil([&] { return testkit::topLayer(page.window()) == page.item("sheet"); }));
        // The walk pressed its way in: the keys were used in it.
        QTest::keyClick(page.window(), Qt::Key_Tab);
        expectFault(joined(testkit::escapeCloses(page.window(), page.item("open"))), c.fault);
    }

    // A popup gets a trap of its own from the kit as the focus goes in.
    {
        SCOPED_TRACE("a popup dialog");
        WalkPage page(R"(
            TextButton { objectName: "open"; text: "Open"; y: 8; onClicked: dialog.open() }
            T.Popup { id: dialog; objectName: "dialog"; modal: true; focus: true; x: 100; y: 100; width: 200; height: 120
                closePolicy: T.Popup.CloseOnEscape
                background: Rectangle { color: "white" }
                contentItem: Column { spacing: 8
                    TextButton { id: ok; objectName: "dialog.ok"; text: "OK"; onClicked: dialog.close() }
                    TextButton { objectName: "dialog.cancel"; text: "Cancel"; onClicked: dialog.close() } }
                onOpened: ok.forceActiveFocus() })");
        ASSERT_TRUE(page.loaded);
        page.press("open");
        ASSERT_TRUE(testkit::waitUntil([&] { return testkit::isSheet(page.window(), testkit::topLayer(page.window())); }));
        expectFault(joined(testkit::escapeCloses(page.window(), page.item("open"))), nullptr);
    }

    auto rows = [](const char* removing) {
        return std::string(R"(
            Column { id: list; y: 8; spacing: 4
                function removeAt(at) { rows.model.remove(at); )") +
               removing + R"( }
                Repeater { id: rows; model: ListModel { ListElement { n: "Milk" } ListElement { n: "Eggs" } ListElement { n: "Tea" } }
                    delegate: Rectangle { required property int index; required property string n
                        objectName: "row." + n; width: 200; height: 32; activeFocusOnTab: true
                        FocusMark {}
                        Keys.onReturnPressed: list.removeAt(index) } } }
            )";
    };
    // (The kit itself hands the keys of a row that goes to the one next to it.)
    const std::vector<Case> removals = {
        {"the nearest row takes it",
         rows("Qt.callLater(() => rows.itemAt(Math.min(at, rows.count - 1)).forceActiveFocus(Qt.TabFocusReason))"),
         nullptr},
        {"the list goes with its row, and nothing takes it", rows("list.visible = false"), "the focus rests on"},
    };
    for (const Case& c : removals) {
        SCOPED_TRACE(c.name);
        WalkPage page(c.body);
        ASSERT_TRUE(page.loaded);
        page.press("row.Eggs");
        expectFault(joined(testkit::focusShown(page.window())), c.fault);
    }
}

// Rule 3: the stop Tab reaches lies wholly in view, its mark too.
TEST(KeyboardWalkRule, AFocusedStopLiesWhollyInView) {
    // Six stops in an area that shows three: a scrolling one (the kit scrolls to the focus
    // in every window), and one that only clips.
    auto form = [](const char* area) {
        return std::string(area) + R"( { objectName: "form"; y: 20; width: 300; height: 130; clip: true
            contentHeight: column.height + 16
            Column { id: column; x: 8; y: 8; spacing: 8
                Repeater { model: 6; delegate: TextButton { required property int index; objectName: "stop." + index; text: "Stop " + index } } } })";
    };
    const std::vector<Case> cases = {
        {"a form that scrolls to its stops", form("Flickable"), nullptr},
        {"a form that does not scroll",
         [&] {
             std::string body = form("Item");
             body.replace(body.find("contentHeight"), 13, "property real contentHeight");
             return body;
         }(),
         "lies outside the visible part of form"},
        {"a mark clipped by its list",
         R"(Item { objectName: "strip"; y: 40; width: 300; height: 40; clip: true
                TextButton { objectName: "edge"; text: "Edge"; height: 40 } })",
         "the focus mark of edge in page.qml is clipped by strip"},
        {"a stop half out of the window", R"(TextButton { objectName: "low"; text: "Low"; y: 380 })",
         "low in page.qml lies outside the window"},
        {"a row under a floating button",
         R"(TextButton { objectName: "row"; text: "A row of the list"; y: 100 }
            TextButton { objectName: "plus"; text: "+"; x: 10; y: 100 })",
         "row in page.qml lies under plus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkPage page(c.body);
        ASSERT_TRUE(page.loaded);
        expectFault(page.walk(), c.fault);
    }
}

// Rule 4: Tab goes in reading order: top to bottom, then left to right, a rail's entries
// before the page beside it.
TEST(KeyboardWalkRule, TabGoesInReadingOrder) {
    const std::vector<Case> cases = {
        {"a rail beside a page with its bar on top",
         R"(Column { y: 8; width: 110; spacing: 8
                TextButton { objectName: "rail.home"; text: "Home" }
                TextButton { objectName: "rail.notes"; text: "Notes" } }
            Column { x: 120; y: 8; spacing: 8
                Row { spacing: 8
                    TextButton { objectName: "bar.search"; text: "Search" }
                    TextButton { objectName: "bar.settings"; text: "Settings" } }
                TextButton { objectName: "note.one"; text: "One" }
                TextButton { objectName: "note.two"; text: "Two" } })",
         nullptr},
        {"the bar on top reached after the list",
         R"(Item { x: 120; width: 480; height: 400
                Column { y: 60; spacing: 8
                    TextButton { objectName: "note.one"; text: "One" }
                    TextButton { objectName: "note.two"; text: "Two" } }
                Row { y: 8; spacing: 8
                    TextButton { objectName: "bar.search"; text: "Search" } } })",
         "Tab goes from note.two in page.qml to bar.search in page.qml, against the reading order"},
        // A search field above a list that scrolls under it comes before the list; a
        // button floating over the list may come before or after it.
        {"a search field before the list it stands over",
         R"(TextButton { objectName: "search"; text: "Search"; y: 10 }
            Flickable { width: 600; height: 400; topMargin: 60; contentHeight: 300
                Component.onCompleted: contentY = -60
                Column { x: 8; y: 4; spacing: 8
                    TextButton { objectName: "note.one"; text: "One" }
                    TextButton { objectName: "note.two"; text: "Two" } } }
            TextButton { objectName: "fab"; text: "+"; x: 500; y: 340 })",
         nullptr},
        {"a search field after the list it stands over",
         R"(Flickable { width: 600; height: 400; topMargin: 60; contentHeight: 300
                Component.onCompleted: contentY = -60
                Column { x: 8; y: 4; spacing: 8
                    TextButton { objectName: "note.one"; text: "One" }
                    TextButton { objectName: "note.two"; text: "Two" } } }
            TextButton { objectName: "search"; text: "Search"; y: 10 }
            TextButton { objectName: "fab"; text: "+"; x: 500; y: 340 })",
         "Tab goes from note.two in page.qml to search in page.qml, against the reading order"},
        // A bar button that acts only once the walk has begun (a sync that ends) is met
        // last, as Tab comes round to the first.
        {"a bar button that begins to act during the walk",
         R"(Row { y: 8; spacing: 8
                TextButton { id: sync; objectName: "bar.sync"; text: "Sync"; enabled: false }
                TextButton { objectName: "bar.settings"; text: "Settings" } }
            Column { y: 60; spacing: 8
                TextButton { objectName: "note.one"; text: "One" }
                TextButton { objectName: "note.two"; text: "Two"
                    onActiveFocusChanged: if (activeFocus) sync.enabled = true } })",
         nullptr},
        {"a button that begins to act during the walk, reached out of its place",
         R"(TextButton { objectName: "top"; text: "Top"; y: 8
                onActiveFocusChanged: if (!activeFocus) late.enabled = true }
            TextButton { objectName: "bottom"; text: "Bottom"; y: 340 }
            TextButton { id: late; objectName: "late"; text: "Late"; y: 170; enabled: false })",
         "Tab goes from bottom in page.qml to late in page.qml, against the reading order"},
        {"the buttons of a row right to left",
         R"(Item { y: 300; width: 600; height: 40
                TextButton { objectName: "create"; text: "Create"; x: 300 }
                TextButton { objectName: "cancel"; text: "Cancel"; x: 100 } })",
         "from create in page.qml to cancel in page.qml, against the reading order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkPage page(c.body);
        ASSERT_TRUE(page.loaded);
        expectFault(page.walk(), c.fault);
    }
}

// Rule 5: a stop stays shown once Tab or Shift+Tab reaches it, and a Tab pressed while a
// sheet opens lands where it lands once the sheet stands open.
TEST(KeyboardWalkRule, NoStopHidesWhenReachedAndKeysWorkWhileASheetOpens) {
    auto done = [](const char* shown) {
        return std::string(R"(
            Row { y: 8; spacing: 8
                TextButton { objectName: "back"; text: "Back" }
                TextButton { id: doneButton; objectName: "done"; text: "Done"; visible: )") +
               shown + R"( }
                TextField { id: body; objectName: "body"; width: 200 } })";
    };
    const std::vector<Case> stops = {
        {"Done shown while it or the body has the keys", done("body.activeFocus || doneButton.activeFocus"), nullptr},
        {"Done shown while the body has the keys", done("body.activeFocus"),
         "done in page.qml hides when Shift+Tab reaches it"},
    };
    for (const Case& c : stops) {
        SCOPED_TRACE(c.name);
        WalkPage page(c.body);
        ASSERT_TRUE(page.loaded);
        expectFault(page.walk(), c.fault);
    }

    // The sheet slides in; `engaged` says when its trap starts to act.
    auto sliding = [](const char* engaged) {
        return std::string(R"(
            Column { y: 8; spacing: 8
                TextButton { objectName: "open"; text: "Open"; onClicked: sheet.visible = true }
                TextButton { objectName: "other"; text: "Other" } }
            FocusScope { id: sheet; objectName: "sheet"; anchors.fill: parent; visible: false
                property real shownPart: visible ? 1 : 0
                Behavior on shownPart { NumberAnimation { id: slide; duration: 150 } }
                FocusTrap { active: )") +
               engaged + R"(; onEscapePressed: sheet.visible = false }
                Rectangle { anchors.fill: parent; color: "#52000000" }
                Column { x: 200; y: 400 - 300 * sheet.shownPart; spacing: 8
                    TextButton { objectName: "sheet.first"; text: "First" }
                    TextButton { objectName: "sheet.second"; text: "Second" } } })";
    };
    const std::vector<Case> openings = {
        {"the trap acts as the sheet shows", sliding("true"), nullptr},
        {"the trap acts once the sheet stands", sliding("!slide.running"), "a Tab pressed as it opens goes to"},
    };
    for (const Case& c : openings) {
        SCOPED_TRACE(c.name);
        WalkPage page(c.body);
        ASSERT_TRUE(page.loaded);
        expectFault(joined(testkit::keysWhileOpening(page.window(), page.item("open"))), c.fault);
        EXPECT_FALSE(page.item("sheet")->isVisible()) << "left closed";
    }
}

// Rule 6: a control a key's action gives the focus to shows the mark, and a sheet that
// shows other controls after a press (a picker's time after its day) is walked again.
TEST(KeyboardWalkRule, EveryControlThatTakesTheFocusShowsTheMark) {
    auto picker = [](const char* mark, const char* reason) {
        return std::string(R"(
            TextButton { objectName: "pick"; text: "Pick"; y: 8; onClicked: sheet.visible = true }
            FocusScope { id: sheet; objectName: "sheet"; anchors.fill: parent; visible: false
                property bool time: false
                FocusTrap { onEscapePressed: { sheet.visible = false; sheet.time = false } }
                Rectangle { anchors.fill: parent; color: "#52000000" }
                Column { anchors.centerIn: parent; spacing: 8
                    TextButton { objectName: "day"; text: "15"; visible: !sheet.time
                        onClicked: { sheet.time = true; hours.forceActiveFocus()") +
               reason + R"() } }
                    Tumbler { id: hours; objectName: "hours"; visible: sheet.time; model: 24; activeFocusOnTab: true
                        )" + mark + R"( } } })";
    };
    const std::vector<Case> cases = {
        {"a marked wheel given the focus as Tab gives it", picker("FocusMark {}", "Qt.TabFocusReason"), nullptr},
        {"a wheel without the mark", picker("", "Qt.TabFocusReason"), "no focus mark on hours"},
        {"a wheel given the focus without it", picker("FocusMark {}", ""), "the focus goes to hours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkPage page(c.body);
        ASSERT_TRUE(page.loaded);
        testkit::ScreenCrawl crawl(page.window(), {});
        crawl.crawl("picker", [] {});
        expectFault(joined(crawl.faults), c.fault);
    }
}

// Rule 7: a month's days are one Tab stop, entered on the chosen day, the arrows moving
// through them.
TEST(KeyboardWalkRule, AMonthsDaysAreOneStopEnteredOnTheChosenDay) {
    // March 2024; the 15th is chosen. `stop` says which days Tab stops at.
    auto month = [](const char* stop) {
        return std::string(R"(
            TextButton { objectName: "before"; text: "Before"; y: 8 }
            MonthGrid { id: grid; objectName: "month"; y: 60; width: 300; height: 210; year: 2024; month: 2
                focusPolicy: Qt.NoFocus; activeFocusOnTab: false
                function cell(day) {
                    const cells = grid.contentItem.children;
                    for (let i = 0; i < cells.length; ++i)
                        if (cells[i].model && cells[i].model.month === 2 && cells[i].model.day === day) return cells[i];
                    return null;
                }
                function go(from, by) {
                    const next = cell(from.model.day + by);
                    if (next) next.forceActiveFocus(Qt.TabFocusReason);
                }
                delegate: T.AbstractButton { id: day; required property var model
                    implicitWidth: 40; implicitHeight: 30; text: model.day
                    visible: model.month === 2
                    focusPolicy: Qt.StrongFocus
                    checked: model.day === 15
                    activeFocusOnTab: activeFocus || ()") +
               stop + R"()
                    Keys.onLeftPressed: grid.go(day, -1)
                    Keys.onRightPressed: grid.go(day, 1)
                    Keys.onUpPressed: grid.go(day, -7)
                    Keys.onDownPressed: grid.go(day, 7)
                    FocusMark {} } })";
    };
    const std::vector<Case> cases = {
        {"one stop on the chosen day", month("model.day === 15"), nullptr},
        {"one stop on the first day", month("model.day === 1"), "not on its chosen part"},
        {"every day a stop", month("true"), "days of month in page.qml: a month's days are one stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkPage page(c.body);
        ASSERT_TRUE(page.loaded);
        expectFault(page.walk(), c.fault);
    }
}

}  // namespace keyboard_walk_rule
