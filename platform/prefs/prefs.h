#pragma once
// The shared preferences store: one JSON object in one file, string keys, values that are
// text, booleans or lists of text. Reads come from the memory copy; every change is
// written through at once as a small synchronous whole-file rewrite (".tmp" then rename)
// on the caller's thread, which is the UI thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform::prefs {

class Prefs {
public:
    // Loads `file`; a missing, unreadable or non-object file gives an empty store and is
    // left as it is until the next change.
    explicit Prefs(std::filesystem::path file);

    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // "shared_preferences.json" in the application-support folder.
    static std::filesystem::path defaultFile();

    const std::filesystem::path& file() const { return _file; }

    // None when the key is absent or holds another kind of value.
    std::optional<std::string> getString(const std::string& key) const;
    std::optional<bool> getBool(const std::string& key) const;
    std::optional<std::vector<std::string>> getStringList(const std::string& key) const;

    bool containsKey(const std::string& key) const;
    // Every key, in the order the file keeps them.
    std::vector<std::string> keys() const;

    // Each change updates memory first, then rewrites the file. A failed write throws
    // std::filesystem::filesystem_error and the change stays in memory for this run.
    void setString(const std::string& key, const std::string& value);
    void setBool(const std::string& key, bool value);
    void setStringList(const std::string& key, const std::vector<std::string>& value);
    void remove(const std::string& key);
    void clear();
    // Removes every key that begins with `prefix`; other keys stay.
    void removeWithPrefix(std::string_view prefix);

private:
    void _set(const std::string& key, nlohmann::ordered_json value);
    void _flush() const;

    std::filesystem::path _file;
    nlohmann::ordered_json _values;
};

}  // namespace platform::prefs
