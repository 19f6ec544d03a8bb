/*
 * Checks a key-value store that lives in one sealed file, with the sealing key in a file of its
 * own. Operations are coroutine tasks, and runTask drives each to its end before the next starts.
 * The tests reach the same file through several instances and keys, so what one store writes is
 * what the next one finds. A file that does not open reads as empty, while a write that cannot be
 * completed raises SecureStoreError and leaves the earlier entries in place.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/protect/sodium_protector.h"
#include "platform/secure_store/secure_store.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"
#include "testkit/file_bytes.h"

namespace fs = std::filesystem;
using platform::protect::SodiumProtector;
using platform::secure_store::SecureStore;
using platform::secure_store::SecureStoreError;
using testkit::runTask;

using testkit::slurp;

namespace {

class SecureStoreTest : public ::testing::Test {
protected:
    fs::path storeFile() const { return fs::path(_dir.path()) / "store" / "secure_storage.bin"; }
    // The user picks only the key; the store file is the same for all. Stores for "other" and "me"
    // thus meet over one file that just one of them can open.
    SecureStore store(const std::string& user = "me") const {
        return SecureStore(storeFile(),
                           std::make_shared<SodiumProtector>(fs::path(_dir.path()) / user / "key"));
    }

private:
    testkit::TempDir _dir;
};

}  // namespace

TEST_F(SecureStoreTest, WriteReadDeleteAcrossInstances) {
    auto s = store();
    EXPECT_EQ(runTask(s.read("zavrik.access_token")), std::nullopt);
    EXPECT_TRUE(runTask(s.readAll()).empty());

    runTask(s.write("zavrik.access_token", "acc-123"));
    runTask(s.write("zavrik.refresh_token", "ref-456"));
    runTask(s.write("zavrik.access_token", "acc-789"));

    auto again = store();  // a later run of the same user
    EXPECT_EQ(runTask(again.read("zavrik.access_token")), "acc-789");
    EXPECT_EQ(runTask(again.readAll()),
              (std::map<std::string, std::string>{{"zavrik.access_token", "acc-789"},
                                                  {"zavrik.refresh_token", "ref-456"}}));

    runTask(again.deleteKey("zavrik.access_token"));
    runTask(again.deleteKey("never-there"));
    // `s` was made before `again` deleted the entry, so a value remembered in memory from its own
    // writes would show up here.
    EXPECT_EQ(runTask(s.read("zavrik.access_token")), std::nullopt);
    EXPECT_EQ(runTask(s.read("zavrik.refresh_token")), "ref-456");

    runTask(s.deleteAll());
    // The file itself goes, rather than being rewritten as an empty store.
    EXPECT_FALSE(fs::exists(storeFile()));
    EXPECT_TRUE(runTask(again.readAll()).empty());
    runTask(s.deleteAll());  // nothing left to delete is fine
}

TEST_F(SecureStoreTest, FileHoldsNoKeyOrValueInTheClear) {
    auto s = store();
    runTask(s.write("zavrik.notes.refresh_token", "eyJhbGciOi.very-secret-refresh"));
    runTask(s.write("zavrik.notes.user", R"({"ulid":"01HZX","email":"ana@example.com"})"));
    const std::string bytes = slurp(storeFile());
    // An empty text would pass every search below without proving anything.
    ASSERT_FALSE(bytes.empty());
    for (const char* clear : {"very-secret-refresh", "eyJhbGciOi", "ana@example.com", "zavrik.notes", "ulid"}) {
        EXPECT_EQ(bytes.find(clear), std::string::npos) << clear;
    }
}

TEST_F(SecureStoreTest, FileOfAnotherUserOrDamagedReadsEmptyAndTheNextWriteReplacesIt) {
    runTask(store("other").write("zavrik.user", "theirs"));
    auto mine = store("me");
    EXPECT_TRUE(runTask(mine.readAll()).empty());
    // The write starts from the empty view just read, so the other user's entry is dropped and not
    // merged.
    runTask(mine.write("zavrik.user", "mine"));
    EXPECT_EQ(runTask(mine.readAll()), (std::map<std::string, std::string>{{"zavrik.user", "mine"}}));

    std::string bytes = slurp(storeFile());
    // Flips one bit in the middle of the file; its length stays the same, so only a check of the
    // content can notice.
    bytes[bytes.size() / 2] ^= 0x40;
    std::ofstream(storeFile(), std::ios::binary) << bytes;
    EXPECT_EQ(runTask(mine.read("zavrik.user")), std::nullopt);
}

TEST_F(SecureStoreTest, FailedWriteRaisesAndKeepsTheOldEntries) {
    auto s = store();
    runTask(s.write("k", "old"));
    // A directory with something in it can be neither opened as a file nor deleted by a plain
    // remove, so a write that needs this name fails before the real file is replaced.
    fs::create_directories(fs::path(storeFile().string() + ".tmp") / "blocker");
    EXPECT_THROW(runTask(s.write("k", "new")), SecureStoreError);
    EXPECT_EQ(runTask(s.read("k")), "old");
}

TEST_F(SecureStoreTest, ValueThatIsNotUtf8IsRefusedWithoutQuotingIt) {
    auto s = store();
    try {
        // The byte 0xff occurs in no valid UTF-8 text.
        runTask(s.write("k", "secret\xff"));
        FAIL() << "expected SecureStoreError";
    } catch (const SecureStoreError& e) {
        // Error texts tend to reach logs, so the refused value must not be part of one.
        EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos);
    }
    // The refusal comes before anything is written, so not even an empty store appears.
    EXPECT_FALSE(fs::exists(storeFile()));
}
