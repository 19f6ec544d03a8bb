// The budget control kit offscreen: the large-title page, grouped rows, segments, text
// rows, the pad, the day chips with the calendar sheet, the currency sheet, the items
// editor, receipts, the sync button, help and what's new. Any QML warning fails a test.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtCore/QPointer>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "budget/qml/budget_app_model.h"
#include "budget/qml/snack_host.h"
#include "budget/tests/budget_app_support.h"
#include "testkit/focus_walk.h"
#include "testkit/qml_harness.h"
#include "testkit/run_task.h"

namespace {

using testkit::runTask;
using testkit::waitUntil;

// Each test writes a small QML document into the fixture's directory, loads it in an offscreen
// window, sends real mouse and key events and reads the properties of items found by objectName.
// loadBody() or loadApp() has to come first, since the window and root item exist only after it.
// An ASSERT inside a helper leaves only that helper; the test body carries on after the failure.
class BudgetKitPages : public ::testing::Test, public budgettest::ScopeFixture {
protected:
    // Loads `body` inside a root item of `width` with the pane's theme (`look`), the app
    // (`budgetApp`, standalone) and the sheet layer.
    std::size_t pulls() {
        std::size_t n = 0;
        // A sync run sends this request once, so the difference between two calls gives the number
        // of runs.
        for (const auto& r : server.requests()) n += r.method == "GET" && r.path == "/api/v1/transactions";
        return n;
    }
    // The window's first activation counts as coming back to the foreground and may start
    // a run; wait until the app is active and no run is going.
    void settle(QObject* syncLook) {
        ASSERT_TRUE(waitUntil([&] {
            return qApp->applicationState() == Qt::ApplicationActive && syncLook->property("enabled").toBool();
        }));
    }
    // The width decides how sheets appear: 1000 gives the centred dialog, 839 the sheet at the
    // bottom.
    void loadBody(const std::string& body, int width = 1000, bool signedIn = true) {
        if (signedIn) signIn();
        scope = makeScope(false);
        // The session is restored before the model gets the scope, so the page does not start on a
        // session that is still unknown.
        runTask(scope->auth().restore());
        app.setScope(scope.get());
        const QString path = QString::fromStdString(dir.file("kit.qml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The body lands inside this root item, so it can declare properties and functions on it,
        // which tests reach with rootProperty() and invokeMethod(). It refers to the theme as
        // `look`.
        file.write("import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Layouts\nimport Zavrik.Budget\n"
                   "Item {\n  id: root\n  BudgetTheme { id: look; themeMode: 1 }\n");
        file.write(body.c_str());
        // Written after the body, because later siblings are drawn on top; sheets must cover the
        // page.
        file.write("\n  AdaptiveSheetLayer { anchors.fill: parent; host: budgetApp.sheets; theme: look }\n}\n");
        file.close();
        // Lets the engine find modules compiled into the program's resources, which the imports
        // above need at load time.
        qml.engine().addImportPath(QStringLiteral("qrc:/"));
        // Set before loading, so that bindings to budgetApp resolve the first time they are
        // evaluated.
        qml.setContextObject(QStringLiteral("budgetApp"), &app);
        // The height of 800 is what the tests below measure dialogs and sheets against.
        ASSERT_TRUE(qml.load(QUrl::fromLocalFile(path), {}, {width, 800}));
    }

    // The standalone app frame itself.
    void loadApp(bool signedIn = true) {
        if (signedIn) signIn();
        scope = makeScope(false);
        runTask(scope->auth().restore());
        app.setScope(scope.get());
        const QString path = QString::fromStdString(dir.file("standalone.qml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // BudgetApp is used as it stands, without a separate sheet layer; it takes the snack host
        // that loadBody() does without.
        file.write("import QtQuick\nimport Zavrik.Budget\n"
                   "Item {\n  BudgetTheme { id: look; themeMode: 1 }\n"
                   "  BudgetApp { anchors.fill: parent; focus: true; app: budgetApp; theme: look; snackHost: snacks }\n}\n");
        file.close();
        qml.engine().addImportPath(QStringLiteral("qrc:/"));
        qml.setContextObject(QStringLiteral("budgetApp"), &app);
        qml.setContextObject(QStringLiteral("snacks"), &snacks);
        ASSERT_TRUE(qml.load(QUrl::fromLocalFile(path), {}, {1000, 800}));
    }

    std::vector<QQuickItem*> shownItems(const QString& name) const {
        return qml.shownItems(name);
    }
    QQuickItem* shownItem(const QString& name) const { return qml.shownItem(name); }
    bool shown(const QString& name) const { return shownItem(name) != nullptr; }
    // Does not scroll, so the item has to lie within the window; clickRevealed() is for the rest.
    void click(const QString& name) {
        ASSERT_TRUE(waitUntil([&] { return shown(name); })) << name.toStdString();
        QQuickItem* target = shownItem(name);
        // The mouse event takes window coordinates, so the item's centre is mapped out of its own.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centre.toPoint());
    }
    // Clicks the shown item of that name nearest the top, after scrolling its view to it.
    void clickRevealed(const QString& name) {
        ASSERT_TRUE(waitUntil([&] { return shown(name); })) << name.toStdString();
        QQuickItem* target = nullptr;
        // Several items may share a name, so the one with the smallest y in the scene is taken.
        for (auto* item : shownItems(name)) {
            if (!target || item->mapToScene({0, 0}).y() < target->mapToScene({0, 0}).y()) target = item;
        }
        for (QQuickItem* at = target->parentItem(); at; at = at->parentItem()) {
            // Matched by class name, which also accepts views derived from it such as ListView.
            // Only the nearest one is scrolled.
            if (!at->inherits("QQuickFlickable")) continue;
            auto* content = at->property("contentItem").value<QQuickItem*>();
            // Measured inside the content, so the value does not depend on how far the view is
            // already scrolled.
            const double y = target->mapToItem(content, QPointF(0, 0)).y();
            // Never below 0, even when the content is shorter than the view; std::clamp needs an
            // upper bound that is not under the lower one.
            const double most = std::max(0.0, at->property("contentHeight").toDouble() - at->height());
            // Leaves 20 above the item where there is room. With content 2000 high in a view of
            // 800 the limit is 1200: an item at 1500 asks for 1480 and gets 1200, one at 10 gets
            // 0.
            at->setProperty("contentY", std::clamp(y - 20, 0.0, most));
            break;
        }
        // Lets the scroll take effect. The centre is worked out only afterwards, because the item
        // has moved in the scene.
        QTest::qWait(50);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centre.toPoint());
    }
    void typeKeys(const char* text) {
        // Keys go to whichever item has the focus, so give it the focus first.
        for (const char* c = text; *c; ++c) QTest::keyClick(qml.window(), *c);
    }
    QVariant rootProperty(const char* name) const { return qml.root()->property(name); }

    // Members are destroyed from the last to the first: the QML scene goes before the models it is
    // bound to, and the app model before the scope it points to.
    std::unique_ptr<budget::Scope> scope;
    budget::BudgetAppModel app;
    budget::SnackHost snacks;
    testkit::QmlHarness qml;
};

TEST_F(BudgetKitPages, TheLargeTitleCollapsesStrictlyAbove44OfItsOwnScroll) {
    loadBody(R"(
  LargeTitlePage {
    objectName: "page"; anchors.fill: parent; theme: look; title: "Ledger"; caption: "March"
    Flickable {
      objectName: "inner"; Layout.fillWidth: true; Layout.preferredHeight: 200
      contentHeight: 2000; clip: true
    }
    Rectangle { Layout.fillWidth: true; implicitHeight: 3000; color: "transparent" }
  })");
    QObject* page = qml.object("page");
    QObject* flick = qml.object("large-title-flick");
    ASSERT_TRUE(page && flick);
    struct Step {
        double offset;
        bool collapsed;
    };
    // Goes over the limit and back, so that 44 is checked from both sides: it must not collapse
    // the page on the way up and must open it again on the way down.
    for (const Step s : {Step{44, false}, Step{44.5, true}, Step{300, true}, Step{44, false}, Step{0, false}}) {
        flick->setProperty("contentY", s.offset);
        EXPECT_EQ(page->property("collapsed").toBool(), s.collapsed) << s.offset;
        // The property is read at once, but the compact title may take a few frames to appear or
        // go, so it is waited for.
        EXPECT_TRUE(waitUntil([&] { return shown("large-title-compact") == s.collapsed; })) << s.offset;
    }
    // A nested view scrolling does not collapse the page.
    qml.object("inner")->setProperty("contentY", 500);
    // The last step left the page itself at 0, so a collapse here could only come from the inner
    // view.
    EXPECT_FALSE(page->property("collapsed").toBool());
}

TEST_F(BudgetKitPages, GroupsRowsSegmentsAndTextRows) {
    loadBody(R"(
  property int changes: 0
  property int menus: 0
  property var last
  Column {
    width: 400
    InsetGroup { objectName: "one"; width: 400; theme: look; GroupRow { theme: look; title: "Alone"; subtitle: "" } }
    InsetGroup { objectName: "two"; width: 400; theme: look; header: "Both"
      GroupRow { theme: look; title: "A" } GroupRow { theme: look; title: "B"; subtitle: "second" } }
    SlidingSegments {
      objectName: "segments"; width: 400; theme: look; selected: "all"; hasMenu: true; menuValue: "more"
      segments: [{ value: "all", label: "All" }, { value: "out", label: "Spent" }, { value: "more", label: "More" }]
      onChanged: value => { root.changes += 1; root.last = value; selected = value }
      onMenu: root.menus += 1
    }
    GroupedTextField { objectName: "both"; width: 400; theme: look; error: "Enter a name."; note: "Shown to friends." }
    GroupedTextField { objectName: "noteOnly"; width: 400; theme: look; note: "Shown to friends." }
  })");
    // Walks the group's visual children at every depth and counts the dividers that can be seen.
    // Lines go between rows, so one row has none and two rows have one.
    auto dividersUnder = [&](const char* group) {
        int n = 0;
        std::vector<QQuickItem*> pending{qml.item(group)};
        while (!pending.empty()) {
            QQuickItem* at = pending.back();
            pending.pop_back();
            if (at->objectName() == "inset-divider" && at->isVisible()) ++n;
            for (auto* child : at->childItems()) pending.push_back(child);
        }
        return n;
    };
    EXPECT_EQ(dividersUnder("one"), 0);
    EXPECT_EQ(dividersUnder("two"), 1);
    // An empty subtitle takes no line; a given one does.
    EXPECT_EQ(shownItems("group-row-subtitle").size(), 1u);

    click("segment-All");  // already selected: nothing
    EXPECT_EQ(rootProperty("changes").toInt(), 0);
    click("segment-Spent");
    EXPECT_EQ(rootProperty("changes").toInt(), 1);
    EXPECT_EQ(rootProperty("last").toString(), "out");
    click("segment-More");  // the menu segment opens its menu, never changes the value
    EXPECT_EQ(rootProperty("menus").toInt(), 1);
    EXPECT_EQ(rootProperty("changes").toInt(), 1);
    // Without a menu handler it is an ordinary segment.
    qml.object("segments")->setProperty("hasMenu", false);
    // The same click as before, now without the menu: the value changes and the count goes from 1
    // to 2.
    click("segment-More");
    EXPECT_EQ(rootProperty("changes").toInt(), 2);
    EXPECT_EQ(rootProperty("last").toString(), "more");

    // The walk starts at one field because both fields use the same names for their error and note
    // parts.
    auto texts = [&](const char* field, const char* part) {
        int n = 0;
        std::vector<QQuickItem*> pending{qml.item(field)};
        while (!pending.empty()) {
            QQuickItem* at = pending.back();
            pending.pop_back();
            if (at->objectName() == part && at->isVisible()) ++n;
            for (auto* child : at->childItems()) pending.push_back(child);
        }
        return n;
    };
    EXPECT_EQ(texts("both", "field-error"), 1);
    // An error takes the place of the note rather than standing beside it.
    EXPECT_EQ(texts("both", "field-note"), 0);
    EXPECT_EQ(texts("noteOnly", "field-note"), 1);
}

TEST_F(BudgetKitPages, ThePadTakesClicksAndTypedKeys) {
    loadBody(R"(
  property string amount: ""
  AmountKeypad {
    objectName: "pad"; width: 360; theme: look; focus: true
    onKey: key => root.amount = BudgetKit.applyAmountKey(root.amount, key)
  }
  AmountHero { objectName: "hero"; y: 260; width: 360; theme: look; amountText: root.amount; currency: "USD"; tapToChange: true }
  )", 400);
    // Eight keys give seven characters: once "1234.50" has its two decimals, the 9 is refused.
    for (const char* key : {"key-1", "key-2", "key-3", "key-4", "key-.", "key-5", "key-0", "key-9"}) click(key);
    EXPECT_EQ(rootProperty("amount").toString(), "1234.50");
    // Only the display groups the digits; the amount itself stays without commas.
    EXPECT_EQ(shownItem("tx-amount-display")->property("text").toString(), "1,234.50");
    click("key-<");
    EXPECT_EQ(rootProperty("amount").toString(), "1234.5");
    // With the pad focused, typing acts as its keys.
    qml.item("pad")->forceActiveFocus();
    // Takes the 5 off "1234.5", leaving "1234.", and the 7 then makes "1234.7".
    QTest::keyClick(qml.window(), Qt::Key_Backspace);
    QTest::keyClick(qml.window(), Qt::Key_7);
    QTest::keyClick(qml.window(), Qt::Key_A);  // not a key of the pad
    EXPECT_EQ(rootProperty("amount").toString(), "1234.7");
}

TEST_F(BudgetKitPages, TheCalendarSheetPicksADayAndEscAnswersNone) {
    loadBody(R"(
  property date picked: new Date(2001, 0, 1)
  property int picks: 0
  DateChips {
    objectName: "chips"; width: 500; app: budgetApp; theme: look
    day: new Date(new Date().getFullYear(), new Date().getMonth(), new Date().getDate() - 3, 9, 30)
    onPicked: day => { root.picked = day; root.picks += 1 }
  })");
    // The same day the QML works out. Its Date constructor rolls a day below 1 back into the month
    // before, so on 2 March 2025 both sides give 27 February.
    const QDate threeDaysAgo = QDate::currentDate().addDays(-3);
    EXPECT_EQ(qml.item("date-other")->property("text").toString(),
              QLocale(QLocale::English, QLocale::UnitedStates).toString(threeDaysAgo, QStringLiteral("ddd, MMM d")));

    click("date-other");
    ASSERT_TRUE(waitUntil([&] { return shown("calendar"); }));
    QQuickItem* dialog = shownItem("adaptive-dialog");
    ASSERT_NE(dialog, nullptr);
    // The dialog is held to a width of 520 and to 85% of the window's height.
    EXPECT_LE(dialog->width(), 520);
    EXPECT_LE(dialog->height(), 800 * 0.85);
    EXPECT_FALSE(shown("adaptive-sheet"));
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("calendar"); }));
    // Escape closes the sheet without a pick, so the handler must not have run and no sheet may be
    // left on the stack.
    EXPECT_EQ(rootProperty("picks").toInt(), 0);
    EXPECT_EQ(app.sheets()->count(), 0);

    click("date-other");
    // The calendar opens on the month of the chosen day. Its first day is never in the future, so
    // it can be picked on whatever date the test runs.
    click("calendar-day-1");
    ASSERT_TRUE(waitUntil([&] { return rootProperty("picks").toInt() == 1; }));
    const QDateTime picked = rootProperty("picked").toDateTime().toLocalTime();
    EXPECT_EQ(picked.date(), QDate(threeDaysAgo.year(), threeDaysAgo.month(), 1));
    // The chip's own time was 9:30; a picked day starts at midnight instead of keeping it.
    EXPECT_EQ(picked.time(), QTime(0, 0));

    click("date-today");
    const QDateTime today = rootProperty("picked").toDateTime().toLocalTime();
    EXPECT_EQ(today.date(), QDate::currentDate());
    EXPECT_EQ(today.time(), QTime(0, 0));  // midnight, not the current time
}

TEST_F(BudgetKitPages, ASheetOpenedAndClosedAboveAnotherLeavesItAsItWas) {
    loadBody(R"(
  Component { id: first; Item { implicitHeight: 80; TextField { objectName: "first-field"; width: 200; focus: true } } }
  Component { id: second; Item { objectName: "second-sheet"; implicitHeight: 80 } }
  function open(which) { budgetApp.sheets.show(which === 1 ? first : second) })");
    // Functions declared in QML without types take their arguments as QVariant, so the 1 has to be
    // passed as one.
    QMetaObject::invokeMethod(qml.root(), "open", Q_ARG(QVariant, 1));
    ASSERT_TRUE(waitUntil([&] { return shown("first-field"); }));
    // Becomes null if the item is destroyed. That tells a first sheet that was only covered from
    // one that was built again and merely looks the same.
    QPointer<QQuickItem> field = shownItem("first-field");
    field->setProperty("text", "typed");
    QMetaObject::invokeMethod(qml.root(), "open", Q_ARG(QVariant, 2));
    ASSERT_TRUE(waitUntil([&] { return shown("second-sheet"); }));
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("second-sheet") && shown("first-field"); }));
    ASSERT_TRUE(field) << "the first sheet was made anew";
    // The same object with its typed text: the sheet below was kept alive, not restored from saved
    // state.
    EXPECT_EQ(shownItem("first-field"), field.data());
    EXPECT_EQ(field->property("text").toString(), "typed");
    EXPECT_EQ(app.sheets()->count(), 1);
}

TEST_F(BudgetKitPages, OnANarrowPaneTheSheetSitsAtTheBottom) {
    loadBody(R"(
  DateChips { width: 500; app: budgetApp; theme: look })", 839);
    click("date-other");
    ASSERT_TRUE(waitUntil([&] { return shown("adaptive-sheet"); }));
    QQuickItem* sheet = shownItem("adaptive-sheet");
    EXPECT_EQ(sheet->width(), 839);
    // The lower edge lies on the window's, give or take half a unit for fractional layout.
    EXPECT_NEAR(sheet->y() + sheet->height(), 800, 0.5);
    EXPECT_FALSE(shown("adaptive-dialog"));
}

TEST_F(BudgetKitPages, TheCurrencySheetSearchesAndAnswersTheTappedCode) {
    loadBody(R"(
  property string answer: "none"
  property bool closed: false
  Component { id: currencies; CurrencySheet { theme: look; selected: "THB"; screenHeight: 800 } }
  function pick() {
    const request = budgetApp.sheets.show(currencies);
    request.finished.connect(() => { root.closed = true; root.answer = request.answered ? request.value : "none" });
  })");
    QMetaObject::invokeMethod(qml.root(), "pick");
    ASSERT_TRUE(waitUntil([&] { return shown("currency-sheet"); }));
    // Exactly one row is ticked, the one named by `selected`.
    ASSERT_TRUE(waitUntil([&] { return shownItems("currency-check").size() == 1; }));  // on THB

    QQuickItem* search = shownItem("currency-search");
    // The spaces around the text are ignored, so this finds EUR and hides USD.
    search->setProperty("text", QStringLiteral("  EU "));
    ASSERT_TRUE(waitUntil([&] { return !shown("currency-USD"); }));
    EXPECT_TRUE(shown("currency-EUR"));
    search->setProperty("text", QStringLiteral("qq"));
    ASSERT_TRUE(waitUntil([&] { return !shown("currency-EUR"); }));

    // Dismissed: nothing.
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    // The answer was "none" from the start, so it is `closed` that proves the finished handler has
    // run.
    ASSERT_TRUE(waitUntil([&] { return rootProperty("closed").toBool(); }));
    EXPECT_EQ(rootProperty("answer").toString(), "none");

    // Reset first, or the wait for the second answer would be over before anything was tapped.
    qml.root()->setProperty("closed", false);
    QMetaObject::invokeMethod(qml.root(), "pick");
    // The row may lie below the visible part of the list, so it is scrolled into view before the
    // click.
    clickRevealed("currency-GBP");
    ASSERT_TRUE(waitUntil([&] { return rootProperty("closed").toBool(); }));
    EXPECT_EQ(rootProperty("answer").toString(), "GBP");
}

TEST_F(BudgetKitPages, TheItemsEditorShowsItsTotalAndRemovesRows) {
    loadBody(R"(
  SubItemDrafts { id: drafts; objectName: "drafts"; amount: 1250; currency: "USD" }
  SubItemsEditor { objectName: "editor"; width: 600; theme: look; items: drafts })");
    click("item-add");
    click("item-add");
    ASSERT_TRUE(waitUntil([&] { return shown("item-amount-1"); }));
    // On the offscreen platform Qt's layout now and then leaves the rows a repeater adds
    // unplaced, one over the other, until its width changes; a click then lands on the
    // wrong row. A nudge of the width lays them out, as any resize of the window would.
    const auto laidOut = [&] {
        return shownItem("item-amount-1")->mapToScene(QPointF(0, 0)).y() >
               shownItem("item-amount-0")->mapToScene(QPointF(0, 0)).y();
    };
    const auto nextFrame = [&] {
        // Listens before the update is asked for, so the frame cannot pass unseen.
        QSignalSpy swapped(qml.window(), &QQuickWindow::frameSwapped);
        qml.window()->update();
        ASSERT_TRUE(swapped.wait(10000)) << "no frame drawn";
    };
    nextFrame();
    if (!laidOut()) {
        auto* editor = qobject_cast<QQuickItem*>(qml.object("editor"));
        ASSERT_NE(editor, nullptr);
        // A frame is drawn between the two widths; without it the change and its reversal could
        // cancel out and lay out nothing.
        editor->setWidth(601);
        nextFrame();
        editor->setWidth(600);
    }
    ASSERT_TRUE(waitUntil(laidOut));
    EXPECT_EQ(shownItem("item-name-1")->property("placeholderText").toString(), "Item 2");
    QQuickItem* amount = shownItem("item-amount-0");
    amount->forceActiveFocus();
    typeKeys("12.505");  // the third decimal is refused
    EXPECT_EQ(amount->property("text").toString(), "12.50");
    // 12.50 is 1250 in minor units, exactly the amount, so the hint shows no excess yet.
    EXPECT_EQ(shownItem("items-hint")->property("text").toString(), "$12.50 of $12.50 itemised");
    shownItem("item-amount-1")->forceActiveFocus();
    typeKeys("0.01");
    // The items now add up to 1251 against 1250, which is one cent over.
    EXPECT_EQ(shownItem("items-hint")->property("text").toString(), "Items exceed the amount by $0.01");
    click("item-remove-0");
    ASSERT_TRUE(waitUntil([&] { return !shown("item-amount-1"); }));
    // The rows close up after a removal: the former second row is now row 0 and has kept its 0.01.
    EXPECT_EQ(shownItem("item-amount-0")->property("text").toString(), "0.01");
}

TEST_F(BudgetKitPages, ReceiptThumbsShowTheLocalPhotoThenTheServersOrThePlaceholder) {
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::red);
    const QString path = QString::fromStdString(dir.file("photo.png"));
    ASSERT_TRUE(photo.save(path));
    // The photo's path is spliced between two raw strings to fill pendingPath. The four elements
    // share one id and differ in hasImage and pendingPath, so those decide what each shows.
    const std::string body = R"(
  Column {
    ReceiptThumb { objectName: "pending"; app: budgetApp; theme: look; ulid: "01HZZZZZZZZZZZZZZZZZZZZZZZ"; hasImage: true; pendingPath: ")" +
                             path.toStdString() + R"(" }
    ReceiptThumb { objectName: "none"; app: budgetApp; theme: look; ulid: "01HZZZZZZZZZZZZZZZZZZZZZZZ" }
    ReceiptThumb { objectName: "gone"; app: budgetApp; theme: look; ulid: "01HZZZZZZZZZZZZZZZZZZZZZZZ"; hasImage: true }
  }
  ReceiptViewer { objectName: "viewer"; x: 200; width: 400; height: 400; app: budgetApp; theme: look; ulid: "01HZZZZZZZZZZZZZZZZZZZZZZZ" })";
    loadBody(body);
    QQuickItem* pending = qml.item("pending");
    EXPECT_EQ(pending->width(), 40);
    QQuickItem* image = nullptr;
    for (auto* item : shownItems("receipt-image")) {
        // Each thumb calls its picture by the same name, so the right one is found by its
        // ancestor.
        if (pending->isAncestorOf(item)) image = item;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->property("loaded").toBool());
    // Without a server image and without a local one: no room at all.
    EXPECT_EQ(qml.item("none")->width(), 0);
    EXPECT_FALSE(qml.item("none")->isVisible());
    // The server has no image for it: the placeholder, no error.
    ASSERT_TRUE(waitUntil([&] {
        for (auto* item : shownItems("receipt-placeholder"))
            if (qml.item("gone")->isAncestorOf(item)) return true;
        return false;
    }));
    // The viewer says so in words.
    ASSERT_TRUE(waitUntil([&] { return shown("receipt-failed"); }));
    EXPECT_EQ(shownItem("receipt-failed")->property("text").toString(), "Could not load the image.");
}

TEST_F(BudgetKitPages, TheSyncButtonReadsTheRunner) {
    loadBody(R"(
  SyncStatusButton { objectName: "sync"; app: budgetApp; theme: look })");
    QObject* look = qml.item("sync")->property("model").value<QObject*>();
    ASSERT_NE(look, nullptr);
    settle(look);
    // The window's activation may have synced already, so the count is compared with this value
    // and not with zero.
    const std::size_t before = pulls();
    click("sync");
    // A tap starts a run that ends synced against the fake server.
    ASSERT_TRUE(waitUntil([&] { return look->property("tooltip").toString() == "Synced just now"; }));
    EXPECT_EQ(look->property("icon").toString(), "cloud-done");
    // Exactly one more: the tap starts a single run.
    EXPECT_EQ(pulls(), before + 1);
}

TEST_F(BudgetKitPages, ComingBackToTheForegroundSyncs) {
    loadBody(R"(
  SyncStatusButton { objectName: "sync"; app: budgetApp; theme: look })");
    QObject* look = qml.item("sync")->property("model").value<QObject*>();
    // Without this wait, a run started by the window's first activation could be counted as the
    // one under test.
    settle(look);
    const std::size_t before = pulls();
    // The signals are sent by hand, because the window never really leaves the foreground.
    // Inactive has to come first, for only then is the second one a return.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return look->property("tooltip").toString() == "Synced just now"; }));
    EXPECT_EQ(pulls(), before + 1);
}

TEST_F(BudgetKitPages, HelpListsElevenPagesAndSaysWhenOneIsMissing) {
    // Marks the news as seen before the app starts; otherwise its sheet would open over the help
    // pages.
    prefsStore->setString("budget.whats_new_seen", "12");
    loadApp();
    app.push(QStringLiteral("/settings/help"));
    ASSERT_TRUE(waitUntil([&] { return shown("help"); }));
    // The loop names the missing topic when one fails, which a bare count would not.
    for (const char* slug : {"split", "friends", "shared", "add-transaction", "scan-receipt", "home", "ledger", "reports",
                             "folios", "categories", "settings"})
        EXPECT_TRUE(shown(QStringLiteral("help-") + slug)) << slug;
    click("help-ledger");
    EXPECT_EQ(app.location(), "/settings/help/ledger");
    ASSERT_TRUE(waitUntil([&] { return shown("help-page"); }));
    EXPECT_EQ(shownItem("help-page")->property("title").toString(), "The Ledger");
    EXPECT_EQ(shownItems("help-text").size(), 3u);
    EXPECT_FALSE(shown("help-missing"));
    EXPECT_FALSE(shown("whats-new"));  // seen already

    app.push(QStringLiteral("/settings/help/nope"));
    ASSERT_TRUE(waitUntil([&] { return shown("help-missing"); }));
    bool titledHelp = false;
    // The page pushed before may still be among the shown ones, so any page with this title will
    // do.
    for (auto* page : shownItems("help-page")) titledHelp |= page->property("title").toString() == "Help";
    EXPECT_TRUE(titledHelp);
}

TEST_F(BudgetKitPages, WhatsNewOnAFirstStartListsSixteenAndStoresTwelve) {
    loadApp();
    ASSERT_TRUE(waitUntil([&] { return shown("whats-new"); }));
    // Stored as soon as the sheet is shown, not when it is closed.
    EXPECT_EQ(prefsStore->getString("budget.whats_new_seen"), "12");
    int entries = 0;
    // Looks at the sheet's direct children only and leaves out the button, whose name begins the
    // same way.
    for (auto* item : shownItems("whats-new")[0]->childItems())
        entries += item->objectName().startsWith("whats-new-") && item->objectName() != "whats-new-continue";
    EXPECT_EQ(entries, 16);
    // 80% of the window's 800, so at most 640 high; longer content has to scroll.
    EXPECT_LE(shownItem("adaptive-dialog")->height(), 800 * 0.8);

    // "Learn more" closes the sheet, then opens the help page.
    clickRevealed("whats-new-help-split");
    ASSERT_TRUE(waitUntil([&] { return !shown("whats-new"); }));
    EXPECT_EQ(app.location(), "/settings/help/split");
}

// What's new keeps the keyboard rule: Tab reaches each "Learn more" and "Continue", each
// with the focus mark, and Escape closes it.
TEST_F(BudgetKitPages, WhatsNewKeepsTheKeyboardRule) {
    loadApp();
    ASSERT_TRUE(waitUntil([&] { return shown("whats-new") && testkit::isSheet(qml.window(), testkit::topLayer(qml.window())); }));
    // It opens with the keys on its first button, which shows the mark.
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem* focused = qml.window()->activeFocusItem();
        return focused && focused->objectName().startsWith("whats-new-help-") && focused->property("visualFocus").toBool();
    })) << testkit::describe(qml.window()->activeFocusItem());
    // Faults are gathered into one text, so that a single failure lists them all.
    std::string faults;
    for (const auto& fault : testkit::walkTopLayer(qml.window()).faults) faults += fault + "\n";
    // Comes after the walk, because it closes the sheet that the walk needs.
    for (const auto& fault : testkit::escapeCloses(qml.window())) faults += fault + "\n";
    EXPECT_TRUE(faults.empty()) << faults;
}

TEST_F(BudgetKitPages, ContinueClosesWhatsNewAndStaysOnHome) {
    loadApp();
    // Once it has put the keys on its first button, scrolled into view.
    ASSERT_TRUE(waitUntil([&] {
        // Clicking sooner would race with the sheet, which scrolls to its first button when that
        // takes the focus and could move the target away.
        QQuickItem* focused = qml.window()->activeFocusItem();
        return shown("whats-new") && focused && focused->objectName().startsWith("whats-new-help-");
    }));
    // The scroll to it is queued as the focus goes in.
    QCoreApplication::processEvents();
    clickRevealed("whats-new-continue");
    ASSERT_TRUE(waitUntil([&] { return !shown("whats-new"); }));
    // Continue only closes the sheet; unlike "Learn more" it opens no page.
    EXPECT_EQ(app.location(), "/dashboard");
}

}  // namespace
