/*
 * Builds the method names and parameters of calls to the blocking service, and reads the data that
 * comes back. A request function only describes a call; sending it is the caller's job. The reply
 * functions take the data of an answer and pass it to the fromJson readers of the model structs,
 * while serviceErrorText picks the words for a refusal. Nothing here keeps state that changes
 * between calls.
 */
#include "hub/focus/focus_protocol.h"

#include <QtCore/QString>

#include "hub/focus/json_read.h"

namespace focus {

using nlohmann::ordered_json;

// Goes through QString so that Unicode whitespace is stripped too, not just ASCII. Inner spaces
// stay: "  a b " gives "a b". Text of spaces alone becomes empty and is not refused here.
std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

namespace request {

// A call without parameters hands over null, which FocusPipe::call writes as "params":null instead
// of leaving the key out.
FocusRequest statusGet() { return {"status.get", nullptr}; }

FocusRequest accountStatus() { return {"account.status", nullptr}; }

FocusRequest accountSetSession(ordered_json session) {
    // The session itself is the whole of the parameters, not wrapped under a key as a schedule is.
    return {"account.set_session", std::move(session)};
}

FocusRequest syncNow() { return {"sync.now", nullptr}; }

FocusRequest sessionStart(int minutes, std::vector<std::string> blocklistIds, bool strict) {
    return {"session.start",
            ordered_json{{"minutes", minutes}, {"blocklist_ids", std::move(blocklistIds)}, {"strict", strict}}};
}

FocusRequest sessionStop(std::string sessionId) {
    // The double braces matter: they make an object with one key, where a single pair of braces
    // would make a two-element array.
    return {"session.stop", ordered_json{{"session_id", std::move(sessionId)}}};
}

FocusRequest blocklistList() { return {"blocklist.list", nullptr}; }

FocusRequest blocklistCreate(std::string name) {
    return {"blocklist.create", ordered_json{{"name", trimmed(name)}, {"color", nullptr}, {"icon", nullptr}}};
}

FocusRequest blocklistRename(std::string id, std::string name) {
    return {"blocklist.rename", ordered_json{{"id", std::move(id)}, {"name", trimmed(name)}}};
}

FocusRequest blocklistDelete(std::string id) {
    return {"blocklist.delete", ordered_json{{"id", std::move(id)}}};
}

FocusRequest itemAdd(std::string blocklistId, std::string pattern) {
    return {"item.add", ordered_json{{"blocklist_id", std::move(blocklistId)},
                                     {"pattern", trimmed(pattern)},
                                     {"note", nullptr}}};
}

FocusRequest itemRemove(std::string blocklistId, std::string itemId) {
    return {"item.remove",
            ordered_json{{"blocklist_id", std::move(blocklistId)}, {"item_id", std::move(itemId)}}};
}

FocusRequest scheduleList() { return {"schedule.list", nullptr}; }

// Serves new and saved schedules alike; an unsaved one goes out with an empty id.
FocusRequest scheduleUpsert(const FocusSchedule& schedule) {
    return {"schedule.upsert", ordered_json{{"schedule", schedule.toJson()}}};
}

FocusRequest scheduleToggle(std::string id, bool enabled) {
    return {"schedule.toggle", ordered_json{{"id", std::move(id)}, {"enabled", enabled}}};
}

FocusRequest scheduleDelete(std::string id) {
    return {"schedule.delete", ordered_json{{"id", std::move(id)}}};
}

FocusRequest historyList() { return {"history.list", ordered_json{{"limit", 30}}}; }

FocusRequest blockTop() { return {"block.top", ordered_json{{"limit", 8}}}; }

FocusRequest presetList() { return {"preset.list", nullptr}; }

FocusRequest presetImport(std::string key) {
    return {"preset.import", ordered_json{{"key", std::move(key)}}};
}

}  // namespace request

namespace reply {

namespace {
// Lets the readers fall back to their defaults when data is null, as readReply returns for a reply
// without "data". The empty object is static because a reference to a local one would dangle.
const nlohmann::json& asMap(const nlohmann::json& data) {
    static const nlohmann::json empty = nlohmann::json::object();
    return data.is_object() ? data : empty;
}
}  // namespace

FocusStatus status(const nlohmann::json& data) { return FocusStatus::fromJson(asMap(data)); }

ServiceAccount account(const nlohmann::json& data) { return ServiceAccount::fromJson(asMap(data)); }

std::vector<FocusList> blocklists(const nlohmann::json& data) {
    return json_read::objects<FocusList>(asMap(data), "blocklists", &FocusList::fromJson);
}

std::vector<FocusSchedule> schedules(const nlohmann::json& data) {
    return json_read::objects<FocusSchedule>(asMap(data), "schedules", &FocusSchedule::fromJson);
}

std::vector<FocusSession> history(const nlohmann::json& data) {
    // The lambda picks the one-argument overload of fromJson, which reads the clock for each
    // session.
    return json_read::objects<FocusSession>(
        asMap(data), "sessions", [](const nlohmann::json& m) { return FocusSession::fromJson(m); });
}

std::vector<TopBlocked> topBlocked(const nlohmann::json& data) {
    return json_read::objects<TopBlocked>(asMap(data), "top", &TopBlocked::fromJson);
}

std::vector<FocusPreset> presets(const nlohmann::json& data) {
    return json_read::objects<FocusPreset>(asMap(data), "presets", &FocusPreset::fromJson);
}

}  // namespace reply

// Goes by the code first: two refusals get fixed wording here, and any other code shows the
// message the error carries.
std::string serviceErrorText(const FocusServiceError& error) {
    if (error.code() == "STRICT_LOCKED") return "A strict session is running. It ends on its own.";
    if (error.code() == "LIST_IN_USE")
        return "A strict session is using that list. You can delete it when the session ends.";
    return error.message();
}

}  // namespace focus

