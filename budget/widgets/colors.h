#pragma once
// Stored colour texts of categories and folios ("#" and six hex digits) as ARGB values.

#include <cstdint>
#include <string>

namespace budget {

// The violet drawn for a colour text that cannot be read.
inline constexpr std::uint32_t kFallbackColor = 0xFF6C4BD8;

// "#" signs and blanks are dropped; six digits are opaque RGB, eight are ARGB, any other
// length is read as a plain number (so a short one is see-through); not hex: the violet.
std::uint32_t colorFromHex(const std::string& text);

}  // namespace budget
