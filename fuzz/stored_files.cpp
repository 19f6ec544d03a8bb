// The settings store, the preferences store and the token vault opening whatever bytes
// their files hold: each opens, empty when the file is not theirs.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "hub/src/storage/dpapi_file_vault.h"
#include "hub/src/storage/kv_store.h"
#include "platform/prefs/prefs.h"
#include "platform/protect/data_protector.h"

namespace {

// Hands the bytes through unchanged, so the vault's reading of its contents is fuzzed
// rather than the cipher's refusal.
class PlainProtector final : public platform::protect::DataProtector {
public:
    platform::protect::Bytes protect(std::span<const std::uint8_t> data, std::span<const std::uint8_t>) override {
        return {data.begin(), data.end()};
    }
    platform::protect::Bytes unprotect(std::span<const std::uint8_t> blob, std::span<const std::uint8_t>) override {
        return {blob.begin(), blob.end()};
    }
};

void removeFolder();

const std::filesystem::path& folder() {
    static const std::filesystem::path dir = [] {
        auto path = std::filesystem::temp_directory_path() / ("zavrik-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    // Registered after the path exists, so it runs before the path goes: replays leave
    // nothing behind.
    static const bool cleanup = (std::atexit(removeFolder), true);
    (void)cleanup;
    return dir;
}

void removeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
}

void put(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto settings = folder() / "settings.json";
    put(settings, data, size);
    auto store = hub::KvStore::open(settings);
    (void)store.getString("theme.mode");

    const auto prefsFile = folder() / "shared_preferences.json";
    put(prefsFile, data, size);
    platform::prefs::Prefs prefs(prefsFile);
    for (const auto& key : prefs.keys()) {
        (void)prefs.getString(key);
        (void)prefs.getBool(key);
        (void)prefs.getStringList(key);
    }

    const auto vaultFile = folder() / "vault.bin";
    put(vaultFile, data, size);
    hub::DpapiFileVault vault(vaultFile, std::make_shared<PlainProtector>());
    fuzz::require(vault.read().is_object());
    return 0;
}
