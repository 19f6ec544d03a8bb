// Pictures of the notes sign-in, settings, what's new and help pages, light and dark.
#include <QtCore/QDir>

#include "notes/tests/settings_pages_support.h"
#include "testkit/pictures.h"

namespace notestest {
namespace {

TEST_F(SettingsPages, SavesPictures) {
    const QDir out = testkit::pictureDir();
    const auto save = [&](const QString& name) { saveShot(qml, out, name); };
    // Cleared before the app is made and loaded, because the first pictures need the login form.
    tokens->session.reset();
    // Marks the current features as seen, so that the what's new sheet stays away until
    // showAllFeatures asks for it.
    prefs.setStringList("whats_new.seen", notes::featureIds());
    makeAlone();
    load(700, 760);
    ASSERT_TRUE(waitUntil([&] { return shown("login-field"); }));
    // Nothing has been typed yet, so this click brings up the error that the sign-in pictures
    // include.
    click("sign-in-button");
    ASSERT_TRUE(waitUntil([&] { return shown("auth-error"); }));
    save("notes-sign-in-light");
    // The theme is changed through the app's own settings and stays until the next change. That is
    // why the register page is taken dark first and light second.
    alone->scope().settings().setThemeMode(notes::ThemeMode::dark);
    save("notes-sign-in-dark");
    click("go-register");
    click("create-account-button");
    ASSERT_TRUE(waitUntil([&] { return shown("name-error"); }));
    save("notes-register-dark");
    alone->scope().settings().setThemeMode(notes::ThemeMode::light);
    save("notes-register-light");
    click("go-login");
    retype("login-field", "anna");
    retype("password-field", "secret-a");
    click("sign-in-button");
    signedIn();
    openPage("/settings");
    ASSERT_TRUE(waitUntil([&] { return shown("sign-out"); }));
    save("notes-settings-alone-light");
    alone->scope().settings().setThemeMode(notes::ThemeMode::dark);
    save("notes-settings-alone-dark");
    paneModel()->showAllFeatures();
    ASSERT_TRUE(waitUntil([&] { return shown("whats-new-sheet"); }));
    save("notes-whats-new-dark");
    alone->scope().settings().setThemeMode(notes::ThemeMode::light);
    save("notes-whats-new-light");
    // The sheet is closed before moving on, so that it does not cover the help page.
    click("whats-new-continue");
    router()->goTo("/help/tasks");
    ASSERT_TRUE(waitUntil([&] { return text("help-title") == "Lists and tasks"; }));
    save("notes-help-page-light");
    alone->scope().settings().setThemeMode(notes::ThemeMode::dark);
    save("notes-help-page-dark");
}

}  // namespace
}  // namespace notestest
