#pragma once
// The signed-in user of the workspace, as the vault keeps it.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace hub {

struct HubUser {
    std::string ulid;  // upper case
    std::string name;
    std::string username;
    std::string email;
    std::optional<std::string> currency;

    // None unless `json` is an object whose "ulid" is text; missing or non-text names
    // read as empty, a missing or non-text currency as none.
    static std::optional<HubUser> fromJson(const nlohmann::json& json);
    // {"ulid", "name", "username", "email", "currency"}; currency null when none.
    nlohmann::json toJson() const;

    // The trimmed name, else the username, else the e-mail address.
    std::string displayName() const;

    bool operator==(const HubUser&) const = default;
};

}  // namespace hub
