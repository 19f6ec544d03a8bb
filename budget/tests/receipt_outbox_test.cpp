#include <filesystem>
#include <fstream>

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

TEST(ReceiptOutbox, AFileInTheWayIsAnError) {
    testkit::TempDir tmp;
    const fs::path blocked = fs::path(tmp.path()) / "receipt_outbox";
    std::ofstream(blocked) << "x";
    EXPECT_THROW(receiptOutboxDirectory(blocked, tmp.path()), fs::filesystem_error);
}

}  // namespace
