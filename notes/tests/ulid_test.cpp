/*
 * Checks newUlid, whose result is ten characters of base-32 time followed by sixteen random ones,
 * and canonicalUlid. One test brackets a ULID made from the system clock between two clock
 * readings by decoding its prefix. The others pass fixed moments, so the prefix can be compared
 * literally and the random part examined apart from it.
 */
#include <set>

#include <gtest/gtest.h>

#include "notes/core/ulid.h"

using namespace std::chrono;

namespace {

constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// Reads the prefix as a base-32 number, highest digit first: "0000000010" gives 1 * 32 + 0 = 32
// ms. Ten digits are 50 bits and cannot overflow. Pass only characters of the alphabet.
std::int64_t decodeTime(std::string_view prefix) {
    std::int64_t ms = 0;
    for (char c : prefix) ms = ms * 32 + static_cast<std::int64_t>(kAlphabet.find(c));
    return ms;
}

sys_time<microseconds> atMicros(std::int64_t us) { return sys_time<microseconds>(microseconds(us)); }

}  // namespace

TEST(Ulid, ShapeAndCurrentTime) {
    const auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::string id = notes::newUlid();
    const auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();

    ASSERT_EQ(id.size(), 26u);
    EXPECT_EQ(id.find_first_not_of(kAlphabet), std::string::npos) << id;
    const auto ms = decodeTime(std::string_view(id).substr(0, 10));
    // Both readings are cut to whole milliseconds like the prefix, so equality must be allowed.
    EXPECT_GE(ms, before);
    EXPECT_LE(ms, after);
}

TEST(Ulid, TimePrefix) {
    const std::int64_t bit50 = std::int64_t{1} << 50;
    // Inputs are microseconds: 31'000 is 31 ms, the last single digit Z, and 32'000 carries into
    // the next place.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "0000000000"},
        {1999, "0000000001"},  // the sub-millisecond remainder is dropped
        {31'000, "000000000Z"},
        {32'000, "0000000010"},
        {1'700'000'000'123'000, "01HF7YAT3V"},
        {(bit50 - 1) * 1000, "ZZZZZZZZZZ"},
        {bit50 * 1000, "0000000000"},  // only the lowest 50 bits fit
    };
    for (const auto& [us, prefix] : cases) {
        SCOPED_TRACE(us);
        EXPECT_EQ(notes::newUlid(atMicros(us)).substr(0, 10), prefix);
    }
}

TEST(Ulid, SameMillisecondSharesPrefixNotRandomPart) {
    const auto now = atMicros(1'700'000'000'123'456);
    const std::string a = notes::newUlid(now);
    const std::string b = notes::newUlid(atMicros(1'700'000'000'123'999));
    EXPECT_EQ(a.substr(0, 10), b.substr(0, 10));
    EXPECT_NE(a.substr(10), b.substr(10));
}

TEST(Ulid, RandomPartUsesTheWholeAlphabet) {
    std::set<char> seen;
    std::set<std::string> ids;
    const auto now = atMicros(1'700'000'000'000'000);
    // 2000 ids carry 32,000 random characters, about 1000 for each of the 32 symbols if drawn
    // evenly, so a symbol never seen points to a faulty mapping.
    for (int i = 0; i < 2000; ++i) {
        const std::string id = notes::newUlid(now);
        ids.insert(id);
        seen.insert(id.begin() + 10, id.end());
    }
    EXPECT_EQ(ids.size(), 2000u);
    EXPECT_EQ(seen.size(), kAlphabet.size());
}

TEST(Ulid, CanonicalForm) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"01hf7yat0v5q8k3m2n4p6r7s9t ", "01HF7YAT0V5Q8K3M2N4P6R7S9T"},
        {"\t 01HF7YAT0V5Q8K3M2N4P6R7S9T\n", "01HF7YAT0V5Q8K3M2N4P6R7S9T"},
        {"01HF7YAT0V5Q8K3M2N4P6R7S9T", "01HF7YAT0V5Q8K3M2N4P6R7S9T"},
        {"  ", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(notes::canonicalUlid(in), out) << in;
}
