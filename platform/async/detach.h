#pragma once
// Fire-and-forget start of a coroutine ("not awaited" work).

#include <string>

#include <qcoro/qcorotask.h>

namespace platform::async {

// Starts `task` and keeps no handle. Any exception is caught at the top and logged
// with `what` (a short description that must not hold secrets) and the error text.
void detach(QCoro::Task<> task, std::string what);

template <typename T>
void detach(QCoro::Task<T> task, std::string what) {
    detach([](QCoro::Task<T> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task)),
           std::move(what));
}

}  // namespace platform::async
