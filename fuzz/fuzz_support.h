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
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/http/response.h"
#include "platform/json/json_reader.h"

namespace fuzz {

inline std::string text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The input as a JSON document, read as the workspace reads outside input; discarded when
// it is none or the reader refuses it.
inline nlohmann::json json(const std::uint8_t* data, std::size_t size) {
    return platform::json::read(std::string_view(reinterpret_cast<const char*>(data), size));
}

// A 200 answer with `body`, labelled JSON, its document set as the HTTP client sets it:
// only when the client's reader reads the body.
inline platform::http::Response answer(std::string body) {
    platform::http::Response out;
    out.status = 200;
    out.headers.set("Content-Type", "application/json");
    out.body = std::move(body);
    auto parsed = platform::json::readOrdered(out.body);
    if (!parsed.is_discarded()) out.json = std::move(parsed);
    return out;
}

// Inputs too large to keep as seed files, built here: between `head` and `tail`, a list
// nested 100,000 levels deep, and a row whose texts are as long as the reader takes and
// one byte longer.
inline std::vector<std::string> largeInputs(std::string_view head, std::string_view tail) {
    const auto wrap = [&](std::string_view middle) {
        std::string out(head);
        out += middle;
        out += tail;
        return out;
    };
    std::vector<std::string> out;
    constexpr std::size_t kLevels = 100000;
    out.push_back(wrap(std::string(kLevels, '[') + std::string(kLevels, ']')));
    for (const std::size_t length : {platform::json::kMaxTextBytes, platform::json::kMaxTextBytes + 1}) {
        const std::string text(length, 'x');
        out.push_back(wrap(R"({"ulid":"01HZY5R4D8K2V6N3Q7T9W1X0BC","title":")" + text + R"(","name":")" + text +
                           R"(","note":")" + text + R"(","amount":"1.00"})"));
    }
    return out;
}

// Runs `target` once over largeInputs(head, tail), the first time it is called.
template <class Target>
void alsoLargeInputs(Target target, std::string_view head, std::string_view tail) {
    static bool done = false;
    if (done) return;
    done = true;
    for (const auto& input : largeInputs(head, tail))
        target(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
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
