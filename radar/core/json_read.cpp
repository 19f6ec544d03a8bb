/*
 * Reads loosely typed JSON into C++ values without failing on a wrong type. member() looks a key
 * up and gives null when there is none, and the other readers turn null into an empty value, none
 * or false, so a lookup can be passed straight to a reader. Dates go through parseIsoDateTime, the
 * counterpart of formatIsoUtc.
 */
#include "radar/core/json_read.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <date/date.h>

#include "platform/time/iso8601.h"

namespace radar {

namespace json_read {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<std::int64_t> truncated(double value) {
    // Comparisons with NaN are false, so the range check below would let it through.
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::trunc(value);
    // The largest int64 rounds up to 2^63 as a double, hence >= at the top; the smallest is exact,
    // so it is allowed. A cast outside this range is undefined.
    if (whole < static_cast<double>(std::numeric_limits<std::int64_t>::min()) ||
        whole >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

}  // namespace

const Json& member(const Json& object, std::string_view key) {
    // One shared null outlives every call, so the returned reference stays valid. A found member
    // is a reference into the object, which has to outlive it.
    static const Json null;
    if (!object.is_object()) return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

std::string textForm(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

std::string text(const Json& value) {
    if (value.is_null()) return {};
    return textForm(value);
}

std::optional<std::int64_t> wholeNumber(const Json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            // Unsigned values above the int64 maximum would turn negative in the cast.
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return static_cast<std::int64_t>(u);
        }
        return value.get<std::int64_t>();
    }
    // Truncates toward zero: 12.9 gives 12 and -12.9 gives -12.
    if (value.is_number_float()) return truncated(value.get<double>());
    if (!value.is_string()) return std::nullopt;
    std::string_view t = trimmed(value.get_ref<const std::string&>());
    // from_chars accepts neither a leading plus nor blanks, so " +12 " is reduced to "12" first.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    std::int64_t out = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    // The whole text must be used up: "12.5" stops at the point and gives none, as does a number
    // too large for int64.
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return out;
}

std::optional<double> realNumber(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    std::string_view t = trimmed(value.get_ref<const std::string&>());
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    double out = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    // from_chars ignores the locale, so "1,5" stops at the comma and gives none.
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return out;
}

std::optional<Timestamp> dateTime(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const auto& t = value.get_ref<const std::string&>();
    if (t.empty()) return std::nullopt;
    return parseIsoDateTime(t);
}

std::vector<Json> objectList(const Json& value) {
    std::vector<Json> out;
    if (!value.is_array()) return out;
    for (const auto& element : value) {
        if (element.is_object()) out.push_back(element);
    }
    return out;
}

std::vector<std::string> textList(const Json& value) {
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    for (const auto& element : value) {
        // An object without "url" reads as "" and is dropped below.
        std::string t = element.is_object() ? text(member(element, "url")) : textForm(element);
        if (!t.empty()) out.push_back(std::move(t));
    }
    return out;
}

// The number 1 and the text "true" both give false; the type test also keeps get<bool> from
// throwing.
bool flag(const Json& value) { return value.is_boolean() && value.get<bool>(); }

}  // namespace json_read

std::optional<Timestamp> parseIsoDateTime(std::string_view text) {
    // A date alone is read too: local midnight.
    const auto parsed = platform::time::parseIsoDateTime(text, {.dateAlone = true});
    if (!parsed) return std::nullopt;
    // A zone in the text already fixes the instant, so local time rules are left out.
    if (const auto instant = parsed->instant()) return instant;
    // No zone: this PC's wall-clock time, resolved by the C library's rules.
    return platform::time::fromSystemLocalTime(parsed->wall);
}

std::string formatIsoUtc(Timestamp time) {
    // %S prints the fraction because Timestamp counts microseconds: 5 s and 20 µs become
    // "05.000020".
    return date::format("%Y-%m-%dT%H:%M:%SZ", time);
}

}  // namespace radar
