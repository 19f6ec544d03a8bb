#pragma once
// The one reader of JSON that comes from outside the process: server answers, pipe
// replies, stored files and caches. It refuses documents nested deeper than a fixed bound
// before nlohmann builds them, because copying, comparing or dumping a value recurses once
// per level and a few tens of thousands of levels overflow the stack.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform::json {

// Far deeper than any document the workspace reads, far shallower than the stack allows.
inline constexpr std::size_t kMaxDepth = 128;

// True when no array or object in `text` opens more than `maxDepth` levels deep (brackets
// inside strings do not count). Says nothing about whether `text` is valid JSON.
bool nestingWithin(std::string_view text, std::size_t maxDepth = kMaxDepth);

// The document in `text`; a discarded value (`is_discarded()`) when it is not JSON or nests
// deeper than kMaxDepth. Never throws for bad input.
nlohmann::json read(std::string_view text);
// The same, keeping the keys in the order they arrived.
nlohmann::ordered_json readOrdered(std::string_view text);

// The member `key` of an ordered object; null when `object` is not an object or has no
// such member. The library's own lookup measures a `const char*` key again for every member
// it passes, and reading pulled rows looks up some twenty members of each.
inline const nlohmann::ordered_json* member(const nlohmann::ordered_json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    for (const auto& [name, value] : *object.get_ptr<const nlohmann::ordered_json::object_t*>()) {
        if (name == key) return &value;
    }
    return nullptr;
}

}  // namespace platform::json
