/*
 * Builds the time texts and ids the local servers send and reads text fields from JSON, sharing
 * nothing between calls but one random generator per thread.
 */
#include "devserver/wire.h"

#include <cstdio>
#include <ctime>
#include <random>

namespace devserver {

std::string isoUtc(std::chrono::system_clock::time_point at) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    // Whole seconds go to gmtime_r and the rest is printed as milliseconds: 1500 gives second 1
    // and ".500Z".
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
    return text;
}

std::string newUlid() {
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    static thread_local std::mt19937_64 random{std::random_device{}()};
    auto ms = static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::system_clock::now().time_since_epoch())
                                                  .count());
    std::string text(26, '0');
    // Filled from the right, five bits a character, so later times sort higher: 33 ends in "11".
    for (int i = 9; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kAlphabet[ms & 31];
        ms >>= 5;
    }
    for (std::size_t i = 10; i < 26; ++i) text[i] = kAlphabet[random() & 31];
    return text;
}

std::string textOf(const nlohmann::json& object, const char* key) {
    // An array or null in place of the object gives "" too.
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace devserver
