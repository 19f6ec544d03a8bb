// The Focus section end to end: the real window over a real hub, the fake blocking service
// on the pipe stand-in and the fake focus cloud, driven offscreen by the pages' keys.
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QDir>
#include <QtCore/QUrl>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/focus/cloud_focus_backend.h"
#include "hub/focus/qml/focus_frame_model.h"
#include "hub/src/ui/qml/shell_model.h"
#include "hub/tests/workspace_fixture.h"
#include "platform/pipe/unix_socket_transport.h"
#include "testkit/fake_focus_cloud.h"
#include "testkit/fake_focus_service.h"
#include "testkit/temp_dir.h"
#include "testkit/scoped_tz.h"

namespace {

using hub::HubApp;
using nlohmann::json;
using testkit::FakeFocusService;
using ServiceReply = testkit::FakeFocusService::Reply;
using focus::Timestamp;
using namespace std::chrono_literals;

// 15:00 in New York (summer time).
const Timestamp kNow = std::chrono::sys_days(std::chrono::year(2024) / 5 / 6) + std::chrono::hours(19);
const char* const kEmail = "ana.lima@example.com";

std::string at(Timestamp time) { return focus::cloudTimeText(time); }

json list(const std::string& id, const std::string& name, int items) {
    json entries = json::array();
    for (int i = 0; i < items; ++i) entries.push_back({{"id", id + "-i" + std::to_string(i)}, {"pattern", "site" + std::to_string(i) + ".example"}});
    return {{"id", id}, {"name", name}, {"items", entries}};
}

json session(const std::string& id, Timestamp start, Timestamp end, bool strict = false,
             std::vector<std::string> lists = {}) {
    return {{"id", id}, {"started_at", at(start)}, {"ends_at", at(end)}, {"strict", strict}, {"blocklist_ids", lists}};
}

class FocusPages : public workspace_test::WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        cloud = std::make_unique<testkit::FakeFocusCloud>(server(HubApp::focus).http());
    }
    void TearDown() override {
        WorkspaceFixture::TearDown();
        service.reset();
    }

    // A signed-in hub whose focus controller reaches the fake service and runs on `now`.
    void openSignedIn() {
        hub::HubOverrides overrides;
        overrides.prefsFile = root() / "prefs" / "shared_preferences.json";
        overrides.updateDir = root() / "update";
        overrides.protector = protector();
        overrides.launcher = [](hub::InstallerFile&) { ADD_FAILURE() << "nothing may be installed here"; };
        overrides.focus.clock = [this] { return now; };
        overrides.focus.pollInterval = 100ms;
        overrides.focus.sessionTickInterval = 50ms;
        platform::pipe::UnixSocketOptions pipe;
        pipe.runtimeDir = sockets.path();
        pipe.timing.notFoundPause = 1ms;
        overrides.focusPipeTransport = std::make_shared<platform::pipe::UnixSocketTransport>(pipe);
        hub = testkit::runTask(hub::Hub::open(config(), std::move(overrides)));
        hub->theme().setSystemDark(false);
        if (whatsNewSeen) hub->settings().set("whatsNew.seen", std::string(hub::kAppVersion));
        ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(testkit::runTask(hub->signIn(kEmail, session_test::kPassword))));
        showWindow();
        ASSERT_TRUE(shown("home.open.focus"));
    }

    FakeFocusService& startService() {
        service.reset();
        service = std::make_unique<FakeFocusService>(sockets.file("zavrikfocus"));
        return *service;
    }
    // Signed in as the workspace user, idle, with two lists.
    FakeFocusService& standardService(json lists = json::array({list("l1", "Social", 2), list("l2", "News", 1)})) {
        auto& s = startService();
        s.on("status.get", ServiceReply::ok({{"state", "idle"}, {"extension_connected", true}}));
        s.on("account.status", ServiceReply::ok({{"signed_in", true}, {"email", kEmail}}));
        s.on("blocklist.list", ServiceReply::ok({{"blocklists", lists}}));
        s.on("schedule.list", ServiceReply::ok({{"schedules", json::array()}}));
        return s;
    }
    void focusing(std::vector<json> sessions, json extra = json::object()) {
        json status = {{"state", "focusing"}, {"sessions", sessions}, {"extension_connected", true}};
        status.update(extra);
        service->on("status.get", ServiceReply::ok(status));
    }

    hub::ShellModel* shell() const { return object<hub::ShellModel>("shell.model"); }
    focus::FocusFrameModel* frame() const { return object<focus::FocusFrameModel>("focus.model"); }

    // Opens the Focus section and waits for the first probe of the service to end.
    void openFocus() {
        ctrl(Qt::Key_3);
        ASSERT_TRUE(shown("focus.app"));
        // The frame's own refresh reads what this one reads.
        testkit::runTask(hub->focus().refresh());
        testkit::drainEvents();
    }

    // Requests of the service for `method`, their params in order.
    std::vector<json> sent(const std::string& method) const {
        std::vector<json> out;
        if (!service) return out;
        for (const auto& request : service->requests()) {
            if (request.value("method", "") == method) out.push_back(request.value("params", json()));
        }
        return out;
    }
    bool toastSays(const QString& text) {
        return testkit::waitUntil([&] { return find("toast.text") && textOf("toast.text") == text && shown("toast.text"); });
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(window(), k, modifiers); }
    void clearField(const QString& field) {
        click(field);
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Backspace);
    }
    bool hasFocus(const QString& key) const {
        QQuickItem* item = find(key);
        return item && item->hasActiveFocus();
    }

    testkit::ScopedTz tz{"America/New_York"};
    Timestamp now = kNow;
    testkit::TempDir sockets;
    std::unique_ptr<testkit::FakeFocusCloud> cloud;
    std::unique_ptr<FakeFocusService> service;
};

}  // namespace

TEST_F(FocusPages, WhileTheServiceIsProbedThePageAreaIsEmptyButTheSidebarWorks) {
    openSignedIn();
    auto& s = standardService();
    s.on("status.get", ServiceReply::silent());
    hub->focus().reset();
    ctrl(Qt::Key_3);
    ASSERT_TRUE(shown("focus.app"));
    ASSERT_TRUE(testkit::waitUntil([&] { return s.accepted() >= 1; }));
    EXPECT_EQ(hub->focus().mode(), focus::FocusMode::checking);
    EXPECT_EQ(textOf("focus.state"), "");
    EXPECT_EQ(item("focus.pageArea")->property("item").value<QObject*>(), nullptr);
    click("focus.nav.history");
    EXPECT_EQ(frame()->page(), "history");
    EXPECT_EQ(item("focus.pageArea")->property("item").value<QObject*>(), nullptr);
    // The hanging probe ends with the service.
    service.reset();
    ASSERT_TRUE(testkit::waitUntil([&] { return hub->focus().mode() == focus::FocusMode::cloud; }));
    EXPECT_TRUE(testkit::waitUntil([&] { return shown("focus.historyAbsent"); }))
        << "content " << frame()->content().toStdString() << " page " << frame()->page().toStdString();
}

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
    cloud->putRow("schedules", {{"ulid", "cs1"}, {"name", "Work"}, {"enabled", false}, {"deleted_at", nullptr}});
    testkit::runTask(hub->focus().refresh());
    EXPECT_EQ(textOf("focus.summary.lists.label"), "block lists");
    EXPECT_EQ(textOf("focus.summary.sites.label"), "site");
    EXPECT_EQ(textOf("focus.summary.schedules.number"), "0");
    EXPECT_EQ(textOf("focus.summary.schedules.label"), "schedules on");

    // The download page in the browser; "Learn more" opens Help on the install topic.
    std::vector<QUrl> opened;
    frame()->setUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    click("focus.download");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString().toStdString(), config().focusDownloadUrl());
    EXPECT_TRUE(opened[0].toString().endsWith("/download"));
    click("focus.learnMore");
    EXPECT_EQ(shell()->sectionName(), "help");
    EXPECT_EQ(shell()->helpTopic(), "focus-install");
    EXPECT_TRUE(testkit::waitUntil([&] { return !hub->focus().isPolling(); })) << "leaving the section stops the poll";
}

TEST_F(FocusPages, CloudWithFocusNeedingItsPasswordShowsTheReconnectCardOnEveryPage) {
    openSignedIn();
    hub->session().markNeedsSignIn(HubApp::focus);
    openFocus();
    for (const char* page : {"home", "lists", "schedules", "history", "account"}) {
        click(QStringLiteral("focus.nav.") + page);
        EXPECT_EQ(frame()->page(), page);
        EXPECT_TRUE(shown("focus.reconnect")) << page;
        EXPECT_FALSE(shown("focus.install")) << page;
    }
    click("focus.reconnect.reconnect");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("password.field"); }));
    EXPECT_EQ(textOf("password.title"), "Reconnect Focus");
    key(Qt::Key_Escape);
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("password.field"); }));
    EXPECT_TRUE(shown("focus.reconnect"));
}

TEST_F(FocusPages, AServiceOfAnotherAccountIsSwitchedOnlyThroughThePrompt) {
    openSignedIn();
    auto& s = standardService();
    s.on("account.status", ServiceReply::ok({{"signed_in", true}}));
    s.on("account.set_session", ServiceReply::okWithoutData());
    openFocus();
    ASSERT_TRUE(shown("focus.otherAccount"));
    EXPECT_TRUE(textOf("focus.otherAccount.title").endsWith("another account")) << textOf("focus.otherAccount.title").toStdString();
    EXPECT_EQ(textOf("focus.otherAccount.title"), "Zavrik Focus on this PC is signed in as another account");
    EXPECT_FALSE(shown("focus.quick"));
    const auto logins = server(HubApp::focus).requests(session_test::Endpoint::login).size();

    // Cancel (Escape) sends nothing.
    click("focus.otherAccount.use");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("password.field"); }));
    EXPECT_EQ(textOf("password.title"), "Use my account here");
    EXPECT_EQ(textOf("password.message"), "Zavrik Focus on this PC will switch to ana.lima@example.com. Enter your password.");
    EXPECT_EQ(textOf("password.submit"), "Switch");
    key(Qt::Key_Escape);
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("password.field"); }));
    testkit::drainEvents();
    EXPECT_TRUE(sent("account.set_session").empty());
    EXPECT_EQ(server(HubApp::focus).requests(session_test::Endpoint::login).size(), logins);

    // Switch hands the service a session of this account, once.
    click("focus.otherAccount.use");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("password.field") && item("password.field")->hasActiveFocus(); }));
    type(QString::fromStdString(session_test::kPassword));
    click("password.submit");
    ASSERT_TRUE(testkit::waitUntil([&] { return !sent("account.set_session").empty(); }));
    // Only now does the service report this account; earlier, the poll would take the banner away
    // before the prompt answers.
    s.on("account.status", ServiceReply::ok({{"signed_in", true}, {"email", kEmail}}));
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.quick"); }));
    ASSERT_EQ(sent("account.set_session").size(), 1u);
    EXPECT_EQ(sent("account.set_session")[0].value("email", ""), kEmail);
}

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
    click("password.cancel");
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("password.field"); }));
    EXPECT_TRUE(sent("account.set_session").empty());
}

TEST_F(FocusPages, AQuickStartSendsTheChosenListsAndShowsTheCountdown) {
    openSignedIn();
    auto& s = standardService();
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
    EXPECT_EQ(sent("session.start")[0], json({{"minutes", 25}, {"blocklist_ids", {"l1"}}, {"strict", false}}));

    EXPECT_EQ(textOf("focus.remaining"), "25:00");
    EXPECT_EQ(textOf("focus.until"), "until 3:25 PM");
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

TEST_F(FocusPages, OneStopEndsEveryStoppableSessionInOrderAndAStrictStatusHidesIt) {
    openSignedIn();
    auto& s = standardService();
    s.on("session.stop", ServiceReply::okWithoutData());
    focusing({session("s1", now - 5min, now + 20min, false, {"l1", "gone"}),
              session("s2", now - 1min, now + 50min, false, {"l2", "l1"}),
              session("s3", now - 1min, now + 10min, true)});
    openFocus();
    ASSERT_TRUE(shown("focus.active"));
    EXPECT_EQ(textOf("focus.detail"), "Social, News") << "unknown ids are left out, each name once";
    EXPECT_EQ(textOf("focus.until"), "until 3:20 PM") << "the first running session's end";
    EXPECT_EQ(textOf("focus.state"), "Focusing");
    EXPECT_FALSE(shown("focus.blocked")) << "no count line for 0 sites";
    ASSERT_TRUE(shown("focus.stop"));
    click("focus.stop");
    ASSERT_TRUE(testkit::waitUntil([&] { return sent("session.stop").size() == 2; }));
    EXPECT_EQ(sent("session.stop")[0], json({{"session_id", "s1"}}));
    EXPECT_EQ(sent("session.stop")[1], json({{"session_id", "s2"}}));
    // Each stop went out after the reload that followed the one before.
    std::vector<std::string> order;
    for (const auto& request : service->requests()) {
        const std::string method = request.value("method", "");
        if (method == "session.stop" || method == "blocklist.list") order.push_back(method);
    }
    const auto first = std::find(order.begin(), order.end(), "session.stop");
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

TEST_F(FocusPages, CustomMinutesAreCheckedBeforeAnythingIsSent) {
    openSignedIn();
    auto& s = standardService();
    s.on("session.start", ServiceReply::okWithoutData());
    openFocus();
    for (const char* bad : {"0", "1441", "9999"}) {
        SCOPED_TRACE(bad);
        clearField("focus.customMinutes");
        type(bad);
        click("focus.start");
        EXPECT_TRUE(toastSays(std::string(bad) == "0" ? "Enter how many minutes." : "A session can last up to 24 hours."));
        EXPECT_TRUE(sent("session.start").empty());
    }
    clearField("focus.customMinutes");
    type("1440");
    click("focus.start");
    ASSERT_TRUE(testkit::waitUntil([&] { return sent("session.start").size() == 1; }));
    EXPECT_EQ(sent("session.start")[0]["minutes"], 1440);
    EXPECT_EQ(sent("session.start")[0]["blocklist_ids"], json({"l1", "l2"}));

    // A refusal becomes a short notice, and Start is usable again.
    s.on("session.start", ServiceReply::refuse("STRICT_LOCKED", "locked"));
    ASSERT_TRUE(testkit::waitUntil([&] { return item("focus.start")->isEnabled(); }));
    click("focus.start");
    EXPECT_TRUE(toastSays("A strict session is running. It ends on its own."));
    EXPECT_TRUE(testkit::waitUntil([&] { return item("focus.start")->isEnabled(); }));
}

TEST_F(FocusPages, WithoutListsStartIsOffAndRefreshErrorsShowUnderTheCard) {
    openSignedIn();
    auto& s = standardService(json::array());
    openFocus();
    ASSERT_TRUE(shown("focus.quick"));
    EXPECT_TRUE(shown("focus.noLists"));
    EXPECT_EQ(textOf("focus.noLists"), "No block lists yet. Make one or add a preset in Blocklists.");
    EXPECT_FALSE(item("focus.start")->isEnabled());
    EXPECT_FALSE(shown("focus.error"));

    s.on("blocklist.list", ServiceReply::refuse("INTERNAL", "The list store is locked."));
    testkit::runTask(hub->focus().refresh());
    ASSERT_TRUE(shown("focus.error"));
    EXPECT_EQ(textOf("focus.error"), "The list store is locked.");
}

TEST_F(FocusPages, LeavingTheSectionStopsThePollAndComingBackStartsAtHome) {
    openSignedIn();
    standardService();
    openFocus();
    EXPECT_TRUE(hub->focus().isPolling());
    click("focus.nav.account");
    EXPECT_TRUE(shown("focus.accountPage"));
    ctrl(Qt::Key_1);
    EXPECT_FALSE(shown("focus.app"));
    EXPECT_TRUE(testkit::waitUntil([&] { return !hub->focus().isPolling(); }));
    const auto probes = sent("status.get").size();
    ctrl(Qt::Key_3);
    EXPECT_TRUE(hub->focus().isPolling());
    EXPECT_EQ(frame()->page(), "home");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.quick"); }));
    // The entry refreshed again, and the poll keeps asking.
    EXPECT_TRUE(testkit::waitUntil([&] { return sent("status.get").size() >= probes + 3; }));
}

TEST_F(FocusPages, HistoryListsSessionsWithTheirOutcomesAndBarsOfTheMostBlockedSites) {
    openSignedIn();
    openFocus();
    click("focus.nav.history");
    ASSERT_TRUE(shown("focus.historyAbsent"));
    EXPECT_EQ(textOf("focus.historyAbsent.title"), "History lives on your PC");
    EXPECT_FALSE(shown("focus.historyTitle"));

    auto& s = standardService();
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
    testkit::runTask(hub->focus().refresh());
    // A fresh page loads again.
    click("focus.nav.home");
    click("focus.nav.history");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.history"); }));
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

    nextFrame();
    const double track = item("focus.topBlocked.0.bar")->parentItem()->width();
    ASSERT_GT(track, 0);
    EXPECT_DOUBLE_EQ(item("focus.topBlocked.0.bar")->width(), track);
    EXPECT_DOUBLE_EQ(item("focus.topBlocked.1.bar")->width(), track / 4);
    EXPECT_DOUBLE_EQ(item("focus.topBlocked.2.bar")->width(), 0);
}

TEST_F(FocusPages, AccountShowsTheServiceSyncThePlanAndSignsOnlyOtherPcsOut) {
    openSignedIn();
    auto& s = standardService();
    s.on("account.status", ServiceReply::ok({{"signed_in", true}, {"email", kEmail}, {"pending", 1}}));
    const auto ours = hub->focus().thisPcDeviceUlids();
    ASSERT_EQ(ours.size(), 2u);
    json devices = json::array();
    for (const auto& ulid : ours) devices.push_back({{"ulid", ulid}, {"name", "This one"}, {"app_version", "1.2.0"}});
    devices.push_back({{"ulid", "01J00000000THERPC000000000"}, {"name", "Office PC"}, {"last_seen_at", at(now - 2h)}});
    devices.push_back({{"ulid", "01J00000000LDPC00000000000"}, {"name", "Old laptop"}, {"revoked_at", at(now - 24h)}});
    devices.push_back({{"ulid", "01J00000000BARE0000000000X"}, {"name", "Bare"}});
    cloud->setDevices(devices);
    cloud->setPlan({{"plan", "pro"}, {"pro", true}, {"plan_until", "2025-01-31T00:00:00Z"}});
    openFocus();
    click("focus.nav.account");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.device.01J00000000THERPC000000000"); }));

    EXPECT_EQ(textOf("focus.serviceAccount.email"), kEmail);
    EXPECT_EQ(item("focus.serviceAccount.status")->property("label").toString(), "Syncing 1 change…");
    EXPECT_EQ(textOf("focus.sync.label"), "Syncing…");
    s.on("account.status", ServiceReply::ok({{"signed_in", true}, {"email", kEmail}, {"pending", 3}}));
    testkit::runTask(hub->focus().refresh());
    EXPECT_EQ(item("focus.serviceAccount.status")->property("label").toString(), "Syncing 3 changes…");
    s.on("account.status", ServiceReply::ok({{"signed_in", true}, {"email", kEmail}, {"pending", 3}, {"last_sync_error", "offline"}}));
    testkit::runTask(hub->focus().refresh());
    EXPECT_EQ(item("focus.serviceAccount.status")->property("label").toString(), "Offline. Changes sync when it's back online.");
    EXPECT_EQ(textOf("focus.sync.label"), "Offline");

    EXPECT_EQ(textOf("focus.plan.title"), "Zavrik Focus Pro");
    EXPECT_EQ(textOf("focus.plan.line"), "Until Jan 30, 2025") << "local date in New York";

    for (const auto& ulid : ours) {
        const QString key = QStringLiteral("focus.device.") + QString::fromStdString(ulid);
        EXPECT_TRUE(shown(key + ".thisPc")) << ulid;
        EXPECT_FALSE(shown(QStringLiteral("focus.revoke.") + QString::fromStdString(ulid))) << ulid;
        EXPECT_EQ(textOf(key + ".line"), "Version 1.2.0");
    }
    EXPECT_EQ(textOf("focus.device.01J00000000LDPC00000000000.line"), "Signed out");
    EXPECT_FALSE(shown("focus.revoke.01J00000000LDPC00000000000"));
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
    click("focus.revoke.01J00000000THERPC000000000");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("confirm.cancel"); }));
    click("confirm.cancel");
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("confirm.cancel"); }));
    testkit::drainEvents();
    EXPECT_TRUE(cloud->requests("DELETE", "/devices/01J00000000THERPC000000000").empty());

    click("focus.revoke.01J00000000THERPC000000000");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.revokeConfirm"); }));
    click("focus.revokeConfirm");
    ASSERT_TRUE(testkit::waitUntil([&] { return cloud->requests("DELETE", "/devices/01J00000000THERPC000000000").size() == 1; }));
    // The list reloads after the sign-out; by then a DELETE of an answer "no" would show too.
    ASSERT_TRUE(testkit::waitUntil([&] {
        const auto all = cloud->requests();
        return !all.empty() && all.back().method == "GET" && all.back().path.ends_with("/devices");
    }));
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
    key(Qt::Key_Return);
    EXPECT_EQ(frame()->page(), "schedules");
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
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    EXPECT_TRUE(hasFocus("focus.customMinutes"));
    key(Qt::Key_Tab);
    EXPECT_TRUE(hasFocus("focus.list.l1"));
    key(Qt::Key_Space);
    EXPECT_FALSE(item("focus.list.l1")->property("selected").toBool());
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    EXPECT_TRUE(hasFocus("focus.strict"));
    key(Qt::Key_Space);
    EXPECT_TRUE(item("focus.strict")->property("checked").toBool());
    key(Qt::Key_Tab);
    EXPECT_TRUE(hasFocus("focus.start"));
    key(Qt::Key_Return);
    ASSERT_TRUE(testkit::waitUntil([&] { return sent("session.start").size() == 1; }));
    EXPECT_EQ(sent("session.start")[0], json({{"minutes", 50}, {"blocklist_ids", {"l2"}}, {"strict", true}}));
}

// Pictures for a person to look at: FOCUS_SHOTS names a folder. Run under xvfb for complete
// Material drawing.
TEST_F(FocusPages, SavesPicturesWhenAsked) {
    const char* folder = std::getenv("FOCUS_SHOTS");
    if (!folder) GTEST_SKIP() << "set FOCUS_SHOTS to a folder to save pictures";
    const QDir dir(QString::fromLocal8Bit(folder));
    ASSERT_TRUE(dir.exists());
    cloud->putRow("blocklists", {{"ulid", "c1"}, {"name", "Social"}, {"sort_order", 0}, {"deleted_at", nullptr}});
    cloud->setDevices(json::array({{{"ulid", "01J00000000THERPC000000000"}, {"name", "Office PC"}, {"app_version", "1.2.0"}, {"last_seen_at", at(now - 2h)}}}));
    openSignedIn();
    for (const auto mode : {hub::ThemeMode::light, hub::ThemeMode::dark}) {
        const QString name = mode == hub::ThemeMode::light ? "light" : "dark";
        hub->setThemeMode(mode);
        service.reset();
        ctrl(Qt::Key_0);
        openFocus();
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("focus-cloud-" + name + ".png")));

        auto& s = standardService();
        s.on("session.start", ServiceReply::okWithoutData());
        s.on("history.list", ServiceReply::ok({{"sessions", {{{"id", "h1"}, {"started_at", at(now - 3h)}, {"ends_at", at(now - 2h)}, {"ended_at", at(now - 2h)}, {"end_reason", "completed"}},
                                                             {{"id", "h2"}, {"source", "schedule"}, {"strict", true}, {"started_at", at(now - 5h)}, {"ends_at", at(now - 4h)}, {"ended_at", at(now - 4h - 20min)}, {"end_reason", "stopped"}}}}}));
        s.on("block.top", ServiceReply::ok({{"top", {{{"domain", "video.example"}, {"count", 40}}, {{"domain", "news.example"}, {"count", 10}}}}}));
        ctrl(Qt::Key_0);
        openFocus();
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("focus-quick-" + name + ".png")));
        focusing({session("s1", now - 5min, now + 20min, false, {"l1"})}, {{"ends_at", at(now + 20min)}, {"applied_hosts", 2}, {"extension_connected", false}});
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.active"); }));
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("focus-active-" + name + ".png")));
        click("focus.nav.history");
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.history"); }));
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("focus-history-" + name + ".png")));
        click("focus.nav.account");
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.device.01J00000000THERPC000000000"); }));
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("focus-account-" + name + ".png")));
        s.on("account.status", ServiceReply::ok({{"signed_in", true}}));
        testkit::runTask(hub->focus().refresh());
        ASSERT_TRUE(shown("focus.otherAccount"));
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("focus-banner-" + name + ".png")));
    }
}
