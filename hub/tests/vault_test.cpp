/*
 * Exercises an encrypted store for one JSON object by writing, reading and clearing it against
 * real files in a temporary folder. A second vault built over the same path stands in for a later
 * run of the program, because an instance that has read or written once answers from memory.
 * Checks on what reached the disk therefore go through a fresh instance or the raw bytes.
 * Unopenable vaults are made by putting other bytes at the path, and failed writes by a protector
 * that throws or a blocked temporary path.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/src/storage/dpapi_file_vault.h"
#include "platform/protect/sodium_protector.h"
#include "testkit/temp_dir.h"
#include "testkit/file_bytes.h"

namespace fs = std::filesystem;
using hub::DpapiFileVault;
using nlohmann::json;
using platform::protect::Bytes;
using platform::protect::DataProtector;
using platform::protect::SodiumProtector;

using testkit::slurp;
using testkit::put;

namespace {

// The raw-bytes test searches the sealed file for some of these values literally, so a value
// changed here must be changed in that list too or its search proves nothing.
json signedIn() {
    return json::parse(R"({
        "user": {"ulid": "01HZX8Q2V3K4M5N6P7R8S9T0AB", "name": "Ana", "username": "ana",
                 "email": "ana.lima@example.com", "currency": null},
        "apps": {
            "notes": {"access": "notes-access-7f3a9c", "refresh": "notes-refresh-51be02", "exp": 1767225600},
            "budget": {"access": "budget-access-c0ffee", "refresh": "budget-refresh-beef42", "exp": 1767225600}
        }})");
}

class VaultTest : public ::testing::Test {
protected:
    // The fixture does not create the data folder, so tests that begin with a write also rely on
    // the vault making its parent folder.
    fs::path vaultFile() const { return fs::path(_dir.path()) / "data" / "vault.bin"; }
    // Each call builds a new protector over the same key path. Two calls with one name open each
    // other's blobs because the key lives in that file; another name means another key.
    std::shared_ptr<SodiumProtector> user(const std::string& name = "me") const {
        return std::make_shared<SodiumProtector>(fs::path(_dir.path()) / "users" / name / "key");
    }

private:
    testkit::TempDir _dir;
};

// Refuses to seal, like a system that says no.
class RefusingProtector : public DataProtector {
public:
    Bytes protect(std::span<const std::uint8_t>, std::span<const std::uint8_t>) override {
        throw platform::protect::ProtectError();
    }
    Bytes unprotect(std::span<const std::uint8_t>, std::span<const std::uint8_t>) override {
        throw platform::protect::UnprotectError();
    }
};

}  // namespace

TEST_F(VaultTest, WrittenContentsReadBackInALaterRun) {
    DpapiFileVault(vaultFile(), user()).write(signedIn());
    // The writing vault was a temporary, gone at the end of its statement, so these contents can
    // come only from the file.
    DpapiFileVault later(vaultFile(), user());
    EXPECT_EQ(later.read(), signedIn());
}

TEST_F(VaultTest, FileHoldsNoTokenOrAddressInTheClear) {
    DpapiFileVault(vaultFile(), user()).write(signedIn());
    const std::string bytes = slurp(vaultFile());
    // An empty file would pass every search below.
    ASSERT_FALSE(bytes.empty());
    for (const char* clear : {"notes-access-7f3a9c", "budget-refresh-beef42", "ana.lima@example.com",
                              "01HZX8Q2V3K4M5N6P7R8S9T0AB", "\"apps\""}) {
        EXPECT_EQ(bytes.find(clear), std::string::npos) << clear;
    }
}

TEST_F(VaultTest, TheFileIsSealedWithTheBuiltInEntropy) {
    DpapiFileVault(vaultFile(), user()).write(signedIn());
    const std::string bytes = slurp(vaultFile());
    const Bytes blob(bytes.begin(), bytes.end());
    // The user key is the right one, but no entropy is passed, so the key alone must not open the
    // blob.
    EXPECT_THROW(user()->unprotect(blob), platform::protect::UnprotectError);
}

TEST_F(VaultTest, VaultThatCannotBeOpenedReadsEmptyUntilTheNextWriteReplacesIt) {
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"another user's vault", [&] { DpapiFileVault(vaultFile(), user("other")).write(signedIn()); }},
        {"tampered vault",
         [&] {
             DpapiFileVault(vaultFile(), user()).write(signedIn());
             std::string bytes = slurp(vaultFile());
             // Flipping one bit keeps the length, so only the secretbox's authentication tag can
             // reveal the change.
             bytes[bytes.size() / 2] ^= 0x01;
             put(vaultFile(), bytes);
         }},
        {"truncated vault",
         [&] {
             DpapiFileVault(vaultFile(), user()).write(signedIn());
             // Even an empty secretbox needs a 24-byte nonce and a 16-byte tag, 40 bytes in all,
             // so 30 bytes cannot be a whole blob.
             put(vaultFile(), slurp(vaultFile()).substr(0, 30));
         }},
        {"plain JSON, never sealed", [&] { put(vaultFile(), signedIn().dump()); }},
        {"empty file", [&] { put(vaultFile(), ""); }},
        {"unreadable path", [&] { fs::create_directories(vaultFile() / "x"); }},
    };
    for (const auto& c : cases) {
        // Clears the good vault that the previous case's final write left behind.
        fs::remove_all(vaultFile());
        c.make();
        DpapiFileVault vault(vaultFile(), user());
        EXPECT_EQ(vault.read(), json::object()) << c.what;
        // Here a folder occupies the vault's path, so there is no file to keep or replace and only
        // the read is checked.
        if (fs::is_directory(vaultFile())) continue;
        EXPECT_TRUE(fs::exists(vaultFile())) << "reading leaves the file: " << c.what;
        vault.write(signedIn());
        // A fresh instance is needed, since `vault` would answer from memory even if the file were
        // wrong.
        EXPECT_EQ(DpapiFileVault(vaultFile(), user()).read(), signedIn()) << c.what;
    }
}

// Vault files sealed outside this code with a known user key (bytes 0 to 31) and the
// built-in entropy: nonce, then the secretbox under BLAKE2b(key = user key, message =
// entropy). If the entropy or the blob format changes, existing vaults stop opening and
// this fails.
TEST_F(VaultTest, FilesOfEarlierBuildsStillOpen) {
    // Two levels up from the vault file is the temporary folder itself, which the fixture keeps
    // private.
    const fs::path keyFile = fs::path(vaultFile().parent_path().parent_path()) / "fixed-key";
    std::string key;
    for (int i = 0; i < 32; ++i) key.push_back(static_cast<char>(i));
    put(keyFile, key);
    const auto fixedUser = std::make_shared<SodiumProtector>(keyFile);
    const auto unhex = [](const std::string& hex) {
        std::string out;
        // Takes two digits at a time, so "b1dd" becomes the bytes 0xb1 and 0xdd; an odd last digit
        // would be dropped.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        }
        return out;
    };
    struct Case {
        const char* what;
        const char* blobHex;
        json expected;
    };
    const Case cases[] = {
        {"a signed-in vault",
         "b1dd34fc8832e4ed911cc670ad7707a572117e24bdb69ddc9f92977688029238d31ff544dc3bf8d00fd80eebae916f132dbf2b2e"
         "0509eb196d8e44b1d1181514dc1f0d7242026d7f563361b01c65cb7074e6ab36aacdb03c38ab49497746e3ca1f9b2d78fb84e4a5ce"
         "5135b560740f596b22e1cbfe9fc20f7963957499758e4e75d68e415b0e5b60bd53a783f1979b302c916a5ac85c96e6db42222acfc2"
         "ff5c6c749323cba619391226b681fb58100329",
         json::parse(R"({"apps":{"notes":{"access":"a1","exp":1767225600,"refresh":"r1"}},)"
                     R"("user":{"email":"ana@example.com","ulid":"01HZX8Q2V3K4M5N6P7R8S9T0AB"}})")},
        {"sealed [1,2]: not an object",
         "277b11676e3d8bcb25e17063f9941e536563a3c702d481b3630a0f4f3f00c86c98fe602961fa8ee0ebb05d70c7", json::object()},
        {"sealed text with bad UTF-8",
         "9cd17e4c015cd5a3fe44ef0f618e5daddedf590f20c59cece616bac559fae91d588c791619ad4c9a2838a210d440712f83af0e44",
         json::object()},
        {"sealed text that is no JSON",
         "aa90010cda95fca17230a2f80b6066f26b903c8360453f456bb9b88b873b4c1aef1189c5ef5d5683c6ff1a9e8bf003db",
         json::object()},
    };
    for (const auto& c : cases) {
        put(vaultFile(), unhex(c.blobHex));
        // A new vault for each blob, because one instance reads the file only once.
        EXPECT_EQ(DpapiFileVault(vaultFile(), fixedUser).read(), c.expected) << c.what;
    }
}

TEST_F(VaultTest, OnlyAnObjectCanBeWritten) {
    DpapiFileVault vault(vaultFile(), user());
    vault.write(signedIn());
    // The type is checked before memory or disk changes, unlike a failed seal or file write, after
    // which memory holds the new contents.
    EXPECT_THROW(vault.write(json::array({"not", "an", "object"})), std::invalid_argument);
    EXPECT_EQ(vault.read(), signedIn());
    EXPECT_EQ(DpapiFileVault(vaultFile(), user()).read(), signedIn());
}

TEST_F(VaultTest, FileIsReadOncePerRun) {
    DpapiFileVault vault(vaultFile(), user());
    const json& first = vault.read();
    EXPECT_EQ(first, json::object());
    // Another program creates the file afterwards: this run keeps what it read.
    DpapiFileVault(vaultFile(), user()).write(signedIn());
    // Comparing addresses shows that the reference handed out earlier still refers to the vault's
    // own object.
    EXPECT_EQ(&vault.read(), &first);
    EXPECT_EQ(vault.read(), json::object());
}

TEST_F(VaultTest, WriteServesReadsFromMemory) {
    DpapiFileVault vault(vaultFile(), user());
    vault.write(signedIn());
    fs::remove(vaultFile());
    EXPECT_EQ(vault.read(), signedIn());
}

TEST_F(VaultTest, ClearDeletesTheFileAndLaterReadsDoNotTouchTheDisk) {
    DpapiFileVault vault(vaultFile(), user());
    vault.write(signedIn());
    vault.clear();
    EXPECT_FALSE(fs::exists(vaultFile()));
    // Puts a readable vault back at the path, so a read that went to disk would return it instead
    // of the empty object.
    DpapiFileVault(vaultFile(), user()).write(signedIn());
    EXPECT_EQ(vault.read(), json::object());

    DpapiFileVault none(fs::path(vaultFile().parent_path() / "never.bin"), user());
    // Clearing when there is no file is not an error.
    EXPECT_NO_THROW(none.clear());
    EXPECT_EQ(none.read(), json::object());
}

TEST_F(VaultTest, FailedWriteRaisesButTheRunKeepsTheNewContents) {
    DpapiFileVault refused(vaultFile(), std::make_shared<RefusingProtector>());
    EXPECT_THROW(refused.write(signedIn()), platform::protect::ProtectError);
    // Memory takes the new contents even though sealing threw, so the run carries on with them.
    EXPECT_EQ(refused.read(), signedIn());
    EXPECT_FALSE(fs::exists(vaultFile()));

    DpapiFileVault vault(vaultFile(), user());
    vault.write(json::object({{"apps", json::object()}}));
    // A non-empty folder at vault.bin.tmp blocks the temporary file that a write goes through, so
    // the write fails before it touches the real vault.
    fs::create_directories(fs::path(vaultFile().string() + ".tmp") / "blocker");
    EXPECT_THROW(vault.write(signedIn()), fs::filesystem_error);
    EXPECT_EQ(vault.read(), signedIn());
    // The disk still holds the last contents that were written successfully, while the running
    // vault already serves the newer ones.
    EXPECT_EQ(DpapiFileVault(vaultFile(), user()).read(), json::object({{"apps", json::object()}}));
}
