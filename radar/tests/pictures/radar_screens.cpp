// Pictures of Radar's advisory, digest, settings, sign-in and what's new screens, light and dark.

#include "radar/tests/pictures/radar_pictures.h"
#include "radar/tests/radar_screens_support.h"

namespace {

// A full and an offline advisory, the digest and its quiet state, settings, the sign-in
// error, no-access and both what's-new sheets.
TEST_F(RadarScreens, SavesPictures) {
    // Names used in the loops end in the look, otherwise the dark pass would overwrite the light
    // pictures.
    const auto save = [&](const QString& name) { radar_pictures::save(qml, name); };

    signIn();
    server.addItem(fullItem(kOne, {{"status", "open"}, {"unread", false}}));
    server.addItem(fullItem(kTwo, {{"status", "acknowledged"}, {"title", "Kernel privilege escalation"},
                                   {"level", "heads_up"}}));
    // One source for each kind of row: a normal run, one that needs a key and has no last run, and
    // one that failed with a message.
    server.setSources(json::array({{{"name", "NVD"}, {"status", "ok"}, {"last_run_at", "2026-03-05T08:00:00Z"}},
                                   {{"name", "GHSA"}, {"status", "needs_key"}},
                                   {{"name", "OSV"}, {"status", "error"}, {"last_run_at", "2026-03-05T08:00:00Z"},
                                    {"last_error", "HTTP 503 from the feed"}}}));
    loadEmbedded(700);
    // The acknowledged one is under Watching.
    ASSERT_TRUE(waitUntil([&] { return page(0) && page(0)->items()->rowCount() == 1; }));
    auto* pane = item("pane");
    for (const auto& [name, look] : radar_pictures::looks()) {
        pane->setProperty("look", look);
        save("feed-" + name);
        click("tab-resolved");
        ASSERT_TRUE(waitUntil([&] { return shown("feed-empty"); }));
        save("feed-empty-" + name);
        click("tab-needs-action");
        container().router().go("/item/" + kOne);
        // Waits for the title's text and not just for the page, so the picture is not taken before
        // the advisory has been filled in.
        ASSERT_TRUE(textIs("detail-title", "OpenSSL heap overflow"));
        save("detail-" + name);
        container().router().pop();
        // The item page has to be gone before a tab is clicked, or the click could land on it.
        ASSERT_TRUE(waitUntil([&] { return !shown("item-page"); }));

        click("tab-digest");
        ASSERT_TRUE(waitUntil([&] { return shown("digest-generated"); }));
        save("digest-" + name);
        click("tab-settings");
        ASSERT_TRUE(waitUntil([&] { return shown("source-row-2"); }));
        save("settings-embedded-" + name);
        // Ends where the loop began, since the next look starts with a picture of the feed.
        click("tab-needs-action");
    }
    // Both replies are replaced only now, because the loop above needs the full advisory and
    // digest. Just this one item loses its connection; the feed path is left alone.
    server.http().on("GET", "/api/v1/items/" + kOne, Reply::drop());
    // No sections and no news make an empty digest, which is what brings up the quiet state.
    server.http().on("GET", "/api/v1/digest",
                     Reply::json(200, {{"generated_at", "2026-03-05T09:00:00Z"}, {"sections", json::array()},
                                       {"news", json::array()}}));
    for (const auto& [name, look] : radar_pictures::looks()) {
        pane->setProperty("look", look);
        openItem(kOne);
        ASSERT_TRUE(waitUntil([&] { return shown("detail-offline"); }));
        save("detail-offline-" + name);
        container().router().pop();
        ASSERT_TRUE(waitUntil([&] { return !shown("item-page"); }));
        click("tab-digest");
        ASSERT_TRUE(waitUntil([&] { return shown("digest-quiet"); }));
        save("digest-quiet-" + name);
        click("tab-needs-action");
    }
}

TEST_F(RadarScreens, SavesStandalonePictures) {
    const auto save = [&](const QString& name) { radar_pictures::save(qml, name); };
    // Nobody has signed in yet, so the standalone pane opens on the login form.
    loadStandalone(1000);
    auto* pane = item("pane");
    // Holds only the dark flag, while the dark look brings its full set of colours.
    const QVariantMap light{{"dark", false}};
    const QVariantMap dark = radar_pictures::darkLook();
    ASSERT_TRUE(waitUntil([&] { return shown("login-field"); }));
    item("login-field")->setProperty("text", "sam@example.com");
    item("password-field")->setProperty("text", "wrong");
    click("sign-in");
    ASSERT_TRUE(waitUntil([&] { return shown("auth-error"); }));
    save("login-error-light");
    pane->setProperty("look", dark);
    save("login-error-dark");

    // The password is the right one from here on, so what stops the user is the missing access,
    // and a screen of its own appears in place of the form's error.
    server.setAccess(false);
    item("password-field")->setProperty("text", "pw");
    click("sign-in");
    ASSERT_TRUE(waitUntil([&] { return shown("no-access-screen"); }));
    // The look is still dark from the login pictures, so dark is saved first and light second.
    save("no-access-dark");
    pane->setProperty("look", light);
    save("no-access-light");
    click("use-another-account");
    ASSERT_TRUE(waitUntil([&] { return shown("login-field"); }));

    // Access must be back before the next sign-in, or it would end on the no-access screen again.
    server.setAccess(true);
    item("login-field")->setProperty("text", "sam@example.com");
    item("password-field")->setProperty("text", "pw");
    click("sign-in");
    // No earlier version has been stored in this test, so the sheet greets a new user.
    ASSERT_TRUE(textIs("whats-new-title", "Welcome to Radar"));
    save("whats-new-welcome-light");
    pane->setProperty("look", dark);
    save("whats-new-welcome-dark");
    // The sheet must be closed before the settings tab underneath can be clicked.
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("whats-new-ok"); }));
    click("tab-settings");
    ASSERT_TRUE(waitUntil([&] { return shown("sign-out"); }));
    save("settings-standalone-dark");
    pane->setProperty("look", light);
    save("settings-standalone-light");
}

TEST_F(RadarScreens, SavesReturningWhatsNewPictures) {
    // Signing in before the load skips the login form, so the sheet is the first thing to appear.
    signIn();
    // A stored older version marks a returning user and changes the title from the welcome to the
    // list of news. It has to be in place before the pane loads.
    prefs.setString(kWhatsNewKey, "1.0.0");
    loadStandalone(1000);
    ASSERT_TRUE(textIs("whats-new-title", "What's new in Radar"));
    radar_pictures::save(qml, "whats-new-returning-light");
    item("pane")->setProperty("look", radar_pictures::darkLook());
    // The sheet is still open, so only the look changes between the two pictures.
    radar_pictures::save(qml, "whats-new-returning-dark");
}

}  // namespace
