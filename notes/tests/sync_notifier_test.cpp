// When passes run and what the state says: the debounce, the periodic timer when
// embedded, connectivity, sign-in and sign-out, single flight and the failure table.

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "kit/sync/sync_wording.h"
#include "notes/data/auth/auth_notifier.h"
#include "notes/data/note_repository.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/scope.h"
#include "notes_sync_support.h"
#include "platform/async/detach.h"
#include "platform/connectivity/connectivity.h"
#include "platform/prefs/prefs.h"
#include "testkit/temp_dir.h"

namespace notestest {
namespace {

using notes::SyncStatus;
using testkit::FakeNotesServer;
using testkit::Reply;
using Json = nlohmann::json;

struct SyncNotifierTest : NotesServerFixture {
    testkit::TempDir dir;
    platform::prefs::Prefs prefs{dir.file("prefs.json")};
    std::shared_ptr<platform::connectivity::FakeConnectivity> net =
        std::make_shared<platform::connectivity::FakeConnectivity>();
    std::unique_ptr<notes::Scope> scope;
    int needsSignIn = 0;

    void makeScope(bool embedded, std::chrono::milliseconds periodic = std::chrono::seconds(60)) {
        notes::Scope::Inputs in;
        if (embedded) in.embedConfig = notes::EmbedConfig{"notes.", [this] { ++needsSignIn; }, periodic};
        in.preferences = &prefs;
        in.database = db;
        in.tokenStore = tokens;
        in.apiClientFactory = [this] { return api; };
        in.connectivity = net;
        in.syncDebounce = std::chrono::milliseconds(50);
        scope = std::make_unique<notes::Scope>(std::move(in));
    }
    notes::SyncNotifier& sync() { return scope->sync(); }
    std::size_t passes() { return requestsTo("GET", "/notes").size(); }
    void waitIdle() {
        ASSERT_TRUE(testkit::waitUntil([&] { return !sync().isSyncing() && !sync().hasPendingSync(); }));
    }
    // Signed in, with the first pass (the one a sign-in starts) done.
    void signedIn(bool embedded = false) {
        makeScope(embedded);
        sync();
        runTask(scope->auth().restore());
        waitIdle();
        ASSERT_EQ(passes(), 1u);
    }
};

TEST_F(SyncNotifierTest, SignInStartsAPassAndTheCursorIsKeptInTheDatabase) {
    server.setServerTime("2025-03-14T08:30:00.000Z");
    makeScope(true);
    EXPECT_EQ(sync().state().status, SyncStatus::idle);
    runTask(scope->auth().restore());
    waitIdle();
    EXPECT_EQ(passes(), 1u);
    EXPECT_EQ(runTask(db->syncValue(notes::AppDatabase::kCursorKey)), "2025-03-14T08:30:00.000Z");
    EXPECT_FALSE(prefs.getString("notes.sync.last_pulled_at"));
    EXPECT_EQ(sync().state().status, SyncStatus::idle);
    EXPECT_TRUE(sync().state().lastSyncedAt);
    // A new scope starts from the stored cursor's time.
    scope.reset();
    makeScope(true);
    ASSERT_TRUE(testkit::waitUntil([&] { return sync().state().lastSyncedAt.has_value(); }));
    EXPECT_EQ(sync().state().lastSyncedAt->instant(), utcAt(2025, 3, 14, 8, 30));
}

// The first state's read of the stored cursor belongs to the notifier: freed (the scope
// gone at sign-out) or reset (a sign-out) while the read waits behind other work, the
// answer reaches nobody and shows nothing.
TEST_F(SyncNotifierTest, ACursorReadStillWaitingWhenItsNotifierGoesReachesNobody) {
    runTask(db->setSyncValue(notes::AppDatabase::kCursorKey, std::string("2025-03-14T08:30:00.000Z")));
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        std::atomic<bool> held{false};
    };
    // The worker is held busy, so the notifier's read waits in its queue.
    const auto holdWorker = [this] {
        auto gate = std::make_shared<Gate>();
        platform::async::detach(db->executor().read(
                                    [](SQLite::Database&, std::shared_ptr<Gate> g) {
                                        g->held = true;
                                        std::unique_lock lock(g->mutex);
                                        g->opened.wait(lock, [&] { return g->open; });
                                        return 0;
                                    },
                                    gate),
                                "hold the database");
        EXPECT_TRUE(testkit::waitUntil([&] { return gate->held.load(); }));
        return gate;
    };
    const auto letGo = [this](const std::shared_ptr<Gate>& gate) {
        {
            std::lock_guard lock(gate->mutex);
            gate->open = true;
        }
        gate->opened.notify_all();
        // Answered in order: once this read is back, the held ones have answered too.
        runTask(db->syncValue(notes::AppDatabase::kOwnerKey));
        QCoreApplication::processEvents();
    };

    // Nothing waiting: the stored time shows.
    makeScope(true);
    ASSERT_TRUE(testkit::waitUntil([&] { return sync().state().lastSyncedAt.has_value(); }));
    EXPECT_EQ(sync().state().lastSyncedAt->instant(), utcAt(2025, 3, 14, 8, 30));
    scope.reset();

    // Freed with its scope.
    auto gate = holdWorker();
    makeScope(true);
    sync();
    scope.reset();
    letGo(gate);

    // Reset by a sign-out while it waits: the state after it shows no last sync.
    makeScope(false);
    runTask(scope->auth().restore());
    gate = holdWorker();
    sync();
    auto out = scope->auth().logout();
    ASSERT_TRUE(testkit::waitUntil([&] { return !scope->auth().isSignedIn(); }));
    letGo(gate);
    runTask(std::move(out));
    EXPECT_FALSE(sync().state().lastSyncedAt);
}

// A cursor belongs to its database: a new one pulls everything whatever the preferences
// hold, and a file from before takes the old cursor over once.
TEST_F(SyncNotifierTest, ANewDatabasePullsEverythingAndAnOlderOneTakesItsCursorOverOnce) {
    prefs.setString("sync.last_pulled_at", "2025-03-14T08:30:00.000Z");
    signedIn();
    auto firstPull = requestsTo("GET", "/notes").back();
    EXPECT_FALSE(firstPull.param("updated_since"));
    scope.reset();

    const std::string path = dir.file("older.sqlite");
    {
        notes::AppDatabase older(path);
        runTask(older.upsertNote(notes::NotesCompanion{}.set(&notes::NoteRow::ulid, std::string("01HN0TEA000000000000000000"))
                                     .set(&notes::NoteRow::createdAt, notes::DateTime::utc(notes::currentTime()))
                                     .set(&notes::NoteRow::updatedAt, notes::DateTime::utc(notes::currentTime()))
                                     .set(&notes::NoteRow::dirty, false)));
        runTask(older.executor().write({}, [](SQLite::Database& c) { c.exec("DROP TABLE sync_state"); }));
    }
    db = std::make_shared<notes::AppDatabase>(path);
    prefs.setString("sync.last_pulled_at", "2025-03-14T08:30:00.000Z");
    server.http().clearRequests();
    signedIn();
    firstPull = requestsTo("GET", "/notes").back();
    EXPECT_EQ(firstPull.param("updated_since").value_or("").substr(0, 19), "2025-03-14T08:25:00");
    EXPECT_FALSE(prefs.getString("sync.last_pulled_at"));
    EXPECT_FALSE(runTask(db->syncValue(notes::AppDatabase::kCursorInPreferences)));
}

TEST_F(SyncNotifierTest, ADirtyCountChangeSyncsAfterTheDebounceAndZeroSchedulesNothing) {
    signedIn();
    notes::NoteRepository repo(*db);
    runTask(repo.create("Anna", kAnna));
    ASSERT_TRUE(testkit::waitUntil([&] { return sync().state().pending == 1; }));
    EXPECT_TRUE(sync().hasPendingSync());
    waitIdle();
    EXPECT_EQ(passes(), 2u);
    EXPECT_EQ(sync().state().pending, 0);  // pushed: back to zero, and no pass for that
    EXPECT_FALSE(sync().hasPendingSync());

    // A refused row keeps the count at 1 after its pass: no further pass follows.
    server.script("POST", "/notes", FakeNotesServer::refusal(422, "No.", {{"title", {"Too long."}}}));
    runTask(repo.create("Anna", kAnna, {std::string("Kept back"), {}, "default", false}));
    ASSERT_TRUE(testkit::waitUntil([&] { return passes() == 3u; }));
    waitIdle();
    EXPECT_EQ(sync().state().pending, 1);
    EXPECT_EQ(sync().state().rejected, std::vector<std::string>{"note \"Kept back\": Too long."});
    EXPECT_EQ(sync().state().message, std::string("1 change(s) need attention"));
    EXPECT_FALSE(sync().hasPendingSync());
}

TEST_F(SyncNotifierTest, PeriodicPassesOnlyWhenEmbedded) {
    makeScope(false);
    EXPECT_FALSE(sync().hasPeriodicSync());
    scope.reset();
    makeScope(true, std::chrono::milliseconds(100));
    EXPECT_TRUE(sync().hasPeriodicSync());
    runTask(scope->auth().restore());
    EXPECT_TRUE(testkit::waitUntil([&] { return passes() >= 3u; }));
}

TEST_F(SyncNotifierTest, OfflineThenOnlineSyncsOnceAndAFirstOnlineDoesNot) {
    signedIn();
    net->set(true);  // first value: online
    EXPECT_FALSE(sync().isSyncing());
    net->set(false);
    EXPECT_EQ(sync().state().status, SyncStatus::offline);
    EXPECT_FALSE(runTask(sync().syncNow()));  // known offline: no request
    EXPECT_EQ(passes(), 1u);
    net->set(true);
    EXPECT_TRUE(sync().isSyncing());
    waitIdle();
    EXPECT_EQ(passes(), 2u);
    EXPECT_EQ(sync().state().status, SyncStatus::idle);
}

TEST_F(SyncNotifierTest, TwoCallsShareOnePassAndSignedOutStartsNothing) {
    makeScope(false);
    EXPECT_FALSE(runTask(sync().syncNow()));
    EXPECT_EQ(passes(), 0u);
    EXPECT_EQ(sync().state().status, SyncStatus::idle);

    runTask(scope->auth().restore());
    waitIdle();
    server.http().clearRequests();
    auto first = sync().syncNow();
    auto second = sync().syncNow();
    const auto a = runTask(std::move(first));
    const auto b = runTask(std::move(second));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->finishedAt, b->finishedAt);
    EXPECT_EQ(passes(), 1u);
}

TEST_F(SyncNotifierTest, SignOutCancelsTheDebounceAndResetsTheState) {
    signedIn();
    notes::NoteRepository repo(*db);
    runTask(repo.create("Anna", kAnna));
    ASSERT_TRUE(testkit::waitUntil([&] { return sync().hasPendingSync(); }));
    runTask(scope->auth().logout());
    EXPECT_FALSE(sync().hasPendingSync());
    EXPECT_EQ(sync().state().status, SyncStatus::idle);
    EXPECT_FALSE(sync().state().lastSyncedAt);
    EXPECT_EQ(sync().state().pending, 0);
}

TEST_F(SyncNotifierTest, FailuresBecomeAStatusAndOneMessage) {
    struct Case {
        const char* name;
        Reply reply;
        SyncStatus status;
        std::optional<std::string> message;
    };
    const std::vector<Case> cases{
        {"no answer", Reply::drop(), SyncStatus::offline, std::string(notes::kOfflineMessage)},
        {"401 after the replay", Reply::json(401, {{"message", "Expired."}}), SyncStatus::error,
         std::string(notes::kSessionExpiredMessage)},
        {"server message", FakeNotesServer::refusal(500, "Maintenance."), SyncStatus::error, std::string("Maintenance.")},
        {"no message", Reply::text(502, "bad gateway"), SyncStatus::error, std::string("Request failed (502).")},
        {"not json", FakeNotesServer::malformed(), SyncStatus::error,
         std::string(kit::kUnreadableAnswerMessage)},
    };
    signedIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.script("GET", "/notes", c.reply);
        const auto before = sync().state().lastSyncedAt;
        EXPECT_FALSE(runTask(sync().syncNow()));
        EXPECT_EQ(sync().state().status, c.status);
        EXPECT_EQ(sync().state().message, c.message);
        EXPECT_EQ(sync().state().lastSyncedAt, before);
        server.clearScripts();
    }
    // The next good pass clears the message.
    ASSERT_TRUE(runTask(sync().syncNow()));
    EXPECT_EQ(sync().state().status, SyncStatus::idle);
    EXPECT_FALSE(sync().state().message);
}

TEST_F(SyncNotifierTest, APassInFlightAtSignOutWritesNothingAndItsOutcomeIsDropped) {
    signedIn();
    const auto cursorBefore = prefs.getString("sync.last_pulled_at");
    server.putNote(kAnna, {{"ulid", "01HN0TEC000000000000000000"}, {"title", "Old account"}});
    server.script("GET", "/notes", Reply::json(200, {{"data", {{{"ulid", "01HN0TEC000000000000000000"}}}},
                                                     {"server_time", "2030-01-01T00:00:00Z"}})
                                       .after(std::chrono::milliseconds(400)));
    auto pass = sync().syncNow();
    ASSERT_TRUE(testkit::waitUntil([&] { return passes() == 2u; }));
    runTask(scope->auth().logout());
    EXPECT_FALSE(runTask(std::move(pass)));
    EXPECT_EQ(sync().state().status, SyncStatus::idle);
    EXPECT_FALSE(sync().state().lastSyncedAt);
    EXPECT_FALSE(runTask(db->noteByUlid("01HN0TEC000000000000000000")));
    EXPECT_FALSE(prefs.getString("sync.last_pulled_at"));
    (void)cursorBefore;

    // Disposal stops a pass the same way.
    server.clearScripts();
    tokens->session = sessionFrom(server.grantFor(kAnna));
    runTask(scope->auth().restore());
    waitIdle();
    server.script("GET", "/notes", Reply::json(200, {{"data", {{{"ulid", "01HN0TEC000000000000000000"}}}}})
                                       .after(std::chrono::milliseconds(400)));
    runTask(db->purgeNote("01HN0TEC000000000000000000"));
    auto late = sync().syncNow();
    ASSERT_TRUE(testkit::waitUntil([&] { return sync().isSyncing() && passes() >= 4u; }));
    scope->dispose();
    EXPECT_FALSE(runTask(std::move(late)));
    EXPECT_FALSE(runTask(db->noteByUlid("01HN0TEC000000000000000000")));
}

// After a session expired, another account signing in finds none of the first one's rows:
// they are cleared before its first pass, so none is sent under it or pulled from the old
// cursor. The same account signing in again keeps its unsynced rows.
TEST_F(SyncNotifierTest, AnotherAccountSigningInAfterAnExpiredSessionNeverGetsTheFirstOnesRows) {
    signedIn();
    notes::NoteRepository repo(*db);
    server.script("POST", "/notes", FakeNotesServer::refusal(503, "Down."));
    const auto kept = runTask(repo.create("Anna", kAnna));
    waitIdle();
    scope->auth().sessionExpired();
    runTask(scope->auth().login("anna@example.com", "secret-a"));
    waitIdle();
    EXPECT_TRUE(runTask(db->noteByUlid(kept)));

    const auto annas = runTask(repo.create("Anna", kAnna));
    waitIdle();
    scope->auth().sessionExpired();
    server.clearScripts();
    server.http().clearRequests();
    runTask(scope->auth().login("ben@example.com", "secret-b"));
    waitIdle();
    EXPECT_FALSE(runTask(db->noteByUlid(annas)));
    EXPECT_FALSE(runTask(db->noteByUlid(kept)));
    EXPECT_TRUE(requestsTo("POST", "/notes").empty());
    ASSERT_FALSE(requestsTo("GET", "/notes").empty());
    EXPECT_FALSE(requestsTo("GET", "/notes").front().param("updated_since"));
    EXPECT_FALSE(server.note(annas));
}

// With someone to ask, another account's unsynced rows go only on the user's word, asked
// with their count; declined, the new session is signed out again and nothing changes.
TEST_F(SyncNotifierTest, AnotherAccountSigningInClearsUnsyncedRowsOnlyWhenTheUserSaysSo) {
    signedIn();
    notes::NoteRepository repo(*db);
    server.script("POST", "/notes", FakeNotesServer::refusal(503, "Down."));
    const auto annas = runTask(repo.create("Anna", kAnna));
    waitIdle();
    scope->auth().sessionExpired();
    std::vector<std::int64_t> asked;
    const auto answer = [&](bool discard) -> notes::AuthNotifier::ConfirmDiscard {
        return [&asked, discard](std::int64_t unsynced) -> QCoro::Task<bool> {
            asked.push_back(unsynced);
            co_return discard;
        };
    };

    runTask(scope->auth().login("ben@example.com", "secret-b", answer(false)));
    EXPECT_EQ(asked, std::vector<std::int64_t>{1});
    EXPECT_FALSE(scope->auth().isSignedIn());
    EXPECT_FALSE(tokens->session) << "the declined session's tokens go";
    EXPECT_TRUE(runTask(db->noteByUlid(annas)));

    runTask(scope->auth().login("ben@example.com", "secret-b", answer(true)));
    EXPECT_EQ(asked, (std::vector<std::int64_t>{1, 1}));
    EXPECT_EQ(scope->auth().meUlid(), kBen);
    EXPECT_FALSE(runTask(db->noteByUlid(annas)));
    waitIdle();
}

// A sign-in while the pass stopped by the sign-out is still on its way runs a pass of its own.
TEST_F(SyncNotifierTest, ASignInDuringAStoppedPassStartsANewOne) {
    signedIn();
    server.scriptOnce("GET", "/notes", Reply::json(200, {{"data", Json::array()}}).after(std::chrono::milliseconds(400)));
    auto stopped = sync().syncNow();
    ASSERT_TRUE(testkit::waitUntil([&] { return passes() == 2u; }));
    runTask(scope->auth().logout());
    tokens->session = sessionFrom(server.grantFor(kAnna));
    runTask(scope->auth().restore());
    EXPECT_FALSE(runTask(std::move(stopped)));
    ASSERT_TRUE(testkit::waitUntil([&] { return passes() == 3u && !sync().isSyncing(); }));
    EXPECT_TRUE(sync().state().lastSyncedAt);
    EXPECT_EQ(sync().state().status, SyncStatus::idle);
}

}  // namespace
}  // namespace notestest
