// The workspace window end to end: the real root view over a real hub against the fake
// account servers, driven offscreen with the mouse and keyboard.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtQml/QQmlComponent>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/src/ui/qml/home_model.h"
#include "hub/src/ui/qml/password_prompt.h"
#include "hub/src/ui/qml/shell_model.h"
#include "hub/src/ui/qml/sign_in_model.h"
#include "hub/src/ui/qml/theme_fade.h"
#include "hub/src/ui/qml/update_pill_model.h"
#include "hub/tests/workspace_fixture.h"
#include "hub/tests/workspace_window_fixture.h"
#include "testkit/focus_walk.h"
#include "testkit/fake_update_site.h"
#include "testkit/temp_dir.h"

namespace {

// Title, position and size are compared exactly, so a change to how the window is set up or placed
// has to be made here as well.
TEST_F(WorkspaceWindow, TitleAndGeometryOfTheWindow) {
    showWindow();
    EXPECT_EQ(window()->title(), QStringLiteral("Zavrik Workspace"));
    EXPECT_EQ(window()->geometry(), QRect(10, 10, 1280, 720));
    EXPECT_TRUE(window()->isVisible());
}

// One app without access must not fail the sign-in as a whole: the other three get in and the
// shell opens. The test looks at both ends, the tiles on the page and the requests that reached
// the servers.
TEST_F(WorkspaceWindow, SigningInOnThePageShowsHomeWithTheThreeAppsWhenRadarIsNotSignedIn) {
    // Scripted before the window opens, because the logins go out as soon as the form is
    // submitted.
    server(HubApp::radar).script(Endpoint::login, testkit::FakeAccountServer::noAccess());
    showWindow();
    ASSERT_TRUE(shown("signin.page"));
    // find() asks whether the item exists at all, so this is stricter than a check that the shell
    // is hidden.
    EXPECT_EQ(find("shell"), nullptr);
    EXPECT_TRUE(item("signin.login")->hasActiveFocus()) << "the login field has the focus when the page opens";

    signInThroughPage();

    EXPECT_EQ(find("signin.page"), nullptr);
    for (const char* key : {"home.open.notes", "home.open.budget", "home.open.focus"}) {
        EXPECT_TRUE(shown(key)) << key;
    }
    EXPECT_EQ(find("home.open.radar"), nullptr) << "no Radar tile while Radar is not signed in";
    EXPECT_EQ(section(), "home");
    for (HubApp app : hub::kHubApps) {
        // Radar is counted too: it is asked once like the others, and its refusal leads to no
        // second try. The size is asserted first because front() on an empty list is undefined.
        ASSERT_EQ(server(app).requests(Endpoint::login).size(), 1u) << hub::name(app);
        EXPECT_EQ(sentPassword(server(app).requests(Endpoint::login).front()), session_test::kPassword);
    }
    EXPECT_EQ(textOf("home.glance.focus"), "Block distractions");
}

TEST_F(WorkspaceWindow, RadarHasATileAndAShortcutWhileItIsSignedIn) {
    showWindow();
    signInThroughPage();
    ASSERT_TRUE(shown("home.open.radar"));
    EXPECT_EQ(textOf("home.glance.radar"), "Security advisories");

    // Tiles sit in one centred row, 168 wide and 36 apart, in the order of the apps.
    nextFrame();
    // The array is also the expected order from left to right. Each tile's left edge is measured
    // from the right edge of the one before, so two swapped tiles would give a negative distance
    // instead of 36.
    const char* order[] = {"home.open.notes", "home.open.budget", "home.open.focus", "home.open.radar"};
    for (std::size_t i = 0; i < std::size(order); ++i) {
        const QRectF tile = rectIn(order[i], "home.tiles");
        EXPECT_EQ(tile.width(), 168) << order[i];
        EXPECT_EQ(tile.top(), 0) << order[i];
        if (i > 0) {
            EXPECT_NEAR(tile.left() - rectIn(order[i - 1], "home.tiles").right(), 36, 1e-6) << order[i];
        }
    }
    // In a centred row the left margin equals the right one, so left plus right equals the width.
    // Four tiles and three gaps take 4 * 168 + 3 * 36 = 780; in an item 1280 wide the row runs
    // from 250 to 1030, and 250 + 1030 = 1280. The tolerance of 1 allows a row half a pixel off
    // centre.
    EXPECT_NEAR(rectIn(order[0], "home.tiles").left() + rectIn(order[3], "home.tiles").right(),
                item("home.tiles")->width(), 1);

    // The pointer over a tile marks it hovered, and leaving clears it.
    QTest::mouseMove(window(), centre("home.open.focus").toPoint());
    EXPECT_TRUE(item("home.open.focus")->property("hovered").toBool());
    EXPECT_FALSE(item("home.open.notes")->property("hovered").toBool());
    // A point near the bottom left corner is off the tiles but still inside the window, so the
    // leave comes from an ordinary mouse move.
    QTest::mouseMove(window(), QPoint(5, window()->height() - 5));
    EXPECT_FALSE(item("home.open.focus")->property("hovered").toBool());

    // The digits follow the order of the tiles, from 1 for Notes to 4 for Radar, and 0 is Home.
    ctrl(Qt::Key_4);
    EXPECT_EQ(section(), "radar");
    EXPECT_EQ(textOf("frame.title"), "Radar");
    EXPECT_EQ(find("frame.switch.radar"), nullptr) << "the current app has no switch icon";

    // Radar signed out while its section is open: Home, without the frame.
    hub->session().markNoAccess();
    // Nothing is awaited after markNoAccess(): the shell must have left the section by the time
    // the call returns.
    EXPECT_EQ(section(), "home");
    EXPECT_FALSE(shown("frame"));
    EXPECT_FALSE(shown("home.open.radar"));
}

TEST_F(WorkspaceWindow, TabRingsEachTileInTurnAndEnterOrSpaceOpensIt) {
    showWindow();
    signInThroughPage();
    ASSERT_TRUE(shown("home.open.radar"));
    nextFrame();
    // With no focused item the name is empty, so a lost focus appears in the compared list instead
    // of crashing the test.
    const auto focused = [&] {
        QQuickItem* item = window()->activeFocusItem();
        return item ? item->objectName() : QString();
    };
    // The Tab reason puts the first tile in the same state as the ones reached by real key
    // presses.
    item("home.open.notes")->forceActiveFocus(Qt::TabFocusReason);
    QStringList reached{focused()};
    // Three presses from the first tile reach the other three; with the starting tile in front the
    // list has four names.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(window(), Qt::Key_Tab);
        reached << focused();
    }
    EXPECT_EQ(reached, QStringList({"home.open.notes", "home.open.budget", "home.open.focus", "home.open.radar"}));
    EXPECT_TRUE(shown("home.open.radar.ring"));
    EXPECT_FALSE(shown("home.open.notes.ring")) << "only the focused tile has the ring";

    // Qt has separate codes for the main Return key and the keypad's Enter, so both are tried
    // besides Space.
    const struct {
        const char* tile;
        Qt::Key key;
        const char* section;
    } presses[] = {{"home.open.radar", Qt::Key_Return, "radar"},
                   {"home.open.notes", Qt::Key_Space, "notes"},
                   {"home.open.focus", Qt::Key_Enter, "focus"}};
    for (const auto& press : presses) {
        // Opening a tile leaves its section on screen, so each round returns to Home, where the
        // tiles are.
        ctrl(Qt::Key_0);
        ASSERT_EQ(section(), "home");
        nextFrame();
        item(press.tile)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window(), press.key);
        EXPECT_EQ(section(), QString::fromLatin1(press.section)) << press.tile;
    }
}

// Runs a refused sign-in and then a good one on the same page, so anything left over from the
// refusal would spoil the second try.
TEST_F(WorkspaceWindow, AWrongPasswordKeepsTheLoginAndEmptiesThePassword) {
    showWindow();
    typeInto("signin.login", kLogin);
    typeInto("signin.password", kWrongPassword);
    click("signin.submit");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("signin.error"); }));

    EXPECT_EQ(textOf("signin.error"), "Wrong email or password.");
    EXPECT_EQ(textOf("signin.login"), kLogin);
    EXPECT_EQ(textOf("signin.password"), QString());
    EXPECT_EQ(object<hub::SignInModel>("signin.model")->password(), QString()) << "nothing of it is kept";
    // The login field and the button are disabled while a sign-in runs; these checks show that the
    // failure turned them on again.
    for (const char* key : {"signin.login", "signin.password", "signin.submit"}) {
        EXPECT_TRUE(item(key)->isEnabled()) << key;
    }
    EXPECT_FALSE(shown("signin.progress"));
    EXPECT_FALSE(hub->signedIn());

    // The message sits under the fields and above the button.
    nextFrame();
    // In scene coordinates y grows downwards, so a larger value is lower on the page. Mapping each
    // item's own origin to the scene makes items with different parents comparable.
    EXPECT_GT(item("signin.error")->mapToScene({0, 0}).y(), item("signin.password")->mapToScene({0, 0}).y());
    EXPECT_LT(item("signin.error")->mapToScene({0, 0}).y(), item("signin.submit")->mapToScene({0, 0}).y());

    // A second try with the right password still works from the same page.
    typeInto("signin.password", kPasswordText);
    // Just the password was typed again; the login is the one the page kept from the first try.
    click("signin.submit");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("home.open.notes"); }));
    settleSignIn();
}

// The servers accept the password here and it is the storing that fails, which must count as a
// failed sign-in: no tiles, and neither the hub nor its session signed in. The inner folder keeps
// vault.bin from being an empty directory, so a plain remove cannot clear it out of the way.
TEST_F(WorkspaceWindow, ASignInThatCannotBeSavedInAnUnwritableDataFolderStaysOnSignInAndNamesTheFolder) {
    // A vault that cannot be written: a folder where the file goes.
    std::filesystem::create_directories(dataDir() / "vault.bin" / "in-the-way");
    showWindow();
    typeInto("signin.login", kLogin);
    typeInto("signin.password", kPasswordText);
    click("signin.submit");
    auto* model = object<hub::SignInModel>("signin.model");
    ASSERT_NE(model, nullptr);
    // Waits for the end of the work as well as for the message, since a sign-in still running
    // could change the state checked below.
    ASSERT_TRUE(testkit::waitUntil([&] { return !model->busy() && shown("signin.error"); }));
    EXPECT_TRUE(textOf("signin.error").contains(QString::fromStdString(dataDir().string()))) << textOf("signin.error").toStdString();
    EXPECT_EQ(model->password(), QString());
    EXPECT_FALSE(hub->signedIn());
    EXPECT_FALSE(find("home.open.notes"));
    EXPECT_FALSE(hub->session().isSignedIn());
}

// The two fields have different rules. A login of three spaces is trimmed and counts as empty,
// while three spaces are a password like another and go out unchanged.
TEST_F(WorkspaceWindow, EmptyFieldsSendNothingButAPasswordOfSpacesIsSentAsTyped) {
    showWindow();
    struct Case {
        const char* what;
        QString login;
        QString password;
    };
    const Case cases[] = {
        {"both empty", "", ""},
        {"login of spaces", "   ", kPasswordText},
        {"no password", kLogin, ""},
    };
    auto* model = object<hub::SignInModel>("signin.model");
    ASSERT_NE(model, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left. The second case types a password, which could
        // otherwise turn the third, meant to have none, into a complete sign-in.
        model->setLogin(QString());
        model->setPassword(QString());
        typeInto("signin.login", c.login);
        typeInto("signin.password", c.password);
        click("signin.submit");
        // Lets queued events run first, so the checks see the page after the click has been dealt
        // with.
        testkit::drainEvents();
        EXPECT_EQ(textOf("signin.error"), "Enter your email and password.");
        EXPECT_TRUE(shown("signin.error"));
        EXPECT_FALSE(model->busy());
        // logins() sums over the apps, so zero means that no server was asked, in this case or an
        // earlier one.
        EXPECT_EQ(logins(), 0u) << "no request is sent";
    }

    // The last case left a login in its field; both are cleared so that the spaces typed next are
    // the whole surroundings of the login.
    model->setLogin(QString());
    model->setPassword(QString());
    typeInto("signin.login", "  " + kLogin + " ");
    typeInto("signin.password", "   ");
    QTest::keyClick(window(), Qt::Key_Return);  // Enter in the password field signs in
    // Waits for the text and not for the label to appear, since the cases above already ended with
    // an error on the page.
    ASSERT_TRUE(testkit::waitUntil([&] { return textOf("signin.error") == "Wrong email or password."; }));
    // One server is enough here; that the apps get the same password is checked by the test of the
    // first sign-in.
    const auto sent = server(HubApp::notes).requests(Endpoint::login);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sentPassword(sent.front()), "   ");
    EXPECT_EQ(nlohmann::json::parse(sent.front().body).value("login", ""), kLogin.toStdString())
        << "the login goes trimmed";
}

// The sign-in page by keyboard alone: Tab goes from the fields over the button to both
// links and back round; Enter and Space follow a link; each shows the focus mark.
TEST_F(WorkspaceWindow, TheKeyboardReachesTheSignInLinks) {
    showWindow();
    auto* model = object<hub::SignInModel>("signin.model");
    ASSERT_NE(model, nullptr);
    std::vector<QUrl> opened;
    // Records the link and reports it as opened, so the test starts no browser and the page has no
    // problem to show.
    model->setUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    const auto focused = [&] {
        QQuickItem* now = window()->activeFocusItem();
        return now ? now->objectName() : QString();
    };
    item("signin.login")->forceActiveFocus(Qt::TabFocusReason);
    QStringList reached{focused()};
    // The loop has four stops. Five presses from the login visit the other three, return to the
    // login on the fourth... and so the list is compared whole, with its first and last names
    // equal.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(window(), Qt::Key_Tab);
        reached << focused();
    }
    EXPECT_EQ(reached, QStringList({"signin.login", "signin.password", "signin.submit", "signin.register",
                                    "signin.forgot", "signin.login"}));
    // Qt reports Shift+Tab as Backtab with Shift held. One step back from the login must land on
    // the last link, so the round closes in both directions.
    QTest::keyClick(window(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), "signin.forgot");
    EXPECT_TRUE(testkit::walkTopLayer(window()).faults.empty());
    item("signin.forgot")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Return);
    item("signin.register")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Space);
    ASSERT_EQ(opened.size(), 2u);
    // The order is that of the key presses: the forgotten password with Return first, then the
    // registration with Space.
    EXPECT_EQ(opened[0], QUrl("http://127.0.0.1:9/forgot-password"));
    EXPECT_EQ(opened[1], QUrl("http://127.0.0.1:9/register"));
}

// With no browser to take a link, the page says so with the address, not only the log;
// a link that opens clears it.
TEST_F(WorkspaceWindow, ALinkNoBrowserOpensIsSaidOnThePage) {
    showWindow();
    auto* model = object<hub::SignInModel>("signin.model");
    ASSERT_NE(model, nullptr);
    bool browser = false;
    // Captures the flag by reference, so setting it to true further down makes this same opener
    // succeed.
    model->setUrlOpener([&](const QUrl&) { return browser; });
    EXPECT_FALSE(shown("signin.linkProblem"));
    for (const char* link : {"signin.register", "signin.forgot"}) {
        SCOPED_TRACE(link);
        click(link);
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("signin.linkProblem"); }));
        const std::string path = std::string(link) == "signin.register" ? "/register" : "/forgot-password";
        // No link has opened between the two rounds, so the second one shows that the message
        // takes on the path of the link clicked last.
        EXPECT_EQ(textOf("signin.linkProblem"),
                  QString::fromStdString("No browser opened the page. Open http://127.0.0.1:9" + path + " in a browser."));
    }
    browser = true;
    click("signin.register");
    EXPECT_TRUE(testkit::waitUntil([&] { return !shown("signin.linkProblem"); }));
}

TEST_F(WorkspaceWindow, LinksOpenTheIdentitySiteAlsoWhileASignInRuns) {
    // The logins are held until the test has used the links: four logins and the test.
    const auto held = std::make_shared<testkit::Barrier>(5);
    // Holding the logins at the servers keeps the sign-in running for as long as the test needs,
    // without relying on timing. It has to be set before the form is submitted.
    for (HubApp app : hub::kHubApps) server(app).setLoginBarrier(held);
    showWindow();
    auto* model = object<hub::SignInModel>("signin.model");
    ASSERT_NE(model, nullptr);
    std::vector<QUrl> opened;
    model->setUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });

    click("signin.register");
    typeInto("signin.login", kLogin);
    typeInto("signin.password", kPasswordText);
    click("signin.submit");
    // Checked straight after the click, with no wait: the model must be busy before the click has
    // been handled, or a second click could start another sign-in.
    ASSERT_TRUE(model->busy());
    EXPECT_TRUE(shown("signin.progress"));
    EXPECT_FALSE(item("signin.login")->isEnabled());
    EXPECT_FALSE(item("signin.submit")->isEnabled());
    click("signin.forgot");
    EXPECT_TRUE(model->busy());
    // The test is the fifth arrival that the barrier needs. With a wait of zero the window's
    // thread goes straight on to run the events that finish the sign-in.
    held->arriveAndWait(0ms);

    ASSERT_EQ(opened.size(), 2u);
    // The registration was clicked before the sign-in began and the forgotten password during it;
    // both must have reached the opener.
    EXPECT_EQ(opened[0], QUrl("http://127.0.0.1:9/register"));
    EXPECT_EQ(opened[1], QUrl("http://127.0.0.1:9/forgot-password"));
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("home.open.notes"); }));
    settleSignIn();
}

// Needs no window, as the check sits in a free function that takes the opener as an argument. The
// upper-case HTTP passes because QUrl keeps the scheme in lower case.
TEST(ExternalLinks, OnlyHttpAndHttpsAreOpened) {
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://id.zavrik.example/register", true},
        {"HTTP://id.zavrik.example/forgot-password", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://id.zavrik.example/", false},
        {"", false},
    };
    for (const auto& c : cases) {
        int calls = 0;
        // The opener answers true, so a false result can come only from the check on the URL. The
        // count shows that a refused URL does not reach the opener at all.
        const bool result = hub::openExternalUrl(QUrl(QString::fromLatin1(c.url)), [&](const QUrl&) {
            ++calls;
            return true;
        });
        EXPECT_EQ(result, c.opened) << c.url;
        EXPECT_EQ(calls, c.opened ? 1 : 0) << c.url;
    }
}

// Walks through the ways between sections: shortcuts, switch icons, tiles and the frame's buttons.
// Radar is refused at the start, so the row of icons and Ctrl+4 are tested without it.
TEST_F(WorkspaceWindow, ShortcutsSwitchSectionsAndCtrl4NeedsRadar) {
    server(HubApp::radar).script(Endpoint::login, testkit::FakeAccountServer::noAccess());
    showWindow();
    signInThroughPage();

    ctrl(Qt::Key_1);
    EXPECT_EQ(section(), "notes");
    ASSERT_TRUE(shown("frame"));
    EXPECT_EQ(textOf("frame.title"), "Notes");
    EXPECT_TRUE(shown("frame.badge"));
    EXPECT_FALSE(shown("home.open.notes"));
    // Switch icons for the other visible apps only, in order, with their shortcut.
    EXPECT_EQ(find("frame.switch.notes"), nullptr);
    EXPECT_TRUE(shown("frame.switch.budget"));
    EXPECT_TRUE(shown("frame.switch.focus"));
    EXPECT_EQ(find("frame.switch.radar"), nullptr);
    // Budget is the first icon shown in Notes, yet its digit stays 2: the shortcut belongs to the
    // app and not to the icon's place in the row.
    EXPECT_EQ(item("frame.switch.budget")->property("toolTip").toString(), "Budget  (Ctrl+2)");
    // Qt Quick places the items of a row in the polish step before a frame is drawn, so positions
    // are read after one.
    nextFrame();
    EXPECT_LT(centre("frame.switch.budget").x(), centre("frame.switch.focus").x());

    ctrl(Qt::Key_2);
    EXPECT_EQ(section(), "budget");
    EXPECT_EQ(textOf("frame.title"), "Budget");
    click("frame.switch.focus");
    EXPECT_EQ(section(), "focus");
    ctrl(Qt::Key_0);
    EXPECT_EQ(section(), "home");
    EXPECT_FALSE(shown("frame"));
    EXPECT_TRUE(shown("home.open.notes"));

    ctrl(Qt::Key_4);
    EXPECT_EQ(section(), "home") << "Ctrl+4 does nothing without Radar";
    // Tried from Home with a digit that would open Notes, so a shortcut that ignored Shift would
    // be seen.
    QTest::keyClick(window(), Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(section(), "home") << "Shift turns the shortcut off";
    // The digits of the main row only: Ctrl with a keypad digit does nothing.
    for (Qt::Key digit : {Qt::Key_1, Qt::Key_2, Qt::Key_3}) {
        // Qt gives keypad digits the same key codes as the main row and marks them with
        // KeypadModifier alone, so the shortcut has to look at the modifier.
        QTest::keyClick(window(), digit, Qt::ControlModifier | Qt::KeypadModifier);
        EXPECT_EQ(section(), "home") << "keypad " << digit - Qt::Key_0;
    }
    // Keypad 0 has to be tried away from Home, because at Home a shortcut that worked and one that
    // did nothing would look the same.
    ctrl(Qt::Key_3);
    ASSERT_EQ(section(), "focus");
    QTest::keyClick(window(), Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(section(), "focus") << "keypad 0";
    ctrl(Qt::Key_0);
    ASSERT_EQ(section(), "home");

    // The tiles and the frame's Home button go the same ways.
    click("home.open.budget");
    EXPECT_EQ(section(), "budget");
    click("frame.home");
    EXPECT_EQ(section(), "home");
    click("home.settings");
    EXPECT_EQ(section(), "settings");
    EXPECT_EQ(textOf("frame.title"), "Settings");
    EXPECT_FALSE(shown("frame.badge")) << "Settings is no app";
    EXPECT_TRUE(shown("frame.switch.notes"));
    ctrl(Qt::Key_0);
    click("home.help");
    EXPECT_EQ(textOf("frame.title"), "Help");
    EXPECT_EQ(shell()->helpTopic(), "sign-in");
}

TEST_F(WorkspaceWindow, AnAppWhoseSignInEndedShowsItsDotAndBadgeUntilItIsReconnected) {
    showWindow();
    signInThroughPage();
    EXPECT_FALSE(shown("home.open.budget.badge"));

    // Sets the state in the session directly, with no answer from a server. The badge is checked
    // without a wait, so the tile has to follow the change at once.
    hub->session().markNeedsSignIn(HubApp::budget);
    EXPECT_TRUE(shown("home.open.budget.badge"));
    EXPECT_FALSE(shown("home.open.notes.badge"));
    const QRectF badge = rectIn("home.open.budget.badge", "home.open.budget.square");
    // The badge is 22 wide and sticks out by 4 at the top right corner of the 112 wide square: its
    // left edge is 112 - 22 + 4 = 94, its right edge 116, and its top is at -4.
    EXPECT_EQ(badge, QRectF(112 - 22 + 4, -4, 22, 22));

    // Its tile still opens the app.
    click("home.open.budget");
    EXPECT_EQ(section(), "budget");
    // The current app has no switch icon, so Budget's dot can be seen only from another section.
    ctrl(Qt::Key_1);
    ASSERT_TRUE(shown("frame.switch.budget.dot"));
    EXPECT_FALSE(shown("frame.switch.focus.dot"));

    // Reconnecting from the notes section: the dot goes without leaving the section.
    auto reconnect = hub::showReconnect(item("frame"), HubApp::budget);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("password.field"); }));
    EXPECT_EQ(textOf("password.title"), "Reconnect Budget");
    EXPECT_EQ(textOf("password.message"), "Enter the password for ana.lima@example.com.");
    EXPECT_EQ(textOf("password.submit"), "Continue");
    // type() names no field, so the text needs the focus to be in the password field before the
    // first key.
    EXPECT_TRUE(testkit::waitUntil([&] { return item("password.field")->hasActiveFocus(); }));
    type(kPasswordText);
    click("password.submit");
    // The prompt came up while the task was merely held; running it to its end here makes the
    // state below final.
    testkit::runTask(std::move(reconnect));

    EXPECT_EQ(hub->session().state(HubApp::budget), AppAuthState::signedIn);
    EXPECT_FALSE(shown("frame.switch.budget.dot"));
    EXPECT_EQ(section(), "notes");
    EXPECT_TRUE(testkit::waitUntil([&] { return textOf("toast.text") == "Budget is connected again."; }));
    // One login from the first sign-in and one from the reconnect.
    EXPECT_EQ(server(HubApp::budget).requests(Endpoint::login).size(), 2u);
}

// The card of an app whose sign-in ended: its button asks for the password and, with the
// right one, signs that app in again.
TEST_F(WorkspaceWindow, TheReconnectCardsButtonRestoresItsApp) {
    showWindow();
    signInThroughPage();
    hub->session().markNeedsSignIn(HubApp::budget);

    QQmlComponent component(&qml->engine());
    // The card is built from text in the window's own engine. The URL gives that text a place in
    // the module for resolving names, and the high z puts the card over the shell so that the
    // click reaches it.
    component.setData("import QtQuick\nimport Zavrik.Hub\n"
                      "ReconnectCard { objectName: \"card\"; app: \"budget\"; width: 600; height: 400; z: 100 }",
                      QUrl(QStringLiteral("qrc:/Zavrik/Hub/TestCard.qml")));
    // The parent is given as an initial property, so the card is in the window before its creation
    // completes. A visual parent does not own the item; the unique_ptr does, and it destroys the
    // card when the test body ends, before the fixture is taken down.
    std::unique_ptr<QObject> card(component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue(window()->contentItem())}}));
    ASSERT_NE(card, nullptr) << component.errorString().toStdString();
    nextFrame();
    EXPECT_EQ(textOf("card.title"), "Budget needs your password again");

    click("card.reconnect");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("password.field"); }));
    EXPECT_EQ(textOf("password.title"), "Reconnect Budget");
    EXPECT_TRUE(testkit::waitUntil([&] { return item("password.field")->hasActiveFocus(); }));
    type(kPasswordText);
    click("password.submit");

    // The button starts the reconnect itself and leaves the test no task to run, so the session's
    // state is polled instead.
    ASSERT_TRUE(testkit::waitUntil([&] { return hub->session().state(HubApp::budget) == AppAuthState::signedIn; }));
    EXPECT_TRUE(testkit::waitUntil([&] { return textOf("toast.text") == "Budget is connected again."; }));
    const auto budgetLogins = server(HubApp::budget).requests(Endpoint::login);
    ASSERT_EQ(budgetLogins.size(), 2u);
    EXPECT_EQ(sentPassword(budgetLogins.back()), session_test::kPassword);
    EXPECT_EQ(server(HubApp::notes).requests(Endpoint::login).size(), 1u) << "only that app signs in again";
}

// The prompt has to keep a cancel apart from an empty text: the first ends the reconnect, the
// second is a password like another and goes to the server.
TEST_F(WorkspaceWindow, AReconnectPromptAnswersNoneWhenCancelledAndTheEmptyTextWhenConfirmed) {
    showWindow();
    signInThroughPage();
    hub->session().markNeedsSignIn(HubApp::focus);

    // Cancelled: nothing is sent, nothing is said.
    auto cancelled = hub::showReconnect(item("home"), HubApp::focus);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("password.cancel"); }));
    click("password.cancel");
    testkit::runTask(std::move(cancelled));
    // The one request is from the first sign-in; a reconnect that went on after the cancel would
    // make it two.
    EXPECT_EQ(server(HubApp::focus).requests(Endpoint::login).size(), 1u);
    EXPECT_EQ(hub->session().state(HubApp::focus), AppAuthState::needsSignIn);

    // Confirmed empty: the reconnect runs with an empty password and its message shows.
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("password.cancel"); }));
    auto empty = hub::showReconnect(item("home"), HubApp::focus);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("password.submit"); }));
    click("password.submit");
    testkit::runTask(std::move(empty));
    const auto focusLogins = server(HubApp::focus).requests(Endpoint::login);
    ASSERT_EQ(focusLogins.size(), 2u);
    // An empty string and not the "(none)" of sentPassword(), so the password field was in the
    // request.
    EXPECT_EQ(sentPassword(focusLogins.back()), "");
    EXPECT_TRUE(testkit::waitUntil([&] { return textOf("toast.text") == "Wrong password."; }));

    // The plain prompt with its own button label; Enter answers the typed text.
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("password.submit"); }));
    auto asked = hub::askPassword(item("home"), "Enter your password to share.", "Share sign-in", "Share");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("password.field"); }));
    EXPECT_EQ(textOf("password.submit"), "Share");
    EXPECT_TRUE(testkit::waitUntil([&] { return item("password.field")->hasActiveFocus(); }));
    type("s3cret");
    QTest::keyClick(window(), Qt::Key_Return);
    EXPECT_EQ(testkit::runTask(std::move(asked)), QStringLiteral("s3cret"));
}

TEST_F(WorkspaceWindow, AStoredUserOpensOnTheShellAndSignOutComesBackToAnEmptyPage) {
    // A first hub signs in and is then destroyed, which leaves the stored user in the data folder.
    // The reset comes before showWindow(), so that two hubs do not work on the same folder at
    // once.
    hub = openHub();
    ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(
        testkit::runTask(hub->signIn("ana.lima@example.com", session_test::kPassword))));
    hub.reset();

    showWindow();
    // The first frame already shows the shell: the sign-in page was never made.
    EXPECT_EQ(find("signin.page"), nullptr);
    ASSERT_TRUE(shown("home.open.notes"));

    // Signing out from Budget and not from Home gives the last check its meaning: a section kept
    // from the old shell would show up there.
    ctrl(Qt::Key_2);
    ASSERT_EQ(section(), "budget");
    testkit::runTask(hub->signOut());
    // The page is checked without a wait, so the shell must be gone and the sign-in page made by
    // the time the sign-out task ends.
    ASSERT_TRUE(shown("signin.page"));
    EXPECT_EQ(find("shell"), nullptr);
    EXPECT_EQ(textOf("signin.login"), QString());
    EXPECT_EQ(textOf("signin.password"), QString());
    EXPECT_FALSE(shown("signin.error"));

    signInThroughPage();
    EXPECT_EQ(section(), "home") << "a new sign-in starts on Home";
}

TEST_F(WorkspaceWindow, ChangingTheThemeModeFadesWithoutRebuildingTheShell) {
    showWindow();
    signInThroughPage();
    // A new shell starts on Home, so being in Focus makes a rebuild visible in section() too.
    ctrl(Qt::Key_3);
    // The QPointer turns null if the shell is destroyed, so the comparison below fails after a
    // rebuild even if the new item got the old address.
    QPointer<QQuickItem> shellItem = item("shell");
    auto* fade = object<hub::ThemeFade>("workspace.themeFade");
    ASSERT_NE(fade, nullptr);
    EXPECT_FALSE(fade->active());
    // Qt Quick asks an item for something to draw only while this flag is set, so the fade adds
    // nothing to the scene when idle.
    EXPECT_FALSE(fade->flags() & QQuickItem::ItemHasContents) << "nothing is painted before a fade";
    QSignalSpy captured(fade, &hub::ThemeFade::captured);
    const QColor lightBackground = window()->color();

    hub->setThemeMode(hub::ThemeMode::dark);

    EXPECT_EQ(captured.count(), 1);
    EXPECT_TRUE(fade->active()) << "the old look lies over the new one";
    // No frame has been awaited since the change, so the old picture is still fully opaque. The
    // window's own colour has already changed underneath: the theme switches at once and the
    // picture alone fades.
    EXPECT_DOUBLE_EQ(fade->opacity(), 1.0);
    EXPECT_NE(window()->color(), lightBackground);
    EXPECT_EQ(shellItem.data(), find("shell"));
    EXPECT_EQ(section(), "focus");
    EXPECT_TRUE(fade->flags() & QQuickItem::ItemHasContents);

    hub->setThemeMode(hub::ThemeMode::dark);
    EXPECT_EQ(captured.count(), 1) << "the same mode again changes nothing";

    // Ends the fade directly instead of waiting for its animation, so the check does not depend on
    // time.
    fade->clear();
    EXPECT_FALSE(fade->active());
    EXPECT_FALSE(fade->flags() & QQuickItem::ItemHasContents) << "the picture goes with the fade";
}

TEST_F(WorkspaceWindow, TheUpdateButtonShowsWhenAnUpdateIsStaged) {
    showWindow();
    signInThroughPage();
    EXPECT_FALSE(shown("update.restart"));

    // An updater of its own against the fake site stands in for the hub's.
    testkit::TempDir dir;
    testkit::FakeUpdateSite site;
    auto settings = hub::KvStore::open(std::filesystem::path(dir.path()) / "settings.json");
    settings.set(hub::Updater::bucketKey, "0");
    hub::UpdaterOptions options;
    options.updateSite = site.siteUrl();
    options.currentVersion = "0.2.10";
    int launches = 0;
    // Declared after the folder, the site and the settings, so it is destroyed before them. The
    // launcher it gets just counts, so the click at the end starts no installer.
    hub::Updater updater(std::filesystem::path(dir.path()) / "update", settings, options,
                         [&](hub::InstallerFile&) { ++launches; }, site.transport());
    // One step above the current 0.2.10, so the check finds something to stage.
    site.offer("0.2.11", "MZ setup " + std::string(4096, 'x'));

    // Gives the updater to the models that exist at the moment of the call. It has to run again
    // after the change to Notes, because the frame's button comes with a model that was not there
    // before.
    const auto attach = [&] {
        for (auto* model : qml->root()->findChildren<hub::UpdatePillModel*>()) model->setUpdater(&updater);
    };
    attach();
    ASSERT_TRUE(testkit::runTask(updater.check()));
    ASSERT_TRUE(shown("update.restart"));
    EXPECT_EQ(item("update.restart")->property("text").toString(), "Restart to update");

    ctrl(Qt::Key_1);
    attach();
    EXPECT_TRUE(shown("update.restart")) << "in the frame too";
    click("update.restart");
    // The check and the showing of the button launch nothing; the single launch comes from the
    // click.
    EXPECT_EQ(launches, 1);
}

}  // namespace
