#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/atomic_file.h"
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
    writeAtomically(file, "short");
    EXPECT_EQ(slurp(file), "short");
    EXPECT_FALSE(fs::exists(fs::path(file.string() + ".tmp")));
    EXPECT_EQ(readIfExists(file), std::optional<std::string>("short"));
}

TEST(AtomicFile, BinaryBytesRoundTrip) {
    testkit::TempDir dir;
    const fs::path file = fs::path(dir.path()) / "blob.bin";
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
    fs::create_directories(file / "occupied");
    EXPECT_THROW(writeAtomically(file, "new"), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(file / "occupied"));
    EXPECT_FALSE(fs::exists(fs::path(file.string() + ".tmp")));
}

TEST(AtomicFile, ReadMissingIsNoneAndUnreadableThrows) {
    testkit::TempDir dir;
    EXPECT_EQ(readIfExists(fs::path(dir.path()) / "missing"), std::nullopt);
    EXPECT_THROW(readIfExists(fs::path(dir.path())), fs::filesystem_error);
}
