#pragma once
// One entry of the update manifest, and how versions compare.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace hub {

struct UpdateRelease {
    std::string version;  // three dot-separated numbers
    std::string url;      // https, on the update site's host
    std::string sha256;   // 64 lower-case hexadecimal characters
    std::optional<std::int64_t> size;
    int rollout = 100;  // percentage of PCs, 0..100

    // The release when every rule of the manifest holds, none otherwise. `host` is the
    // manifest's own host: the installer must come from the same one.
    static std::optional<UpdateRelease> tryParse(const nlohmann::json& json, const std::string& host);
};

// The sign of version `a` against version `b` (-1, 0 or 1). Only the first three parts
// count; a missing part or one that is not a number counts as 0.
int compareVersions(const std::string& a, const std::string& b);

}  // namespace hub
