#pragma once
// Shared pieces of the fuzz targets. Each target defines LLVMFuzzerTestOneInput; it is
// linked either with libFuzzer (the fuzz preset) or with replay_main.cpp, which runs it
// over every file of its corpus folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace fuzz {

inline std::string text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The input as a JSON document; discarded when it is none.
inline nlohmann::json json(const std::uint8_t* data, std::size_t size) {
    return nlohmann::json::parse(data, data + size, nullptr, false);
}

// Splits an answer into its "Date" header and its body: an input whose first line starts
// with "Date: " carries the rest of that line as the header.
inline std::pair<std::optional<std::string>, std::string> dateAndBody(std::string input) {
    static constexpr std::string_view kPrefix = "Date: ";
    if (input.compare(0, kPrefix.size(), kPrefix) != 0) return {std::nullopt, std::move(input)};
    const auto end = input.find('\n');
    if (end == std::string::npos) return {input.substr(kPrefix.size()), std::string()};
    return {input.substr(kPrefix.size(), end - kPrefix.size()), input.substr(end + 1)};
}

// A property the target checks; its failure is a finding like a crash.
inline void require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace fuzz
