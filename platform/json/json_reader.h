#pragma once
// The one reader of JSON that comes from outside the process: server answers, pipe
// replies, stored files and caches. It refuses documents nested deeper than a fixed bound
// before nlohmann builds them, because copying, comparing or dumping a value recurses once
// per level and a few tens of thousands of levels overflow the stack. It refuses a document
// with one text past a fixed size too: building that text alone costs several times its
// size, and nothing the workspace reads is near it. A document it refuses is unreadable;
// no caller reads it again another way.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform::json {

// Far deeper than any document the workspace reads, far shallower than the stack allows.
inline constexpr std::size_t kMaxDepth = 128;

// The longest text (a string or a key, counted as it stands in the document, escapes and
// all) a readable document may hold. Large accounts come as many rows, never as one text.
inline constexpr std::size_t kMaxTextBytes = 4u << 20;

// True when no array or object in `text` opens more than `maxDepth` levels deep (brackets
// inside strings do not count) and no string in it is longer than `maxTextBytes`. Says
// nothing about whether `text` is valid JSON.
bool withinBounds(std::string_view text, std::size_t maxDepth = kMaxDepth, std::size_t maxTextBytes = kMaxTextBytes);
// The same for the nesting alone.
inline bool nestingWithin(std::string_view text, std::size_t maxDepth = kMaxDepth) {
    return withinBounds(text, maxDepth, std::string_view::npos);
}

// The document in `text`; a discarded value (`is_discarded()`) when it is not JSON, nests
// deeper than kMaxDepth or holds a text past kMaxTextBytes. Never throws for bad input.
nlohmann::json read(std::string_view text);
// The same, keeping the keys in the order they arrived.
nlohmann::ordered_json readOrdered(std::string_view text);

// What this program stored itself (a note's body): read back as it was written, however
// long its texts. Only the nesting is bounded; the text bound is for answers from outside.
nlohmann::json readStored(std::string_view text);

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
