/*
 * Checks that a file is replaced as a whole or left as it was, and that folders made on the way
 * are open to their owner only. The tests work in temporary folders and compare what is on disk
 * with what was written. The failure cases block one step, either the temporary file beside the
 * target or the rename onto it, and then look at what remains. The last test changes the umask,
 * which belongs to the whole process.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/files/atomic_file.h"
#include "platform/files/private_files.h"
#include "platform/protect/sodium_protector.h"
#include "testkit/temp_dir.h"
#include "testkit/file_bytes.h"

namespace fs = std::filesystem;
using platform::files::readIfExists;
using platform::files::writeAtomically;

using testkit::slurp;

namespace {

}  // namespace

TEST(AtomicFile, WritesThroughMissingFoldersAndReplacesWhole) {
    testkit::TempDir dir;
    const fs::path file = fs::path(dir.path()) / "a" / "b" / "data.json";
    writeAtomically(file, "a much longer first version");
    // Shorter than the first text on purpose: writing over the old bytes in place would leave the
    // tail of the first version behind it.
    writeAtomically(file, "short");
    EXPECT_EQ(slurp(file), "short");
    EXPECT_FALSE(fs::exists(fs::path(file.string() + ".tmp")));
    EXPECT_EQ(readIfExists(file), std::optional<std::string>("short"));
}

TEST(AtomicFile, BinaryBytesRoundTrip) {
    testkit::TempDir dir;
    const fs::path file = fs::path(dir.path()) / "blob.bin";
    // The length must be given: the literal starts with a zero byte, so without it the string
    // would be empty.
    const std::string bytes("\x00\xff\x10\x00z", 5);
    writeAtomically(file, bytes);
    EXPECT_EQ(readIfExists(file), std::optional<std::string>(bytes));
}

TEST(AtomicFile, FailedWriteLeavesTheOldFile) {
    testkit::TempDir dir;
    const fs::path file = fs::path(dir.path()) / "settings.json";
    writeAtomically(file, "old");
    // A folder where the temporary file should go makes the write fail.
    fs::create_directories(fs::path(file.string() + ".tmp") / "blocker");
    EXPECT_THROW(writeAtomically(file, "new"), fs::filesystem_error);
    EXPECT_EQ(slurp(file), "old");
}

TEST(AtomicFile, FailedRenameRaises) {
    testkit::TempDir dir;
    const fs::path file = fs::path(dir.path()) / "target";
    // A rename cannot replace a folder that has something in it, so only the last step fails. The
    // temporary file must then be cleared away.
    fs::create_directories(file / "occupied");
    EXPECT_THROW(writeAtomically(file, "new"), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(file / "occupied"));
    EXPECT_FALSE(fs::exists(fs::path(file.string() + ".tmp")));
}

TEST(AtomicFile, ReadMissingIsNoneAndUnreadableThrows) {
    testkit::TempDir dir;
    EXPECT_EQ(readIfExists(fs::path(dir.path()) / "missing"), std::nullopt);
    // Only a missing path gives an empty result; one that exists but cannot be read as a file
    // throws.
    EXPECT_THROW(readIfExists(fs::path(dir.path())), fs::filesystem_error);
}

// Every folder the program makes, the missing parents included, is closed to other users
// whatever the umask: under 022 the receipt outbox's "budget" folder once came out 0755.
TEST(SyncStatusTruth, EveryFolderMadeIsOwnerOnlyWhateverTheUmask) {
    testkit::TempDir dir;
    const fs::path root(dir.path());
    // The data folder as the program opens it: already there and private.
    platform::files::makePrivateFolder(root / "data");
    const struct {
        const char* what;
        std::function<void()> make;
        std::vector<fs::path> folders;
    } cases[] = {
        {"the receipt outbox inside the data folder",
         [&] { platform::files::makePrivateFolder(root / "data" / "budget" / "receipt_outbox"); },
         {root / "data" / "budget", root / "data" / "budget" / "receipt_outbox"}},
        {"a file written into folders that are not there yet",
         [&] { platform::files::writeAtomically(root / "data" / "prefs" / "deep" / "settings.json", "{}"); },
         {root / "data" / "prefs", root / "data" / "prefs" / "deep"}},
        {"the data-protection key's folder",
         [&] {
             platform::protect::SodiumProtector protector(root / "keys" / "user" / "data-protection.key");
             const platform::protect::Bytes secret{1, 2, 3};
             protector.protect(secret);
         },
         {root / "keys", root / "keys" / "user"}},
    };
    // Without a mode of its own a new folder would come out as 0755 under 022 and 0777 under 0.
    for (const mode_t mask : {mode_t(022), mode_t(0)}) {
        const mode_t before = ::umask(mask);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", umask " + std::to_string(mask));
            // A folder left from the round before would keep its old mode and prove nothing about
            // this umask.
            for (const auto& folder : c.folders) fs::remove_all(folder);
            c.make();
            for (const auto& folder : c.folders) {
                EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
            }
        }
        ::umask(before);
    }
}
