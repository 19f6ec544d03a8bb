#include "hub/src/config/data_dir.h"

#include "platform/folders/folders.h"

namespace hub {

std::filesystem::path openDataDir(const HubConfig& config) {
    const std::filesystem::path dir =
        config.dataDir() ? std::filesystem::path(std::u8string(config.dataDir()->begin(), config.dataDir()->end()))
                         : platform::folders::applicationSupport();
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace hub
