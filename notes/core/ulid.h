#pragma once
// Identifiers of locally created rows. Kept in a header of its own because the
// workspace core makes its device identifiers with the same generator.

#include <chrono>
#include <string>
#include <string_view>

namespace notes {

// 26 characters: the Unix time in milliseconds as 10 base-32 digits, then 16 random
// base-32 digits from the secure random source.
std::string newUlid();

// Same, at a given time (the clock is read by the overload above).
std::string newUlid(std::chrono::sys_time<std::chrono::microseconds> now);

// Trimmed and upper-cased: the form in which ULIDs are stored and compared.
std::string canonicalUlid(std::string_view text);
// Exactly 26 characters of the upper-case alphabet: safe to store, compare and put in a path.
bool isCanonicalUlid(std::string_view text);

}  // namespace notes
