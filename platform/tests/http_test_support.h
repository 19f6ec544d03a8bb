#pragma once
// Helpers shared by the HTTP client tests.

#include <coroutine>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/http/http_client.h"
#include "testkit/run_task.h"

namespace http_test {

// The HttpError a call ends with, or nothing (and a test failure) when it succeeds.
inline std::optional<platform::http::HttpError> failureOf(QCoro::Task<platform::http::Response> task,
                                                          std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    try {
        auto response = testkit::runTask(std::move(task), bound);
        ADD_FAILURE() << "call succeeded with status " << response.status;
    } catch (const platform::http::HttpError& error) {
        return error;
    }
    return std::nullopt;
}

}  // namespace http_test

namespace http_test {

// Holds coroutines until the test opens it; stays open afterwards.
class Gate {
public:
    struct Awaiter {
        Gate* gate;
        bool await_ready() const noexcept { return gate->_open; }
        void await_suspend(std::coroutine_handle<> waiter) { gate->_waiting.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{this}; }
    void open() {
        _open = true;
        auto waiting = std::move(_waiting);
        _waiting.clear();
        for (auto waiter : waiting) waiter.resume();
    }
    std::size_t waiting() const { return _waiting.size(); }

private:
    bool _open = false;
    std::vector<std::coroutine_handle<>> _waiting;
};

}  // namespace http_test
