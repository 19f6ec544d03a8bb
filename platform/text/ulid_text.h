#pragma once
// The one test of an id's canonical form, which every pulled row of both apps asks of its
// ids: checked by range, not by searching the alphabet for each character.

#include <string_view>

namespace platform::text {

// 26 characters of Crockford's base 32: digits and capitals without I, L, O and U.
inline bool isCanonicalUlid(std::string_view text) {
    if (text.size() != 26) return false;
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = c >= 'A' && c <= 'Z' && c != 'I' && c != 'L' && c != 'O' && c != 'U';
        if (!digit && !letter) return false;
    }
    return true;
}

}  // namespace platform::text
