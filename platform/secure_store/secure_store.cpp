/*
 * Keeps text entries in one sealed file and holds no copy of them between operations. Reading
 * opens the blob through the protector and parses the JSON into a map; a change edits that map,
 * and the whole of it is sealed again and written back. A file that is missing, does not open or
 * holds no JSON object counts as empty, while failures to read, seal or write it surface as
 * SecureStoreError. Deleting everything just removes the file.
 */
#include "platform/secure_store/secure_store.h"

#include <QtCore/QLoggingCategory>
#include <nlohmann/json.hpp>

#include "platform/files/atomic_file.h"
#include "platform/folders/folders.h"
#include "platform/protect/user_protector.h"
#include "platform/json/json_reader.h"

namespace platform::secure_store {

namespace {
Q_LOGGING_CATEGORY(lcSecureStore, "zavrik.securestore")

std::span<const std::uint8_t> asBytes(const std::string& s) {
    // The span borrows the string's memory, so the string must outlive the call that uses it.
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
}  // namespace

SecureStore::SecureStore(std::filesystem::path file, std::shared_ptr<protect::DataProtector> protector)
    : _file(std::move(file)), _protector(std::move(protector)) {}

SecureStore SecureStore::standard() {
    return SecureStore(folders::applicationSupport() / "secure_storage.bin", protect::userProtector());
}

std::map<std::string, std::string> SecureStore::_load() const {
    std::optional<std::string> sealed;
    try {
        sealed = files::readIfExists(_file);
    } catch (const std::exception& e) {
        throw SecureStoreError(std::string("Could not read the secure store: ") + e.what());
    }
    if (!sealed) return {};

    protect::Bytes plain;
    try {
        plain = _protector->unprotect(asBytes(*sealed));
    } catch (const std::exception& e) {
        // Sealed for someone else, or damaged: nothing this user can use; the next write
        // replaces it.
        qCWarning(lcSecureStore, "secure store could not be opened, treated as empty: %s", e.what());
        return {};
    }
    // Parser messages quote the input, so they are never passed on.
    const auto doc = platform::json::read(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
    if (!doc.is_object()) {
        qCWarning(lcSecureStore, "secure store holds no JSON object, treated as empty");
        return {};
    }
    std::map<std::string, std::string> entries;
    for (const auto& [key, value] : doc.items()) {
        // Values that are not text are skipped, so the next save writes the file without them.
        if (value.is_string()) entries.emplace(key, value.get<std::string>());
    }
    return entries;
}

void SecureStore::_save(const std::map<std::string, std::string>& entries) const {
    std::string text;
    try {
        // dump throws on text that is not valid UTF-8, and this happens before the file is
        // touched, so the old contents stay.
        text = nlohmann::json(entries).dump();
    } catch (const nlohmann::json::exception&) {
        // The library's message would quote part of the value.
        throw SecureStoreError("A secure store key or value is not valid UTF-8.");
    }
    protect::Bytes sealed;
    try {
        sealed = _protector->protect(asBytes(text));
    } catch (const std::exception& e) {
        throw SecureStoreError(std::string("Could not seal the secure store: ") + e.what());
    }
    try {
        files::writeAtomically(_file, {reinterpret_cast<const char*>(sealed.data()), sealed.size()});
    } catch (const std::exception& e) {
        throw SecureStoreError(std::string("Could not write the secure store: ") + e.what());
    }
}

// The bodies never suspend, so `this` is used only before each task first returns.

QCoro::Task<std::optional<std::string>> SecureStore::read(std::string key) {
    // A SecureStoreError thrown here is kept in the task and reaches the caller when it awaits.
    const auto entries = _load();
    const auto it = entries.find(key);
    if (it == entries.end()) co_return std::nullopt;
    co_return it->second;
}

QCoro::Task<std::map<std::string, std::string>> SecureStore::readAll() {
    co_return _load();
}

QCoro::Task<> SecureStore::write(std::string key, std::string value) {
    auto entries = _load();
    // Adds the key or replaces its old value; the other entries are carried over from the file.
    entries[std::move(key)] = std::move(value);
    _save(entries);
    co_return;
}

QCoro::Task<> SecureStore::deleteKey(std::string key) {
    auto entries = _load();
    // An unknown key causes no rewrite, so a missing file is not created either.
    if (entries.erase(key) > 0) _save(entries);
    co_return;
}

QCoro::Task<> SecureStore::deleteAll() {
    std::error_code ec;
    // Needs no protector, so it also removes a file that does not open. Removing a missing file
    // sets no error.
    std::filesystem::remove(_file, ec);
    if (ec) throw SecureStoreError("Could not delete the secure store: " + ec.message());
    co_return;
}

}  // namespace platform::secure_store
