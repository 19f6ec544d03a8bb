#include "hub/src/storage/kv_store.h"

#include <vector>

#include <QtCore/QLoggingCategory>

#include "platform/files/atomic_file.h"

namespace hub {

namespace {
Q_LOGGING_CATEGORY(lcSettings, "zavrik.settings")
}

KvStore::KvStore(std::filesystem::path path) : _file(std::move(path)), _values(nlohmann::ordered_json::object()) {}

KvStore KvStore::open(std::filesystem::path path) {
    KvStore store(std::move(path));
    try {
        if (auto text = platform::files::readIfExists(store._file)) {
            auto parsed = nlohmann::ordered_json::parse(*text);
            if (parsed.is_object()) store._values = std::move(parsed);
        }
    } catch (const std::exception& e) {
        qCWarning(lcSettings, "settings file unreadable, starting empty: %s", e.what());
    }
    return store;
}

std::optional<std::string> KvStore::getString(const std::string& key) const {
    const auto it = _values.find(key);
    if (it == _values.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

void KvStore::set(const std::string& key, std::optional<std::string> value) {
    if (value) {
        // Text that cannot be encoded is refused before it reaches the map, so it cannot
        // block every later write.
        (void)nlohmann::ordered_json(key).dump();
        (void)nlohmann::ordered_json(*value).dump();
        _values[key] = std::move(*value);
    } else {
        _values.erase(key);
    }
    _flush();
}

void KvStore::removeWhere(const std::function<bool(const std::string& key)>& test) {
    std::vector<std::string> doomed;
    for (const auto& [key, value] : _values.items()) {
        if (test(key)) doomed.push_back(key);
    }
    for (const auto& key : doomed) _values.erase(key);
    _flush();
}

void KvStore::_flush() const {
    platform::files::writeAtomically(_file, _values.dump());
}

}  // namespace hub
