// The Reminders tab's grouping of 10,000 reminder tasks ("Overdue", then one group per
// day) against sorting the same tasks by reminder time, in the same run. Prints both
// medians and their ratio against the goal of at most 2×.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/time/local_zone.h"
#include "notes/features/task_texts.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono;

namespace {

constexpr int kTasks = 10000;
constexpr int kSamples = 50;

template <class F>
double medianMs(F&& run) {
    std::vector<double> samples;
    for (int i = 0; i < kSamples; ++i) {
        const auto t0 = Clock::now();
        run();
        samples.push_back(duration<double, std::milli>(Clock::now() - t0).count());
    }
    return bench::percentile(samples, 0.5);
}

}  // namespace

int main() {
    const auto* zone = platform::time::localZone();
    const notes::Micros now = time_point_cast<microseconds>(system_clock::now());
    notes::TaskListMap lists;
    for (int i = 0; i < 20; ++i) {
        notes::TaskListRow list;
        list.ulid = "01HLIST" + std::to_string(1000 + i);
        list.title = "List " + std::to_string(i);
        list.completionMode = i % 2 ? "per_user" : "any";
        lists[list.ulid] = list;
    }
    // Earliest reminder first, as the live query gives them: two days back to two months on.
    std::vector<notes::TaskRow> tasks(kTasks);
    for (int i = 0; i < kTasks; ++i) {
        tasks[i].ulid = "01HTASK" + std::to_string(1000000 + i);
        tasks[i].taskListUlid = "01HLIST" + std::to_string(1000 + i % 21);  // one list in 21 is not held
        tasks[i].title = "Task number " + std::to_string(i);
        tasks[i].reminderAt = notes::DateTime::local(now - hours(48) + minutes(9 * i));
        if (i % 7 == 0) tasks[i].completedAt = notes::DateTime::utc(now);
        if (i % 11 == 0) tasks[i].completedByMe = true;
    }
    std::vector<notes::TaskRow> shuffled = tasks;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));

    std::size_t groups = 0;
    const double grouping = medianMs([&] { groups = notes::groupReminders(tasks, lists, now, zone).size(); });
    const double sorting = medianMs([&] {
        std::vector<const notes::TaskRow*> order;
        order.reserve(shuffled.size());
        for (const auto& t : shuffled) order.push_back(&t);
        std::sort(order.begin(), order.end(),
                  [](const auto* a, const auto* b) { return a->reminderAt->instant() < b->reminderAt->instant(); });
    });
    std::printf("grouping %d reminders into %zu groups: median %.2f ms\n", kTasks, groups, grouping);
    std::printf("sorting the same reminders by time: median %.2f ms\n", sorting);
    std::printf("grouping / sorting: %.2f (goal: at most 2)\n", grouping / sorting);
    return 0;
}
