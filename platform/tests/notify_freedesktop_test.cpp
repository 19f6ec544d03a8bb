// Desktop notifications through the freedesktop service, against a recording fake
// server on a private bus that the test starts (never the user's own session bus). The
// fake runs on its own thread; the clock is the test's.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <gtest/gtest.h>

#include "platform/notify/freedesktop_notifications.h"
#include "testkit/notification_server.h"
#include "testkit/private_bus.h"
#include "testkit/run_task.h"

namespace {

using namespace std::chrono;
using platform::notify::FreedesktopNotifications;
using platform::notify::Micros;
using platform::notify::Notification;
using testkit::PrivateBus;
using testkit::Received;
using ServerThread = testkit::NotificationServerThread;

// The fixed start of the test's clock, 09:00 on 14 March 2025.
const Micros kStart = Micros{sys_days{year{2025} / March / 14}.time_since_epoch() + hours(9)};

struct FreedesktopTest : ::testing::Test {
    PrivateBus bus;
    Micros now = kStart;
    std::unique_ptr<ServerThread> server;
    std::unique_ptr<FreedesktopNotifications> service;

    void SetUp() override {
        // An empty address means there is no private bus. Skipping here leaves out the test body,
        // but TearDown still runs, with both pointers null.
        if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed (package dbus-daemon)";
    }
    // The service goes first, while its connection and the server still exist. The named
    // connection must be dropped as well, because Qt hands back an existing connection when the
    // same name is asked for again, and a later start() would get the old one.
    void TearDown() override {
        service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        server.reset();
    }
    void start(bool markup = false, bool withServer = true) {
        if (withServer) {
            server = std::make_unique<ServerThread>(bus.address(), markup);
            // The fake has to be registered on the bus before the client looks for a notification
            // service there.
            ASSERT_TRUE(server->registered());
        }
        FreedesktopNotifications::Options options{QDBusConnection::connectToBus(bus.address(), QStringLiteral("client")),
                                                  [this] { return now; }, milliseconds(5)};
        service = std::make_unique<FreedesktopNotifications>(std::move(options));
    }
    bool init() { return testkit::runTask(service->init({"Zavrik Workspace", "Tarnwick.ZavrikWorkspace", "guid"})); }
    void schedule(std::int32_t id, Micros at, std::string title, std::optional<std::string> body = std::nullopt) {
        testkit::runTask(service->schedule(Notification{id, at, std::move(title), std::move(body), "TASK"}));
    }
};

// Follows one id through its first show and a second schedule after it, with id 8 waiting beside
// it. Nothing may be sent while the clock stands still, however long the events run.
TEST_F(FreedesktopTest, ShowsAtTheFireTimeAndARescheduledIdReplaces) {
    start();
    ASSERT_TRUE(init());
    schedule(7, kStart + 1h, "Water plants", "Flat");
    schedule(8, kStart + 2h, "Later");
    testkit::drainEvents();
    EXPECT_TRUE(server->calls().empty());
    // Reaching the fire time exactly is enough; it need not be passed.
    now = kStart + 1h;  // the wall clock reaches the first one
    ASSERT_TRUE(testkit::waitUntil([&] { return server->notifies().size() == 1; }));
    const Received shown = server->notifies()[0];
    EXPECT_EQ(shown.appName, "Zavrik Workspace");
    EXPECT_EQ(shown.summary, "Water plants");
    EXPECT_EQ(shown.body, "Flat");
    // In the freedesktop protocol a replaced id of 0 asks for a new notification.
    EXPECT_EQ(shown.replacesId, 0u);
    EXPECT_EQ(service->waitingCount(), 1u);

    // The same id again, once shown: the new one replaces it.
    schedule(7, kStart + 90min, "Water plants again");
    now = kStart + 2h;
    // Three in all: the first show of id 7, its second one due at 90 minutes, and id 8 due at two
    // hours. The second is looked up by its summary, so the test does not depend on the order of
    // arrival.
    ASSERT_TRUE(testkit::waitUntil([&] { return server->notifies().size() == 3; }));
    const auto all = server->notifies();
    const auto again = std::find_if(all.begin(), all.end(), [](const Received& r) { return r.summary == "Water plants again"; });
    ASSERT_NE(again, all.end());
    // It replaces the shown one; if it went out before the shown one's id came back, the
    // shown one is closed instead. Either way the old one does not stay beside it.
    if (again->replacesId != shown.id) {
        EXPECT_EQ(again->replacesId, 0u);
        EXPECT_TRUE(testkit::waitUntil([&] {
            for (const auto& c : server->calls())
                if (c.method == QLatin1String("CloseNotification") && c.id == shown.id) return true;
            return false;
        }));
    }
}

// Both are due at the same moment, so the one that arrives shows that the other was really dropped
// and not just late.
TEST_F(FreedesktopTest, CancelBeforeTheTimeSendsNothingAndAfterItCloses) {
    start();
    ASSERT_TRUE(init());
    schedule(1, kStart + 1h, "Dropped");
    schedule(2, kStart + 1h, "Shown");
    testkit::runTask(service->cancel(1));
    now = kStart + 1h;
    ASSERT_TRUE(testkit::waitUntil([&] { return server->notifies().size() == 1; }));
    EXPECT_EQ(server->notifies()[0].summary, "Shown");
    // The server gives out its own ids, and closing has to use that one, not the 2 under which the
    // program scheduled it.
    const uint serverId = server->notifies()[0].id;
    // The answer to Notify may still be on its way: the close follows it either way.
    testkit::runTask(service->cancel(2));
    ASSERT_TRUE(testkit::waitUntil([&] { return server->calls().size() == 2; }));
    const auto calls = server->calls();
    // One Notify and one CloseNotification make up the whole traffic, so cancelling id 1 before
    // its time sent nothing.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].method, "CloseNotification");
    EXPECT_EQ(calls[1].id, serverId);
    testkit::runTask(service->cancel(99));  // unknown: harmless, nothing sent
    EXPECT_EQ(server->calls().size(), 2u);
}

// By two minutes the first two are shown and the third still waits, so one cancelAll() has to deal
// with both states: the shown are closed on the server, the waiting one is just forgotten.
TEST_F(FreedesktopTest, CancelAllClosesTheShownAndDropsTheWaiting) {
    start();
    ASSERT_TRUE(init());
    schedule(1, kStart + 1min, "One");
    schedule(2, kStart + 2min, "Two");
    schedule(3, kStart + 1h, "Waiting");
    now = kStart + 2min;
    ASSERT_TRUE(testkit::waitUntil([&] { return server->notifies().size() == 2; }));
    testkit::runTask(service->cancelAll());
    EXPECT_EQ(service->waitingCount(), 0u);
    std::vector<uint> closed;
    ASSERT_TRUE(testkit::waitUntil([&] {
        // The condition runs again at each poll, so the list starts afresh or the same call would
        // be counted repeatedly.
        closed.clear();
        for (const auto& c : server->calls())
            if (c.method == QLatin1String("CloseNotification")) closed.push_back(c.id);
        return closed.size() == 2;
    }));
    // Neither the order of closing nor that of showing is part of the promise, so both lists are
    // sorted before they are compared.
    std::sort(closed.begin(), closed.end());
    std::vector<uint> shown{server->notifies()[0].id, server->notifies()[1].id};
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(closed, shown);
}

// Both the current moment and an earlier one are refused with an exception, and neither leaves an
// entry waiting.
TEST_F(FreedesktopTest, APassedTimeIsRefused) {
    start();
    ASSERT_TRUE(init());
    EXPECT_THROW(schedule(1, kStart, "Now"), platform::notify::NotifyError);
    EXPECT_THROW(schedule(1, kStart - 1s, "Past"), platform::notify::NotifyError);
    EXPECT_EQ(service->waitingCount(), 0u);
}

TEST_F(FreedesktopTest, BodyMarkupIsEscapedWhenTheServerReadsIt) {
    for (const bool markup : {true, false}) {
        SCOPED_TRACE(markup);
        // Each pass needs its own server and connection, so the fixture is taken down by hand; on
        // the first pass there is nothing to release yet.
        TearDown();
        // The previous pass left the clock at one minute past the start, where a reminder for that
        // same minute would be refused as passed.
        now = kStart;
        start(markup);
        ASSERT_TRUE(init());
        schedule(1, kStart + 1min, "<b>Title</b>", "<a href=\"x\">list</a> & <img src=y>");
        now = kStart + 1min;
        ASSERT_TRUE(testkit::waitUntil([&] { return server->notifies().size() == 1; }));
        const Received r = server->notifies()[0];
        EXPECT_EQ(r.summary, "<b>Title</b>");  // the summary is never markup
        // Escaping depends on what the server says it can read: a server without markup would show
        // &lt; literally, so it gets the body unchanged.
        EXPECT_EQ(r.body, markup ? "&lt;a href=\"x\"&gt;list&lt;/a&gt; &amp; &lt;img src=y&gt;"
                                 : "<a href=\"x\">list</a> & <img src=y>");
    }
}

TEST_F(FreedesktopTest, NoServiceOnTheBusFailsInitQuietly) {
    start(false, /*withServer=*/false);
    // Starts as true so that the false checked below can only come from init().
    bool ok = true;
    EXPECT_NO_THROW(ok = init());
    EXPECT_FALSE(ok);
}

// Unlike the case above, the connection itself fails here, because the socket path does not exist.
// It needs no private bus, so it stands outside the fixture and runs even where dbus-daemon is
// missing.
TEST(FreedesktopNotifications, NoBusAtAllFailsInit) {
    FreedesktopNotifications::Options options{
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/zavrik-bus"), QStringLiteral("nowhere")),
        {}, hours(1)};
    FreedesktopNotifications service(std::move(options));
    EXPECT_FALSE(testkit::runTask(service.init({"Zavrik Workspace", "id", "guid"})));
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

// The ampersands that the escapes bring in must not be escaped again, so < gives &lt; and not
// &amp;lt;. Double quotes stay as they are.
TEST(FreedesktopNotifications, EscapesTheThreeMarkupCharacters) {
    EXPECT_EQ(platform::notify::escapeBodyMarkup("a & b < c > d \"e\""), "a &amp; b &lt; c &gt; d \"e\"");
}

}  // namespace
