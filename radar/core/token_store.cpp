/*
 * Converts the signed-in user to and from JSON and derives a renewed session from a stored one.
 * Reading is strict, so a value of the wrong type throws FormatError instead of becoming a
 * default.
 */
#include "radar/core/token_store.h"

namespace radar {

namespace {

std::string optionalText(const Json& json, const char* key) {
    const Json& value = json_read::member(json, key);
    // member() gives null for an absent key too, so both cases read as "", while a number such as
    // 5 throws.
    if (value.is_null()) return {};
    if (!value.is_string()) throw FormatError(std::string("user \"") + key + "\" is not a text");
    return value.get<std::string>();
}

}  // namespace

AuthUser AuthUser::fromJson(const Json& json) {
    const Json& ulid = json_read::member(json, "ulid");
    if (!ulid.is_string()) throw FormatError("user without a text \"ulid\"");
    return AuthUser{ulid.get<std::string>(), optionalText(json, "name"), optionalText(json, "username")};
}

Json AuthUser::toJson() const {
    Json json = Json::object();
    json["ulid"] = ulid;
    json["name"] = name;
    json["username"] = username;
    return json;
}

StoredSession StoredSession::copyWith(std::string newAccessToken, std::string newRefreshToken,
                                      std::optional<AuthUser> newUser) const {
    // Without a new user the stored one is copied, so a refresh answer that leaves the user out
    // does not lose it.
    return StoredSession{std::move(newAccessToken), std::move(newRefreshToken), newUser ? std::move(*newUser) : user};
}

}  // namespace radar
