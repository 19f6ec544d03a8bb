// The keyboard rules the kit gives every window: Enter and Space press a focused button, one
// focus mark shows where the keyboard is, an open sheet keeps Tab and Escape, and a scrolling
// page keeps the focused control in view.
#include <QtCore/QFile>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "kit/qml/focus_trap.h"
#include "testkit/qml_harness.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Deletes `doomed` at once when `key` is pressed on the item it watches, as a C++ owner
// answering the key may.
class DeleteOnKey : public QObject {
public:
    DeleteOnKey(Qt::Key key, QObject* doomed) : _key(key), _doomed(doomed) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != _key || !_doomed)
            return false;
        delete _doomed.data();
        return true;
    }

private:
    Qt::Key _key;
    QPointer<QObject> _doomed;
};

class KitKeyboard : public ::testing::Test {
protected:
    bool load(const QByteArray& qml, QSize size = {800, 600}) {
        harness.engine().addImportPath(QStringLiteral("qrc:/"));
        QFile file(dir.qpath() + QStringLiteral("/Page.qml"));
        file.open(QIODevice::WriteOnly);
        file.write(qml);
        file.close();
        if (!harness.load(QUrl::fromLocalFile(file.fileName()), {}, size)) return false;
        harness.window()->requestActivate();
        return QTest::qWaitForWindowActive(harness.window());
    }
    QQuickItem* item(const char* name) const { return harness.item(QString::fromLatin1(name)); }
    QQuickItem* focused() const { return harness.window()->activeFocusItem(); }
    QString focusedName() const { return focused() ? focused()->objectName() : QStringLiteral("(none)"); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(harness.window(), k, mods); }

    // The kit's mark shown for `control`, or null.
    QQuickItem* markOf(QQuickItem* control) const {
        for (QQuickItem* mark : harness.shownItems(QStringLiteral("kit.focusMark")))
            if (mark->property("control").value<QQuickItem*>() == control && mark->isVisible() && mark->width() > 0)
                return mark;
        return nullptr;
    }

    testkit::TempDir dir;
    testkit::QmlHarness harness;
};

// Every kind of button takes Enter, keypad Enter and Space alike, as one press each; a check
// box toggles. Enter in a field inside a row stays the field's.
TEST_F(KitKeyboard, EnterAndSpacePressEveryKindOfButton) {
    ASSERT_TRUE(load(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QtQuick.Layouts
ColumnLayout {
    property int rowClicks: 0
    Button { objectName: "Button"; text: "Save"; property int clicks: 0; onClicked: clicks++ }
    ToolButton { objectName: "ToolButton"; text: "All"; property int clicks: 0; onClicked: clicks++ }
    RoundButton { objectName: "RoundButton"; text: "+"; property int clicks: 0; onClicked: clicks++ }
    TabBar { TabButton { objectName: "TabButton"; text: "Shared"; property int clicks: 0; onClicked: clicks++ } }
    CheckBox { objectName: "CheckBox"; text: "Pin"; property int clicks: 0; onClicked: clicks++ }
    Switch { objectName: "Switch"; text: "On"; property int clicks: 0; onClicked: clicks++ }
    ItemDelegate { objectName: "ItemDelegate"; text: "Row"; property int clicks: 0; onClicked: clicks++ }
    T.AbstractButton {
        objectName: "IconButton"; implicitWidth: 40; implicitHeight: 40
        property int clicks: 0; onClicked: clicks++
    }
    ItemDelegate {
        id: row
        objectName: "row"
        implicitHeight: 48
        onClicked: parent.rowClicks++
        TextField { objectName: "field"; anchors.fill: parent }
    }
}
)"));
    for (const char* name : {"Button", "ToolButton", "RoundButton", "TabButton", "CheckBox", "Switch", "ItemDelegate",
                             "IconButton"}) {
        SCOPED_TRACE(name);
        QQuickItem* button = item(name);
        ASSERT_NE(button, nullptr);
        button->forceActiveFocus(Qt::TabFocusReason);
        // A tab of a bar stays chosen; other checkable buttons toggle.
        const bool checkable = button->property("checkable").toBool() && !button->property("autoExclusive").toBool();
        key(Qt::Key_Return);
        EXPECT_EQ(button->property("clicks").toInt(), 1);
        if (checkable) {
            EXPECT_TRUE(button->property("checked").toBool());
        }
        QTest::keyClick(harness.window(), Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(button->property("clicks").toInt(), 2);
        if (checkable) {
            EXPECT_FALSE(button->property("checked").toBool());
        }
        key(Qt::Key_Space);
        EXPECT_EQ(button->property("clicks").toInt(), 3);
        EXPECT_EQ(focused(), button) << "the focus stays on the button it pressed";
    }
    item("field")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_EQ(harness.root()->property("rowClicks").toInt(), 0);
}

// The mark shows on the control the keyboard reached, on every kind of control of the style
// and on a page's own focusable row, and on none that a click focused.
TEST_F(KitKeyboard, TheFocusMarkShowsWhereTheKeyboardIs) {
    ASSERT_TRUE(load(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Kit
ColumnLayout {
    Button { objectName: "Button"; text: "Sign in"; highlighted: true }
    Button { objectName: "flat"; text: "Cancel"; flat: true }
    ToolButton { objectName: "ToolButton"; text: "All" }
    RoundButton { objectName: "RoundButton"; text: "+" }
    TabBar { TabButton { objectName: "TabButton"; text: "Shared" } }
    CheckBox { objectName: "CheckBox"; text: "Pin" }
    Switch { objectName: "Switch"; text: "On" }
    RadioButton { objectName: "RadioButton"; text: "One" }
    ItemDelegate { objectName: "ItemDelegate"; text: "Row" }
    ComboBox { objectName: "ComboBox"; model: ["a", "b"] }
    Slider { objectName: "Slider" }
    Rectangle {
        objectName: "card"
        implicitWidth: 200; implicitHeight: 40
        activeFocusOnTab: true
        FocusMark { radius: 8 }
    }
}
)"));
    for (const char* name : {"Button", "flat", "ToolButton", "RoundButton", "TabButton", "CheckBox", "Switch",
                             "RadioButton", "ItemDelegate", "ComboBox", "Slider", "card"}) {
        SCOPED_TRACE(name);
        QQuickItem* control = item(name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(markOf(control), nullptr);
        control->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem* mark = markOf(control);
        ASSERT_NE(mark, nullptr) << "no mark on the focused control";
        // Round the control, not somewhere else.
        const QRectF around = mark->mapRectToScene(QRectF(0, 0, mark->width(), mark->height()));
        const QRectF bounds = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
        EXPECT_TRUE(around.intersects(bounds));
        EXPECT_GE(around.width(), bounds.width() * 0.5);
        if (QString::fromLatin1(name) != QLatin1String("card")) {
            // A click gives the focus without the mark.
            item("card")->forceActiveFocus(Qt::TabFocusReason);
            control->forceActiveFocus(Qt::MouseFocusReason);
            EXPECT_EQ(markOf(control), nullptr);
        }
    }
}

// While a sheet is open, Tab and Shift+Tab go round its controls only, and Escape closes it
// from any of them; the page behind gets its Tab order back when the sheet closes.
TEST_F(KitKeyboard, AnOpenSheetKeepsTabAndEscape) {
    ASSERT_TRUE(load(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Kit
Item {
    property int escapes: 0
    property int pageEscapes: 0
    function openSheet() { sheet.visible = true }
    RowLayout {
        Button { objectName: "header"; text: "Home" }
        Button { objectName: "rail"; text: "Notes" }
    }
    // The page's own Escape (closing the page) must not fire through an open sheet.
    Shortcut { sequence: "Escape"; onActivated: pageEscapes++ }
    FocusScope {
        id: sheet
        objectName: "sheet"
        visible: false
        anchors.fill: parent
        ColumnLayout {
            anchors.centerIn: parent
            TextField { objectName: "name" }
            Button { objectName: "cancel"; text: "Cancel" }
            Button { objectName: "add"; text: "Add" }
        }
        FocusTrap {
            onEscapePressed: { escapes++; sheet.visible = false }
        }
    }
}
)"));
    item("rail")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "header") << "without a sheet Tab goes round the page";
    QMetaObject::invokeMethod(harness.root(), "openSheet");
    // The sheet takes the focus when it opens.
    ASSERT_TRUE(testkit::waitUntil([&] { return focusedName() == "name"; })) << focusedName().toStdString();
    QStringList forward;
    for (int i = 0; i < 4; ++i) {
        key(Qt::Key_Tab);
        forward << focusedName();
    }
    EXPECT_EQ(forward, (QStringList{"cancel", "add", "name", "cancel"}));
    QStringList back;
    for (int i = 0; i < 4; ++i) {
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        back << focusedName();
    }
    EXPECT_EQ(back, (QStringList{"name", "add", "cancel", "name"}));
    // Focus left behind when the sheet opened comes in on the first Tab.
    item("header")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "name");

    for (const char* from : {"add", "name"}) {
        SCOPED_TRACE(from);
        QMetaObject::invokeMethod(harness.root(), "openSheet");
        item(from)->forceActiveFocus(Qt::TabFocusReason);
        const int before = harness.root()->property("escapes").toInt();
        key(Qt::Key_Escape);
        EXPECT_EQ(harness.root()->property("escapes").toInt(), before + 1);
        EXPECT_FALSE(item("sheet")->isVisible());
    }
    EXPECT_EQ(harness.root()->property("pageEscapes").toInt(), 0) << "Escape in the sheet closed the page too";
    item("rail")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "header");
}

// Tabs pressed while a popup comes in go on again from where it puts the keys as it stands
// open, but not once another key has acted where they led: that key's work stays.
TEST_F(KitKeyboard, TabsPressedAsAPopupOpensAreNotSentAgainAfterAnotherKey) {
    ASSERT_TRUE(load(R"(
import QtQuick
import QtQuick.Controls
import Zavrik.Kit
Item {
    function openPopup() { popup.open() }
    Button { objectName: "opener"; text: "Open" }
    Popup {
        id: popup
        objectName: "popup"
        focus: true
        x: 100; y: 100; width: 300; height: 200
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 400 } }
        Column {
            Button { objectName: "a"; text: "A"; focus: true }
            Button { objectName: "b"; text: "B"; Keys.onRightPressed: c.forceActiveFocus(Qt.TabFocusReason) }
            Button { id: c; objectName: "c"; text: "C" }
        }
    }
}
)"));
    QObject* popup = harness.root()->findChild<QObject*>(QStringLiteral("popup"));
    ASSERT_TRUE(popup);
    item("opener")->forceActiveFocus(Qt::TabFocusReason);
    QMetaObject::invokeMethod(harness.root(), "openPopup");
    ASSERT_TRUE(testkit::waitUntil([&] { return focusedName() == "a"; })) << focusedName().toStdString();
    ASSERT_FALSE(popup->property("opened").toBool()) << "the popup stood open before the keys";
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "b");
    key(Qt::Key_Right);
    EXPECT_EQ(focusedName(), "c");
    ASSERT_TRUE(testkit::waitUntil([&] { return popup->property("opened").toBool(); }));
    testkit::drainEvents();
    EXPECT_EQ(focusedName(), "c") << "the Tab was sent again after Right acted";
}

// A sheet that closes with the focus lost gives it back to the control that opened it, with
// the mark when it had it; one that puts the focus somewhere on purpose keeps that. Closed by
// hiding, by its loader going, and as a popup.
TEST_F(KitKeyboard, AClosedSheetGivesTheFocusBackToItsOpener) {
    ASSERT_TRUE(load(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Kit
Item {
    property bool sendOn: false
    RowLayout {
        Button { objectName: "first"; text: "First" }
        Button { objectName: "hidden"; text: "Sheet"; onClicked: sheet.visible = true }
        Button { objectName: "loaded"; text: "Loaded"; onClicked: loader.active = true }
        Button { objectName: "popup"; text: "Popup"; onClicked: pop.open() }
        Button { objectName: "next"; text: "Next" }
    }
    FocusScope {
        id: sheet
        objectName: "sheet"
        visible: false
        anchors.fill: parent
        Button {
            objectName: "close"; text: "Close"
            onClicked: { sheet.visible = false; if (sendOn) next.forceActiveFocus() }
        }
        FocusTrap { onEscapePressed: sheet.visible = false }
    }
    Loader {
        id: loader
        active: false
        anchors.fill: parent
        sourceComponent: FocusScope {
            Button { objectName: "loadedClose"; text: "Close"; onClicked: loader.active = false }
            FocusTrap { onEscapePressed: loader.active = false }
        }
    }
    Popup {
        id: pop
        Button { objectName: "popupClose"; text: "Close"; onClicked: pop.close() }
        FocusTrap { }
    }
    Item { id: next; objectName: "elsewhere" }
}
)"));
    struct Case {
        const char* opener;
        const char* inside;
        Qt::Key closeBy;
    };
    for (const Case& c : {Case{"hidden", "close", Qt::Key_Escape}, Case{"hidden", "close", Qt::Key_Space},
                          Case{"loaded", "loadedClose", Qt::Key_Escape}, Case{"loaded", "loadedClose", Qt::Key_Return},
                          Case{"popup", "popupClose", Qt::Key_Escape}, Case{"popup", "popupClose", Qt::Key_Space}}) {
        SCOPED_TRACE(std::string(c.opener) + " closed by key " + std::to_string(c.closeBy));
        item(c.opener)->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Space);
        ASSERT_TRUE(testkit::waitUntil([&] { return focusedName() == c.inside; })) << focusedName().toStdString();
        key(c.closeBy);
        ASSERT_TRUE(testkit::waitUntil([&] { return focusedName() == c.opener; })) << focusedName().toStdString();
        EXPECT_TRUE(focused()->property("visualFocus").toBool()) << "the opener shows the mark again";
        key(Qt::Key_Tab);
        EXPECT_NE(focusedName(), c.opener) << "Tab goes on from the opener";
    }
    // An opener that had the focus without the mark (a menu's closing put it back there)
    // shows it once the user went on by the keyboard in the sheet.
    for (const Case& c : {Case{"hidden", "close", Qt::Key_Escape}, Case{"popup", "popupClose", Qt::Key_Escape}}) {
        SCOPED_TRACE(std::string("unmarked ") + c.opener);
        item(c.opener)->forceActiveFocus(Qt::OtherFocusReason);
        ASSERT_FALSE(focused()->property("visualFocus").toBool());
        key(Qt::Key_Space);
        ASSERT_TRUE(testkit::waitUntil([&] { return focusedName() == c.inside; })) << focusedName().toStdString();
        key(c.closeBy);
        ASSERT_TRUE(testkit::waitUntil([&] {
            return focusedName() == c.opener && focused()->property("visualFocus").toBool();
        })) << focusedName().toStdString() << " without the mark";
    }

    // Focus put on purpose by the closing code stays there.
    harness.root()->setProperty("sendOn", true);
    item("hidden")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    ASSERT_TRUE(testkit::waitUntil([&] { return focusedName() == "close"; }));
    key(Qt::Key_Space);
    // Let the queued give-back run.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(focusedName(), "elsewhere");
}

// The kit's time picker over an open sheet: Tab goes round the picker, Escape closes only the
// picker, Enter on a wheel takes the time.
TEST_F(KitKeyboard, TheTimePickerKeepsTheKeyboardOverItsSheet) {
    ASSERT_TRUE(load(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Kit
Item {
    property string picked: "none"
    property int sheetEscapes: 0
    function pick() { picker.askTime(9, 30, t => picked = t) }
    FocusScope {
        id: sheet
        objectName: "sheet"
        anchors.fill: parent
        Button { objectName: "time"; text: "Time"; onClicked: pick() }
        FocusTrap { onEscapePressed: sheetEscapes++ }
        TimePicker { id: picker }
    }
}
)"));
    item("time")->forceActiveFocus(Qt::TabFocusReason);
    QMetaObject::invokeMethod(harness.root(), "pick");
    ASSERT_EQ(focusedName(), "timePicker.hours");
    QStringList round;
    for (int i = 0; i < 4; ++i) {
        key(Qt::Key_Tab);
        round << focusedName();
    }
    EXPECT_EQ(round, (QStringList{"timePicker.minutes", "timePicker.cancel", "timePicker.ok", "timePicker.hours"}));
    key(Qt::Key_Escape);
    EXPECT_FALSE(item("timePicker")->isVisible());
    EXPECT_EQ(harness.root()->property("picked").toString(), "");
    EXPECT_EQ(harness.root()->property("sheetEscapes").toInt(), 0);
    EXPECT_EQ(focusedName(), "time");

    QMetaObject::invokeMethod(harness.root(), "pick");
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(harness.root()->property("picked").toString(), "10:30");
    EXPECT_FALSE(item("timePicker")->isVisible());
}

// A control the keyboard reaches below the visible part scrolls into view; Down and Page Down
// scroll when the focused control does not use them; a form's error is brought into view.
class KitScroll : public KitKeyboard, public ::testing::WithParamInterface<const char*> {};

TEST_P(KitScroll, TheFocusedControlIsScrolledIntoView) {
    const QString kind = QString::fromLatin1(GetParam());
    const QByteArray page = QByteArray(R"(
import QtQuick
import QtQuick.Controls
import Zavrik.Kit
Item {
    function showError() { scroller.reveal(error) }
    KIND {
        id: page
        objectName: "page"
        width: 300; height: 200
        contentHeight: column.height
        clip: true
        Column {
            id: column
            width: 300
            Repeater {
                model: 20
                Button { objectName: "b" + index; text: "Item " + index; height: 50 }
            }
            Text { id: error; objectName: "error"; text: "Pick a category."; height: 30 }
        }
    }
    FocusScroller { id: scroller; flickable: page }
}
)").replace("KIND", kind.toLatin1());
    ASSERT_TRUE(load(page));
    QQuickItem* pageItem = item("page");
    QQuickItem* view = kind == QLatin1String("Flickable") ? pageItem : pageItem->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(view, nullptr);
    auto inView = [&](const char* name) {
        QQuickItem* target = item(name);
        const QRectF r = target->mapRectToItem(pageItem, QRectF(0, 0, target->width(), target->height()));
        return r.top() >= -0.5 && r.bottom() <= pageItem->height() + 0.5;
    };
    item("b0")->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 0; i < 9; ++i) key(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), "b9");
    EXPECT_TRUE(inView("b9")) << "contentY " << view->property("contentY").toReal();
    for (int i = 0; i < 9; ++i) key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(inView("b0"));

    const qreal top = view->property("contentY").toReal();
    key(Qt::Key_Down);
    EXPECT_GT(view->property("contentY").toReal(), top);
    const qreal down = view->property("contentY").toReal();
    key(Qt::Key_PageDown);
    EXPECT_GE(view->property("contentY").toReal(), down + 150);
    key(Qt::Key_Home);
    EXPECT_EQ(view->property("contentY").toReal(), 0);

    QMetaObject::invokeMethod(harness.root(), "showError");
    EXPECT_TRUE(inView("error"));
}

INSTANTIATE_TEST_SUITE_P(Pages, KitScroll, ::testing::Values("Flickable", "ScrollView"));

// A see-through bar over a page's lower edge hides what lies under it: the keyboard's place
// is kept above the bar, at the end of the page too.
TEST_F(KitKeyboard, AFocusedControlIsKeptAboveABarDrawnOverThePage) {
    ASSERT_TRUE(load(R"(
import QtQuick
import QtQuick.Controls
Item {
    width: 300; height: 200
    Flickable {
        id: page
        objectName: "page"
        readonly property real coveredBelow: bar.height
        anchors.fill: parent
        contentHeight: column.height + bar.height
        clip: true
        Column {
            id: column
            width: 300
            Repeater {
                model: 6
                Button { objectName: "b" + index; text: "Item " + index; height: 50 }
            }
        }
    }
    Rectangle { id: bar; anchors.bottom: parent.bottom; width: 300; height: 60; opacity: 0.8 }
}
)", {300, 200}));
    QQuickItem* pageItem = item("page");
    auto aboveBar = [&](const char* name) {
        QQuickItem* target = item(name);
        const QRectF r = target->mapRectToItem(pageItem, QRectF(0, 0, target->width(), target->height()));
        return r.top() >= -0.5 && r.bottom() <= pageItem->height() - 60 + 0.5;
    };
    item("b0")->forceActiveFocus(Qt::TabFocusReason);
    for (const char* name : {"b1", "b2", "b5"}) {
        while (focusedName() != name) key(Qt::Key_Tab);
        EXPECT_TRUE(aboveBar(name)) << name << " at contentY " << pageItem->property("contentY").toReal();
    }
}

// What hands a key on may be deleted by the handler it reached: it goes no further with it,
// and the window's keys work on.
using HonestSaves = KitKeyboard;

TEST_F(HonestSaves, ASheetsTrapDeletedByTheTabItPassedOnIsLeftAlone) {
    ASSERT_TRUE(load(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Kit
FocusScope {
    ColumnLayout {
        TextField { objectName: "name" }
        Button { objectName: "add"; text: "Add" }
    }
    FocusTrap { objectName: "trap" }
}
)"));
    QPointer<QQuickItem> trap = item("trap");
    ASSERT_TRUE(trap);
    ASSERT_TRUE(testkit::waitUntil([&] { return focusedName() == "name"; })) << focusedName().toStdString();
    // The trap offers Tab to the control first; the control's owner deletes the trap then.
    DeleteOnKey deleter(Qt::Key_Tab, trap);
    item("name")->installEventFilter(&deleter);
    key(Qt::Key_Tab);
    EXPECT_FALSE(trap);
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "add") << "Tab goes round the page once the trap is gone";
}

TEST_F(HonestSaves, AButtonDeletedByThePressEnterMadeIsLeftAlone) {
    ASSERT_TRUE(load(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
ColumnLayout {
    Button { objectName: "doomed"; text: "Remove" }
    Button { objectName: "other"; text: "Keep"; property int clicks: 0; onClicked: clicks++ }
}
)"));
    QPointer<QQuickItem> doomed = item("doomed");
    ASSERT_TRUE(doomed);
    // Enter becomes the button's own Space press, which its owner answers by deleting it.
    DeleteOnKey deleter(Qt::Key_Space, doomed);
    doomed->installEventFilter(&deleter);
    doomed->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_FALSE(doomed);
    item("other")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_EQ(item("other")->property("clicks").toInt(), 1);
}

}  // namespace
