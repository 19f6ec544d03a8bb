#pragma once
// A person a note or task list is shared with, as kept in a row's `shares_json`.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace notes {

struct Participant {
    Participant(std::string userUlid, std::string name, std::string username, std::string permission)
        : userUlid(std::move(userUlid)), name(std::move(name)), username(std::move(username)),
          permission(std::move(permission)) {}

    std::string userUlid;
    std::string name;        // "" when none was given
    std::string username;    // "" when none was given
    std::string permission;  // "write" or "read"; "owner" where a screen lists the owner too

    // {"user_ulid", "name", "username", "permission"}, in that order.
    nlohmann::ordered_json toJson() const;

    // The stored JSON text of `list`, in list order.
    static std::string encode(const std::vector<Participant>& list);
    // A stored `shares_json`. Never fails: anything malformed reads as no participants at
    // all, never as part of the list.
    static std::vector<Participant> decode(std::string_view text);
    // The "shares" array a server sends with a note or list; ULIDs made canonical.
    static std::vector<Participant> fromShares(const nlohmann::json& value);

    bool operator==(const Participant&) const = default;
};

}  // namespace notes
