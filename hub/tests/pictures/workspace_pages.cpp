// Pictures of Home, settings, its dialogs and help, light and dark.
#include <QtCore/QDir>

#include "hub/tests/workspace_pages_fixture.h"
#include "testkit/pictures.h"

namespace {

// Walks Home, Settings, the sign-out dialog, the what's new dialog and help in each theme, with
// faked sync states in place of real syncing. The sign-out dialog is taken twice, first plain and
// then with its warning, after notes have been created. That leaves the account changed, so the
// round signs out for real, signs in again and sets the fakes anew before it goes on.
TEST_F(WorkspacePages, SavesPictures) {
    const QDir dir = testkit::pictureDir();
    signedInWindow();
    useFakeSyncs();
    // A fixed moment, 14 December 2025 at 08:13:20 UTC, rather than one taken from the running
    // clock.
    const auto lastSync = platform::sql::DateTime::utc(platform::sql::Micros(std::chrono::seconds(1765700000)));
    notesSync->set(syncState(SyncStatus::error, 1, {"note \"Trip\": title too long"}, std::nullopt, lastSync));
    budgetSync->set(syncState(SyncStatus::idle, 2, {}, std::nullopt, lastSync));
    hub->session().markNeedsSignIn(HubApp::focus);
    for (const auto mode : {hub::ThemeMode::light, hub::ThemeMode::dark}) {
        const QString name = mode == hub::ThemeMode::light ? "light" : "dark";
        hub->setThemeMode(mode);
        shell()->go(QStringLiteral("home"));
        nextFrame();
        // Focus given with the tab reason counts as keyboard focus, so the focus mark is drawn.
        item("home.open.budget")->forceActiveFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-home-focus-" + name + ".png")));
        shell()->go(QStringLiteral("settings"));
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-settings-" + name + ".png")));

        click("settings.signOut");
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("signOut.confirm"); }));
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-signout-" + name + ".png")));
        click("signOut.cancel");
        ASSERT_TRUE(testkit::waitUntil([&] { return !shown("signOut.cancel"); }));
        // The button is disabled for a while after the dialog has gone, and a click before it is
        // enabled would be lost.
        ASSERT_TRUE(testkit::waitUntil([&] { return item("settings.signOut")->isEnabled(); }));

        // These notes are what turns the same dialog into the one with the warning.
        createNotes(2);
        click("settings.signOut");
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("signOut.confirm"); }));
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-signout-warning-" + name + ".png")));
        click("signOut.cancel");
        ASSERT_TRUE(testkit::waitUntil([&] { return !shown("signOut.cancel"); }));
        ASSERT_TRUE(testkit::waitUntil([&] { return item("settings.signOut")->isEnabled(); }));
        // The next round starts without the warning.
        testkit::runTask(hub->signOut(true));
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("signin.page"); }));
        signInThroughPage();
        // The sign-out and new sign-in end the earlier setup, so the fakes and the Focus mark are
        // put in place again.
        useFakeSyncs();
        hub->session().markNeedsSignIn(HubApp::focus);
        shell()->go(QStringLiteral("settings"));

        click("settings.whatsNew");
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("whatsNew.continue"); }));
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-whatsnew-" + name + ".png")));
        click("whatsNew.continue");
        ASSERT_TRUE(testkit::waitUntil([&] { return !shown("whatsNew.continue"); }));

        shell()->openHelp("friends-split");
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-help-" + name + ".png")));
    }
}

}  // namespace
