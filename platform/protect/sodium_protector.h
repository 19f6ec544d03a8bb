#pragma once
// Stand-in for the system data protection where there is none: libsodium secretbox under a
// random 32-byte key kept in a file only the user may read (0600). A blob copied to another
// user or machine meets another key and does not open.
//
// Blob: 24-byte nonce (random per message) followed by the secretbox output (16-byte MAC and
// the ciphertext). The box key is BLAKE2b keyed with the user key over the entropy, so a
// blob sealed with one entropy does not open with another.

#include <array>
#include <filesystem>
#include <optional>

#include "platform/protect/data_protector.h"

namespace platform::protect {

class SodiumProtector final : public DataProtector {
public:
    // The key file is created on the first protect when missing; nothing is read before.
    explicit SodiumProtector(std::filesystem::path keyFile);
    ~SodiumProtector() override;

    SodiumProtector(const SodiumProtector&) = delete;
    SodiumProtector& operator=(const SodiumProtector&) = delete;

    // "data-protection.key" in the application-support folder.
    static std::filesystem::path defaultKeyFile();

    const std::filesystem::path& keyFile() const { return _keyFile; }

    Bytes protect(std::span<const std::uint8_t> data, std::span<const std::uint8_t> entropy = {}) override;
    Bytes unprotect(std::span<const std::uint8_t> blob, std::span<const std::uint8_t> entropy = {}) override;

private:
    using Key = std::array<std::uint8_t, 32>;

    // Reads the key file; none when it does not exist.
    bool _loadKey();
    void _createKey();
    Key _boxKey(std::span<const std::uint8_t> entropy) const;

    std::filesystem::path _keyFile;
    std::optional<Key> _key;
};

}  // namespace platform::protect
