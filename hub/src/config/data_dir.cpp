#include "hub/src/config/data_dir.h"

#include "platform/files/private_files.h"
#include "platform/folders/folders.h"

namespace hub {

std::filesystem::path dataDirPath(const HubConfig& config) {
    return config.dataDir() ? std::filesystem::path(std::u8string(config.dataDir()->begin(), config.dataDir()->end()))
                            : platform::folders::applicationSupport();
}

std::filesystem::path openDataDir(const HubConfig& config) {
    const std::filesystem::path dir = dataDirPath(config);
    // Notes and finances are nobody else's business: the folder and all in it are
    // closed to other users, also when an older build left them open.
    platform::files::makePrivateFolder(dir);
    return dir;
}

}  // namespace hub
