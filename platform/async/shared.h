#pragma once
// One result that several callers await: a QCoro::Task can be awaited only once,
// so a refresh in flight, a start-once job or a queued run is wrapped in Shared.

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace platform::async {

namespace detail {
template <typename T>
struct SharedState {
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    void finish() {
        done = true;
        // Waiters may start new work that touches this state; resume from a copy.
        auto ready = std::move(waiters);
        waiters.clear();
        for (auto h : ready) h.resume();
    }
};

template <typename T>
struct SharedAwaiter {
    explicit SharedAwaiter(std::shared_ptr<SharedState<T>> s) : state(std::move(s)) {}
    std::shared_ptr<SharedState<T>> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
    void await_resume() const noexcept {}
};
}  // namespace detail

template <typename T>
class Shared {
public:
    Shared() = default;

    // Starts `task` at once; every copy of this Shared sees the same outcome.
    explicit Shared(QCoro::Task<T> task) : _state(std::make_shared<detail::SharedState<T>>()) {
        drive(std::move(task), _state);
    }

    bool valid() const { return static_cast<bool>(_state); }
    bool isDone() const { return _state && _state->done; }

    // Completes with the task's result, or rethrows its exception, for every caller.
    QCoro::Task<T> get() const {
        auto state = _state;
        // Awaited from a local: GCC 12 destroys a temporary built inside co_await twice.
        detail::SharedAwaiter<T> awaiter(state);
        co_await awaiter;
        if (state->error) std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>) {
            // QCoro moves from what co_return hands it: give it a copy, not the stored value.
            T copy = *state->value;
            co_return copy;
        }
    }

private:
    static QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<detail::SharedState<T>> state) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                state->value.emplace(co_await std::move(task));
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->finish();
    }

    std::shared_ptr<detail::SharedState<T>> _state;
};

}  // namespace platform::async
