#pragma once
// HTTP header fields: names compare without regard to case, order is kept.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::http {

class Headers {
public:
    using Entry = std::pair<std::string, std::string>;

    Headers() = default;
    Headers(std::initializer_list<Entry> entries);

    // Replaces every field of that name; the first one keeps its place.
    void set(std::string_view name, std::string value);
    // Appends a field even when the name is present (answers may repeat a name).
    void add(std::string name, std::string value) { _entries.emplace_back(std::move(name), std::move(value)); }
    // The first field of that name.
    std::optional<std::string> get(std::string_view name) const;
    bool contains(std::string_view name) const;
    void remove(std::string_view name);

    bool empty() const { return _entries.empty(); }
    std::size_t size() const { return _entries.size(); }
    const std::vector<Entry>& entries() const { return _entries; }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

    static bool sameName(std::string_view a, std::string_view b);

private:
    std::vector<Entry> _entries;
};

}  // namespace platform::http
