/*
 * Converts the signed-in user to and from JSON and copies sessions with some values replaced.
 * fromJson is strict about types but not about gaps: a wrong type throws AuthFormatError, while a
 * missing or null value other than "ulid" takes its default. What toJson writes, fromJson reads
 * back as an equal user.
 */
#include "budget/data/auth/token_store.h"

namespace budget {

using platform::http::Json;

namespace {

// Absent and null look the same to callers. The reference points into `object` or at the shared
// null, so `object` must outlive it.
const Json& member(const Json& object, const char* key) {
    static const Json null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

std::optional<std::string> optionalText(const Json& json, const char* key) {
    const Json& value = member(json, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) throw AuthFormatError(std::string("user \"") + key + "\" is not a text");
    return value.get<std::string>();
}

}  // namespace

AuthUser AuthUser::fromJson(const Json& json) {
    if (!json.is_object()) throw AuthFormatError("user is not an object");
    const Json& ulid = member(json, "ulid");
    if (!ulid.is_string()) throw AuthFormatError("user without a text \"ulid\"");
    const Json& admin = member(json, "is_admin");
    if (!admin.is_null() && !admin.is_boolean()) throw AuthFormatError("user \"is_admin\" is not a boolean");
    AuthUser user;
    user.ulid = ulid.get<std::string>();
    user.name = optionalText(json, "name").value_or("");
    user.username = optionalText(json, "username").value_or("");
    user.email = optionalText(json, "email").value_or("");
    // Kept without a default: no currency stays distinct from an empty one and goes back out as
    // null.
    user.defaultCurrency = optionalText(json, "default_currency");
    user.isAdmin = admin.is_boolean() && admin.get<bool>();
    return user;
}

Json AuthUser::toJson() const {
    Json json = Json::object();
    json["ulid"] = ulid;
    json["name"] = name;
    json["username"] = username;
    json["email"] = email;
    json["default_currency"] = defaultCurrency ? Json(*defaultCurrency) : Json(nullptr);
    json["is_admin"] = isAdmin;
    return json;
}

// Only nullopt keeps the current value; an empty string given for a token replaces it.
StoredSession StoredSession::copyWith(std::optional<std::string> newAccessToken,
                                      std::optional<std::string> newRefreshToken,
                                      std::optional<AuthUser> newUser) const {
    return StoredSession{newAccessToken ? std::move(*newAccessToken) : accessToken,
                         newRefreshToken ? std::move(*newRefreshToken) : refreshToken,
                         newUser ? std::move(*newUser) : user};
}

}  // namespace budget
