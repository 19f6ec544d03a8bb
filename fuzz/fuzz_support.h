#pragma once
// Shared pieces of the fuzz targets. Each target defines LLVMFuzzerTestOneInput; it is
// linked either with libFuzzer (the fuzz preset) or with replay_main.cpp, which runs it
// over every file of its corpus folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fuzz {

inline std::string text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The input as a JSON document; discarded when it is none.
inline nlohmann::json json(const std::uint8_t* data, std::size_t size) {
    return nlohmann::json::parse(data, data + size, nullptr, false);
}

// A property the target checks; its failure is a finding like a crash.
inline void require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace fuzz
