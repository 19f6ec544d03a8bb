#pragma once
// The folder that holds "settings.json", "vault.bin" and the databases.

#include <filesystem>

#include "hub/src/config/hub_config.h"

namespace hub {

// The configured data directory, else the per-user application-support folder; created
// with every missing parent and closed to other users (folders 0700, files 0600). A folder
// that cannot be made raises std::filesystem::filesystem_error.
std::filesystem::path openDataDir(const HubConfig& config);

// The folder openDataDir opens, without touching it.
std::filesystem::path dataDirPath(const HubConfig& config);

}  // namespace hub
