#pragma once
// Pieces every benchmark program shares: reading a figure off its samples, running a
// coroutine to its end on the calling thread, and reading the process's own memory.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <optional>
#include <vector>

#include <QtCore/QEventLoop>
#include <qcoro/qcorotask.h>

namespace bench {

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when it is not there.
inline long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.starts_with(prefix)) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

// The sample at fraction `p` (0.5 the median) of the sorted samples.
inline double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

template <class T>
T run(QCoro::Task<T> task) {
    std::optional<T> value;
    bool done = false;
    QEventLoop loop;
    auto wrapper = [&](QCoro::Task<T> t) -> QCoro::Task<> {
        value.emplace(co_await std::move(t));
        done = true;
        loop.quit();
    };
    auto started = wrapper(std::move(task));
    if (!done) loop.exec();
    return std::move(*value);
}

inline void run(QCoro::Task<> task) {
    bool done = false;
    QEventLoop loop;
    auto wrapper = [&](QCoro::Task<> t) -> QCoro::Task<> {
        co_await std::move(t);
        done = true;
        loop.quit();
    };
    auto started = wrapper(std::move(task));
    if (!done) loop.exec();
}

}  // namespace bench
