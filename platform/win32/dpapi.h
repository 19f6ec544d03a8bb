#pragma once
// Data protection through the Windows data-protection API, bound to the current Windows
// user. Free of Qt; compiled only on Windows.

#include "platform/protect/data_protector.h"

namespace platform::win32 {

class Dpapi final : public protect::DataProtector {
public:
    // Throws protect::ProtectError or protect::UnprotectError when the system refuses, and
    // LoaderError when crypt32.dll or kernel32.dll cannot be bound.
    protect::Bytes protect(std::span<const std::uint8_t> data,
                           std::span<const std::uint8_t> entropy = {}) override;
    protect::Bytes unprotect(std::span<const std::uint8_t> blob,
                             std::span<const std::uint8_t> entropy = {}) override;

private:
    static protect::Bytes _run(std::span<const std::uint8_t> data, std::span<const std::uint8_t> entropy,
                               bool sealing);
};

}  // namespace platform::win32
