// The reminder coordinator over a recording scheduler and a clock the test sets: what
// reaches the scheduler on each change, in what order, and what the scope wires to it.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "notes/data/providers.h"
#include "notes/data/reminders/local_notification_scheduler.h"
#include "notes/data/reminders/reminder_coordinator.h"
#include "notes/data/task_list_repository.h"
#include "notes/data/task_repository.h"
#include "notes/scope.h"
#include "notes_sync_support.h"
#include "platform/prefs/prefs.h"
#include "testkit/temp_dir.h"

namespace notestest {
namespace {

using namespace std::chrono;
using notes::DateTime;
using notes::PlannedReminder;
using notes::ReminderCandidate;
using notes::TaskListRow;
using notes::TaskRow;

// Stands in for the system's scheduler. A call is written to calls only after pause(), so the list
// shows the order in which calls took effect, and two replans that overlapped would show up as
// mixed entries. Tests read calls to check what was sent and waiting to check what is left in the
// end.
class RecordingScheduler : public notes::ReminderScheduler {
public:
    bool allow = true;
    // With this off, pause() never suspends, so a call has done its recording by the time the
    // expression that starts it returns. Turn it on to catch a replan while it is still mid-way.
    bool yield = false;  // each call lets the event loop run before it records
    std::vector<std::string> calls;
    std::map<std::int32_t, PlannedReminder> waiting;  // what the system would hold

    QCoro::Task<bool> requestPermission() override {
        co_await pause();
        calls.push_back("permission");
        co_return allow;
    }
    // The reminder comes by value because the body may suspend in pause(); a reference could
    // outlive the caller's object before it is stored.
    QCoro::Task<> schedule(PlannedReminder r) override {
        co_await pause();
        calls.push_back("schedule " + std::to_string(r.id) + " " + r.title);
        // Assignment replaces what is held under the id. The coordinator relies on the same rule
        // when it sends a changed reminder again without a cancel.
        waiting[r.id] = r;
    }
    QCoro::Task<> cancel(std::int32_t id) override {
        co_await pause();
        calls.push_back("cancel " + std::to_string(id));
        waiting.erase(id);
    }
    QCoro::Task<> cancelAll() override {
        co_await pause();
        calls.push_back("cancelAll");
        waiting.clear();
    }
    // Hands over the calls so far and leaves the list empty, so the next expectation covers only
    // the step after it. What is in waiting stays.
    std::vector<std::string> take() { return std::exchange(calls, {}); }

private:
    QCoro::Task<> pause() {
        // The timer fires only while the event loop runs, so a test with yield on has to wait
        // through runTask or waitUntil for anything to be recorded.
        if (yield) co_await QCoro::sleepFor(milliseconds(1));
    }
};

// The tests' times are offsets from this fixed instant, so no result depends on the real clock.
const notes::Micros kStart = utcAt(2025, 3, 14, 9, 0);

// The id as it appears inside a recorded call. Expectations build it from the task's ULID, so they
// hold whatever number the hash gives.
std::string id(const std::string& ulid) { return std::to_string(notes::reminderId(ulid)); }

struct CoordinatorTest : ::testing::Test {
    PinnedZone zone;
    // The coordinator's clock is a lambda that reads this member when called, so a test moves time
    // simply by assigning to it.
    notes::Micros now = kStart;
    std::shared_ptr<RecordingScheduler> scheduler = std::make_shared<RecordingScheduler>();
    // Declared last and so destroyed first: its clock captures the fixture and reads now, which
    // has to be alive as long as the coordinator is.
    std::unique_ptr<notes::ReminderCoordinator> coordinator;

    // Brings the coordinator past its start-up. Taking the start-up "cancelAll" here matters as
    // much as checking it: a test that calls make() then finds only its own calls in the record.
    void make() {
        coordinator = std::make_unique<notes::ReminderCoordinator>(scheduler, [this] { return now; });
        ASSERT_TRUE(testkit::waitUntil([&] { return coordinator->idle(); }));
        ASSERT_EQ(scheduler->take(), std::vector<std::string>{"cancelAll"});
    }
    // Runs one apply to its end, so its calls are recorded when this returns. A test that needs
    // overlapping applies calls the coordinator directly and keeps the tasks.
    void apply(std::vector<ReminderCandidate> c, bool enabled = true) { runTask(coordinator->apply(std::move(c), enabled)); }

    // An open task in a list called "Home" with a reminder in UTC. The default title is the "Task"
    // seen at the end of the expected schedule entries.
    static ReminderCandidate task(std::string ulid, notes::Micros at, std::string title = "Task") {
        ReminderCandidate c;
        c.taskUlid = std::move(ulid);
        c.title = std::move(title);
        c.reminderAt = DateTime::utc(at);
        c.listTitle = "Home";
        return c;
    }
};

TEST_F(CoordinatorTest, StartsByCancellingWhatAnEarlierRunLeftBeforeItsFirstApply) {
    // make() is not used here because it would wait for the start-up to finish. With yield on, the
    // cancel-all is still suspended when apply is called, which is the overlap under test.
    scheduler->yield = true;
    coordinator = std::make_unique<notes::ReminderCoordinator>(scheduler, [this] { return now; });
    // Started at once, not awaited: it still comes after the cancel-all.
    runTask(coordinator->apply({task("T1", kStart + 1h)}, true));
    // The order is the point: a cancel-all that landed after the schedule would wipe the reminder
    // just handed over.
    EXPECT_EQ(scheduler->take(), (std::vector<std::string>{"cancelAll", "permission", "schedule " + id("T1") + " Task"}));
}

TEST_F(CoordinatorTest, SwitchOffAndOnAndClear) {
    make();
    const std::vector<ReminderCandidate> tasks{task("T1", kStart + 1h), task("T2", kStart + 2h)};
    apply(tasks);
    EXPECT_EQ(scheduler->take(), (std::vector<std::string>{"permission", "schedule " + id("T1") + " Task",
                                                           "schedule " + id("T2") + " Task"}));
    apply(tasks);  // nothing changed: no call
    EXPECT_TRUE(scheduler->take().empty());
    // Off behaves like an empty plan: the two held ids are cancelled one by one, not with a
    // cancel-all. Since the plan is then empty, switching on again finds both reminders new and
    // schedules both.
    apply(tasks, false);
    EXPECT_EQ(scheduler->take(), (std::vector<std::string>{"cancel " + id("T1"), "cancel " + id("T2")}));
    EXPECT_TRUE(coordinator->lastPlan().empty());
    apply(tasks, true);  // permission is asked once only
    EXPECT_EQ(scheduler->take(), (std::vector<std::string>{"schedule " + id("T1") + " Task",
                                                           "schedule " + id("T2") + " Task"}));
    // clear() sends a single cancel-all in place of one cancel for an id, and empties the plan. It
    // does not forget that permission was asked, as the last check shows.
    runTask(coordinator->clear());
    EXPECT_EQ(scheduler->take(), std::vector<std::string>{"cancelAll"});
    EXPECT_TRUE(coordinator->lastPlan().empty());
    EXPECT_TRUE(coordinator->permissionAsked());
}

TEST_F(CoordinatorTest, CompletionPerUserTicksMissingListsAndRenames) {
    make();
    TaskRow row;
    row.ulid = "T1";
    row.taskListUlid = "L1";
    row.title = "Water plants";
    row.reminderAt = DateTime::utc(kStart + 1h);
    TaskListRow perUser;
    perUser.ulid = "L1";
    perUser.title = "Flat";
    perUser.completionMode = "per_user";
    // A copy that differs only in its mode, so the different outcomes below can come from nothing
    // else.
    TaskListRow any = perUser;
    any.completionMode = "any";

    // Another member ticked it: in a per-user list it keeps its reminder.
    row.completedAt = DateTime::utc(kStart);
    // completedAt is set but not by this user. The per-user list then counts the task as open,
    // while the "any" list counts it as done.
    row.completedByMe = false;
    apply({notes::toReminderCandidate(row, &perUser)});
    // This is the first apply of the test, so the permission request is in the record too. The
    // later steps expect one call each.
    EXPECT_EQ(scheduler->take().size(), 2u);  // permission, schedule
    EXPECT_EQ(scheduler->waiting.at(notes::reminderId("T1")).body, "Flat");
    // In an "any" list that tick cancels it.
    apply({notes::toReminderCandidate(row, &any)});
    EXPECT_EQ(scheduler->take(), std::vector<std::string>{"cancel " + id("T1")});
    // Reopened: scheduled again under the same id.
    row.completedAt.reset();
    apply({notes::toReminderCandidate(row, &any)});
    EXPECT_EQ(scheduler->take(), std::vector<std::string>{"schedule " + id("T1") + " Water plants"});
    // The list not held: no body line, and treated as not per-user.
    apply({notes::toReminderCandidate(row, nullptr)});
    // The body went from "Flat" to none while id, time and title stayed. The body takes part in
    // the comparison of reminders, so this is a change and the reminder goes out again, replacing
    // the old one under the same id.
    EXPECT_EQ(scheduler->take(), std::vector<std::string>{"schedule " + id("T1") + " Water plants"});
    EXPECT_EQ(scheduler->waiting.at(notes::reminderId("T1")).body, std::nullopt);
    // Renamed list: scheduled again without a cancel.
    any.title = "Home";
    apply({notes::toReminderCandidate(row, &any)});
    // The last plan had no body, so what the coordinator sees is a change from none to "Home". One
    // schedule is enough, because the scheduler overwrites by id.
    EXPECT_EQ(scheduler->take(), std::vector<std::string>{"schedule " + id("T1") + " Water plants"});
    EXPECT_EQ(scheduler->waiting.at(notes::reminderId("T1")).body, "Home");
}

TEST_F(CoordinatorTest, APassedReminderIsCancelled) {
    make();
    apply({task("T1", kStart + 10min), task("T2", kStart + 1h)});
    scheduler->take();
    // The candidates stay the same and only the clock moves. A reminder has to lie strictly after
    // now to be planned, so T1 at +10 min drops out at exactly +10 min, while T2 is still 50
    // minutes ahead and causes no call.
    now = kStart + 10min;  // T1's time has come
    apply({task("T1", kStart + 10min), task("T2", kStart + 1h)});
    EXPECT_EQ(scheduler->take(), std::vector<std::string>{"cancel " + id("T1")});
    EXPECT_EQ(coordinator->lastPlan().size(), 1u);
}

TEST_F(CoordinatorTest, QuickReplansRunOneAfterAnotherAndEndWithTheLastPlan) {
    make();
    // Set only after make(), so that the calls of the applies below suspend and the later ones
    // really arrive while an earlier one is unfinished.
    scheduler->yield = true;
    apply({task("T1", kStart + 1h), task("T2", kStart + 2h)});
    scheduler->take();
    // Three replans started without waiting, each while the one before is mid-way.
    auto first = coordinator->apply({task("T1", kStart + 1h, "Renamed"), task("T3", kStart + 3h)}, true);
    auto second = coordinator->apply({task("T2", kStart + 2h), task("T4", kStart + 4h)}, true);
    auto third = coordinator->apply({task("T4", kStart + 4h), task("T5", kStart + 5h)}, true);
    // Awaited in another order than they were started, so the result has to come from the
    // coordinator's own queueing and not from the order of these waits.
    runTask(std::move(third));
    runTask(std::move(first));
    runTask(std::move(second));
    ASSERT_TRUE(coordinator->idle());
    // Only the third call's tasks may be left. The renamed T1 and T3 belong to the first replan
    // and T2 to the second. The test compares what is held in the end, not the calls on the way
    // there.
    std::map<std::int32_t, std::string> expected{{notes::reminderId("T4"), "Task"}, {notes::reminderId("T5"), "Task"}};
    std::map<std::int32_t, std::string> held;
    for (const auto& [key, r] : scheduler->waiting) held[key] = r.title;
    EXPECT_EQ(held, expected);
    ASSERT_EQ(coordinator->lastPlan().size(), 2u);
    // The plan is ordered by time: T4 at +4 h comes before T5 at +5 h.
    EXPECT_EQ(coordinator->lastPlan()[0].taskUlid, "T4");
}

TEST_F(CoordinatorTest, RefusedPermissionSchedulesNothingAndIsNotAskedAgain) {
    make();
    scheduler->allow = false;
    apply({task("T1", kStart + 1h)});
    EXPECT_EQ(scheduler->take(), std::vector<std::string>{"permission"});
    // The plan stays empty after a refusal, so T1 does not count as scheduled. That is why the
    // next apply, with the same task, sends a schedule and does not find nothing to do.
    EXPECT_TRUE(coordinator->lastPlan().empty());
    // Later applies do not ask again; their calls go to a scheduler that does nothing.
    apply({task("T1", kStart + 1h)});
    // This recorder notes the call although permission was refused. Dropping it is left to the
    // scheduler behind the interface.
    EXPECT_EQ(scheduler->take(), std::vector<std::string>{"schedule " + id("T1") + " Task"});
}

// Builds a real scope over an in-memory database and replaces only the scheduler and the clock.
// Changes are made through the repositories and settings, so a test passes only if the scope
// itself carries them to the coordinator.
struct ScopeRemindersTest : ::testing::Test {
    PinnedZone zone;
    testkit::TempDir dir;
    platform::prefs::Prefs prefs{dir.file("prefs.json")};
    std::shared_ptr<notes::AppDatabase> db = std::make_shared<notes::AppDatabase>(":memory:");
    std::shared_ptr<RecordingScheduler> scheduler = std::make_shared<RecordingScheduler>();
    notes::Micros now = utcAt(2025, 3, 14, 9, 0);
    // Last member, so it goes first on destruction. The scope is given a plain pointer to prefs
    // and a clock that captures the fixture, and both have to outlive it.
    std::unique_ptr<notes::Scope> scope;

    ScopeRemindersTest() {
        notes::Scope::Inputs in;
        in.embedConfig = notes::EmbedConfig{"notes.", [] {}, milliseconds(0)};
        in.preferences = &prefs;
        in.database = db;
        in.reminderScheduler = scheduler;
        in.clock = [this] { return now; };
        scope = std::make_unique<notes::Scope>(std::move(in));
    }
    std::string addTask(const std::string& list, const std::string& title, notes::Micros at) {
        notes::NewTask t;
        // A local time here, where the coordinator's own tests use UTC.
        t.reminderAt = DateTime::local(at);
        return runTask(scope->taskRepository().create("Anna", kAnna, list, title, std::move(t)));
    }
    // True when a reminder is held for the task and its body matches exactly; an empty optional
    // matches only a reminder without a body. It serves as a wait condition, because the scope
    // replans some time after a change and not within the call that makes it.
    bool holds(const std::string& ulid, const std::optional<std::string>& body) {
        const auto it = scheduler->waiting.find(notes::reminderId(ulid));
        return it != scheduler->waiting.end() && it->second.body == body;
    }
};

TEST_F(ScopeRemindersTest, ReplansOnTasksListsAndTheSwitchButNotTheThemeMode) {
    const std::string list = runTask(scope->taskListRepository().create("Anna", kAnna, "Errands"));
    const std::string t1 = addTask(list, "Post office", now + 1h);
    // Called for its effect: the coordinator comes into being here, after the list and the task.
    // It therefore has to pick up rows that already exist and not only later changes.
    scope->reminderCoordinator();
    ASSERT_TRUE(testkit::waitUntil([&] { return holds(t1, "Errands"); }));
    // Nothing has been taken yet, so the front of the record is the very first call, the start-up
    // cancel-all.
    EXPECT_EQ(scheduler->calls.front(), "cancelAll");

    // Only the list is edited, yet the reminder has to go out again, because the list's title is
    // its body.
    runTask(scope->taskListRepository().update(list, "Town"));
    ASSERT_TRUE(testkit::waitUntil([&] { return holds(t1, "Town"); }));

    scheduler->take();
    scope->settings().setThemeMode(notes::ThemeMode::dark);
    // There is no condition to wait for when nothing should happen. The database round trip and
    // the drained events give a stray replan the chance to show itself before the record is
    // checked.
    roundTrip(*db);
    testkit::drainEvents();
    EXPECT_TRUE(scheduler->take().empty());

    scope->settings().setRemindersEnabled(false);
    ASSERT_TRUE(testkit::waitUntil([&] { return scheduler->waiting.empty(); }));
    // One reminder was held, so the switch sends exactly one cancel by id and no cancel-all.
    EXPECT_EQ(scheduler->take(), std::vector<std::string>{"cancel " + id(t1)});
    scope->settings().setRemindersEnabled(true);
    ASSERT_TRUE(testkit::waitUntil([&] { return holds(t1, "Town"); }));

    // Signing out clears every notification of the app.
    runTask(scope->clearReminders());
    EXPECT_TRUE(scheduler->waiting.empty());
    EXPECT_EQ(scheduler->calls.back(), "cancelAll");
}

TEST_F(ScopeRemindersTest, ClearRemindersWorksBeforeTheCoordinatorExists) {
    runTask(scope->clearReminders());
    // Nothing in this test has asked for the coordinator. Clearing still has to reach the
    // scheduler, and exactly once.
    EXPECT_EQ(scheduler->take(), std::vector<std::string>{"cancelAll"});
}

// A notification service that records and can be told to fail.
class FakeService : public platform::notify::NotificationService {
public:
    // init() reads this and initThrows only after its sleep, so the value that counts is the one
    // set when the sleep ends. If both are set, the exception wins.
    bool initAnswer = true;
    bool initThrows = false;
    // Applies to schedule() and cancel(); cancelAll() ignores it.
    bool callsThrow = false;
    int inits = 0;
    std::string appName;
    std::vector<std::string> calls;

    QCoro::Task<bool> init(platform::notify::AppIdentity identity) override {
        // Counted before the sleep, so a second set-up started while the first is running would be
        // seen.
        ++inits;
        appName = identity.appName;
        co_await QCoro::sleepFor(milliseconds(1));  // two callers arrive while it runs
        if (initThrows) throw std::runtime_error("plugin missing");
        co_return initAnswer;
    }
    QCoro::Task<> schedule(platform::notify::Notification n) override {
        // Thrown before anything is recorded, so a failed call leaves no entry in calls.
        if (callsThrow) throw platform::notify::NotifyError("time passed");
        // Records the launch argument and not the title, so that a test can see the task's ULID
        // arrive there.
        calls.push_back("schedule " + std::to_string(n.id) + " " + n.launchArgument);
        co_return;
    }
    QCoro::Task<> cancel(std::int32_t id) override {
        if (callsThrow) throw platform::notify::NotifyError("cancel failed");
        calls.push_back("cancel " + std::to_string(id));
        co_return;
    }
    QCoro::Task<> cancelAll() override {
        calls.push_back("cancelAll");
        co_return;
    }
};

TEST(LocalNotificationScheduler, SetsUpOnceAndForwardsWithTheTaskAsLaunchArgument) {
    auto service = std::make_shared<FakeService>();
    notes::LocalNotificationScheduler scheduler(service);
    auto a = scheduler.requestPermission();
    // Both requests are started before either is awaited, so the second arrives during the sleep
    // in init(). A count of one set-up with two true answers shows that they share one result.
    auto b = scheduler.requestPermission();
    EXPECT_TRUE(runTask(std::move(a)));
    EXPECT_TRUE(runTask(std::move(b)));
    EXPECT_EQ(service->inits, 1);
    EXPECT_EQ(service->appName, "Zavrik Workspace");
    PlannedReminder r{5, "01TASK", DateTime::utc(kStart + 1h), "T", std::nullopt};
    runTask(scheduler.schedule(r));
    runTask(scheduler.cancel(5));
    runTask(scheduler.cancelAll());
    EXPECT_EQ(service->calls, (std::vector<std::string>{"schedule 5 01TASK", "cancel 5", "cancelAll"}));
    // Errors of the service are swallowed.
    service->callsThrow = true;
    EXPECT_NO_THROW(runTask(scheduler.schedule(r)));
    EXPECT_NO_THROW(runTask(scheduler.cancel(5)));
}

TEST(LocalNotificationScheduler, AFailedSetUpIsFinal) {
    // Set-up can fail in two ways, by answering false or by throwing, and both have to end the
    // same.
    for (const bool throws : {false, true}) {
        auto service = std::make_shared<FakeService>();
        service->initAnswer = false;
        service->initThrows = throws;
        notes::LocalNotificationScheduler scheduler(service);
        EXPECT_FALSE(runTask(scheduler.requestPermission()));
        EXPECT_TRUE(scheduler.failed());
        // From here the service would succeed. The second request still gives false, which shows
        // that the first outcome is kept and init() is not tried again.
        service->initAnswer = true;
        service->initThrows = false;
        EXPECT_FALSE(runTask(scheduler.requestPermission()));
        runTask(scheduler.schedule(PlannedReminder{5, "01TASK", DateTime::utc(kStart + 1h), "T", std::nullopt}));
        runTask(scheduler.cancelAll());
        EXPECT_EQ(service->inits, 1);
        // After the failure, neither the schedule nor the cancel-all is passed on to the service.
        EXPECT_TRUE(service->calls.empty());
    }
}

// With the service unavailable the coordinator schedules nothing and nothing fails.
TEST(LocalNotificationScheduler, UnavailableUnderTheCoordinator) {
    auto service = std::make_shared<FakeService>();
    service->initAnswer = false;
    auto scheduler = std::make_shared<notes::LocalNotificationScheduler>(service);
    notes::ReminderCoordinator coordinator(scheduler, [] { return kStart; });
    ReminderCandidate c;
    c.taskUlid = "T1";
    c.title = "x";
    c.reminderAt = DateTime::utc(kStart + 1h);
    EXPECT_NO_THROW(runTask(coordinator.apply({c}, true)));
    EXPECT_TRUE(coordinator.lastPlan().empty());
    // As after a refusal, the coordinator does not ask a second time and sends the schedule. Here
    // the real scheduler drops it, because its set-up failed.
    EXPECT_NO_THROW(runTask(coordinator.apply({c}, true)));
    // Covers the coordinator's start-up cancel-all as well: that too must not reach a service that
    // could not be set up.
    EXPECT_TRUE(service->calls.empty());
}

}  // namespace
}  // namespace notestest
