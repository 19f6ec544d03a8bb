/*
 * Starts each test in a signed-in workspace whose clock stands at a set instant in New York, then
 * offers helpers that store budget rows, open the page and drive its sheet. The storing helpers
 * wait for their database task, so a row exists once the call returns, but the page follows on its
 * own and tests must wait for it. The usual order is openBudget, openSheet, a save or the Escape
 * key, then waitClosed. Clock and zone are set outside the fixture object, so TearDown has to put
 * them back.
 */
#pragma once
// The workspace's own budget page and its transaction sheet over the real budget database;
// shared by their tests and their pictures.

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtQuick/QQuickItem>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <date/tz.h>
#include <gtest/gtest.h>

#include "hub/src/ui/page_time.h"
#include "hub/src/ui/qml/budget_page_model.h"
#include "hub/src/ui/qml/shell_model.h"
#include "hub/tests/fake_app_sync.h"
#include "hub/tests/workspace_fixture.h"
#include "testkit/focus_walk.h"
#include "platform/sql/date_time.h"

namespace {

using budget::TxnType;
using hub::HubApp;
using platform::sql::DateTime;
using platform::sql::Micros;
using workspace_test::WorkspaceFixture;
using namespace std::chrono_literals;

// The hour is in UTC, so 16 in December and 15 after the March clock change both mean 11:00 in New
// York.
Micros utcAtHour(int y, unsigned m, unsigned d, int hour = 0) {
    return Micros{date::sys_days{date::year{y} / m / d}.time_since_epoch() + std::chrono::hours(hour)};
}

// Tuesday 15 December 2026, 11:00 in New York.
const Micros kPageNow = utcAtHour(2026, 12, 15, 16);

class BudgetPages : public WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        platform::sql::setLocalZone(date::locate_zone("America/New_York"));
        // The lambda captures this and reads now at each call, so a test can move the time by
        // assigning the member. It must not outlive the fixture.
        hub::setPageClock([this] { return now; });
        // Signed in through the window once; the next start has the stored user and no
        // budget app running until the apps start, which this one never does.
        showWindow();
        signInThroughPage();
        // The window side goes before the hub, because its models are handed a plain pointer to
        // it.
        qml.reset();
        hub.reset();
        hub = openHub();
        hub->settings().set(hub::Hub::kCurrencyKey, std::string("USD"));
        // The tests rely on no budget app being there. A fatal failure in SetUp keeps gtest from
        // running the test body.
        ASSERT_EQ(hub->budgetEmbed(), nullptr);
    }
    void TearDown() override {
        // The base closes first, while the test's clock and zone still apply; then the clock that
        // points into this object is removed.
        WorkspaceFixture::TearDown();
        hub::setPageClock({});
        platform::sql::setLocalZone(nullptr);
    }

    void openBudget() {
        showWindow();
        object<hub::ShellModel>("shell.model")->go("budget");
        // page() can still be null here, and ready() turns true once the queries have answered. A
        // failed ASSERT leaves this helper but not the calling test.
        ASSERT_TRUE(testkit::waitUntil([&] { return page() && page()->ready(); }));
        nextFrame();
    }

    hub::BudgetPageModel* page() const { return object<hub::BudgetPageModel>("budget.model"); }
    // Null whenever no sheet is open, which is what waitClosed and saveAndWaitError test for.
    hub::TransactionSheetModel* sheet() const { return page() ? page()->sheet() : nullptr; }
    budget::TransactionRepository& txns() { return hub->data().transactionRepo(); }

    std::string folio(std::string name, std::int64_t start = 0, bool tracked = true, std::string currency = "USD",
                      std::string icon = "") {
        return testkit::runTask(hub->data().accountRepo().create(std::move(name), "card", std::move(currency),
                                                                 std::move(icon), start, tracked));
    }
    std::string category(std::string name, std::string kind, std::string icon = "") {
        return testkit::runTask(hub->data().categoryRepo().create(std::move(name), std::move(kind), "#888888", icon));
    }
    void makeShared(const std::string& ulid) {
        // Naming the table in write sends the change notice that makes an open page read its
        // folios again.
        testkit::runTask(hub->data().budgetDb().connection().write({"accounts"}, [ulid](SQLite::Database& c) {
            SQLite::Statement update(c, "UPDATE accounts SET system = 'shared' WHERE ulid = ?");
            update.bind(1, ulid);
            update.exec();
        }));
    }
    // Despite its name it stores income and transfers too, by type; a transfer also needs the
    // destination in to. The amount is in positive minor units.
    std::string spend(const std::string& from, std::int64_t amount, std::optional<std::string> cat,
                      Micros on = kPageNow, std::string currency = "USD", TxnType type = TxnType::expense,
                      std::optional<std::string> to = std::nullopt, std::vector<budget::SubItemInput> items = {}) {
        return testkit::runTask(txns().create(from, amount, std::move(cat), std::move(currency), std::nullopt,
                                              DateTime::local(on), type, std::move(to), std::move(items)));
    }
    // Reads the changes still waiting to be sent, which stands for every stored row only while
    // nothing has synced them.
    std::vector<budget::TransactionRow> allRows() {
        return testkit::runTask(hub->data().budgetDb().pendingChanges()).transactions;
    }
    std::optional<budget::TransactionRow> row(const std::string& ulid) { return testkit::runTask(txns().find(ulid)); }

    QString key(const std::string& prefix, const std::string& ulid, const char* suffix = "") const {
        return QString::fromStdString(prefix + ulid + suffix);
    }
    // Opens the sheet as the page does: empty for a new transaction.
    void openSheet(const std::string& ulid = {}) {
        QMetaObject::invokeMethod(item("budgetScreen"), "openSheet", Q_ARG(QVariant, QString::fromStdString(ulid)));
        ASSERT_TRUE(testkit::waitUntil([&] { return sheet() && shown("txn.save"); }));
        // Keys pressed while it slides in are held until it stands open.
        ASSERT_TRUE(testkit::waitUntil([&] { return testkit::topLayer(window()) != window()->contentItem(); }));
        nextFrame();
    }
    // The message below is evaluated only when the wait fails, and then sheet() is not null.
    void waitClosed() {
        ASSERT_TRUE(testkit::waitUntil([&] { return sheet() == nullptr; }))
            << "still open: " << sheet()->amountText().toStdString() << " / " << sheet()->error().toStdString();
        // The closing slide ends before anything else is clicked.
        ASSERT_TRUE(testkit::waitUntil([&] { return !shown("sheet.surface"); }));
    }
    void saveAndWaitError() {
        ASSERT_NE(sheet(), nullptr);
        // The wait ends when the message differs from this one, so callers start with a sheet that
        // shows no error. Its result is dropped: after five seconds the caller's own checks
        // decide.
        const QString before = sheet()->error();
        sheet()->save();
        // A refusal from the rules comes back from the database worker.
        testkit::waitUntil([&] { return !sheet() || sheet()->error() != before; }, 5s);
    }

    // gtest builds a new fixture for each test, so a changed value does not carry over to the next
    // one.
    Micros now = kPageNow;
};

}  // namespace
