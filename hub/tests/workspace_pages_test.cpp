// Settings, Help, What's new and the budget pane in the real workspace window: the hub is
// signed in against the fake account servers, and the sync states come from stand-ins for
// the embedded apps' own syncs.
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QPointer>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "budget/embed/budget_embed_controller.h"
#include "hub/src/ui/qml/budget_host.h"
#include "hub/src/ui/qml/settings_model.h"
#include "hub/src/ui/qml/shell_model.h"
#include "hub/tests/fake_app_sync.h"
#include "hub/tests/workspace_fixture.h"
#include "hub/tests/workspace_pages_fixture.h"
#include "testkit/focus_walk.h"
#include "notes/data/app_database.h"
#include "notes/data/note_repository.h"
#include "notes/embed/notes_embed_controller.h"
#include "platform/sql/date_time.h"

namespace {

TEST_F(WorkspacePages, SyncBlockShowsPendingRejectedAndTheRunningSync) {
    signedInWindow();
    // The run started by the sign-in must be over first: useFakeSyncs waits for the coordinator to
    // be idle and only then swaps the syncs. From here the texts follow the states set below.
    useFakeSyncs();
    openSettings();

    EXPECT_EQ(textOf("settings.pending"), "Everything on this PC is synced.");
    EXPECT_EQ(textOf("settings.syncNow"), "Sync now");
    EXPECT_FALSE(shown("settings.rejected.0"));

    notesSync->set(syncState(SyncStatus::idle, 1));
    EXPECT_EQ(textOf("settings.pending"), "1 change waiting to sync.");
    // The budget's rejection arrives before the notes' one, yet the notes' line must come out as
    // row 0. The order is by app, not by arrival. The pending counts add up: 1 from notes and 2
    // from budget give 3.
    budgetSync->set(syncState(SyncStatus::idle, 2, {"folio \"Cash\": name taken"}));
    notesSync->set(syncState(SyncStatus::error, 1, {"note \"Trip\": title too long"}, "The notes server said no."));
    EXPECT_EQ(textOf("settings.pending"), "3 changes waiting to sync.");
    EXPECT_EQ(item("settings.rejected.0")->property("label").toString(),
              "Couldn't save: note \"Trip\": title too long");
    EXPECT_EQ(item("settings.rejected.1")->property("label").toString(), "Couldn't save: folio \"Cash\": name taken");
    // Two rejected changes make rows 0 and 1, so a third row must not exist at all, not merely be
    // hidden.
    EXPECT_EQ(find("settings.rejected.2"), nullptr);
    EXPECT_EQ(textOf("settings.app.notes.detail"), "The notes server said no.");
    // A rejected change does not alter the budget's detail: its status is idle with no last sync,
    // and that decides the text.
    EXPECT_EQ(textOf("settings.app.budget.detail"), "Not synced yet");

    // A run in either app: busy and not pressable.
    budgetSync->set(syncState(SyncStatus::syncing));
    // One app running is enough to make the shared button busy, although the notes are in the
    // error state at this moment.
    EXPECT_EQ(textOf("settings.syncNow"), "Syncing…");
    EXPECT_FALSE(item("settings.syncNow")->isEnabled());
    EXPECT_EQ(textOf("settings.app.budget.detail"), "Syncing…");
    click("settings.syncNow");
    // The click on the disabled button must not reach the coordinator, so the fake sync has still
    // not been called.
    EXPECT_EQ(notesSync->calls, 0);

    // Each set replaces the whole state. The new ones carry no pending count, no rejected changes
    // and no message, which is why the block is back to its empty form at the end of the test.
    budgetSync->set(syncState(SyncStatus::idle));
    notesSync->set(syncState(SyncStatus::idle));
    EXPECT_EQ(textOf("settings.syncNow"), "Sync now");
    ASSERT_TRUE(item("settings.syncNow")->isEnabled());
    click("settings.syncNow");
    // One press runs both apps. The calls come from the event loop some time after the click, so
    // they are waited for.
    EXPECT_TRUE(testkit::waitUntil([&] { return notesSync->calls == 1 && budgetSync->calls == 1; }));
    EXPECT_EQ(textOf("settings.pending"), "Everything on this PC is synced.");
    EXPECT_FALSE(shown("settings.rejected.0"));
}

TEST_F(WorkspacePages, HomesSyncLineFollowsTheCoordinator) {
    signedInWindow();
    useFakeSyncs();
    // Looks the item up and reads its label anew at each call, so each check sees the text of that
    // moment.
    const auto line = [&] { return item("home.sync")->property("label").toString(); };
    EXPECT_EQ(line(), "Up to date");
    notesSync->set(syncState(SyncStatus::idle, 1));
    budgetSync->set(syncState(SyncStatus::idle, 2));
    EXPECT_EQ(line(), "3 to sync");
    // The 3 pending changes are still there, but offline comes first in the rules.
    budgetSync->set(syncState(SyncStatus::offline, 2));
    EXPECT_EQ(line(), "Offline: changes are kept on this PC");
    notesSync->set(syncState(SyncStatus::syncing, 1));
    EXPECT_EQ(line(), "Syncing…") << "a running sync wins over an offline app";
}

TEST_F(WorkspacePages, TheAppsCardHasARadarRowOnlyWhileRadarIsSignedIn) {
    // Has to be scripted before the sign-in, because Radar's login is part of it. The refusal
    // leaves Radar signed out while the other apps go on.
    server(HubApp::radar).script(Endpoint::login, testkit::FakeAccountServer::noAccess());
    signedInWindow();
    openSettings();
    const std::pair<QString, QString> rows[] = {
        {"notes", "Zavrik Notes"}, {"budget", "Zavrik Budget"}, {"focus", "Zavrik Focus"}};
    for (const auto& [app, title] : rows) {
        EXPECT_TRUE(shown("settings.app." + app)) << app.toStdString();
        EXPECT_EQ(textOf("settings.app." + app + ".title"), title);
    }
    EXPECT_EQ(find("settings.app.radar"), nullptr);
    // Divider 0 stays hidden while 1 and 2 show, so three rows have two lines between them.
    // Divider 3 would belong to Radar's row and is not made.
    EXPECT_FALSE(shown("settings.divider.0"));
    EXPECT_TRUE(shown("settings.divider.1"));
    EXPECT_TRUE(shown("settings.divider.2"));
    EXPECT_EQ(find("settings.divider.3"), nullptr);
    // The fake servers have no blocking service and no cloud answer: the check ends in the cloud.
    const auto focusDetail = textOf("settings.app.focus.detail");
    // The check of the Focus service may still be running here. While it runs the detail is empty,
    // and afterwards it says that Focus is not installed. The test does not wait, so it takes
    // either.
    EXPECT_TRUE(focusDetail.isEmpty() || focusDetail == "Zavrik Focus is not installed on this PC") << focusDetail.toStdString();
    EXPECT_TRUE(shown("settings.connected.notes"));
    EXPECT_EQ(item("settings.connected.notes")->property("label").toString(), "Connected");
}

TEST_F(WorkspacePages, RadarSignedInAddsTheFourthRow) {
    signedInWindow();
    // Unless a test scripts a refusal, the fake servers let Radar in. Asserted first, so that a
    // failed sign-in is not mistaken for a missing row.
    ASSERT_TRUE(hub->radarVisible());
    openSettings();
    ASSERT_TRUE(shown("settings.app.radar"));
    EXPECT_EQ(textOf("settings.app.radar.title"), "Zavrik Radar");
    EXPECT_EQ(textOf("settings.app.radar.detail"), "Security advisories for your sites and projects");
    EXPECT_TRUE(shown("settings.divider.3"));
}

TEST_F(WorkspacePages, AnAppNeedingItsPasswordReconnectsFromItsRow) {
    signedInWindow();
    openSettings();
    EXPECT_FALSE(shown("settings.reconnect.budget"));

    // Changes the session directly, without a refused request. Only the budget is marked, so the
    // notes row must stay connected.
    hub->session().markNeedsSignIn(HubApp::budget);
    ASSERT_TRUE(shown("settings.reconnect.budget"));
    EXPECT_EQ(textOf("settings.app.budget.detail"), "Needs your password again");
    EXPECT_FALSE(shown("settings.connected.budget"));
    EXPECT_FALSE(shown("settings.reconnect.notes"));

    click("settings.reconnect.budget");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("password.field"); }));
    EXPECT_EQ(textOf("password.title"), "Reconnect Budget");
    // The field must hold the focus before the password is typed, as key presses go to the item
    // that has it.
    EXPECT_TRUE(testkit::waitUntil([&] { return item("password.field")->hasActiveFocus(); }));
    type(kPassword);
    click("password.submit");

    // The login is answered by the fake server through the event loop, so the new state is waited
    // for before the row is read.
    ASSERT_TRUE(testkit::waitUntil([&] { return hub->session().state(HubApp::budget) == AppAuthState::signedIn; }));
    EXPECT_TRUE(shown("settings.connected.budget"));
    EXPECT_FALSE(shown("settings.reconnect.budget"));
    // Rules out just the old text. What stands there instead depends on how far the budget's sync
    // has come.
    EXPECT_NE(textOf("settings.app.budget.detail"), "Needs your password again");
    EXPECT_EQ(section(), "settings");
}

TEST_F(WorkspacePages, AppearanceIsStoredAndTheWindowFollowsAtOnce) {
    signedInWindow();
    openSettings();
    EXPECT_TRUE(item("settings.appearance.system")->property("selected").toBool());
    // The colour under the system setting is the yardstick for the whole test: dark must differ
    // from it and light must equal it. The test therefore counts on the system setting being light
    // where it runs.
    const QColor light = window()->color();

    click("settings.appearance.dark");
    // settingsFile reads settings.json from disk at each call, so this proves that the choice was
    // written by the time the click returned.
    EXPECT_EQ(settingsFile()->value("appearance.mode", ""), "dark");
    EXPECT_TRUE(hub->theme().property("dark").toBool());
    EXPECT_NE(window()->color(), light);
    EXPECT_EQ(section(), "settings");
    EXPECT_TRUE(item("settings.appearance.dark")->property("selected").toBool());

    click("settings.appearance.light");
    EXPECT_EQ(settingsFile()->value("appearance.mode", ""), "light");
    EXPECT_EQ(window()->color(), light);

    click("settings.appearance.system");
    // The system setting is stored as the absence of the key, not as a value of its own.
    EXPECT_FALSE(settingsFile()->contains("appearance.mode"));
    EXPECT_EQ(hub->themeModeName(), "system");
}

TEST_F(WorkspacePages, AccountAndAboutShowWhoAndWhichVersion) {
    signedInWindow();
    openSettings();
    EXPECT_EQ(textOf("settings.avatar.letter"), "A");
    EXPECT_EQ(textOf("settings.name"), "Ana Lima");
    EXPECT_EQ(textOf("settings.email"), "ana.lima@example.com");
    // The version is written out, so this line has to change along with the version number.
    EXPECT_EQ(textOf("settings.version"), "Zavrik Workspace 0.2.10");
    EXPECT_EQ(textOf("settings.updateStatus"), "Updates install themselves.");

    auto* model = object<hub::SettingsModel>("settings.model");
    ASSERT_NE(model, nullptr);
    std::vector<QUrl> opened;
    // Records the address instead of opening a browser. Returning true reports the address as
    // opened. The opener must be in place before the link is clicked.
    model->setUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    click("settings.zavrikId");
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("http://127.0.0.1:9/account")});

    click("settings.help");
    EXPECT_EQ(section(), "help");
    EXPECT_EQ(textOf("help.title"), "Signing in with Zavrik ID") << "the shell's topic at first";
}

TEST_F(WorkspacePages, DismissingTheSignOutQuestionKeepsTheUserAndConfirmingSignsOut) {
    signedInWindow();
    useFakeSyncs();
    // Gives the notes state a last sync time, so that it differs from an empty AppSyncState.
    // waitForSignOutToEnd takes the empty state as the sign that the sign-out is over, and without
    // this mark it could see one too early.
    markSyncStates();
    openSettings();

    click("settings.signOut");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("signOut.confirm"); }));
    EXPECT_EQ(textOf("signOut.title"), "Sign out of Zavrik?");
    EXPECT_EQ(textOf("signOut.paragraph.0"),
              "Your notes and budget are removed from this PC. Everything stays in your account and comes back when "
              "you sign in again.");
    EXPECT_EQ(textOf("signOut.paragraph.1"),
              "Zavrik Focus on this PC stays signed in, so blocking and schedules keep working.");
    EXPECT_EQ(textOf("signOut.confirm"), "Sign out");
    EXPECT_EQ(textOf("signOut.cancel"), "Cancel");

    // A click outside the dialog.
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(5, window()->height() - 5));
    // The dialog closes over the event loop, so its disappearance is waited for before the session
    // is checked.
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("signOut.confirm"); }));
    EXPECT_TRUE(hub->signedIn());
    EXPECT_EQ(section(), "settings");

    // The button is disabled until the earlier question has been dealt with. A click before that
    // would be lost and the next dialog would never come.
    ASSERT_TRUE(testkit::waitUntil([&] { return item("settings.signOut")->isEnabled(); }));
    click("settings.signOut");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("signOut.cancel"); }));
    click("signOut.cancel");
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("signOut.cancel"); }));
    EXPECT_TRUE(hub->signedIn());

    ASSERT_TRUE(testkit::waitUntil([&] { return item("settings.signOut")->isEnabled(); }));
    click("settings.signOut");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("signOut.confirm"); }));
    click("signOut.confirm");
    // The sign-in page alone is not enough: the data is still being wiped then, and the hub must
    // not be destroyed meanwhile.
    waitForSignOutToEnd();
    EXPECT_FALSE(hub->signedIn());
}

TEST_F(WorkspacePages, UnsyncedChangesAreSyncedFirstAndWarnedAboutWhenTheyStay) {
    signedInWindow();
    // The notes server of these tests takes no notes: the rows stay unsynced.
    useFakeSyncs();
    markSyncStates();
    // Writes the rows straight into the notes database. The dialog's count of 2 comes from there
    // and not from the fake sync, whose state says that 0 changes are pending.
    createNotes(2);
    openSettings();

    click("settings.signOut");
    // The final sync runs first: the button is busy meanwhile.
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("signOut.confirm"); }));
    // At least one call is asked for, not exactly one, since the number of runs before the
    // question is not what matters here.
    EXPECT_GE(notesSync->calls, 1) << "one more sync before the question";
    EXPECT_EQ(textOf("signOut.paragraph.0"),
              "2 changes on this PC haven't synced yet and are lost if you sign out now.");
    EXPECT_EQ(textOf("signOut.confirm"), "Sign out anyway");

    click("signOut.cancel");
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("signOut.cancel"); }));
    EXPECT_TRUE(hub->signedIn());
    // Cancelling must leave the rows in the database, so the same 2 are still counted.
    EXPECT_EQ(testkit::runTask(hub->unsyncedCount()), 2);

    // Signing out anyway loses them, as the dialog said.
    ASSERT_TRUE(testkit::waitUntil([&] { return item("settings.signOut")->isEnabled(); }));
    click("settings.signOut");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("signOut.confirm"); }));
    click("signOut.confirm");
    waitForSignOutToEnd();
    // The count is read after the wipe has ended. Earlier it could still find the rows.
    EXPECT_EQ(testkit::runTask(hub->unsyncedCount()), 0);
}

// This device still holds another account's unsynced note: signing in asks the sign-out
// question with its count first. Escape keeps it and the sign-in page; going on clears it.
TEST_F(WorkspacePages, SigningInOverAnotherAccountsUnsyncedChangesAsksFirst) {
    // Opened before the window, so that the other account's data is in place when the sign-in page
    // appears.
    hub = openHub();
    testkit::runTask(
        hub->data().notesDb().setSyncValue(notes::AppDatabase::kOwnerKey, std::string("01HZZZZZZZZZZZZZZZZZZZZZZZ")));
    notes::NoteRepository repo(hub->data().notesDb());
    // The id is kept to look the note up after each answer: it must survive Escape and be gone
    // once the sign-in goes on.
    const std::string left = testkit::runTask(repo.create("Other", "01HZZZZZZZZZZZZZZZZZZZZZZZ"));
    showWindow();
    // The page keeps the login after a sign-in that did not go on; the password goes.
    const auto submit = [&](bool withLogin) {
        // False for the second try, where the login is still in its field. The password is typed
        // each time.
        if (withLogin) typeInto(QStringLiteral("signin.login"), QStringLiteral("ana.lima@example.com"));
        typeInto(QStringLiteral("signin.password"), QString::fromStdString(session_test::kPassword));
        click(QStringLiteral("signin.submit"));
        // Fails inside a lambda, so it leaves the lambda and not the test.
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("signOut.confirm"); }));
    };

    submit(true);
    EXPECT_EQ(textOf("signOut.title"), "Sign out of Zavrik?");
    EXPECT_EQ(textOf("signOut.paragraph.0"), "1 change on this PC hasn't synced yet and is lost if you sign out now.");
    EXPECT_EQ(textOf("signOut.confirm"), "Sign out anyway");
    EXPECT_FALSE(hub->signedIn()) << "nothing is stored while the question is open";
    QTest::keyClick(window(), Qt::Key_Escape);
    // Both conditions are needed. The closed dialog shows that the question is answered, and the
    // enabled button that the page has finished with the attempt and can take another.
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("signOut.confirm") && item("signin.submit")->isEnabled(); }));
    EXPECT_FALSE(hub->signedIn());
    EXPECT_TRUE(shown("signin.page"));
    // Turning the question down is a choice and not a failed login, so the page shows no error.
    EXPECT_FALSE(shown("signin.error"));
    EXPECT_TRUE(testkit::runTask(repo.find(left)).has_value());

    EXPECT_EQ(textOf("signin.login"), "ana.lima@example.com");
    submit(false);
    click("signOut.confirm");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown(QStringLiteral("home.open.notes")); }));
    settleSignIn();
    // An empty result means that the other account's note was cleared before Ana's session took
    // over the device.
    EXPECT_EQ(testkit::runTask(repo.find(left)), std::nullopt);
}

TEST_F(WorkspacePages, WhatsNewShowsOnceAfterTheFirstFrameAndLearnMoreOpensHelp) {
    // Has to be set before the window opens, since the dialog is decided on during the start.
    whatsNewSeen = false;
    signedInWindow();
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("whatsNew.continue"); }));
    // The version is stored while the dialog is still open, so the notes count as seen however the
    // dialog is closed.
    EXPECT_EQ(hub->settings().getString("whatsNew.seen"), "0.2.10");
    EXPECT_EQ(textOf("whatsNew.title"), "What's new in Zavrik Workspace");
    const char* titles[] = {"Households: split it or just list it", "Clearer, fuller splits",
                            "Split an expense you already added",   "Your money at a glance",
                            "Invites arrive by email",              "Just me, in a trip"};
    // These are the newest six notes in list order, the same ones that unseenFeatures gives when
    // no version is stored. Index 6 must not exist.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(textOf(QStringLiteral("whatsNew.note.%1.title").arg(i)), titles[i]);
    EXPECT_EQ(find("whatsNew.note.6"), nullptr);

    // One click does two things: it closes the dialog and opens the help page that the first note
    // links to.
    click("whatsNew.learnMore.0");
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("whatsNew.continue"); }));
    EXPECT_EQ(section(), "help");
    EXPECT_EQ(textOf("help.title"), "When someone else pays the household");

    // The next start shows nothing.
    qml.reset();
    // The QML side has been dropped first, as it uses the hub. showWindow then starts again on the
    // same data, where the seen version is stored.
    hub.reset();
    showWindow();
    ASSERT_TRUE(shown("home.open.notes"));
    // The dialog comes after the first frame. Two frames and a round of events give it the chance
    // to appear, or the check for its absence would pass too early.
    nextFrame();
    nextFrame();
    QCoreApplication::processEvents();
    EXPECT_EQ(find("whatsNew.continue"), nullptr);
    EXPECT_EQ(hub->settings().getString("whatsNew.seen"), "0.2.10");
}

TEST_F(WorkspacePages, SettingsWhatsNewListsTheNewestNotesWhateverWasSeen) {
    signedInWindow();
    openSettings();
    click("settings.whatsNew");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("whatsNew.continue"); }));
    EXPECT_EQ(textOf("whatsNew.note.0.title"), "Households: split it or just list it");
    // Index 5 is the last of the six, so the list is full although the stored version would leave
    // nothing to announce.
    EXPECT_TRUE(shown("whatsNew.note.5"));
    click("whatsNew.continue");
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("whatsNew.continue"); }));
    // Continue just closes the dialog and leaves the user where it was opened, unlike a link to a
    // help page.
    EXPECT_EQ(section(), "settings");
    EXPECT_EQ(hub->settings().getString("whatsNew.seen"), "0.2.10");
}

// In a low window What's new scrolls: the keyboard brings each link below into view, Down and
// Page Down scroll the notes, and Tab stays in the dialog.
TEST_F(WorkspacePages, WhatsNewScrollsToTheFocusedLink) {
    signedInWindow();
    openSettings();
    // So low that the notes can't all fit.
    window()->resize(1280, 420);
    click("settings.whatsNew");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("whatsNew.continue"); }));
    settle();
    QQuickItem* notes = item("whatsNew.notes");
    ASSERT_NE(notes, nullptr);
    // Checks the premise of the test. If the notes fitted, each link would be in view without any
    // scrolling and the checks below would prove nothing.
    ASSERT_GT(notes->property("contentHeight").toReal(), notes->height() + 100) << "the notes must scroll here";
    // Maps the link into the coordinates of the visible area, so the scroll position is already
    // taken into account. The link must lie between 0 and the height of the view, with half a
    // pixel allowed for rounding. Only the vertical position is checked.
    const auto inView = [&](const QString& key) {
        QQuickItem* target = item(key);
        const QRectF r = target->mapRectToItem(notes, QRectF(0, 0, target->width(), target->height()));
        return r.top() >= -0.5 && r.bottom() <= notes->height() + 0.5;
    };
    item("whatsNew.learnMore.0")->forceActiveFocus(Qt::TabFocusReason);
    // Five Tabs lead from link 0 to link 5. Each must land on the very next link, with nothing
    // focusable in between, and must have scrolled it into view by then.
    for (int i = 1; i < 6; ++i) {
        QTest::keyClick(window(), Qt::Key_Tab);
        const QString link = QStringLiteral("whatsNew.learnMore.%1").arg(i);
        ASSERT_EQ(window()->activeFocusItem(), item(link));
        EXPECT_TRUE(inView(link)) << link.toStdString();
    }
    const testkit::FocusWalk walk = testkit::walkTopLayer(window());
    // The message is built even when the check passes, so front() is guarded against an empty
    // list.
    EXPECT_TRUE(walk.faults.empty()) << (walk.faults.empty() ? "" : walk.faults.front());
    // Focusing the first link brings the notes back up, which leaves room below for Page Down.
    item("whatsNew.learnMore.0")->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(inView("whatsNew.learnMore.0"));
    const qreal top = notes->property("contentY").toReal();
    QTest::keyClick(window(), Qt::Key_PageDown);
    EXPECT_GT(notes->property("contentY").toReal(), top);
    const qreal paged = notes->property("contentY").toReal();
    // Up is compared with the position after Page Down, so it shows a step back and not merely a
    // position above the start.
    QTest::keyClick(window(), Qt::Key_Up);
    EXPECT_LT(notes->property("contentY").toReal(), paged);
    click("whatsNew.continue");
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("whatsNew.continue"); }));
}

TEST_F(WorkspacePages, HelpShowsTheTopicAndFallsBackToHome) {
    // Without Radar its page is not among the topics. That makes "radar" as unknown here as the
    // made-up slug further down, and both end at the home page.
    server(HubApp::radar).script(Endpoint::login, testkit::FakeAccountServer::noAccess());
    signedInWindow();
    shell()->openHelp("radar");
    ASSERT_EQ(section(), "help");
    EXPECT_EQ(textOf("help.title"), "Home and switching apps") << "Radar's page is not offered without Radar";
    EXPECT_EQ(find("help.radar"), nullptr);
    // The row's colour is waited for, while the title beside it is expected at once.
    ASSERT_TRUE(testkit::waitUntil([&] { return rowColour("help.home") == hub->theme().property("accent").value<QColor>(); }));
    // 15 pages without Radar, the same number that helpPagesFor gives.
    EXPECT_EQ(item("help.topics")->property("count").toInt(), 15);

    shell()->openHelp("no-such-page");
    EXPECT_EQ(textOf("help.title"), "Home and switching apps");

    click("help.updates");
    EXPECT_EQ(shell()->helpTopic(), "updates");
    EXPECT_EQ(textOf("help.title"), "Updates");
    EXPECT_EQ(textOf("help.paragraph.3"), "Settings → About shows your version and has Check for updates.");
    // The updates page has 4 paragraphs, 0 to 3, so nothing may follow the last one.
    EXPECT_EQ(find("help.paragraph.4"), nullptr);
    // The mark moves with the open topic: the new row has it and the home row has lost it.
    EXPECT_TRUE(item("help.updates")->property("shown").toBool());
    EXPECT_FALSE(item("help.home")->property("shown").toBool());

    shell()->openHelp("focus-install");
    EXPECT_EQ(textOf("help.title"), "Turning on blocking");
}

TEST_F(WorkspacePages, HelpOffersRadarsPageWhileRadarIsSignedIn) {
    signedInWindow();
    shell()->openHelp("radar");
    EXPECT_EQ(textOf("help.title"), "Zavrik Radar");
    // Radar's page comes on top of the 15 that are always offered.
    EXPECT_EQ(item("help.topics")->property("count").toInt(), 16);
}

TEST_F(WorkspacePages, TheBudgetPaneTakesTheSyncAfterItsFirstFrameAndGivesItBack) {
    signedInWindow();
    ASSERT_NE(hub->budgetEmbed(), nullptr);
    // The run after the sign-in also makes the coordinator report changes. Waiting for its end
    // keeps it out of the record below.
    ASSERT_TRUE(testkit::waitUntil([&] { return !hub->sync().isSyncing(); }));
    std::vector<bool> delegated;
    // Notes the budget's delegation at each change, so that even a short one would be found, not
    // just the state at the end.
    QObject::connect(&hub->sync(), &hub::SyncCoordinator::changed, window(),
                     [&] { delegated.push_back(hub->sync().isDelegated(HubApp::budget)); });

    // Left before its first frame (no event is handled in between): given back only.
    shell()->go(QStringLiteral("budget"));
    // A QPointer becomes null when its object is destroyed, which is how the test sees that the
    // pane is really gone.
    QPointer<QQuickItem> early = find("budget.host");
    ASSERT_NE(early, nullptr);
    // Leaves in the same turn of the event loop. Waiting for a frame before this would let the
    // pane take the sync and spoil the case.
    shell()->go(QStringLiteral("home"));
    nextFrame();
    nextFrame();
    QCoreApplication::processEvents();
    EXPECT_TRUE(early.isNull());
    EXPECT_FALSE(hub->sync().isDelegated(HubApp::budget));
    // The record holds no true at all, so the sync was not even briefly handed over.
    EXPECT_EQ(std::count(delegated.begin(), delegated.end(), true), 0);

    ctrl(Qt::Key_2);
    auto* host = object<hub::BudgetHost>("budget.host");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->controller(), hub->budgetEmbed());
    // Now the pane stays open and gets its first frame, after which the sync passes to it. That
    // happens over the event loop, hence the wait.
    ASSERT_TRUE(testkit::waitUntil([&] { return hub->sync().isDelegated(HubApp::budget); }));
    EXPECT_TRUE(host->shown());
    EXPECT_NE(hub->budgetEmbed()->container(), nullptr) << "the embedded app runs while its pane is open";

    ctrl(Qt::Key_1);
    ASSERT_TRUE(testkit::waitUntil([&] { return !hub->sync().isDelegated(HubApp::budget); }));
    // Once the sync is back with the coordinator the embedded app must have stopped, so the two
    // never run the budget's sync side by side.
    EXPECT_EQ(hub->budgetEmbed()->container(), nullptr);
}

TEST_F(WorkspacePages, TheBudgetSectionShowsTheBudgetAppsDashboardInThePane) {
    signedInWindow();
    ctrl(Qt::Key_2);
    // Waits in two steps: first for the pane to be visible with its content object set, then for a
    // control of the dashboard itself. The null checks matter because the items do not exist at
    // first.
    ASSERT_TRUE(testkit::waitUntil([&] {
        QQuickItem* pane = find("budget-pane");
        return pane && pane->isVisible() && pane->property("pane").value<QObject*>() != nullptr;
    }));
    ASSERT_TRUE(testkit::waitUntil([&] {
        QQuickItem* quickAdd = find("quick-expense");
        return quickAdd && quickAdd->isVisible();
    }));
    QQuickItem* pane = find("budget-pane");
    QQuickItem* host = find("budget.host");
    EXPECT_EQ(pane->width(), host->width()) << "the pane fills its section, not the window";
    EXPECT_EQ(pane->height(), host->height());
}

TEST_F(WorkspacePages, ANewSignInGivesTheBudgetPaneANewController) {
    signedInWindow();
    ctrl(Qt::Key_2);
    // Both the host and its controller are held by QPointer, as the sign-out destroys them and the
    // test reads the pointers afterwards.
    QPointer<hub::BudgetHost> first = object<hub::BudgetHost>("budget.host");
    ASSERT_NE(first, nullptr);
    QPointer<QObject> firstController = first->controller();
    // Signs out through the hub itself, so no question is asked. runTask returns when the sign-out
    // is complete.
    testkit::runTask(hub->signOut());
    ASSERT_TRUE(shown("signin.page"));
    EXPECT_TRUE(first.isNull());
    signInThroughPage();
    ctrl(Qt::Key_2);
    auto* second = object<hub::BudgetHost>("budget.host");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->controller(), nullptr);
    EXPECT_EQ(second->controller(), hub->budgetEmbed());
    // Asks whether the old object is gone instead of comparing addresses, because a new controller
    // may be placed at the address of the old one.
    EXPECT_TRUE(firstController.isNull()) << "the old controller went with the sign-out";
}

TEST_F(WorkspacePages, BecomingActiveAgainSyncsOnce) {
    signedInWindow();
    useFakeSyncs();
    ASSERT_TRUE(testkit::waitUntil([&] { return !hub->sync().isSyncing(); }));
    // The counts are compared with a starting value, so that just the runs caused by the
    // activation matter.
    const int before = notesSync->calls;
    const int budgetBefore = budgetSync->calls;
    // The signal is emitted by hand, which makes the test independent of the real focus of the
    // window. Becoming inactive must not sync anything.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(notesSync->calls, before);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // Waits for the run to begin and to end. A check of isSyncing alone would already pass before
    // the run has started.
    ASSERT_TRUE(testkit::waitUntil([&] { return notesSync->calls > before && !hub->sync().isSyncing(); }));
    // Lets a second run that may be queued come up, so that the exact count below really means
    // once.
    QCoreApplication::processEvents();
    EXPECT_EQ(notesSync->calls, before + 1);
    EXPECT_EQ(budgetSync->calls, budgetBefore + 1);
    // The notes pane's own sync on becoming active ends before the hub goes.
    testkit::runTask(hub->notesEmbed()->syncNow());
}

// At start the window becomes active before it has drawn anything: the sync that activation
// asks for waits for the first frame, then runs once.
TEST_F(WorkspacePages, AnActivationBeforeTheFirstFrameSyncsAfterIt) {
    hub = openHub();
    // Signs in without any page or window, so no frame has been drawn when the shell model is set
    // up.
    ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(
        testkit::runTask(hub->signIn("ana.lima@example.com", session_test::kPassword))));
    useFakeSyncs();
    // This window is never shown, so it draws nothing by itself and the only frameSwapped signals
    // are those emitted below. The shell is declared after the window and the view and is
    // therefore destroyed before them.
    QQuickWindow window;
    QQuickItem view;
    // Puts the view into the window's item tree, through which an item knows its window. It must
    // be done before shellShown gets the view.
    view.setParentItem(window.contentItem());
    hub::ShellModel shell;
    shell.setHub(hub.get());
    shell.shellShown(&view);
    const int before = notesSync->calls;

    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QCoreApplication::processEvents();
    EXPECT_EQ(notesSync->calls, before) << "nothing is synced before the first frame";

    // Plays the first frame. The activation that was held back is now answered with one run.
    emit window.frameSwapped();
    ASSERT_TRUE(testkit::waitUntil([&] { return notesSync->calls > before && !hub->sync().isSyncing(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(notesSync->calls, before + 1);
    // Later frames owe nothing.
    emit window.frameSwapped();
    QCoreApplication::processEvents();
    EXPECT_EQ(notesSync->calls, before + 1);
}

// Keys are object names. With nothing focused the result is an empty string, so a lost focus shows
// up in the list of reached keys instead of crashing the test.
QString focusedKey(QQuickWindow* window) {
    QQuickItem* focused = window->activeFocusItem();
    return focused ? focused->objectName() : QString();
}

TEST_F(WorkspacePages, TabReachesEverySettingsControlInReadingOrderAndKeysPressThem) {
    signedInWindow();
    useFakeSyncs();
    // Focus has to need its password, or its reconnect button would not be there and the expected
    // order would have no such stop.
    hub->session().markNeedsSignIn(HubApp::focus);
    openSettings();
    item("settings.signOut")->forceActiveFocus(Qt::TabFocusReason);
    const QStringList order{"settings.signOut",        "settings.zavrikId",         "settings.reconnect.focus",
                            "settings.syncNow",        "settings.appearance.system", "settings.appearance.light",
                            "settings.appearance.dark", "settings.whatsNew",          "settings.help",
                            "settings.checkUpdates"};
    // The first entry is the control that already has the focus, so the 10 expected stops take 9
    // Tabs.
    QStringList reached{focusedKey(window())};
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(window(), Qt::Key_Tab);
        reached << focusedKey(window());
    }
    // The lists are compared as a whole, so a failure shows the full path the focus took.
    EXPECT_EQ(reached, order);

    // Space and Enter press the focused control.
    item("settings.syncNow")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Space);
    // The fake had not been called before, so exactly 1 also shows that one key press does not
    // start two runs.
    EXPECT_TRUE(testkit::waitUntil([&] { return notesSync->calls == 1; }));
    item("settings.appearance.dark")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Return);
    EXPECT_EQ(hub->themeModeName(), "dark");
    item("settings.appearance.system")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Space);
    EXPECT_EQ(hub->themeModeName(), "system");
    auto* model = object<hub::SettingsModel>("settings.model");
    std::vector<QUrl> opened;
    model->setUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    item("settings.zavrikId")->forceActiveFocus(Qt::TabFocusReason);
    // Qt has separate codes for the main Return key and the Enter key of the keypad. This one
    // covers the keypad; the other presses use Return or Space.
    QTest::keyClick(window(), Qt::Key_Enter);
    EXPECT_EQ(opened.size(), 1u);

    // Escape answers the sign-out question as Cancel.
    item("settings.signOut")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("signOut.confirm"); }));
    QTest::keyClick(window(), Qt::Key_Escape);
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("signOut.confirm"); }));
    EXPECT_TRUE(hub->signedIn());

    // Escape closes What's new as Continue; Enter on Help goes there.
    ASSERT_TRUE(testkit::waitUntil([&] { return item("settings.signOut")->isEnabled(); }));
    // The sign-out has to be finished with before the next dialog is opened, hence the wait for
    // its button above.
    item("settings.whatsNew")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Space);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("whatsNew.continue"); }));
    QTest::keyClick(window(), Qt::Key_Escape);
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("whatsNew.continue"); }));
    // Escape closes the dialog alone and does not leave the settings behind it.
    EXPECT_EQ(section(), "settings");
    item("settings.help")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Return);
    EXPECT_EQ(section(), "help");
}

TEST_F(WorkspacePages, UpAndDownMoveThroughTheHelpTopicsAndEnterOpensOne) {
    signedInWindow();
    shell()->openHelp("home");
    QQuickItem* topics = item("help.topics");
    ASSERT_NE(topics, nullptr);
    topics->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(topics->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_Down);
    QTest::keyClick(window(), Qt::Key_Down);
    // The list starts on the home topic at index 0, so two steps down give index 2.
    EXPECT_EQ(topics->property("currentIndex").toInt(), 2);
    EXPECT_EQ(textOf("help.title"), "Home and switching apps") << "moving does not open";
    QTest::keyClick(window(), Qt::Key_Up);
    QTest::keyClick(window(), Qt::Key_Return);
    // Up moves from index 2 to 1, and Return opens the topic there, which is full-apps, the second
    // page.
    EXPECT_EQ(textOf("help.title"), "The full Notes and Budget");
    EXPECT_EQ(shell()->helpTopic(), "full-apps");
}

}  // namespace

