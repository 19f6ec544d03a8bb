// What the workspace says about sync and data is true: Settings takes an app's last sync
// from what its own pane shows; a notes file that cannot be read is unavailable on every
// page, never synced or up to date, and its section says what to do; a failed load of
// Focus is told in plain words.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <SQLiteCpp/Database.h>

#include "budget/app/budget_prefs.h"
#include "hub/src/ui/page_time.h"
#include "hub/src/ui/settings_texts.h"
#include "hub/tests/workspace_pages_fixture.h"
#include "testkit/damaged_database.h"

namespace {

class SyncStatusTruth : public WorkspacePages {
protected:
    void signInWithoutWindow() {
        hub = openHub();
        const auto result = testkit::runTask(hub->signIn("ana.lima@example.com", session_test::kPassword));
        ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(result)) << failureMessage(result);
        ASSERT_TRUE(testkit::waitUntil([&] { return !hub->sync().isSyncing(); }));
    }

    void closeHub() {
        testkit::settle(hub->data().notesDb().executor());
        testkit::settle(hub->data().budgetDb().connection());
        hub.reset();
    }
};

// The budget pane synced (its pull left its time in the budget data) and the workspace
// never did. After a restart without a connection, the budget row must say when that was.
TEST_F(SyncStatusTruth, TheBudgetRowTakesItsLastSyncFromWhatTheBudgetPaneShows) {
    signInWithoutWindow();
    const std::string pulledAt = "2026-12-17T18:42:00.000Z";
    testkit::runTask(hub->data().budgetDb().setSyncValue(budget::kLedgerCursorKey, pulledAt));
    ASSERT_FALSE(hub->settings().getString(hub::SyncCoordinator::kBudgetLastSyncedAt));
    closeHub();

    makeUnreachable(HubApp::budget);
    hub = openHub();
    testkit::runTask(hub->sync().syncNow());
    const std::string expected =
        "Offline · Synced " + hub::monthDayTime(platform::sql::parseIso8601(pulledAt)->instant());
    EXPECT_TRUE(testkit::waitUntil([&] { return hub::_syncDetail(hub->sync().state(HubApp::budget)) == expected; }))
        << hub::_syncDetail(hub->sync().state(HubApp::budget));
    EXPECT_EQ(hub->sync().state(HubApp::budget).status, SyncStatus::offline);
}

TEST_F(SyncStatusTruth, ADamagedNotesFileIsUnavailableOnEveryPageAndItsSectionSaysWhatToDo) {
    const auto file = dataDir() / "notes.sqlite";
    const std::string bytes = testkit::damageInside(file);
    signedInWindow();
    ASSERT_TRUE(testkit::waitUntil([&] { return !hub->sync().isSyncing(); }));
    EXPECT_EQ(hub->sync().state(HubApp::notes).status, SyncStatus::unavailable);
    const QString whole = QStringLiteral("Unavailable: its data is damaged.");

    // Home: the tile says it whole; the sync line is neither up to date nor a count.
    shell()->go(QStringLiteral("home"));
    ASSERT_TRUE(testkit::waitUntil([&] { return textOf(QStringLiteral("home.glance.notes")) == whole; }))
        << textOf(QStringLiteral("home.glance.notes")).toStdString();
    nextFrame();
    EXPECT_FALSE(item(QStringLiteral("home.glance.notes"))->property("truncated").toBool());
    EXPECT_EQ(textOf(QStringLiteral("home.sync.label")), QStringLiteral("Notes can't sync: its data can't be read"));

    // Settings: the notes row says it whole; nothing reads as synced.
    shell()->go(QStringLiteral("settings"));
    nextFrame();
    EXPECT_EQ(textOf(QStringLiteral("settings.app.notes.detail")), whole);
    EXPECT_EQ(textOf(QStringLiteral("settings.pending")),
              QStringLiteral("Unsynced changes in Notes can't be counted: its data can't be read."));

    // The Notes section says what happened to which file and what the user can do.
    shell()->go(QStringLiteral("notes"));
    ASSERT_TRUE(testkit::waitUntil([&] { return shown(QStringLiteral("notes.dataProblem")); }));
    EXPECT_EQ(textOf(QStringLiteral("notes.dataProblem.title")), QStringLiteral("Notes can't open its data"));
    const QString message = textOf(QStringLiteral("notes.dataProblem.message"));
    EXPECT_TRUE(message.contains(QString::fromStdString(file.string()) + QStringLiteral(" is damaged")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("It is kept as it is."))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("move notes.sqlite out of that folder"))) << message.toStdString();
    EXPECT_EQ(session_test::slurp(file), bytes);
}

// The focus server here answers every table request 404, with words about the route.
TEST_F(SyncStatusTruth, FocusHomeTellsAFailedLoadInPlainWords) {
    signedInWindow();
    shell()->go(QStringLiteral("focus"));
    ASSERT_TRUE(testkit::waitUntil([&] { return shown(QStringLiteral("focus.error")); }));
    EXPECT_EQ(textOf(QStringLiteral("focus.error")),
              QStringLiteral("Lists and schedules couldn't load. Try again in a while."));
}

}  // namespace
