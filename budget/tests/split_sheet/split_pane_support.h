#pragma once
// The budget pane offscreen against the fake budget server, for the split sheet and the
// transaction form's splits: a signed-in pane, a folio and a category, a friend and a
// group, and the clicks and looks the page tests need. Any QML warning fails a test.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "budget/app/scope.h"
#include "budget/features/shared/split_choice.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/transaction_form_model.h"
#include "budget/tests/budget_pane_support.h"
#include "testkit/run_task.h"

namespace splitsheettest {

using testkit::runTask;
using testkit::waitUntil;

class SplitPaneTest : public ::testing::Test, public budgettest::PaneFixture {
protected:
    SplitPaneTest() { server.addAccount(budgettest::person(budgettest::kBen, "Ben")); }
    ~SplitPaneTest() override { budget::TransactionFormModel::setConnectivityWait(std::chrono::seconds(1)); }

    void load(int width) {
        loadPane(width);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(waitUntil([&] { return app() && app()->signedIn(); }));
    }

    budget::Scope& scope() const { return *pane->scope(); }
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
};

}  // namespace splitsheettest
