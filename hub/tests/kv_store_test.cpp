/*
 * Runs the key-value store against real files: each test opens a store on one path in a fresh
 * temporary folder, changes it, and checks the file's exact bytes or what a second open reads
 * back. Opening is expected to leave the disk alone even when the content is unusable, while each
 * accepted change rewrites the whole file before the call returns. The tests also fix what remains
 * in memory and on disk when a change is refused or cannot be written. The last test swaps Qt's
 * process-wide message handler to read the log line.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <QtCore/QtGlobal>
#include <gtest/gtest.h>

#include "hub/src/storage/kv_store.h"
#include "testkit/temp_dir.h"
#include "testkit/file_bytes.h"

namespace fs = std::filesystem;
using hub::KvStore;

using testkit::slurp;
using testkit::put;

namespace {

class KvStoreTest : public ::testing::Test {
protected:
    // The fixture does not create the data folder, so a test that starts with set() also relies on
    // the store to make it.
    fs::path file() const { return fs::path(_dir.path()) / "data" / "settings.json"; }

private:
    testkit::TempDir _dir;
};

}  // namespace

TEST_F(KvStoreTest, ValuesSurviveAReopenAndMissingFolderIsCreated) {
    auto store = KvStore::open(file());
    EXPECT_EQ(store.getString("device.ulid"), std::nullopt);
    // The folder does not exist until this call. Each set() has reached the disk when it returns,
    // so the second store can be opened while the first is still alive.
    store.set("device.ulid", "01HZX8Q0000000000000000000");
    store.set("appearance.mode", "dark");
    auto again = KvStore::open(file());
    EXPECT_EQ(again.getString("device.ulid"), "01HZX8Q0000000000000000000");
    EXPECT_EQ(again.getString("appearance.mode"), "dark");
}

TEST_F(KvStoreTest, KeysKeepInsertionOrderAndTheFileIsCompactJson) {
    auto store = KvStore::open(file());
    store.set("a", "1");
    store.set("b", "2");
    store.set("c", "3");
    store.set("a", "changed");        // keeps its place
    store.set("b", std::nullopt);     // removed ...
    store.set("b", "back");           // ... and re-added at the end
    EXPECT_EQ(slurp(file()), R"({"a":"changed","c":"3","b":"back"})");
    // Order read from the file is kept by the next run too.
    auto again = KvStore::open(file());
    again.set("c", "new");
    EXPECT_EQ(slurp(file()), R"({"a":"changed","c":"new","b":"back"})");
}

TEST_F(KvStoreTest, NonObjectOrUnreadableFileOpensEmptyAndIsReplacedByTheNextSet) {
    // Four are valid or cut-off JSON without a usable object, and one is empty. In the last, byte
    // C3 opens a two-byte UTF-8 sequence but "(" is no continuation byte, so the whole file is
    // rejected although its shape is an object with the key "k".
    const std::string bad[] = {"[\"a\",\"b\"]", "42", "null", "{\"broken\":", "", std::string("{\"k\":\"\xc3(\"}")};
    for (const auto& content : bad) {
        put(file(), content);
        auto store = KvStore::open(file());
        EXPECT_EQ(store.getString("k"), std::nullopt) << content;
        EXPECT_EQ(slurp(file()), content) << "open must leave the file alone";
        store.set("device.ulid", "X");
        EXPECT_EQ(slurp(file()), R"({"device.ulid":"X"})") << content;
    }
    // A path that cannot be read as a file at all.
    fs::remove(file());
    // A folder now stands at the file's path, so reading it fails in the file system and not in
    // the parser; open() must still return an empty store.
    fs::create_directories(file());
    EXPECT_EQ(KvStore::open(file()).getString("device.ulid"), std::nullopt);
}

TEST_F(KvStoreTest, NonTextValueReadsAsNone) {
    put(file(), R"({"n":5,"o":{"x":"y"},"s":"text"})");
    auto store = KvStore::open(file());
    EXPECT_EQ(store.getString("n"), std::nullopt);
    EXPECT_EQ(store.getString("o"), std::nullopt);
    EXPECT_EQ(store.getString("s"), "text");
}

// The spaces in the input show whether a write took place: the store writes compact JSON, so the
// spaced text disappears only if the file was rewritten.
TEST_F(KvStoreTest, ChangesThatChangeNothingStillRewriteTheFile) {
    const std::string spaced = "{ \"device.ulid\" : \"X\" }";
    put(file(), spaced);
    auto store = KvStore::open(file());
    store.set("absent", std::nullopt);
    EXPECT_EQ(slurp(file()), R"({"device.ulid":"X"})");

    put(file(), spaced);
    auto other = KvStore::open(file());
    other.removeWhere([](const std::string&) { return false; });
    EXPECT_EQ(slurp(file()), R"({"device.ulid":"X"})");
}

// The predicate's prefix includes the dot, so "syncing.other" stays. Six keys go in, two are
// dropped, and the other four keep their order.
TEST_F(KvStoreTest, RemoveWhereDropsTheSyncKeysOnly) {
    auto store = KvStore::open(file());
    for (const char* key : {"device.ulid", "sync.notes.lastSyncedAt", "appearance.mode", "sync.budget.lastPulledAt",
                            "budget.currency", "syncing.other"}) {
        store.set(key, "v");
    }
    store.removeWhere([](const std::string& key) { return key.starts_with("sync."); });
    EXPECT_EQ(slurp(file()), R"({"device.ulid":"v","appearance.mode":"v","budget.currency":"v","syncing.other":"v"})");
}

TEST_F(KvStoreTest, LeftOverTemporaryFileIsIgnoredAndOverwritten) {
    put(file(), R"({"device.ulid":"X"})");
    // This is the name the store itself writes through: after the next set() it no longer exists,
    // and its half-written content has not reached the settings file.
    const fs::path tmp = file().string() + ".tmp";
    put(tmp, R"({"device.ulid":"half-writ)");
    auto store = KvStore::open(file());
    EXPECT_EQ(store.getString("device.ulid"), "X");
    store.set("appearance.mode", "light");
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_EQ(slurp(file()), R"({"device.ulid":"X","appearance.mode":"light"})");
}

TEST_F(KvStoreTest, FailedWriteRaisesLeavesTheOldFileAndKeepsTheChangeInMemory) {
    auto store = KvStore::open(file());
    store.set("appearance.mode", "light");
    // A folder with an entry inside it cannot be opened for writing or replaced by a file, so the
    // write fails before the settings file is touched.
    fs::create_directories(fs::path(file().string() + ".tmp") / "blocker");
    EXPECT_THROW(store.set("appearance.mode", "dark"), fs::filesystem_error);
    // A failed write does not roll back memory. The caller sees the exception, the store goes on
    // with "dark", and the disk still has "light".
    EXPECT_EQ(store.getString("appearance.mode"), "dark");
    EXPECT_THROW(store.removeWhere([](const std::string&) { return true; }), fs::filesystem_error);
    EXPECT_EQ(slurp(file()), R"({"appearance.mode":"light"})");
    EXPECT_EQ(store.getString("appearance.mode"), std::nullopt) << "removal stays in memory";
}

TEST_F(KvStoreTest, TextThatIsNotUtf8IsRefusedAndDoesNotBlockLaterWrites) {
    auto store = KvStore::open(file());
    // Byte FF occurs in no UTF-8 text. Unlike after a failed write, the value must not stay in
    // memory: each write covers the whole store, so one bad value would make the later set() fail
    // too.
    EXPECT_ANY_THROW(store.set("theme.cache", "\xff"));
    EXPECT_EQ(store.getString("theme.cache"), std::nullopt);
    store.set("whatsNew.seen", "0.2.10");
    EXPECT_EQ(slurp(file()), R"({"whatsNew.seen":"0.2.10"})");
}

TEST_F(KvStoreTest, ADamagedFileIsKeptAsideByteForByteBeforeTheFirstWrite) {
    std::string random(300, '\0');
    // 7919 is odd, so 256 consecutive values of i give each byte value once; 300 bytes therefore
    // hold them all, zero included. The sequence starts 13, 252 and is the same on each run.
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 7919 + 13) % 256);
    // The last content is 60,001 opening brackets, a nesting depth that would cost a recursive
    // parser one stack frame per level.
    const std::string damaged[] = {R"({"theme.cache":"{\"light)", "", random, R"(["a"])",
                                   "[" + std::string(60000, '[')};
    for (const auto& content : damaged) {
        // Clears the copies of the previous round too, so that exactly one can be expected below.
        fs::remove_all(file().parent_path());
        put(file(), content);
        auto store = KvStore::open(file());
        EXPECT_EQ(slurp(file()), content) << "opening leaves the file alone";
        store.set("device.ulid", "X");
        EXPECT_EQ(slurp(file()), R"({"device.ulid":"X"})");
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(file().parent_path())) {
            if (entry.path().filename().string().starts_with("settings.json.damaged-")) kept.push_back(entry.path());
        }
        ASSERT_EQ(kept.size(), 1u) << content.substr(0, 20);
        EXPECT_EQ(slurp(kept.front()), content);
        // Only the first write moves it; later writes leave the copy alone.
        store.set("appearance.mode", "dark");
        EXPECT_EQ(slurp(kept.front()), content);
    }
}

TEST_F(KvStoreTest, OnlyTheNewestDamagedCopiesStay) {
    // The rounds follow each other at once, so the copies need distinct names that still tell
    // their age within a very short time. Five files are set aside and the three newest remain.
    for (int i = 0; i < 5; ++i) {
        put(file(), "broken " + std::to_string(i));
        KvStore::open(file()).set("k", "v");
    }
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(file().parent_path())) {
        if (entry.path().filename().string().starts_with("settings.json.damaged-")) kept.push_back(slurp(entry.path()));
    }
    // A directory is listed in no fixed order.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"broken 2", "broken 3", "broken 4"}));
}

TEST_F(KvStoreTest, AnOversizedFileIsRefusedUnreadAndNoValueMayMakeOne) {
    // The wrapping adds 18 bytes to the limit. The content is valid JSON, so its size alone is the
    // reason it is refused.
    std::string big = R"({"device.ulid":")" + std::string(KvStore::kMaxFileBytes, 'x') + R"("})";
    put(file(), big);
    auto store = KvStore::open(file());
    EXPECT_EQ(store.getString("device.ulid"), std::nullopt);
    store.set("device.ulid", "X");
    EXPECT_EQ(slurp(file()), R"({"device.ulid":"X"})");

    // The value alone fills the limit, and key and quotes push it over. The refusal comes before
    // anything changes, in memory or on disk.
    EXPECT_THROW(store.set("theme.cache", std::string(KvStore::kMaxFileBytes, 'y')), std::length_error);
    EXPECT_EQ(store.getString("theme.cache"), std::nullopt);
    EXPECT_EQ(slurp(file()), R"({"device.ulid":"X"})");
}

namespace {

std::vector<std::string>& loggedLines() {
    // Qt's message handler is a plain function pointer without a context argument, so the captured
    // lines need static storage.
    static std::vector<std::string> lines;
    return lines;
}

void keepLine(QtMsgType, const QMessageLogContext&, const QString& message) {
    loggedLines().push_back(message.toStdString());
}

}  // namespace

TEST_F(KvStoreTest, TheLogSaysInPlainWordsWhyAFileWasSetAside) {
    struct Case {
        const char* what;
        std::string content;
        bool asFolder;
        std::string says;
    };
    const Case cases[] = {
        {"broken", "{\"broken\":", false, "settings file settings.json is not readable JSON: starting empty"},
        {"an array", "[1]", false, "settings file settings.json is not a JSON object: starting empty"},
        {"a folder", "", true, "settings file settings.json cannot be read: starting empty"},
    };
    for (const auto& c : cases) {
        // The folder case needs a free path, and the file of the round before is still there.
        fs::remove_all(file());
        if (c.asFolder) {
            fs::create_directories(file());
        } else {
            put(file(), c.content);
        }
        loggedLines().clear();
        // The handler is in place only around open(), and is put back before the ASSERT, which
        // could otherwise leave the test with it installed.
        const QtMessageHandler previous = qInstallMessageHandler(&keepLine);
        KvStore::open(file());
        qInstallMessageHandler(previous);
        ASSERT_EQ(loggedLines().size(), 1u) << c.what;
        // rfind with position 0 matches only at the start, so the line may continue with details
        // after the expected words.
        EXPECT_EQ(loggedLines().front().rfind(c.says, 0), 0u) << c.what << ": " << loggedLines().front();
    }
}
