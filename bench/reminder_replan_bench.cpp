// One task of 10,000 with reminders changes: the coordinator's replan (candidates, full
// plan, difference against the plan in force) until the scheduler has been told, with the
// number of scheduler calls it took. Prints the median and 99th percentile against the
// goal of one 16 ms frame and exactly one call.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>

#include "bench/bench_support.h"
#include "notes/data/providers.h"
#include "notes/data/reminders/reminder_coordinator.h"
#include "testkit/run_task.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono;

namespace {

using bench::percentile;

constexpr int kTasks = 10000;
constexpr int kSamples = 100;

class CountingScheduler : public notes::ReminderScheduler {
public:
    int calls = 0;
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<> schedule(notes::PlannedReminder) override {
        ++calls;
        co_return;
    }
    QCoro::Task<> cancel(std::int32_t) override {
        ++calls;
        co_return;
    }
    QCoro::Task<> cancelAll() override { co_return; }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const notes::Micros now = time_point_cast<microseconds>(system_clock::now());
    std::vector<notes::TaskListRow> lists(20);
    for (int i = 0; i < 20; ++i) {
        lists[i].ulid = "01HLIST" + std::to_string(1000 + i);
        lists[i].title = "List " + std::to_string(i);
        lists[i].completionMode = i % 2 ? "per_user" : "any";
    }
    std::vector<notes::TaskRow> tasks(kTasks);
    for (int i = 0; i < kTasks; ++i) {
        tasks[i].ulid = "01HTASK" + std::to_string(1000000 + i);
        tasks[i].taskListUlid = lists[i % 20].ulid;
        tasks[i].title = "Task number " + std::to_string(i);
        tasks[i].reminderAt = notes::DateTime::local(now + hours(1) + minutes(i));
        tasks[i].reminderLeadMinutes = i % 3 ? 0 : 15;
    }
    auto scheduler = std::make_shared<CountingScheduler>();
    notes::ReminderCoordinator coordinator(scheduler, [now] { return now; });

    // What a replan does with the live values: the list map, candidates, then apply.
    const auto replan = [&] {
        const notes::TaskListMap map = notes::taskListByUlid(lists);
        std::vector<notes::ReminderCandidate> candidates;
        candidates.reserve(tasks.size());
        for (const auto& task : tasks) {
            const auto it = map.find(task.taskListUlid);
            candidates.push_back(notes::toReminderCandidate(task, it == map.end() ? nullptr : &it->second));
        }
        testkit::runTask(coordinator.apply(std::move(candidates), true));
    };
    replan();  // the first plan schedules everything

    std::vector<double> samples;
    std::vector<int> calls;
    for (int i = 0; i < kSamples; ++i) {
        tasks[(i * 37) % kTasks].title = "Renamed " + std::to_string(i);
        scheduler->calls = 0;
        const auto t0 = Clock::now();
        replan();
        samples.push_back(duration<double, std::milli>(Clock::now() - t0).count());
        calls.push_back(scheduler->calls);
    }
    std::printf("replan of %d reminder tasks after one change: median %.2f ms, p99 %.2f ms (goal: under 16 ms)\n",
                kTasks, percentile(samples, 0.5), percentile(samples, 0.99));
    std::printf("scheduler calls per replan: min %d, max %d (goal: exactly 1)\n",
                *std::min_element(calls.begin(), calls.end()), *std::max_element(calls.begin(), calls.end()));
    return 0;
}
