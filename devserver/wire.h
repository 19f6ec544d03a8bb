#pragma once
// Small helpers the local servers share for the values they put on the wire.

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

namespace devserver {

// "2026-03-14T09:30:00.000Z".
std::string isoUtc(std::chrono::system_clock::time_point at);
// A new ULID: 10 characters of the time in milliseconds, 16 random, upper case.
std::string newUlid();
// The text under `key`, or "" when it is absent or not a text.
std::string textOf(const nlohmann::json& object, const char* key);

}  // namespace devserver
