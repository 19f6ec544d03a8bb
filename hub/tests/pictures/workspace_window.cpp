// Pictures of the sign-in page, Home and a section's frame, light and dark.
#include <QtCore/QDir>

#include "hub/tests/workspace_window_fixture.h"
#include "testkit/pictures.h"

namespace {

// Follows one sign-in from the empty page through a refused password to Home and a section's
// frame, with pictures in both themes. The sign-in page is pictured by a helper that changes the
// theme in place. After the sign-in each theme gets its own trip between Home and the section by
// shortcut.
TEST_F(WorkspaceWindow, SavesPictures) {
    const QDir dir = testkit::pictureDir();
    // A failed assertion in here leaves only the lambda, and the test goes on with its next step.
    // The light theme is set again at the end, so each screen starts from it.
    const auto bothThemes = [&](const QString& screen) {
        for (const auto mode : {hub::ThemeMode::light, hub::ThemeMode::dark}) {
            hub->setThemeMode(mode);
            settle();
            const QString name = mode == hub::ThemeMode::light ? "light" : "dark";
            ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-" + screen + "-" + name + ".png")));
        }
        hub->setThemeMode(hub::ThemeMode::light);
    };
    showWindow();
    bothThemes("signin");
    typeInto("signin.login", kLogin);
    typeInto("signin.password", kWrongPassword);
    click("signin.submit");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("signin.error"); }));
    bothThemes("signin-error");

    // The login typed before the refused attempt is still in its field, so only the password is
    // entered again.
    typeInto("signin.password", kPasswordText);
    click("signin.submit");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("home.open.notes"); }));
    settleSignIn();
    hub->session().markNeedsSignIn(HubApp::budget);
    for (const auto mode : {hub::ThemeMode::light, hub::ThemeMode::dark}) {
        const QString name = mode == hub::ThemeMode::light ? "light" : "dark";
        hub->setThemeMode(mode);
        ctrl(Qt::Key_0);
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-home-" + name + ".png")));
        ctrl(Qt::Key_1);
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-frame-" + name + ".png")));
    }
}

}  // namespace
