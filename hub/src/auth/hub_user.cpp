/*
 * Converts the user between the vault's JSON and a struct; only a text "ulid" is required, so an
 * entry with other fields missing still loads.
 */
#include "hub/src/auth/hub_user.h"

#include "notes/core/text.h"

namespace hub {

namespace {
// The type is checked first because get<std::string>() throws on a number or null.
std::string textOr(const nlohmann::json& object, const char* key, std::string fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::move(fallback);
}
}  // namespace

std::optional<HubUser> HubUser::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto ulid = json.find("ulid");
    if (ulid == json.end() || !ulid->is_string()) return std::nullopt;
    HubUser user;
    user.ulid = ulid->get<std::string>();
    user.name = textOr(json, "name", {});
    user.username = textOr(json, "username", {});
    user.email = textOr(json, "email", {});
    const auto currency = json.find("currency");
    if (currency != json.end() && currency->is_string()) user.currency = currency->get<std::string>();
    return user;
}

nlohmann::json HubUser::toJson() const {
    return {{"ulid", ulid},
            {"name", name},
            {"username", username},
            {"email", email},
            {"currency", currency ? nlohmann::json(*currency) : nlohmann::json(nullptr)}};
}

// Only the name is trimmed: a name of two spaces falls through to the username, while a username
// of spaces is returned as it is.
std::string HubUser::displayName() const {
    const auto trimmed = notes::trimmedView(name);
    if (!trimmed.empty()) return std::string(trimmed);
    if (!username.empty()) return username;
    return email;
}

}  // namespace hub
