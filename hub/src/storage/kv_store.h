#pragma once
// The workspace's own settings: one JSON object in "settings.json", kept whole in memory in
// insertion order and written back whole after every change. Used on the UI thread only;
// writes are small synchronous file operations, so two changes never interleave.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace hub {

class KvStore {
public:
    // A file larger than this is refused unread; a value that would pass it is refused.
    static constexpr std::uintmax_t kMaxFileBytes = 8u << 20;
    // Damaged settings files kept beside the new one, newest first.
    static constexpr std::size_t kDamagedCopiesKept = 3;

    // A missing file opens as an empty store. So does an unreadable, oversized or
    // non-object one; it stays untouched until the next write, which first moves it aside
    // as "settings.json.damaged-<UTC time>" (the newest few such copies are kept).
    static KvStore open(std::filesystem::path path);

    const std::filesystem::path& file() const { return _file; }

    // The text value of `key`; none when absent (or not text).
    std::optional<std::string> getString(const std::string& key) const;

    // Stores `value` under `key`, or removes `key` when `value` is none; then rewrites the
    // file. A changed key keeps its place; a removed and re-added key moves to the end.
    // A failed write throws std::filesystem::filesystem_error and the change stays in memory.
    // A value that would make the file larger than kMaxFileBytes throws std::length_error
    // and changes nothing.
    void set(const std::string& key, std::optional<std::string> value);

    // Removes every key for which `test` is true; then rewrites the file, also when nothing
    // matched.
    void removeWhere(const std::function<bool(const std::string& key)>& test);

private:
    explicit KvStore(std::filesystem::path path);
    void _flush();

    std::filesystem::path _file;
    // Where the damaged file goes before the first write.
    std::optional<std::filesystem::path> _damagedCopy;
    nlohmann::ordered_json _values;
};

}  // namespace hub
