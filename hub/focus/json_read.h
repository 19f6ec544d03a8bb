#pragma once
// Shared reading rules for the Focus models: lenient where absent values have a
// default, strict (FormatError) where a value has the wrong type.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/focus/iso_time.h"

namespace focus::json_read {

// The value under `key`, or nullptr when `map` is not an object or lacks the key.
const nlohmann::json* find(const nlohmann::json& map, const char* key);

// Whole number: a number truncated toward zero; absent or null gives `fallback`.
std::int64_t whole(const nlohmann::json& map, const char* key, std::int64_t fallback = 0);

// A number truncated toward zero; any other value (null included) throws, naming `what`.
std::int64_t wholeValue(const nlohmann::json& value, const char* what);

// Optional text: a text, or none when absent or null.
std::optional<std::string> text(const nlohmann::json& map, const char* key);

// Optional text with a default for absent or null.
std::string text(const nlohmann::json& map, const char* key, const std::string& fallback);

// Flag: true only when the value is exactly JSON true.
bool flag(const nlohmann::json& map, const char* key);

// Timestamp: a parsable ISO-8601 text, else none.
std::optional<Timestamp> timestamp(const nlohmann::json& map, const char* key);

// The text form of a value: a text as it is, a number or flag as written, null as empty.
std::string textForm(const nlohmann::json& value);

// Id: the text form of the value under `key` (empty when absent).
std::string id(const nlohmann::json& map, const char* key);

// Id list: the text forms of an array's elements; anything else gives an empty list.
std::vector<std::string> idList(const nlohmann::json* value);

// The maps of an array under `key`; absent or null gives none, other elements are skipped.
std::vector<const nlohmann::json*> objectList(const nlohmann::json& map, const char* key);

// Reads every map of the array under `key` with `read`.
template <typename T, typename Read>
std::vector<T> objects(const nlohmann::json& map, const char* key, Read read) {
    std::vector<T> out;
    for (const auto* element : objectList(map, key)) out.push_back(read(*element));
    return out;
}

}  // namespace focus::json_read
