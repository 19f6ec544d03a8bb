#pragma once
// A person a task is assigned to, as kept in the task's `assignees_json`.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace notes {

struct Assignee {
    Assignee(std::string ulid, std::string name) : ulid(std::move(ulid)), name(std::move(name)) {}

    std::string ulid;  // canonical upper case
    std::string name;  // "" when none was given

    // The text to store from the "assignees" array a server sends with a task; "[]" when
    // the value is not an array.
    static std::string encode(const nlohmann::json& value);
    // A stored `assignees_json`. Never fails: anything malformed reads as nobody.
    static std::vector<Assignee> decode(std::string_view text);

    bool operator==(const Assignee&) const = default;
};

}  // namespace notes
