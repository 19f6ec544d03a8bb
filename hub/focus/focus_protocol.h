#pragma once
// The methods of the blocking service: what each request sends and how each reply's
// data is read. A FocusTransport carries them.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/focus/focus_errors.h"
#include "hub/focus/focus_models.h"

namespace focus {

struct FocusRequest {
    std::string method;
    nlohmann::ordered_json params;  // null when the method takes none
};

namespace request {

FocusRequest statusGet();
FocusRequest accountStatus();
// `session` is sent as it is.
FocusRequest accountSetSession(nlohmann::ordered_json session);
FocusRequest syncNow();
FocusRequest sessionStart(int minutes, std::vector<std::string> blocklistIds, bool strict);
FocusRequest sessionStop(std::string sessionId);
FocusRequest blocklistList();
// Names and patterns are trimmed; the service judges what is left.
FocusRequest blocklistCreate(std::string name);
FocusRequest blocklistRename(std::string id, std::string name);
FocusRequest blocklistDelete(std::string id);
FocusRequest itemAdd(std::string blocklistId, std::string pattern);
FocusRequest itemRemove(std::string blocklistId, std::string itemId);
FocusRequest scheduleList();
FocusRequest scheduleUpsert(const FocusSchedule& schedule);
FocusRequest scheduleToggle(std::string id, bool enabled);
FocusRequest scheduleDelete(std::string id);
FocusRequest historyList();
FocusRequest blockTop();
FocusRequest presetList();
FocusRequest presetImport(std::string key);

}  // namespace request

// Reply readers. `data` that is not a JSON object reads as an empty one, so lists
// fall back to empty; values of the wrong type throw FormatError.
namespace reply {

FocusStatus status(const nlohmann::json& data);
ServiceAccount account(const nlohmann::json& data);
std::vector<FocusList> blocklists(const nlohmann::json& data);
std::vector<FocusSchedule> schedules(const nlohmann::json& data);
std::vector<FocusSession> history(const nlohmann::json& data);
std::vector<TopBlocked> topBlocked(const nlohmann::json& data);
std::vector<FocusPreset> presets(const nlohmann::json& data);

}  // namespace reply

// What the user is told about a refusal: own texts for the codes that need
// explaining, the service's message otherwise.
std::string serviceErrorText(const FocusServiceError& error);

// Surrounding white space removed, as for every text the user types.
std::string trimmed(const std::string& text);

}  // namespace focus
