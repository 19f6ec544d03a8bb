/*
 * Checks how a shared result and a detached job behave when the work behind them is still
 * suspended on a timer. The work sleeps for 1 ms first, so its value or exception can only arrive
 * through the event loop, after the waiters were made. The tests then run those waiters one after
 * another, or poll for a flag when nobody awaits the job.
 */
#include <stdexcept>
#include <string>

#include <QtCore/QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "platform/async/detach.h"
#include "platform/async/shared.h"
#include "testkit/run_task.h"

using namespace std::chrono_literals;
using platform::async::Shared;

namespace {

QCoro::Task<int> later(int value, int* runs) {
    ++*runs;
    co_await QCoro::sleepFor(1ms);
    co_return value;
}

QCoro::Task<int> failLater() {
    co_await QCoro::sleepFor(1ms);
    throw std::runtime_error("boom");
}

}  // namespace

TEST(Shared, EveryWaiterGetsTheOneResult) {
    int runs = 0;
    Shared<int> shared(later(7, &runs));
    auto both = [](Shared<int> s) -> QCoro::Task<int> {
        const int a = co_await s.get();
        const int b = co_await s.get();
        co_return a + b;
    };
    // Made before the loop has run and awaited last, when the work is already done: it must still
    // give 7. The two gets inside both add up to 14.
    auto first = shared.get();
    EXPECT_EQ(testkit::runTask(both(shared)), 14);
    EXPECT_EQ(testkit::runTask(std::move(first)), 7);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(shared.isDone());
}

TEST(Shared, ValueSurvivesEveryGet) {
    Shared<std::string> shared([]() -> QCoro::Task<std::string> {
        co_await QCoro::sleepFor(1ms);
        co_return std::string(64, 'x');
    }());
    EXPECT_EQ(testkit::runTask(shared.get()), std::string(64, 'x'));
    EXPECT_EQ(testkit::runTask(shared.get()), std::string(64, 'x'));
}

TEST(Shared, ErrorReachesEveryWaiter) {
    Shared<int> shared(failLater());
    auto a = shared.get();
    auto b = shared.get();
    EXPECT_THROW(testkit::runTask(std::move(a)), std::runtime_error);
    EXPECT_THROW(testkit::runTask(std::move(b)), std::runtime_error);
}

TEST(Shared, VoidResult) {
    int runs = 0;
    // The pointer is a parameter, not a capture: the closure is a temporary that dies with this
    // statement, while parameters live in the coroutine's frame.
    Shared<void> shared([](int* r) -> QCoro::Task<> {
        co_await QCoro::sleepFor(1ms);
        ++*r;
    }(&runs));
    testkit::runTask(shared.get());
    testkit::runTask(shared.get());
    EXPECT_EQ(runs, 1);
}

TEST(Detach, RunsToTheEndAndSwallowsErrors) {
    bool finished = false;
    platform::async::detach(
        [](bool* f) -> QCoro::Task<> {
            co_await QCoro::sleepFor(1ms);
            *f = true;
        }(&finished),
        "test job");
    // Nothing has run the loop since the sleep began, so the job cannot have passed it yet.
    EXPECT_FALSE(finished);
    EXPECT_TRUE(testkit::waitUntil([&] { return finished; }));

    bool reached = false;
    platform::async::detach(
        [](bool* r) -> QCoro::Task<int> {
            co_await QCoro::sleepFor(1ms);
            *r = true;
            throw std::runtime_error("expected failure");
        }(&reached),
        "failing job");
    EXPECT_TRUE(testkit::waitUntil([&] { return reached; }));
    testkit::drainEvents();  // the process is still alive: the error was caught
}
