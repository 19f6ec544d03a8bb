/*
 * Reads typed values out of JSON replies whose shape is not known beforehand. The readers that
 * take a key go through find(), then decide by type what a wrong value means: numbers, texts and
 * lists throw through wrongType(), while flags, timestamps and ids fall back quietly or take a
 * text form. objectList() hands out pointers into the caller's JSON, so that JSON must outlive the
 * list and stay unchanged meanwhile.
 */
#include "hub/focus/json_read.h"

#include <cmath>
#include <limits>

#include "hub/focus/focus_errors.h"

namespace focus::json_read {

namespace {

[[noreturn]] void wrongType(const char* key, const char* expected) {
    throw FormatError(std::string("Unreadable answer: \"") + key + "\" is not " + expected + ".");
}

// A missing key and an explicit null count as the same thing.
bool absent(const nlohmann::json* value) { return value == nullptr || value->is_null(); }

}  // namespace

std::int64_t wholeValue(const nlohmann::json& value, const char* key) {
    // The library counts unsigned values as integers too. They are kept out here and checked
    // below, because 9223372036854775808 would not fit the signed result.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            wrongType(key, "a whole number in range");
        return static_cast<std::int64_t>(n);
    }
    if (value.is_number_float()) {
        // Truncating first makes 2.9 into 2 and -2.9 into -2. The negated test below also refuses
        // NaN, for which both comparisons are false.
        const double t = std::trunc(value.get<double>());
        // Casting a double outside the range of int64 is undefined; refuse it instead.
        if (!(t >= -9.2e18 && t <= 9.2e18)) wrongType(key, "a whole number in range");
        return static_cast<std::int64_t>(t);
    }
    wrongType(key, "a number");
}

const nlohmann::json* find(const nlohmann::json& map, const char* key) {
    if (!map.is_object()) return nullptr;
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

std::int64_t whole(const nlohmann::json& map, const char* key, std::int64_t fallback) {
    const auto* value = find(map, key);
    if (absent(value)) return fallback;
    return wholeValue(*value, key);
}

std::optional<std::string> text(const nlohmann::json& map, const char* key) {
    const auto* value = find(map, key);
    if (absent(value)) return std::nullopt;
    if (!value->is_string()) wrongType(key, "a text");
    return value->get<std::string>();
}

std::string text(const nlohmann::json& map, const char* key, const std::string& fallback) {
    return text(map, key).value_or(fallback);
}

bool flag(const nlohmann::json& map, const char* key) {
    const auto* value = find(map, key);
    // The type test has to come first, since get<bool>() throws on anything but a boolean.
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

std::optional<Timestamp> timestamp(const nlohmann::json& map, const char* key) {
    const auto* value = find(map, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return parseIsoDateTime(value->get_ref<const std::string&>());
}

std::string textForm(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    // The number 42 becomes "42", the same id as the text "42".
    return value.dump();
}

std::string id(const nlohmann::json& map, const char* key) {
    const auto* value = find(map, key);
    return value == nullptr ? std::string() : textForm(*value);
}

std::vector<std::string> idList(const nlohmann::json* value) {
    std::vector<std::string> out;
    if (value == nullptr || !value->is_array()) return out;
    // A null element stays in the list as an empty text, so the count matches the array.
    for (const auto& element : *value) out.push_back(textForm(element));
    return out;
}

std::vector<const nlohmann::json*> objectList(const nlohmann::json& map, const char* key) {
    std::vector<const nlohmann::json*> out;
    const auto* value = find(map, key);
    if (absent(value)) return out;
    if (!value->is_array()) wrongType(key, "a list");
    for (const auto& element : *value)
        if (element.is_object()) out.push_back(&element);
    return out;
}

}  // namespace focus::json_read
