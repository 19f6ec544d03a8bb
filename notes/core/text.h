#pragma once
// Unicode-aware helpers for UTF-8 text held in std::string.

#include <string>
#include <string_view>

namespace notes {

// `text` without leading and trailing Unicode white space; a view into `text`.
std::string_view trimmedView(std::string_view text);

// True when `text` holds nothing but white space.
bool isBlank(std::string_view text);

std::string toLowerText(std::string_view text);

// At most `maxChars` UTF-16 code units (at least 1), the last of them "…" when cut.
std::string clipText(std::string_view text, int maxChars);
std::string toUpperText(std::string_view text);

}  // namespace notes
