#pragma once
// Pieces every benchmark program shares: reading a figure off its samples and running a
// coroutine to its end on the calling thread.

#include <algorithm>
#include <optional>
#include <vector>

#include <QtCore/QEventLoop>
#include <qcoro/qcorotask.h>

namespace bench {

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
