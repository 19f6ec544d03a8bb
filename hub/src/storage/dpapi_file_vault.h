#pragma once
// The protected token vault "vault.bin": the session's user and per-app tokens as one JSON
// object, sealed through data protection for the current user, with no header of our own.
// Read once per run, then served from memory. Used on the UI thread only; file operations
// are synchronous inside each call.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/protect/data_protector.h"

namespace hub {

class DpapiFileVault {
public:
    // Nothing is read here. The protector defaults to the current user's.
    explicit DpapiFileVault(std::filesystem::path path,
                            std::shared_ptr<platform::protect::DataProtector> protector = nullptr);

    const std::filesystem::path& path() const { return _path; }

    // The contents; the empty object when there is no file or it cannot be opened or
    // decoded. Never fails. The file is read at the first call only. The reference is the
    // vault's own copy: read it, never change it; build a new object for `write`.
    const nlohmann::json& read();

    // Replaces the whole vault. The memory copy changes first, so a failed seal or write
    // (raised to the caller) still leaves the caller's intended contents in effect for the run.
    void write(const nlohmann::json& contents);

    // Replaces the whole vault only once its file is written: a failed seal or write
    // (raised to the caller) leaves the vault as it was, in memory and on disk.
    void replace(const nlohmann::json& contents);

    // Empties the vault and deletes its file when there is one.
    void clear();

private:
    // Seals `contents` and writes the file; raises when either fails.
    void _store(const nlohmann::json& contents);

    std::filesystem::path _path;
    std::shared_ptr<platform::protect::DataProtector> _protector;
    std::optional<nlohmann::json> _cache;
    std::vector<std::uint8_t> _entropy;
};

}  // namespace hub
