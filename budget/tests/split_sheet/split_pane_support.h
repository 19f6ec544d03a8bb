#pragma once
// The budget pane offscreen against the fake budget server, for the split sheet and the
// transaction form's splits: a signed-in pane, a folio and a category, a friend and a
// group, and the clicks and looks the page tests need. Any QML warning fails a test.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "budget/app/scope.h"
#include "budget/embed/budget_embed_controller.h"
#include "budget/features/shared/split_choice.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/transaction_form_model.h"
#include "budget/tests/budget_app_support.h"
#include "platform/async/detach.h"
#include "testkit/qml_harness.h"
#include "testkit/run_task.h"

namespace splitsheettest {

using testkit::runTask;
using testkit::waitUntil;

class SplitPaneTest : public ::testing::Test, public budgettest::ScopeFixture {
protected:
    SplitPaneTest() {
        server.addAccount(budgettest::person(budgettest::kBen, "Ben"));
        client = makeClient();
    }
    ~SplitPaneTest() override { budget::TransactionFormModel::setConnectivityWait(std::chrono::seconds(1)); }

    // A sync still running when the pane closes reads a database that is gone: let it end.
    void TearDown() override {
        if (pane && pane->scope() && !pane->scope()->disposed()) {
            EXPECT_TRUE(waitUntil([&] { return !pane->scope()->sync().running(); }));
        }
    }

    void load(int width) {
        budget::BudgetEmbedded::Params params;
        params.tokenStore = tokens;
        params.apiClient = client;
        params.database = db.get();
        params.prefs = std::make_shared<budget::SharedPreferencesBudgetPrefs>(*prefsStore, "budget.");
        params.receiptOutboxDir = dir.path() + "/budget/receipt_outbox";
        params.controller = &controller;
        params.options = options();
        pane = std::make_unique<budget::BudgetEmbedded>(std::move(params));
        platform::async::detach(pane->start(), "pane start");

        const QString path = QString::fromStdString(dir.file("pane.qml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport Zavrik.Budget\n"
                   "Item {\n  property alias paneWidth: pane.width\n"
                   "  BudgetEmbedded { id: pane; objectName: 'pane'; height: parent.height; focus: true;"
                   " pane: budgetPane; themeMode: 1 }\n}\n");
        file.close();
        qml.engine().addImportPath(QStringLiteral("qrc:/"));
        qml.setContextObject(QStringLiteral("budgetPane"), pane.get());
        ASSERT_TRUE(qml.load(QUrl::fromLocalFile(path), {}, {1280, 800}));
        qml.root()->setProperty("paneWidth", width);
        ASSERT_TRUE(waitUntil([&] { return app() && app()->signedIn(); }));
    }

    budget::Scope& scope() const { return *pane->scope(); }
    budget::BudgetAppModel* app() const {
        QObject* embedded = qml.object(QStringLiteral("pane"));
        return embedded ? qobject_cast<budget::BudgetAppModel*>(embedded->property("budgetApp").value<QObject*>())
                        : nullptr;
    }
    budget::TransactionFormModel* form() const {
        QQuickItem* page = shownItem("tx-form");
        return page ? qobject_cast<budget::TransactionFormModel*>(page->property("model").value<QObject*>()) : nullptr;
    }
    // Opens a route and waits for the form to be ready.
    budget::TransactionFormModel* openForm(const std::string& location) {
        app()->push(QString::fromStdString(location));
        EXPECT_TRUE(waitUntil([&] { return form() && form()->ready(); })) << location;
        return form();
    }

    QQuickItem* shownItem(const QString& name) const { return qml.shownItem(name); }
    bool shown(const QString& name) const { return shownItem(name) != nullptr; }
    QString textOf(const QString& name) const {
        QQuickItem* item = shownItem(name);
        return item ? item->property("text").toString() : QString();
    }
    void click(const QString& name) {
        ASSERT_TRUE(waitUntil([&] { return shown(name); })) << name.toStdString();
        QPointF last(-1, -1);
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem* item = shownItem(name);
            const QPointF at = item ? item->mapToScene(QPointF(0, 0)) : QPointF(-1, -1);
            const bool still = item && at == last;
            last = at;
            return still;
        })) << name.toStdString();
        QQuickItem* target = shownItem(name);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseMove(qml.window(), centre.toPoint());
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centre.toPoint());
    }
    void picture(const char* name) {
        const char* folder = std::getenv("BUDGET_PICTURES");
        if (!folder) return;
        QDir().mkpath(QString::fromLocal8Bit(folder));
        QTest::qWait(700);  // animations end
        EXPECT_TRUE(qml.savePng(QString::fromLocal8Bit(folder) + "/" + name + ".png"));
    }

    std::string folio(std::string name) {
        const std::string ulid = runTask(scope().accountRepository().create(std::move(name), "card",
                                                                             scope().currency(), "\U0001F4B3", 0, true));
        EXPECT_TRUE(waitUntil([&] {
            for (const auto& row : scope().accounts().get()) {
                if (row.ulid == ulid) return true;
            }
            return false;
        }));
        return ulid;
    }
    std::string category(std::string name) {
        const std::string ulid =
            runTask(scope().categoryRepository().create(std::move(name), "expense", "#4CAF50", "\U0001F354"));
        EXPECT_TRUE(waitUntil([&] {
            for (const auto& row : scope().categories().get()) {
                if (row.ulid == ulid) return true;
            }
            return false;
        }));
        return ulid;
    }
    // Ben as a friend; the pair group's ulid.
    std::string befriendBen() {
        runTask(scope().sharedRepository().addFriend("ben@example.com"), std::chrono::seconds(30));
        EXPECT_TRUE(waitUntil([&] { return !scope().friends().get().empty(); }));
        return scope().friends().get().empty() ? std::string() : scope().friends().get().front().ulid();
    }
    // A trip in the ledger's currency with me alone in it.
    std::string trip(std::string name) {
        const std::string ulid = runTask(
            scope().sharedRepository().createGroup("split", std::move(name), scope().currency()), std::chrono::seconds(30));
        EXPECT_TRUE(waitUntil([&] {
            for (const auto& bundle : scope().sharedGroups().get()) {
                if (bundle.group.ulid == ulid) return true;
            }
            return false;
        }));
        return ulid;
    }
    std::optional<budget::SplitChoice> friendSplit(const std::string& pair, budget::SplitChoiceOptions options = {}) {
        return budget::buildSplitChoice({pair}, scope().friends().get(), scope().sharedGroups().get(),
                                        std::move(options));
    }
    // The split requests the server got, as sent.
    std::vector<testkit::RecordedRequest> splitCalls(const std::string& method) const {
        return server.requests(method, "/splits.*");
    }

    budget::BudgetEmbedController controller;
    std::shared_ptr<budget::ApiClient> client;
    std::unique_ptr<budget::BudgetEmbedded> pane;
    testkit::QmlHarness qml;
};

}  // namespace splitsheettest
