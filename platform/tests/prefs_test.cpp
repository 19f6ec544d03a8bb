/*
 * Exercises Prefs on a real file in a temporary folder that is new for each test. Opening a second
 * Prefs on the same path shows what reached the disk, while the object already open shows what is
 * held in memory; several tests compare the two. Where the layout matters, the file's exact bytes
 * are compared, so a change in spacing or key order fails here.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/prefs/prefs.h"
#include "testkit/temp_dir.h"
#include "testkit/file_bytes.h"

namespace fs = std::filesystem;
using platform::prefs::Prefs;
using Strings = std::vector<std::string>;

using testkit::slurp;
using testkit::put;

namespace {

class PrefsTest : public ::testing::Test {
protected:
    // The "prefs" folder does not exist at first. Tests that start with a setter leave its
    // creation to Prefs; those that plant a file first create it themselves.
    fs::path file() const { return fs::path(_dir.path()) / "prefs" / "shared_preferences.json"; }

private:
    testkit::TempDir _dir;
};

}  // namespace

TEST_F(PrefsTest, ValuesOfEachKindSurviveAReopen) {
    {
        Prefs prefs(file());
        prefs.setString("notes.theme_mode", "dark");
        prefs.setBool("notes.reminders_enabled", false);
        prefs.setStringList("notes.whats_new.seen", {"attachments", "calm-look"});
        prefs.setStringList("empty.list", {});
    }
    Prefs prefs(file());
    EXPECT_EQ(prefs.getString("notes.theme_mode"), "dark");
    // The getter returns an optional, so a stored false differs from a missing key, just as the
    // stored empty list below differs from none.
    EXPECT_EQ(prefs.getBool("notes.reminders_enabled"), false);
    EXPECT_EQ(prefs.getStringList("notes.whats_new.seen"), (Strings{"attachments", "calm-look"}));
    EXPECT_EQ(prefs.getStringList("empty.list"), Strings{});
    EXPECT_EQ(prefs.getString("absent"), std::nullopt);
}

TEST_F(PrefsTest, AReadOfAnotherKindGivesNone) {
    Prefs prefs(file());
    prefs.setString("s", "true");
    prefs.setBool("b", true);
    prefs.setStringList("l", {"x"});
    // Kinds are not converted: the text "true" is not read as a bool.
    EXPECT_EQ(prefs.getBool("s"), std::nullopt);
    EXPECT_EQ(prefs.getString("b"), std::nullopt);
    EXPECT_EQ(prefs.getString("l"), std::nullopt);
    EXPECT_EQ(prefs.getStringList("s"), std::nullopt);

    // A list written by someone else with a non-text element is not a list of text.
    put(file(), R"({"mixed":["a",1]})");
    EXPECT_EQ(Prefs(file()).getStringList("mixed"), std::nullopt);
}

TEST_F(PrefsTest, KeysKeepTheirOrderAndAChangedValueKeepsItsPlace) {
    Prefs prefs(file());
    prefs.setString("b", "1");
    prefs.setString("a", "2");
    prefs.setString("c", "3");
    // "b" was set first and is changed last, yet stays in front; removing and adding it again
    // would give a, c, b.
    prefs.setString("b", "changed");
    EXPECT_EQ(prefs.keys(), (Strings{"b", "a", "c"}));
    EXPECT_EQ(Prefs(file()).keys(), (Strings{"b", "a", "c"}));
    EXPECT_EQ(slurp(file()), R"({"b":"changed","a":"2","c":"3"})");
}

TEST_F(PrefsTest, UnreadableOrNonObjectFileReadsEmptyAndIsReplacedOnTheNextChange) {
    // In turn: an array, a number, a text, an object cut short, an empty file, and an object whose
    // value is not UTF-8.
    const std::string bad[] = {"[1,2]", "42", "\"text\"", "{\"broken\":", "", std::string("{\"k\":\"\xff\xfe\"}")};
    for (const auto& content : bad) {
        fs::create_directories(file().parent_path());
        put(file(), content);
        Prefs prefs(file());
        EXPECT_TRUE(prefs.keys().empty()) << content;
        // This must come before the setter, which replaces the content.
        EXPECT_EQ(slurp(file()), content) << "opening must not touch the file";
        prefs.setString("k", "v");
        EXPECT_EQ(slurp(file()), R"({"k":"v"})") << content;
    }
}

TEST_F(PrefsTest, LeftOverTemporaryFileIsIgnoredAndOverwritten) {
    fs::create_directories(file().parent_path());
    put(file(), R"({"kept":"yes"})");
    const fs::path tmp = file().string() + ".tmp";
    // Stands for a write that stopped halfway. Its content must not be merged into the real file
    // or take its place.
    put(tmp, R"({"half-written":)");
    Prefs prefs(file());
    EXPECT_EQ(prefs.keys(), Strings{"kept"});
    prefs.setBool("more", true);
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_EQ(slurp(file()), R"({"kept":"yes","more":true})");
}

TEST_F(PrefsTest, FailedWriteRaisesKeepsTheOldFileAndTheChangeInMemory) {
    Prefs prefs(file());
    prefs.setString("k", "old");
    // A folder at the temporary path cannot be opened as a file, even by root, and the entry
    // inside it keeps a plain remove from clearing it. The write therefore fails before the real
    // file is touched.
    fs::create_directories(fs::path(file().string() + ".tmp") / "blocker");
    EXPECT_THROW(prefs.setString("k", "new"), fs::filesystem_error);
    EXPECT_EQ(slurp(file()), R"({"k":"old"})");
    // Memory and disk now differ: this object answers "new" while the file still holds "old".
    EXPECT_EQ(prefs.getString("k"), "new");
}

TEST_F(PrefsTest, RemovalsByKeyPrefixAndAll) {
    Prefs prefs(file());
    for (const char* key : {"notes.theme_mode", "budget.currency", "radar.cache.feed.needs_action",
                            "notes", "notesx.other", "theme_mode"}) {
        prefs.setString(key, "v");
    }
    // The dot is part of the prefix, so "notes" and "notesx.other" stay and only
    // "notes.theme_mode" goes.
    prefs.removeWithPrefix("notes.");
    prefs.removeWithPrefix("radar.");
    EXPECT_EQ(prefs.keys(), (Strings{"budget.currency", "notes", "notesx.other", "theme_mode"}));
    prefs.remove("budget.currency");
    // Removing a key that is absent is no error and leaves the others alone.
    prefs.remove("never-there");
    EXPECT_EQ(Prefs(file()).keys(), (Strings{"notes", "notesx.other", "theme_mode"}));
    prefs.clear();
    // Clearing leaves a file with an empty object, not a missing file.
    EXPECT_EQ(slurp(file()), "{}");
}

TEST_F(PrefsTest, TextThatIsNotUtf8IsRefusedWithoutChangingAnything) {
    Prefs prefs(file());
    prefs.setString("k", "ok");
    // The byte C3 needs a continuation byte after it, and "(" is not one. Unlike a failed write,
    // which keeps the new value in memory, refused text leaves the old one.
    EXPECT_ANY_THROW(prefs.setString("k", "\xc3("));
    EXPECT_EQ(prefs.getString("k"), "ok");
    prefs.setString("other", "fine");  // later writes still work
    EXPECT_EQ(Prefs(file()).getString("other"), "fine");
}
