/*
 * Seals byte blobs with a key kept in a file and opens them again. A protector is given only a
 * path: the first protect makes the key there, and a later unprotect needs the same key and the
 * same entropy. After the plain round trip, the tests change the key, the entropy, the blob or the
 * key file. They tell UnprotectError, for a blob that does not open, from KeyFileError, for a key
 * file that cannot be used. Each test has its own temporary directory, in which a folder name
 * stands for a user.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/protect/sodium_protector.h"
#include "testkit/temp_dir.h"

namespace fs = std::filesystem;
using namespace platform::protect;

namespace {

Bytes bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

class ProtectTest : public ::testing::Test {
protected:
    // Only composes the path and creates nothing, so a test that plants its own key file has to
    // make the folder first.
    fs::path keyFile(const std::string& name = "user") const {
        return fs::path(_dir.path()) / name / "data-protection.key";
    }

private:
    testkit::TempDir _dir;
};

}  // namespace

TEST_F(ProtectTest, RoundTripIncludingEmptyDataAndEntropy) {
    SodiumProtector p(keyFile());
    // 17 bytes long, so a protector that took entropy of 16 or 32 bytes only would fail here.
    const Bytes entropy = bytes("seventeen-bytes!!");
    for (const std::string& text : {std::string(), std::string("secret token"), std::string(4096, 'x')}) {
        EXPECT_EQ(p.unprotect(p.protect(bytes(text))), bytes(text));
        EXPECT_EQ(p.unprotect(p.protect(bytes(text), entropy), entropy), bytes(text));
    }
}

TEST_F(ProtectTest, SealingTheSameDataTwiceGivesDifferentBlobsWithoutThePlaintext) {
    SodiumProtector p(keyFile());
    const Bytes a = p.protect(bytes("secret token"));
    const Bytes b = p.protect(bytes("secret token"));
    // Key and data are the same for both seals, so the difference has to come from something
    // chosen anew each time.
    EXPECT_NE(a, b);
    const std::string blob(a.begin(), a.end());
    EXPECT_EQ(blob.find("secret token"), std::string::npos);
}

TEST_F(ProtectTest, KeyFileIsCreatedOnFirstSealPrivateToTheUserAndReused) {
    {
        SodiumProtector p(keyFile());
        EXPECT_FALSE(fs::exists(keyFile())) << "nothing is touched before the first seal";
        const Bytes blob = p.protect(bytes("x"));
        struct stat st {};
        ASSERT_EQ(::stat(keyFile().c_str(), &st), 0);
        // The mask keeps the set-id and sticky bits too, so the mode must be exactly read and
        // write for the owner.
        EXPECT_EQ(st.st_mode & 07777, 0600);
        EXPECT_EQ(st.st_size, 32);
        // A second protector of the same user (a later run) opens what the first sealed.
        SodiumProtector later(keyFile());
        EXPECT_EQ(later.unprotect(blob), bytes("x"));
    }
    // No stray temporary key files are left beside it.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(keyFile().parent_path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(ProtectTest, BlobOfAnotherUserOrEntropyDoesNotOpen) {
    SodiumProtector mine(keyFile("me"));
    SodiumProtector theirs(keyFile("other"));
    const Bytes entropy = bytes("seventeen-bytes!!");
    const Bytes sealed = mine.protect(bytes("token"), entropy);
    (void)theirs.protect(bytes("makes their key"));
    // Their key exists by now, so this fails on the wrong key and not on an absent one.
    EXPECT_THROW(theirs.unprotect(sealed, entropy), UnprotectError);
    EXPECT_THROW(mine.unprotect(sealed), UnprotectError);
    EXPECT_THROW(mine.unprotect(sealed, bytes("seventeen-bytes!?")), UnprotectError);
}

TEST_F(ProtectTest, DamagedBlobsDoNotOpen) {
    SodiumProtector p(keyFile());
    const Bytes sealed = p.protect(bytes("a token of some length"));
    struct Case {
        const char* what;
        Bytes blob;
    };
    // Works on a copy, so each case carries one damage only; XOR with 1 changes the byte whatever
    // its random value is.
    auto flipped = [&](std::size_t at) {
        Bytes b = sealed;
        b[at] ^= 0x01;
        return b;
    };
    // The offsets follow the blob's layout: nonce in bytes 0 to 23, MAC in 24 to 39, then the
    // ciphertext. 39 bytes is therefore one short of the smallest blob, that of empty data.
    const Case cases[] = {
        {"nonce byte", flipped(0)},
        {"MAC byte", flipped(24)},
        {"ciphertext byte", flipped(sealed.size() - 1)},
        {"truncated", Bytes(sealed.begin(), sealed.end() - 1)},
        {"extended", [&] { Bytes b = sealed; b.push_back(0); return b; }()},
        {"shorter than nonce and MAC", Bytes(sealed.begin(), sealed.begin() + 39)},
        {"empty", Bytes{}},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(p.unprotect(c.blob), UnprotectError) << c.what;
    }
    // The untouched blob still opens, so the refusals came from the damage and did not spoil the
    // protector.
    EXPECT_EQ(p.unprotect(sealed), bytes("a token of some length"));
}

TEST_F(ProtectTest, OpeningWithoutAKeyFailsAndMakesNoKey) {
    SodiumProtector sealer(keyFile("sealer"));
    const Bytes sealed = sealer.protect(bytes("x"));
    SodiumProtector fresh(keyFile("fresh"));
    EXPECT_THROW(fresh.unprotect(sealed), UnprotectError);
    EXPECT_FALSE(fs::exists(keyFile("fresh")));
}

TEST_F(ProtectTest, DamagedKeyFileIsAKeyFileErrorNotANewKey) {
    fs::create_directories(keyFile().parent_path());
    // The unnamed stream closes at the end of this statement, so the 9 bytes are on disk before
    // the protector looks.
    std::ofstream(keyFile(), std::ios::binary) << "too short";
    SodiumProtector p(keyFile());
    EXPECT_THROW(p.protect(bytes("x")), KeyFileError);
    // 64 bytes is more than nonce and MAC need, so the blob's length cannot be the reason for the
    // error.
    EXPECT_THROW(p.unprotect(Bytes(64, 0)), KeyFileError);
    std::ifstream in(keyFile(), std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Writing a new key over a damaged one would end any chance of opening what the old key
    // sealed.
    EXPECT_EQ(kept, "too short");
}
