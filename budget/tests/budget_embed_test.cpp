/*
 * Drives an embedded budget pane through its controller against a fake server, and then the
 * dead-session interceptor on its own. A test signs in where it needs a session, opens a pane with
 * pane(), runs start() and calls the controller as a host would. The outcome is read in three
 * places: the controller's state and container, the signedOut counter that the pane's callback
 * raises, and the requests the server recorded. The API client belongs to the fixture and outlasts
 * each pane, so whatever a pane adds to it has to come off again on close.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "budget/embed/budget_embed_controller.h"
#include "budget/tests/budget_app_support.h"
#include "testkit/run_task.h"

namespace {

using budget::BudgetEmbedController;
using budget::BudgetEmbedded;
using testkit::runTask;

class BudgetEmbedTest : public ::testing::Test, public budgettest::ScopeFixture {
protected:
    // The ScopeFixture base is complete by now, so makeClient() can use its parts. Panes opened in
    // one test share this client.
    BudgetEmbedTest() { client = makeClient(); }

    // The database goes in as a plain pointer and the callback captures the fixture, so the pane
    // must not outlive the test. Each call makes a new pane, and two may be attached to the same
    // controller.
    std::unique_ptr<BudgetEmbedded> pane(BudgetEmbedController* controller) {
        BudgetEmbedded::Params params;
        params.tokenStore = tokens;
        params.apiClient = client;
        params.database = db.get();
        params.prefs = std::make_shared<budget::SharedPreferencesBudgetPrefs>(*prefsStore, "budget.");
        params.receiptOutboxDir = dir.path() + "/budget/receipt_outbox";
        // A counter rather than a flag, so that a second notice for the same dead session shows
        // up.
        params.onSignedOut = [this] { ++signedOut; };
        params.controller = controller;
        params.options = options();
        return std::make_unique<BudgetEmbedded>(std::move(params));
    }

    std::size_t deadSessionInterceptors() const {
        std::size_t n = 0;
        for (const auto& step : client->http().interceptors()) {
            // The cast gives null for other interceptors, so the comparison adds 1 or 0.
            n += dynamic_cast<budget::DeadSessionInterceptor*>(step.get()) != nullptr;
        }
        return n;
    }

    std::size_t ledgerPulls() {
        std::size_t n = 0;
        // Counts refused requests too. The log holds the full path, while scripts name it without
        // "/api/v1".
        for (const auto& r : server.requests()) n += r.method == "GET" && r.path == "/api/v1/accounts";
        return n;
    }

    std::shared_ptr<budget::ApiClient> client;
    int signedOut = 0;
};

TEST_F(BudgetEmbedTest, AControllerWithoutAPaneDoesNothing) {
    BudgetEmbedController controller;
    EXPECT_EQ(controller.syncState(), budget::SyncState{});
    EXPECT_EQ(controller.container(), nullptr);
    // With no pane attached both calls still have to finish; runTask() would not return if they
    // waited for one.
    runTask(controller.syncNow());
    runTask(controller.reconnect());
    EXPECT_EQ(controller.syncState(), budget::SyncState{});
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(BudgetEmbedTest, APaneWithoutASessionTellsTheHostOnceAfterRestore) {
    BudgetEmbedController controller;
    auto open = pane(&controller);
    // Nobody signed in, so the restore inside start() finds no session and the host is told.
    runTask(open->start());
    EXPECT_EQ(signedOut, 1);
    EXPECT_EQ(controller.container(), open->scope());
    EXPECT_TRUE(open->scope()->embedConfig().embedded);
    EXPECT_TRUE(open->scope()->embedConfig().hostOwnsTheme);
    EXPECT_EQ(open->scope()->embedConfig().syncInterval, std::chrono::milliseconds(std::chrono::seconds(300)));
    EXPECT_EQ(open->scope()->embedConfig().receiptOutboxDir, dir.path() + "/budget/receipt_outbox");
}

TEST_F(BudgetEmbedTest, OneDeadSessionInterceptorWhileOpenAndNoneAfter) {
    signIn();
    BudgetEmbedController controller;
    // Two rounds on the same client and controller: an interceptor left behind by the first would
    // make the count 2 in the second.
    for (int round = 0; round < 2; ++round) {
        auto open = pane(&controller);
        runTask(open->start());
        runTask(controller.syncNow());  // joins the sync that start began
        EXPECT_EQ(deadSessionInterceptors(), 1u);
        EXPECT_EQ(signedOut, 0);
        // The pane object still exists during the checks below, so it is close() that must clean
        // up and not the destructor.
        open->close();
        EXPECT_EQ(deadSessionInterceptors(), 0u);
        EXPECT_EQ(controller.container(), nullptr);
    }
}

TEST_F(BudgetEmbedTest, TheSyncStateFollowsTheOpenPaneAndStaysAfterClose) {
    signIn();
    BudgetEmbedController controller;
    auto open = pane(&controller);
    runTask(open->start());
    runTask(controller.syncNow());
    const std::size_t pulls = ledgerPulls();
    EXPECT_GE(pulls, 1u);
    EXPECT_EQ(controller.syncState().status, budget::SyncStatus::idle);
    ASSERT_TRUE(controller.syncState().lastSyncedAt);
    // Taken before the close, to show that the controller keeps the last state once the pane has
    // gone.
    const auto last = controller.syncState();
    open->close();
    // Without an open pane this sends nothing, so the pull count stays where it was.
    runTask(controller.syncNow());
    EXPECT_EQ(ledgerPulls(), pulls);
    EXPECT_EQ(controller.syncState(), last);
}

TEST_F(BudgetEmbedTest, DeadSessionsReachTheHostOnceUntilReconnect) {
    signIn();
    BudgetEmbedController controller;
    auto open = pane(&controller);
    runTask(open->start());
    // Refused with a refresh that cannot cure it.
    server.script("GET", "/accounts", testkit::Reply::json(401, {{"message", "Unauthenticated."}}));
    server.auth().script(testkit::FakeAccountServer::Endpoint::refresh, testkit::FakeAccountServer::status(401));
    runTask(controller.syncNow());
    // The second run is refused as well, yet the count stays at 1: one notice per dead session.
    runTask(controller.syncNow());
    EXPECT_EQ(signedOut, 1);
    EXPECT_EQ(controller.syncState().message, budget::kSessionExpiredMessage);

    // A 401 on an auth path never reaches the host through the interceptor.
    server.clearScripts();
    server.auth().clearScript(testkit::FakeAccountServer::Endpoint::refresh);
    signIn();
    // Reconnecting arms the notice again, which is why the next refusal raises the count to 2.
    runTask(controller.reconnect());
    EXPECT_EQ(controller.syncState().status, budget::SyncStatus::idle);
    server.script("GET", "/accounts", testkit::Reply::json(401, {{"message", "Unauthenticated."}}));
    server.auth().script(testkit::FakeAccountServer::Endpoint::refresh, testkit::FakeAccountServer::status(401));
    runTask(controller.syncNow());
    EXPECT_EQ(signedOut, 2);
}

TEST_F(BudgetEmbedTest, ASwappedControllerTakesOverAndTheOldOneLetsGo) {
    signIn();
    BudgetEmbedController first;
    BudgetEmbedController second;
    auto open = pane(&first);
    runTask(open->start());
    runTask(first.syncNow());
    // The new controller receives the scope and the current sync state at once, without a sync of
    // its own.
    open->setController(&second);
    EXPECT_EQ(first.container(), nullptr);
    EXPECT_EQ(second.container(), open->scope());
    EXPECT_EQ(second.syncState(), first.syncState());
    // Compared after the next sync, to show that the first controller no longer follows the pane.
    const auto kept = first.syncState();
    runTask(second.syncNow());
    EXPECT_EQ(first.syncState(), kept);
    EXPECT_NE(second.syncState().lastSyncedAt, kept.lastSyncedAt);

    // A pane that closes late does not empty a newer pane's attachment.
    auto newer = pane(&second);
    // Both panes are now attached to `second`, and the newer one holds it.
    runTask(newer->start());
    open->close();
    EXPECT_EQ(second.container(), newer->scope());
    runTask(second.syncNow());  // joins the sync that start began

}

TEST_F(BudgetEmbedTest, CancelSyncWaitsForTheRunAndDisposeStopsMirroring) {
    signIn();
    BudgetEmbedController controller;
    auto open = pane(&controller);
    runTask(open->start());
    platform::async::Shared<void> run(controller.syncNow());
    runTask(controller.cancelSync());
    // Checked before `run` is awaited: once cancelSync() has finished, the run is already over.
    EXPECT_FALSE(open->scope()->sync().running());
    // The cancelled run must still complete for whoever awaits it.
    runTask(run.get());
    // The pane is still open here, so the empty container below comes from dispose() and not from
    // a close.
    controller.dispose();
    runTask(controller.syncNow());
    EXPECT_EQ(controller.container(), nullptr);
}

}  // namespace

namespace {

TEST(BudgetDeadSessionInterceptor, OnlyA401OutsideTheAuthPathsCounts) {
    struct Case {
        std::string path;
        int status;
        bool told;
    };
    // Only a 401 on a path outside /auth/ counts. A 403 or 500 says nothing about the session, and
    // a 401 from login or refresh belongs to the sign-in itself.
    const std::vector<Case> cases{{"/accounts", 401, true},
                                  {"/transactions/01J/image", 401, true},
                                  {"/auth/refresh", 401, false},
                                  {"/auth/login", 401, false},
                                  {"/accounts", 403, false},
                                  {"/accounts", 500, false}};
    for (const auto& c : cases) {
        int told = 0;
        // Made anew for each case, so that no case depends on what an earlier one reported.
        budget::DeadSessionInterceptor interceptor([&] { ++told; });
        platform::http::Response response;
        response.status = c.status;
        response.request = platform::http::Request("GET", c.path);
        const auto passed =
            testkit::runTask(interceptor.onError(platform::http::HttpError::badStatus(response)));
        EXPECT_EQ(passed, std::nullopt) << "the failure goes on unchanged";
        EXPECT_EQ(told, c.told ? 1 : 0) << c.path << " " << c.status;
    }
    int told = 0;
    budget::DeadSessionInterceptor interceptor([&] { ++told; });
    // A refused connection brings no response and so no status to judge.
    testkit::runTask(interceptor.onError(
        platform::http::HttpError::transport(platform::http::ErrorKind::ConnectionRefused,
                                             platform::http::Request("GET", "/accounts"))));
    EXPECT_EQ(told, 0) << "no answer is no expired session";
}

}  // namespace
