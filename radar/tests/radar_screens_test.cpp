// The advisory, digest and settings screens inside the radar pane, and the standalone
// root with its sign-in, no-access and what's-new pages, offscreen against the fake radar
// server over temporary stores. Any QML warning fails a test.
#include <algorithm>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "radar/app/auth_notifier.h"
#include "radar/app/radar_router.h"
#include "radar/embed/radar_embed_controller.h"
#include "radar/features/feed/feeds.h"
#include "radar/features/whats_new/whats_new.h"
#include "radar/qml/feed_page_model.h"
#include "radar/tests/radar_screens_support.h"
#include "radar_test_support.h"
#include "testkit/qml_harness.h"
#include "testkit/temp_dir.h"

namespace {

// ---- advisory ----

TEST_F(RadarScreens, OpeningAnUnreadItemClearsItsDotEverywhereAndSendsOneSeen) {
    signIn();
    server.addItem(fullItem(kOne, {{"unread", true}}));
    // The second item is already read, so the test can tell a post made for an unread item from
    // one made on every opening.
    server.addItem(fullItem(kTwo, {{"unread", false}, {"title", "Already read"}}));
    loadEmbedded(700);
    ASSERT_TRUE(waitUntil([&] { return page(0) && page(0)->items()->rowCount() == 2; }));
    // Walks the list afresh on each call, so it sees changes made between two polls. An id that is
    // not in the list gives false, the same as a read row. That is why the unread state is
    // asserted once before the test waits for it to turn false.
    auto unread = [&](const std::string& ulid) {
        const auto& items = page(0)->items()->items();
        for (const auto& row : items) {
            if (row.ulid == ulid) return row.unread;
        }
        return false;
    };
    ASSERT_TRUE(unread(kOne));

    // The read item is opened first and left again. By the time the post for the unread one has
    // arrived, a wrong post for this one would have had time to arrive too, so the zero count at
    // the end means something.
    openItem(kTwo);
    ASSERT_TRUE(textIs("detail-title", "Already read"));
    click("detail-back");
    ASSERT_TRUE(waitUntil([&] { return !shown("item-page"); }));

    openItem(kOne);
    ASSERT_TRUE(waitUntil([&] { return !unread(kOne); }));
    // The post may reach the server after the dot has gone, so it is waited for. The count must be
    // exactly one.
    ASSERT_TRUE(waitUntil([&] { return requests("POST", "/items/" + kOne + "/seen") == 1; }));
    EXPECT_EQ(requests("POST", "/items/" + kTwo + "/seen"), 0u);
}

TEST_F(RadarScreens, TheFullAdvisoryShowsEveryBlock) {
    signIn();
    // Snoozed is the status that shows all three action buttons at once, and it also puts a date
    // into the status line.
    server.addItem(fullItem(kOne, {{"status", "snoozed"}, {"snoozed_until", "2026-03-09T10:00:00Z"}}));
    loadEmbedded(700);
    container().router().go("/item/" + kOne);
    ASSERT_TRUE(textIs("detail-title", "OpenSSL heap overflow"));
    EXPECT_FALSE(shown("detail-offline"));
    EXPECT_TRUE(text("detail-status").startsWith("Snoozed until ")) << text("detail-status").toStdString();
    EXPECT_TRUE(shown("detail-kev"));
    EXPECT_EQ(text("heading-in-plain-words"), "IN PLAIN WORDS");
    // An asset with a fix reads as package, installed version, arrow, fixed version. One without a
    // fix keeps the package and version and says so after a middle dot.
    EXPECT_EQ(text("asset-0-subtitle"), QString::fromUtf8("openssl 3.0.11  \u2192  3.0.14"));
    EXPECT_EQ(text("asset-1-subtitle"), QString::fromUtf8("openssl 1.1.1  \u00b7  no fixed version yet"));
    // The alias equal to the CVE id is one chip.
    QStringList chips;
    // Chips are numbered from 0 without gaps, so the first missing index ends the loop. The text
    // is read from the first child of the chip, so a change to the chip's layout must keep its
    // label there.
    for (int i = 0; item("score-" + QString::number(i)); ++i) {
        chips << item("score-" + QString::number(i))->childItems().at(0)->property("text").toString();
    }
    EXPECT_EQ(chips, (QStringList{"CVE-2026-1111", "GHSA-aaaa-bbbb", "CVSS 9.8", "EPSS 42.1%"}));
    // The title of a reference is the host of its link, not the whole address.
    EXPECT_EQ(text("reference-0-title"), "nvd.example.org");
    EXPECT_TRUE(text("detail-first-seen").startsWith("First seen ")) << text("detail-first-seen").toStdString();
    for (const char* key : {"detail-acknowledge", "detail-snooze", "detail-reopen"}) EXPECT_TRUE(shown(key)) << key;

    // Copy puts the fix on the clipboard.
    click("detail-copy");
    EXPECT_TRUE(noticeReads("Fix copied"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Upgrade openssl to 3.0.14");
}

// Each case names the buttons that must be visible for one status; the loop checks all three keys,
// so a button missing from a case must be hidden. A snoozed item can be snoozed again, and a
// resolved one can only be reopened.
TEST_F(RadarScreens, TheBarFollowsTheStatus) {
    signIn();
    struct Case {
        const char* status;
        std::vector<const char*> shownKeys;
    };
    const Case cases[] = {{"open", {"detail-acknowledge", "detail-snooze"}},
                          {"acknowledged", {"detail-snooze", "detail-reopen"}},
                          {"snoozed", {"detail-acknowledge", "detail-snooze", "detail-reopen"}},
                          {"resolved", {"detail-reopen"}}};
    // Counting from 10 keeps the suffix at two digits, so the four ids end in 10 to 13 and have
    // the same length. The counter is set back to 10 below to build the same ids again in the same
    // order.
    int n = 10;
    for (const auto& c : cases) {
        const std::string ulid = "01HITEM00000000000000000" + std::to_string(n++);
        server.addItem(fullItem(ulid, {{"status", c.status}, {"title", c.status}}));
    }
    loadEmbedded(700);
    n = 10;
    for (const auto& c : cases) {
        container().router().go("/item/01HITEM00000000000000000" + std::to_string(n++));
        // The title was set to the status, so this wait passes only once the page shows this
        // case's item and not the one before.
        ASSERT_TRUE(textIs("detail-title", c.status));
        for (const char* key : {"detail-acknowledge", "detail-snooze", "detail-reopen"}) {
            // The keys are compared as strings, since comparing two const char pointers would
            // compare addresses and not text.
            const bool wanted = std::find_if(c.shownKeys.begin(), c.shownKeys.end(),
                                             [&](const char* k) { return std::string(k) == key; }) != c.shownKeys.end();
            EXPECT_EQ(shown(key), wanted) << c.status << " " << key;
        }
        // The page must be gone before the next address is opened, so that the buttons checked
        // next cannot be left over from this case.
        container().router().pop();
        ASSERT_TRUE(waitUntil([&] { return !shown("item-page"); }));
    }
}

TEST_F(RadarScreens, AnAddressAloneShowsASpinnerThenTheErrorWithoutActions) {
    signIn();
    // The gate holds the reply back until the spinner has been seen. Without it the 404 could
    // arrive between two polls and the spinner would be missed.
    Gate gate;
    server.http().on("GET", "/api/v1/items/" + kOne, gate.holding(Reply::json(404, {{"message", "No such advisory."}})));
    loadEmbedded(700);
    container().router().go("/item/" + kOne);
    ASSERT_TRUE(waitUntil([&] { return shown("detail-spinner"); }));
    gate.open();
    ASSERT_TRUE(textIs("detail-error", "No such advisory."));
    // There is no row from a list to fall back on here, so after the error the page has no item to
    // show or act on, and both the blocks and the bar stay hidden.
    EXPECT_FALSE(shown("detail-actions"));
    EXPECT_FALSE(shown("detail-list"));
}

TEST_F(RadarScreens, OfflineFromARowShowsTheRowTheLineAndTheBar) {
    signIn();
    server.addItem(fullItem(kOne, {{"status", "open"}}));
    loadEmbedded(700);
    ASSERT_TRUE(waitUntil([&] { return page(0) && page(0)->items()->rowCount() == 1; }));
    // The drop is set up after the list has loaded and covers just this item's address. The loaded
    // row is what the page falls back on, so dropping earlier or more widely would test something
    // else.
    server.http().on("GET", "/api/v1/items/" + kOne, Reply::drop());
    openItem(kOne);
    ASSERT_TRUE(waitUntil([&] { return shown("detail-offline"); }));
    EXPECT_EQ(text("detail-offline"), "Offline: showing the saved summary.");
    EXPECT_EQ(text("detail-title"), "OpenSSL heap overflow");
    EXPECT_TRUE(shown("detail-acknowledge"));
    // These blocks need the full answer, so none of them may appear when the page has just the
    // row.
    for (const char* block : {"detail-ai", "detail-description", "source-0", "news-0", "reference-0"}) {
        EXPECT_FALSE(shown(block)) << block;
    }

    // Acknowledging offline changes nothing and gives the buttons back.
    server.http().on("POST", "/api/v1/items/" + kOne + "/acknowledge", Reply::drop());
    click("detail-acknowledge");
    EXPECT_TRUE(noticeReads("You are offline. Nothing was changed."));
    ASSERT_TRUE(waitUntil([&] { return item("detail-acknowledge")->isEnabled(); }));
}

TEST_F(RadarScreens, KeyboardReachesLinksAndActionsOfTheAdvisory) {
    signIn();
    server.addItem(fullItem(kOne, {{"status", "open"}}));
    prefs.setString(kWhatsNewKey, kWhatsNewVersion);
    // Standalone, where the test can see which links were opened.
    loadStandalone(700);
    // At a width of 700 the home page has its bottom bar; at 1000, as other tests here use, it has
    // a rail.
    ASSERT_TRUE(waitUntil([&] { return shown("home-bottom-bar"); }));
    container().router().go("/item/" + kOne);
    ASSERT_TRUE(textIs("detail-title", "OpenSSL heap overflow"));
    ASSERT_TRUE(tabTo("source-0")) << focusedName().toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(tabTo("news-0")) << focusedName().toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(tabTo("reference-0")) << focusedName().toStdString();
    key(Qt::Key_Return);
    // The exact list proves the order as well as the count: three presses of Return opened three
    // links, one for each, and nothing else.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://nvd.example.org/x", "https://news.example.com/1",
                                                "https://nvd.example.org/CVE-2026-1111"}));
    // The reference that is not a web link is listed, never opened, and Tab passes it by.
    EXPECT_FALSE(tabTo("reference-1", 30));
    ASSERT_TRUE(tabTo("detail-snooze")) << focusedName().toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown("snooze-72"); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("snooze-72"); }));
    // Closing the snooze choices with Escape must not pick one, so no snooze request may have been
    // sent.
    EXPECT_EQ(requests("POST", "/items/" + kOne + "/snooze"), 0u);
    ASSERT_TRUE(tabTo("detail-acknowledge")) << focusedName().toStdString();
    key(Qt::Key_Return);
    EXPECT_TRUE(noticeReads("Acknowledged"));
    EXPECT_EQ(requests("POST", "/items/" + kOne + "/acknowledge"), 1u);
}

// ---- digest ----

TEST_F(RadarScreens, DigestPeriodsQuietStateNewsAndOfflineCopy) {
    signIn();
    // The two answers differ in what makes a period quiet. Daily has a section, but with no items
    // in it, and no news, so it counts as quiet. Any other period has no sections at all but one
    // news entry, and that is enough to lift the quiet state.
    server.http().on("GET", "/api/v1/digest", [](const testkit::RecordedRequest& request) {
        const std::string period = request.param("period").value_or("");
        if (period == "daily") {
            return Reply::json(200, {{"generated_at", "2026-03-05T09:00:00Z"},
                                     {"sections", json::array({{{"level", "critical"}, {"items", json::array()}}})},
                                     {"news", json::array()}});
        }
        return Reply::json(200, {{"generated_at", "2026-03-05T09:00:00Z"},
                                 {"sections", json::array()},
                                 {"news", json::array({{{"title", "Patch Tuesday"}, {"url", "https://n.example/1"},
                                                        {"source", "Wire"}}})}});
    });
    loadEmbedded(1000);
    click("tab-digest");
    // Nothing has chosen a period yet, and just the daily answer is quiet, so this also shows that
    // the page starts on daily.
    ASSERT_TRUE(textIs("digest-quiet-title", "A quiet period"));
    EXPECT_TRUE(text("digest-generated").startsWith("Generated ")) << text("digest-generated").toStdString();

    click("period-weekly");
    ASSERT_TRUE(textIs("digest-news-0-title", "Patch Tuesday"));
    EXPECT_FALSE(shown("digest-quiet"));

    // Offline: the weekly copy was saved, the daily one too; drop the daily copy.
    prefs.remove("radar.cache.digest.daily");
    // From here the server answers no digest request. Daily has no copy left and must show the
    // error, while weekly, saved by the visit above, is shown under a line that says it is
    // offline.
    server.http().on("GET", "/api/v1/digest", Reply::drop());
    click("period-daily");
    ASSERT_TRUE(textIs("digest-error", QString::fromUtf8(kOfflineMessage)));
    click("period-weekly");
    ASSERT_TRUE(waitUntil([&] { return text("digest-generated").startsWith(QString::fromUtf8("Offline \u00b7 Generated ")); }))
        << text("digest-generated").toStdString();
    EXPECT_TRUE(shown("digest-news-0"));
}

// A refresh that fails while a digest or the settings are on screen says so beside what
// stays shown; F5 refreshes those pages as it does the lists.
TEST_F(RadarScreens, AFailedRefreshOverShownValuesIsVisible) {
    signIn();
    loadEmbedded(1000);
    click("tab-digest");
    ASSERT_TRUE(waitUntil([&] { return shown("digest-generated"); }));
    // The failure is put in place after the first load, so there are values on screen to keep. A
    // 500 is an answer, not a lost connection, so the server's own message is expected here and
    // not the offline text.
    server.http().on("GET", "/api/v1/digest", Reply::json(500, {{"message", "The digest is down."}}));
    QTest::keyClick(qml.window(), Qt::Key_F5);
    ASSERT_TRUE(textIs("digest-error", "The digest is down."));
    EXPECT_TRUE(shown("digest-error"));
    EXPECT_TRUE(shown("digest-generated"));

    click("tab-settings");
    ASSERT_TRUE(waitUntil([&] { return shown("quiet-row"); }));
    // Checked before the failing refresh, so that the error seen below must come from that
    // refresh.
    EXPECT_FALSE(shown("settings-error"));
    server.http().on("GET", "/api/v1/settings", Reply::json(500, {{"message", "Settings are down."}}));
    QTest::keyClick(qml.window(), Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return shown("settings-error"); }));
    EXPECT_TRUE(shown("quiet-row"));
}

// Both affected entries name the same asset, and the subtitle must read "web-1" once, not twice.
// The click must also hand the row to the router along with the address, so that the page has
// something to show before the full answer arrives.
TEST_F(RadarScreens, ADigestRowOpensTheAdvisoryWithItsRowAsStandIn) {
    signIn();
    server.addItem(fullItem(kOne, {{"status", "open"}, {"affected", json::array({{{"asset_name", "web-1"}}, {{"asset_name", "web-1"}}})}}));
    loadEmbedded(1000);
    click("tab-digest");
    ASSERT_TRUE(textIs(QString::fromStdString("digest-row-" + kOne + "-subtitle"), "web-1"));
    click(QString::fromStdString("digest-row-" + kOne));
    ASSERT_TRUE(waitUntil([&] { return shown("item-page"); }));
    EXPECT_EQ(container().router().location(), "/item/" + kOne);
    ASSERT_TRUE(container().router().itemExtra());
    ASSERT_TRUE(textIs("detail-title", "OpenSSL heap overflow"));
}

// ---- settings ----

TEST_F(RadarScreens, QuietHoursLimitAndRefusedSave) {
    signIn();
    loadEmbedded(1000);
    click("tab-settings");
    ASSERT_TRUE(waitUntil([&] { return shown("quiet-toggle") && shown("cap-value"); }));
    // Quiet hours start out switched off, so the two time rows are hidden, while the time zone row
    // stays.
    EXPECT_FALSE(shown("quiet-from"));
    EXPECT_FALSE(shown("quiet-to"));
    EXPECT_TRUE(shown("timezone-row"));
    EXPECT_EQ(text("cap-value"), "10");

    click("quiet-toggle");
    ASSERT_TRUE(waitUntil([&] { return shown("quiet-from"); }));
    // Switching quiet hours on fills in 22:00 to 07:00 without asking, and both ends are saved.
    // Once the end has reached the server the start must be there too, so it is read without a
    // wait.
    EXPECT_EQ(text("quiet-from-trailing"), "22:00");
    EXPECT_EQ(text("quiet-to-trailing"), "07:00");
    ASSERT_TRUE(waitUntil([&] { return server.settings()["quiet_end"] == "07:00"; }));
    EXPECT_EQ(server.settings()["quiet_start"], "22:00");

    // The picker: Escape saves nothing; OK saves the picked time.
    const std::size_t puts = requests("PUT", "/settings");
    click("quiet-to");
    ASSERT_TRUE(waitUntil([&] { return shown("timePicker.ok"); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("timePicker.ok"); }));
    // Switching quiet hours on has already sent a save, so the count is compared with the one
    // taken before the picker opened and not with zero.
    EXPECT_EQ(requests("PUT", "/settings"), puts);
    click("quiet-to");
    ASSERT_TRUE(waitUntil([&] { return shown("timePicker.ok"); }));
    // The wheels are set by index. Index 6 of the hours is 06 and index 5 of the minutes is 05, so
    // the minutes go in steps of one and the saved text pads both with a zero: "06:05".
    item("timePicker.hours")->setProperty("currentIndex", 6);
    item("timePicker.minutes")->setProperty("currentIndex", 5);
    click("timePicker.ok");
    ASSERT_TRUE(waitUntil([&] { return server.settings()["quiet_end"] == "06:05"; }));
    ASSERT_TRUE(textIs("quiet-to-trailing", "06:05"));
    ASSERT_TRUE(waitUntil([&] { return !shown("timePicker.ok"); }));

    click("quiet-toggle");
    ASSERT_TRUE(waitUntil([&] { return !shown("quiet-from"); }));
    // Switching off clears both ends to null on the server; the picked 06:05 is not kept there.
    ASSERT_TRUE(waitUntil([&] { return server.settings()["quiet_start"].is_null() && server.settings()["quiet_end"].is_null(); }));

    // Two quick taps end on the server's last answer.
    click("cap-plus");
    click("cap-plus");
    // The limit starts at 10. If the second tap had counted from 10 as well it would send 11, so
    // 12 shows that it builds on the first tap even when the answers are still on their way.
    ASSERT_TRUE(waitUntil([&] { return server.settings()["daily_cap"] == 12; }));
    ASSERT_TRUE(textIs("cap-value", "12"));

    // From here each save is refused. The value must end on 12, the last one the server accepted,
    // and the notice must carry the server's reason.
    server.http().on("PUT", "/api/v1/settings", Reply::json(422, {{"message", "Limit is locked."}}));
    click("cap-minus");
    EXPECT_TRUE(noticeReads("Not saved. Limit is locked."));
    EXPECT_TRUE(textIs("cap-value", "12"));
}

TEST_F(RadarScreens, LimitsAtTheEdgesEnableOnlyTheWayBack) {
    signIn();
    struct Case {
        int cap;
        bool minus;
        bool plus;
    };
    // The limits are 1 and 100, and 99 is just inside. A stored 150 lies beyond the upper limit:
    // it is shown as it is, with only the way down enabled. It must stay the last case, because
    // the tap after the loop starts from it.
    const Case cases[] = {{1, false, true}, {100, true, false}, {99, true, true}, {150, true, false}};
    loadEmbedded(1000);
    for (const auto& c : cases) {
        server.http().on("GET", "/api/v1/settings",
                         Reply::json(200, {{"data", {{"quiet_start", nullptr}, {"quiet_end", nullptr},
                                                     {"timezone", "UTC"}, {"daily_cap", c.cap}}}}));
        // Leaving the tab and coming back makes the page load the settings again. Neighbouring
        // cases have different limits, so the wait for the text cannot pass on the old value.
        click("tab-needs-action");
        click("tab-settings");
        ASSERT_TRUE(textIs("cap-value", QString::number(c.cap)));
        EXPECT_EQ(item("cap-minus")->isEnabled(), c.minus) << c.cap;
        EXPECT_EQ(item("cap-plus")->isEnabled(), c.plus) << c.cap;
    }
    click("cap-minus");
    ASSERT_TRUE(waitUntil([&] { return !server.http().requests("PUT", "/api/v1/settings").empty(); }));
    // One step down from 150 gives 149; the value is not pulled to 100 first.
    EXPECT_EQ(server.http().requests("PUT", "/api/v1/settings").back().json().value("daily_cap", 0), 149);
}

TEST_F(RadarScreens, SourcesAndTheEmbeddedAccount) {
    signIn();
    // Three rows for three cases: a source with no last run, one with a run and an error, whose
    // subtitle joins both, and one with an unknown status, which must read as "Error" and not show
    // the raw word.
    server.setSources(json::array({{{"name", "NVD"}, {"status", "ok"}},
                                   {{"name", "GHSA"}, {"status", "needs_key"}, {"last_run_at", "2026-03-05T08:00:00Z"},
                                    {"last_error", "No API key"}},
                                   {{"name", "Odd"}, {"status", "melted"}}}));
    loadEmbedded(1000);
    click("tab-settings");
    ASSERT_TRUE(textIs("source-row-0-subtitle", "Never run"));
    EXPECT_TRUE(text("source-row-1-subtitle").startsWith("Ran ")) << text("source-row-1-subtitle").toStdString();
    EXPECT_TRUE(text("source-row-1-subtitle").endsWith(QString::fromUtf8(" \u00b7 No API key")));
    EXPECT_EQ(text("source-row-1-trailing"), "Needs API key");
    EXPECT_EQ(text("source-row-2-trailing"), "Error");
    EXPECT_EQ(text("push-status"), "Alerts go to your phone (the Zavrik Radar app or ntfy), not to this PC.");
    // Inside the pane the account row shows who is signed in but offers no sign-out; that button
    // belongs to the standalone root.
    EXPECT_FALSE(shown("sign-out"));
    EXPECT_EQ(text("account-user-title"), "Sam Doe");

    server.setSources(json::array());
    click("tab-needs-action");
    click("tab-settings");
    ASSERT_TRUE(waitUntil([&] { return shown("sources-empty"); }));
    EXPECT_EQ(text("sources-empty-title"), "No sources configured");
}

TEST_F(RadarScreens, StandaloneSettingsSignOutAsksFirstAndSpaceTogglesQuietHours) {
    signIn();
    prefs.setString(kWhatsNewKey, kWhatsNewVersion);
    loadStandalone(1000);
    click("tab-settings");
    ASSERT_TRUE(waitUntil([&] { return shown("sign-out"); }));
    EXPECT_EQ(text("push-status"), "Push alerts are not set up in this build. Critical alerts still reach you through "
                                   "the server's ntfy fallback if it is configured.");
    // The question is dismissed twice, once with Escape and once with its cancel button, and the
    // session must survive both.
    click("sign-out");
    ASSERT_TRUE(waitUntil([&] { return shown("sign-out-cancel"); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("sign-out-cancel"); }));
    click("sign-out");
    click("sign-out-cancel");
    ASSERT_TRUE(waitUntil([&] { return !shown("sign-out-cancel"); }));
    EXPECT_EQ(container().auth().status(), AuthStatus::signedIn);

    // Focus is set directly, since Space goes to the item that has it. This has to come before the
    // real sign-out below, while the save can still reach the server with a session.
    item("quiet-toggle")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return server.settings()["quiet_start"] == "22:00"; }));

    click("sign-out");
    click("sign-out-confirm");
    ASSERT_TRUE(waitUntil([&] { return shown("login-screen"); }));
    EXPECT_EQ(container().auth().status(), AuthStatus::signedOut);
}

// ---- standalone sign-in ----

TEST_F(RadarScreens, SignInMessagesAndNoAccess) {
    // signIn() is left out here, so the standalone root comes up on its sign-in page.
    loadStandalone(1000);
    ASSERT_TRUE(waitUntil([&] { return shown("login-field"); }));
    // The fixed part of the line is 34 characters long, with its last space. What follows is the
    // address, which must be shown without its scheme.
    EXPECT_EQ(text("forgot-line").left(34), "Forgot your password? Reset it at ");
    EXPECT_FALSE(text("forgot-line").contains("://"));

    // With both fields empty the page refuses by itself, so no login request may reach the server.
    click("sign-in");
    ASSERT_TRUE(textIs("auth-error", "Enter your email or username and your password."));
    EXPECT_EQ(requests("POST", "/auth/login"), 0u);

    // The spaces around the login must be gone from the request checked further down. The password
    // gets no such trimming, which the next test proves.
    item("login-field")->setProperty("text", "  sam@example.com ");
    item("password-field")->setProperty("text", "wrong");
    // Both fields still say what they hold once typed into.
    EXPECT_TRUE(shown("login-label"));
    EXPECT_EQ(text("login-label"), "Email or username");
    EXPECT_TRUE(shown("password-label"));
    EXPECT_EQ(text("password-label"), "Password");
    EXPECT_EQ(item("password-toggle-icon")->property("name").toString(), "eye");
    click("password-toggle");
    ASSERT_TRUE(waitUntil([&] { return item("password-toggle-icon")->property("name").toString() == "eye-slash"; }));
    EXPECT_TRUE(item("password-toggle-icon")->property("valid").toBool());
    click("password-toggle");
    click("sign-in");
    ASSERT_TRUE(textIs("auth-error", "Those details did not match a Zavrik ID account."));

    server.http().on("POST", "/api/v1/auth/login", Reply::drop());
    click("sign-in");
    ASSERT_TRUE(textIs("auth-error", "No connection. Try again when you are online."));

    server.http().on("POST", "/api/v1/auth/login",
                     Reply::json(400, {{"message", "Bad."}, {"errors", {{"login", {"Use your email."}}}}}));
    click("sign-in");
    // The error for the field wins over the general message "Bad." in the same answer.
    ASSERT_TRUE(textIs("auth-error", "Use your email."));

    // Enter in the password field signs in; while it runs another Enter does nothing.
    Gate gate;
    server.http().on("POST", "/api/v1/auth/login",
                     gate.holding(Reply::json(403, {{"message", "No access."}, {"error", "no_access"}})));
    const std::size_t before = requests("POST", "/auth/login");
    item("password-field")->forceActiveFocus();
    key(Qt::Key_Return);
    // The second Enter is pressed after this wait, so the first request is known to be running and
    // held by the gate. Pressed earlier, it could not show that a busy page ignores it.
    ASSERT_TRUE(waitUntil([&] { return !item("sign-in")->isEnabled() && shown("sign-in-busy"); }));
    key(Qt::Key_Return);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return shown("no-access-screen"); }));
    // Earlier attempts in this test also reached the server, hence the count relative to the one
    // taken before. One more, not two, means that the second Enter sent nothing.
    EXPECT_EQ(requests("POST", "/auth/login"), before + 1);
    const json sent = server.http().requests("POST", "/api/v1/auth/login").back().json();
    EXPECT_EQ(sent.value("login", ""), "sam@example.com");
    EXPECT_EQ(sent.value("password", ""), "wrong");
    EXPECT_EQ(text("auth-title"), "This app is for the Zavrik admin only.");

    click("use-another-account");
    ASSERT_TRUE(waitUntil([&] { return shown("login-field"); }));
    // Going back must start afresh: the details of the refused account and the last error are all
    // cleared.
    EXPECT_EQ(text("login-field"), "");
    EXPECT_EQ(text("password-field"), "");
    EXPECT_FALSE(shown("auth-error"));
}

TEST_F(RadarScreens, PasswordIsSentAsTypedAndTheFeedFollows) {
    // The password has a space at each end. If either were trimmed, the login would be refused and
    // the home page would not come up.
    server.setAccount("sam@example.com", " pw ", {{"ulid", "01HUSER0000000000000000000"}, {"name", "Sam"}});
    prefs.setString(kWhatsNewKey, kWhatsNewVersion);
    loadStandalone(1000);
    ASSERT_TRUE(waitUntil([&] { return shown("login-field"); }));
    item("login-field")->setProperty("text", "sam@example.com");
    item("password-field")->setProperty("text", " pw ");
    click("sign-in");
    ASSERT_TRUE(waitUntil([&] { return shown("home-rail"); }));
    EXPECT_FALSE(shown("login-screen"));
}

// ---- what's new ----

TEST_F(RadarScreens, WhatsNewGreetsOncePerVersion) {
    signIn();
    loadStandalone(1000);
    ASSERT_TRUE(textIs("whats-new-title", "Welcome to Radar"));
    // Points are numbered from 0, so index 6 present and 7 absent means seven points for a first
    // visit.
    EXPECT_TRUE(item("whats-new-point-6"));
    EXPECT_FALSE(item("whats-new-point-7"));
    // The version is stored while the page is still open, so a user who quits without closing it
    // is not greeted again.
    EXPECT_EQ(prefs.getString(kWhatsNewKey), std::optional<std::string>("1.1.0"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("whats-new-ok"); }));
}

TEST_F(RadarScreens, WhatsNewForAReturningUserAndNeverEmbedded) {
    signIn();
    // An older stored version marks a returning user, who gets the other title and three points, 0
    // to 2, in place of the seven.
    prefs.setString(kWhatsNewKey, "1.0.0");
    loadStandalone(1000);
    ASSERT_TRUE(textIs("whats-new-title", "What's new in Radar"));
    EXPECT_TRUE(item("whats-new-point-2"));
    EXPECT_FALSE(item("whats-new-point-3"));
    click("whats-new-ok");
    ASSERT_TRUE(waitUntil([&] { return !shown("whats-new-ok"); }));
    EXPECT_EQ(prefs.getString(kWhatsNewKey), std::optional<std::string>("1.1.0"));
}

TEST_F(RadarScreens, TheEmbeddedPaneNeverGreets) {
    signIn();
    loadEmbedded(1000);
    ASSERT_TRUE(waitUntil([&] { return shown("home-rail"); }));
    // Runs what is still queued, so a greeting that opens a moment after the rail would be caught
    // by the checks below.
    testkit::drainEvents();
    EXPECT_FALSE(shown("whats-new-ok"));
    // The pane stores its own keys with the prefix "radar.", so both spellings are checked; a
    // stored version under either would mean that the pane had counted as a greeting.
    EXPECT_FALSE(prefs.containsKey(kWhatsNewKey));
    EXPECT_FALSE(prefs.containsKey(std::string("radar.") + kWhatsNewKey));
}

}  // namespace
