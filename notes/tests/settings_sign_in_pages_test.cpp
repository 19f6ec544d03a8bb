// The settings, help, what's-new and sign-in pages offscreen against the fake notes
// server: settings inside the workspace pane and alone, the help pages by route, the
// what's-new sheet from settings and on a first start alone, sign-in and registration
// alone, and pictures.

#include <algorithm>

#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include "notes/core/env.h"
#include "notes/data/app_database.h"
#include "notes/data/auth/auth_notifier.h"
#include "notes/data/note_repository.h"
#include "notes/data/settings.h"
#include "notes/embed/notes_standalone.h"
#include "notes/features/help_content.h"
#include "notes/features/router.h"
#include "notes/tests/settings_pages_support.h"
#include "pages_support.h"

namespace notestest {
namespace {

// Tests put tokens, prefs or database rows in place first, then build the app with makeEmbedded or
// makeAlone, and only then call load, so that the app starts from that state. From there they
// click and type on items found by name. Work finishes on the event loop, so waitUntil polls for a
// visible sign of the end before plain expectations read the rest. Results are checked on the page
// and also in the fake server, token store, database and scheduler, which the fixture shares with
// the app. notesHost gives the host part of the built-in notes address, as the sync row shows it.
QString notesHost() { return QUrl(QString::fromStdString(notes::builtInNotesUrl())).host(); }

TEST_F(SettingsPages, InsideTheWorkspace) {
    makeEmbedded();
    load(700, 800);
    signedIn();
    openPage("/settings");
    ASSERT_TRUE(waitUntil([&] { return text("account-name") == "Anna"; }));
    EXPECT_EQ(text("account-handle"), "@anna · anna@example.com");
    EXPECT_EQ(text("account-id"), "Zavrik ID");
    EXPECT_EQ(text("settings-version"), "Zavrik Notes · A Tarnwick app");
    // The workspace owns the theme and the sign-out.
    EXPECT_FALSE(shown("appearance-section"));
    EXPECT_FALSE(shown("theme-mode"));
    EXPECT_FALSE(shown("sign-out"));
    EXPECT_TRUE(shown("whats-new"));
    EXPECT_TRUE(shown("help"));
    // The subtitle has another text while changes wait to upload, so it is read only once the
    // title says the sync is done.
    ASSERT_TRUE(waitUntil([&] { return text("sync-row-title").startsWith("Synced "); }));
    EXPECT_EQ(text("sync-row-subtitle"), "Backed up to " + notesHost());

    // The switch moves when the server took the change.
    EXPECT_TRUE(checked("discoverable"));
    EXPECT_TRUE(enabled("discoverable"));
    click("discoverable");
    // Both sides are awaited together: the server stores the change before its answer reaches the
    // switch, so checking the switch right after the server would race.
    ASSERT_TRUE(waitUntil([&] { return !server.isDiscoverable(kAnna) && !checked("discoverable"); }));

    // A refused change leaves it where it was and says so.
    server.scriptOnce("PUT", "/auth/me", testkit::FakeNotesServer::refusal(500, "Server error."));
    click("discoverable");
    // The switch was already off, so "unchanged" proves nothing until the refused request has
    // ended; the notice is the sign that it has.
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == "Could not update. Are you online?"; }));
    EXPECT_TRUE(paneModel()->notices()->error());
    EXPECT_FALSE(checked("discoverable"));
    EXPECT_FALSE(server.isDiscoverable(kAnna));

    // Reminders off: every scheduled notification goes at once.
    EXPECT_TRUE(checked("reminders-switch"));
    // Counted just before the click, as earlier work may have cancelled reminders too; only the
    // growth matters.
    const int before = scheduler->cancelAlls;
    // The row may lie below the visible part, so clickSetting scrolls first: an item at y 900 sets
    // contentY to 700 and lands 200 below the list's top.
    clickSetting("reminders-switch");
    ASSERT_TRUE(waitUntil([&] { return scheduler->cancelAlls > before; }));
    EXPECT_FALSE(scope().settings().state().remindersEnabled);
    EXPECT_FALSE(checked("reminders-switch"));
}

TEST_F(SettingsPages, DiscoverableOffSurvivesARestart) {
    // The workspace's token store keeps the user as signed in (discoverable); the flag the
    // server last confirmed, off, is kept beside it.
    prefs.setStringList("notes.profile.is_discoverable", {kAnna, "false"});
    // Guards the premise: the stored user still says true, so a switch shown off cannot have taken
    // its value from the token store.
    ASSERT_TRUE(tokens->session->user.isDiscoverable);
    // Built only after the record is in prefs, so the app finds it at start, as it would after a
    // restart.
    makeEmbedded();
    load(700, 800);
    signedIn();
    openPage("/settings");
    ASSERT_TRUE(waitUntil([&] { return shown("discoverable"); }));
    EXPECT_FALSE(checked("discoverable"));
}

TEST_F(SettingsPages, WhatsNewAndHelpFromSettings) {
    makeEmbedded();
    // Short, so that the six features do not fit the sheet.
    load(700, 560);
    signedIn();
    // Embedded, nothing opens by itself.
    EXPECT_FALSE(shown("whats-new-sheet"));
    openPage("/settings");
    clickSetting("whats-new");
    ASSERT_TRUE(waitUntil([&] { return shown("whats-new-sheet"); }));
    EXPECT_EQ(text("whats-new-heading"), "What's new in Zavrik Notes");
    // Only the entries scroll: the heading and "Continue" stay in view.
    ASSERT_TRUE(waitUntil([&] { return inCard("whats-new-continue") && inCard("whats-new-heading"); }));
    // This link lies outside the card, which shows that the entries really overflow at this
    // height; with a taller pane the check would fail.
    EXPECT_FALSE(inCard("learn-more-calm-look"));
    for (const auto& f : notes::features())
        EXPECT_EQ(text(QString::fromStdString("feature-title-" + f.id)), QString::fromStdString(f.title));
    // Opening the sheet by hand leaves no record under either key: the bare one is what the app
    // writes when it runs alone, the other has the prefix of the embedded profile record.
    EXPECT_FALSE(seenRecord("notes.whats_new.seen").has_value());
    EXPECT_FALSE(seenRecord("whats_new.seen").has_value());

    // A plain click would miss a link outside the card, so clickInView scrolls the enclosing list,
    // never past its end: with the item at 500, content 600 high and a list 300 high, contentY
    // becomes 300, not 480.
    clickInView("learn-more-calm-look");
    ASSERT_TRUE(waitUntil([&] { return text("help-title") == "Getting around"; }));
    EXPECT_FALSE(shown("whats-new-sheet"));
    EXPECT_EQ(router()->location(), "/help/getting-around");
    EXPECT_TRUE(shown("help-paragraph-5"));
    EXPECT_EQ(text("help-paragraph-0"), QString::fromStdString(notes::helpPage("getting-around")->paragraphs.at(0)));

    // The index from settings, then a page of it.
    router()->pop();
    // The link pushed the help page on top of settings, so a single pop has to bring settings
    // back.
    ASSERT_TRUE(waitUntil([&] { return shown("settings-title"); }));
    clickSetting("help");
    ASSERT_TRUE(waitUntil([&] { return text("help-title") == "Help"; }));
    for (const auto& page : notes::helpPages()) EXPECT_TRUE(shown(QString::fromStdString("help-" + page.slug)));
    click("help-tasks");
    ASSERT_TRUE(waitUntil([&] { return text("help-title") == "Lists and tasks"; }));
    // Paragraph names count from 0, so 3 shown and 4 absent means that this page has exactly four.
    EXPECT_TRUE(shown("help-paragraph-3"));
    EXPECT_FALSE(shown("help-paragraph-4"));
    EXPECT_FALSE(shown("help-missing-title"));
}

TEST_F(SettingsPages, HelpSlugsByRoute) {
    makeEmbedded();
    load(700, 800);
    signedIn();
    struct Case {
        const char* location;
        const char* title;
        bool found;
    };
    // Slugs match by exact case, so "Tasks" is not found although "tasks" is. A slug that is not
    // found keeps the title "Help" and shows the missing-page texts under it.
    const Case cases[] = {
        {"/help/tasks", "Lists and tasks", true},
        {"/help/Tasks", "Help", false},
        {"/help/sharing", "Help", false},
        {"/help/writing-notes", "Writing notes", true},
    };
    for (const auto& c : cases) {
        router()->goTo(c.location);
        ASSERT_TRUE(waitUntil([&] { return text("help-title") == c.title; })) << c.location;
        EXPECT_EQ(shown("help-missing-title"), !c.found) << c.location;
        if (!c.found) {
            EXPECT_EQ(text("help-missing-title"), "Page not found");
            EXPECT_EQ(text("help-missing-message"), "This help page is not in this version.");
            EXPECT_EQ(shownItem("help-missing-icon")->property("name").toString(), "help");
        }
        // Together with the check of the missing title, this makes the two exclusive: a location
        // shows either the page's first paragraph or the not-found message.
        EXPECT_EQ(shown("help-paragraph-0"), c.found) << c.location;
    }
}

TEST_F(SettingsPages, AloneSignInThenWhatsNewThenSignOut) {
    // The fixture starts with a stored session; it has to go before the app is built, or the app
    // would not start on the sign-in page.
    tokens->session.reset();
    makeAlone();
    load(700, 800);
    ASSERT_TRUE(waitUntil([&] { return shown("login-field"); }));
    EXPECT_EQ(router()->location(), "/login");
    EXPECT_EQ(text("auth-title"), "Sign in");
    QString identity = QString::fromStdString(notes::builtInIdentityUrl());
    // The page shows the address without its scheme; the pattern is anchored, so only a leading
    // http or https is cut.
    identity.remove(QRegularExpression("^https?://"));
    EXPECT_EQ(text("reset-line"), "Forgot your password? Reset it at " + identity);
    EXPECT_FALSE(shown("auth-error"));

    // Nothing typed: the local message, nothing sent.
    click("sign-in-button");
    ASSERT_TRUE(waitUntil([&] { return text("auth-error") == "Enter your email or username and your password."; }));
    EXPECT_TRUE(requestsTo("POST", "/auth/login").empty());

    // The eye shows and hides the password.
    QQuickItem* password = shownItem("password-field");
    ASSERT_TRUE(password);
    EXPECT_EQ(shownItem("password-eye")->property("tip").toString(), "Show password");
    click("password-eye");
    ASSERT_TRUE(waitUntil([&] { return shownItem("password-eye")->property("tip").toString() == "Hide password"; }));
    // Zero is Qt's Normal echo mode, in which the text is readable. The check after the second
    // click only asks for another value, not for a particular way of hiding.
    EXPECT_EQ(password->property("echoMode").toInt(), 0);  // shown
    click("password-eye");
    ASSERT_TRUE(waitUntil([&] { return shownItem("password-eye")->property("tip").toString() == "Show password"; }));
    EXPECT_NE(password->property("echoMode").toInt(), 0);

    // The blanks are typed on purpose: the request checked further down must carry the bare name.
    retype("login-field", " anna ");
    retype("password-field", "wrong-one");
    click("sign-in-button");
    ASSERT_TRUE(waitUntil([&] { return text("auth-error") == "Those details did not match a Zavrik ID account."; }));
    // A refused attempt has to release the button, or the user could not try again.
    EXPECT_TRUE(enabled("sign-in-button"));

    // Only the password is replaced; the login field still holds the name with its blanks.
    retype("password-field", "secret-a");
    QTest::keyClick(qml.window(), Qt::Key_Return);  // "done" in the password field
    ASSERT_TRUE(waitUntil([&] { return router()->location() == "/notes"; }));
    signedIn();
    // Two logins are recorded by now, the refused one and this one; back() picks the one that
    // succeeded.
    EXPECT_EQ(nlohmann::json::parse(requestsTo("POST", "/auth/login").back().body)["login"], "anna");

    // A first start alone offers every feature once, and counts them as seen.
    ASSERT_TRUE(waitUntil([&] { return shown("whats-new-sheet"); }));
    // The record is complete while the sheet is still open, so it does not depend on "Continue"
    // being pressed.
    EXPECT_EQ(seenRecord("whats_new.seen"), notes::featureIds());
    for (const auto& f : notes::features()) EXPECT_TRUE(shown(QString::fromStdString("feature-" + f.id)));
    // Only the entries scroll: the heading and "Continue" stay in view in a short pane.
    ASSERT_TRUE(waitUntil([&] { return inCard("whats-new-continue") && inCard("whats-new-heading"); }));
    click("whats-new-continue");
    ASSERT_TRUE(waitUntil([&] { return !shown("whats-new-sheet"); }));

    // Alone the page has the theme and the sign-out.
    openPage("/settings");
    ASSERT_TRUE(waitUntil([&] { return shown("appearance-section"); }));
    EXPECT_TRUE(shown("sign-out"));
    clickSetting("zavrik-id-account");
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<std::string>{notes::Env{}.accountUrl()});
    // The opener set up in makeAlone answers false, and still no notice may appear.
    EXPECT_FALSE(shown("notice-text"));
    clickSetting("theme-dark");
    // The pane exposes the mode as a number, 2 for dark, while the settings hold the enum; both
    // have to follow the click.
    ASSERT_TRUE(waitUntil([&] { return paneModel()->property("themeMode").toInt() == 2; }));
    EXPECT_EQ(alone->scope().settings().state().themeMode, notes::ThemeMode::dark);

    // Two changes that cannot upload.
    net->set(false);
    // Created straight in the app's repository with the network already off, so both stay pending.
    // Two creations give the 2 in the sync row and in the question.
    for (const char* title : {"One", "Two"}) {
        notes::NewNote n;
        n.title = title;
        runTask(alone->scope().noteRepository().create("Anna", kAnna, std::move(n)));
    }
    ASSERT_TRUE(waitUntil([&] { return text("sync-row-subtitle") == "2 change(s) waiting to upload"; }));
    clickSetting("sign-out");
    ASSERT_TRUE(waitUntil([&] { return text("confirm-title") == "Sign out?"; }));
    EXPECT_EQ(paneModel()->confirmation()->message(),
              "2 change(s) have not synced yet and will be lost. Sync first, or sign out anyway?");
    EXPECT_EQ(paneModel()->confirmation()->confirmLabel(), "Sign out");
    click("confirm-cancel");
    ASSERT_TRUE(waitUntil([&] { return paneModel()->confirmation() == nullptr; }));
    // Cancelling the question must leave the session as it was.
    EXPECT_TRUE(alone->scope().auth().isSignedIn());

    // Taken after the cancelled round, so the growth belongs to the confirmed sign-out alone.
    const int cancelsBefore = scheduler->cancelAlls;
    clickSetting("sign-out");
    click("confirm-ok");
    ASSERT_TRUE(waitUntil([&] { return shown("login-field"); }));
    EXPECT_GT(scheduler->cancelAlls, cancelsBefore);
    EXPECT_FALSE(tokens->session.has_value());
    // Signing out empties the local notes, the two that never uploaded included. The count comes
    // back as text.
    EXPECT_EQ(storedText(*db, "SELECT count(*) FROM notes WHERE ulid <> ?1", ""), "0");
    // The record stays for the next sign-in.
    EXPECT_EQ(seenRecord("whats_new.seen"), notes::featureIds());
}

// Anna's session ended with a change unsynced; Ben signing in is asked the sign-out
// question first. Cancel keeps her change and the sign-in page; going on clears it.
TEST_F(SettingsPages, AloneSigningInOverAnotherAccountsUnsyncedChangeAsksFirst) {
    tokens->session.reset();
    // Marks the database as Anna's while nobody is signed in, so that Ben's sign-in meets data of
    // another owner.
    runTask(db->setSyncValue(notes::AppDatabase::kOwnerKey, std::string(kAnna)));
    // A repository of the test's own over the same database, so the note can be made before the
    // app exists and looked up whatever the app does.
    notes::NoteRepository repo(*db);
    const std::string annas = runTask(repo.create("Anna", kAnna));
    makeAlone();
    load(700, 800);
    ASSERT_TRUE(waitUntil([&] { return shown("login-field"); }));
    // Used twice: retype selects and deletes the old text first, so the second call works over
    // what the first left. An ASSERT in here returns from the lambda only, not from the test.
    const auto signInAsBen = [&] {
        retype("login-field", "ben");
        retype("password-field", "secret-b");
        click("sign-in-button");
        ASSERT_TRUE(waitUntil([&] { return text("confirm-title") == "Sign out?"; }));
    };

    signInAsBen();
    EXPECT_EQ(paneModel()->confirmation()->message(),
              "1 change(s) have not synced yet and will be lost. Sync first, or sign out anyway?");
    EXPECT_EQ(paneModel()->confirmation()->confirmLabel(), "Sign out");
    click("confirm-cancel");
    // The attempt ends only after the question is answered, so the button's return is awaited
    // along with the dialog's end.
    ASSERT_TRUE(waitUntil([&] { return paneModel()->confirmation() == nullptr && enabled("sign-in-button"); }));
    EXPECT_EQ(router()->location(), "/login");
    EXPECT_FALSE(shown("auth-error"));
    // Ben's details are right, yet no session may be kept once he cancels.
    EXPECT_FALSE(tokens->session.has_value());
    EXPECT_TRUE(runTask(repo.find(annas)));

    signInAsBen();
    click("confirm-ok");
    ASSERT_TRUE(waitUntil([&] { return router()->location() == "/notes"; }));
    signedIn();
    // Looked up in the database itself, so the note is really gone and not just hidden from Ben's
    // pages.
    EXPECT_FALSE(runTask(repo.find(annas)));
}

TEST_F(SettingsPages, AloneRegistrationChecksAndServerFields) {
    tokens->session.reset();
    makeAlone();
    load(700, 800);
    ASSERT_TRUE(waitUntil([&] { return shown("go-register"); }));
    click("go-register");
    ASSERT_TRUE(waitUntil([&] { return text("auth-title") == "Create your Zavrik ID"; }));
    EXPECT_EQ(router()->location(), "/register");
    click("create-account-button");
    // One click reports all four fields together; the checks do not stop at the first bad one.
    ASSERT_TRUE(waitUntil([&] { return text("name-error") == "Enter your name."; }));
    EXPECT_EQ(text("username-error"), "At least 3 characters.");
    EXPECT_EQ(text("email-error"), "Enter a valid email.");
    EXPECT_EQ(text("new-password-error"), "At least 8 characters.");
    EXPECT_FALSE(shown("auth-error"));
    EXPECT_TRUE(requestsTo("POST", "/auth/register").empty());

    retype("name-field", "Cleo");
    // Passes the local rule, 4 characters where 3 are needed, but belongs to an existing account,
    // so only the server can refuse it.
    retype("username-field", "anna");
    retype("email-field", "cleo@example.com");
    retype("new-password-field", "long-enough");
    click("create-account-button");
    // The server's message for a field lands at that field, not in the general error line.
    ASSERT_TRUE(waitUntil([&] { return text("username-error") == "The username has already been taken."; }));
    EXPECT_FALSE(shown("name-error"));
    EXPECT_FALSE(shown("auth-error"));

    // The other fields keep their text after the refusal, so correcting the name is enough.
    retype("username-field", "cleo");
    click("create-account-button");
    // Registering also signs in: the app goes to the notes without passing the sign-in page.
    ASSERT_TRUE(waitUntil([&] { return router()->location() == "/notes"; }));
    signedIn();
}

}  // namespace
}  // namespace notestest
