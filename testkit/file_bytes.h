#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testkit {

// A file's bytes as they are on disk; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Plants a file with exactly these bytes, creating its folder when needed.
inline void put(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace testkit
