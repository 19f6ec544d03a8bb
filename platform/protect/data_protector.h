#pragma once
// Data protection: sealing bytes so that only the current user on this machine can open
// them again. Windows uses the system's data-protection API; elsewhere a stand-in with a
// per-user key file gives the same promise. Free of Qt so the Windows side cross-compiles.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::protect {

using Bytes = std::vector<std::uint8_t>;

struct DataProtectionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Sealing refused.
struct ProtectError : DataProtectionError {
    ProtectError() : DataProtectionError("Could not protect data.") {}
};

// The blob does not open: sealed for another user, machine or entropy, damaged, or not a
// blob at all.
struct UnprotectError : DataProtectionError {
    UnprotectError() : DataProtectionError("Could not unprotect data.") {}
};

// The stand-in's key file exists but cannot be used (unreadable, wrong size, not a file).
struct KeyFileError : DataProtectionError {
    using DataProtectionError::DataProtectionError;
};

class DataProtector {
public:
    virtual ~DataProtector() = default;

    // `entropy` is extra secret input that must be the same to open the blob again.
    virtual Bytes protect(std::span<const std::uint8_t> data,
                          std::span<const std::uint8_t> entropy = {}) = 0;
    virtual Bytes unprotect(std::span<const std::uint8_t> blob,
                            std::span<const std::uint8_t> entropy = {}) = 0;
};

}  // namespace platform::protect
