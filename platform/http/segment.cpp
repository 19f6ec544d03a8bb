/*
 * Escapes text byte by byte for use in a URL; segment rejects the unusable values first, then
 * hands the rest to percentEncode.
 */
#include "platform/http/segment.h"

#include <stdexcept>

namespace platform::http {

std::string percentEncode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, since a negative char shifted right would index outside hex.
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first: "/" is 0x2F, so 2 and then F give "%2F".
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string segment(std::string_view text) {
    if (text.empty() || text == "." || text == "..") {
        throw std::invalid_argument("not a usable path segment");
    }
    return percentEncode(text);
}

}  // namespace platform::http
