#include "notes/core/ulid.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include <sodium.h>

#include "notes/core/text.h"
#include "platform/text/ulid_text.h"

namespace notes {

namespace {

constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

void ensureRandomSource() {
    // Thread-safe one-time start of the secure random source.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("The secure random source could not be started.");
}

}  // namespace

std::string newUlid() {
    return newUlid(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
}

std::string newUlid(std::chrono::sys_time<std::chrono::microseconds> now) {
    ensureRandomSource();
    // Whole milliseconds, remainder dropped; only the lowest 50 bits fit in 10 digits.
    auto ms = static_cast<std::uint64_t>(now.time_since_epoch().count() / 1000);
    std::string out(26, '0');
    for (int i = 9; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = kAlphabet[ms & 0x1F];
        ms >>= 5;
    }
    std::array<unsigned char, 16> random{};
    randombytes_buf(random.data(), random.size());
    // 256 is a multiple of 32, so the low five bits of each byte are uniform.
    for (std::size_t i = 0; i < random.size(); ++i) out[10 + i] = kAlphabet[random[i] & 0x1F];
    return out;
}

std::string canonicalUlid(std::string_view text) { return toUpperText(trimmedView(text)); }

bool isCanonicalUlid(std::string_view text) { return platform::text::isCanonicalUlid(text); }

}  // namespace notes
