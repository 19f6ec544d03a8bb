/*
 * Drives FocusController against a fake focus service on a socket and a fake focus cloud, with a
 * signed-in session from the fixture. A test scripts the replies, runs the controller's coroutines
 * to their end with runTask, then checks both the controller's state and the requests that the
 * fakes recorded. Whether the service answers decides between service and cloud mode, so starting
 * or stopping the fake before a call chooses the path under test. Controllers built by make()
 * share the hand-moved clock `now` and the signal counter `notified`, while their poll and tick
 * timers run in real time.
 */
#include <QtTest/QSignalSpy>

#include "focus_fixture.h"
#include "hub/focus/focus_controller.h"

using namespace focus_test;
using focus::FocusController;
using focus::FocusMode;
using focus::FocusStatus;
using focus::ServicePlan;
using focus::Timestamp;
using nlohmann::json;
using testkit::Reply;

namespace {

// A fixed instant, 09:00 UTC, so session ages and note deadlines come out as exact values. Time
// stands still for the controller until a test adds to `now`.
const Timestamp kStart = std::chrono::sys_days(std::chrono::year(2024) / 5 / 1) + std::chrono::hours(9);

// Controllers from make() hold lambdas that point back at this fixture. Keep them as locals of the
// test body, so they are gone before the fixture is.
class ControllerTest : public FocusFixture {
protected:
    // The base SetUp has to run first because it creates the cloud that the rows go into. The rows
    // are named differently from those of the fake service, so a check on names also tells which
    // source was read.
    void SetUp() override {
        FocusFixture::SetUp();
        signedIn();
        cloud->putRow("blocklists", {{"ulid", "c1"}, {"name", "Cloud list"}, {"sort_order", 0}, {"deleted_at", nullptr}});
        cloud->putRow("schedules", {{"ulid", "cs1"}, {"name", "Cloud schedule"}, {"start_time", "08:00"}, {"deleted_at", nullptr}});
    }

    // Without arguments the controller gets a real pipe client on the fixture's socket path. That
    // works with no service running, so tests may start or stop one after the controller exists. A
    // test passes its own transport to hold or count calls, or its own client to cut off the
    // cloud.
    std::unique_ptr<FocusController> make(std::shared_ptr<focus::FocusTransport> transport = nullptr,
                                          std::shared_ptr<hub::FocusApi> client = nullptr) {
        focus::FocusControllerOptions options;
        // Reads `now` through the fixture at each call, so `now += 11s` ages notes and sessions at
        // once, without waiting.
        options.clock = [this] { return now; };
        // Short real-time intervals: a quiet window of 150 ms covers seven polls of 20 ms and
        // fifteen ticks of 10 ms, enough to show that a timer has stopped.
        options.pollInterval = 20ms;
        options.sessionTickInterval = 10ms;
        auto controller = std::make_unique<FocusController>(client ? client : api(), transport ? transport : pipe(),
                                                            kServiceDeviceUlid, *session, options);
        // Connected after construction, so `notified` counts signals from here on. Two controllers
        // in one test add to the same counter.
        QObject::connect(controller.get(), &FocusController::changed, [this] { ++notified; });
        return controller;
    }

    // A service signed in as the workspace user, idle, with one list and one schedule.
    FakeFocusService& standardService() {
        // This replaces any earlier service, so scripted replies and the request log start afresh.
        // The returned reference dies with the next start or stop of the service.
        auto& s = startService();
        s.on("status.get", ServiceReply::ok({{"state", "idle"}, {"extension_connected", false}}));
        // The same address as the workspace user's, which is what makes the plan come out as
        // `same`. Tests that need another plan script account.status again.
        s.on("account.status", ServiceReply::ok({{"signed_in", true}, {"email", "ana.lima@example.com"}}));
        // The extra pair of braces makes an array holding one object. The JSON library reads a
        // braced list as an object only if each element is a pair that begins with a string.
        s.on("blocklist.list", ServiceReply::ok({{"blocklists", {{{"id", "s1"}, {"name", "Service list"}}}}}));
        s.on("schedule.list", ServiceReply::ok({{"schedules", {{{"id", "ss1"}, {"name", "Service schedule"}}}}}));
        return s;
    }

    // `extension` matters for the reload note: a new session brings the note up only while the
    // extension is not connected.
    static json focusing(std::vector<json> sessions, bool extension = false) {
        return {{"state", "focusing"}, {"sessions", sessions}, {"extension_connected", extension}};
    }
    // Both times are worked out from `now` at the moment of the call. At 09:00:00 an age of 10 s
    // gives a start of 08:59:50 and an end of 09:25:00; the same call after moving `now` gives a
    // later start.
    json sessionStartedAgo(const std::string& id, std::chrono::seconds ago) const {
        return {{"id", id}, {"started_at", focus::cloudTimeText(now - ago)},
                {"ends_at", focus::cloudTimeText(now + std::chrono::minutes(25))}};
    }

    // Keeps the order of the values, so comparing the result checks order as well as content.
    static std::vector<std::string> names(const auto& values) {
        std::vector<std::string> out;
        for (const auto& value : values) out.push_back(value.name);
        return out;
    }
    // Counts in the log of the service that runs now. The number falls back to zero when a service
    // is started again, and is zero when there is none.
    std::size_t count(const std::string& method) const {
        const auto methods = serviceMethods();
        return static_cast<std::size_t>(std::count(methods.begin(), methods.end(), method));
    }

    Timestamp now = kStart;
    int notified = 0;
};

}  // namespace

TEST_F(ControllerTest, RefreshWithoutAWorkspaceUserDoesNothing) {
    standardService();
    // The service is up and would answer, so the missing workspace user is the only reason for the
    // silence checked below. The mode stays at its initial `checking`.
    testkit::runTask(session->signOut());
    auto controller = make();
    testkit::runTask(controller->refresh());
    EXPECT_EQ(controller->mode(), FocusMode::checking);
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(service->rawRequests().empty());
    EXPECT_TRUE(cloud->requests().empty());
}

TEST_F(ControllerTest, ServiceModeReadsEverythingThroughThePipe) {
    standardService();
    auto controller = make();
    testkit::runTask(controller->refresh());

    EXPECT_EQ(controller->mode(), FocusMode::service);
    ASSERT_TRUE(controller->account());
    EXPECT_EQ(controller->account()->email, "ana.lima@example.com");
    EXPECT_EQ(controller->plan(), ServicePlan::same);
    EXPECT_EQ(names(controller->lists()), std::vector<std::string>{"Service list"});
    EXPECT_EQ(names(controller->schedules()), std::vector<std::string>{"Service schedule"});
    EXPECT_FALSE(controller->error());
    EXPECT_GE(notified, 2);  // once when it starts, once at the end
    EXPECT_TRUE(cloud->requests().empty());

    // An operation is followed by a reload of status, lists and schedules.
    service->on("blocklist.create", ServiceReply::okWithoutData());
    // A second on() for the same method replaces the first reply. The reload after createList
    // therefore sees two lists, while the refresh above saw one.
    service->on("blocklist.list", ServiceReply::ok({{"blocklists", {{{"id", "s1"}, {"name", "Service list"}},
                                                                    {{"id", "s2"}, {"name", "Reading"}}}}}));
    // Marks where the refresh's calls end in the log, so the comparison covers just what
    // createList caused. The account is not read again after an operation.
    const auto before = serviceMethods().size();
    EXPECT_EQ(testkit::runTask(controller->createList("Reading")), std::nullopt);
    const auto methods = serviceMethods();
    EXPECT_EQ(std::vector<std::string>(methods.begin() + before, methods.end()),
              (std::vector<std::string>{"blocklist.create", "status.get", "blocklist.list", "schedule.list"}));
    EXPECT_EQ(names(controller->lists()), (std::vector<std::string>{"Service list", "Reading"}));
}

TEST_F(ControllerTest, CloudModeReadsListsAndSchedulesOnlyWhileFocusIsSignedIn) {
    auto controller = make();
    testkit::runTask(controller->refresh());

    EXPECT_EQ(controller->mode(), FocusMode::cloud);
    // With no service there is no session to show, so the status equals a default-built one.
    EXPECT_EQ(controller->status(), FocusStatus());
    EXPECT_FALSE(controller->account());
    EXPECT_EQ(controller->plan(), ServicePlan::absent);
    EXPECT_EQ(names(controller->lists()), std::vector<std::string>{"Cloud list"});
    EXPECT_EQ(names(controller->schedules()), std::vector<std::string>{"Cloud schedule"});
    EXPECT_EQ(cloud->requests("GET", "/sync/blocklists").at(0).header("X-Device-Ulid"), kDeviceUlid);

    // Only the Focus sign-in is taken away; the workspace user stays. The refresh then empties the
    // lists it had, sends no request and does not treat this as an error.
    session->markNeedsSignIn(HubApp::focus);
    const auto sent = cloud->requests().size();
    testkit::runTask(controller->refresh());
    EXPECT_EQ(controller->mode(), FocusMode::cloud);
    EXPECT_TRUE(controller->lists().empty());
    EXPECT_TRUE(controller->schedules().empty());
    EXPECT_FALSE(controller->error());
    EXPECT_EQ(cloud->requests().size(), sent);
}

TEST_F(ControllerTest, SwitchesToTheCloudWhenTheServiceGoesAndBackWhenItReturns) {
    standardService();
    auto controller = make();
    testkit::runTask(controller->refresh());
    ASSERT_EQ(controller->mode(), FocusMode::service);

    // The controller is still in service mode here. It learns that the service is gone only when
    // the next call through the pipe fails.
    stopService();
    // The failed call returns its message and also moves the controller to the cloud, whose lists
    // are loaded before the task ends.
    EXPECT_EQ(testkit::runTask(controller->createList("Reading")), "Zavrik Focus is not running on this PC.");
    EXPECT_EQ(controller->mode(), FocusMode::cloud);
    EXPECT_EQ(names(controller->lists()), std::vector<std::string>{"Cloud list"});
    EXPECT_FALSE(controller->account());
    // The list went to the service, which was gone: the cloud got no write.
    EXPECT_TRUE(cloud->pushes("blocklists").empty());

    // In the cloud, list operations go to the cloud.
    EXPECT_EQ(testkit::runTask(controller->createList("Reading")), std::nullopt);
    EXPECT_EQ(names(controller->lists()), (std::vector<std::string>{"Cloud list", "Reading"}));

    // The new service listens on the same socket path, so the old controller can reach it. It
    // takes a refresh to look for the service again.
    standardService();
    testkit::runTask(controller->refresh());
    EXPECT_EQ(controller->mode(), FocusMode::service);
    EXPECT_EQ(names(controller->lists()), std::vector<std::string>{"Service list"});
}

TEST_F(ControllerTest, ServiceFailuresBecomeMessages) {
    standardService();
    auto controller = make();
    testkit::runTask(controller->refresh());

    // The first two rows have codes for which the controller has its own wording. The last two
    // pass the service's text through, and 42 shows that a code which is not a string is handled
    // as well.
    const struct {
        const char* method;
        ServiceReply reply;
        // A function rather than a ready task, because a QCoro task starts running as soon as it
        // is called. The call must wait until the loop has scripted the refusal.
        std::function<QCoro::Task<std::optional<std::string>>()> run;
        std::string message;
    } cases[] = {
        {"blocklist.delete", ServiceReply::refuse("LIST_IN_USE", "List is locked."),
         [&] { return controller->deleteList("s1"); },
         "A strict session is using that list. You can delete it when the session ends."},
        {"session.stop", ServiceReply::refuse("STRICT_LOCKED", "Locked."), [&] { return controller->stop("x"); },
         "A strict session is running. It ends on its own."},
        {"item.add", ServiceReply::refuse("BAD_PATTERN", "That pattern can't be blocked."),
         [&] { return controller->addItem("s1", "localhost"); }, "That pattern can't be blocked."},
        {"preset.import", ServiceReply::refuse(42, "Unknown preset."), [&] { return controller->importPreset("x"); },
         "Unknown preset."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        service->on(c.method, c.reply);
        const int before = notified;
        // blocklist.list is part of each reload after an operation, so an unchanged count shows
        // that no reload ran.
        const auto reloads = count("blocklist.list");
        EXPECT_EQ(testkit::runTask(c.run()), c.message);
        // A failed operation changes nothing and reloads nothing.
        EXPECT_EQ(notified, before);
        EXPECT_EQ(count("blocklist.list"), reloads);
        EXPECT_EQ(controller->mode(), FocusMode::service);
    }

    // An empty choice of lists is turned down before anything goes to the pipe, as the count of
    // zero shows.
    EXPECT_EQ(testkit::runTask(controller->start({}, 25, false)), "Pick at least one list.");
    EXPECT_EQ(count("session.start"), 0u);
}

TEST_F(ControllerTest, CloudFailuresBecomeMessages) {
    auto controller = make();
    testkit::runTask(controller->refresh());
    ASSERT_EQ(controller->mode(), FocusMode::cloud);

    EXPECT_EQ(testkit::runTask(controller->addItem("c1", "localhost")), "Add the ending too, like youtube.com.");
    EXPECT_EQ(testkit::runTask(controller->createList("  ")), "Give the list a name.");
    // Replaces only the POST route. The text of the server's 422 answer becomes the returned
    // message.
    server(HubApp::focus).http().on("POST", "/api/v1/sync/blocklists", Reply::json(422, {{"message", "Too many lists."}}));
    EXPECT_EQ(testkit::runTask(controller->createList("One more")), "Too many lists.");
    // A failed operation reports through its return value alone. error() is for failed loads, so
    // it stays empty here.
    EXPECT_FALSE(controller->error());

    // Only the cloud client is cut off. The session is still signed in, so the controller does try
    // the cloud and meets the connection failure instead of skipping the read.
    auto offline = make(nullptr, unreachableApi());
    testkit::runTask(offline->refresh());
    EXPECT_EQ(offline->mode(), FocusMode::cloud);
    EXPECT_EQ(offline->error(), "You're offline. Lists and schedules will load when you're back.");
    EXPECT_EQ(testkit::runTask(offline->createList("Work")), "You're offline. Try again when you're back.");
    EXPECT_EQ(testkit::runTask(offline->revokeDevice("01J0000000OTHERPC000000000")),
              "You're offline. Try again when you're back.");
    testkit::runTask(offline->loadAccount());
    // A failed device read has its own message, apart from error(), so the account page and the
    // lists can fail separately.
    EXPECT_EQ(offline->devicesError(), "You're offline. Devices load when you're back.");
    EXPECT_FALSE(offline->devices());
    EXPECT_FALSE(offline->billingPlan());
}

TEST_F(ControllerTest, ASucceededOperationIsReportedAsSuchWhenTheReloadFails) {
    // Cloud: the list is saved, then the lists cannot be read back.
    auto controller = make();
    testkit::runTask(controller->refresh());
    // Breaks reading only; the POST still reaches the fake cloud. That separates a saved list from
    // a failed reload.
    server(HubApp::focus).http().on("GET", "/api/v1/sync/blocklists", Reply::json(503, {{"message", "Lists are resting."}}));
    const int before = notified;
    // Success is returned even though the reload fails, so a caller has no reason to send the same
    // list twice. The reload failure goes to error(), and the lists read earlier stay in place.
    EXPECT_EQ(testkit::runTask(controller->createList("Reading")), std::nullopt);
    EXPECT_EQ(cloud->pushes("blocklists").size(), 1u);
    EXPECT_EQ(controller->error(), "Lists are resting.");
    EXPECT_GT(notified, before);
    EXPECT_EQ(names(controller->lists()), std::vector<std::string>{"Cloud list"});

    // Service: the session starts, then the status read is refused.
    standardService();
    service->on("session.start", ServiceReply::okWithoutData());
    testkit::runTask(controller->refresh());
    ASSERT_EQ(controller->mode(), FocusMode::service);
    // Scripted after the refresh has reached service mode, so the refusal meets the reload that
    // follows session.start and not the refresh.
    service->on("status.get", ServiceReply::refuse("INTERNAL", "Status is unavailable."));
    EXPECT_EQ(testkit::runTask(controller->start({"s1"}, 25, false)), std::nullopt);
    EXPECT_EQ(count("session.start"), 1u);
    EXPECT_EQ(controller->error(), "Status is unavailable.");

    // The next clean reload clears it.
    service->on("status.get", ServiceReply::ok({{"state", "idle"}}));
    service->on("schedule.toggle", ServiceReply::okWithoutData());
    EXPECT_EQ(testkit::runTask(controller->toggleSchedule("ss1", false)), std::nullopt);
    EXPECT_FALSE(controller->error());
}

TEST_F(ControllerTest, ReloadNoteFollowsStartsAndEndsOfFocusWithoutTheExtension) {
    auto& s = standardService();
    auto controller = make();
    // One read of the service with the given status. `now` stays put during it, so ages and
    // deadlines are measured from the same instant.
    const auto statusIs = [&](json status) {
        s.on("status.get", ServiceReply::ok(std::move(status)));
        testkit::runTask(controller->refresh());
    };

    // A session started 10 s ago and seen for the first time: 12 s of note.
    statusIs(focusing({sessionStartedAgo("a", 10s)}));
    // The 12 s run from the read that first saw the session, not from its start: seen at 09:00:00,
    // the note lasts until 09:00:12, although the session began at 08:59:50.
    EXPECT_EQ(controller->reloadNoteUntil(), now + 12s);
    now += 11s;
    EXPECT_TRUE(controller->showReloadNote());
    // Now exactly 09:00:12. The deadline itself is already outside the note.
    now += 1s;
    EXPECT_FALSE(controller->showReloadNote());

    // Seen again: no new note.
    statusIs(focusing({sessionStartedAgo("a", 25s)}));
    EXPECT_FALSE(controller->showReloadNote());

    // A new session while the extension is connected: none.
    statusIs(focusing({sessionStartedAgo("a", 40s), sessionStartedAgo("b", 2s)}, true));
    // A deadline left from the first note may still be set; what counts is that it no longer shows
    // anything.
    EXPECT_FALSE(controller->reloadNoteUntil() && controller->showReloadNote());

    // Focusing ends between two reads: the note shows, and can be dismissed.
    statusIs({{"state", "idle"}, {"extension_connected", false}});
    EXPECT_TRUE(controller->showReloadNote());
    const int before = notified;
    controller->dismissReloadNote();
    EXPECT_FALSE(controller->showReloadNote());
    EXPECT_EQ(notified, before + 1);

    // The workspace starts during a session that has run for an hour: no note.
    auto later = make();
    s.on("status.get", ServiceReply::ok(focusing({sessionStartedAgo("long", 3600s)})));
    testkit::runTask(later->refresh());
    EXPECT_TRUE(later->status().focusing);
    EXPECT_FALSE(later->showReloadNote());
    // A session seen first 29 s after its start still counts as new; at 30 s it does not.
    s.on("status.get", ServiceReply::ok(focusing({sessionStartedAgo("long", 3600s), sessionStartedAgo("c", 30s)})));
    testkit::runTask(later->refresh());
    EXPECT_FALSE(later->showReloadNote());
    s.on("status.get", ServiceReply::ok(focusing({sessionStartedAgo("long", 3600s), sessionStartedAgo("d", 29s)})));
    testkit::runTask(later->refresh());
    EXPECT_TRUE(later->showReloadNote());
}

TEST_F(ControllerTest, PollRunsBetweenStartAndStopAndFollowsTheService) {
    auto& s = standardService();
    // Nothing is held in this test. The wrapper serves to count the calls made and those still
    // unanswered.
    auto calls = std::make_shared<HoldingTransport>(pipe());
    auto controller = make(calls);
    QSignalSpy ticks(controller.get(), &FocusController::sessionTick);
    // Reaches service mode first, since a poll in the cloud asks nobody.
    testkit::runTask(controller->refresh());
    // Polls started before a stop may still be out; let them land.
    const auto settled = [&] { return testkit::waitUntil([&] { return calls->out() == 0; }); };

    controller->startPolling();
    EXPECT_TRUE(controller->isPolling());
    s.on("status.get", ServiceReply::ok(focusing({sessionStartedAgo("a", 60s)})));
    ASSERT_TRUE(testkit::waitUntil([&] { return controller->status().focusing; }));
    // While focusing on screen, the countdown is redrawn on its own timer.
    ASSERT_TRUE(testkit::waitUntil([&] { return ticks.count() >= 2; }));

    controller->stopPolling();
    EXPECT_FALSE(controller->isSessionTicking());
    ASSERT_TRUE(settled());
    // Taken only after the last answer is in; a late one could otherwise change state after the
    // snapshot.
    const int made = calls->calls();
    const auto tickCount = ticks.count();
    // Success here is the wait running out: 150 ms pass without one more call or tick.
    EXPECT_FALSE(testkit::waitUntil([&] { return calls->calls() > made || ticks.count() > tickCount; }, 150ms));

    // The service goes away while polling: a tick moves the controller to the cloud.
    controller->startPolling();
    // From here on `s` refers to a destroyed service and must not be used again.
    stopService();
    // Waits for the lists as well as the mode, because the cloud read may finish later than the
    // change of mode.
    ASSERT_TRUE(testkit::waitUntil([&] {
        return controller->mode() == FocusMode::cloud && names(controller->lists()) == std::vector<std::string>{"Cloud list"};
    }));
    controller->stopPolling();
    ASSERT_TRUE(settled());
    EXPECT_EQ(controller->mode(), FocusMode::cloud);
    EXPECT_FALSE(controller->status().focusing);
    EXPECT_FALSE(controller->isSessionTicking());

    // In the cloud a tick asks nobody, even when a service turns up meanwhile.
    standardService();
    controller->startPolling();
    // This snapshot would miss a call made inside startPolling itself. The empty request log of
    // the new service, checked at the end, covers that case.
    const int inCloud = calls->calls();
    EXPECT_FALSE(testkit::waitUntil([&] { return calls->calls() > inCloud; }, 150ms));
    controller->stopPolling();
    EXPECT_TRUE(service->rawRequests().empty());
}

TEST_F(ControllerTest, AnswersThatArriveAfterResetAreDropped) {
    auto& s = standardService();
    auto holding = std::make_shared<HoldingTransport>(pipe());
    auto controller = make(holding);
    testkit::runTask(controller->refresh());
    ASSERT_EQ(controller->mode(), FocusMode::service);

    // A poll is under way when the user signs out.
    holding->hold("status.get");
    s.on("status.get", ServiceReply::ok(focusing({sessionStartedAgo("a", 5s)})));
    controller->startPolling();
    ASSERT_TRUE(testkit::waitUntil([&] { return holding->waiting() >= 1; }));
    controller->reset();
    // Taken after reset, which sends a notification itself. Any increase from here on would come
    // from a late answer.
    const int afterReset = notified;
    holding->release();
    // Every held poll has been answered and handled.
    ASSERT_TRUE(testkit::waitUntil([&] { return holding->out() == 0; }));
    // The transport counts a call as done just before handing the reply over, so out() == 0 alone
    // does not prove that the controller has finished with it.
    testkit::drainEvents();
    // The refresh asked twice; at least one poll reached the service and was answered.
    EXPECT_GE(count("status.get"), 3u);

    EXPECT_EQ(controller->mode(), FocusMode::checking);
    EXPECT_EQ(controller->status(), FocusStatus());
    // The dropped answer held a session 5 s old with no extension connected, which would have set
    // a note if it had been used.
    EXPECT_FALSE(controller->reloadNoteUntil());
    EXPECT_EQ(notified, afterReset);

    // So does a refresh that was reading lists.
    holding->hold("blocklist.list");
    // The task runs as soon as it is created and stops at the held list read. Keep it and run it
    // to its end after the release, so that the outcome is checked once the refresh is over.
    auto refreshing = controller->refresh();
    ASSERT_TRUE(testkit::waitUntil([&] { return holding->waiting() >= 1; }));
    controller->reset();
    holding->release();
    testkit::runTask(std::move(refreshing));
    EXPECT_EQ(controller->mode(), FocusMode::checking);
    EXPECT_TRUE(controller->lists().empty());
    EXPECT_FALSE(controller->account());
}

TEST_F(ControllerTest, ResetAndDispose) {
    standardService();
    cloud->setDevices(json::array({{{"ulid", "d1"}, {"name", "Desk"}}}));
    auto holding = std::make_shared<HoldingTransport>(pipe());
    auto controller = make(holding);
    testkit::runTask(controller->refresh());
    testkit::runTask(controller->loadAccount());
    controller->startPolling();
    ASSERT_TRUE(controller->devices());

    const int before = notified;
    controller->reset();
    // Exactly one notification covers everything that reset clears.
    EXPECT_EQ(notified, before + 1);
    EXPECT_EQ(controller->mode(), FocusMode::checking);
    EXPECT_TRUE(controller->lists().empty());
    EXPECT_TRUE(controller->schedules().empty());
    EXPECT_FALSE(controller->account());
    EXPECT_FALSE(controller->devices());
    EXPECT_FALSE(controller->billingPlan());
    EXPECT_FALSE(controller->isPolling());
    // Nothing was said to the service.
    EXPECT_EQ(count("account.logout") + count("account.set_session"), 0u);

    // After dispose no completion tells anyone.
    holding->hold("status.get");
    auto refreshing = controller->refresh();
    ASSERT_TRUE(testkit::waitUntil([&] { return holding->waiting() >= 1; }));
    controller->dispose();
    const int atDispose = notified;
    holding->release();
    testkit::runTask(std::move(refreshing));
    // Dismissing normally notifies even though no answer is awaited; after dispose this direct
    // call is silent too.
    controller->dismissReloadNote();
    EXPECT_EQ(notified, atDispose);
}

TEST_F(ControllerTest, AccountPageReadsDevicesAndPlanAndSignsOtherPcsOut) {
    cloud->setPlan({{"plan", "pro"}, {"pro", true}});
    cloud->setDevices(json::array({{{"ulid", kDeviceUlid}, {"name", "This PC"}},
                                   {{"ulid", kServiceDeviceUlid}, {"name", "This PC's service"}},
                                   {{"ulid", "01J0000000OTHERPC000000000"}, {"name", "Laptop"}}}));
    auto controller = make();
    // One id belongs to the workspace's client and the other to the service on the same PC. Both
    // count as this PC when a device is to be signed out.
    EXPECT_EQ(controller->thisPcDeviceUlids(), (std::set<std::string>{kDeviceUlid, kServiceDeviceUlid}));

    testkit::runTask(controller->loadAccount());
    ASSERT_TRUE(controller->devices());
    EXPECT_EQ(controller->devices()->size(), 3u);
    ASSERT_TRUE(controller->billingPlan());
    EXPECT_TRUE(controller->billingPlan()->pro);

    for (const auto& own : {kDeviceUlid, kServiceDeviceUlid}) {
        EXPECT_EQ(testkit::runTask(controller->revokeDevice(own)), "This PC stays signed in. Sign out on this PC instead.");
    }
    // The refusal comes before any request: no DELETE was sent for either id.
    EXPECT_TRUE(cloud->requests("DELETE", "/devices/" + kDeviceUlid).empty());
    EXPECT_TRUE(cloud->requests("DELETE", "/devices/" + kServiceDeviceUlid).empty());

    EXPECT_EQ(testkit::runTask(controller->revokeDevice("01J0000000OTHERPC000000000")), std::nullopt);
    // A revoked device stays in the list and is marked with a time. Index 2 is the laptop, third
    // in the devices set above.
    EXPECT_TRUE(controller->devices()->at(2).revokedAt);

    // A failed device read keeps the list it had; a failed plan read forgets the plan.
    server(HubApp::focus).http().on("GET", "/api/v1/devices", Reply::json(500, {{"message", "Devices are down."}}));
    server(HubApp::focus).http().on("GET", "/api/v1/billing/status", Reply::json(500, json::object()));
    testkit::runTask(controller->loadAccount());
    EXPECT_EQ(controller->devicesError(), "Devices are down.");
    EXPECT_EQ(controller->devices()->size(), 3u);
    EXPECT_FALSE(controller->billingPlan());

    // Not signed in to Focus: nothing is read.
    session->markNeedsSignIn(HubApp::focus);
    const auto sent = cloud->requests().size();
    // A new controller, because the first still holds devices from its earlier read and could not
    // show that nothing was loaded.
    auto fresh = make();
    testkit::runTask(fresh->loadAccount());
    EXPECT_FALSE(fresh->devices());
    EXPECT_EQ(cloud->requests().size(), sent);
}

TEST_F(ControllerTest, HistoryAndPresetsComeFromTheServiceOnly) {
    auto& s = standardService();
    s.on("history.list", ServiceReply::ok({{"sessions", {{{"id", "h1"}}, {{"id", "h2"}}}}}));
    // Refuses one of the two reads behind loadHistory. The sessions still load and the top list
    // stays empty, so one failure does not spoil the other.
    s.on("block.top", ServiceReply::refuse("NO_STATS", "No stats yet."));
    s.on("preset.list", ServiceReply::ok({{"presets", {{{"key", "social"}, {"name", "Social"}}}}}));
    auto controller = make();
    testkit::runTask(controller->refresh());

    testkit::runTask(controller->loadHistory());
    EXPECT_TRUE(controller->historyLoaded());
    EXPECT_EQ(controller->history().size(), 2u);
    EXPECT_TRUE(controller->topBlocked().empty());
    EXPECT_EQ(testkit::runTask(controller->loadPresets()), std::nullopt);
    ASSERT_TRUE(controller->presets());
    EXPECT_EQ(controller->presets()->at(0).name, "Social");

    s.on("preset.list", ServiceReply::refuse("BROKEN", "Presets are broken."));
    EXPECT_EQ(testkit::runTask(controller->loadPresets()), "Presets are broken.");

    stopService();
    // Loading presets is enough to notice that the service has gone, so the mode changes without a
    // refresh.
    EXPECT_EQ(testkit::runTask(controller->loadPresets()), "Zavrik Focus is not running on this PC.");
    EXPECT_EQ(controller->mode(), FocusMode::cloud);
    // The history read from the service earlier is emptied, not kept, and still counts as loaded.
    testkit::runTask(controller->loadHistory());
    EXPECT_TRUE(controller->history().empty());
    EXPECT_TRUE(controller->historyLoaded());
}

TEST_F(ControllerTest, SignInSharingThroughTheController) {
    auto controller = make();
    // No service: nothing happens.
    EXPECT_EQ(testkit::runTask(controller->afterSignIn("ana", kPassword)), std::nullopt);
    // The single login is the one from SetUp. With no service to sign in, the password is not used
    // for another.
    EXPECT_EQ(server(HubApp::focus).requests(Endpoint::login).size(), 1u);

    auto& s = standardService();
    // Overrides the standard reply: a service with nobody signed in gives the plan `signIn`, on
    // which afterSignIn acts.
    s.on("account.status", ServiceReply::ok({{"signed_in", false}}));
    s.on("account.set_session", ServiceReply::okWithoutData());
    testkit::runTask(controller->refresh());
    EXPECT_EQ(controller->plan(), ServicePlan::signIn);

    const auto shared = testkit::runTask(controller->afterSignIn("ana", kPassword));
    ASSERT_TRUE(shared);
    EXPECT_EQ(*shared, (focus::ShareResult{"ana.lima@example.com", std::nullopt}));
    EXPECT_EQ(count("account.set_session"), 1u);
    // It refreshed afterwards.
    EXPECT_EQ(serviceMethods().back(), "schedule.list");

    s.on("account.status", ServiceReply::ok({{"signed_in", true}, {"email", "bob@example.com"}}));
    testkit::runTask(controller->refresh());
    EXPECT_EQ(controller->plan(), ServicePlan::otherAccount);
    EXPECT_EQ(testkit::runTask(controller->signServiceIn(kWrongPassword, true)),
              "Couldn't sign Zavrik Focus in. Try again.");
    s.on("sync.now", ServiceReply::okWithoutData());
    // Scripted before the sign-in, so the account read that follows finds the workspace user and
    // the plan moves from `otherAccount` to `same`.
    s.on("account.status", ServiceReply::ok({{"signed_in", true}, {"email", "ana.lima@example.com"}, {"pending", 3}}));
    EXPECT_EQ(testkit::runTask(controller->signServiceIn(kPassword, true)), std::nullopt);
    EXPECT_EQ(controller->plan(), ServicePlan::same);

    EXPECT_EQ(testkit::runTask(controller->syncNow()), std::nullopt);
    EXPECT_EQ(controller->account()->pending, 3);

    // The service still runs and the password is right; the missing workspace user alone brings
    // the refusal.
    testkit::runTask(session->signOut());
    EXPECT_EQ(testkit::runTask(controller->signServiceIn(kPassword, false)), "Sign in first.");
}

TEST_F(ControllerTest, TheWorkspacesControllerSendsItsDeviceIdAndKnowsBothOfThisPcsIds) {
    // Built without make(), so it has neither the test clock nor the short intervals, and its
    // signals are not counted in `notified`.
    auto controller = FocusController::forSession(*session, kDeviceUlid, kServiceDeviceUlid);
    EXPECT_EQ(controller->mode(), FocusMode::checking);
    EXPECT_EQ(controller->serviceDeviceUlid(), kServiceDeviceUlid);
    EXPECT_EQ(controller->thisPcDeviceUlids(), (std::set<std::string>{kDeviceUlid, kServiceDeviceUlid}));
    // Nothing is sent before it is asked to.
    EXPECT_TRUE(cloud->requests().empty());

    testkit::runTask(controller->loadAccount());
    // at(0) throws when no such request was recorded, which fails the test instead of reading past
    // the end.
    const auto sent = cloud->requests("GET", "/devices").at(0);
    // The header carries the workspace's own id, not the service's, although the controller knows
    // both.
    EXPECT_EQ(sent.header("X-Device-Ulid"), kDeviceUlid);
    EXPECT_EQ(sent.header("Authorization"), "Bearer " + session->tokens(HubApp::focus)->access);
}
