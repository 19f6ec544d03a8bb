/*
 * Keeps preferences as one ordered JSON object in memory, loaded from the file once, at
 * construction. The getters consult only that object and answer nullopt both for a missing key and
 * for a value of another type. Each change goes to the object first and then _flush writes the
 * whole of it, so if the write throws, the change still stands in memory.
 */
#include "platform/prefs/prefs.h"

#include <QtCore/QLoggingCategory>

#include "platform/files/atomic_file.h"
#include "platform/folders/folders.h"
#include "platform/json/json_reader.h"

namespace platform::prefs {

namespace {
Q_LOGGING_CATEGORY(lcPrefs, "zavrik.prefs")
}

Prefs::Prefs(std::filesystem::path file) : _file(std::move(file)), _values(nlohmann::ordered_json::object()) {
    try {
        if (auto text = files::readIfExists(_file)) {
            auto parsed = platform::json::readOrdered(*text);
            // Readable JSON with another top level, such as an array, is passed over without a
            // warning and the store stays empty.
            if (parsed.is_object()) _values = std::move(parsed);
        }
    } catch (const std::exception& e) {
        // The store starts empty; the file is replaced by the next change.
        qCWarning(lcPrefs, "preferences file unreadable, starting empty: %s", e.what());
    }
}

std::filesystem::path Prefs::defaultFile() {
    return folders::applicationSupport() / "shared_preferences.json";
}

std::optional<std::string> Prefs::getString(const std::string& key) const {
    const auto it = _values.find(key);
    if (it == _values.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<bool> Prefs::getBool(const std::string& key) const {
    const auto it = _values.find(key);
    // No conversion is tried: a stored 1 or "true" gives nullopt.
    if (it == _values.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

std::optional<std::vector<std::string>> Prefs::getStringList(const std::string& key) const {
    const auto it = _values.find(key);
    if (it == _values.end() || !it->is_array()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(it->size());
    for (const auto& v : *it) {
        // One element of another type voids the whole list, so ["a", 1] gives nullopt and not
        // ["a"]. A stored empty array gives an empty list, which differs from a missing key.
        if (!v.is_string()) return std::nullopt;
        out.push_back(v.get<std::string>());
    }
    return out;
}

// True whatever the type of the value, so a getter may still answer nullopt for the same key.
bool Prefs::containsKey(const std::string& key) const {
    return _values.contains(key);
}

std::vector<std::string> Prefs::keys() const {
    std::vector<std::string> out;
    out.reserve(_values.size());
    for (const auto& [key, value] : _values.items()) out.push_back(key);
    return out;
}

// The argument becomes a JSON string on the way into _set, the type getString tests for; the other
// setters likewise produce the boolean and the array that their getters expect.
void Prefs::setString(const std::string& key, const std::string& value) {
    _set(key, value);
}

void Prefs::setBool(const std::string& key, bool value) {
    _set(key, value);
}

void Prefs::setStringList(const std::string& key, const std::vector<std::string>& value) {
    _set(key, value);
}

// An absent key is no error, and the file is written even then.
void Prefs::remove(const std::string& key) {
    _values.erase(key);
    _flush();
}

void Prefs::clear() {
    _values = nlohmann::ordered_json::object();
    _flush();
}

void Prefs::removeWithPrefix(std::string_view prefix) {
    // keys() returns a copy, so erasing from `_values` does not upset the loop. The file is
    // written once, after the last removal, and an empty prefix removes every key.
    for (const auto& key : keys()) {
        if (key.starts_with(prefix)) _values.erase(key);
    }
    _flush();
}

void Prefs::_set(const std::string& key, nlohmann::ordered_json value) {
    // Text that cannot be encoded (bad UTF-8) is refused before it reaches the map, so
    // one bad value cannot block every later write.
    (void)nlohmann::ordered_json(key).dump();
    (void)value.dump();
    // An existing key keeps its position in the file, and a new one goes to the end.
    _values[key] = std::move(value);
    _flush();
}

// Writes everything held, so entries loaded from the file that no getter can read, such as
// numbers, are kept.
void Prefs::_flush() const {
    files::writeAtomically(_file, _values.dump());
}

}  // namespace platform::prefs
