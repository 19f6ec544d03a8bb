// The workspace's handle on embedded Radar: start-once, the critical count, the deferred
// dispose, and how answers of the radar server reach the workspace's two callbacks.

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include "radar/app/auth_notifier.h"
#include "radar/embed/radar_embed_controller.h"
#include "radar/features/feed/feeds.h"
#include "radar_test_support.h"
#include "testkit/temp_dir.h"

using namespace radar;
using nlohmann::json;
using radar_test::apiFailureOf;
using radar_test::MemoryTokenStore;
using testkit::FakeRadarServer;
using testkit::Reply;
using testkit::runTask;
using testkit::waitUntil;

namespace {

// Builds controllers on one fake server, one token store and one set of counters. Two controllers
// in a test therefore add to the same counts.
class EmbedTest : public ::testing::Test {
protected:
    EmbedTest() : prefs(dir.file("prefs.json")), tokens(std::make_shared<MemoryTokenStore>()) {}

    // Passes the client factory, then the needs-sign-in callback, then the no-access callback. The
    // last two have the same shape, so swapping them would still compile. The factory counts its
    // calls, which shows when the client is first needed.
    std::unique_ptr<RadarEmbedController> make() {
        return std::make_unique<RadarEmbedController>(
            [this] {
                ++factoryCalls;
                return std::make_unique<radar_test::NoRefreshClient>(tokens, nullptr, server.baseUrl());
            },
            [this] { ++needsSignIn; }, [this] { ++noAccess; }, prefs, tokens);
    }

    void signIn() { tokens->session = radar_test::sessionFrom(server.issueSession()); }

    void addItem(const std::string& ulid, const std::string& level) {
        server.addItem({{"ulid", ulid}, {"level", level}, {"status", "open"}});
    }

    FakeRadarServer server;
    testkit::TempDir dir;
    platform::prefs::Prefs prefs;
    std::shared_ptr<MemoryTokenStore> tokens;
    int factoryCalls = 0;
    int needsSignIn = 0;
    int noAccess = 0;
};

// The second start joins the first and does not restore again. After a signed-in start the timer
// runs and the feed loads, and the count follows from the loaded items.
TEST_F(EmbedTest, StartRunsOnceAndCountsCriticalItems) {
    signIn();
    addItem("01HITEM000000000000000000A", "critical");
    addItem("01HITEM000000000000000000B", "critical");
    addItem("01HITEM000000000000000000C", "important");
    addItem("01HITEM000000000000000000D", "fyi");
    addItem("01HITEM000000000000000000E", "heads_up");
    auto controller = make();
    EXPECT_EQ(factoryCalls, 0);  // the constructor sends nothing
    // An invalid value means "not known yet", which differs from a count of 0.
    EXPECT_FALSE(controller->criticalCountValue().isValid());

    auto first = controller->start();
    // Called before the first task has been waited for, so it arrives while that start may still
    // be under way; a flag set only at the end of start would let both through.
    auto second = controller->start();
    runTask(std::move(first));
    runTask(std::move(second));
    // One read of the store for two starts is the proof that the restore ran once.
    EXPECT_EQ(tokens->reads, 1);
    EXPECT_TRUE(controller->isSignedIn());
    ASSERT_TRUE(controller->timer());
    EXPECT_TRUE(controller->timer()->isActive());
    // In milliseconds: 300000 is five minutes.
    EXPECT_EQ(controller->timer()->interval(), 300000);

    QSignalSpy changed(controller.get(), &RadarEmbedController::criticalCountChanged);
    // Of the five items, only the two with level critical count; heads_up is not included. The
    // feed loads after start has returned, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return controller->criticalCount() == 2; }));
    EXPECT_EQ(controller->criticalCountValue().toInt(), 2);
    EXPECT_EQ(needsSignIn, 0);
}

// Separates "unknown" from "none". An empty state that was never updated gives no count, the same
// state with an update time gives 0, and items are counted with or without one.
TEST_F(EmbedTest, CriticalCountOfAFeedState) {
    FeedState state;
    EXPECT_EQ(criticalCountOf(state), std::nullopt);
    state.updatedAt = Timestamp{};
    EXPECT_EQ(criticalCountOf(state), 0);
    Item critical;
    critical.level = Level::critical;
    // Left at its default level, which must not be critical for the sum of 2 below to hold.
    Item other;
    state.items = {critical, other, critical, other, other};
    EXPECT_EQ(criticalCountOf(state), 2);
    state.updatedAt.reset();  // cached items count even before a load
    EXPECT_EQ(criticalCountOf(state), 2);
}

// With no session, start reports that sign-in is needed and stops before the timer and the feed.
// Starting again does not report it twice.
TEST_F(EmbedTest, NotSignedInFiresTheGateOnceAndSetsNothingUp) {
    auto controller = make();
    runTask(controller->start());
    EXPECT_EQ(needsSignIn, 1);
    EXPECT_FALSE(controller->timer());
    EXPECT_FALSE(controller->criticalCount());
    runTask(controller->start());
    EXPECT_EQ(needsSignIn, 1);
}

// An attached pane still uses the container, so dispose only marks itself as pending and detach
// carries it out. Between the two the timer and container stay alive.
TEST_F(EmbedTest, DisposeWaitsForThePaneAndRunsOnce) {
    signIn();
    auto controller = make();
    controller->attach();
    runTask(controller->start());
    ASSERT_TRUE(waitUntil([&] { return controller->criticalCount().has_value(); }));
    controller->dispose();
    EXPECT_TRUE(controller->disposePending());
    EXPECT_FALSE(controller->disposed());
    EXPECT_TRUE(controller->timer()->isActive());
    // The count drops to 0 at once, without waiting for the pane, so a badge does not go on
    // showing items of a closed Radar.
    EXPECT_EQ(controller->criticalCount(), 0);
    controller->detach();
    EXPECT_TRUE(controller->disposed());
    EXPECT_FALSE(controller->timer());
    EXPECT_FALSE(controller->container());
    // A second dispose after the real one must be harmless, since the container is already gone.
    controller->dispose();
    EXPECT_TRUE(controller->disposed());
    runTask(controller->refresh());  // a late refresh does nothing
}

// Start has to check for disposal when it resumes after reading the store. Without that it would
// set up a timer on a disposed controller.
TEST_F(EmbedTest, DisposeDuringTheRestoreSetsNothingUp) {
    signIn();
    auto controller = make();
    auto started = controller->start();
    controller->dispose();
    runTask(std::move(started));
    EXPECT_FALSE(controller->timer());
    // Being disposed is not the same as being signed out, so the host is not asked to sign in.
    EXPECT_EQ(needsSignIn, 0);
}

// Coming to the front refreshes the feed, but only once start has set things up. Before that it
// must not even create the client.
TEST_F(EmbedTest, AResumeBeforeStartDoesNotRefresh) {
    signIn();
    auto controller = make();
    controller->didChangeAppLifecycleState(Qt::ApplicationActive);
    // Lets queued work run first, so a refresh that was merely posted would be noticed by the
    // checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(factoryCalls, 0);
    EXPECT_TRUE(server.http().requests("GET", "/api/v1/feed").empty());

    runTask(controller->start());
    auto& feed = controller->container()->feeds().feed(FeedList::needsAction);
    // Start's own load has to finish before the requests are counted, or it could be mistaken for
    // the refresh.
    ASSERT_TRUE(waitUntil([&] { return !feed.state().loading; }));
    const auto before = server.http().requests("GET", "/api/v1/feed").size();
    controller->didChangeAppLifecycleState(Qt::ApplicationInactive);
    controller->didChangeAppLifecycleState(Qt::ApplicationActive);
    // One more than before: going inactive sends nothing, and becoming active sends one feed
    // request.
    ASSERT_TRUE(waitUntil([&] { return server.http().requests("GET", "/api/v1/feed").size() == before + 1; }));
}

// On a 401 the token store decides. If it still holds a session nothing happens; if it is empty
// the state becomes signedOut and the host is told once, until a successful answer allows the next
// report.
TEST_F(EmbedTest, UnauthorisedAnswersReachTheWorkspaceOnceUntilASuccess) {
    signIn();
    auto controller = make();
    runTask(controller->start());
    auto& api = controller->container()->radarApi();
    auto& feed = controller->container()->feeds().feed(FeedList::needsAction);
    ASSERT_TRUE(waitUntil([&] { return !feed.state().loading; }));

    // The store still holds a session (the renewal could not reach the server): nothing changes.
    server.http().on("GET", "/api/v1/digest", Reply::json(401, {{"message", "expired"}}));
    EXPECT_TRUE(apiFailureOf(api.digestJson("week")));
    EXPECT_EQ(controller->container()->auth().status(), AuthStatus::signedIn);
    EXPECT_EQ(needsSignIn, 0);

    // Emptied by hand, standing for a renewal that was refused and cleared the session.
    tokens->session.reset();
    EXPECT_TRUE(apiFailureOf(api.digestJson("week")));
    EXPECT_TRUE(apiFailureOf(api.digestJson("week")));
    // Two failed requests but one report, so a screen that sends several requests does not ask for
    // sign-in several times.
    EXPECT_EQ(needsSignIn, 1);
    EXPECT_EQ(controller->container()->auth().status(), AuthStatus::signedOut);

    // A success opens the gate again.
    signIn();
    // Uses the feed because the digest path is scripted to answer 401 for the rest of the test.
    runTask(api.feed(FeedList::watching));
    tokens->session.reset();
    EXPECT_TRUE(apiFailureOf(api.digestJson("week")));
    EXPECT_EQ(needsSignIn, 2);

    // Sign-in paths are the session's own business.
    server.http().on("POST", "/api/v1/auth/logout", Reply::json(401, {{"message", "no"}}));
    signIn();
    // Opens the gate again, so an unchanged count below is due to the path and not to a report
    // already made.
    runTask(api.feed(FeedList::watching));
    tokens->session.reset();
    auto& http = controller->container()->apiClient().http();
    try {
        // Sent through the HTTP layer directly. The error is dropped because only the effect on
        // the callback matters.
        testkit::runTask(http.post("/auth/logout", platform::http::Json::object()));
    } catch (const platform::http::HttpError&) {
    }
    EXPECT_EQ(needsSignIn, 2);
}

// Two refused requests lead to one report, and the session is cleared. Only the "no_access" error
// does this, not the 403 status by itself.
TEST_F(EmbedTest, ANoAccessAnswerReachesTheWorkspaceOnce) {
    signIn();
    auto controller = make();
    runTask(controller->start());
    auto& feed = controller->container()->feeds().feed(FeedList::needsAction);
    ASSERT_TRUE(waitUntil([&] { return !feed.state().loading; }));
    server.setAccess(false);
    auto& api = controller->container()->radarApi();
    EXPECT_TRUE(apiFailureOf(api.feed(FeedList::watching)));
    ASSERT_TRUE(waitUntil([&] { return controller->container()->auth().status() == AuthStatus::noAccess; }));
    EXPECT_TRUE(apiFailureOf(api.feed(FeedList::watching)));
    // Gives a second, queued report the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(noAccess, 1);
    EXPECT_FALSE(tokens->session);

    // A 403 without the no-access error changes nothing.
    auto other = make();
    signIn();
    server.setAccess(true);
    runTask(other->start());
    server.http().on("GET", "/api/v1/digest", Reply::json(403, {{"error", "forbidden"}, {"message", "no"}}));
    EXPECT_TRUE(apiFailureOf(other->container()->radarApi().digestJson("week")));
    QCoreApplication::processEvents();
    EXPECT_EQ(other->container()->auth().status(), AuthStatus::signedIn);
    // The counter is shared by both controllers, so it still shows the 1 from the first.
    EXPECT_EQ(noAccess, 1);
}

// The host may close Radar from inside the callback, while AuthNotifier::noAccess is still
// running. The controller counts as disposed straight away, but the container has to live until
// that task is done.
TEST_F(EmbedTest, TheWorkspaceMayDisposeFromItsCallbacks) {
    signIn();
    // Declared empty first because the callbacks capture it by reference; they run only after it
    // has been assigned.
    std::unique_ptr<RadarEmbedController> controller;
    controller = std::make_unique<RadarEmbedController>(
        [this] { return std::make_unique<radar_test::NoRefreshClient>(tokens, nullptr, server.baseUrl()); },
        [&] { controller->dispose(); },
        [&] {
            ++noAccess;
            controller->dispose();
        },
        prefs, tokens);
    runTask(controller->start());
    // Becomes null when the notifier is destroyed, so the test can watch for that without touching
    // a dead object.
    QPointer<AuthNotifier> auth(&controller->container()->auth());
    runTask(auth->noAccess());
    EXPECT_EQ(noAccess, 1);
    EXPECT_TRUE(controller->disposed());
    // The clearing comes after the callback in noAccess(), so an empty store shows that the task
    // went on to its end after the dispose.
    EXPECT_FALSE(tokens->session);
    ASSERT_TRUE(waitUntil([&] { return auth.isNull(); }));  // the container goes on the next turn
}

}  // namespace
