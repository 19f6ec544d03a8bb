#pragma once
// Percent-encoding of one URL path segment, and of query keys and values.

#include <string>
#include <string_view>

namespace platform::http {

// Encodes every byte outside the unreserved set (A-Z a-z 0-9 - . _ ~).
std::string percentEncode(std::string_view text);

// One path segment: percent-encoded, so "/", "?", "#" and "%" cannot change the path
// an identifier is placed in. Throws std::invalid_argument for "", "." and "..",
// which would step out of (or vanish from) the path whatever their encoding.
std::string segment(std::string_view text);

}  // namespace platform::http
