/*
 * Checks the settings a start depends on: server addresses, the data folder, device identifiers,
 * the PC's name and the theme mode. Configuration comes from built-in origins and environment
 * variables, so tests that change a variable do it through a scope object that puts it back. The
 * identifier and theme tests work on a real settings file in a temporary folder. They compare the
 * file's exact text or open it a second time, so a value held only in memory would not pass.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include <QtCore/QUrl>
#include <QtCore/QtGlobal>
#include <gtest/gtest.h>

#include "budget/data/remote/api_client.h"
#include "hub/src/config/data_dir.h"
#include "hub/src/config/hub_config.h"
#include "hub/src/platform/device_ids.h"
#include "hub/src/platform/device_info.h"
#include "hub/src/storage/kv_store.h"
#include "hub/src/theme/theme_mode.h"
#include "notes/core/env.h"
#include "notes/data/remote/api_client.h"
#include "radar/core/api_client.h"
#include "testkit/temp_dir.h"
#include "testkit/file_bytes.h"

namespace fs = std::filesystem;
using hub::HubConfig;
using hub::KvStore;

using testkit::slurp;

namespace {

// Sets or unsets environment variables for one scope, restoring them afterwards.
class EnvScope {
public:
    void set(const char* name, std::optional<std::string> value) {
        // Only the first call for a name saves the old value. If a variable held A and is set to B
        // and then C, the scope still restores A.
        if (!_saved.count(name)) {
            _saved[name] = qEnvironmentVariableIsSet(name) ? std::optional(qEnvironmentVariable(name).toStdString())
                                                           : std::nullopt;
        }
        if (value) {
            qputenv(name, QByteArray::fromStdString(*value));
        } else {
            qunsetenv(name);
        }
    }
    // Variables that did not exist before are removed again and not left empty, since the two can
    // differ to code that asks whether a variable is set.
    ~EnvScope() {
        for (const auto& [name, value] : _saved) {
            if (value) {
                qputenv(name.c_str(), QByteArray::fromStdString(*value));
            } else {
                qunsetenv(name.c_str());
            }
        }
    }

private:
    // An empty optional means the variable was not set when the scope first touched it.
    std::map<std::string, std::optional<std::string>> _saved;
};

}  // namespace

TEST(HubConfigTest, BuiltInServersGiveHttpsBasesWithTheirPaths) {
    const auto config = HubConfig::fromEnvironment();
    const auto origins = hub::ServerOrigins::builtIn();
    const auto expectOrigin = [](const std::string& text) {
        // Strict mode makes a malformed address invalid, where the tolerant default would try to
        // repair it.
        const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
        EXPECT_TRUE(url.isValid()) << text;
        EXPECT_EQ(url.scheme(), "https") << text;
        EXPECT_FALSE(url.host().isEmpty()) << text;
        // Even a lone slash counts as a path here, so the plain concatenations below cannot
        // produce a double slash.
        EXPECT_TRUE(url.path().isEmpty()) << text;
    };
    for (const auto& origin : {origins.notes, origins.budget, origins.focus, origins.radar, origins.identity, origins.update}) {
        expectOrigin(origin);
    }
    EXPECT_EQ(config.notesApiBase(), origins.notes + "/api/v1");
    EXPECT_EQ(config.budgetApiBase(), origins.budget + "/api/v1");
    EXPECT_EQ(config.focusApiBase(), origins.focus + "/api/v1");
    EXPECT_EQ(config.radarApiBase(), origins.radar + "/api/v1");
    EXPECT_EQ(config.identityBase(), origins.identity);
    EXPECT_EQ(config.focusDownloadUrl(), origins.focus + "/download");
    EXPECT_EQ(config.focusDashboardUrl(), origins.focus + "/dashboard");
    EXPECT_EQ(config.updateManifestUrl(), origins.update + "/updates/latest.json");
    // Four different servers.
    EXPECT_EQ((std::set<std::string>{origins.notes, origins.budget, origins.focus, origins.radar}).size(), 4u);
}

// The apps' own defaults come from the same build settings as the workspace's configuration.
TEST(HubConfigTest, TheAppsDefaultServersAreTheBuildsOrigins) {
    // The pipe name and the missing data folder play no part here; only the origins matter.
    const HubConfig config(hub::ServerOrigins::builtIn(), "p", std::nullopt);
    EXPECT_EQ(budget::ApiClient::defaultBaseUrl(), config.budgetApiBase());
    EXPECT_EQ(notes::ApiClient::defaultBaseUrl(), config.notesApiBase());
    EXPECT_EQ(radar::ApiClient::defaultBaseUrl(), config.radarApiBase());
    const notes::Env env;
    EXPECT_EQ(env.identityUrl, config.identityBase());
    EXPECT_EQ(env.accountUrl(), config.identityBase() + "/account");
    EXPECT_EQ(env.notesUrl, hub::ServerOrigins::builtIn().notes);
}

TEST(HubConfigTest, PipeAndDataDirectoryComeFromTheEnvironment) {
    struct Case {
        const char* what;
        std::optional<std::string> pipe;
        std::optional<std::string> dataDir;
        std::string expectedPipe;
        std::optional<std::string> expectedDataDir;
    };
    // A variable that is set but empty behaves like one that is not set: the pipe falls back to
    // its default and the data folder stays absent.
    const Case cases[] = {
        {"both set", R"(\\.\pipe\other)", "/tmp/zavrik data", R"(\\.\pipe\other)", "/tmp/zavrik data"},
        {"neither set", std::nullopt, std::nullopt, R"(\\.\pipe\zavrikfocus)", std::nullopt},
        {"set but empty", "", "", R"(\\.\pipe\zavrikfocus)", std::nullopt},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so each case starts from the original environment.
        EnvScope env;
        env.set("ZAVRIKHUB_FOCUS_PIPE", c.pipe);
        env.set("ZAVRIKHUB_DATA_DIR", c.dataDir);
        const auto config = HubConfig::fromEnvironment();
        EXPECT_EQ(config.focusPipe(), c.expectedPipe) << c.what;
        EXPECT_EQ(config.dataDir(), c.expectedDataDir) << c.what;
    }
}

TEST(HubConfigTest, OriginsMayCarryAPortAndATrailingSlash) {
    // The origins are given by position: notes, budget, focus, radar, identity, update. Only the
    // first ends in a slash, and the expected ".../4001/api/v1" form with a single slash shows
    // that it is trimmed.
    const HubConfig config({"http://127.0.0.1:4001/", "http://127.0.0.1:4002", "http://127.0.0.1:4003",
                            "http://127.0.0.1:4004", "http://127.0.0.1:4005", "http://127.0.0.1:4006"},
                           "pipe", std::nullopt);
    EXPECT_EQ(config.notesApiBase(), "http://127.0.0.1:4001/api/v1");
    EXPECT_EQ(config.focusDownloadUrl(), "http://127.0.0.1:4003/download");
    EXPECT_EQ(config.focusDashboardUrl(), "http://127.0.0.1:4003/dashboard");
    EXPECT_EQ(config.updateManifestUrl(), "http://127.0.0.1:4006/updates/latest.json");
}

TEST(DataDirTest, TheConfiguredFolderElseApplicationSupportIsCreatedWithItsParents) {
    testkit::TempDir temp;
    // None of the three levels exists yet, so the parents must be created as well.
    const fs::path configured = fs::path(temp.path()) / "a" / "b" / "data";
    EXPECT_EQ(hub::openDataDir(HubConfig(hub::ServerOrigins::builtIn(), "p", configured.string())), configured);
    EXPECT_TRUE(fs::is_directory(configured));
    // Again, now that it exists.
    EXPECT_EQ(hub::openDataDir(HubConfig(hub::ServerOrigins::builtIn(), "p", configured.string())), configured);

    EnvScope env;
    // Qt takes the per-user data location from this variable on Linux, which keeps the fallback
    // folder inside the temporary one.
    env.set("XDG_DATA_HOME", temp.path() + "/xdg");
    const fs::path support = hub::openDataDir(HubConfig(hub::ServerOrigins::builtIn(), "p", std::nullopt));
    // rfind from position 0 is a prefix test. The application's own subfolder below it is left
    // open.
    EXPECT_EQ(support.string().rfind(temp.path() + "/xdg", 0), 0u) << support;
    EXPECT_TRUE(fs::is_directory(support));

    const fs::path file = fs::path(temp.path()) / "a-file";
    std::ofstream(file) << "x";
    // The parent is a regular file, so no folder can be made under it, and the error must reach
    // the caller.
    EXPECT_THROW(hub::openDataDir(HubConfig(hub::ServerOrigins::builtIn(), "p", (file / "data").string())),
                 fs::filesystem_error);
}

TEST(DeviceIdsTest, OnlyATwentySixCharacterTextIsKept) {
    testkit::TempDir temp;
    const fs::path file = fs::path(temp.path()) / "settings.json";
    struct Case {
        const char* what;
        std::string fileText;
        bool kept;
    };
    const std::string valid = "01HZX8Q2V3K4M5N6P7R8S9T0AB";
    // The lengths sit on both sides of 26. The number has 26 digits too, so it is refused for its
    // type and not its length. An empty fileText means that no file is written at all.
    const Case cases[] = {
        {"valid", R"({"device.ulid":")" + valid + R"("})", true},
        {"25 characters", R"({"device.ulid":")" + valid.substr(1) + R"("})", false},
        {"27 characters", R"({"device.ulid":")" + valid + R"(C"})", false},
        {"not text", R"({"device.ulid":12345678901234567890123456})", false},
        {"absent", "{}", false},
        {"no file", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the identifier saved by the previous case, without which "no file" would find
        // one.
        fs::remove(file);
        if (!c.fileText.empty()) std::ofstream(file) << c.fileText;
        auto settings = KvStore::open(file);

        const std::string id = hub::ensureIdentifier(settings, hub::kDeviceUlidKey);

        ASSERT_EQ(id.size(), 26u);
        EXPECT_EQ(id == valid, c.kept);
        // Read through a second store, so the identifier must already be on disk when
        // ensureIdentifier returns.
        EXPECT_EQ(KvStore::open(file).getString("device.ulid"), id) << "written back";
        EXPECT_EQ(hub::ensureIdentifier(settings, hub::kDeviceUlidKey), id) << "stable once made";
    }
}

TEST(DeviceIdsTest, BothIdentifiersAreMadeInOrderAndSurviveARestart) {
    testkit::TempDir temp;
    const fs::path file = fs::path(temp.path()) / "settings.json";
    auto settings = KvStore::open(file);
    const auto ids = hub::ensureDeviceIds(settings);
    EXPECT_NE(ids.device, ids.service);
    // The exact text pins compact JSON with the keys in the order they were added, device before
    // service.
    EXPECT_EQ(slurp(file), R"({"device.ulid":")" + ids.device + R"(","device.serviceUlid":")" + ids.service + R"("})");

    auto later = KvStore::open(file);
    const auto again = hub::ensureDeviceIds(later);
    EXPECT_EQ(again.device, ids.device);
    EXPECT_EQ(again.service, ids.service);
}

TEST(DeviceInfoTest, NamesThisPc) {
    struct Case {
        std::optional<std::string> computerName;
        std::string expected;
    };
    for (const auto& c : {Case{"DESK-42", "DESK-42"}, Case{std::nullopt, "Windows PC"}}) {
        EnvScope env;
        env.set("COMPUTERNAME", c.computerName);
        const auto info = hub::DeviceInfo::forThisPc("01HZX8Q2V3K4M5N6P7R8S9T0AB");
        // The version is fixed text, so this expectation has to change together with the one the
        // hub reports.
        EXPECT_EQ(info, (hub::DeviceInfo{c.expected, "01HZX8Q2V3K4M5N6P7R8S9T0AB", "Windows", "0.2.10"}));
    }
}

TEST(ThemeModeTest, OnlyExactLightOrDarkIsStoredAndSystemRemovesTheKey) {
    testkit::TempDir temp;
    const fs::path file = fs::path(temp.path()) / "settings.json";
    auto settings = KvStore::open(file);
    struct Case {
        std::optional<std::string> stored;
        hub::ThemeMode mode;
    };
    // The match is exact, so "Dark" and "LIGHT" count as system. The absent case comes last and
    // leaves the file without the key, which the order of keys expected below relies on.
    const Case cases[] = {
        {"light", hub::ThemeMode::light}, {"dark", hub::ThemeMode::dark},     {"Dark", hub::ThemeMode::system},
        {"LIGHT", hub::ThemeMode::system}, {"", hub::ThemeMode::system},       {std::nullopt, hub::ThemeMode::system},
    };
    for (const auto& c : cases) {
        settings.set("appearance.mode", c.stored);
        EXPECT_EQ(hub::readThemeMode(settings), c.mode) << c.stored.value_or("(absent)");
    }

    // An unrelated key, there to show that storing a mode leaves the others alone.
    settings.set("device.ulid", "01HZX8Q2V3K4M5N6P7R8S9T0AB");
    hub::storeThemeMode(settings, hub::ThemeMode::dark);
    EXPECT_EQ(slurp(file), R"({"device.ulid":"01HZX8Q2V3K4M5N6P7R8S9T0AB","appearance.mode":"dark"})");
    // System is stored as the absence of the key, so reading the file again gives system by
    // default.
    hub::storeThemeMode(settings, hub::ThemeMode::system);
    EXPECT_EQ(slurp(file), R"({"device.ulid":"01HZX8Q2V3K4M5N6P7R8S9T0AB"})");
    EXPECT_EQ(hub::readThemeMode(KvStore::open(file)), hub::ThemeMode::system);
}
