// The Focus section end to end: the real window over a real hub, the fake blocking service
// on the pipe stand-in and the fake focus cloud, driven offscreen by the pages' keys.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QUrl>
#include <QtGui/QWheelEvent>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/focus/cloud_focus_backend.h"
#include "hub/focus/qml/focus_frame_model.h"
#include "hub/focus/qml/focus_schedules_model.h"
#include "hub/src/ui/qml/shell_model.h"
#include "hub/tests/focus_pages_fixture.h"
#include "hub/tests/workspace_fixture.h"
#include "platform/pipe/unix_socket_transport.h"
#include "testkit/fake_focus_cloud.h"
#include "testkit/fake_focus_service.h"
#include "testkit/temp_dir.h"
#include "testkit/scoped_tz.h"

namespace {

}  // namespace

// Covers the time before the mode is known. The service accepts the probe but never answers, so
// the controller stays in checking for as long as the test needs.
TEST_F(FocusPages, WhileTheServiceIsProbedThePageAreaIsEmptyButTheSidebarWorks) {
    openSignedIn();
    auto& s = standardService();
    // Silenced before reset() and before the section opens, so the probe that follows has no
    // earlier answer to pick up.
    s.on("status.get", ServiceReply::silent());
    hub->focus().reset();
    ctrl(Qt::Key_3);
    ASSERT_TRUE(shown("focus.app"));
    // A connection proves that the probe is really under way and waiting, so the checks below do
    // not run ahead of it.
    ASSERT_TRUE(testkit::waitUntil([&] { return s.accepted() >= 1; }));
    EXPECT_EQ(hub->focus().mode(), focus::FocusMode::checking);
    EXPECT_EQ(textOf("focus.state"), "");
    EXPECT_EQ(item("focus.pageArea")->property("item").value<QObject*>(), nullptr);
    // The choice of page is kept in the frame's model even while nothing can be shown, and it
    // decides which page appears once the mode is settled.
    click("focus.nav.history");
    EXPECT_EQ(frame()->page(), "history");
    EXPECT_EQ(item("focus.pageArea")->property("item").value<QObject*>(), nullptr);
    // The hanging probe ends with the service.
    service.reset();
    // Losing the service settles the mode as cloud, and the page chosen during the probe comes up
    // in its cloud form.
    ASSERT_TRUE(testkit::waitUntil([&] { return hub->focus().mode() == focus::FocusMode::cloud; }));
    EXPECT_TRUE(testkit::waitUntil([&] { return shown("focus.historyAbsent"); }))
        << "content " << frame()->content().toStdString() << " page " << frame()->page().toStdString();
}

// No service is started, so the numbers come from the cloud's rows. The second schedule is
// disabled and must not be counted, which leaves exactly one list, one site and one schedule on.
TEST_F(FocusPages, WithoutTheServiceHomeInvitesToInstallAndSumsUpTheCloud) {
    cloud->putRow("blocklists", {{"ulid", "c1"}, {"name", "Social"}, {"sort_order", 0}, {"deleted_at", nullptr}});
    cloud->putRow("blocklist_items", {{"ulid", "ci1"}, {"blocklist_ulid", "c1"}, {"pattern", "a.example"}, {"kind", "domain"}, {"deleted_at", nullptr}});
    cloud->putRow("schedules", {{"ulid", "cs1"}, {"name", "Work"}, {"enabled", true}, {"deleted_at", nullptr}});
    cloud->putRow("schedules", {{"ulid", "cs2"}, {"name", "Off"}, {"enabled", false}, {"deleted_at", nullptr}});
    openSignedIn();
    openFocus();

    EXPECT_EQ(textOf("focus.state"), "Blocking is off on this PC");
    EXPECT_TRUE(shown("focus.install"));
    EXPECT_FALSE(shown("focus.quick"));
    EXPECT_FALSE(shown("focus.reloadNote"));
    EXPECT_FALSE(shown("focus.sync"));
    EXPECT_FALSE(shown("focus.blocked"));
    // Exactly one of each: singular labels.
    EXPECT_EQ(textOf("focus.summary.lists.number"), "1");
    EXPECT_EQ(textOf("focus.summary.lists.label"), "block list");
    EXPECT_EQ(textOf("focus.summary.sites.number"), "1");
    EXPECT_EQ(textOf("focus.summary.sites.label"), "site");
    EXPECT_EQ(textOf("focus.summary.schedules.number"), "1");
    EXPECT_EQ(textOf("focus.summary.schedules.label"), "schedule on");

    // Two lists and no schedule on: plural labels for 2 and 0.
    cloud->putRow("blocklists", {{"ulid", "c2"}, {"name", "News"}, {"sort_order", 1}, {"deleted_at", nullptr}});
    // Putting a row under a ulid that exists replaces it, so no schedule is on now: the label for
    // 0 is plural, like the one for 2.
    cloud->putRow("schedules", {{"ulid", "cs1"}, {"name", "Work"}, {"enabled", false}, {"deleted_at", nullptr}});
    // Runs the refresh to its end, so the texts can be compared without waiting.
    testkit::runTask(hub->focus().refresh());
    EXPECT_EQ(textOf("focus.summary.lists.label"), "block lists");
    EXPECT_EQ(textOf("focus.summary.sites.label"), "site");
    EXPECT_EQ(textOf("focus.summary.schedules.number"), "0");
    EXPECT_EQ(textOf("focus.summary.schedules.label"), "schedules on");

    // The download page in the browser; "Learn more" opens Help on the install topic.
    std::vector<QUrl> opened;
    // Takes the place of the browser and keeps the address, so the click can be checked without
    // anything opening.
    frame()->setUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    click("focus.download");
    ASSERT_EQ(opened.size(), 1u);
    // Compared with the configured address, so the button has to follow the configuration.
    EXPECT_EQ(opened[0].toString().toStdString(), config().focusDownloadUrl());
    EXPECT_TRUE(opened[0].toString().endsWith("/download"));
    click("focus.learnMore");
    // The link leaves the Focus section, and that is also why the poll has to stop below.
    EXPECT_EQ(shell()->sectionName(), "help");
    EXPECT_EQ(shell()->helpTopic(), "focus-install");
    EXPECT_TRUE(testkit::waitUntil([&] { return !hub->focus().isPolling(); })) << "leaving the section stops the poll";
}

TEST_F(FocusPages, CloudWithFocusNeedingItsPasswordShowsTheReconnectCardOnEveryPage) {
    openSignedIn();
    // Marked after the sign-in and before the section opens: the hub as a whole stays signed in,
    // and only Focus lacks its password.
    hub->session().markNeedsSignIn(HubApp::focus);
    openFocus();
    // The card takes the place of the install invitation on each page, because without a session
    // the cloud's content cannot be read.
    for (const char* page : {"home", "lists", "schedules", "history", "account"}) {
        click(QStringLiteral("focus.nav.") + page);
        EXPECT_EQ(frame()->page(), page);
        EXPECT_TRUE(shown("focus.reconnect")) << page;
        EXPECT_FALSE(shown("focus.install")) << page;
    }
    click("focus.reconnect.reconnect");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("password.field"); }));
    EXPECT_EQ(textOf("password.title"), "Reconnect Focus");
    // Giving up the prompt changes nothing about the missing password, so the card has to be there
    // afterwards.
    key(Qt::Key_Escape);
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("password.field"); }));
    EXPECT_TRUE(shown("focus.reconnect"));
}

// The service holds an account of its own, and replacing it must be a deliberate act. The test
// therefore goes through the prompt twice: once cancelled, once confirmed.
TEST_F(FocusPages, AServiceOfAnotherAccountIsSwitchedOnlyThroughThePrompt) {
    openSignedIn();
    auto& s = standardService();
    // Signed in but without an email: the account cannot be matched to the workspace user and is
    // treated as another one.
    s.on("account.status", ServiceReply::ok({{"signed_in", true}}));
    s.on("account.set_session", ServiceReply::okWithoutData());
    openFocus();
    ASSERT_TRUE(shown("focus.otherAccount"));
    EXPECT_TRUE(textOf("focus.otherAccount.title").endsWith("another account")) << textOf("focus.otherAccount.title").toStdString();
    EXPECT_EQ(textOf("focus.otherAccount.title"), "Zavrik Focus on this PC is signed in as another account");
    EXPECT_FALSE(shown("focus.quick"));
    // Signing in to the workspace has already made logins, so the cancelled prompt is measured
    // against this count and not against zero.
    const auto logins = server(HubApp::focus).requests(session_test::Endpoint::login).size();

    // Cancel (Escape) sends nothing.
    click("focus.otherAccount.use");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("password.field"); }));
    EXPECT_EQ(textOf("password.title"), "Use my account here");
    EXPECT_EQ(textOf("password.message"), "Zavrik Focus on this PC will switch to ana.lima@example.com. Enter your password.");
    EXPECT_EQ(textOf("password.submit"), "Switch");
    key(Qt::Key_Escape);
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("password.field"); }));
    // Lets queued work run first, so that a request sent by mistake would be on record when the
    // next line looks.
    testkit::drainEvents();
    EXPECT_TRUE(sent("account.set_session").empty());
    EXPECT_EQ(server(HubApp::focus).requests(session_test::Endpoint::login).size(), logins);

    // Switch hands the service a session of this account, once.
    click("focus.otherAccount.use");
    // Keys go to the item that has the focus, so the field must hold it before the password is
    // typed.
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("password.field") && item("password.field")->hasActiveFocus(); }));
    type(QString::fromStdString(session_test::kPassword));
    click("password.submit");
    ASSERT_TRUE(testkit::waitUntil([&] { return !sent("account.set_session").empty(); }));
    // Only now does the service report this account; earlier, the poll would take the banner away
    // before the prompt answers.
    s.on("account.status", ServiceReply::ok({{"signed_in", true}, {"email", kEmail}}));
    // The quick start appears only after a poll has read the new account status, hence the wait.
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.quick"); }));
    // The polls in between must not repeat the handover.
    ASSERT_EQ(sent("account.set_session").size(), 1u);
    EXPECT_EQ(sent("account.set_session")[0].value("email", ""), kEmail);
}

// A service with no account differs from one with another account: it gets its own card and its
// own wording in the same password prompt, and the sidebar still shows the normal idle state.
TEST_F(FocusPages, AServiceThatIsNotSignedInOffersToConnect) {
    openSignedIn();
    auto& s = standardService();
    s.on("account.status", ServiceReply::ok({{"signed_in", false}}));
    openFocus();
    ASSERT_TRUE(shown("focus.connect"));
    EXPECT_EQ(textOf("focus.connect.title"), "Connect Zavrik Focus to your account");
    EXPECT_EQ(textOf("focus.state"), "Free");
    click("focus.connect.action");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("password.field"); }));
    EXPECT_EQ(textOf("password.title"), "Connect Zavrik Focus");
    EXPECT_EQ(textOf("password.message"), "Enter the password for ana.lima@example.com.");
    EXPECT_EQ(textOf("password.submit"), "Connect");
    // Leaves by the button, where the test of the other account leaves by Escape; both ways must
    // send nothing.
    click("password.cancel");
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("password.field"); }));
    EXPECT_TRUE(sent("account.set_session").empty());
}

// Follows one session from the form to the running display: the choices become one request, the
// reload brings the new status, and the countdown then runs on the test's own clock.
TEST_F(FocusPages, AQuickStartSendsTheChosenListsAndShowsTheCountdown) {
    openSignedIn();
    auto& s = standardService();
    // Replaces the standard status, because the note about reloading sites appears only without
    // the browser extension.
    s.on("status.get", ServiceReply::ok({{"state", "idle"}, {"extension_connected", false}}));
    s.on("session.start", ServiceReply::okWithoutData());
    openFocus();
    ASSERT_TRUE(shown("focus.quick"));
    EXPECT_EQ(textOf("focus.state"), "Free");
    EXPECT_TRUE(item("focus.duration.25")->property("selected").toBool());
    EXPECT_EQ(textOf("focus.duration.90"), "1 h 30 min");
    EXPECT_EQ(textOf("focus.list.l1"), "Social · 2");
    EXPECT_TRUE(item("focus.list.l1")->property("selected").toBool()) << "every list at first";
    EXPECT_TRUE(item("focus.list.l2")->property("selected").toBool());

    // Typing deselects the chips; a chip empties the field.
    typeInto("focus.customMinutes", "4a5");
    EXPECT_EQ(textOf("focus.customMinutes"), "45") << "digits only";
    EXPECT_FALSE(item("focus.duration.25")->property("selected").toBool());
    // The chips and the field exclude each other: choosing a chip empties the text, so there is
    // never a question which of the two is sent.
    click("focus.duration.25");
    EXPECT_EQ(textOf("focus.customMinutes"), "");
    EXPECT_TRUE(item("focus.duration.25")->property("selected").toBool());

    click("focus.list.l2");
    EXPECT_FALSE(item("focus.list.l2")->property("selected").toBool());
    click("focus.start");
    // The status that the reload after the start reads.
    focusing({session("s1", now, now + 25min, false, {"l1"})},
             {{"ends_at", at(now + 25min)}, {"applied_hosts", 2}, {"extension_connected", false}});
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.active"); }));
    ASSERT_EQ(sent("session.start").size(), 1u);
    // Compares the whole params object, so a missing, extra or wrongly typed member fails. List l2
    // was switched off above and is left out.
    EXPECT_EQ(sent("session.start")[0], json({{"minutes", 25}, {"blocklist_ids", {"l1"}}, {"strict", false}}));

    // The test's clock stands still at 15:00, so the countdown shows the full 25 minutes however
    // long the window took.
    EXPECT_EQ(textOf("focus.remaining"), "25:00");
    EXPECT_EQ(textOf("focus.until"), "until 3:25 PM");
    // The number of sites is applied_hosts from the status, and the name comes from the session's
    // list ids.
    EXPECT_EQ(textOf("focus.detail"), "Blocking 2 sites · Social");
    EXPECT_EQ(textOf("focus.state"), "Focusing until 3:25 PM");
    EXPECT_TRUE(shown("focus.state.dot"));
    EXPECT_EQ(textOf("focus.blocked"), "2 sites blocked");
    EXPECT_TRUE(shown("focus.stop"));
    EXPECT_FALSE(shown("focus.strictNote"));

    // A new session without the browser extension: the reload note until Dismiss.
    ASSERT_TRUE(shown("focus.reloadNote"));
    EXPECT_EQ(textOf("focus.reloadNote.text"), "Sites already open may need a reload.");
    click("focus.reloadNote.dismiss");
    EXPECT_TRUE(testkit::waitUntil([&] { return !shown("focus.reloadNote"); }));

    // The countdown follows the clock on the controller's tick.
    now += 4min + 55s;
    ASSERT_TRUE(testkit::waitUntil([&] { return textOf("focus.remaining") == "20:05"; }));
    EXPECT_NEAR(item("focus.ring")->property("progress").toDouble(), 295.0 / 1500.0, 1e-6);
}

// Stopping is decided for each session, while the strict note depends on the status as a whole;
// the later part of the test pulls these two apart.
TEST_F(FocusPages, OneStopEndsEveryStoppableSessionInOrderAndAStrictStatusHidesIt) {
    openSignedIn();
    auto& s = standardService();
    s.on("session.stop", ServiceReply::okWithoutData());
    // The first two can be stopped and the third is strict. The list l1 is in two sessions, and
    // "gone" belongs to no list, which tests how the names are gathered.
    focusing({session("s1", now - 5min, now + 20min, false, {"l1", "gone"}),
              session("s2", now - 1min, now + 50min, false, {"l2", "l1"}),
              session("s3", now - 1min, now + 10min, true)});
    openFocus();
    ASSERT_TRUE(shown("focus.active"));
    EXPECT_EQ(textOf("focus.detail"), "Social, News") << "unknown ids are left out, each name once";
    EXPECT_EQ(textOf("focus.until"), "until 3:20 PM") << "the first running session's end";
    // This status has no ends_at of its own, so the sidebar names no time, although the card can
    // take one from the first session.
    EXPECT_EQ(textOf("focus.state"), "Focusing");
    EXPECT_FALSE(shown("focus.blocked")) << "no count line for 0 sites";
    ASSERT_TRUE(shown("focus.stop"));
    click("focus.stop");
    // Two, not three: the strict session is never asked to stop.
    ASSERT_TRUE(testkit::waitUntil([&] { return sent("session.stop").size() == 2; }));
    EXPECT_EQ(sent("session.stop")[0], json({{"session_id", "s1"}}));
    EXPECT_EQ(sent("session.stop")[1], json({{"session_id", "s2"}}));
    // Each stop went out after the reload that followed the one before.
    std::vector<std::string> order;
    // Keeps only the stops and the list requests. A reload asks for the lists, so blocklist.list
    // stands for a reload in this sequence.
    for (const auto& request : service->requests()) {
        const std::string method = request.value("method", "");
        if (method == "session.stop" || method == "blocklist.list") order.push_back(method);
    }
    const auto first = std::find(order.begin(), order.end(), "session.stop");
    // The search below starts one past the first stop, which is valid only if there is one.
    ASSERT_NE(first, order.end());
    EXPECT_NE(std::find(first + 1, order.end(), "blocklist.list"), order.end());

    // A strict status: no button, the note instead.
    focusing({session("s1", now - 5min, now + 20min)}, {{"strict", true}, {"ends_at", at(now + 20min)}});
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.strictNote"); }));
    EXPECT_FALSE(shown("focus.stop"));
    EXPECT_EQ(textOf("focus.strictNote.text"), "Strict: this session ends on its own.");

    // Not strict, but every running session is: neither.
    focusing({session("s3", now - 1min, now + 10min, true)});
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("focus.strictNote"); }));
    EXPECT_FALSE(shown("focus.stop"));

    // Focusing with no running session and no end: 0:00 until now, a full ring.
    focusing({});
    ASSERT_TRUE(testkit::waitUntil([&] { return textOf("focus.remaining") == "0:00"; }));
    EXPECT_EQ(textOf("focus.until"), "until 3:00 PM");
    EXPECT_DOUBLE_EQ(item("focus.ring")->property("progress").toDouble(), 1.0);
}

// The accepted range is 1 to 1440 minutes. The values tried are 0, one above the limit and one far
// above, then the limit itself.
TEST_F(FocusPages, CustomMinutesAreCheckedBeforeAnythingIsSent) {
    openSignedIn();
    auto& s = standardService();
    s.on("session.start", ServiceReply::okWithoutData());
    openFocus();
    for (const char* bad : {"0", "1441", "9999"}) {
        SCOPED_TRACE(bad);
        // A refused value stays in the field, so it has to be removed before the next one is
        // typed.
        clearField("focus.customMinutes");
        type(bad);
        click("focus.start");
        EXPECT_TRUE(toastSays(std::string(bad) == "0" ? "Enter how many minutes." : "A session can last up to 24 hours."));
        // Looks only after the notice is up, when the press has been dealt with.
        EXPECT_TRUE(sent("session.start").empty());
    }
    clearField("focus.customMinutes");
    type("1440");
    click("focus.start");
    ASSERT_TRUE(testkit::waitUntil([&] { return sent("session.start").size() == 1; }));
    EXPECT_EQ(sent("session.start")[0]["minutes"], 1440);
    // No chip was touched, and every list is chosen at first.
    EXPECT_EQ(sent("session.start")[0]["blocklist_ids"], json({"l1", "l2"}));

    // A refusal becomes a short notice, and Start is usable again.
    s.on("session.start", ServiceReply::refuse("STRICT_LOCKED", "locked"));
    // The start before this one may still be finishing, and a press on a disabled button would be
    // lost.
    ASSERT_TRUE(testkit::waitUntil([&] { return item("focus.start")->isEnabled(); }));
    click("focus.start");
    // This error code has a text of its own; the service's word "locked" is not shown.
    EXPECT_TRUE(toastSays("A strict session is running. It ends on its own."));
    EXPECT_TRUE(testkit::waitUntil([&] { return item("focus.start")->isEnabled(); }));
}

// With no lists there is nothing to block, so the form stays visible with an explanation and Start
// is off.
TEST_F(FocusPages, WithoutListsStartIsOffAndRefreshErrorsShowUnderTheCard) {
    openSignedIn();
    auto& s = standardService(json::array());
    openFocus();
    ASSERT_TRUE(shown("focus.quick"));
    EXPECT_TRUE(shown("focus.noLists"));
    EXPECT_EQ(textOf("focus.noLists"), "No block lists yet. Make one or add a preset in Blocklists.");
    EXPECT_FALSE(item("focus.start")->isEnabled());
    EXPECT_FALSE(shown("focus.error"));

    // An INTERNAL refusal is shown in the service's own words, unlike STRICT_LOCKED. The failure
    // ends up on the page, and the refresh still runs to its end.
    s.on("blocklist.list", ServiceReply::refuse("INTERNAL", "The list store is locked."));
    testkit::runTask(hub->focus().refresh());
    ASSERT_TRUE(shown("focus.error"));
    EXPECT_EQ(textOf("focus.error"), "The list store is locked.");
}

// The poll belongs to the open section: it must end when another section is shown and start again
// on return, or the service would be asked for a page that nobody sees.
TEST_F(FocusPages, LeavingTheSectionStopsThePollAndComingBackStartsAtHome) {
    openSignedIn();
    standardService();
    openFocus();
    EXPECT_TRUE(hub->focus().isPolling());
    click("focus.nav.account");
    EXPECT_TRUE(shown("focus.accountPage"));
    ctrl(Qt::Key_1);
    EXPECT_FALSE(shown("focus.app"));
    // The stop is noticed shortly after the section is left, so it is waited for; the count taken
    // next then stands still.
    EXPECT_TRUE(testkit::waitUntil([&] { return !hub->focus().isPolling(); }));
    const auto probes = sent("status.get").size();
    ctrl(Qt::Key_3);
    EXPECT_TRUE(hub->focus().isPolling());
    // The section was left on the account page, and the choice is not kept.
    EXPECT_EQ(frame()->page(), "home");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.quick"); }));
    // The entry refreshed again, and the poll keeps asking.
    EXPECT_TRUE(testkit::waitUntil([&] { return sent("status.get").size() >= probes + 3; }));
}

// Begins without the service, because history has a page of its own for that case, and then starts
// the service under the same window.
TEST_F(FocusPages, HistoryListsSessionsWithTheirOutcomesAndBarsOfTheMostBlockedSites) {
    openSignedIn();
    openFocus();
    click("focus.nav.history");
    ASSERT_TRUE(shown("focus.historyAbsent"));
    EXPECT_EQ(textOf("focus.historyAbsent.title"), "History lives on your PC");
    EXPECT_FALSE(shown("focus.historyTitle"));

    auto& s = standardService();
    // One session for each outcome. The first has no ended_at and an end still ahead, the second
    // comes from a schedule and is strict, and the fifth has a reason that the page does not know.
    json sessions = json::array({
        {{"id", "h1"}, {"source", "quick"}, {"started_at", at(now - 10min)}, {"ends_at", at(now + 15min)}},
        {{"id", "h2"}, {"source", "schedule"}, {"strict", true}, {"started_at", at(now - 3h)}, {"ends_at", at(now - 2h)}, {"ended_at", at(now - 2h)}},
        {{"id", "h3"}, {"started_at", at(now - 5h)}, {"ends_at", at(now - 4h)}, {"ended_at", at(now - 4h - 30min)}, {"end_reason", "stopped"}},
        {{"id", "h4"}, {"started_at", at(now - 6h)}, {"ends_at", at(now - 5h)}, {"ended_at", at(now - 5h)}, {"end_reason", "crashed"}},
        {{"id", "h5"}, {"started_at", at(now - 8h)}, {"ends_at", at(now - 7h)}, {"ended_at", at(now - 7h)}, {"end_reason", "power"}},
    });
    s.on("history.list", ServiceReply::ok({{"sessions", sessions}}));
    s.on("block.top", ServiceReply::ok({{"top", {{{"domain", "video.example"}, {"count", 40}},
                                               {{"domain", "news.example"}, {"count", 10}},
                                               {{"domain", "quiet.example"}, {"count", 0}}}}}));
    // This refresh finds the newly started service and switches the mode; only afterwards can the
    // page ask for its history.
    testkit::runTask(hub->focus().refresh());
    // A fresh page loads again.
    click("focus.nav.home");
    click("focus.nav.history");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.history"); }));
    // Opening the page costs one request, whatever the poll does beside it.
    EXPECT_EQ(sent("history.list").size(), 1u);

    const struct {
        const char* id;
        const char* outcome;
        const char* subtitle;
        const char* length;
    } rows[] = {
        {"h1", "Running", "Quick session", "25 min"},
        {"h2", "Completed", "Scheduled · Strict", "1 h 0 min"},
        {"h3", "Stopped early", "Quick session", "30 min"},
        {"h4", "Interrupted", "Quick session", "1 h 0 min"},
        {"h5", "Ended", "Quick session", "1 h 0 min"},
    };
    for (const auto& row : rows) {
        const QString key = QStringLiteral("focus.session.") + row.id;
        EXPECT_EQ(textOf(key + ".outcome"), row.outcome) << row.id;
        EXPECT_EQ(textOf(key + ".subtitle"), row.subtitle) << row.id;
        EXPECT_EQ(textOf(key + ".length"), row.length) << row.id;
    }
    EXPECT_EQ(textOf("focus.session.h1.title"), "Mon, May 6 2:50 PM");

    // The bars come with the page's second answer and are laid out after it: on a loaded
    // machine that can be frames later than the sessions.
    ASSERT_TRUE(testkit::waitUntil([&] {
        const QQuickItem* bar = find("focus.topBlocked.2.bar");
        return bar && bar->parentItem() && bar->parentItem()->width() > 0;
    }));
    // Bars are scaled to the largest count: 40 fills the track, 10 takes a quarter of it and 0 has
    // no width.
    const double track = item("focus.topBlocked.0.bar")->parentItem()->width();
    ASSERT_GT(track, 0);
    EXPECT_DOUBLE_EQ(item("focus.topBlocked.0.bar")->width(), track);
    EXPECT_DOUBLE_EQ(item("focus.topBlocked.1.bar")->width(), track / 4);
    EXPECT_DOUBLE_EQ(item("focus.topBlocked.2.bar")->width(), 0);
}

// Brings together three sources on one page: the service's account status, the plan from the cloud
// and the cloud's list of devices. Only a PC that is neither this one nor already signed out may
// offer the sign-out.
TEST_F(FocusPages, AccountShowsTheServiceSyncThePlanAndSignsOnlyOtherPcsOut) {
    openSignedIn();
    auto& s = standardService();
    s.on("account.status", ServiceReply::ok({{"signed_in", true}, {"email", kEmail}, {"pending", 1}}));
    // This PC is known under two ids, and both must be marked as its own. The ids are asked for
    // and not written down, since the rows below have to match them.
    const auto ours = hub->focus().thisPcDeviceUlids();
    ASSERT_EQ(ours.size(), 2u);
    json devices = json::array();
    for (const auto& ulid : ours) devices.push_back({{"ulid", ulid}, {"name", "This one"}, {"app_version", "1.2.0"}});
    // The three further rows differ in what the line under the name can say: last seen, signed
    // out, or nothing when neither time nor version is known.
    devices.push_back({{"ulid", "01J00000000THERPC000000000"}, {"name", "Office PC"}, {"last_seen_at", at(now - 2h)}});
    devices.push_back({{"ulid", "01J00000000LDPC00000000000"}, {"name", "Old laptop"}, {"revoked_at", at(now - 24h)}});
    devices.push_back({{"ulid", "01J00000000BARE0000000000X"}, {"name", "Bare"}});
    cloud->setDevices(devices);
    cloud->setPlan({{"plan", "pro"}, {"pro", true}, {"plan_until", "2025-01-31T00:00:00Z"}});
    openFocus();
    click("focus.nav.account");
    // The devices arrive after the page has opened, so the wait is for one of the rows.
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.device.01J00000000THERPC000000000"); }));

    EXPECT_EQ(textOf("focus.serviceAccount.email"), kEmail);
    EXPECT_EQ(item("focus.serviceAccount.status")->property("label").toString(), "Syncing 1 change…");
    EXPECT_EQ(textOf("focus.sync.label"), "Syncing…");
    // One waiting change and three differ in the wording, and the sidebar has to agree with the
    // card.
    s.on("account.status", ServiceReply::ok({{"signed_in", true}, {"email", kEmail}, {"pending", 3}}));
    testkit::runTask(hub->focus().refresh());
    EXPECT_EQ(item("focus.serviceAccount.status")->property("label").toString(), "Syncing 3 changes…");
    // Changes are still waiting here, but an error outranks them in both places.
    s.on("account.status", ServiceReply::ok({{"signed_in", true}, {"email", kEmail}, {"pending", 3}, {"last_sync_error", "offline"}}));
    testkit::runTask(hub->focus().refresh());
    EXPECT_EQ(item("focus.serviceAccount.status")->property("label").toString(), "Offline. Changes sync when it's back online.");
    EXPECT_EQ(textOf("focus.sync.label"), "Offline");

    EXPECT_EQ(textOf("focus.plan.title"), "Zavrik Focus Pro");
    // Midnight UTC on 31 January is 19:00 on the 30th in New York.
    EXPECT_EQ(textOf("focus.plan.line"), "Until Jan 30, 2025") << "local date in New York";

    for (const auto& ulid : ours) {
        const QString key = QStringLiteral("focus.device.") + QString::fromStdString(ulid);
        EXPECT_TRUE(shown(key + ".thisPc")) << ulid;
        EXPECT_FALSE(shown(QStringLiteral("focus.revoke.") + QString::fromStdString(ulid))) << ulid;
        EXPECT_EQ(textOf(key + ".line"), "Version 1.2.0");
    }
    EXPECT_EQ(textOf("focus.device.01J00000000LDPC00000000000.line"), "Signed out");
    // A PC that is signed out already keeps its row but loses the button.
    EXPECT_FALSE(shown("focus.revoke.01J00000000LDPC00000000000"));
    // Two hours before 15:00.
    EXPECT_EQ(textOf("focus.device.01J00000000THERPC000000000.line"), "Last seen May 6 1:00 PM");
    EXPECT_EQ(textOf("focus.device.01J00000000BARE0000000000X.line"), "");
    EXPECT_FALSE(shown("focus.device.01J00000000THERPC000000000.thisPc"));
    // A short name is shown whole, not cut to an ellipsis.
    EXPECT_FALSE(item("focus.device.01J00000000THERPC000000000.name")->property("truncated").toBool());

    // Cancel sends nothing; confirming signs the other PC out.
    click("focus.revoke.01J00000000THERPC000000000");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.revokeConfirm"); }));
    EXPECT_EQ(textOf("confirm.title"), "Sign out Office PC?");
    key(Qt::Key_Escape);
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("focus.revokeConfirm"); }));
    // It opens on the safe choice: Enter at once keeps the PC signed in.
    click("focus.revoke.01J00000000THERPC000000000");
    // Waits for the focus and not just for the button to show, because Enter acts on whatever item
    // holds the focus.
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("confirm.cancel") && item("confirm.cancel")->hasActiveFocus(); }));
    EXPECT_TRUE(item("confirm.cancel")->property("visualFocus").toBool()) << "the focus shows";
    key(Qt::Key_Return);
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("focus.revokeConfirm"); }));
    click("focus.revoke.01J00000000THERPC000000000");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("confirm.cancel"); }));
    click("confirm.cancel");
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("confirm.cancel"); }));
    // A request set off by one of the three refusals would be on record after this.
    testkit::drainEvents();
    EXPECT_TRUE(cloud->requests("DELETE", "/devices/01J00000000THERPC000000000").empty());

    click("focus.revoke.01J00000000THERPC000000000");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.revokeConfirm"); }));
    click("focus.revokeConfirm");
    // The request is recorded before the list is read again, so this wait alone does not show that
    // the whole action has ended.
    ASSERT_TRUE(testkit::waitUntil([&] { return cloud->requests("DELETE", "/devices/01J00000000THERPC000000000").size() == 1; }));
    // The list reloads after the sign-out; by then a DELETE of an answer "no" would show too.
    ASSERT_TRUE(testkit::waitUntil([&] {
        // A reload of the list after the sign-out (other requests may come after it).
        const auto all = cloud->requests();
        // Finds the sign-out first and looks for the device list only from there on, because the
        // page had already loaded the list before it. The search runs over a copy taken in this
        // round, so the iterators stay valid while requests keep coming.
        auto signOut = std::find_if(all.begin(), all.end(), [](const auto& r) {
            return r.method == "DELETE" && r.path.ends_with("/devices/01J00000000THERPC000000000");
        });
        return signOut != all.end() && std::any_of(signOut, all.end(), [](const auto& r) {
                   return r.method == "GET" && r.path.ends_with("/devices");
               });
    }));
    // Counted after the reload, when a second request would have had its time to show.
    EXPECT_EQ(cloud->requests("DELETE", "/devices/01J00000000THERPC000000000").size(), 1u);
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("focus.revokeConfirm"); }));

    // Manage on the web opens the dashboard.
    std::vector<QUrl> opened;
    frame()->setUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    click("focus.manageWeb");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString().toStdString(), config().focusDashboardUrl());
    EXPECT_TRUE(opened[0].toString().endsWith("/dashboard"));
}

// An empty device list from the cloud must give a sentence and not an empty space. The service's
// part of the page is absent, and without a plan set the account counts as free.
TEST_F(FocusPages, InCloudModeTheAccountPageHasNoServiceCard) {
    cloud->setDevices(json::array());
    openSignedIn();
    openFocus();
    click("focus.nav.account");
    ASSERT_TRUE(testkit::waitUntil([&] { return textOf("focus.devices.message") == "No PCs are signed in to Zavrik Focus yet."; }));
    EXPECT_FALSE(shown("focus.serviceAccount"));
    EXPECT_FALSE(shown("focus.serviceSection"));
    EXPECT_EQ(textOf("focus.plan.title"), "Zavrik Focus Free");
    EXPECT_EQ(textOf("focus.plan.line"), "Plans are managed on the web.");
}

TEST_F(FocusPages, TheKeyboardDrivesTheSidebarAndTheQuickStart) {
    openSignedIn();
    auto& s = standardService();
    s.on("session.start", ServiceReply::okWithoutData());
    openFocus();

    // Up and Down move along the sidebar; Enter opens the page.
    item("focus.nav.home")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Down);
    EXPECT_TRUE(hasFocus("focus.nav.lists"));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_TRUE(hasFocus("focus.nav.history"));
    key(Qt::Key_Up);
    EXPECT_TRUE(hasFocus("focus.nav.schedules"));
    // The main Enter key here and the one on the number pad below are separate keys in Qt, so both
    // are tried.
    key(Qt::Key_Return);
    EXPECT_EQ(frame()->page(), "schedules");
    // Opening a page leaves the focus in the sidebar, so two steps up lead from schedules past
    // lists to home.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_TRUE(hasFocus("focus.nav.home"));
    key(Qt::Key_Enter);
    EXPECT_EQ(frame()->page(), "home");
    ASSERT_TRUE(shown("focus.quick"));

    // Tab through the quick start: the chips and the switch take Space, Start takes Enter.
    item("focus.duration.25")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    EXPECT_TRUE(hasFocus("focus.duration.50"));
    key(Qt::Key_Space);
    EXPECT_TRUE(item("focus.duration.50")->property("selected").toBool());
    // Two more chips lie between this one and the field for custom minutes.
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    EXPECT_TRUE(hasFocus("focus.customMinutes"));
    key(Qt::Key_Tab);
    EXPECT_TRUE(hasFocus("focus.list.l1"));
    // Space switches the first list off, which leaves only l2 for the request at the end.
    key(Qt::Key_Space);
    EXPECT_FALSE(item("focus.list.l1")->property("selected").toBool());
    // Passes over the second list without changing it.
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    EXPECT_TRUE(hasFocus("focus.strict"));
    key(Qt::Key_Space);
    EXPECT_TRUE(item("focus.strict")->property("checked").toBool());
    key(Qt::Key_Tab);
    EXPECT_TRUE(hasFocus("focus.start"));
    key(Qt::Key_Return);
    ASSERT_TRUE(testkit::waitUntil([&] { return sent("session.start").size() == 1; }));
    // Gathers the keyboard choices: the 50-minute chip, only the second list, and strict on.
    EXPECT_EQ(sent("session.start")[0], json({{"minutes", 50}, {"blocklist_ids", {"l2"}}, {"strict", true}}));
}

// Works without the service, so each change has to arrive as a row pushed to the cloud. The page
// then shows what was read back, which is why most steps wait first for the row and then for the
// card.
TEST_F(FocusPages, CloudBlockListsAreMadeFilledAndDeletedFromThePage) {
    openSignedIn();
    openFocus();
    click("focus.nav.lists");
    ASSERT_TRUE(shown("focus.listsPage"));
    EXPECT_FALSE(shown("focus.presets")) << "presets come from the service only";
    EXPECT_EQ(textOf("focus.listsEmpty.text"),
              "No block lists yet. Make one, for example Social with instagram.com and tiktok.com.");

    // A blank name and a cancelled dialog send nothing; the name is stored without blanks.
    click("focus.newList");
    // The dialog accepts the answer and closes, but only blanks remain to be trimmed, so no list
    // may come of it.
    answerDialog("   ");
    click("focus.newList");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("ask.field"); }));
    EXPECT_EQ(textOf("ask.title"), "New block list");
    key(Qt::Key_Escape);
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("ask.field"); }));
    testkit::drainEvents();
    // Looks at the pushes and not at the rows, so even a push that the cloud did not keep would be
    // seen.
    EXPECT_TRUE(cloud->pushes("blocklists").empty());
    click("focus.newList");
    answerDialog("  Work  ");
    ASSERT_TRUE(testkit::waitUntil([&] { return liveRows("blocklists").size() == 1; }));
    EXPECT_EQ(liveRows("blocklists")[0].value("name", ""), "Work");
    // The ulid is made when the list is created, so the keys of the card have to be built from the
    // stored row.
    const std::string work = liveRows("blocklists")[0].value("ulid", "");
    const QString card = QStringLiteral("focus.list.") + QString::fromStdString(work);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown(card); }));
    EXPECT_FALSE(shown("focus.listsEmpty"));
    EXPECT_EQ(textOf(card + ".name"), "Work");
    EXPECT_EQ(textOf(card + ".count"), "0 sites");
    EXPECT_FALSE(shown(card + ".body")) << "a card starts closed";

    // The pattern check refuses a site: its message, and the text stays to be corrected.
    openCard(work);
    const QString field = QStringLiteral("focus.addSite.") + QString::fromStdString(work);
    EXPECT_EQ(item(field)->property("placeholderText").toString(), "Add a website, like youtube.com or reddit.com/r/all");
    typeInto(field, "youtube");
    key(Qt::Key_Return);
    EXPECT_TRUE(toastSays("Add the ending too, like youtube.com."));
    // The text and the focus both stay in the field, so typing goes on at its end and turns
    // "youtube" into "youtube.com/watch".
    EXPECT_EQ(textOf(field), "youtube");
    EXPECT_TRUE(cloud->pushes("blocklist_items").empty());
    type(".com/watch");
    key(Qt::Key_Enter);
    ASSERT_TRUE(testkit::waitUntil([&] { return liveRows("blocklist_items").size() == 1; }));
    EXPECT_EQ(liveRows("blocklist_items")[0].value("pattern", ""), "youtube.com/watch");
    // The field is emptied only after the site was taken, so a failure never costs the user the
    // text.
    ASSERT_TRUE(testkit::waitUntil([&] { return textOf(field).isEmpty(); }));
    const std::string itemId = liveRows("blocklist_items")[0].value("ulid", "");
    const QString row = QStringLiteral("focus.item.") + QString::fromStdString(itemId);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown(row); }));
    EXPECT_EQ(textOf(row + ".pattern"), "youtube.com/watch");
    // A pattern with a path gets this wording; a plain domain reads "and its subdomains" instead.
    EXPECT_EQ(textOf(row + ".kind"), "this page only, in browsers");
    EXPECT_EQ(textOf(card + ".count"), "1 site");

    // Blanks send nothing.
    const auto pushes = cloud->pushes("blocklist_items").size();
    typeInto(field, "   ");
    key(Qt::Key_Return);
    testkit::drainEvents();
    EXPECT_EQ(cloud->pushes("blocklist_items").size(), pushes);

    // Another list appears around this card: it stays open and keeps what is typed.
    clearField(field);
    type("draft");
    click("focus.newList");
    answerDialog("Games");
    ASSERT_TRUE(testkit::waitUntil([&] { return liveRows("blocklists").size() == 2; }));
    std::string games;
    // Looks the new list up by name, since nothing here fixes the order of the rows.
    for (const auto& r : liveRows("blocklists")) {
        if (r.value("name", "") == "Games") games = r.value("ulid", "");
    }
    ASSERT_TRUE(testkit::waitUntil([&] { return shown(QStringLiteral("focus.list.") + QString::fromStdString(games)); }));
    EXPECT_TRUE(shown(card + ".body"));
    // Rebuilding the cards for the new list would close this one and lose the draft; both must
    // survive the change.
    EXPECT_EQ(textOf(field), "draft");

    // Removing a site, then deleting the list, at once and without a question.
    click(QStringLiteral("focus.removeItem.") + QString::fromStdString(itemId));
    // Live rows are those without deleted_at, so a row that is only marked as deleted counts as
    // gone.
    ASSERT_TRUE(testkit::waitUntil([&] { return liveRows("blocklist_items").empty(); }));
    menuEntry(work, "delete");
    ASSERT_TRUE(testkit::waitUntil([&] { return liveRows("blocklists").size() == 1; }));
    EXPECT_EQ(liveRows("blocklists")[0].value("ulid", ""), games);
    // The card must no longer exist at all, not merely be hidden.
    EXPECT_TRUE(testkit::waitUntil([&] { return !find(card); }));
    EXPECT_FALSE(shown("ask.field"));
}

// A strict session locks the removal of what it blocks, not the list as such. The first list is
// held and the second is free, so each lock can be compared with its opposite.
TEST_F(FocusPages, AListHeldByAStrictSessionCanBeRenamedAndFilledButNotEmptied) {
    openSignedIn();
    auto& s = standardService();
    for (const char* method : {"blocklist.create", "blocklist.rename", "blocklist.delete", "item.add", "item.remove"})
        s.on(method, ServiceReply::okWithoutData());
    // Replaces the idle status before the section opens, so the first status read already carries
    // the lock.
    focusing({session("s1", now - 5min, now + 20min, true, {"l1"})});
    openFocus();
    click("focus.nav.lists");
    ASSERT_TRUE(shown("focus.list.l1"));
    EXPECT_TRUE(shown("focus.presets"));
    EXPECT_TRUE(shown("focus.listLock.l1"));
    // The same sentence serves as the lock's hint and as the tooltip of the remove buttons.
    EXPECT_EQ(item("focus.listLock.l1")->property("message").toString(), "Locked while a strict session uses this list");
    EXPECT_FALSE(shown("focus.listLock.l2"));
    EXPECT_EQ(textOf("focus.list.l1.count"), "2 sites");
    EXPECT_EQ(textOf("focus.list.l2.count"), "1 site");

    openCard("l1");
    EXPECT_TRUE(shown("focus.list.l1.lockNote"));
    EXPECT_EQ(textOf("focus.list.l1.lockNote"),
              "A strict session is using this list. You can add sites; removing them waits until it ends.");
    EXPECT_EQ(textOf("focus.item.l1-i0.pattern"), "site0.example");
    EXPECT_EQ(textOf("focus.item.l1-i0.kind"), "and its subdomains");
    for (const char* id : {"focus.removeItem.l1-i0", "focus.removeItem.l1-i1"}) {
        EXPECT_FALSE(item(id)->isEnabled()) << id;
        EXPECT_EQ(item(id)->property("toolTip").toString(), "Locked while a strict session uses this list") << id;
    }
    // A press on the disabled button must not reach the service either.
    click("focus.removeItem.l1-i0");
    testkit::drainEvents();
    EXPECT_TRUE(sent("item.remove").empty());

    // "Delete list" is off; "Rename" works, starting from the name.
    click("focus.listMenu.l1");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.listMenu.l1.delete"); }));
    EXPECT_FALSE(item("focus.listMenu.l1.delete")->isEnabled());
    EXPECT_TRUE(item("focus.listMenu.l1.rename")->isEnabled());
    // Closes the menu before the next step, which opens it with the same button.
    key(Qt::Key_Escape);
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("focus.listMenu.l1.delete"); }));
    menuEntry("l1", "rename");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("ask.field"); }));
    EXPECT_EQ(textOf("ask.title"), "Rename list");
    // The dialog starts with the present name, and the helper then selects all of it and types
    // over it.
    EXPECT_EQ(textOf("ask.field"), "Social");
    EXPECT_EQ(textOf("ask.submit"), "Save");
    answerDialog(" Friends ");
    ASSERT_TRUE(testkit::waitUntil([&] { return sent("blocklist.rename").size() == 1; }));
    EXPECT_EQ(sent("blocklist.rename")[0], json({{"id", "l1"}, {"name", "Friends"}}));

    // Adding stays possible: Enter sends the trimmed text and empties the field.
    typeInto("focus.addSite.l1", " news.example ");
    key(Qt::Key_Return);
    ASSERT_TRUE(testkit::waitUntil([&] { return sent("item.add").size() == 1; }));
    EXPECT_EQ(sent("item.add")[0].value("blocklist_id", ""), "l1");
    EXPECT_EQ(sent("item.add")[0].value("pattern", ""), "news.example");
    EXPECT_TRUE(testkit::waitUntil([&] { return textOf("focus.addSite.l1").isEmpty(); }));

    // The service's refusal becomes a notice and the text stays.
    s.on("item.add", ServiceReply::refuse("INTERNAL", "That site is already on the list."));
    typeInto("focus.addSite.l1", "dup.example");
    key(Qt::Key_Return);
    EXPECT_TRUE(toastSays("That site is already on the list."));
    EXPECT_EQ(textOf("focus.addSite.l1"), "dup.example");

    // The free list: its remove button works, and so does "Delete list".
    openCard("l2");
    EXPECT_TRUE(item("focus.removeItem.l2-i0")->isEnabled());
    EXPECT_EQ(item("focus.removeItem.l2-i0")->property("toolTip").toString(), "Remove");
    click("focus.removeItem.l2-i0");
    ASSERT_TRUE(testkit::waitUntil([&] { return sent("item.remove").size() == 1; }));
    EXPECT_EQ(sent("item.remove")[0].value("blocklist_id", ""), "l2");
    EXPECT_EQ(sent("item.remove")[0].value("item_id", ""), "l2-i0");
    menuEntry("l2", "delete");
    ASSERT_TRUE(testkit::waitUntil([&] { return sent("blocklist.delete").size() == 1; }));
    EXPECT_EQ(sent("blocklist.delete")[0], json({{"id", "l2"}}));

    // In service mode too the name goes out without its blanks.
    click("focus.newList");
    answerDialog("  Work  ");
    ASSERT_TRUE(testkit::waitUntil([&] { return sent("blocklist.create").size() == 1; }));
    EXPECT_EQ(sent("blocklist.create")[0].value("name", ""), "Work");

    // When the session ends the lock goes with the next status.
    focusing({});
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("focus.listLock.l1"); }));
    EXPECT_FALSE(shown("focus.list.l1.lockNote"));
    EXPECT_TRUE(item("focus.removeItem.l1-i0")->isEnabled());
}

// Presets are offered only while the service is there. The sheet is filled from its answer on each
// opening, so the reply can be changed between the three rounds.
TEST_F(FocusPages, PresetsOpenASheetOfTheServicesListsAndImportTheChosenOne) {
    openSignedIn();
    auto& s = standardService(json::array());
    s.on("preset.list", ServiceReply::ok({{"presets", {{{"key", "social"}, {"name", "Social media"}, {"pattern_count", 12}},
                                                        {{"key", "news"}, {"name", "News"}, {"pattern_count", 1}}}}}));
    s.on("preset.import", ServiceReply::okWithoutData());
    openFocus();
    click("focus.nav.lists");
    // With presets at hand the empty page suggests one; in cloud mode it gives an example of a
    // list instead.
    EXPECT_EQ(textOf("focus.listsEmpty.text"), "No block lists yet. Make one, or start from a preset like Social media.");

    click("focus.presets");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.preset.news"); }));
    EXPECT_EQ(textOf("sheet.title"), "Presets");
    EXPECT_EQ(textOf("focus.presets.note"), "Each preset is added as a new block list you can change.");
    EXPECT_EQ(textOf("focus.preset.social.name"), "Social media");
    EXPECT_EQ(textOf("focus.preset.social.count"), "12 sites");
    EXPECT_EQ(textOf("focus.preset.news.count"), "1 site");
    // The rows can show before the sheet has been laid out, so a frame passes before the press.
    nextFrame();
    click("focus.preset.news");
    // One request with the key alone; the service makes the list, and the sheet closes by itself.
    ASSERT_TRUE(testkit::waitUntil([&] { return sent("preset.import").size() == 1; }));
    EXPECT_EQ(sent("preset.import")[0], json({{"key", "news"}}));
    ASSERT_TRUE(testkit::waitUntil([&] { return !sheetOpen(); }));

    // No presets: only the explanation; closing imports nothing.
    s.on("preset.list", ServiceReply::ok({{"presets", json::array()}}));
    click("focus.presets");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.presets.note"); }));
    // The rows of the round before must be gone and not only out of sight.
    EXPECT_FALSE(find("focus.preset.social"));
    EXPECT_FALSE(find("focus.preset.news"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(testkit::waitUntil([&] { return !sheetOpen(); }));
    testkit::drainEvents();
    // The one import is that of the first round.
    EXPECT_EQ(sent("preset.import").size(), 1u);

    // A failure to load: its message and no sheet.
    s.on("preset.list", ServiceReply::refuse("INTERNAL", "Presets are not available."));
    click("focus.presets");
    EXPECT_TRUE(toastSays("Presets are not available."));
    EXPECT_FALSE(sheetOpen());
}

// Goes from a page where no schedule can be made, through the editor, to the rows as the service
// sends them back. The choices are made out of order on purpose, to show in which order they are
// sent.
TEST_F(FocusPages, ANewScheduleStartsOnWeekdaysAndIsSentWithItsChoices) {
    openSignedIn();
    auto& s = standardService(json::array());
    s.on("schedule.upsert", ServiceReply::okWithoutData());
    openFocus();
    openSchedules();
    EXPECT_FALSE(item("focus.newSchedule")->isEnabled());
    EXPECT_EQ(textOf("focus.schedulesEmpty.text"),
              "Make a block list first. Then a schedule can start focus on its own, for example on weekdays from 9:00 "
              "to 17:00.");
    // The disabled button must not open the editor.
    click("focus.newSchedule");
    testkit::drainEvents();
    EXPECT_FALSE(sheetOpen());

    // The page is already open and has to take up the new lists from this refresh.
    s.on("blocklist.list", ServiceReply::ok({{"blocklists", {list("l1", "Social", 2), list("l2", "News", 1)}}}));
    testkit::runTask(hub->focus().refresh());
    EXPECT_TRUE(item("focus.newSchedule")->isEnabled());
    EXPECT_EQ(textOf("focus.schedulesEmpty.text"),
              "No schedules yet. A schedule starts focus on its own, for example on weekdays from 9:00 to 17:00, even "
              "when this window is closed.");

    openEditor("focus.newSchedule");
    EXPECT_EQ(textOf("sheet.title"), "New schedule");
    EXPECT_EQ(item("focus.scheduleName")->property("placeholderText").toString(), "Name, like Work hours");
    // Days 1 to 5 are set beforehand, so a new schedule begins as one for weekdays.
    for (int day = 1; day <= 7; ++day) EXPECT_EQ(selected(QStringLiteral("focus.day.%1").arg(day)), day <= 5) << day;
    EXPECT_EQ(textOf("focus.day.1"), "Mon");
    EXPECT_EQ(textOf("focus.day.7"), "Sun");
    EXPECT_EQ(textOf("focus.scheduleFrom"), "From 09:00");
    EXPECT_EQ(textOf("focus.scheduleTo"), "To 17:00");
    // The zone comes from the source that the fixture put in, not from the zone in which the test
    // runs.
    EXPECT_EQ(textOf("focus.scheduleZone"), "Pacific/Auckland");
    EXPECT_FALSE(selected("focus.scheduleList.l1"));
    EXPECT_FALSE(shown("focus.scheduleDelete"));
    EXPECT_FALSE(shown("focus.scheduleError"));

    // Named, but no list: the one error, nothing sent.
    typeInto("focus.scheduleName", "  Night  ");
    click("focus.scheduleSave");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.scheduleError"); }));
    EXPECT_EQ(textOf("focus.scheduleError"), "Give it a name, pick days and at least one list.");
    EXPECT_TRUE(sent("schedule.upsert").empty());

    // Sunday is pressed before Saturday, yet the days are sent in ascending order.
    click("focus.day.7");
    click("focus.day.6");
    // The end, 06:00, lies before the start, 22:00. That is allowed and means the next morning,
    // which the line with the zone then says.
    pickTime("focus.scheduleFrom", 22, 0);
    pickTime("focus.scheduleTo", 6, 0);
    EXPECT_EQ(textOf("focus.scheduleFrom"), "From 22:00");
    EXPECT_EQ(textOf("focus.scheduleTo"), "To 06:00");
    EXPECT_EQ(textOf("focus.scheduleZone"), "Pacific/Auckland · ends the next day");
    EXPECT_TRUE(shown("focus.scheduleError")) << "still no list";
    click("focus.scheduleList.l2");
    // Mended, the error goes before the next Save.
    EXPECT_FALSE(shown("focus.scheduleError"));
    // Chosen after l2 but sent before it, so the order of the presses does not reach the request.
    click("focus.scheduleList.l1");
    EXPECT_TRUE(selected("focus.scheduleList.l1"));
    // A double press sends one schedule.
    click("focus.scheduleSave");
    click("focus.scheduleSave");
    ASSERT_TRUE(testkit::waitUntil([&] { return sent("schedule.upsert").size() == 1; }));
    // Gives a second request time to appear before the count is checked again.
    testkit::drainEvents();
    EXPECT_EQ(sent("schedule.upsert").size(), 1u);
    // The empty id marks a schedule that does not exist yet. The blanks around the name are gone,
    // and strict is sent as false although it was never touched.
    EXPECT_EQ(sent("schedule.upsert")[0],
              json({{"schedule",
                     {{"id", ""}, {"name", "Night"}, {"enabled", true}, {"days_of_week", {1, 2, 3, 4, 5, 6, 7}},
                      {"start_time", "22:00"}, {"end_time", "06:00"}, {"timezone", "Pacific/Auckland"},
                      {"strict", false}, {"blocklist_ids", {"l1", "l2"}}}}}));
    ASSERT_TRUE(testkit::waitUntil([&] { return !sheetOpen(); }));

    // The rows: days, times, lists by name (a deleted one too), strict.
    s.on("schedule.list",
         ServiceReply::ok({{"schedules",
                            {{{"id", "n1"}, {"name", "Night"}, {"days_of_week", {1, 2, 3, 4, 5, 6, 7}}, {"start_time", "22:00"},
                              {"end_time", "06:00"}, {"timezone", "Pacific/Auckland"}, {"blocklist_ids", {"l1", "l2"}}},
                             {{"id", "w1"}, {"name", "Work"}, {"days_of_week", {5, 4, 3, 2, 1}}, {"start_time", "09:00"},
                              {"end_time", "17:00"}, {"strict", true}, {"blocklist_ids", {"gone"}}}}}}));
    testkit::runTask(hub->focus().refresh());
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.schedule.w1"); }));
    EXPECT_FALSE(shown("focus.schedulesEmpty"));
    EXPECT_EQ(textOf("focus.schedule.n1.name"), "Night");
    EXPECT_EQ(textOf("focus.schedule.n1.line"), QString::fromUtf8("Every day · 22:00–06:00 (next day) · Social, News"));
    EXPECT_EQ(textOf("focus.schedule.w1.line"), QString::fromUtf8("Weekdays · 09:00–17:00 · Deleted list · Strict"));
    // The reply leaves enabled out, and a schedule without it counts as on.
    EXPECT_TRUE(item("focus.schedule.n1.switch")->property("checked").toBool());
    EXPECT_FALSE(shown("focus.scheduleLock.n1"));
}

// Two of the three schedules are locked by running strict sessions, one while on and one while
// off; the third is free and carries the refused save.
TEST_F(FocusPages, ALockedScheduleOnlyExplainsItselfAndARefusedSaveKeepsTheForm) {
    openSignedIn();
    auto& s = standardService();
    s.on("schedule.toggle", ServiceReply::okWithoutData());
    s.on("schedule.delete", ServiceReply::okWithoutData());
    // Each save is refused here, so the sheet never closes by way of a successful one.
    s.on("schedule.upsert", ServiceReply::refuse("STRICT_LOCKED", "locked"));
    s.on("schedule.list",
         ServiceReply::ok({{"schedules",
                            {{{"id", "on"}, {"name", "Mornings"}, {"enabled", true}, {"days_of_week", {1}}, {"blocklist_ids", {"l1"}}},
                             {{"id", "off"}, {"name", "Evenings"}, {"enabled", false}, {"days_of_week", {2}}, {"blocklist_ids", {"l1"}}},
                             {{"id", "free"}, {"name", "Free"}, {"enabled", true}, {"days_of_week", {6, 7}},
                              {"start_time", "10:00"}, {"end_time", "12:00"}, {"timezone", "Europe/Lisbon"},
                              {"blocklist_ids", {"l2"}}}}}}));
    json first = session("s1", now - 5min, now + 20min, true, {"l1"});
    // The helper knows no schedule, so the link that locks the row is added by hand.
    first["schedule_id"] = "on";
    json second = session("s2", now - 5min, now + 20min, true, {"l1"});
    second["schedule_id"] = "off";
    focusing({first, second});
    openFocus();
    openSchedules();
    ASSERT_TRUE(shown("focus.schedule.on"));
    EXPECT_TRUE(shown("focus.scheduleLock.on"));
    EXPECT_TRUE(shown("focus.scheduleLock.off"));
    EXPECT_FALSE(shown("focus.scheduleLock.free"));
    EXPECT_FALSE(item("focus.schedule.on.switch")->isEnabled()) << "a locked schedule cannot be turned off";
    // A strict session forbids only what would weaken it, and turning a schedule on does not.
    EXPECT_TRUE(item("focus.schedule.off.switch")->isEnabled()) << "but one that is off can be turned on";
    EXPECT_TRUE(item("focus.schedule.free.switch")->isEnabled());

    click("focus.schedule.on");
    EXPECT_TRUE(toastSays("Its strict session is running. You can change it when it ends."));
    // A sheet opened along with the notice would be there after this.
    testkit::drainEvents();
    EXPECT_FALSE(sheetOpen());
    // Both switches are pressed and one request comes out, so the locked one had no effect.
    click("focus.schedule.on.switch");
    click("focus.schedule.off.switch");
    ASSERT_TRUE(testkit::waitUntil([&] { return sent("schedule.toggle").size() == 1; }));
    EXPECT_EQ(sent("schedule.toggle")[0], json({{"id", "off"}, {"enabled", true}}));

    // A refused save: the message in the sheet, and every choice kept.
    openEditor("focus.schedule.free");
    EXPECT_EQ(textOf("sheet.title"), "Schedule");
    EXPECT_EQ(textOf("focus.scheduleName"), "Free");
    // An existing schedule keeps its own zone; the PC's zone is used only for a new one.
    EXPECT_EQ(textOf("focus.scheduleZone"), "Europe/Lisbon");
    EXPECT_TRUE(shown("focus.scheduleDelete"));
    // The text goes in behind the present name, which makes it "Free time".
    typeInto("focus.scheduleName", " time");
    click("focus.day.1");
    click("focus.scheduleList.l1");
    click("focus.scheduleStrict");
    click("focus.scheduleSave");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.scheduleError"); }));
    EXPECT_EQ(textOf("focus.scheduleError"), "A strict session is running. It ends on its own.");
    ASSERT_EQ(sent("schedule.upsert").size(), 1u);
    const json sentSchedule = sent("schedule.upsert")[0]["schedule"];
    EXPECT_EQ(sentSchedule["id"], "free");
    // Monday was added last to Saturday and Sunday and is still sent first.
    EXPECT_EQ(sentSchedule["days_of_week"], json({1, 6, 7}));
    EXPECT_EQ(sentSchedule["blocklist_ids"], json({"l1", "l2"}));
    EXPECT_EQ(sentSchedule["strict"], true);
    EXPECT_TRUE(sheetOpen());
    // Nothing may be read back from the stored schedule after the refusal, or the user's changes
    // would be lost.
    EXPECT_EQ(textOf("focus.scheduleName"), "Free time");
    EXPECT_TRUE(selected("focus.day.1"));
    EXPECT_TRUE(selected("focus.day.6"));
    EXPECT_TRUE(selected("focus.scheduleList.l1"));
    EXPECT_TRUE(item("focus.scheduleStrict")->property("checked").toBool());

    // Delete goes at once and closes the sheet.
    click("focus.scheduleDelete");
    // No question comes before the request, and the sheet closes although the save before it was
    // refused.
    ASSERT_TRUE(testkit::waitUntil([&] { return sent("schedule.delete").size() == 1; }));
    EXPECT_EQ(sent("schedule.delete")[0], json({{"id", "free"}}));
    EXPECT_TRUE(testkit::waitUntil([&] { return !sheetOpen(); }));
}

// Takes the editor through its keyboard path and ends without saving, so the form can be filled
// completely and still nothing may be sent.
TEST_F(FocusPages, TheKeyboardDrivesTheScheduleEditorAndItsTimePicker) {
    openSignedIn();
    auto& s = standardService();
    s.on("schedule.upsert", ServiceReply::okWithoutData());
    s.on("schedule.toggle", ServiceReply::okWithoutData());
    s.on("schedule.list", ServiceReply::ok({{"schedules", {{{"id", "w1"}, {"name", "Work"}, {"enabled", true},
                                                            {"days_of_week", {1}}, {"blocklist_ids", {"l1"}}}}}}));
    openFocus();
    openSchedules();

    // Space flips a row's switch.
    item("focus.schedule.w1.switch")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    ASSERT_TRUE(testkit::waitUntil([&] { return sent("schedule.toggle").size() == 1; }));
    EXPECT_EQ(sent("schedule.toggle")[0], json({{"id", "w1"}, {"enabled", false}}));

    openEditor("focus.newSchedule");
    // The editor puts the focus on the name by itself, so the typing below needs no press first.
    EXPECT_TRUE(hasFocus("focus.scheduleName"));
    type("Deep work");
    // Space toggles the day chips; Tab goes on to From and To.
    item("focus.day.6")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    EXPECT_TRUE(selected("focus.day.6"));
    // From Saturday over Sunday to the start time: the chips are single stops in the Tab order.
    key(Qt::Key_Tab);
    EXPECT_TRUE(hasFocus("focus.day.7"));
    key(Qt::Key_Tab);
    EXPECT_TRUE(hasFocus("focus.scheduleFrom"));

    // Enter opens the picker at the value; arrows turn the wheels, Enter takes the time.
    key(Qt::Key_Return);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("timePicker.hours") && hasFocus("timePicker.hours"); }));
    // The picker opens at the start time, 09:00. Two steps down make the hour 11 and one step
    // makes the minute 01, which gives 11:01.
    EXPECT_EQ(item("timePicker.hours")->property("currentIndex").toInt(), 9);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    EXPECT_TRUE(hasFocus("timePicker.minutes"));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("timePicker.hours"); }));
    EXPECT_EQ(textOf("focus.scheduleFrom"), "From 11:01");

    // Escape on the picker cancels only the picker. It sits on its own panel, and the mouse
    // wheel turns the wheel under it, one step a notch.
    item("focus.scheduleTo")->forceActiveFocus(Qt::TabFocusReason);
    // Opens the same picker for the end time, which stands at 17:00 and must still do so at the
    // end.
    key(Qt::Key_Return);
    ASSERT_TRUE(testkit::waitUntil([&] { return hasFocus("timePicker.hours"); }));
    QQuickItem* panel = item("timePicker.panel");
    ASSERT_TRUE(panel && panel->isVisible());
    // The panel has to hold two wheels side by side with room around them.
    EXPECT_GT(panel->width(), item("timePicker.minutes")->width() * 2);
    EXPECT_GT(panel->height(), item("timePicker.minutes")->height());
    // Sends a real wheel event to the window at the middle of the named wheel, so the window has
    // to find the item under the mouse. One notch is 120 units in Qt, and a positive count turns
    // backwards through the numbers.
    const auto turn = [&](const char* name, int notches) {
        QQuickItem* wheel = item(name);
        const QPointF at = wheel->mapToScene(QPointF(wheel->width() / 2, wheel->height() / 2));
        QWheelEvent event(at, window()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window(), &event);
    };
    // From 0 two notches lead to 2; three back from there pass 0 and wrap round to 59.
    turn("timePicker.minutes", -2);
    EXPECT_EQ(item("timePicker.minutes")->property("currentIndex").toInt(), 2);
    turn("timePicker.minutes", 3);
    EXPECT_EQ(item("timePicker.minutes")->property("currentIndex").toInt(), 59);
    key(Qt::Key_Up);
    // The picker takes this key for itself. If the sheet got it as well, the whole form would
    // close with it.
    key(Qt::Key_Escape);
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("timePicker.hours"); }));
    EXPECT_EQ(textOf("focus.scheduleTo"), "To 17:00");
    EXPECT_TRUE(sheetOpen());

    // Space picks a list and turns Strict on.
    item("focus.scheduleList.l2")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    EXPECT_TRUE(selected("focus.scheduleList.l2"));
    item("focus.scheduleStrict")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    EXPECT_TRUE(item("focus.scheduleStrict")->property("checked").toBool());

    // Escape closes the sheet without saving.
    key(Qt::Key_Escape);
    ASSERT_TRUE(testkit::waitUntil([&] { return !sheetOpen(); }));
    testkit::drainEvents();
    // The form had a name, days and a list, so only the Escape kept it from being sent.
    EXPECT_TRUE(sent("schedule.upsert").empty());
}

