/*
 * Checks which folder receiptOutboxDirectory picks for receipt photos and the state it leaves that
 * folder in. A given folder wins; without one it is receipt_outbox below the documents folder. The
 * call also creates what is not there and narrows the permissions of what is, and the tests read
 * both back from the disk. Each test works in a temporary directory of its own.
 */
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "budget/core/receipt_outbox.h"
#include "testkit/temp_dir.h"

namespace fs = std::filesystem;
using budget::receiptOutboxDirectory;

namespace {

TEST(ReceiptOutbox, UsesTheGivenFolderAndCreatesItsParents) {
    testkit::TempDir tmp;
    const fs::path given = fs::path(tmp.path()) / "data" / "budget" / "receipt_outbox";
    const fs::path documents = fs::path(tmp.path()) / "documents";
    EXPECT_EQ(receiptOutboxDirectory(given, documents), given);
    EXPECT_TRUE(fs::is_directory(given));
    // A given folder must leave no trace in the documents folder, not even an empty directory.
    EXPECT_FALSE(fs::exists(documents));
    // A second time finds it in place.
    EXPECT_EQ(receiptOutboxDirectory(given, documents), given);
}

TEST(ReceiptOutbox, FallsBackToTheDocumentsFolder) {
    testkit::TempDir tmp;
    const fs::path documents = fs::path(tmp.path()) / "documents";
    const fs::path expected = documents / "receipt_outbox";
    EXPECT_EQ(receiptOutboxDirectory(std::nullopt, documents), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(receiptOutboxDirectory(std::nullopt, documents), expected);
}

// Receipts are a person's data: the folder is closed to other users whatever the umask,
// also when an older build left it open, and so are the photos in it.
TEST(ReceiptOutbox, TheFolderIsPrivate) {
    testkit::TempDir tmp;
    // A mask of 022 would leave a plainly created directory at 0755, so the 0700 expected below
    // has to come from the function. The mask belongs to the whole process, hence the restore
    // before the last checks.
    const mode_t oldMask = ::umask(022);
    const fs::path documents = fs::path(tmp.path()) / "documents";
    const fs::path made = receiptOutboxDirectory(std::nullopt, documents);
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::mask, fs::perms::owner_all);

    const fs::path open = fs::path(tmp.path()) / "data" / "receipt_outbox";
    fs::create_directories(open);
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // permissions are set.
    std::ofstream(open / "1.jpg") << "jpeg";
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    fs::permissions(open / "1.jpg", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read,
                    fs::perm_options::replace);
    EXPECT_EQ(receiptOutboxDirectory(open, documents), open);
    ::umask(oldMask);
    EXPECT_EQ(fs::status(open).permissions() & fs::perms::mask, fs::perms::owner_all);
    // The photo goes from 0604 to 0600: others lose reading, and no execute bit is added as it is
    // for the folder.
    EXPECT_EQ(fs::status(open / "1.jpg").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
}

// A regular file holding the folder's name must raise an error, not be replaced or returned as the
// folder.
TEST(ReceiptOutbox, AFileInTheWayIsAnError) {
    testkit::TempDir tmp;
    const fs::path blocked = fs::path(tmp.path()) / "receipt_outbox";
    std::ofstream(blocked) << "x";
    EXPECT_THROW(receiptOutboxDirectory(blocked, tmp.path()), fs::filesystem_error);
}

}  // namespace
