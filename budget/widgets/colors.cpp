/*
 * Reads a stored hex colour into a 32-bit value and falls back to one fixed colour when the text
 * is not hex.
 */
#include "budget/widgets/colors.h"

#include <cctype>

namespace budget {

std::uint32_t colorFromHex(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c != '#') digits.push_back(c);
    }
    const auto first = digits.find_first_not_of(" \t\r\n\f\v");
    const auto last = digits.find_last_not_of(" \t\r\n\f\v");
    // Only outer blanks go; one between digits leads to the fallback.
    digits = first == std::string::npos ? std::string() : digits.substr(first, last - first + 1);
    if (digits.size() == 6) digits = "FF" + digits;
    // Only the low 32 bits make the colour; a number beyond 64 bits is no number.
    if (digits.empty() || digits.size() > 16) return kFallbackColor;
    std::uint64_t value = 0;
    for (char c : digits) {
        int nibble;
        if (c >= '0' && c <= '9') nibble = c - '0';
        else if (c >= 'a' && c <= 'f') nibble = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') nibble = c - 'A' + 10;
        else return kFallbackColor;
        // Sixteen digits of 4 bits fill the 64 bits exactly, so no digit is shifted out.
        value = (value << 4) | static_cast<std::uint64_t>(nibble);
    }
    return static_cast<std::uint32_t>(value & 0xFFFFFFFFu);
}

}  // namespace budget
