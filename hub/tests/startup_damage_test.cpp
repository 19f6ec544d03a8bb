// The real program started over damaged and exposed data: a damaged "settings.json" is
// kept aside byte for byte and logged, the data folder and its files end up private, and
// a data folder that cannot be used shows a window and exits 1.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <gtest/gtest.h>

#include "testkit/hostile_server.h"
#include "testkit/temp_dir.h"
#include "testkit/file_bytes.h"

using testkit::slurp;
using testkit::put;

namespace {

namespace fs = std::filesystem;

struct Started {
    // Stays -1 when the program did not start, hung or crashed, so it matches neither 0 nor 1 in
    // the tests.
    int exitCode = -1;
    std::string stderrText;
};

// The mask drops the file type but keeps the set-id and sticky bits, so a stray one of those also
// fails a comparison.
fs::perms modeOf(const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; }

// Starts the program over `dataDir` until its first frame, offscreen.
Started start(const fs::path& dataDir, const fs::path& root) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZAVRIKHUB_DATA_DIR", QString::fromStdString(dataDir.string()));
    env.insert("ZAVRIKHUB_STARTUP_PROBE", "1");
    // Both XDG folders point below the test's root, so a run does not touch the user's own.
    env.insert("XDG_DATA_HOME", QString::fromStdString((root / "xdg").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((root / "run").string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    fs::create_directories(root / "run");
    // A runtime folder must be open to its owner alone. The mode is set explicitly because
    // create_directories leaves it to the umask.
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ZAVRIK_HOST_PATH), {});
    Started run;
    // Allows 10 seconds to start and 60 to leave, so a hang becomes a test failure and does not
    // block the suite.
    if (!program.waitForStarted(10000) || !program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished(5000);
        // ADD_FAILURE is used because the fatal ASSERT macros need a function returning void.
        ADD_FAILURE() << "the program did not start and leave: " << program.readAllStandardError().toStdString();
        return run;
    }
    // exitCode() means nothing after a crash, so that case is mapped to -1.
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.stderrText = program.readAllStandardError().toStdString();
    return run;
}

std::vector<fs::path> damagedCopies(const fs::path& dataDir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dataDir)) {
        // Only the prefix is fixed; whatever follows the last hyphen is free to vary.
        if (entry.path().filename().string().starts_with("settings.json.damaged-")) found.push_back(entry.path());
    }
    return found;
}

}  // namespace

TEST(StartupOverDamage, ADamagedSettingsFileIsKeptAsideAndLogged) {
    std::string random(4096, '\0');
    // A fixed formula gives the same bytes on every run, so a failure can be repeated. For
    // example, index 0 gives 0x00 and index 1 gives 0xBB, the low byte of 2654435761 >> 13.
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Damage is more than broken syntax: the array is valid JSON but has no keys at its root, and
    // the oversized text is well formed with a value of 8 MiB plus one byte.
    const Case cases[] = {
        {"truncated", R"({"device.ulid":"01J0000000DEV1CE0000000000","theme.cache":"{\"light)"},
        {"empty", ""},
        {"random bytes", random},
        {"an array", R"(["device.ulid"])"},
        {"a deep value", R"({"theme.cache":)" + testkit::HostileServer::deepArray() + "}"},
        {"oversized", R"({"x":")" + std::string((8u << 20) + 1, 'x') + R"("})"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so the single copy counted below can only come from this
        // start.
        testkit::TempDir dir;
        const fs::path root = dir.path();
        const fs::path data = root / "data";
        fs::create_directories(data);
        put(data / "settings.json", c.bytes);

        const Started run = start(data, root);
        EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.stderrText;
        EXPECT_NE(run.stderrText.find("first frame: sign-in"), std::string::npos) << c.what << ": " << run.stderrText;
        const auto copies = damagedCopies(data);
        // Fatal, because front() on an empty list is undefined.
        ASSERT_EQ(copies.size(), 1u) << c.what;
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of data.
        EXPECT_TRUE(slurp(copies.front()) == c.bytes) << c.what << ": the copy is not the file byte for byte";
        EXPECT_NE(run.stderrText.find("it is kept as " + copies.front().filename().string()), std::string::npos)
            << c.what << ": " << run.stderrText;
        // The new file is whole again and holds fresh device identifiers.
        EXPECT_NE(slurp(data / "settings.json").find("\"device.ulid\":\""), std::string::npos) << c.what;
    }
}

TEST(StartupOverDamage, TheDataFolderAndItsFilesArePrivateAfterAStart) {
    testkit::TempDir dir;
    const fs::path root = dir.path();
    const fs::path data = root / "data";
    // As an older build left them: open to everyone.
    fs::create_directories(data / "budget" / "receipt_outbox");
    put(data / "settings.json", "{}");
    put(data / "budget" / "receipt_outbox" / "r1.jpg", "jpeg");
    // These folders get mode 0755, and the files below get 0644. Replacing the mode makes the
    // starting point independent of the umask.
    for (const fs::path& p : {data, data / "budget", data / "budget" / "receipt_outbox"}) {
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::replace);
    }
    for (const fs::path& p : {data / "settings.json", data / "budget" / "receipt_outbox" / "r1.jpg"}) {
        fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read,
                        fs::perm_options::replace);
    }

    const Started run = start(data, root);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    constexpr auto folderMode = fs::perms::owner_all;
    constexpr auto fileMode = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(modeOf(data), folderMode);
    EXPECT_EQ(modeOf(data / "budget" / "receipt_outbox"), folderMode);
    // The walk covers the two files placed above and also those the program created itself, each
    // of which must be 0600.
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(modeOf(entry.path()), fileMode) << entry.path();
        }
    }
    // Shows that the walk was not empty: the databases exist, so their modes were among those
    // checked.
    for (const char* name : {"settings.json", "notes.sqlite", "budget.sqlite"}) {
        ASSERT_TRUE(fs::exists(data / name)) << name;
    }
}

TEST(StartupOverDamage, AnUnusableDataFolderShowsAWindowAndExitsOne) {
    testkit::TempDir dir;
    const fs::path root = dir.path();
    const fs::path notAFolder = root / "data";
    put(notAFolder, "a file where the folder should be");
    const Started run = start(notAFolder, root);
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    EXPECT_NE(run.stderrText.find("first frame: data folder error"), std::string::npos) << run.stderrText;
    // The file in the way must be left as it was, neither replaced by a folder nor emptied.
    EXPECT_EQ(slurp(notAFolder), "a file where the folder should be");
}
