/*
 * Keeps header fields in a flat list searched from the front, with every comparison of names going
 * through sameName. set leaves one field of a name, while add can leave several, of which get sees
 * the first.
 */
#include "platform/http/headers.h"

#include <algorithm>

namespace platform::http {

namespace {
// Folds ASCII letters only, so the locale has no say and other bytes must match exactly.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

Headers::Headers(std::initializer_list<Entry> entries) {
    // Going through set merges repeated names: A: 1, B: 2, a: 3 becomes A: 3, B: 2.
    for (const auto& [name, value] : entries) set(name, value);
}

bool Headers::sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

void Headers::set(std::string_view name, std::string value) {
    auto first = std::find_if(_entries.begin(), _entries.end(),
                              [&](const Entry& e) { return sameName(e.first, name); });
    if (first == _entries.end()) {
        _entries.emplace_back(std::string(name), std::move(value));
        return;
    }
    first->second = std::move(value);
    // Starts behind the field just updated, which would otherwise match and be erased as well.
    _entries.erase(std::remove_if(std::next(first), _entries.end(),
                                  [&](const Entry& e) { return sameName(e.first, name); }),
                   _entries.end());
}

std::optional<std::string> Headers::get(std::string_view name) const {
    for (const auto& [key, value] : _entries) {
        if (sameName(key, name)) return value;
    }
    return std::nullopt;
}

bool Headers::contains(std::string_view name) const { return get(name).has_value(); }

void Headers::remove(std::string_view name) {
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                  [&](const Entry& e) { return sameName(e.first, name); }),
                   _entries.end());
}

}  // namespace platform::http
