#pragma once
// Lenient readers for the radar server's JSON and the feed cache: absent or mistyped
// values become defaults; only the few strict fields throw FormatError.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/request.h"

namespace radar {

using Json = platform::http::Json;
using Timestamp = std::chrono::sys_time<std::chrono::microseconds>;

// A value that one of the strict fields cannot accept; the whole read fails.
struct FormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace json_read {

// The member of an object, or null when `object` is not an object or lacks the key.
const Json& member(const Json& object, std::string_view key);

// A text as it is; anything else as its JSON text ("5", "true", "null").
std::string textForm(const Json& value);
// A text as it is; absent or null gives ""; anything else its text form.
std::string text(const Json& value);
// A number truncated; a text holding a whole number; else none.
std::optional<std::int64_t> wholeNumber(const Json& value);
// A number; a text holding a real number; else none.
std::optional<double> realNumber(const Json& value);
// A non-empty text holding an ISO-8601 date-time; else none.
std::optional<Timestamp> dateTime(const Json& value);
// The elements of a list that are objects, in order; anything else gives none.
std::vector<Json> objectList(const Json& value);
// Each element's "url" (objects) or text form, empty texts dropped.
std::vector<std::string> textList(const Json& value);
// True only for the JSON value true.
bool flag(const Json& value);

}  // namespace json_read

// "YYYY-MM-DD" with an optional "T"/space time "HH:MM[:SS[.fraction]]" and an optional
// "Z" or "±HH[:MM]". Without a zone the text is this PC's local time. Digits after the
// sixth fractional one are dropped. Anything else, or an impossible date, gives none.
std::optional<Timestamp> parseIsoDateTime(std::string_view text);

// UTC ISO-8601 with six fractional digits, so a write and a read keep the microsecond.
std::string formatIsoUtc(Timestamp time);

}  // namespace radar
