#include "hub/focus/iso_time.h"

#include "platform/time/iso8601.h"

namespace focus {

std::optional<Timestamp> parseIsoDateTime(std::string_view text) {
    const auto parsed = platform::time::parseIsoDateTime(text);
    if (!parsed) return std::nullopt;
    if (const auto instant = parsed->instant()) return instant;
    // No zone: the wall-clock time of this PC, resolved by the C library's rules.
    return platform::time::fromSystemLocalTime(parsed->wall);
}

}  // namespace focus
