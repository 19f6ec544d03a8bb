#pragma once
// Identifiers of budget rows: standard ULIDs, stored and compared in upper case.

#include <chrono>
#include <string>

namespace budget {

// A new ULID for the current time: 48 bits of Unix milliseconds and 80 secure random
// bits, as 26 upper-case Crockford base-32 characters.
std::string newUlid();
// The same for a given time; throws std::out_of_range outside 0 to 2^48 - 1 ms.
std::string newUlid(std::chrono::sys_time<std::chrono::milliseconds> time);

// The stored form of a ulid from elsewhere: trimmed and upper-cased.
std::string canonicalUlid(const std::string& text);

}  // namespace budget
