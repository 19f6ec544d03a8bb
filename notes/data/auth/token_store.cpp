/*
 * Converts the signed-in user between JSON and its struct, and derives changed copies of a
 * session. Reading goes through small helpers that treat a missing key and a null alike, but throw
 * on a value of the wrong kind. Writing puts absent optionals out as null, which reads back as
 * absent, so a user survives the round trip unchanged.
 */
#include "notes/data/auth/token_store.h"

namespace notes {

namespace {

// Returns a reference into `object`, or to one shared null, so the caller must keep `object` alive
// while using the result.
const Json& member(const Json& object, const char* key) {
    static const Json null;
    if (!object.is_object()) return null;
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

std::optional<std::string> optionalText(const Json& json, const char* key) {
    const Json& value = member(json, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) throw AuthUserFormatError(std::string("user \"") + key + "\" is not a text");
    return value.get<std::string>();
}

// Only a real boolean is accepted: null gives `fallback`, while the text "true" or the number 1
// throws.
bool flag(const Json& json, const char* key, bool fallback) {
    const Json& value = member(json, key);
    if (value.is_null()) return fallback;
    if (!value.is_boolean()) throw AuthUserFormatError(std::string("user \"") + key + "\" is not a boolean");
    return value.get<bool>();
}

Json textOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

AuthUser AuthUser::fromJson(const Json& json) {
    if (!json.is_object()) throw AuthUserFormatError("user is not an object");
    const Json& ulid = member(json, "ulid");
    // The one key without a default: a missing or null ulid fails here too, since neither is a
    // string.
    if (!ulid.is_string()) throw AuthUserFormatError("user without a text \"ulid\"");
    AuthUser user;
    user.ulid = ulid.get<std::string>();
    user.name = optionalText(json, "name").value_or("");
    user.username = optionalText(json, "username").value_or("");
    user.email = optionalText(json, "email").value_or("");
    user.avatarUrl = optionalText(json, "avatar_url");
    user.timezone = optionalText(json, "timezone");
    user.isDiscoverable = flag(json, "is_discoverable", true);
    user.isAdmin = flag(json, "is_admin", false);
    return user;
}

Json AuthUser::toJson() const {
    Json json = Json::object();
    json["ulid"] = ulid;
    json["name"] = name;
    json["username"] = username;
    json["email"] = email;
    json["avatar_url"] = textOrNull(avatarUrl);
    json["timezone"] = textOrNull(timezone);
    json["is_discoverable"] = isDiscoverable;
    json["is_admin"] = isAdmin;
    return json;
}

// An empty optional means "keep", so copyWith("new") changes the access token and copies the
// refresh token and the user from this session.
StoredSession StoredSession::copyWith(std::optional<std::string> newAccessToken,
                                      std::optional<std::string> newRefreshToken,
                                      std::optional<AuthUser> newUser) const {
    return StoredSession{newAccessToken ? std::move(*newAccessToken) : accessToken,
                         newRefreshToken ? std::move(*newRefreshToken) : refreshToken,
                         newUser ? std::move(*newUser) : user};
}

}  // namespace notes
