// Pictures of Home and Settings after the apps' panes synced against their servers and
// then met a damaged file, a failing server and a lost connection, light and dark:
//   workspace-truth-damaged-*  notes.sqlite damaged; Budget offline after its pane synced;
//                              also the Notes section over the damaged file
//   workspace-truth-failing-*  Budget's server answering what it cannot read after its pane
//                              synced; Notes offline after its pane synced
#include <filesystem>
#include <fstream>

#include <QtCore/QDir>
#include <SQLiteCpp/Database.h>

#include "hub/tests/workspace_pages_fixture.h"
#include "testkit/fake_budget_server.h"
#include "testkit/fake_notes_server.h"
#include "testkit/pictures.h"
#include "testkit/damaged_database.h"

namespace {

class SyncTruthPictures : public WorkspacePages {
protected:
    void SetUp() override {
        WorkspacePages::SetUp();
        notesServer.addAccount(ana);
        budgetServer.addAccount(ana);
        useOrigin(HubApp::notes, notesServer.origin());
        useOrigin(HubApp::budget, budgetServer.origin());
    }

    // Bytes overwritten inside a file that holds rows: SQLite opens it, the damage is within.
    void damageNotesFile() {
        testkit::damageInside(dataDir() / "notes.sqlite");
    }

    // The budget section open until its pane has synced, then closed again.
    void syncFromTheBudgetPane() {
        shell()->go(QStringLiteral("budget"));
        ASSERT_TRUE(testkit::waitUntil(
            [&] { return hub->sync().isDelegated(HubApp::budget) && hub->budgetEmbed()->syncState().lastSyncedAt; },
            30s));
        ASSERT_TRUE(testkit::waitUntil([&] { return !hub->sync().isSyncing(); }, 30s));
    }

    // Home again; the coordinator syncs the budget itself once the pane has gone.
    void leaveTheBudgetPane() {
        shell()->go(QStringLiteral("home"));
        ASSERT_TRUE(testkit::waitUntil([&] { return !hub->sync().isDelegated(HubApp::budget); }));
    }

    void syncFromTheNotesPane() {
        shell()->go(QStringLiteral("notes"));
        ASSERT_TRUE(testkit::waitUntil([&] { return hub->notesEmbed()->syncState().lastSyncedAt.has_value(); }, 30s));
        ASSERT_TRUE(testkit::waitUntil([&] { return !hub->sync().isSyncing(); }, 30s));
    }

    void syncNowFromSettings() {
        shell()->go(QStringLiteral("settings"));
        nextFrame();
        click(QStringLiteral("settings.syncNow"));
        ASSERT_TRUE(testkit::waitUntil([&] { return !hub->sync().isSyncing(); }, 30s));
    }

    void save(const QDir& dir, const QString& scene) {
        for (const auto mode : {hub::ThemeMode::light, hub::ThemeMode::dark}) {
            const QString name = mode == hub::ThemeMode::light ? "light" : "dark";
            hub->setThemeMode(mode);
            shell()->go(QStringLiteral("home"));
            settle();
            ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-truth-" + scene + "-home-" + name + ".png")));
            shell()->go(QStringLiteral("settings"));
            settle();
            ASSERT_TRUE(
                testkit::saveWindowPng(window(), dir.filePath("workspace-truth-" + scene + "-settings-" + name + ".png")));
        }
        hub->setThemeMode(hub::ThemeMode::light);
    }

    testkit::FakeNotesServer notesServer;
    testkit::FakeBudgetServer budgetServer;
};

TEST_F(SyncTruthPictures, DamagedNotesAndBudgetOffline) {
    damageNotesFile();
    signedInWindow();
    syncFromTheBudgetPane();
    leaveTheBudgetPane();
    budgetServer.script("*", ".*", testkit::Reply::drop());
    syncNowFromSettings();
    save(testkit::pictureDir(), QStringLiteral("damaged"));
    // What the Notes section says in place of the app.
    shell()->go(QStringLiteral("notes"));
    for (const auto mode : {hub::ThemeMode::light, hub::ThemeMode::dark}) {
        hub->setThemeMode(mode);
        settle();
        const QString name = mode == hub::ThemeMode::light ? "light" : "dark";
        ASSERT_TRUE(testkit::saveWindowPng(window(), testkit::pictureDir().filePath("workspace-truth-damaged-notes-" + name + ".png")));
    }
}

TEST_F(SyncTruthPictures, BudgetFailingAndNotesOffline) {
    signedInWindow();
    syncFromTheNotesPane();
    syncFromTheBudgetPane();
    // The open pane syncs again and meets an answer it cannot read.
    budgetServer.script("GET", "/transactions", testkit::Reply::text(200, "<html>maintenance</html>", "text/html"));
    testkit::runTask(hub->budgetEmbed()->syncNow(), 30s);
    ASSERT_EQ(hub->sync().state(HubApp::budget).status, SyncStatus::error);
    leaveTheBudgetPane();
    // The notes app syncs on its own while its pane is closed, and finds no connection.
    notesServer.script("*", ".*", testkit::Reply::drop());
    testkit::runTask(hub->notesEmbed()->syncNow(), 30s);
    ASSERT_EQ(hub->sync().state(HubApp::notes).status, SyncStatus::offline);
    save(testkit::pictureDir(), QStringLiteral("failing"));
}

}  // namespace
