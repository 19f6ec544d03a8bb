#include "platform/win32/dpapi.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/win32/bindings.h"

namespace platform::win32 {

namespace {

// Never show a prompt; no local-machine flag, so the blob is bound to the current user.
constexpr std::uint32_t kUiForbidden = 1;

// A buffer the call may read, at least one byte long even for empty data.
struct InputBlob {
    explicit InputBlob(std::span<const std::uint8_t> data) : bytes(std::max<std::size_t>(data.size(), 1), 0) {
        std::copy(data.begin(), data.end(), bytes.begin());
        blob.cbData = static_cast<std::uint32_t>(data.size());
        blob.pbData = bytes.data();
    }
    std::vector<std::uint8_t> bytes;
    DataBlob blob{};
};

// Frees the system-allocated output exactly once, also when copying it fails.
struct OutputBlob {
    DataBlob blob{0, nullptr};
    ~OutputBlob() {
        if (blob.pbData) localFree(blob.pbData);
    }
};

}  // namespace

protect::Bytes Dpapi::_run(std::span<const std::uint8_t> data, std::span<const std::uint8_t> entropy,
                           bool sealing) {
    if (data.size() > std::numeric_limits<std::uint32_t>::max() ||
        entropy.size() > std::numeric_limits<std::uint32_t>::max()) {
        if (sealing) throw protect::ProtectError();
        throw protect::UnprotectError();
    }
    InputBlob input(data);
    InputBlob entropyBlob(entropy);
    DataBlob* entropyArg = entropy.empty() ? nullptr : &entropyBlob.blob;
    OutputBlob output;
    const std::int32_t ok =
        sealing ? cryptProtectData(&input.blob, nullptr, entropyArg, nullptr, nullptr, kUiForbidden, &output.blob)
                : cryptUnprotectData(&input.blob, nullptr, entropyArg, nullptr, nullptr, kUiForbidden,
                                     &output.blob);
    if (ok == 0) {
        // Nothing was allocated for us after a failure.
        output.blob.pbData = nullptr;
        if (sealing) throw protect::ProtectError();
        throw protect::UnprotectError();
    }
    return protect::Bytes(output.blob.pbData, output.blob.pbData + output.blob.cbData);
}

protect::Bytes Dpapi::protect(std::span<const std::uint8_t> data, std::span<const std::uint8_t> entropy) {
    return _run(data, entropy, true);
}

protect::Bytes Dpapi::unprotect(std::span<const std::uint8_t> blob, std::span<const std::uint8_t> entropy) {
    return _run(blob, entropy, false);
}

}  // namespace platform::win32
