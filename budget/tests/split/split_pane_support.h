#pragma once
// The budget pane, offscreen against the fake budget server, for the split editor, the
// payer sheet and the confirm sheet: find, click and type by objectName, and open a small
// test sheet made from QML text.

#include <cstdlib>
#include <memory>
#include <string>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "budget/embed/budget_embed_controller.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/pane_sheets.h"
#include "budget/tests/budget_app_support.h"
#include "platform/async/detach.h"
#include "testkit/qml_harness.h"
#include "testkit/run_task.h"

namespace splittest {

class SplitPane : public budgettest::ScopeFixture {
public:
    // Short tests end while the pane still starts and syncs: both finish before the
    // database and the fake server go.
    ~SplitPane() {
        if (!pane) return;
        EXPECT_TRUE(testkit::waitUntil([&] { return *started; })) << "the pane never finished starting";
        testkit::runTask(controller.cancelSync());
        testkit::drainEvents();
    }

    void load(int width, bool dark = false) {
        signIn();
        client = makeClient();
        budget::BudgetEmbedded::Params params;
        params.tokenStore = tokens;
        params.apiClient = client;
        params.database = db.get();
        params.prefs = std::make_shared<budget::SharedPreferencesBudgetPrefs>(*prefsStore, "budget.");
        params.receiptOutboxDir = dir.path() + "/budget/receipt_outbox";
        params.controller = &controller;
        params.options = options();
        pane = std::make_unique<budget::BudgetEmbedded>(std::move(params));
        // The pane's start (seeding the database) must finish before the test ends, or it
        // would resume against the database the fixture has already closed.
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
        ASSERT_TRUE(testkit::waitUntil([&] { return app() && app()->signedIn(); }));
    }

    QObject* paneItem() const { return qml.object(QStringLiteral("pane")); }
    budget::BudgetAppModel* app() const {
        QObject* embedded = paneItem();
        return embedded ? qobject_cast<budget::BudgetAppModel*>(embedded->property("budgetApp").value<QObject*>())
                        : nullptr;
    }

    // Opens a sheet whose body is `body` (QML of one item, the module imported); with a
    // `model`, the body reaches it as `PaneSheets.modelOf(sheet)` as the module's sheets do,
    // so a body rebuilt by the sheet layer finds it again.
    kit::SheetRequest* openTestSheet(const QByteArray& body, QObject* model = nullptr) {
        auto* component = new QQmlComponent(&qml.engine(), model ? model : paneItem());
        if (model) component->setObjectName(QString::fromLatin1(budget::kModelSheetComponentName));
        component->setData("import QtQuick\nimport QtQuick.Layouts\nimport Zavrik.Budget\n" + body,
                           QUrl::fromLocalFile(QString::fromStdString(dir.file("test-sheet.qml"))));
        EXPECT_FALSE(component->isError()) << component->errorString().toStdString();
        return app()->sheets()->show(component);
    }

    QQuickItem* shownItem(const QString& name) const { return qml.shownItem(name); }
    bool shown(const QString& name) const { return shownItem(name) != nullptr; }
    QString textOf(const QString& name) const {
        QQuickItem* item = shownItem(name);
        return item ? item->property("text").toString() : QString();
    }
    void click(const QString& name) {
        ASSERT_TRUE(testkit::waitUntil([&] { return shown(name); })) << name.toStdString();
        // The item stays where it is across a drawn frame (layouts settle when a frame is
        // drawn, and a sheet may still be growing).
        int frames = 0;
        const QMetaObject::Connection counting =
            QObject::connect(qml.window(), &QQuickWindow::frameSwapped, qml.window(), [&frames] { ++frames; });
        QPointF last(-1, -1);
        int framesAtLast = -1;
        const bool settled = testkit::waitUntil([&] {
            qml.window()->update();
            if (frames == framesAtLast) return false;
            QQuickItem* item = shownItem(name);
            const QPointF at = item ? item->mapToScene(QPointF(0, 0)) : QPointF(-1, -1);
            const bool still = item && at == last;
            last = at;
            framesAtLast = frames;
            return still;
        });
        QObject::disconnect(counting);
        ASSERT_TRUE(settled) << name.toStdString();
        QQuickItem* target = shownItem(name);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseMove(qml.window(), centre.toPoint());
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centre.toPoint());
    }
    // Clicks into the field and types `text` after what it holds.
    void typeInto(const QString& name, const char* text) {
        click(name);
        ASSERT_TRUE(testkit::waitUntil([&] { return shownItem(name) && shownItem(name)->hasActiveFocus(); }))
            << name.toStdString();
        QTest::keyClick(qml.window(), Qt::Key_End);
        for (const char* c = text; *c; ++c) QTest::keyClick(qml.window(), *c);
    }
    // Clicks into the field, selects what it holds and types `text` over it.
    void replaceText(const QString& name, const char* text) {
        typeInto(name, "");
        QTest::keyClick(qml.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(qml.window(), Qt::Key_Backspace);
        for (const char* c = text; *c; ++c) QTest::keyClick(qml.window(), *c);
    }
    void picture(const char* name) {
        const char* folder = std::getenv("BUDGET_PICTURES");
        if (!folder) return;
        QDir().mkpath(QString::fromLocal8Bit(folder));
        QTest::qWait(700);  // animations end
        EXPECT_TRUE(qml.savePng(QString::fromLocal8Bit(folder) + "/" + name + ".png"));
    }

    std::shared_ptr<bool> started = std::make_shared<bool>(false);
    budget::BudgetEmbedController controller;
    std::shared_ptr<budget::ApiClient> client;
    std::unique_ptr<budget::BudgetEmbedded> pane;
    testkit::QmlHarness qml;
};

}  // namespace splittest
