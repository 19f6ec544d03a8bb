#pragma once
// Reduces a typed website to the canonical pattern stored in the cloud, so the same
// site typed in different ways is recognised as one.

#include <string>

namespace focus {

struct NormalizedPattern {
    std::string kind;  // "domain", "host" (typed with a leading dot) or "url" (with a path)
    std::string pattern;

    bool operator==(const NormalizedPattern&) const = default;
};

// Throws PatternException with a message for the user when no website can be read.
NormalizedPattern normalizePattern(const std::string& text);

}  // namespace focus
