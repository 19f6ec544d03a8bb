#pragma once
// The blocking service on this PC, as the local servers stand it in: it answers the pipe
// methods over the focus cloud's own tables (so the lists and schedules the service shows
// are the ones the cloud serves), keeps focus sessions with their history, and its own
// sign-in, which starts signed out until the workspace shares its sign-in. Its schedules
// start and end sessions when it is asked anything (the workspace polls the status).

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "testkit/fake_focus_cloud.h"
#include "testkit/fake_focus_service.h"

namespace devserver {

class LocalFocusService {
public:
    // Told of each request: method, whether it answered ok, and whether it changed state.
    using Observer = std::function<void(const std::string& method, bool ok, bool changed)>;

    // The service's time; tests set one they move by hand.
    using Now = std::function<std::chrono::system_clock::time_point()>;

    LocalFocusService(std::string socketPath, testkit::FakeFocusCloud& cloud, Observer observer,
                      Now now = std::chrono::system_clock::now);

    const std::string& socketPath() const;
    // Stops answering on the socket (in-flight requests finish first); the state stays,
    // for a last save.
    void stop();

    // The service's own state (sign-in, sessions, most blocked); lists live in the cloud.
    nlohmann::json saveState() const;
    void loadState(const nlohmann::json& state);
    // Signed out, a few finished sessions of the last days and their most blocked sites.
    void seed();

private:
    using Reply = testkit::FakeFocusService::Reply;
    Reply handle(const std::string& method, const nlohmann::json& params, bool& changed);

    nlohmann::json status();
    nlohmann::json lists() const;
    nlohmann::json schedules() const;
    Reply startSession(const nlohmann::json& params);
    Reply stopSession(const nlohmann::json& params);
    Reply editList(const std::string& method, const nlohmann::json& params);
    Reply editSchedule(const std::string& method, const nlohmann::json& params);
    Reply importPreset(const nlohmann::json& params);
    bool endFinishedLocked();
    bool startScheduledLocked();
    // Ends and starts what the clock says, on any request; a read that does so changes
    // the state as much as a write.
    void catchUpLocked();
    bool listLockedByStrictSession(const std::string& listId) const;

    testkit::FakeFocusCloud& _cloud;
    Observer _observer;
    Now _now;
    mutable std::mutex _mutex;
    bool _signedIn = false;
    std::string _email;
    nlohmann::json _lastSyncAt;
    nlohmann::json _sessions = nlohmann::json::array();  // newest last
    nlohmann::json _top = nlohmann::json::array();
    long long _nextSession = 1;
    bool _caughtUp = false;  // a catch-up changed the sessions since the last request ended
    std::string _socketPath;
    std::unique_ptr<testkit::FakeFocusService> _pipe;  // last: it calls into the above
};

}  // namespace devserver
