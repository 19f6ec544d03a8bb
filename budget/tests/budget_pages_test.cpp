// The budget pane offscreen against the fake budget server: the signed-out page, the
// dashboard over seeded rows, the tabs by the rail and the bar, form routes and Esc. Any
// QML warning fails a test.
#include <memory>
#include <string>

#include <QtQuick/QQuickItem>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "budget/qml/budget_app_model.h"
#include "budget/qml/dashboard_model.h"
#include "budget/tests/budget_pane_support.h"
#include "testkit/run_task.h"

namespace {

using platform::sql::DateTime;
using testkit::runTask;
using testkit::waitUntil;

// Tests call signIn() before loading when the pane should find a session. The helpers write
// through the repositories of the pane's own scope, so they can be used only after load() has
// created the pane.
class BudgetPanePages : public ::testing::Test, public budgettest::PaneFixture {
protected:
    // Starts the pane's scope and loads the pane at `width` in a window of 1280 × 800.
    void load(int width, bool dark = false) { loadPane(width, dark); }

    // `start` is the opening balance in minor units, so 100000 is 1000.00 USD. The returned id
    // also ends the objectName of the folio's row on the dashboard.
    std::string folio(std::string name, std::int64_t start) {
        return runTask(pane->scope()->accountRepository().create(std::move(name), "card", "USD", "\U0001F4B3", start, true));
    }
    std::string category(std::string name, std::string kind) {
        return runTask(pane->scope()->categoryRepository().create(std::move(name), std::move(kind), "#888888", "\U0001F354"));
    }
    // Makes a new category for each call, named after the note. Any type other than income gets a
    // category of kind "expense".
    std::string spend(const std::string& from, std::int64_t amount, std::string note, budget::TxnType type) {
        const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        const std::string kind = type == budget::TxnType::income ? "income" : "expense";
        // Has to come before the call below, which moves `note` away.
        const std::string cat = category(note, kind);
        return runTask(pane->scope()->transactionRepository().create(from, amount, cat, "USD",
                                                                     std::move(note), DateTime::local(now), type));
    }
};

TEST_F(BudgetPanePages, WithoutASessionThePaneShowsTheSignedOutPageAndItsButtonAsksTheHost) {
    load(1000);
    ASSERT_TRUE(waitUntil([&] { return shown("signed-out"); }));
    EXPECT_EQ(location(), "/signed-out");
    // The pane reports the lack of a session to the host once by itself when it starts; the click
    // further down is the second report.
    EXPECT_EQ(signedOut, 1);
    EXPECT_FALSE(shown("nav-rail"));

    click("signed-out-sign-in");
    EXPECT_EQ(signedOut, 2);
}

TEST_F(BudgetPanePages, TheDashboardShowsSeededRowsAndQuickAddOpensTheFormRoute) {
    signIn();
    load(1000);
    // The rows are added after the pane has loaded, so the dashboard has to pick them up while it
    // is open.
    const std::string card = folio("Card", 100000);
    const std::string save = folio("Savings", 5000);
    spend(card, 1250, "Lunch", budget::TxnType::expense);
    spend(card, 300000, "Salary", budget::TxnType::income);
    ASSERT_TRUE(waitUntil([&] { return shown("month-card"); }));
    // The item is looked up afresh on each try, because it may not be shown yet; a missing one
    // gives a null model and the wait goes on. Both entries are dated now, so they are expected as
    // two rows of one group.
    ASSERT_TRUE(waitUntil([&] {
        auto* dash = qobject_cast<budget::DashboardModel*>(
            shownItem("dashboard") ? shownItem("dashboard")->property("model").value<QObject*>() : nullptr);
        return dash && dash->figures().recent.size() == 1 && dash->figures().recent[0].rows.size() == 2 &&
               dash->figures().yourMoney.size() == 2;
    }));
    auto* dash = qobject_cast<budget::DashboardModel*>(shownItem("dashboard")->property("model").value<QObject*>());
    // Only the two transactions count: the opening balances of 100000 and 5000 are not part of
    // what was earned.
    EXPECT_EQ(dash->figures().spent, 1250);
    EXPECT_EQ(dash->figures().earned, 300000);
    EXPECT_TRUE(shown("in-your-folios"));
    EXPECT_TRUE(shown("your-money-" + QString::fromStdString(save)));
    EXPECT_FALSE(shown("recent-empty"));
    EXPECT_FALSE(shown("shared-balance-line"));
    // The dashboard's dialogs open in its own pane.
    EXPECT_EQ(budget::budgetDialogContext(shownItem("month-card")), app()->sheets());
    // The root item lies outside the pane, so it has no dialog context to find.
    EXPECT_EQ(budget::budgetDialogContext(qml.root()), nullptr);

    click("quick-expense");
    EXPECT_EQ(location(), "/tx?type=expense");
    // The form opens as a dialog over the rail.
    ASSERT_TRUE(waitUntil([&] { return shown("tx-form"); }));
    EXPECT_TRUE(shown("form-dialog"));

    // Esc closes it.
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    // Checked without a wait: the route and the form must be gone as soon as the key press is
    // handled.
    EXPECT_EQ(location(), "/dashboard");
    EXPECT_FALSE(shown("tx-form"));
}

TEST_F(BudgetPanePages, TheRailSwitchesTabsAndTheBarsAddButtonFloatsOnHomeAndLedgerOnly) {
    signIn();
    load(1000);
    ASSERT_TRUE(waitUntil([&] { return shown("nav-rail"); }));
    EXPECT_TRUE(shown("nav-add"));
    EXPECT_TRUE(shown("nav-settings"));
    EXPECT_FALSE(shown("fab-add"));
    click("nav-tab-shared");
    EXPECT_EQ(app()->currentTab(), 2);
    EXPECT_EQ(location(), "/shared");
    click("nav-settings");
    EXPECT_EQ(location(), "/settings");

    // Narrow: the bar and its add button.
    app()->pop();
    // Resizes the loaded pane in place, so the switch from rail to bar happens without a new
    // start.
    qml.root()->setProperty("paneWidth", 839);
    ASSERT_TRUE(waitUntil([&] { return shown("bottom-bar"); }));
    EXPECT_FALSE(shown("nav-rail"));
    EXPECT_FALSE(shown("fab-add"));
    click("bar-tab-dashboard");
    EXPECT_TRUE(shown("fab-add"));
    click("bar-tab-transactions");
    EXPECT_TRUE(shown("fab-add"));
    click("fab-add");
    // The floating button gives no type, unlike the dashboard's quick button, which opens
    // "/tx?type=expense".
    EXPECT_EQ(location(), "/tx");
    // Narrow, a form is a full page.
    ASSERT_TRUE(waitUntil([&] { return shown("form-page"); }));
    EXPECT_FALSE(shown("form-dialog"));
}

// Without a touch drag: F5 and the title bar's sync button refresh the dashboard too.
TEST_F(BudgetPanePages, TheDashboardRefreshesOnF5WithItsIndicatorAndByItsSyncButton) {
    signIn();
    loadSignedIn(1000);
    // Waits for the pane's start to finish as well, not just for the page to show.
    ASSERT_TRUE(waitUntil([&] { return shown("dashboard") && *started; }));
    auto* dash = qobject_cast<budget::DashboardModel*>(shownItem("dashboard")->property("model").value<QObject*>());
    ASSERT_NE(dash, nullptr);
    // The sync that belongs to starting must be over first, or its requests could be taken for
    // those of F5.
    ASSERT_TRUE(waitUntil([&] { return !dash->syncing(); }));
    EXPECT_FALSE(shown("refresh-indicator"));

    server.clearRequests();
    QTest::keyClick(qml.window(), Qt::Key_F5);
    // Read right after the key press, before the event loop can finish the sync and clear the
    // flag.
    EXPECT_TRUE(dash->refreshing());
    EXPECT_TRUE(shown("refresh-indicator"));
    ASSERT_TRUE(waitUntil([&] { return !shown("refresh-indicator"); })) << "the indicator stays after the sync";
    EXPECT_FALSE(server.requests().empty()) << "F5 synced";

    server.clearRequests();
    // A click on a disabled button does nothing, so the test waits until the button can be pressed
    // again.
    ASSERT_TRUE(waitUntil([&] { return shownItem("sync-status")->isEnabled(); }));
    click("sync-status");
    ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); })) << "the sync button synced";
}

}  // namespace
