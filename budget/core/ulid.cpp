/*
 * Builds ULIDs and normalises ones that come from elsewhere. newUlid packs the time into the first
 * 10 characters and random bits into the last 16; because the alphabet ascends in byte order,
 * comparing the texts orders them by millisecond, with chance deciding inside one.
 */
#include "budget/core/ulid.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include <sodium.h>

namespace budget {

namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr std::int64_t kMaxTime = (std::int64_t{1} << 48) - 1;

// sodium_init runs once, whatever the number of callers; a failure is remembered and thrown on
// each later call too.
void ensureSodium() {
    static const int ready = sodium_init();
    if (ready < 0) throw std::runtime_error("The secure random source could not be initialised.");
}

}  // namespace

std::string newUlid() {
    return newUlid(std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now()));
}

std::string newUlid(std::chrono::sys_time<std::chrono::milliseconds> time) {
    const std::int64_t ms = time.time_since_epoch().count();
    if (ms < 0 || ms > kMaxTime) throw std::out_of_range("ULID time out of range");
    ensureSodium();
    std::array<unsigned char, 10> random{};
    randombytes_buf(random.data(), random.size());

    std::string out(26, '0');
    // 10 characters of time: 50 bits, the top two always zero.
    auto t = static_cast<std::uint64_t>(ms);
    // Fills from the right, 5 bits a step: 33 ms gives "0000000011", as 33 = 1 * 32 + 1.
    for (int i = 9; i >= 0; --i) {
        out[static_cast<size_t>(i)] = kAlphabet[t & 31];
        t >>= 5;
    }
    // 16 characters of randomness: 80 bits, read 5 at a time from the top.
    int bit = 0;
    for (int i = 0; i < 16; ++i, bit += 5) {
        unsigned value = 0;
        for (int b = 0; b < 5; ++b) {
            const int at = bit + b;
            // The second character, for example, takes bits 5 to 9: the low three of byte 0, then
            // the top two of byte 1.
            value = (value << 1) | ((random[static_cast<size_t>(at / 8)] >> (7 - at % 8)) & 1u);
        }
        out[static_cast<size_t>(10 + i)] = kAlphabet[value];
    }
    return out;
}

// Checks nothing: text that is no ULID comes back trimmed and upper-cased all the same.
std::string canonicalUlid(const std::string& text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    std::string out = text.substr(begin, end - begin);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace budget
