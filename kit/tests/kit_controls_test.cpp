// The kit's shared controls in a page of their own: the controls style every window starts
// with, the tooltip it gives every pane, and the notice bar.
#include <QtCore/QFile>
#include <QtCore/QtPlugin>
#include <QtGui/QFont>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "testkit/qml_harness.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

// Zavrik.Kit is linked in as a static QML plugin. Without this reference the linker may drop it,
// and the pages below could not import the module.
Q_IMPORT_QML_PLUGIN(Zavrik_KitPlugin)

namespace {

using namespace std::chrono_literals;

// GoogleTest builds a new fixture for every test, so no page, engine or directory carries over
// from one test to the next.
class KitControls : public ::testing::Test {
protected:
    // Writes the QML to a real file and loads it in an 800 by 600 window. The import path is added
    // first because imports are resolved during the load. Callers assert the result, since the
    // lookups after it need a loaded page.
    bool load(const QByteArray& qml) {
        harness.engine().addImportPath(QStringLiteral("qrc:/"));
        QFile file(dir.qpath() + QStringLiteral("/Page.qml"));
        file.open(QIODevice::WriteOnly);
        file.write(qml);
        // QFile buffers what it writes; closing puts the whole text on disk before the engine
        // reads it.
        file.close();
        return harness.load(QUrl::fromLocalFile(file.fileName()), {}, {800, 600});
    }
    QQuickItem* item(const char* name) const { return harness.item(QString::fromLatin1(name)); }
    QObject* root() const { return harness.root(); }

    // Declared before the harness, so it is destroyed after it and the page's file outlasts the
    // engine.
    testkit::TempDir dir;
    testkit::QmlHarness harness;
};

// Material capitalizes the font of every kind of button; the style keeps the text as written
// and is Material otherwise (its insets).
TEST_F(KitControls, ButtonsShowTheirTextAsWritten) {
    ASSERT_TRUE(load(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
ColumnLayout {
    Button { objectName: "Button"; text: "Undo" }
    ToolButton { objectName: "ToolButton"; text: "All" }
    RoundButton { objectName: "RoundButton"; text: "Go" }
    DelayButton { objectName: "DelayButton"; text: "Hold" }
    TabBar { TabButton { objectName: "TabButton"; text: "Shared" } }
}
)"));
    for (const char* name : {"Button", "ToolButton", "RoundButton", "DelayButton", "TabButton"}) {
        SCOPED_TRACE(name);
        QQuickItem* button = item(name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->property("font").value<QFont>().capitalization(), QFont::MixedCase);
    }
    EXPECT_EQ(item("Button")->property("topInset").toReal(), 6.0);
}

// The attached tooltip of a control sits just below it, reads in both brightnesses, and goes
// when its page is hidden or its control destroyed.
TEST_F(KitControls, TheTooltipStaysWithItsControl) {
    ASSERT_TRUE(load(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
Item {
    id: root
    property bool dark: false
    property bool tipShown: false
    readonly property var tip: button ? button.ToolTip.toolTip : null
    Material.theme: dark ? Material.Dark : Material.Light
    Item {
        objectName: "page"
        anchors.fill: parent
        Button {
            id: button
            objectName: "button"
            x: 200; y: 200
            text: "Sync"
            ToolTip.text: "Sync now"
            ToolTip.visible: root.tipShown
        }
    }
}
)"));
    // Qt shares one attached tooltip among controls, so the page exposes it as a property instead
    // of naming it. That binding turns null when the button goes.
    QObject* tip = root()->property("tip").value<QObject*>();
    ASSERT_NE(tip, nullptr);
    QQuickItem* button = item("button");
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        root()->setProperty("dark", dark);
        root()->setProperty("tipShown", true);
        ASSERT_TRUE(testkit::waitUntil([&] { return tip->property("visible").toBool(); }, 5s));
        // A popup's y is relative to its parent, here the button. With a button 48 high, y has to
        // lie between 48 and 60.
        const qreal y = tip->property("y").toReal();
        EXPECT_GE(y, button->height());
        EXPECT_LE(y, button->height() + 12);
        EXPECT_GE(testkit::contrastRatio(tip->property("fill").value<QColor>(), tip->property("ink").value<QColor>()),
                  4.5);
        // Hidden again before the next theme, so that the next wait sees a new showing and not
        // this one.
        root()->setProperty("tipShown", false);
        ASSERT_TRUE(testkit::waitUntil([&] { return !tip->property("visible").toBool(); }, 5s));
    }

    root()->setProperty("tipShown", true);
    ASSERT_TRUE(testkit::waitUntil([&] { return tip->property("visible").toBool(); }, 5s));
    // tipShown stays true here, so only the hidden page can make the tooltip go.
    item("page")->setVisible(false);
    EXPECT_TRUE(testkit::waitUntil([&] { return !tip->property("visible").toBool(); }, 5s));

    item("page")->setVisible(true);
    // The property is still true, and setting it to true again would signal no change. Going
    // through false makes the binding run again.
    root()->setProperty("tipShown", false);
    root()->setProperty("tipShown", true);
    ASSERT_TRUE(testkit::waitUntil([&] { return tip->property("visible").toBool(); }, 5s));
    // The tooltip may be destroyed with the button or only hidden. QPointer turns null in the
    // first case, so the wait below accepts either.
    QPointer<QObject> shared(tip);
    delete button;
    EXPECT_TRUE(testkit::waitUntil([&] { return !shared || !shared->property("visible").toBool(); }, 5s));
}

TEST_F(KitControls, TheNoticeBarWrapsWithinItsWidthWithItsActionAndClose) {
    ASSERT_TRUE(load(R"(
import QtQuick
import Zavrik.Kit
Item {
    NoticeBar {
        objectName: "bar"
        maxWidth: 300
        color: "#313033"
        ink: "#f4eff4"
        textName: "bar-text"
        actionName: "bar-action"
        closeName: "bar-close"
    }
}
)"));
    QQuickItem* bar = item("bar");
    ASSERT_NE(bar, nullptr);
    bar->setProperty("text", "Saved");
    // Lets pending layout work run before the one-line height is taken as the measure for the
    // wrapped text.
    QCoreApplication::processEvents();
    const qreal oneLine = bar->height();
    EXPECT_LT(bar->width(), 300);
    EXPECT_FALSE(item("bar-action")->isVisible());
    EXPECT_FALSE(item("bar-close")->isVisible());

    // 43 characters four times over make 172, far too many for one line in 300 pixels.
    bar->setProperty("text", QString(QStringLiteral("A notice long enough to need several lines ")).repeated(4));
    bar->setProperty("actionText", "Undo");
    bar->setProperty("closable", true);
    ASSERT_TRUE(testkit::waitUntil([&] { return bar->height() > oneLine; }, 5s));
    EXPECT_EQ(bar->width(), 300);
    QQuickItem* text = item("bar-text");
    EXPECT_GT(text->property("lineCount").toInt(), 1);
    // Maps the text's right edge into the bar's coordinates, which also catches text that is
    // narrow enough but pushed too far right.
    EXPECT_LE(text->mapToItem(bar, QPointF(text->width(), 0)).x(), bar->width());
    EXPECT_LE(text->height(), bar->height());
    EXPECT_TRUE(item("bar-action")->isVisible());
    EXPECT_TRUE(item("bar-close")->isVisible());

    // The signals are declared in QML and have no C++ member pointer, hence the string form.
    QSignalSpy acted(bar, SIGNAL(actionClicked()));
    QSignalSpy closed(bar, SIGNAL(closeClicked()));
    QMetaObject::invokeMethod(item("bar-action"), "clicked");
    QMetaObject::invokeMethod(item("bar-close"), "clicked");
    // Exactly one each also shows that neither button sets off the other's signal.
    EXPECT_EQ(acted.count(), 1);
    EXPECT_EQ(closed.count(), 1);
}

}  // namespace
