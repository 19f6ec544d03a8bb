/*
 * Converts participants between three forms: a list in memory, the JSON text kept with a row, and
 * a server's array of shares. encode builds its text from toJson, and decode reads those same keys
 * back. The two readers treat a field of the wrong kind differently: a stored one costs the whole
 * list, by way of an exception that decode catches, while one from a server becomes its fallback.
 */
#include "notes/domain/participant.h"

#include <stdexcept>

#include "notes/core/ulid.h"
#include "platform/json/json_reader.h"

namespace notes {

namespace {

// Carries a bad field from storedText straight to the catch in decode, so it does not leave this
// file.
struct Malformed : std::runtime_error {
    Malformed() : std::runtime_error("malformed participant") {}
};

// A stored text field: absent or null gives `fallback`; any other non-text spoils the list.
std::string storedText(const nlohmann::json& object, const char* key, const char* fallback) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    if (!it->is_string()) throw Malformed();
    return it->get<std::string>();
}

// A server text field: anything but a text gives `fallback`.
std::string serverText(const nlohmann::json& object, const char* key, const char* fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

}  // namespace

nlohmann::ordered_json Participant::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["user_ulid"] = userUlid;
    json["name"] = name;
    json["username"] = username;
    json["permission"] = permission;
    return json;
}

std::string Participant::encode(const std::vector<Participant>& list) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& participant : list) array.push_back(participant.toJson());
    // Compact output. Bytes that are not valid UTF-8 are written as U+FFFD; with the default
    // handler dump would throw on such a name.
    return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<Participant> Participant::decode(std::string_view text) {
    const auto json = platform::json::read(text);
    if (!json.is_array()) return {};
    std::vector<Participant> out;
    try {
        for (const auto& element : json) {
            if (!element.is_object()) continue;
            const auto ulid = element.find("user_ulid");
            if (ulid == element.end() || !ulid->is_string()) continue;
            out.emplace_back(ulid->get<std::string>(), storedText(element, "name", ""),
                             storedText(element, "username", ""), storedText(element, "permission", "read"));
        }
    } catch (const Malformed&) {
        // Entries already read go too: a good first entry followed by one whose name is 5 gives an
        // empty list.
        return {};
    }
    return out;
}

// The names sit in the nested user object, the permission beside it on the share itself. A share
// without a permission text counts as "read", so a gap does not grant write access.
std::vector<Participant> Participant::fromShares(const nlohmann::json& value) {
    if (!value.is_array()) return {};
    std::vector<Participant> out;
    for (const auto& element : value) {
        if (!element.is_object()) continue;
        const auto user = element.find("user");
        if (user == element.end() || !user->is_object()) continue;
        const auto ulid = user->find("ulid");
        if (ulid == user->end() || !ulid->is_string()) continue;
        // A name of another kind than text reads as none rather than dropping the share.
        out.emplace_back(canonicalUlid(ulid->get<std::string>()), serverText(*user, "name", ""),
                         serverText(*user, "username", ""), serverText(element, "permission", "read"));
    }
    return out;
}

}  // namespace notes
