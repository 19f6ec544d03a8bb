#pragma once
// Focus data from the local blocking service over its pipe. Keeps no cache: every read asks
// the service again. FocusUnavailable and FocusServiceError pass through unchanged; a reply
// value of the wrong type throws FormatError.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/focus/focus_backend.h"
#include "hub/focus/focus_transport.h"

namespace focus {

class ServiceFocusBackend final : public FocusBackend {
public:
    explicit ServiceFocusBackend(std::shared_ptr<FocusTransport> pipe);

    // Sorted by sort order.
    QCoro::Task<std::vector<FocusList>> lists() override;
    // In the service's order.
    QCoro::Task<std::vector<FocusSchedule>> schedules() override;
    QCoro::Task<> createList(std::string name) override;
    QCoro::Task<> renameList(std::string listId, std::string name) override;
    QCoro::Task<> deleteList(std::string listId) override;
    // The pattern goes as typed, only trimmed; the service judges it.
    QCoro::Task<> addItem(std::string listId, std::string pattern) override;
    QCoro::Task<> removeItem(std::string listId, std::string itemId) override;
    QCoro::Task<> saveSchedule(FocusSchedule schedule) override;
    QCoro::Task<> toggleSchedule(std::string scheduleId, bool enabled) override;
    QCoro::Task<> deleteSchedule(std::string scheduleId) override;

    QCoro::Task<FocusStatus> status();
    QCoro::Task<ServiceAccount> account();
    // `session` goes to the service as it is.
    QCoro::Task<> setSession(nlohmann::ordered_json session);
    QCoro::Task<> syncNow();
    QCoro::Task<> startSession(std::vector<std::string> listIds, int minutes, bool strict);
    QCoro::Task<> stopSession(std::string sessionId);
    QCoro::Task<std::vector<FocusSession>> history();
    QCoro::Task<std::vector<TopBlocked>> topBlocked();
    QCoro::Task<std::vector<FocusPreset>> presets();
    QCoro::Task<> importPreset(std::string key);

private:
    std::shared_ptr<FocusTransport> _pipe;
};

}  // namespace focus
