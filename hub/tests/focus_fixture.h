#pragma once
// A signed-in workspace session on fake account servers, the focus cloud on the focus
// server's origin, and a fake blocking service on the pipe stand-in that can be stopped
// and started again. Inherits the session fixture's check that no secret reaches the log.

#include <chrono>
#include <coroutine>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hub/focus/focus_errors.h"
#include "hub/focus/focus_pipe.h"
#include "hub/focus/focus_transport.h"
#include "hub/src/apps/app_clients.h"
#include "platform/pipe/unix_socket_transport.h"
#include "session_fixture.h"
#include "testkit/fake_focus_cloud.h"
#include "testkit/fake_focus_service.h"

namespace focus_test {

using namespace session_test;
using namespace std::chrono_literals;
using testkit::FakeFocusService;
using ServiceReply = testkit::FakeFocusService::Reply;

inline const std::string kDeviceUlid = "01J0000000DEV1CE0000000000";
inline const std::string kServiceDeviceUlid = "01J0000000SERV1CE000000000";

class FocusFixture : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        cloud = std::make_unique<testkit::FakeFocusCloud>(server(HubApp::focus).http());
    }

    // Signed in to all four servers.
    hub::SessionManager& signedIn() {
        session = makeSession();
        signInAll(*session);
        return *session;
    }

    std::shared_ptr<hub::FocusApi> api() {
        return std::make_shared<hub::FocusApi>(*session, session->config(), kDeviceUlid);
    }

    // A client whose focus server does not listen; the session itself stays reachable.
    std::shared_ptr<hub::FocusApi> unreachableApi() {
        const auto unreachable = testkit::FakeAccountServer::unreachableOrigin();
        const hub::HubConfig config({unreachable, unreachable, unreachable, unreachable, unreachable, unreachable},
                                    hub::HubConfig::kDefaultFocusPipe, std::nullopt);
        return std::make_shared<hub::FocusApi>(*session, config, kDeviceUlid);
    }

    std::string socketPath() const { return sockets.file("focus"); }
    FakeFocusService& startService() {
        // The old one goes first: it removes the socket file when it stops.
        service.reset();
        service = std::make_unique<FakeFocusService>(socketPath());
        return *service;
    }
    void stopService() { service.reset(); }

    platform::pipe::UnixSocketOptions pipeOptions() const {
        platform::pipe::UnixSocketOptions options;
        options.runtimeDir = sockets.path();
        options.timing.notFoundPause = 1ms;
        return options;
    }
    std::shared_ptr<focus::FocusPipe> pipe(platform::pipe::UnixSocketOptions options) const {
        return std::make_shared<focus::FocusPipe>(R"(\\.\pipe\focus)", 10s,
                                                  std::make_shared<platform::pipe::UnixSocketTransport>(options));
    }
    std::shared_ptr<focus::FocusPipe> pipe() const { return pipe(pipeOptions()); }

    // Methods the fake service was asked, in order.
    std::vector<std::string> serviceMethods() const {
        std::vector<std::string> methods;
        if (!service) return methods;
        for (const auto& request : service->requests()) methods.push_back(request.value("method", ""));
        return methods;
    }

    std::unique_ptr<hub::SessionManager> session;
    std::unique_ptr<testkit::FakeFocusCloud> cloud;
    testkit::TempDir sockets;
    std::unique_ptr<FakeFocusService> service;
};

// Holds calls of chosen methods until the test lets them go, then passes them on; counts
// the calls made and those still out.
class HoldingTransport final : public focus::FocusTransport {
public:
    explicit HoldingTransport(std::shared_ptr<focus::FocusTransport> inner)
        : _inner(std::move(inner)), _gate(std::make_shared<Gate>()), _counts(std::make_shared<Counts>()) {}
    ~HoldingTransport() override { release(); }

    void hold(std::string method) { _held.insert(std::move(method)); }
    int waiting() const { return static_cast<int>(_gate->waiters.size()); }
    int calls() const { return _counts->calls; }
    int out() const { return _counts->calls - _counts->done; }
    void release() {
        _held.clear();
        auto waiters = std::move(_gate->waiters);
        _gate->waiters.clear();
        for (auto waiter : waiters) waiter.resume();
    }

    QCoro::Task<nlohmann::json> call(std::string method, nlohmann::ordered_json params) override {
        auto inner = _inner;
        auto counts = _counts;
        ++counts->calls;
        if (_held.count(method) != 0) {
            Awaiter wait{_gate.get()};
            co_await wait;
        }
        try {
            auto calling = inner->call(std::move(method), std::move(params));
            auto reply = co_await std::move(calling);
            ++counts->done;
            co_return reply;
        } catch (...) {
            ++counts->done;
            throw;
        }
    }

private:
    struct Gate {
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct Counts {
        int calls = 0;
        int done = 0;
    };
    struct Awaiter {
        Gate* gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };

    std::shared_ptr<focus::FocusTransport> _inner;
    std::shared_ptr<Gate> _gate;
    std::shared_ptr<Counts> _counts;
    std::set<std::string> _held;
};

// The exception a task ends with: its type checked, its text returned.
template <typename Error, typename T>
std::string failureOf(QCoro::Task<T> task) {
    try {
        testkit::runTask(std::move(task));
    } catch (const Error& error) {
        return error.what();
    } catch (const std::exception& other) {
        return std::string("wrong error: ") + other.what();
    }
    return "no error";
}

}  // namespace focus_test
