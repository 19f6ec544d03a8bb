/*
 * Checks that newUlid puts the time in front and random characters behind it, that it refuses
 * times it cannot encode, and that canonicalUlid trims and upper-cases.
 */
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "budget/core/ulid.h"

using namespace budget;
using std::chrono::milliseconds;
using std::chrono::sys_time;

namespace {

// The alphabet lacks I, L, O and U. Empty text passes too, so the length is checked separately.
bool isCrockfordUpper(const std::string& text) {
    return text.find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ") == std::string::npos;
}

TEST(Ulid, EncodesTheTimeInTheFirstTenCharacters) {
    // Ten characters of 5 bits hold 50 bits for a 48-bit time, so the largest time starts with 7
    // and not Z.
    const std::pair<long long, const char*> cases[] = {
        {0, "0000000000"},
        {1469918176385, "01ARYZ6S41"},
        {(1LL << 48) - 1, "7ZZZZZZZZZ"},
    };
    for (const auto& [ms, prefix] : cases) {
        const std::string id = newUlid(sys_time<milliseconds>(milliseconds(ms)));
        ASSERT_EQ(id.size(), 26u);
        EXPECT_EQ(id.substr(0, 10), prefix) << ms;
        EXPECT_TRUE(isCrockfordUpper(id)) << id;
    }
}

TEST(Ulid, RefusesTimesOutsideFortyEightBits) {
    EXPECT_THROW(newUlid(sys_time<milliseconds>(milliseconds(-1))), std::out_of_range);
    EXPECT_THROW(newUlid(sys_time<milliseconds>(milliseconds(1LL << 48))), std::out_of_range);
}

TEST(Ulid, RandomPartDiffersAndLaterTimesSortLater) {
    const sys_time<milliseconds> t(milliseconds(1700000000000));
    std::set<std::string> seen;
    std::set<char> lastChars;
    for (int i = 0; i < 200; ++i) {
        const std::string id = newUlid(t);
        seen.insert(id.substr(10));
        lastChars.insert(id.back());
    }
    EXPECT_EQ(seen.size(), 200u);
    // The last character holds 5 random bits too, not padding.
    EXPECT_GT(lastChars.size(), 8u);
    // The later id gets the smallest possible random part, so the comparison rests on the time
    // alone and not on luck.
    EXPECT_LT(newUlid(t), newUlid(t + milliseconds(1)).substr(0, 10) + "0000000000000000");

    const std::string now = newUlid();
    EXPECT_EQ(now.size(), 26u);
    EXPECT_TRUE(isCrockfordUpper(now));
    // Holds as long as the machine's clock is past the fixed time.
    EXPECT_GT(now, newUlid(t));
}

TEST(Ulid, CanonicalFormIsTrimmedUpperCase) {
    EXPECT_EQ(canonicalUlid("  01arz3ndektsv4rrffq69g5fav \n"), "01ARZ3NDEKTSV4RRFFQ69G5FAV");
    EXPECT_EQ(canonicalUlid("01ARZ3NDEKTSV4RRFFQ69G5FAV"), "01ARZ3NDEKTSV4RRFFQ69G5FAV");
    EXPECT_EQ(canonicalUlid(""), "");
    EXPECT_EQ(canonicalUlid("   "), "");
}

}  // namespace
