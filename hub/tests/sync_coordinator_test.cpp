/*
 * Drives a SyncCoordinator against fake notes and budget servers and checks three things: the
 * state it reports per app, the settings and cursors it stores, and how many pulls reach the
 * servers. A test signs in if it needs a user, fills in the options and settings, and then builds
 * the coordinator. Work is set off by syncNow(), by a dirty count that arms the debounce, or by
 * the periodic tick. Pull counts are read from the fakes' request logs, so tests that expect an
 * exact number stop the tick or set it up so that no extra run can slip in.
 */
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include "budget/app/budget_prefs.h"
#include "budget/app/scope.h"
#include "hub/src/apps/app_clients.h"
#include "hub/src/sync/sync_coordinator.h"
#include "hub/tests/fake_app_sync.h"
#include "hub/tests/sync_fixture.h"
#include "notes/data/note_repository.h"
#include "platform/prefs/prefs.h"
#include "testkit/short_timeout.h"

namespace {

using hub::AppSyncState;
using hub::HubApp;
using hub::SyncCoordinator;
using hub::SyncStatus;
using testkit::Reply;
using hub_test::FakeAppSync;
using namespace std::chrono_literals;

// Adds a session and ways to build coordinators to the shared fixture. Coordinators work on the
// fixture's own settings and session, so a test can change either after building one and see the
// effect.
class SyncCoordinatorTest : public sync_test::SyncFixture {
protected:
    // The base step comes first because it creates the data folder that the stores are then opened
    // in. Signing in is left to each test, since some need to start without a user.
    void SetUp() override {
        SyncFixture::SetUp();
        openStores();
        session = makeSession();
    }

    void signedIn() { signIn(*session); }

    std::unique_ptr<SyncCoordinator> make(SyncCoordinator::Options options = {}) {
        return std::make_unique<SyncCoordinator>(config(), *data, *settings, *session, std::move(options));
    }

    // A coordinator whose clients give up on the requests `hangs` picks after a short wait.
    std::unique_ptr<SyncCoordinator> makeWithShortTimeout(testkit::RequestFilter hangs) {
        SyncCoordinator::Options options;
        // Both factories copy `hangs`, because they are moved into the coordinator and outlive
        // this call; a reference to the parameter would dangle.
        options.notesClient = [this, hangs] {
            auto client = std::make_shared<hub::HubNotesApiClient>(*session, config());
            // The client's existing transport is wrapped rather than dropped, so requests still
            // travel to the fake server through it.
            client->http().setTransport(
                std::make_shared<testkit::ShortTimeoutTransport>(client->http().transport(), hangs, 300ms));
            return client;
        };
        options.budgetClient = [this, hangs] {
            auto client = std::make_shared<hub::HubBudgetApiClient>(*session, config());
            client->http().setTransport(
                std::make_shared<testkit::ShortTimeoutTransport>(client->http().transport(), hangs, 300ms));
            return client;
        };
        return make(std::move(options));
    }

    // Writes to the same notes database the coordinator is given. Each note adds one to the dirty
    // count, so n notes on a fresh database give a count of n.
    void createNotes(int n) {
        notes::NoteRepository repo(data->notesDb());
        for (int i = 0; i < n; ++i) testkit::runTask(repo.create("Ana Lima", ana.ulid));
    }

    // Sets the answer to the pull that opens an app's sync. With `once` false the answer stays in
    // force until clearScripts(), which the caller then has to call before it expects a normal
    // run.
    void script(HubApp app, Reply reply, bool once = true) {
        if (app == HubApp::notes) {
            once ? notesServer.scriptOnce("GET", "/notes", reply) : notesServer.script("GET", "/notes", reply);
        } else {
            once ? budgetServer.scriptOnce("GET", "/accounts", reply) : budgetServer.script("GET", "/accounts", reply);
        }
    }

    // As a member of the derived class it is destroyed before the fixture's stores and servers.
    std::unique_ptr<hub::SessionManager> session;
};

TEST_F(SyncCoordinatorTest, AnUnreadableStoredSyncTimeSeedsNothing) {
    // Neither start() nor a run follows, so whatever state() shows can come only from these stored
    // values. The bad budget time must not spoil the good notes one.
    settings->set(SyncCoordinator::kBudgetLastSyncedAt, "yesterday-ish");
    settings->set(SyncCoordinator::kNotesLastSyncedAt, "2025-03-14T08:30:00.000Z");
    auto coordinator = make();
    EXPECT_EQ(coordinator->state(HubApp::budget), AppSyncState{});
    ASSERT_TRUE(coordinator->state(HubApp::notes).lastSyncedAt);
    // Instants are compared because the stored time is held as a non-UTC value; the check then
    // gives the same result in whatever time zone the machine uses.
    EXPECT_EQ(coordinator->state(HubApp::notes).lastSyncedAt->instant(),
              platform::sql::parseIso8601("2025-03-14T08:30:00Z")->instant());
    EXPECT_FALSE(coordinator->state(HubApp::notes).lastSyncedAt->isUtc());
}

TEST_F(SyncCoordinatorTest, FiveRequestsDuringOneRunShareOneFollowUp) {
    signedIn();
    auto coordinator = make();
    std::vector<platform::async::Shared<void>> calls;
    // All five calls are made before one is awaited. The first starts a run and the other four
    // arrive during it and share a single follow-up, so each app is pulled 1 + 1 = 2 times, not
    // five.
    for (int i = 0; i < 5; ++i) calls.emplace_back(coordinator->syncNow());
    EXPECT_TRUE(coordinator->isSyncing());
    for (auto& call : calls) testkit::runTask(call.get());
    EXPECT_EQ(notesPulls(), 2u);
    EXPECT_EQ(budgetPulls(), 2u);
    for (HubApp app : {HubApp::notes, HubApp::budget}) {
        EXPECT_EQ(coordinator->state(app).status, SyncStatus::idle);
        EXPECT_TRUE(coordinator->state(app).lastSyncedAt);
    }
    EXPECT_TRUE(settings->getString(SyncCoordinator::kNotesLastSyncedAt));
    EXPECT_TRUE(testkit::runTask(data->budgetDb().syncValue(budget::kLedgerCursorKey)));
    EXPECT_TRUE(settings->getString(SyncCoordinator::kNotesCursor));
}

// One cursor per database: the pane's first pull after the workspace's asks only for what
// changed, and a cursor left in the settings by an older build is not read.
TEST_F(SyncCoordinatorTest, TheBudgetPanesFirstPullAfterTheWorkspacesAsksOnlyForChanges) {
    signedIn();
    // A date far ahead: if it were still taken as a cursor, the first pull would carry
    // updated_since and the check below would fail.
    settings->set("sync.budget.lastPulledAt", "2031-01-01T00:00:00.000000Z");
    auto coordinator = make();
    budgetServer.http().clearRequests();
    testkit::runTask(coordinator->syncNow());
    const auto first = budgetServer.http().requests("GET", "/api/v1/accounts");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FALSE(first[0].param("updated_since")) << "the settings value is no longer a cursor";

    // The pane gets a preferences file of its own but the workspace's budget database, so the
    // cursor it sends can have come only through the database.
    platform::prefs::Prefs panePrefs(std::filesystem::path(dir.path()) / "pane-prefs.json");
    budget::Scope::Overrides o;
    budget::EmbedConfig embed;
    embed.embedded = true;
    o.embedConfig = embed;
    o.database = &data->budgetDb();
    o.budgetPrefs = std::make_shared<budget::SharedPreferencesBudgetPrefs>(panePrefs, "budget.");
    o.apiClient = std::make_shared<hub::HubBudgetApiClient>(*session, config());
    budget::Scope pane(o, budget::Scope::Options{});
    // Drops the workspace's pull from the log, so that `second` holds the pane's request alone.
    budgetServer.http().clearRequests();
    testkit::runTask(pane.syncService().sync("USD"));
    const auto second = budgetServer.http().requests("GET", "/api/v1/accounts");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(second[0].param("updated_since")) << "the pane pulled the whole ledger again";
    pane.dispose();
}

TEST_F(SyncCoordinatorTest, DirtyCountsArmTheDebounceOnlyForANewPositiveValue) {
    signedIn();
    SyncCoordinator::Options options;
    // Long enough not to fire within the test, so debouncing() tells purely whether the last count
    // armed it.
    options.debounce = 1h;
    auto coordinator = make(options);
    struct Step {
        std::int64_t count;
        bool arms;
    };
    // From a fresh state, 0 is no change; 2 is new and arms; a second 2 is a repeat and does not.
    // A drop to 1 still arms, as changes remain, while 0 is new but leaves nothing to send. The
    // pending count follows every step, armed or not.
    for (const Step step : {Step{0, false}, Step{2, true}, Step{2, false}, Step{1, true}, Step{0, false}}) {
        coordinator->stop();  // disarms, keeps the states
        coordinator->onDirtyCount(HubApp::notes, step.count);
        EXPECT_EQ(coordinator->debouncing(), step.arms) << "count " << step.count;
        EXPECT_EQ(coordinator->state(HubApp::notes).pending, step.count);
    }
    // Notes ended the loop at 0, so the total is 0 + 4 = 4.
    coordinator->onDirtyCount(HubApp::budget, 4);
    EXPECT_EQ(coordinator->pending(), 4);
}

TEST_F(SyncCoordinatorTest, AnArmedDebounceSyncs) {
    signedIn();
    SyncCoordinator::Options options;
    options.debounce = 10ms;
    auto coordinator = make(options);
    // The count is handed over directly, without start() and without a real note, so the debounce
    // alone has to bring about the run.
    coordinator->onDirtyCount(HubApp::notes, 3);
    // The pull is logged while the run is still going; waiting for isSyncing() to turn false as
    // well lets the run end before the coordinator is destroyed.
    ASSERT_TRUE(testkit::waitUntil([&] { return notesPulls() == 1 && !coordinator->isSyncing(); }));
}

TEST_F(SyncCoordinatorTest, StartWatchesTheDatabasesCounts) {
    signedIn();
    SyncCoordinator::Options options;
    options.debounce = 1h;
    auto coordinator = make(options);
    coordinator->start();
    // Nobody calls onDirtyCount() here: the count of 2 must arrive through the watch that start()
    // set up on the database.
    createNotes(2);
    ASSERT_TRUE(testkit::waitUntil([&] { return coordinator->state(HubApp::notes).pending == 2; }));
    EXPECT_TRUE(coordinator->debouncing());
    coordinator->stop();
    createNotes(1);
    // The database now holds 2 + 1 = 3 unsent notes, but a stopped coordinator keeps the 2 it last
    // heard of.
    EXPECT_EQ(notesDirty(), 3);
    EXPECT_EQ(coordinator->state(HubApp::notes).pending, 2);
}

TEST_F(SyncCoordinatorTest, ADelegatedAppIsLeftOutOfTicksButReachedByRequests) {
    signedIn();
    SyncCoordinator::Options options;
    options.tick = 20ms;
    auto coordinator = make(options);
    auto budget = std::make_shared<FakeAppSync>();
    AppSyncState mirrored;
    mirrored.status = SyncStatus::offline;
    mirrored.pending = 5;
    // Set before attach(), so the coordinator has to take over the state the app already has and
    // not wait for its next change.
    budget->state = mirrored;
    coordinator->attach(HubApp::budget, budget);
    EXPECT_TRUE(coordinator->isDelegated(HubApp::budget));
    // There is no start() in this test; the coordinator is running once an app is attached.
    EXPECT_TRUE(coordinator->running());
    EXPECT_EQ(coordinator->state(HubApp::budget), mirrored);

    // Two notes pulls show that periodic runs have really gone by, so the zero counts for budget
    // are not just a check made too early.
    ASSERT_TRUE(testkit::waitUntil([&] { return notesPulls() >= 2; }));
    EXPECT_EQ(budget->calls, 0);
    EXPECT_EQ(budgetPulls(), 0u);

    // With the tick off, the single call counted below can only stem from the explicit request.
    coordinator->stop();
    testkit::runTask(coordinator->syncNow());
    EXPECT_EQ(budget->calls, 1);
    EXPECT_EQ(budgetPulls(), 0u);

    AppSyncState later = mirrored.copyWith(SyncStatus::idle, std::nullopt, 0);
    budget->set(later);
    EXPECT_EQ(coordinator->state(HubApp::budget), later);

    coordinator->detach(HubApp::budget);
    // After detaching, the app's changes no longer get through and the last mirrored state stays.
    // The next request then pulls budget from the server itself, while the fake's call count
    // remains 1.
    budget->set(mirrored);
    EXPECT_EQ(coordinator->state(HubApp::budget), later);
    testkit::runTask(coordinator->syncNow());
    EXPECT_EQ(budget->calls, 1);
    EXPECT_EQ(budgetPulls(), 1u);
}

TEST_F(SyncCoordinatorTest, RefusedChangesAreCountedAndAClearRunClearsThem) {
    signedIn();
    createNotes(2);
    // A lasting script, so both notes are refused in the same run and the count comes to 2.
    notesServer.script("POST", "/notes", testkit::FakeNotesServer::refusal(422, "The title is too long."));
    auto coordinator = make();
    testkit::runTask(coordinator->syncNow());
    auto state = coordinator->state(HubApp::notes);
    // A refused change is not a failed sync: the status goes back to idle and the refusals show in
    // the list and message instead.
    EXPECT_EQ(state.status, SyncStatus::idle);
    EXPECT_EQ(state.rejected.size(), 2u);
    EXPECT_EQ(state.message, "2 changes couldn't be saved");

    // Once the server accepts notes again, a second run empties the list and drops the message
    // rather than adding to the earlier result.
    notesServer.clearScripts();
    testkit::runTask(coordinator->syncNow());
    state = coordinator->state(HubApp::notes);
    EXPECT_EQ(state.status, SyncStatus::idle);
    EXPECT_TRUE(state.rejected.empty());
    EXPECT_EQ(state.message, std::nullopt);
    EXPECT_EQ(hub::rejectedMessage(1), "1 change couldn't be saved");
}

TEST_F(SyncCoordinatorTest, FailuresOfEachAppBecomeItsStatusAndMessage) {
    signedIn();
    struct Case {
        std::string what;
        Reply reply;
        SyncStatus status;
        std::string message;
    };
    // What counts is whether a usable answer came back. A refusal shows the server's own text, a
    // lost or timed-out connection means offline with a fixed message, and an answer that cannot
    // be parsed is an error with the general message.
    const std::vector<Case> cases{
        {"refusal", Reply::json(500, {{"message", "The server is resting."}}), SyncStatus::error,
         "The server is resting."},
        {"dropped connection", Reply::drop(), SyncStatus::offline, hub::kOfflineSyncMessage},
        {"time-out", Reply::hang(), SyncStatus::offline, hub::kOfflineSyncMessage},
        {"malformed answer", Reply::text(200, "{not json", "application/json"), SyncStatus::error,
         hub::kSyncFailedMessage},
    };
    for (HubApp app : {HubApp::notes, HubApp::budget}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(hub::label(app)) + ": " + c.what);
            // Picks just the pulls, so that sign-in traffic and pushes keep their normal wait. The
            // short limit matters for the time-out case, whose reply would otherwise hold the test
            // up.
            auto coordinator = makeWithShortTimeout([](const platform::http::Request& request) {
                return request.method == "GET" &&
                       (request.path.find("/notes") != std::string::npos ||
                        request.path.find("/accounts") != std::string::npos);
            });
            // Let a clean run set the last-sync time, then fail.
            testkit::runTask(coordinator->syncNow());
            const auto before = coordinator->state(app);
            // Lasting: the network layer retries a dropped GET once by itself.
            script(app, c.reply, false);
            testkit::runTask(coordinator->syncNow());
            const auto state = coordinator->state(app);
            EXPECT_EQ(state.status, c.status);
            EXPECT_EQ(state.message, c.message);
            // A failed run must not move the last-sync time, and the other app, whose server
            // answered normally, must still end idle.
            EXPECT_EQ(state.lastSyncedAt, before.lastSyncedAt);
            EXPECT_EQ(coordinator->state(app == HubApp::notes ? HubApp::budget : HubApp::notes).status,
                      SyncStatus::idle);
            // These scripts are lasting, and the next case opens with a run that has to succeed.
            notesServer.clearScripts();
            budgetServer.clearScripts();
        }
    }
}

TEST_F(SyncCoordinatorTest, ARefusedRefreshAsksForSignIn) {
    signedIn();
    auto coordinator = make();
    // Both steps are needed: revoked access tokens alone could be replaced through a refresh, so
    // the refresh is made to answer 401 as well.
    budgetServer.auth().revokeAccessTokens();
    budgetServer.auth().script(testkit::FakeAccountServer::Endpoint::refresh,
                               testkit::FakeAccountServer::status(401));
    testkit::runTask(coordinator->syncNow());
    EXPECT_EQ(coordinator->state(HubApp::budget).status, SyncStatus::needsSignIn);
    EXPECT_EQ(coordinator->state(HubApp::budget).message, "Sign in to Budget again to sync.");
    EXPECT_EQ(coordinator->state(HubApp::notes).status, SyncStatus::idle);

    // Not signed in to budget any more: the next run does not even try.
    budgetServer.http().clearRequests();
    testkit::runTask(coordinator->syncNow());
    EXPECT_EQ(budgetPulls(), 0u);
    EXPECT_EQ(coordinator->state(HubApp::budget).status, SyncStatus::needsSignIn);
    // The status outlives the skipped run but the message does not, since it belonged to the run
    // that failed.
    EXPECT_EQ(coordinator->state(HubApp::budget).message, std::nullopt);
}

TEST_F(SyncCoordinatorTest, WithoutAUserNothingRunsAndNothingChanges) {
    auto coordinator = make();
    // Attached after construction, so it counts just the signals syncNow() gives rise to.
    QSignalSpy changed(coordinator.get(), &SyncCoordinator::changed);
    testkit::runTask(coordinator->syncNow());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(coordinator->state(HubApp::notes), AppSyncState{});
    EXPECT_EQ(notesPulls() + budgetPulls(), 0u);
}

TEST_F(SyncCoordinatorTest, ResetRemovesEverySyncSettingAndTheNextPullHasNoCursor) {
    signedIn();
    // Not one of the coordinator's named keys, yet reset() has to remove it too, while the
    // appearance setting beside it survives.
    settings->set("sync.other", "x");
    settings->set("appearance.mode", "dark");
    auto coordinator = make();
    testkit::runTask(coordinator->syncNow());
    // Proves that a cursor was stored, without which its absence after reset() would show nothing.
    ASSERT_TRUE(settings->getString(SyncCoordinator::kNotesCursor));
    coordinator->reset();
    for (const char* key : {SyncCoordinator::kNotesCursor, SyncCoordinator::kNotesLastSyncedAt, SyncCoordinator::kBudgetLastSyncedAt, "sync.other"}) {
        EXPECT_FALSE(settings->getString(key)) << key;
    }
    EXPECT_EQ(settings->getString("appearance.mode"), "dark");
    EXPECT_EQ(coordinator->state(HubApp::notes), AppSyncState{});

    notesServer.http().clearRequests();
    testkit::runTask(coordinator->syncNow());
    const auto requests = notesServer.http().requests();
    const auto pull = std::find_if(requests.begin(), requests.end(), [](const testkit::RecordedRequest& r) {
        return r.method == "GET" && r.path == "/api/v1/notes";
    });
    ASSERT_NE(pull, requests.end());
    EXPECT_FALSE(pull->param("updated_since"));
}

TEST_F(SyncCoordinatorTest, ATickDuringARunStartsNoSecondSync) {
    signedIn();
    SyncCoordinator::Options options;
    options.tick = 10ms;
    auto coordinator = make(options);
    // The pull takes 600 ms against a tick of 10 ms, so dozens of ticks fall due during the run.
    // Any second sync would show up as an extra pull.
    notesServer.scriptOnce("GET", "/notes", Reply::json(200, {{"data", nlohmann::json::array()}}).after(600ms));
    coordinator->start();
    // Stopped the moment the run ends, before any later tick.
    testkit::runTask([](SyncCoordinator* c) -> QCoro::Task<> {
        // The request must get in before the first tick: made during a periodic run it would earn
        // a follow-up, and the counts would be 2 instead of 1.
        co_await c->syncNow();
        c->stop();
    }(coordinator.get()));
    EXPECT_EQ(notesPulls(), 1u);
    EXPECT_EQ(budgetPulls(), 1u);
}

TEST_F(SyncCoordinatorTest, ALateAnswerAfterResetWritesNothing) {
    signedIn();
    for (HubApp app : {HubApp::notes, HubApp::budget}) {
        SCOPED_TRACE(std::string(hub::label(app)));
        auto coordinator = make();
        // The budget answer carries an account, "Late", which would turn up in the database if the
        // run still wrote after the reset.
        script(app, app == HubApp::notes
                        ? Reply::json(200, {{"data", nlohmann::json::array()},
                                            {"deleted", nlohmann::json::array()},
                                            {"server_time", testkit::FakeNotesServer::nowText()}})
                              .after(500ms)
                        : Reply::json(200, {{"data", {{{"ulid", "01J00000000000000000000A01"}, {"name", "Late"}}}}})
                              .after(500ms));
        platform::async::Shared<void> run(coordinator->syncNow());
        // Makes sure the reset lands in the middle of the run, while the delayed answer is still
        // on its way.
        ASSERT_TRUE(testkit::waitUntil([&] { return coordinator->state(app).status == SyncStatus::syncing; }));
        coordinator->reset();
        // Created after reset(), whose own signals are thus left out; the abandoned run must
        // finish without giving any.
        QSignalSpy changed(coordinator.get(), &SyncCoordinator::changed);
        testkit::runTask(run.get());
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(coordinator->state(app), AppSyncState{});
        // Both apps are checked in either turn. The app without a delay may have stored something
        // before the reset, and that must be gone as well.
        EXPECT_FALSE(settings->getString(SyncCoordinator::kNotesCursor));
        EXPECT_FALSE(testkit::runTask(data->budgetDb().syncValue(budget::kLedgerCursorKey)));
        EXPECT_FALSE(settings->getString(SyncCoordinator::kNotesLastSyncedAt));
        EXPECT_FALSE(settings->getString(SyncCoordinator::kBudgetLastSyncedAt));
        EXPECT_TRUE(testkit::runTask(data->budgetDb().allAccounts()).empty());
    }
}

TEST_F(SyncCoordinatorTest, ASyncNowDuringAPeriodicRunGetsAFollowUp) {
    signedIn();
    SyncCoordinator::Options options;
    options.tick = 10ms;
    auto coordinator = make(options);
    // The periodic run's budget pull is held until the request below is made.
    auto release = std::make_shared<std::promise<void>>();
    // A shared future because the handler answers more than one pull: the first waits for the
    // release, and the follow-up finds it already given.
    std::shared_future<void> released = release->get_future().share();
    budgetServer.http().on("GET", "/api/v1/accounts", [released](const testkit::RecordedRequest&) {
        // The limit keeps the handler from waiting forever if the test ends before it gives the
        // release.
        released.wait_for(10s);
        return Reply::json(200, {{"data", nlohmann::json::array()}});
    });
    coordinator->start();
    ASSERT_TRUE(testkit::waitUntil([&] { return budgetPulls() == 1; }));
    // Ends the ticks but not the run in flight. The totals are then the periodic run plus one
    // follow-up, 1 + 1 = 2 for each app.
    coordinator->stop();
    platform::async::Shared<void> request(coordinator->syncNow());
    release->set_value();
    testkit::runTask(request.get());
    EXPECT_EQ(budgetPulls(), 2u);
    EXPECT_EQ(notesPulls(), 2u);
}

TEST_F(SyncCoordinatorTest, CurrencyComesFromTheSettingThenTheUser) {
    // Built before anyone signs in, so the later answers show that the currency is worked out
    // afresh: USD with neither user nor setting, then the account's EUR, then the setting's JPY
    // over both.
    auto coordinator = make();
    EXPECT_EQ(coordinator->currency(), "USD");
    signedIn();
    EXPECT_EQ(coordinator->currency(), "EUR");
    settings->set("budget.currency", "JPY");
    EXPECT_EQ(coordinator->currency(), "JPY");
}

TEST(SyncStatusTest, AppStatusesMapByPosition) {
    // The embedded apps' statuses cross over as plain positions, so reordering either side would
    // silently change their meaning.
    EXPECT_EQ(hub::statusAt(0), SyncStatus::idle);
    EXPECT_EQ(hub::statusAt(1), SyncStatus::syncing);
    EXPECT_EQ(hub::statusAt(2), SyncStatus::offline);
    EXPECT_EQ(hub::statusAt(3), SyncStatus::error);
    AppSyncState s;
    s.message = "x";
    // The final flag clears the message and wins over the "y" passed with it. It exists because an
    // empty argument means "keep", as the next check shows.
    EXPECT_EQ(s.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, "y", true).message, std::nullopt);
    EXPECT_EQ(s.copyWith(SyncStatus::error).message, "x");
}

}  // namespace

