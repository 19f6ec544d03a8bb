#pragma once
// Helpers shared by the Radar tests.

#include <chrono>
#include <functional>
#include <memory>
#include <coroutine>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "radar/core/api_client.h"
#include "testkit/fake_radar_server.h"
#include "testkit/run_task.h"

namespace radar_test {

// The workspace's client renews through its session; here that renewal always fails.
class NoRefreshClient : public radar::ApiClient {
public:
    using radar::ApiClient::ApiClient;
    QCoro::Task<std::optional<radar::StoredSession>> refreshSession() override { co_return std::nullopt; }
};

// A token store in memory that counts what was asked of it.
class MemoryTokenStore : public radar::TokenStore {
public:
    std::optional<radar::StoredSession> session;
    int reads = 0;
    int writes = 0;
    int clears = 0;

    QCoro::Task<std::optional<radar::StoredSession>> read() override {
        ++reads;
        // A copy: QCoro's return_value moves from any lvalue it is given.
        std::optional<radar::StoredSession> copy = session;
        co_return copy;
    }
    QCoro::Task<> write(radar::StoredSession s) override {
        ++writes;
        session = std::move(s);
        co_return;
    }
    QCoro::Task<> clear() override {
        ++clears;
        session.reset();
        co_return;
    }
};

inline radar::StoredSession sessionFrom(const testkit::RadarSession& issued) {
    return radar::StoredSession{issued.accessToken, issued.refreshToken, {"01HUSER0000000000000000000", "Sam Doe", "sam"}};
}

// An ApiClient on the fake radar server, signed in with a fresh session.
struct Client {
    explicit Client(testkit::FakeRadarServer& server, bool signedIn = true)
        : tokens(std::make_shared<MemoryTokenStore>()),
          api(tokens, nullptr, server.baseUrl(), [this] { ++sessionExpired; }, [this] { ++noAccess; }) {
        if (signedIn) tokens->session = sessionFrom(server.issueSession());
    }

    std::shared_ptr<MemoryTokenStore> tokens;
    int sessionExpired = 0;
    int noAccess = 0;
    radar::ApiClient api;
};

// The ApiException a call ends with; a test failure when it succeeds or throws another type.
template <typename T>
std::optional<radar::ApiException> apiFailureOf(QCoro::Task<T> task,
                                                std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    try {
        testkit::runTask(std::move(task), bound);
        ADD_FAILURE() << "call succeeded";
    } catch (const radar::ApiException& error) {
        return error;
    }
    return std::nullopt;
}

}  // namespace radar_test

namespace radar_test {

// A transport that holds every request until the test answers it; answering resumes
// the waiting call at once, so its whole chain runs before answer() returns.
class ScriptedTransport : public platform::http::Transport {
public:
    struct Pending {
        platform::http::Request request;
        std::coroutine_handle<> waiter;
        std::optional<platform::http::Response> answer;
    };

    QCoro::Task<platform::http::Response> send(platform::http::Request request,
                                               platform::http::SendOptions) override {
        auto pending = std::make_shared<Pending>();
        pending->request = std::move(request);
        _pending.push_back(pending);
        // A named awaiter: GCC 12 destroys a temporary built inside co_await twice.
        Awaiter awaiter{pending};
        co_await awaiter;
        co_return *pending->answer;
    }

    std::size_t count() const { return _pending.size(); }
    const platform::http::Request& request(std::size_t index) const { return _pending.at(index)->request; }

    void answer(std::size_t index, int status, const radar::Json& body) {
        auto pending = _pending.at(index);
        ASSERT_TRUE(pending->waiter && !pending->answer) << "request " << index << " is not waiting";
        platform::http::Response response;
        response.status = status;
        response.headers.set("Content-Type", "application/json");
        response.body = body.dump();
        response.request = pending->request;
        pending->answer = std::move(response);
        pending->waiter.resume();
    }

private:
    struct Awaiter {
        std::shared_ptr<Pending> pending;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { pending->waiter = waiter; }
        void await_resume() const noexcept {}
    };

    std::vector<std::shared_ptr<Pending>> _pending;
};

}  // namespace radar_test
