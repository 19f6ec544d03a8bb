#pragma once
// The workspace's budget pane, offscreen over the fake budget server: started, loaded at a
// width in a window of 1280 × 800, and looked at and clicked by the objectName of its items.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include <QtCore/QFile>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "budget/embed/budget_embed_controller.h"
#include "budget/app/scope.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/snack_host.h"
#include "budget/tests/budget_app_support.h"
#include "platform/async/detach.h"
#include "testkit/qml_harness.h"
#include "testkit/run_task.h"

namespace budgettest {

// The snack closes on time-out only when a test fires it.
class HeldSnackTimer : public budget::SnackTimer {
public:
    void start(int, std::function<void()>) override {}
    void stop() override {}
};

class PaneFixture : public ScopeFixture {
public:
    PaneFixture() { client = makeClient(); }
    // Short tests end while the pane still starts and syncs: both finish before the
    // database and the fake server go with the fixture.
    ~PaneFixture() {
        if (!pane) return;
        EXPECT_TRUE(testkit::waitUntil([&] { return *started; })) << "the pane never finished starting";
        testkit::runTask(controller.cancelSync());
        testkit::drainEvents();
    }

    // The pane's preferences when set before loadPane; else the fixture's store.
    std::shared_ptr<budget::BudgetPrefs> prefs;

    // Starts the pane's scope and loads the pane; `themeMode` 1 is light, 2 dark.
    void loadPane(int width, bool dark = false) {
        budget::BudgetEmbedded::Params params;
        params.tokenStore = tokens;
        params.apiClient = client;
        params.database = db.get();
        params.prefs = prefs ? prefs : std::make_shared<budget::SharedPreferencesBudgetPrefs>(*prefsStore, "budget.");
        params.receiptOutboxDir = dir.path() + "/budget/receipt_outbox";
        params.onSignedOut = [this] { ++signedOut; };
        params.controller = &controller;
        params.options = options();
        pane = std::make_unique<budget::BudgetEmbedded>(std::move(params));
        platform::async::detach(
            [](QCoro::Task<> starting, std::shared_ptr<bool> done) -> QCoro::Task<> {
                co_await std::move(starting);
                *done = true;
            }(pane->start(), started),
            "pane start");

        const QString path = QString::fromStdString(dir.file("pane.qml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport Zavrik.Budget\n"
                   "Item {\n  property alias paneWidth: pane.width\n"
                   "  BudgetEmbedded { id: pane; objectName: 'pane'; height: parent.height; focus: true;"
                   " pane: budgetPane; themeMode: ");
        file.write(dark ? "2" : "1");
        file.write(" }\n}\n");
        file.close();
        qml.engine().addImportPath(QStringLiteral("qrc:/"));
        qml.setContextObject(QStringLiteral("budgetPane"), pane.get());
        ASSERT_TRUE(qml.load(QUrl::fromLocalFile(path), {}, {1280, 800}));
        qml.root()->setProperty("paneWidth", width);
    }

    // The pane signed in, with snacks that stay until a test lets them go.
    void loadSignedIn(int width, bool dark = false) {
        loadPane(width, dark);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(snacks());
        snacks()->setTimer(std::make_unique<HeldSnackTimer>());
        ASSERT_TRUE(testkit::waitUntil([&] { return app() && app()->signedIn(); }));
    }

    budget::BudgetAppModel* app() const { return paneProperty<budget::BudgetAppModel>("budgetApp"); }
    budget::SnackHost* snacks() const { return paneProperty<budget::SnackHost>("snackHost"); }
    QString location() const { return app() ? app()->location() : QString(); }

    // The first item of that name that is shown (pages behind other tabs keep their own).
    QQuickItem* shownItem(const QString& name) const { return qml.shownItem(name); }
    bool shown(const QString& name) const { return shownItem(name) != nullptr; }
    QString textOf(const QString& name) const {
        QQuickItem* item = shownItem(name);
        return item ? item->property("text").toString() : QString();
    }

    // Lets pending layouts and animations step: the window draws one more frame.
    void nextFrame() {
        QSignalSpy swapped(qml.window(), &QQuickWindow::frameSwapped);
        qml.window()->update();
        ASSERT_TRUE(swapped.wait(10000)) << "no frame drawn";
    }

    // Scrolls the nearest vertical flickable above the item so that the item is in view.
    static void reveal(QQuickItem* item) {
        for (QQuickItem* at = item->parentItem(); at; at = at->parentItem()) {
            if (!at->inherits("QQuickFlickable")) continue;
            // A row of chips scrolls sideways; the page scrolls further up.
            if (at->property("orientation").toInt() == Qt::Horizontal) continue;
            auto* content = at->property("contentItem").value<QQuickItem*>();
            if (!content) return;
            const double y = item->mapToItem(content, QPointF(0, 0)).y();
            const double height = at->height();
            const double top = at->property("contentY").toDouble();
            if (y >= top && y + item->height() <= top + height) return;
            const double most = std::max(0.0, at->property("contentHeight").toDouble() - height);
            at->setProperty("contentY", std::clamp(y - 40.0, 0.0, most));
            return;
        }
    }

    // Whether the item is shown, no page stack it sits in moves a page (one that only fades
    // keeps its place), and how it is placed and faded in now.
    bool stackStill(const QString& name) const {
        for (QQuickItem* up = shownItem(name); up; up = up->parentItem())
            if (up->inherits("QQuickStackView") && up->property("busy").toBool()) return false;
        return shownItem(name) != nullptr;
    }
    std::pair<QPointF, double> placeOf(const QString& name) const {
        QQuickItem* item = shownItem(name);
        if (!item) return {QPointF(-1, -1), -1};
        double opacity = 1;
        for (QQuickItem* up = item; up; up = up->parentItem()) opacity *= up->opacity();
        return {item->mapToScene(QPointF(0, 0)), opacity};
    }

    // Waits until the item stays where it is, as faded in, from one frame to the next, with
    // no page stack round it moving.
    void settleItem(const QString& name) {
        auto last = placeOf(name);
        for (int frame = 0;; ++frame) {
            ASSERT_LT(frame, 300) << name.toStdString() << " keeps moving";
            nextFrame();
            if (::testing::Test::HasFatalFailure()) return;
            const auto now = placeOf(name);
            if (now == last && stackStill(name)) return;
            last = now;
        }
    }

    // Clicks the item's centre once it is shown, in view and still from one frame to the
    // next (a line above it may just have appeared, a sheet may still be laid out). Looks
    // without a frame between them would see a layout that has not run yet as still.
    void click(const QString& name) {
        ASSERT_TRUE(testkit::waitUntil([&] { return shown(name); })) << name.toStdString();
        // A page stack takes no input while it moves a page, even one that only fades.
        ASSERT_TRUE(testkit::waitUntil([&] { return stackStill(name); }))
            << name.toStdString() << " sits in a page stack that keeps moving";
        settleItem(name);
        if (::testing::Test::HasFatalFailure()) return;
        reveal(shownItem(name));
        settleItem(name);
        if (::testing::Test::HasFatalFailure()) return;
        QQuickItem* target = shownItem(name);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        ASSERT_TRUE(QRectF(QPointF(0, 0), QSizeF(qml.window()->size())).contains(centre))
            << name.toStdString() << " lies outside the window";
        // The pointer gets there before it presses, as a hand's would.
        QTest::mouseMove(qml.window(), centre.toPoint());
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centre.toPoint());
    }
    // Whether the keys are on the item of that name or on a control inside it (a row's button).
    bool holdsKeys(const QString& name) const {
        QQuickItem* item = shownItem(name);
        for (QQuickItem* at = qml.window()->activeFocusItem(); item && at; at = at->parentItem())
            if (at == item) return true;
        return false;
    }
    // Whether the keys are on a control that shows the kit's focus mark.
    bool keysMarked() const {
        QQuickItem* focused = qml.window()->activeFocusItem();
        if (!focused) return false;
        const std::function<bool(QQuickItem*)> marks = [&](QQuickItem* item) {
            if (item->objectName() == QLatin1String("kit.focusMark") && item->isVisible() &&
                item->property("control").value<QQuickItem*>() == focused)
                return true;
            for (QQuickItem* child : item->childItems())
                if (marks(child)) return true;
            return false;
        };
        return marks(focused);
    }
    // Presses Tab until the item of that name has the keys; false when it never gets them.
    bool tabTo(const QString& name, int most = 200) {
        for (int i = 0;; ++i) {
            if (holdsKeys(name)) return true;
            if (i == most) return false;
            QTest::keyClick(qml.window(), Qt::Key_Tab);
        }
    }
    void typeText(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(qml.window(), *c);
    }

    std::shared_ptr<bool> started = std::make_shared<bool>(false);
    budget::BudgetEmbedController controller;
    std::shared_ptr<budget::ApiClient> client;
    std::unique_ptr<budget::BudgetEmbedded> pane;
    testkit::QmlHarness qml;
    int signedOut = 0;

private:
    template <typename T>
    T* paneProperty(const char* name) const {
        QObject* embedded = qml.object(QStringLiteral("pane"));
        return embedded ? qobject_cast<T*>(embedded->property(name).template value<QObject*>()) : nullptr;
    }
};

}  // namespace budgettest
