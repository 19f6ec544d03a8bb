// The Windows reminders' timing and set-up over a recording notification area.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/notify/balloon_notifications.h"
#include "testkit/run_task.h"

namespace {

using namespace std::chrono;
using platform::notify::BalloonNotifications;
using platform::notify::Micros;
using platform::notify::Notification;

// Kept outside the shell because the service owns and destroys the shell, while the tests still
// read the log after that.
struct Calls {
    std::vector<std::string> log;
    bool refuseAdd = false;
};

class RecordingShell : public platform::notify::BalloonShell {
public:
    explicit RecordingShell(Calls* calls) : _calls(calls) {}
    bool add(const std::string& tip) override {
        _calls->log.push_back("add " + tip);
        return !_calls->refuseAdd;
    }
    bool show(const std::string& title, const std::string& body) override {
        _calls->log.push_back("show " + title + " / " + body);
        return true;
    }
    void remove() override { _calls->log.push_back("remove"); }

private:
    Calls* _calls;
};

// 09:00 on 14 March 2025; the tests give their times as offsets from it.
const Micros kBalloonStart{sys_days{year{2025} / March / 14}.time_since_epoch() + hours(9)};

// The order of the members matters: the service is built from the address of calls and a clock
// that reads now, so both must exist before it. They also outlive it, which its destruction needs,
// as that logs "remove".
struct BalloonTest : ::testing::Test {
    Calls calls;
    Micros now = kBalloonStart;
    std::unique_ptr<BalloonNotifications> service = make();

    std::unique_ptr<BalloonNotifications> make() {
        // The clock reads now at each call, so assigning to now is how a test moves time on.
        return std::make_unique<BalloonNotifications>(std::make_unique<RecordingShell>(&calls),
                                                      BalloonNotifications::Options{[this] { return now; }, milliseconds(5)});
    }
    bool init() { return testkit::runTask(service->init({"Zavrik Workspace", "Tarnwick.ZavrikWorkspace", "guid"})); }
    void schedule(std::int32_t id, Micros at, std::string title, std::optional<std::string> body = std::nullopt) {
        testkit::runTask(service->schedule(Notification{id, at, std::move(title), std::move(body), "TASK"}));
    }
    int shows() const {
        int n = 0;
        for (const auto& line : calls.log) n += line.rfind("show ", 0) == 0;
        return n;
    }
};

// Id 2 is scheduled first but moved to 90 minutes, so it is due after id 1 at one hour. When the
// clock jumps to two hours both are due at once and must come out by time. Entry 0 of the log is
// the set-up, hence the shows start at 1.
TEST_F(BalloonTest, ShowsEachAtItsTimeInOrderAndACancelledOneNever) {
    ASSERT_TRUE(init());
    EXPECT_EQ(calls.log, std::vector<std::string>{"add Zavrik Workspace"});
    schedule(2, kBalloonStart + 2h, "Later", "Second");
    schedule(1, kBalloonStart + 1h, "Water plants", "Flat");
    schedule(3, kBalloonStart + 3h, "Cancelled");
    schedule(2, kBalloonStart + 90min, "Later, moved", "Second");  // the same id replaces
    testkit::runTask(service->cancel(3));
    testkit::drainEvents();
    EXPECT_EQ(shows(), 0);

    now = kBalloonStart + 2h;
    ASSERT_TRUE(testkit::waitUntil([&] { return shows() == 2; }));
    EXPECT_EQ(calls.log[1], "show Water plants / Flat");
    EXPECT_EQ(calls.log[2], "show Later, moved / Second");
    // One due after the cancelled one's time shows; the cancelled one never did.
    schedule(4, kBalloonStart + 210min, "After");
    // The cancelled one was due at 180 minutes and this one at 210, so a surviving id 3 would have
    // shown first and taken entry 3.
    now = kBalloonStart + 4h;
    ASSERT_TRUE(testkit::waitUntil([&] { return shows() == 3; }));
    EXPECT_EQ(calls.log[3], "show After / ");
    EXPECT_EQ(service->waitingCount(), 0u);

    service.reset();
    EXPECT_EQ(calls.log.back(), "remove");
}

// A refused set-up is a false result from init(), but scheduling after it throws.
TEST_F(BalloonTest, ASetUpTheShellRefusesFailsAndSchedulesNothing) {
    calls.refuseAdd = true;
    EXPECT_FALSE(init());
    EXPECT_THROW(schedule(1, kBalloonStart + 1h, "Water plants"), platform::notify::NotifyError);
    service.reset();
    // Nothing was added, so nothing is taken away.
    EXPECT_EQ(calls.log, std::vector<std::string>{"add Zavrik Workspace"});
}

TEST_F(BalloonTest, APassedTimeIsRefusedAndCancelAllDropsEveryWaitingOne) {
    ASSERT_TRUE(init());
    // A time equal to the current one already counts as passed.
    EXPECT_THROW(schedule(1, kBalloonStart, "Now"), platform::notify::NotifyError);
    schedule(2, kBalloonStart + 1h, "One");
    schedule(3, kBalloonStart + 2h, "Two");
    testkit::runTask(service->cancelAll());
    schedule(4, kBalloonStart + 150min, "After");
    // All three times have passed by now, so a single show means that both earlier ones were
    // dropped.
    now = kBalloonStart + 3h;
    ASSERT_TRUE(testkit::waitUntil([&] { return shows() == 1; }));
    EXPECT_EQ(calls.log.back(), "show After / ");
}

}  // namespace
