#pragma once
// Reading ISO-8601 date-times from the service's and the cloud's replies.

#include <chrono>
#include <optional>
#include <string_view>

namespace focus {

using Timestamp = std::chrono::sys_time<std::chrono::microseconds>;

// "YYYY-MM-DD" then "T" (or a space) then "HH:MM[:SS[.fraction]]" and an optional
// "Z" or "±HH[:MM]". Without a zone the text is the PC's local time. Digits after the
// sixth fractional one are dropped. Anything else, or an impossible date, gives none.
std::optional<Timestamp> parseIsoDateTime(std::string_view text);

}  // namespace focus
