#pragma once
// Percent-encoding of one URL path segment (also used for query keys and values).

#include <string>
#include <string_view>

namespace platform::http {

// Encodes every byte outside the unreserved set (A-Z a-z 0-9 - . _ ~), so "/", "?",
// "#" and "%" cannot change the path an identifier is placed in.
std::string segment(std::string_view text);

}  // namespace platform::http
