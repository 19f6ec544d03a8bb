#pragma once
// The workspace's own settings: one JSON object in "settings.json", kept whole in memory in
// insertion order and written back whole after every change. Used on the UI thread only;
// writes are small synchronous file operations, so two changes never interleave.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace hub {

class KvStore {
public:
    // A missing, unreadable or non-object file opens as an empty store; the file stays
    // untouched until the next write.
    static KvStore open(std::filesystem::path path);

    const std::filesystem::path& file() const { return _file; }

    // The text value of `key`; none when absent (or not text).
    std::optional<std::string> getString(const std::string& key) const;

    // Stores `value` under `key`, or removes `key` when `value` is none; then rewrites the
    // file. A changed key keeps its place; a removed and re-added key moves to the end.
    // A failed write throws std::filesystem::filesystem_error and the change stays in memory.
    void set(const std::string& key, std::optional<std::string> value);

    // Removes every key for which `test` is true; then rewrites the file, also when nothing
    // matched.
    void removeWhere(const std::function<bool(const std::string& key)>& test);

private:
    explicit KvStore(std::filesystem::path path);
    void _flush() const;

    std::filesystem::path _file;
    nlohmann::ordered_json _values;
};

}  // namespace hub
