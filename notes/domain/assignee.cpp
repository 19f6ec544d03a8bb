/*
 * Converts a task's assignees between a server's JSON array and the text stored with the task.
 * encode() normalises what arrives, and decode() later reads the stored text back as it stands,
 * without normalising ULIDs again.
 */
#include "notes/domain/assignee.h"

#include "notes/core/ulid.h"
#include "platform/json/json_reader.h"

namespace notes {

std::string Assignee::encode(const nlohmann::json& value) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    if (value.is_array()) {
        for (const auto& element : value) {
            // Entries without a text ULID are dropped one by one; the rest keep their order.
            if (!element.is_object()) continue;
            const auto ulid = element.find("ulid");
            if (ulid == element.end() || !ulid->is_string()) continue;
            const auto name = element.find("name");
            nlohmann::ordered_json entry = nlohmann::ordered_json::object();
            entry["ulid"] = canonicalUlid(ulid->get<std::string>());
            // A name of another kind than text reads as none.
            entry["name"] = name != element.end() && name->is_string() ? name->get<std::string>() : std::string();
            out.push_back(std::move(entry));
        }
    }
    // Compact output with non-ASCII letters left as they are. Bytes that are not UTF-8 become
    // replacement characters, where the default handler would throw.
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<Assignee> Assignee::decode(std::string_view text) {
    const auto json = platform::json::read(text);
    if (!json.is_array()) return {};
    std::vector<Assignee> out;
    // An entry without a usable ULID is skipped, but a name of the wrong kind empties the whole
    // result. encode() always writes a text name, so its own output never takes that path.
    for (const auto& element : json) {
        if (!element.is_object()) continue;
        const auto ulid = element.find("ulid");
        if (ulid == element.end() || !ulid->is_string()) continue;
        const auto name = element.find("name");
        if (name == element.end() || name->is_null()) {
            out.emplace_back(ulid->get<std::string>(), std::string());
        } else if (name->is_string()) {
            out.emplace_back(ulid->get<std::string>(), name->get<std::string>());
        } else {
            return {};  // malformed: nobody rather than part of the list
        }
    }
    return out;
}

}  // namespace notes
