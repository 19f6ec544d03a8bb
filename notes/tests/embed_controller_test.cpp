/*
 * Drives an embed controller through start, sync, resume, reconnect and dispose against a fake
 * notes server and an in-memory database. The fixture gives it a token store whose reads can be
 * held back and a scheduler that counts cancellations, and itself counts the clients made and the
 * calls asking for a sign-in. Tests act on the controller and then compare these counters with the
 * number of note pulls the server saw. Start leaves a sync running behind it, so several tests
 * wait for the pull to arrive and the sync to end before they go on.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include "notes/data/reminders/reminder_coordinator.h"
#include "notes/data/reminders/reminder_scheduler.h"
#include "notes/embed/notes_embed_controller.h"
#include "notes/scope.h"
#include "notes_sync_support.h"
#include "platform/connectivity/connectivity.h"
#include "platform/prefs/prefs.h"
#include "testkit/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using notes::NotesEmbedController;
using testkit::Reply;
using testkit::runTask;

// A token store whose reads wait until the test lets them through.
class HeldStore : public QObject, public notes::TokenStore {
    Q_OBJECT
public:
    std::optional<notes::StoredSession> session;
    bool hold = false;
    int reads = 0;

    QCoro::Task<std::optional<notes::StoredSession>> read() override {
        // Counted before the wait, so a test can see that a read has begun while it is still held.
        ++reads;
        // The flag is looked at once per read, and a held read goes on only when the signal comes.
        if (hold) co_await qCoro(this, &HeldStore::released);
        // Copied after the wait, so a held read returns the session as it stands at the release.
        std::optional<notes::StoredSession> copy = session;
        co_return copy;
    }
    QCoro::Task<> write(notes::StoredSession s) override {
        session = std::move(s);
        co_return;
    }
    QCoro::Task<> clear() override {
        session.reset();
        co_return;
    }
    void release() {
        // Cleared before the signal, because a coroutine resumed by it may read again at once and
        // would otherwise wait for a signal that has already passed.
        hold = false;
        emit released();
    }

signals:
    void released();
};

// Grants permission and drops every schedule and single cancel; only cancelAll leaves a trace for
// the tests.
class CountingScheduler : public notes::ReminderScheduler {
public:
    int cancelAlls = 0;
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<> schedule(notes::PlannedReminder) override { co_return; }
    QCoro::Task<> cancel(std::int32_t) override { co_return; }
    QCoro::Task<> cancelAll() override {
        ++cancelAlls;
        co_return;
    }
};

class NotesEmbedControllerTest : public ::testing::Test {
protected:
    // The account has to exist before the server can grant tokens for it. Tests therefore begin
    // with a stored sign-in and reset it when they need none.
    NotesEmbedControllerTest() {
        server.addAccount({notestest::kAnna, "anna@example.com", "anna", "Anna", "secret-a", std::nullopt});
        store->session = notestest::sessionFrom(server.grantFor(notestest::kAnna));
    }

    // The controller is returned to a local of the test, so it is destroyed before the fixture's
    // database, preferences and server that it works on.
    std::unique_ptr<NotesEmbedController> make() {
        NotesEmbedController::Options options;
        options.connectivity = std::make_shared<platform::connectivity::FakeConnectivity>(true);
        options.reminderScheduler = scheduler;
        // Keeps the real application state out, so a resume happens only when a test reports one.
        options.followApplicationState = false;
        return std::make_unique<NotesEmbedController>(
            [this] {
                ++clientsMade;
                return std::make_shared<notes::ApiClient>([] {}, store, server.apiBase());
            },
            db, [this] { ++needsSignIn; }, prefs, store, options);
    }

    std::size_t pulls() {
        std::size_t n = 0;
        // Each comparison adds 0 or 1, so pushes and requests to other paths are left out of the
        // count.
        for (const auto& r : server.http().requests()) n += r.method == "GET" && r.path == "/api/v1/notes";
        return n;
    }

    notestest::PinnedZone zone;
    testkit::FakeNotesServer server;
    testkit::TempDir dir;
    platform::prefs::Prefs prefs{std::filesystem::path(dir.path()) / "prefs.json"};
    std::shared_ptr<notes::AppDatabase> db = std::make_shared<notes::AppDatabase>(":memory:");
    std::shared_ptr<HeldStore> store = std::make_shared<HeldStore>();
    std::shared_ptr<CountingScheduler> scheduler = std::make_shared<CountingScheduler>();
    int needsSignIn = 0;
    int clientsMade = 0;
};

TEST_F(NotesEmbedControllerTest, StartRunsOnceAndSyncsOnce) {
    auto controller = make();
    EXPECT_EQ(clientsMade, 0) << "nothing starts with the constructor";
    // Both starts are under way before either is awaited, so the second one meets a first that may
    // not have finished.
    platform::async::Shared<void> first(controller->start());
    platform::async::Shared<void> second(controller->start());
    runTask(first.get());
    runTask(second.get());
    EXPECT_TRUE(controller->isSignedIn());
    // Two is the count for a single start; a second run of the start-up would have added its own.
    EXPECT_EQ(controller->subscriptionCount(), 2u);
    // A request seen by the server does not mean the sync is over, so both conditions are needed
    // before the state is read.
    ASSERT_TRUE(testkit::waitUntil([&] { return pulls() == 1 && !controller->container().sync().isSyncing(); }));
    EXPECT_EQ(controller->syncState().status, notes::SyncStatus::idle);
    EXPECT_TRUE(controller->syncState().lastSyncedAt);
    EXPECT_EQ(needsSignIn, 0);
    EXPECT_EQ(controller->container().prefsPrefix(), "notes.");
}

TEST_F(NotesEmbedControllerTest, WithoutAStoredSignInTheWorkspaceIsToldOnce) {
    store->session.reset();
    auto controller = make();
    runTask(controller->start());
    EXPECT_FALSE(controller->isSignedIn());
    EXPECT_EQ(needsSignIn, 1);
    runTask(controller->reconnected());
    EXPECT_EQ(needsSignIn, 1) << "a reconnect that still finds nobody syncs nothing and tells nobody";
    EXPECT_EQ(pulls(), 0u);
    // The reconnect card's button always reaches the workspace.
    controller->requestSignIn();
    controller->requestSignIn();
    // One call came from the start and two from the button: requestSignIn is not held back by the
    // once-only rule.
    EXPECT_EQ(needsSignIn, 3);
}

TEST_F(NotesEmbedControllerTest, ADisposeDuringTheRestoreLeavesNothingBehind) {
    store->hold = true;
    auto controller = make();
    platform::async::Shared<void> started(controller->start());
    // Waits until the start is stopped inside the store's read, so the dispose below falls in the
    // middle of the restore.
    ASSERT_TRUE(testkit::waitUntil([&] { return store->reads == 1; }));
    controller->dispose();
    // Disposing a second time has to be harmless.
    controller->dispose();
    store->release();
    // The start resumes on a disposed controller and still has to complete, without subscribing,
    // syncing or calling the workspace.
    runTask(started.get());
    EXPECT_EQ(controller->subscriptionCount(), 0u);
    EXPECT_FALSE(controller->followsApplication());
    EXPECT_TRUE(controller->container().isDisposed());
    EXPECT_EQ(needsSignIn, 0);
    EXPECT_EQ(pulls(), 0u);
}

TEST_F(NotesEmbedControllerTest, SyncNowGivesTheMirroredStateAndNothingAfterDispose) {
    auto controller = make();
    runTask(controller->start());
    const notes::SyncState after = runTask(controller->syncNow());
    EXPECT_EQ(after.status, notes::SyncStatus::idle);
    EXPECT_EQ(after.lastSyncedAt, controller->syncState().lastSyncedAt);
    controller->dispose();
    // Counted after the dispose, so any later pull could only come from the syncNow that follows.
    const std::size_t before = pulls();
    // After a dispose the call still completes and gives back the last known state instead of
    // failing.
    const notes::SyncState late = runTask(controller->syncNow());
    EXPECT_EQ(late.lastSyncedAt, after.lastSyncedAt);
    EXPECT_EQ(pulls(), before);
}

TEST_F(NotesEmbedControllerTest, AResumeSyncsOnlyAfterStart) {
    auto controller = make();
    // Without a start the resume must not even read the token store.
    controller->didChangeAppLifecycleState(Qt::ApplicationActive);
    EXPECT_EQ(store->reads, 0);
    EXPECT_EQ(pulls(), 0u);
    runTask(controller->start());
    ASSERT_TRUE(testkit::waitUntil([&] { return pulls() == 1 && !controller->container().sync().isSyncing(); }));
    // Leaving the active state first makes the next call a real return to it, which brings exactly
    // one more pull.
    controller->didChangeAppLifecycleState(Qt::ApplicationInactive);
    controller->didChangeAppLifecycleState(Qt::ApplicationActive);
    ASSERT_TRUE(testkit::waitUntil([&] { return pulls() == 2 && !controller->container().sync().isSyncing(); }));
}

TEST_F(NotesEmbedControllerTest, ARefusedSessionTellsTheWorkspaceOnceUntilAnAnswerGetsThrough) {
    auto controller = make();
    runTask(controller->start());
    ASSERT_TRUE(testkit::waitUntil([&] { return pulls() == 1 && !controller->container().sync().isSyncing(); }));
    // This script stays in force until it is cleared, so both syncs below are refused.
    server.script("GET", "/notes", testkit::FakeNotesServer::refusal(401, "Unauthenticated."));
    runTask(controller->syncNow());
    runTask(controller->syncNow());
    EXPECT_EQ(needsSignIn, 1);
    server.clearScripts();
    // A sync that gets through arms the notice again; the next refusal then raises the count from
    // 1 to 2.
    runTask(controller->syncNow());
    server.script("GET", "/notes", testkit::FakeNotesServer::refusal(401, "Unauthenticated."));
    runTask(controller->syncNow());
    EXPECT_EQ(needsSignIn, 2);
}

TEST_F(NotesEmbedControllerTest, SessionEndpointsAreRecognisedBeforeTheQuery) {
    using notes::DeadSessionInterceptor;
    // The query is cut off first: "/auth/refresh?x=1" is judged as "/auth/refresh". The prefix
    // before "/auth" makes no difference.
    for (const char* path : {"/api/v1/auth/login", "/auth/refresh?x=1", "/api/v1/auth/register", "/auth/logout"}) {
        EXPECT_TRUE(DeadSessionInterceptor::isSessionEndpoint(path)) << path;
    }
    // The third path names an endpoint only in its query and the fourth goes on after it, so
    // neither counts. Being under "/auth" is not enough either, as "/auth/me" shows.
    for (const char* path : {"/api/v1/notes", "/api/v1/auth/me", "/notes?next=/auth/login", "/auth/login/x"}) {
        EXPECT_FALSE(DeadSessionInterceptor::isSessionEndpoint(path)) << path;
    }
}

TEST_F(NotesEmbedControllerTest, ClearingRemindersCancelsEveryNotification) {
    auto controller = make();
    runTask(controller->start());
    // Start-up may cancel notifications itself, so the check is for one more than this and not for
    // a fixed number.
    const int before = scheduler->cancelAlls;
    runTask(controller->clearReminders());
    EXPECT_EQ(scheduler->cancelAlls, before + 1);
    // Planning and the sync started by the start-up end before the scope goes.
    ASSERT_TRUE(testkit::waitUntil([&] {
        return controller->container().reminderCoordinator().idle() && !controller->container().sync().isSyncing();
    }));
}

}  // namespace

#include "embed_controller_test.moc"
