/*
 * Runs a whole hub against scripted servers through boot, sign-in, reconnect, the budget pane's
 * opening and closing, and sign-out, and checks which controllers exist, who syncs which app and
 * which local data is left. The fixture owns the hub: a test opens it with openHub, signs in with
 * signInHub, and may drop and reopen it over the same folder to act out a restart. The sync timers
 * are set to an hour, so a test meets the syncs its own calls bring about. A script meant for a
 * later sync goes in after signInHub has settled, or the sign-in's own sync could take it.
 */
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "budget/data/local/app_database.h"
#include "budget/embed/budget_embed_controller.h"
#include "hub/src/apps/app_clients.h"
#include "hub/src/hub/qml/hub.h"
#include "hub/tests/sync_fixture.h"
#include "notes/data/app_database.h"
#include "notes/data/note_repository.h"
#include "notes/data/reminders/reminder_scheduler.h"
#include "notes/embed/notes_embed_controller.h"
#include "notes/scope.h"
#include "platform/connectivity/connectivity.h"
#include "platform/prefs/prefs.h"
#include "radar/embed/radar_embed_controller.h"

namespace {

namespace fs = std::filesystem;
using hub::Hub;
using hub::HubApp;
using hub::SyncStatus;
using testkit::Reply;
using namespace std::chrono_literals;

// Takes the place of the platform's reminders: permission is granted, scheduling does nothing, and
// only cancelAll leaves a trace, so a test can tell that a sign-out reached the reminders.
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

class HubLifecycleTest : public sync_test::SyncFixture {
protected:
    // Drops the hub while the whole fixture is still alive, not during its destruction. A test
    // that has already reset the pointer loses nothing: resetting an empty one does nothing.
    void TearDown() override { hub.reset(); }

    // All paths lie under the fixture's folder, so a second call finds what the first hub stored
    // there, including the signed-in user. The hub that held the folder before must be reset
    // first, as the restart test does.
    std::unique_ptr<Hub> openHub() {
        hub::HubOverrides overrides;
        overrides.prefsFile = fs::path(dir.path()) / "prefs" / "shared_preferences.json";
        overrides.updateDir = fs::path(dir.path()) / "update";
        overrides.protector = protector();
        overrides.launcher = [](hub::InstallerFile&) { ADD_FAILURE() << "nothing may be installed here"; };
        // An hour outlasts any of these tests, so neither the tick nor the debounce starts a sync
        // in the middle of one and changes the counts or times it compares.
        overrides.apps.sync.tick = 1h;
        overrides.apps.sync.debounce = 1h;
        overrides.apps.finalSyncBound = 10s;
        // Shared with the fixture, so the count can still be read once the controllers of the
        // signed-out account are gone.
        overrides.apps.reminderScheduler = reminders;
        overrides.apps.connectivity = std::make_shared<platform::connectivity::FakeConnectivity>(true);
        overrides.apps.followApplicationState = false;
        return testkit::runTask(Hub::open(config(), std::move(overrides)));
    }

    // The hub's answer does not yet mean that the notes controller is signed in, hence the wait
    // before settling. A failed ASSERT leaves only this helper; the calling test goes on to its
    // next line.
    void signInHub() {
        const auto result = testkit::runTask(hub->signIn(ana.email, sync_test::kPassword));
        ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(result));
        ASSERT_TRUE(testkit::waitUntil([&] { return hub->notesEmbed() && hub->notesEmbed()->isSignedIn(); }));
        settle();
    }

    // Lets the syncs that sign-in started end.
    void settle() {
        // Two parties can be syncing, the hub's coordinator and the notes controller's own
        // container, so both must be idle. Without a notes controller the coordinator alone
        // decides.
        ASSERT_TRUE(testkit::waitUntil([&] {
            return !hub->sync().isSyncing() &&
                   (!hub->notesEmbed() || !hub->notesEmbed()->container().sync().isSyncing());
        }));
    }

    // Writes through a repository of its own straight into the hub's notes database. Each note
    // counts as one unsynced change until a sync has sent it, so n is also the count that sign-out
    // reports while the server is out of reach.
    void createNotes(int n) {
        notes::NoteRepository repo(hub->data().notesDb());
        for (int i = 0; i < n; ++i) testkit::runTask(repo.create("Ana Lima", ana.ulid));
    }

    // The count comes through a watch, so it arrives in a callback. The optional tells "no answer
    // yet" from a count of 0, and 999 stands for a watch that stayed silent, so a comparison with
    // 0 or 3 fails then. The handle is declared after rows and is destroyed first, as its callback
    // holds rows by reference.
    std::size_t liveNotes() {
        std::optional<std::size_t> rows;
        auto watch =
            hub->data().notesDb().watchAllLiveNotes([&](const std::vector<notes::NoteRow>& r) { rows = r.size(); });
        EXPECT_TRUE(testkit::waitUntil([&] { return rows.has_value(); }));
        return rows.value_or(999);
    }

    // Works as liveNotes does, on the budget accounts: 0 means an answer with no rows, 999 no
    // answer at all.
    std::size_t budgetAccounts() {
        std::optional<std::size_t> rows;
        auto watch =
            hub->data().budgetDb().watchAccounts([&](const std::vector<budget::AccountRow>& r) { rows = r.size(); });
        EXPECT_TRUE(testkit::waitUntil([&] { return rows.has_value(); }));
        return rows.value_or(999);
    }

    // Searching backwards from position 0 can match only at the start of the key. The callers pass
    // the dot as well: "budget." finds "budget.currency" but would not find "budgets".
    std::vector<std::string> keysWithPrefix(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& key : hub->prefs().keys()) {
            if (key.rfind(prefix, 0) == 0) out.push_back(key);
        }
        return out;
    }

    std::shared_ptr<CountingScheduler> reminders = std::make_shared<CountingScheduler>();
    std::unique_ptr<Hub> hub;
};

TEST_F(HubLifecycleTest, SignInAndBootStartEachControllerOnce) {
    hub = openHub();
    // With nobody signed in, a boot runs to its end and makes no controller.
    testkit::runTask(hub->boot());
    EXPECT_EQ(hub->notesEmbed(), nullptr);
    EXPECT_EQ(hub->budgetEmbed(), nullptr);
    EXPECT_EQ(hub->radarEmbed(), nullptr);

    signInHub();
    auto* notesEmbed = hub->notesEmbed();
    auto* budgetEmbed = hub->budgetEmbed();
    ASSERT_NE(budgetEmbed, nullptr);
    ASSERT_NE(hub->radarEmbed(), nullptr);
    // Notes syncs through its own controller from the sign-in on, while Budget stays with the
    // coordinator as long as its pane is closed. That is why Budget's state is read from the
    // coordinator below.
    EXPECT_TRUE(hub->sync().isDelegated(HubApp::notes));
    EXPECT_FALSE(hub->sync().isDelegated(HubApp::budget));
    EXPECT_TRUE(hub->sync().running());
    EXPECT_EQ(hub->sync().state(HubApp::budget).status, SyncStatus::idle);
    EXPECT_TRUE(hub->sync().state(HubApp::budget).lastSyncedAt);

    // A further boot of a signed-in hub must keep the controllers it has. Comparing the pointers
    // shows that they were not replaced.
    testkit::runTask(hub->boot());
    EXPECT_EQ(hub->notesEmbed(), notesEmbed);
    EXPECT_EQ(hub->budgetEmbed(), budgetEmbed);
    // A refresh of its own ends after the ones the boots began, which must not be cut off
    // by the hub going.
    testkit::runTask(hub->focus().refresh());

    // A start with the stored user makes them at boot, before its first wait.
    hub.reset();
    hub = openHub();
    EXPECT_EQ(hub->notesEmbed(), nullptr);
    // The task is held, not waited for. No event is handled between this line and the checks, so
    // the controllers they find were made while boot() ran up to its first suspension.
    platform::async::Shared<void> boot(hub->boot());
    auto* made = hub->notesEmbed();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(hub->budgetEmbed(), nullptr);
    // A second boot begins before the first has been waited for. Both are then run to their end,
    // and the controller must still be the one the first made.
    platform::async::Shared<void> again(hub->boot());
    testkit::runTask(boot.get());
    testkit::runTask(again.get());
    EXPECT_EQ(hub->notesEmbed(), made);
    EXPECT_TRUE(made->isSignedIn());
    settle();
    // The boot's focus reload ends (there is no focus service here) before the hub goes.
    ASSERT_TRUE(testkit::waitUntil([&] { return hub->focus().error().has_value(); }));
}

TEST_F(HubLifecycleTest, RadarFollowsItsSignInState) {
    hub = openHub();
    signInHub();
    auto* radar = hub->radarEmbed();
    ASSERT_NE(radar, nullptr);
    // One key under Radar's prefix and one under another app's: losing the Radar sign-in must
    // sweep the first and leave the second.
    hub->prefs().setString("radar.feed.cache", "x");
    hub->prefs().setString("notes.kept", "y");

    // The checks follow with no wait between, so the controller, the visibility and the stored
    // keys must all have changed by the time this call returns.
    hub->session().markNeedsSignIn(HubApp::radar);
    EXPECT_EQ(hub->radarEmbed(), nullptr);
    EXPECT_FALSE(hub->radarVisible());
    EXPECT_TRUE(keysWithPrefix("radar.").empty());
    EXPECT_EQ(hub->prefs().getString("notes.kept"), "y");

    const auto result = testkit::runTask(hub->reconnect(HubApp::radar, sync_test::kPassword));
    ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(result));
    ASSERT_NE(hub->radarEmbed(), nullptr);
    settle();
}

TEST_F(HubLifecycleTest, ReconnectGoesToTheControllerThatRunsTheApp) {
    hub = openHub();
    signInHub();

    // Notes: its controller restores and syncs.
    hub->session().markNeedsSignIn(HubApp::notes);
    // The time of the last sync is kept to compare with. A new value proves that a sync ran, which
    // an idle state alone would not. It is read without a wait after the reconnect, so the
    // controller's sync has to end before reconnect answers.
    const auto notesBefore = hub->notesEmbed()->syncState().lastSyncedAt;
    ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(
        testkit::runTask(hub->reconnect(HubApp::notes, sync_test::kPassword))));
    EXPECT_NE(hub->notesEmbed()->syncState().lastSyncedAt, notesBefore);

    // Budget with its pane closed: the coordinator syncs it.
    hub->session().markNeedsSignIn(HubApp::budget);
    const auto budgetBefore = hub->sync().state(HubApp::budget).lastSyncedAt;
    ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(
        testkit::runTask(hub->reconnect(HubApp::budget, sync_test::kPassword))));
    // Unlike Notes, Budget is waited for, as the coordinator's sync may go on after reconnect has
    // answered. The second condition keeps the status below from being read in the middle of a
    // run.
    ASSERT_TRUE(testkit::waitUntil([&] {
        return hub->sync().state(HubApp::budget).lastSyncedAt != budgetBefore && !hub->sync().isSyncing();
    }));
    EXPECT_EQ(hub->sync().state(HubApp::budget).status, SyncStatus::idle);
}

TEST_F(HubLifecycleTest, TheOpenBudgetPaneTakesTheSyncAndHandsBackTheCurrency) {
    hub = openHub();
    signInHub();
    hub->budgetShown();
    EXPECT_TRUE(hub->sync().isDelegated(HubApp::budget));
    // Written while the pane is open, as a change made in it would be. Hiding the pane must carry
    // the value from the preferences into the hub's settings, which have a "budget.currency" of
    // their own.
    hub->prefs().setString("budget.currency", "JPY");
    hub->budgetHidden();
    EXPECT_FALSE(hub->sync().isDelegated(HubApp::budget));
    EXPECT_TRUE(hub->sync().running());
    EXPECT_EQ(hub->settings().getString("budget.currency"), "JPY");
    EXPECT_EQ(hub->budgetPrefs()->getString("currency"), "JPY");
}

TEST_F(HubLifecycleTest, BudgetHiddenWhileSignedOutOnlyDetaches) {
    hub = openHub();
    hub->prefs().setString("budget.currency", "JPY");
    // The same call as in the test before, but with nobody signed in: it must neither start the
    // coordinator nor copy the currency into the settings.
    hub->budgetHidden();
    EXPECT_FALSE(hub->sync().running());
    EXPECT_EQ(hub->settings().getString("budget.currency"), std::nullopt);
}

TEST_F(HubLifecycleTest, ASyncAnsweredAfterSignOutLeavesNothingOfTheOldAccount) {
    notesServer.putNote(ana.ulid, {{"ulid", "01J00000000000000000000N01"}, {"title", "From the server"}});
    hub = openHub();
    signInHub();
    // The next pulls of both apps are held until after the sign-out.
    notesServer.script("GET", "/notes", Reply::json(200, {{"data", nlohmann::json::array()}}).after(1500ms));
    // Were this answer written after the sign-out, budgetAccounts() would give 1 at the end, not
    // 0.
    budgetServer.script("GET", "/accounts",
                        Reply::json(200, {{"data", {{{"ulid", "01J00000000000000000000A01"}, {"name", "Late"}}}}})
                            .after(1500ms));
    // Held so that the sign-out can happen while it runs, and waited for afterwards: only when the
    // run has ended is it certain that it has nothing more to write.
    platform::async::Shared<void> run(hub->sync().syncNow());
    // The sign-out has to meet both pulls under way. Signing out before they begin would leave no
    // late answer to test.
    ASSERT_TRUE(testkit::waitUntil([&] {
        return hub->sync().state(HubApp::budget).status == SyncStatus::syncing &&
               hub->sync().state(HubApp::notes).status == SyncStatus::syncing;
    }));

    testkit::runTask(hub->signOut(true));
    EXPECT_FALSE(hub->signedIn());
    EXPECT_EQ(hub->notesEmbed(), nullptr);
    EXPECT_EQ(hub->budgetEmbed(), nullptr);
    EXPECT_GE(reminders->cancelAlls, 1) << "the old account's reminders are cancelled";
    testkit::runTask(run.get());
    // Answers that came late had nothing to write into.
    notesServer.clearScripts();
    budgetServer.clearScripts();
    // The notes server was given a note at the start and answers normally again, so a sync that
    // still ran for the old account would bring that row back.
    testkit::runTask(hub->sync().syncNow());
    EXPECT_EQ(liveNotes(), 0u);
    EXPECT_EQ(budgetAccounts(), 0u);
    EXPECT_EQ(testkit::runTask(hub->unsyncedCount()), 0);
    const auto& stored = hub->settings();
    for (const char* key : {hub::SyncCoordinator::kNotesCursor, hub::SyncCoordinator::kNotesLastSyncedAt, hub::SyncCoordinator::kBudgetLastSyncedAt}) {
        EXPECT_FALSE(stored.getString(key)) << key;
    }
    EXPECT_TRUE(keysWithPrefix("budget.").empty());
    EXPECT_TRUE(keysWithPrefix("notes.").empty());
    // Equal to a freshly made state, so no status, time or error of the old account is left to
    // show.
    EXPECT_EQ(hub->sync().state(HubApp::notes), hub::AppSyncState{});
}

TEST_F(HubLifecycleTest, OfflineChangesAreCountedAndKeptUntilTheLossIsConfirmed) {
    hub = openHub();
    signInHub();
    // Creating notes on the server fails while its other answers stay as they were, so the three
    // notes remain unsynced.
    notesServer.script("POST", "/notes", Reply::drop());
    createNotes(3);
    EXPECT_EQ(testkit::runTask(hub->syncBeforeSignOut()), 3);
    // Without the user's word the call only reports the 3 changes that would be lost, and the hub
    // stays signed in with its controller. With true it reports the same 3 and goes through.
    EXPECT_EQ(testkit::runTask(hub->signOut()), 3);
    EXPECT_TRUE(hub->signedIn());
    EXPECT_NE(hub->notesEmbed(), nullptr);
    EXPECT_EQ(liveNotes(), 3u);

    EXPECT_EQ(testkit::runTask(hub->signOut(true)), 3);
    EXPECT_FALSE(hub->signedIn());
    EXPECT_EQ(liveNotes(), 0u);
}

TEST_F(HubLifecycleTest, OnlineTheFinalSyncSendsTheChangesAndSignOutGoesOn) {
    hub = openHub();
    signInHub();
    createNotes(3);
    // The server takes all three notes, so 3 - 3 = 0 changes remain and the plain signOut() below
    // needs no confirmation.
    EXPECT_EQ(testkit::runTask(hub->syncBeforeSignOut()), 0);
    EXPECT_EQ(notesServer.noteCount(), 3u);
    EXPECT_EQ(testkit::runTask(hub->signOut()), 0);
    EXPECT_FALSE(hub->signedIn());
    EXPECT_EQ(liveNotes(), 0u);
}

// This device still holds another account's data (its sign-out never wiped it): a sign-in
// clears it before the apps start, but unsynced changes in it go only on the user's word,
// asked with their count as at sign-out; without it nothing changes and nobody is signed in.
TEST_F(HubLifecycleTest, AnotherAccountsUnsyncedChangesGoOnlyWhenTheUserSaysSo) {
    hub = openHub();
    const std::string other = "01HZZZZZZZZZZZZZZZZZZZZZZZ";
    // The stored owner is what marks this data as another account's when somebody signs in.
    testkit::runTask(hub->data().notesDb().setSyncValue(notes::AppDatabase::kOwnerKey, other));
    // The variable shares its name with the namespace. Names such as notes::AppDatabase still work
    // below, because the lookup of a name before :: passes over variables.
    notes::NoteRepository notes(hub->data().notesDb());
    const std::string note = testkit::runTask(notes.create("Other", other));
    budget::TransactionRow txn;
    txn.ulid = "01J0000000TXN0000000000001";
    txn.accountUlid = "01J0000000ACC0UNT000000000";
    txn.type = "expense";
    txn.amountMinor = 1250;
    txn.currency = "EUR";
    testkit::runTask(hub->data().budgetDb().upsertTransaction(budget::tables::transactions.toColumns(txn)));
    hub->prefs().setString("budget.lastPulledAt", "2026-01-01T00:00:00.000000Z");

    std::vector<std::int64_t> asked;
    // Makes a callback that notes the count it was asked with and gives a fixed answer. The
    // coroutine reaches its captures through the closure, so the closure must live until the
    // coroutine has ended.
    const auto answer = [&](bool discard) {
        return [&asked, discard](std::int64_t unsynced) -> QCoro::Task<bool> {
            asked.push_back(unsynced);
            co_return discard;
        };
    };
    // What must hold after a sign-in that was not allowed to discard: nobody signed in, both rows
    // and the old owner still there, and no live tokens left on the notes server.
    const auto kept = [&] {
        EXPECT_FALSE(hub->signedIn());
        EXPECT_EQ(hub->notesEmbed(), nullptr);
        EXPECT_TRUE(testkit::runTask(notes.find(note)).has_value());
        EXPECT_TRUE(testkit::runTask(hub->data().budgetDb().transactionByUlid(txn.ulid)).has_value());
        EXPECT_EQ(testkit::runTask(hub->data().notesDb().syncValue(notes::AppDatabase::kOwnerKey)), other);
        EXPECT_TRUE(notesServer.accounts().liveRefreshTokens().empty()) << "the declined sign-in's tokens are revoked";
    };

    auto result = testkit::runTask(hub->signIn(ana.email, sync_test::kPassword, answer(false)));
    ASSERT_TRUE(std::holds_alternative<hub::SignInFailed>(result));
    EXPECT_EQ(std::get<hub::SignInFailed>(result).failure, hub::SignInFailure::declined);
    EXPECT_EQ(std::get<hub::SignInFailed>(result).message, "");
    // One note and one transaction, 1 + 1 = 2: the question gives one total over both databases.
    EXPECT_EQ(asked, std::vector<std::int64_t>{2});
    kept();
    // Nobody to ask: the same.
    result = testkit::runTask(hub->signIn(ana.email, sync_test::kPassword));
    ASSERT_TRUE(std::holds_alternative<hub::SignInFailed>(result));
    kept();

    result = testkit::runTask(hub->signIn(ana.email, sync_test::kPassword, answer(true)));
    ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(result));
    // Two entries for three sign-ins: the one without a callback asked nobody. The second 2 shows
    // that the refusals before it had lost neither change.
    EXPECT_EQ(asked, (std::vector<std::int64_t>{2, 2}));
    ASSERT_TRUE(testkit::waitUntil([&] { return hub->notesEmbed() && hub->notesEmbed()->isSignedIn(); }));
    settle();
    EXPECT_EQ(testkit::runTask(notes.find(note)), std::nullopt);
    EXPECT_EQ(testkit::runTask(hub->data().budgetDb().transactionByUlid(txn.ulid)), std::nullopt);
    EXPECT_NE(hub->prefs().getString("budget.lastPulledAt"), "2026-01-01T00:00:00.000000Z");
    EXPECT_EQ(testkit::runTask(hub->data().notesDb().syncValue(notes::AppDatabase::kOwnerKey)), ana.ulid);
}

// Nothing unsynced: another account's data goes without a question. The account's own
// data stays, unsynced changes and all, and nobody is asked either.
TEST_F(HubLifecycleTest, WithoutAnotherAccountsUnsyncedChangesNobodyIsAsked) {
    hub = openHub();
    // Notes stay unsynced here.
    notesServer.script("POST", "/notes", Reply::drop());
    int asked = 0;
    // Refuses whenever it is asked, so a needless question would also turn the sign-in below into
    // a failure.
    const auto ask = [&](std::int64_t) -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    };
    notes::NoteRepository repo(hub->data().notesDb());
    struct Case {
        const char* owner;
        bool dirty;
        bool kept;
    };
    // The first owner is a stranger whose note is marked as synced, so it is removed. The second
    // is the account that signs in, so its note stays although it is still unsynced.
    const Case cases[] = {{"01HZZZZZZZZZZZZZZZZZZZZZZZ", false, false}, {"01HZX8Q2V3K4M5N6P7R8S9T0AB", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        testkit::runTask(hub->data().notesDb().setSyncValue(notes::AppDatabase::kOwnerKey, std::string(c.owner)));
        const std::string ulid = testkit::runTask(repo.create("Someone", c.owner));
        if (!c.dirty) {
            // A created note begins as an unsynced change. Clearing the flag in the table makes it
            // look as if it had been sent.
            testkit::runTask(hub->data().notesDb().executor().write(
                {"notes"}, [](SQLite::Database& db) { db.exec("UPDATE notes SET dirty = 0"); }));
        }
        ASSERT_TRUE(
            std::holds_alternative<hub::SignInOk>(testkit::runTask(hub->signIn(ana.email, sync_test::kPassword, ask))));
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(testkit::runTask(repo.find(ulid)).has_value(), c.kept);
        ASSERT_TRUE(testkit::waitUntil([&] { return hub->notesEmbed() && hub->notesEmbed()->isSignedIn(); }));
        settle();
        // Ends the round signed out, so that the next case signs in afresh. The confirmation is
        // needed because the second case still holds an unsynced note.
        testkit::runTask(hub->signOut(true));
    }
}

}  // namespace
