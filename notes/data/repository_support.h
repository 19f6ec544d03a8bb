#pragma once
// Small pieces the repositories share.

#include <functional>
#include <optional>
#include <string>

#include "notes/core/text.h"
#include "notes/data/tables.h"

namespace notes {

// Where the repositories read "now"; tests give a clock they control.
using Clock = std::function<Micros()>;

// Trimmed; blank or absent gives none.
inline std::optional<std::string> cleanText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const auto trimmed = trimmedView(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

}  // namespace notes
