/*
 * These tests drive the updater from manifest to launched installer against a fake update site,
 * with real files in a temporary folder. Manifest parsing and version comparison come first as
 * plain tables. Most of the updater cases then build a Rig, publish a release on its site, run a
 * check, and compare the returned flag, the recorded states, the request counts and the folder
 * contents. Later cases cover the folder and file rules on their own, the hand-over of the open
 * installer to the launch step, and servers that misbehave. A release has to be staged by a check
 * before the install step has anything to launch.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/src/storage/kv_store.h"
#include "hub/src/update/download_folder.h"
#include "hub/src/update/installer_file.h"
#include "hub/src/update/update_release.h"
#include "hub/src/update/updater.h"
#include "testkit/fake_update_site.h"
#include "testkit/hostile_server.h"
#include "testkit/run_task.h"
#include "testkit/short_timeout.h"
#include "testkit/temp_dir.h"
#include "testkit/file_bytes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using hub::InstallerFile;
using hub::UpdateRelease;
using hub::Updater;
using hub::UpdateState;
using nlohmann::json;

using testkit::slurp;
using testkit::put;

namespace {

// The prefix is 16 bytes, so this is 70016 bytes and the next one 50016. Contents and lengths both
// differ, so a mix-up of the two releases shows in a plain comparison.
const std::string kSetup11 = "MZ setup 0.2.11 " + std::string(70000, 'a');
const std::string kSetup12 = "MZ setup 0.2.12 " + std::string(50000, 'b');

// Collects the entry names directly inside the folder, folders and links included. The error_code
// overloads end the loop instead of throwing, so a missing folder gives an empty set. An "is
// empty" expectation therefore also holds when the folder was never created.
std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        found.insert(it->path().filename().string());
    }
    return found;
}

// Rewinds first, so the result is the whole file wherever the read position stood, and leaves the
// position at the end. The loop ends when a read returns 0. With a 4096-byte buffer, the 70016
// bytes of kSetup11 take at least 18 reads that return data.
std::string readAll(InstallerFile& file) {
    file.rewind();
    std::string bytes;
    std::uint8_t buffer[4096];
    while (const std::size_t got = file.read(buffer, sizeof buffer)) bytes.append(reinterpret_cast<char*>(buffer), got);
    return bytes;
}

// Uses lstat, so for a link it reports the link itself and not its target. The mask keeps the
// permission bits plus set-uid, set-gid and sticky, and drops the file type. When lstat fails the
// expectation is recorded and 0 is returned.
mode_t modeOf(const fs::path& p) {
    struct stat info {};
    EXPECT_EQ(::lstat(p.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Has to match the file name the updater picks for a version, because staged() and the folder
// listings compare against it exactly.
std::string setupName(const std::string& version) { return "Zavrik-Workspace-Setup-" + version + "-x64.exe"; }

struct Launch {
    fs::path path;
    std::string bytes;  // read through the handle the launcher was given
    // Identity of the file behind the descriptor, to be compared with the file found at the staged
    // path.
    ino_t inode = 0;
};

// One updater against one fake site, with its own settings, download folder and a
// launch step that records what it was handed.
struct Rig {
    // Members are initialised in this order, and the settings file lives in this folder, so the
    // folder has to stay ahead of it.
    testkit::TempDir dir;
    testkit::FakeUpdateSite site;
    hub::KvStore settings = hub::KvStore::open(fs::path(dir.path()) / "settings.json");
    std::vector<Launch> launches;
    // Holds the state read at each changed notification, in order. Whole-vector comparisons
    // therefore also catch an extra or a repeated notification.
    std::vector<UpdateState> states;
    // Declared last so that it is destroyed first: its callbacks write into launches and states,
    // which must still exist while it is alive. They also capture this, so a Rig must stay at one
    // address.
    std::unique_ptr<Updater> updater;

    // `hangs` picks the requests that get a short receive time-out (the one a case holds).
    explicit Rig(std::optional<std::string> bucket = "0", hub::UpdaterOptions options = {},
                 testkit::RequestFilter hangs = {}) {
        // Stored before the updater is built, so the updater finds it from the start. With nullopt
        // the key stays absent, which is the case of a first run.
        if (bucket) settings.set(Updater::bucketKey, *bucket);
        // A case may pass options just to change the timers. The address is filled in here because
        // the fake site's address is known only once the site exists.
        if (options.updateSite.empty()) options.updateSite = site.siteUrl();
        updater = std::make_unique<Updater>(
            downloads(), settings, options,
            [this](InstallerFile& file) {
                struct stat info {};
                ::fstat(file.descriptor(), &info);
                // Reading through the handle, not through the path, shows what the launch step
                // would really start, even if something else had taken over the path.
                launches.push_back({file.path(), readAll(file), info.st_ino});
            },
            hangs ? std::make_shared<testkit::ShortTimeoutTransport>(site.transport(), hangs, 300ms)
                  : site.transport());
        // Connected after construction, so states holds only what happens from here on. An updater
        // that a test later puts in place of this one is not connected and adds nothing.
        QObject::connect(updater.get(), &Updater::changed, [this] { states.push_back(updater->state()); });
    }

    fs::path downloads() const { return fs::path(dir.path()) / "update"; }
    fs::path staged(const std::string& version) const { return downloads() / setupName(version); }
    // Runs one check to its end. The result says whether an installer is ready afterwards, not
    // whether this check succeeded: a failed check still gives true while an earlier installer
    // stays staged.
    bool check() { return testkit::runTask(updater->check()); }

    // A staged 0.2.11, with the notifications of getting there forgotten.
    void stage11() {
        // The site keeps offering 0.2.11 after this, so a further check sees the same release
        // until the test publishes something else.
        site.offer("0.2.11", kSetup11);
        ASSERT_TRUE(check());
        ASSERT_EQ(updater->state(), UpdateState::Ready);
        // Without this, the Checking, Downloading and Ready of the staging would stand in front of
        // what the test itself wants to see.
        states.clear();
    }
};

}  // namespace

// Three numeric parts count. A missing part or one that is not a number counts as 0, so "0.2"
// equals "0.2.0" and "0.2.x" is below "0.2.1", and a fourth part is ignored. Parts compare as
// numbers, not as text: 0.10.0 is above 0.2.10.
TEST(UpdateRelease, CompareVersions) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"0.2.11", "0.2.10", 1},  {"0.10.0", "0.2.10", 1}, {"0.2.9", "0.2.10", -1}, {"0.2.10", "0.2.10", 0},
        {"1.0.0", "0.99.99", 1},  {"0.2", "0.2.0", 0},     {"0.2", "0.2.1", -1},    {"0.2.10.9", "0.2.10", 0},
        {"0.2.x", "0.2.0", 0},    {"0.2.x", "0.2.1", -1},  {"", "0.0.0", 0},        {"2.0.0", "10.0.0", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hub::compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Swapping the sides must flip the sign. As both directions are compared for equality, the
        // result has to be exactly -1, 0 or 1, not just negative or positive.
        EXPECT_EQ(hub::compareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(UpdateRelease, TryParseRules) {
    const std::string digest(64, 'a');
    // The one complete manifest. Each case copies it and changes a single field, so a refusal can
    // be put down to that field.
    const json good = {{"version", "0.2.11"},
                       {"url", "https://updates.example.com/f/setup.exe"},
                       {"sha256", digest},
                       {"size", 1234},
                       {"rollout", 40},
                       {"notes", "Fixes."}};
    struct Case {
        const char* name;
        json body;
        bool accepted;
    };
    const auto with = [&](const char* key, json value) {
        json body = good;
        body[key] = std::move(value);
        return body;
    };
    const auto without = [&](const char* key) {
        json body = good;
        body.erase(key);
        return body;
    };
    const Case cases[] = {
        {"complete", good, true},
        {"two version parts", with("version", "0.3"), false},
        {"four version parts", with("version", "0.2.11.1"), false},
        {"version with a prefix", with("version", "v0.2.11"), false},
        {"version with a blank", with("version", "0.2.11 "), false},
        {"version not text", with("version", 211), false},
        {"no version", without("version"), false},
        {"http address", with("url", "http://updates.example.com/f/setup.exe"), false},
        {"another host", with("url", "https://cdn.example.net/f/setup.exe"), false},
        {"host as user info", with("url", "https://updates.example.com@evil.example/setup.exe"), false},
        {"host in other case", with("url", "https://UPDATES.example.com/f/setup.exe"), true},
        {"not an address", with("url", "https://"), false},
        {"address not text", with("url", 7), false},
        {"short digest", with("sha256", std::string(63, 'a')), false},
        {"long digest", with("sha256", std::string(65, 'a')), false},
        {"digest not hexadecimal", with("sha256", std::string(64, 'g')), false},
        {"upper-case digest", with("sha256", std::string(64, 'A')), true},
        {"no digest", without("sha256"), false},
        {"no size", without("size"), true},
        {"no rollout", without("rollout"), true},
        {"array body", json::array({good}), false},
        {"text body", json("0.2.11"), false},
        {"null body", json(), false},
    };
    for (const auto& c : cases) {
        const auto release = UpdateRelease::tryParse(c.body, "updates.example.com");
        EXPECT_EQ(release.has_value(), c.accepted) << c.name;
    }

    const auto upper = UpdateRelease::tryParse(with("sha256", std::string(64, 'A')), "updates.example.com");
    ASSERT_TRUE(upper);
    // The digest is stored in lower case, so code that compares it later needs only one spelling.
    EXPECT_EQ(upper->sha256, std::string(64, 'a'));

    // Optional fields: what is not an integer counts as absent; the rollout is clamped.
    struct Optional {
        const char* name;
        json body;
        std::optional<std::int64_t> size;
        int rollout;
    };
    // A rollout of the wrong type falls back to 100 and is not converted: the text "40" gives 100,
    // not 40, and so does 40.5. Integers out of range go to the nearest end, 250 to 100 and -5 to
    // 0.
    const Optional optionals[] = {
        {"as given", good, 1234, 40},
        {"size as text", with("size", "1234"), std::nullopt, 40},
        {"size fractional", with("size", 12.5), std::nullopt, 40},
        {"rollout absent", without("rollout"), 1234, 100},
        {"rollout as text", with("rollout", "40"), 1234, 100},
        {"rollout fractional", with("rollout", 40.5), 1234, 100},
        {"rollout above", with("rollout", 250), 1234, 100},
        {"rollout below", with("rollout", -5), 1234, 0},
    };
    for (const auto& c : optionals) {
        const auto release = UpdateRelease::tryParse(c.body, "updates.example.com");
        // Stops at the first refusal, since the lines below dereference the release.
        ASSERT_TRUE(release) << c.name;
        EXPECT_EQ(release->size, c.size) << c.name;
        EXPECT_EQ(release->rollout, c.rollout) << c.name;
        EXPECT_EQ(release->version, "0.2.11");
        EXPECT_EQ(release->url, "https://updates.example.com/f/setup.exe");
    }
}

TEST(Updater, NewerReleaseInRolloutIsStagedAndTheFolderPruned) {
    Rig rig("5");
    // Left-overs of earlier runs: files go, folders stay.
    fs::create_directories(rig.downloads() / "keep");
    put(rig.downloads() / setupName("0.2.10"), "old");
    put(rig.downloads() / "stray.part", "half");
    const json manifest = rig.site.offer("0.2.11", kSetup11);
    // The text before any check. It differs from "You're up to date.", which needs a check that
    // got an answer.
    EXPECT_EQ(rig.updater->statusText(), QStringLiteral("Updates install themselves."));

    EXPECT_TRUE(rig.check());

    // An exact sequence: one notification for each step, none repeated.
    EXPECT_EQ(rig.states, (std::vector{UpdateState::Checking, UpdateState::Downloading, UpdateState::Ready}));
    EXPECT_EQ(rig.updater->state(), UpdateState::Ready);
    ASSERT_TRUE(rig.updater->release());
    EXPECT_EQ(rig.updater->release()->sha256, manifest["sha256"]);
    EXPECT_EQ(rig.updater->installerPath(), rig.staged("0.2.11"));
    EXPECT_EQ(slurp(rig.staged("0.2.11")), kSetup11);
    // Comparing the whole set proves three things at once: the old installer and the stray part
    // file are gone, the folder "keep" is still there, and the download left no temporary file
    // behind.
    EXPECT_EQ(names(rig.downloads()), (std::set<std::string>{setupName("0.2.11"), "keep"}));
    // The folder already existed, made above without any special mode, so the updater has to set
    // the mode on an existing folder too.
    EXPECT_EQ(modeOf(rig.downloads()), 0700u);
    EXPECT_TRUE(rig.updater->lastChecked().isValid());
    EXPECT_EQ(rig.updater->statusText(), QStringLiteral("Version 0.2.11 is ready. Restart to update."));

    const auto requests = rig.site.server().requests("GET", testkit::FakeUpdateSite::manifestPath);
    ASSERT_EQ(requests.size(), 1u);
    // Asks caches on the way to check with the site before answering, so that an old manifest is
    // not served in place of a new one.
    EXPECT_EQ(requests[0].header("Cache-Control"), "no-cache");
    EXPECT_EQ(rig.site.fileRequests(testkit::FakeUpdateSite::installerPath("0.2.11")), 1u);
}

// A bucket is taken when it is strictly below the percentage: 29 < 30 is in, 30 < 30 is out. So
// rollout 0 reaches nobody, rollout 1 reaches only bucket 0, and rollout 100 reaches the last
// bucket, 99.
TEST(Updater, RolloutTakesBucketsBelowItsPercentage) {
    struct Case {
        const char* bucket;
        json rollout;  // null: not in the manifest
        bool taken;
    };
    const Case cases[] = {
        {"29", 30, true}, {"30", 30, false},  {"0", 0, false},     {"0", 1, true},
        {"99", 100, true}, {"99", json(), true}, {"99", 250, true}, {"0", -5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("bucket ") + c.bucket + ", rollout " + c.rollout.dump());
        Rig rig(c.bucket);
        json manifest = rig.site.offer("0.2.11", kSetup11);
        if (c.rollout.is_null()) {
            manifest.erase("rollout");
        } else {
            manifest["rollout"] = c.rollout;
        }
        // offer() has already published its own manifest and returned a copy, so an edited copy
        // has no effect until it is set again.
        rig.site.setManifest(manifest);

        EXPECT_EQ(rig.check(), c.taken);
        EXPECT_EQ(rig.updater->state(), c.taken ? UpdateState::Ready : UpdateState::Idle);
        // A client outside the rollout must not even request the installer; it decides from the
        // manifest alone.
        EXPECT_EQ(rig.site.fileRequests(testkit::FakeUpdateSite::installerPath("0.2.11")), c.taken ? 1u : 0u);
        EXPECT_EQ(fs::exists(rig.staged("0.2.11")), c.taken);
        if (!c.taken) {
            EXPECT_EQ(rig.updater->statusText(), QStringLiteral("You're up to date."));
        }
    }
}

TEST(Updater, BucketIsDrawnOnceAndKept) {
    // Only "42" has a known outcome. The absent, out-of-range and malformed values just have to
    // lead to some bucket from 0 to 99 that then stays the same.
    const std::optional<std::string> stored[] = {std::nullopt, "100", "-1", "ab", "", "7x", "42"};
    for (const auto& value : stored) {
        SCOPED_TRACE(value.value_or("(absent)"));
        Rig rig(value);
        const int bucket = rig.updater->bucket();
        EXPECT_GE(bucket, 0);
        EXPECT_LE(bucket, 99);
        if (value == "42") {
            EXPECT_EQ(bucket, 42);
        }
        // A second call must return the same number. A fresh draw on each call would move the
        // client in and out of a rollout.
        EXPECT_EQ(rig.updater->bucket(), bucket);
        // Written through to the file, as decimal text.
        const auto reopened = hub::KvStore::open(rig.settings.file());
        // Read back through a second store opened from the file, so a value kept only in the first
        // store's memory would not pass.
        EXPECT_EQ(reopened.getString(Updater::bucketKey), std::to_string(bucket));
    }
}

TEST(Updater, ManifestsThatAreNotNewerOrBreakARuleAreIgnored) {
    for (const char* name : {"same version", "older version", "two version parts", "four version parts",
                             "http address", "another host", "short digest", "array body"}) {
        SCOPED_TRACE(name);
        Rig rig;
        json manifest = rig.site.offer("0.2.11", kSetup11);
        const std::string path = testkit::FakeUpdateSite::installerPath("0.2.11");
        const std::string n = name;
        // Equal is not newer: 0.2.10 is refused while 0.2.11 is taken in the other cases, so a
        // client never installs its own version again.
        if (n == "same version") manifest["version"] = "0.2.10";
        if (n == "older version") manifest["version"] = "0.2.9";
        if (n == "two version parts") manifest["version"] = "0.3";
        if (n == "four version parts") manifest["version"] = "0.2.11.1";
        // Plain HTTP reaches the fake server as it is: taking it would show as a download.
        if (n == "http address") manifest["url"] = rig.site.server().baseUrl() + path;
        // The port is the site's own, so it is the host name that has to get this address refused.
        if (n == "another host") manifest["url"] = "https://localhost:" + std::to_string(rig.site.port()) + path;
        // Drops the first character, which leaves 63 of the 64 hexadecimal digits.
        if (n == "short digest") manifest["sha256"] = manifest["sha256"].get<std::string>().substr(1);
        if (n == "array body") manifest = json::array({manifest});
        rig.site.setManifest(manifest);

        EXPECT_FALSE(rig.check());
        // No Downloading in between: the manifest is refused before any download starts.
        EXPECT_EQ(rig.states, (std::vector{UpdateState::Checking, UpdateState::Idle}));
        EXPECT_EQ(rig.site.fileRequests(path), 0u);
        EXPECT_FALSE(rig.updater->release());
        EXPECT_TRUE(names(rig.downloads()).empty());
    }
}

// Each fault runs twice, once with nothing staged and once over a staged 0.2.11. The first must
// end idle with an empty folder, the second must keep the older release fully usable.
TEST(Updater, FailuresLeaveNoFileAndKeepAStagedInstaller) {
    const std::string path12 = testkit::FakeUpdateSite::installerPath("0.2.12");
    struct Fault {
        const char* name;
        std::function<void(testkit::FakeUpdateSite&)> apply;
    };
    const Fault faults[] = {
        {"manifest answers 500", [](auto& site) { site.setManifestReply(testkit::Reply::json(500, {{"m", "x"}})); }},
        {"manifest is not JSON",
         [](auto& site) { site.setManifestReply(testkit::Reply::text(200, "{\"version\": ", "application/json")); }},
        {"connection dropped", [](auto& site) { site.setManifestReply(testkit::Reply::drop()); }},
        {"installer missing",
         [&](auto& site) {
             site.offer("0.2.12", kSetup12);
             site.server().on("GET", ".*0\\.2\\.12.*", testkit::Reply::text(404, "gone"));
         }},
        {"wrong digest",
         [](auto& site) {
             json manifest = site.offer("0.2.12", kSetup12);
             // A well-formed digest of other text, so the manifest parses and the mismatch can
             // come to light only once the bytes are there.
             manifest["sha256"] = testkit::FakeUpdateSite::sha256("something else");
             site.setManifest(manifest);
         }},
        {"wrong size",
         [](auto& site) {
             json manifest = site.offer("0.2.12", kSetup12);
             // Announces 50017 bytes for a body of 50016. The digest is right, so the size alone
             // has to make the download fail.
             manifest["size"] = kSetup12.size() + 1;
             site.setManifest(manifest);
         }},
        {"transfer stalls",
         [&](auto& site) {
             site.offer("0.2.12", kSetup12);
             testkit::Reply stalled = testkit::Reply::text(200, kSetup12, "application/octet-stream");
             // The body stops after 1000 of its 50016 bytes while the connection stays open, so
             // only the receive time-out can end the transfer.
             stalled.stallAfterBytes = 1000;
             site.server().on("GET", ".*0\\.2\\.12.*", stalled);
         }},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        // Only the installer that stalls gets a short time-out; everything else has seconds.
        testkit::RequestFilter hangs;
        if (std::string(fault.name) == "transfer stalls") {
            // Matches the installer address of 0.2.12 only. The manifest and the 0.2.11 download
            // keep the normal time-out, so a slow machine does not fail the staging.
            hangs = [](const platform::http::Request& request) {
                return request.url().path().contains(QStringLiteral("0.2.12"));
            };
        }
        {
            Rig fresh("0", {}, hangs);
            fault.apply(fresh.site);
            EXPECT_FALSE(fresh.check());
            EXPECT_EQ(fresh.updater->state(), UpdateState::Idle);
            EXPECT_FALSE(fresh.updater->release());
            EXPECT_TRUE(names(fresh.downloads()).empty());
        }
        {
            Rig ready("0", {}, hangs);
            ready.stage11();
            // Applied only after staging, because several faults replace the manifest that stage11
            // needs.
            fault.apply(ready.site);
            // True although this check failed: the staged 0.2.11 can still be installed.
            EXPECT_TRUE(ready.check());
            EXPECT_EQ(ready.updater->state(), UpdateState::Ready);
            ASSERT_TRUE(ready.updater->release());
            EXPECT_EQ(ready.updater->release()->version, "0.2.11");
            EXPECT_EQ(ready.updater->installerPath(), ready.staged("0.2.11"));
            EXPECT_EQ(slurp(ready.staged("0.2.11")), kSetup11);
            // Also shows that no partial file of 0.2.12 remains.
            EXPECT_EQ(names(ready.downloads()), (std::set<std::string>{setupName("0.2.11")}));
            // Never "checking" while ready; a download that was tried ends back at ready.
            for (auto state : ready.states) EXPECT_NE(state, UpdateState::Checking);
            EXPECT_TRUE(ready.states.empty() || ready.states.back() == UpdateState::Ready);
        }
    }
}

TEST(Updater, ChecksWhileReady) {
    {
        SCOPED_TRACE("same release again");
        Rig rig;
        rig.stage11();
        EXPECT_TRUE(rig.check());
        // Still one request after two checks: the staged file is kept and not fetched again.
        EXPECT_EQ(rig.site.fileRequests(testkit::FakeUpdateSite::installerPath("0.2.11")), 1u);
        for (auto state : rig.states) EXPECT_EQ(state, UpdateState::Ready);
        EXPECT_EQ(slurp(rig.staged("0.2.11")), kSetup11);
    }
    {
        SCOPED_TRACE("a newer release replaces it");
        Rig rig;
        rig.stage11();
        rig.site.offer("0.2.12", kSetup12);
        EXPECT_TRUE(rig.check());
        // Starts with Downloading: a check made while an installer is ready does not announce
        // Checking.
        EXPECT_EQ(rig.states, (std::vector{UpdateState::Downloading, UpdateState::Ready}));
        EXPECT_EQ(rig.updater->release()->version, "0.2.12");
        EXPECT_EQ(names(rig.downloads()), (std::set<std::string>{setupName("0.2.12")}));
    }
    for (const char* name : {"nothing newer", "out of the rollout"}) {
        SCOPED_TRACE(name);
        Rig rig("50");
        rig.stage11();
        json manifest = rig.site.offer("0.2.11", kSetup11);
        if (std::string(name) == "nothing newer") {
            manifest["version"] = "0.2.10";
        } else {
            // Bucket 50 was inside the rollout when it was staged. With the percentage at 50 it
            // falls out, because 50 < 50 is false.
            manifest["rollout"] = 50;
        }
        rig.site.setManifest(manifest);
        // Unlike a failed check, a valid answer that no longer offers the release withdraws it:
        // the state goes to idle, the release is forgotten and the file is deleted.
        EXPECT_FALSE(rig.check());
        EXPECT_EQ(rig.states, (std::vector{UpdateState::Idle}));
        EXPECT_FALSE(rig.updater->release());
        EXPECT_FALSE(rig.updater->installerPath());
        EXPECT_FALSE(fs::exists(rig.staged("0.2.11")));
    }
}

// Each case puts something at the staged path before the first check. It saves the download only
// if it is a regular file with the announced digest; otherwise it is replaced by a fresh download.
TEST(Updater, PresentInstallerIsUsedOnlyWhenItIsAPlainFileWithTheRightDigest) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& target, const fs::path& elsewhere)> plant;
        bool downloads;
    };
    const Case cases[] = {
        {"right bytes", [](auto& target, auto&) { put(target, kSetup11); }, false},
        {"wrong bytes", [](auto& target, auto&) { put(target, "tampered"); }, true},
        {"link to the right bytes",
         [](auto& target, auto& elsewhere) {
             put(elsewhere, kSetup11);
             fs::create_symlink(elsewhere, target);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.site.offer("0.2.11", kSetup11);
        // The folder has to exist before anything can be planted in it, and it must be one that
        // the updater accepts.
        hub::ensurePrivateFolder(rig.downloads());
        const fs::path elsewhere = fs::path(rig.dir.path()) / "elsewhere.exe";
        c.plant(rig.staged("0.2.11"), elsewhere);

        EXPECT_TRUE(rig.check());
        EXPECT_EQ(rig.site.fileRequests(testkit::FakeUpdateSite::installerPath("0.2.11")), c.downloads ? 1u : 0u);
        // symlink_status does not follow links, so a link left in place would show up here even
        // though its target is a regular file with the right bytes.
        EXPECT_EQ(fs::symlink_status(rig.staged("0.2.11")).type(), fs::file_type::regular);
        EXPECT_EQ(slurp(rig.staged("0.2.11")), kSetup11);
        // Only the link case creates this file. Replacing the link must leave the bytes of its
        // target as they were.
        if (fs::exists(elsewhere)) {
            EXPECT_EQ(slurp(elsewhere), kSetup11);
        }
    }
}

TEST(Updater, TwoChecksAtOnceDownloadOnce) {
    Rig rig;
    rig.site.offer("0.2.11", kSetup11);
    auto first = rig.updater->check();  // runs until it waits for the manifest
    auto second = rig.updater->check();
    // Finished before the first one is waited for, so a second check neither queues behind the
    // first nor starts its own request.
    EXPECT_FALSE(testkit::runTask(std::move(second)));  // answered at once: nothing is ready yet
    EXPECT_TRUE(testkit::runTask(std::move(first)));
    EXPECT_EQ(rig.site.manifestRequests(), 1u);
    EXPECT_EQ(rig.site.fileRequests(testkit::FakeUpdateSite::installerPath("0.2.11")), 1u);

    // Once the first is done, the next check runs again.
    EXPECT_TRUE(rig.check());
    EXPECT_EQ(rig.site.manifestRequests(), 2u);
}

TEST(Updater, TimersUseTheInjectedIntervals) {
    {
        SCOPED_TRACE("first check after the first delay");
        hub::UpdaterOptions options;
        options.firstDelay = 1ms;
        Rig rig("0", options);
        rig.updater->start();
        // Exactly one request, since only the first delay is shortened here and the interval keeps
        // its default.
        EXPECT_TRUE(testkit::waitUntil([&] { return rig.site.manifestRequests() == 1; }));
        EXPECT_TRUE(testkit::waitUntil([&] { return rig.updater->state() == UpdateState::Idle; }));
    }
    {
        SCOPED_TRACE("the interval counts from start, not from the first check");
        hub::UpdaterOptions options;
        options.interval = 20ms;
        Rig rig("0", options);
        rig.updater->start();
        // Only the interval is shortened and the first delay keeps its default, so these requests
        // must come from the interval timer. The test asks for at least 2 because more may arrive
        // between two looks at the counter.
        EXPECT_TRUE(testkit::waitUntil([&] { return rig.site.manifestRequests() >= 2; }));
        rig.updater->stop();
        // A check already under way may still finish after stop(). Waiting for idle first keeps
        // its request out of the count taken next.
        EXPECT_TRUE(testkit::waitUntil([&] { return rig.updater->state() == UpdateState::Idle; }));
        const auto seen = rig.site.manifestRequests();
        // The wait is expected to run out: 150 ms is more than seven intervals of 20 ms, so a
        // timer still running would be noticed.
        EXPECT_FALSE(testkit::waitUntil([&] { return rig.site.manifestRequests() > seen; }, 150ms));
    }
    {
        SCOPED_TRACE("dispose stops the timers and the notifications");
        hub::UpdaterOptions options;
        options.firstDelay = 1ms;
        options.interval = 20ms;
        Rig rig("0", options);
        rig.updater->start();
        rig.updater->dispose();
        EXPECT_FALSE(testkit::waitUntil([&] { return rig.site.manifestRequests() > 0; }, 150ms));
        rig.site.offer("0.2.11", kSetup11);
        // A check called directly still works after dispose and stages the release. Only the
        // timers and the changed notifications are gone, which is why states stays empty.
        EXPECT_TRUE(rig.check());
        EXPECT_TRUE(rig.states.empty());
    }
}

TEST(DownloadFolder, IsPrivateToTheUser) {
    testkit::TempDir dir;
    const fs::path root = dir.path();

    const fs::path fresh = root / "a" / "b" / "update";
    // The parents "a" and "b" do not exist yet either, so the call has to create the whole chain.
    hub::ensurePrivateFolder(fresh);
    EXPECT_EQ(modeOf(fresh), 0700u);
    hub::ensurePrivateFolder(fresh);  // an existing own folder is fine

    const fs::path loose = root / "loose";
    fs::create_directory(loose);
    // Set with chmod because the mode given at creation is cut down by the umask. A folder of
    // one's own that is too open gets tightened, not refused.
    ASSERT_EQ(::chmod(loose.c_str(), 0777), 0);
    hub::ensurePrivateFolder(loose);
    EXPECT_EQ(modeOf(loose), 0700u);

    const fs::path real = root / "real";
    fs::create_directory(real);
    ::chmod(real.c_str(), 0700);
    fs::create_directory_symlink(real, root / "link");
    // The target is itself a private folder of the same user, so the link alone is the reason for
    // the refusal.
    EXPECT_THROW(hub::ensurePrivateFolder(root / "link"), hub::UnsafeFolderError);

    put(root / "file", "x");
    EXPECT_THROW(hub::ensurePrivateFolder(root / "file"), hub::UnsafeFolderError);

    // Files in it are created only where nothing exists, not through a link.
    hub::createExclusive(fresh / "new.part");
    // Only the group and other bits are checked; what the owner may do is left open.
    EXPECT_EQ(modeOf(fresh / "new.part") & 077, 0u);
    EXPECT_THROW(hub::createExclusive(fresh / "new.part"), std::runtime_error);
    fs::create_symlink(root / "file", fresh / "linked.part");
    // A dangling link looks like a free name to a check that follows links, and creating through
    // it would make the file at its target. The last check on "nowhere" shows that this did not
    // happen.
    fs::create_symlink(root / "nowhere", fresh / "dangling.part");
    EXPECT_THROW(hub::createExclusive(fresh / "linked.part"), std::runtime_error);
    EXPECT_THROW(hub::createExclusive(fresh / "dangling.part"), std::runtime_error);
    EXPECT_EQ(slurp(root / "file"), "x");
    EXPECT_FALSE(fs::exists(root / "nowhere"));

    const fs::path foreign = root / "foreign";
    fs::create_directory(foreign);
    ::chmod(foreign.c_str(), 0700);
    // Giving a folder away normally takes special rights. GTEST_SKIP leaves the test at once, so
    // this part has to stay last or the checks above would be skipped too.
    if (::chown(foreign.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a folder to another user here";
    EXPECT_THROW(hub::ensurePrivateFolder(foreign), hub::UnsafeFolderError);
}

TEST(Updater, RefusesAnUnsafeDownloadFolderAndPlantedLinks) {
    {
        SCOPED_TRACE("download folder is a link");
        Rig rig;
        const fs::path real = fs::path(rig.dir.path()) / "real";
        fs::create_directory(real);
        ::chmod(real.c_str(), 0700);
        fs::create_directory_symlink(real, rig.downloads());
        rig.site.offer("0.2.11", kSetup11);
        EXPECT_FALSE(rig.check());
        EXPECT_EQ(rig.updater->state(), UpdateState::Idle);
        // The folder is refused before the installer is requested, and the folder behind the link
        // stays empty.
        EXPECT_EQ(rig.site.fileRequests(testkit::FakeUpdateSite::installerPath("0.2.11")), 0u);
        EXPECT_TRUE(names(real).empty());
    }
    {
        SCOPED_TRACE("planted .part link");
        Rig rig;
        hub::ensurePrivateFolder(rig.downloads());
        const fs::path victim = fs::path(rig.dir.path()) / "victim";
        put(victim, "keep me");
        fs::path part = rig.staged("0.2.11");
        // Appends to the file name without a separator, which gives a path ending in
        // "-x64.exe.part" beside the installer.
        part += ".part";
        fs::create_symlink(victim, part);
        rig.site.offer("0.2.11", kSetup11);
        // Unlike a linked folder, a link at this name does not stop the update: the release is
        // staged and the file behind the link keeps its content.
        EXPECT_TRUE(rig.check());
        EXPECT_EQ(slurp(victim), "keep me");
        EXPECT_EQ(slurp(rig.staged("0.2.11")), kSetup11);
    }
}

TEST(Updater, InstallAndRestartHandsTheCheckedOpenFileToTheLaunchStep) {
    Rig rig;
    EXPECT_FALSE(rig.updater->installAndRestart());  // nothing staged
    rig.stage11();

    EXPECT_TRUE(rig.updater->installAndRestart());
    ASSERT_EQ(rig.launches.size(), 1u);
    EXPECT_EQ(rig.launches[0].path, rig.staged("0.2.11"));
    EXPECT_EQ(rig.launches[0].bytes, kSetup11);
    struct stat info {};
    ASSERT_EQ(::stat(rig.staged("0.2.11").c_str(), &info), 0);
    // The same inode as the file at the staged path, so the launch step got that very file and not
    // a copy with equal bytes.
    EXPECT_EQ(rig.launches[0].inode, info.st_ino);
    EXPECT_EQ(rig.updater->state(), UpdateState::Ready);

    // A failing launch step reaches the caller; the staged installer stays.
    rig.updater = std::make_unique<Updater>(
        rig.downloads(), rig.settings, hub::UpdaterOptions{rig.site.siteUrl()},
        [](InstallerFile&) { throw std::runtime_error("cannot start"); }, rig.site.transport());
    // The new updater runs its own check over the folder in which the first one left the
    // installer.
    ASSERT_TRUE(rig.check());
    EXPECT_THROW(rig.updater->installAndRestart(), std::runtime_error);
    EXPECT_EQ(rig.updater->state(), UpdateState::Ready);
    EXPECT_TRUE(fs::exists(rig.staged("0.2.11")));
}

// The installer is checked again right before launch. Whatever is wrong with it, the call returns
// false without throwing, the launch step is not reached, and the updater falls back to idle so
// that a later check can fetch the file afresh.
TEST(Updater, InstallAndRestartDropsADamagedInstaller) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& staged, const fs::path& elsewhere)> damage;
    };
    const Case cases[] = {
        {"altered", [](auto& staged, auto&) { put(staged, kSetup11 + "!"); }},
        {"deleted", [](auto& staged, auto&) { fs::remove(staged); }},
        {"replaced by a link to a good copy",
         [](auto& staged, auto& elsewhere) {
             put(elsewhere, kSetup11);
             // Removed first because create_symlink fails when the name is taken. The copy behind
             // the link has the right bytes, so the refusal is about the link and not the content.
             fs::remove(staged);
             fs::create_symlink(elsewhere, staged);
         }},
        {"open to other users", [](auto& staged, auto&) { ::chmod(staged.c_str(), 0777); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.stage11();
        c.damage(rig.staged("0.2.11"), fs::path(rig.dir.path()) / "elsewhere.exe");

        EXPECT_FALSE(rig.updater->installAndRestart());
        EXPECT_TRUE(rig.launches.empty());
        EXPECT_EQ(rig.updater->state(), UpdateState::Idle);
        EXPECT_EQ(rig.states, (std::vector{UpdateState::Idle}));
        EXPECT_FALSE(rig.updater->release());
        // Looks at the entry itself, so a leftover link would count as existing whatever it points
        // to.
        EXPECT_FALSE(fs::exists(fs::symlink_status(rig.staged("0.2.11"))));
    }
}

TEST(InstallerFile, RefusesWhatIsNotTheUsersOwnPlainFile) {
    testkit::TempDir dir;
    const fs::path root = dir.path();
    put(root / "good", "MZ");
    ::chmod((root / "good").c_str(), 0700);
    // The control case: the same content in a private file opens, so the refusals below come from
    // the kind of file or its mode.
    EXPECT_NO_THROW(InstallerFile::open(root / "good"));

    fs::create_symlink(root / "good", root / "link");
    put(root / "shared", "MZ");
    ::chmod((root / "shared").c_str(), 0620);
    // Opening a FIFO for reading normally blocks until a writer appears, so the refusal must also
    // come without hanging.
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    fs::create_directory(root / "folder");
    for (const char* name : {"link", "shared", "fifo", "folder", "missing"}) {
        EXPECT_THROW(InstallerFile::open(root / name), std::runtime_error) << name;
    }

    put(root / "foreign", "MZ");
    // Stays at the end because the skip leaves the whole test when the owner cannot be changed.
    if (::chown((root / "foreign").c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a file to another user here";
    EXPECT_THROW(InstallerFile::open(root / "foreign"), std::runtime_error);
}

TEST(InstallerFile, StartsTheOpenFileEvenWhenItsPathWasSwapped) {
    testkit::TempDir dir;
    const fs::path root = dir.path();
    const fs::path out = root / "out.txt";
    const fs::path installer = root / "setup";
    // The script records its own marker and its arguments, so the output tells which of the two
    // files ran and whether "/S" was passed on.
    put(installer, "#!/bin/sh\necho \"checked $*\" > '" + out.string() + "'\n");
    ::chmod(installer.c_str(), 0700);

    auto file = InstallerFile::open(installer);
    // Someone swaps the file at the path after the check.
    const fs::path other = root / "other";
    put(other, "#!/bin/sh\necho \"swapped $*\" > '" + out.string() + "'\n");
    ::chmod(other.c_str(), 0700);
    // The rename puts a different file at the path, while the descriptor opened earlier still
    // refers to the first one. A start by path would write "swapped /S".
    fs::rename(other, installer);

    file->start({"/S"});
    // The script runs as a separate process, so its output appears some time after start() returns
    // and has to be waited for.
    EXPECT_TRUE(testkit::waitUntil([&] { return slurp(out) == "checked /S\n"; })) << slurp(out);

    // Something that is no program fails to start, and says so.
    const fs::path junk = root / "junk.exe";
    put(junk, "MZ\x90 not a program here");
    ::chmod(junk.c_str(), 0700);
    // The failed start has to reach the caller as an exception; otherwise the caller would take
    // the installer for running.
    EXPECT_THROW(InstallerFile::open(junk)->start({"/S"}), std::system_error);
}

// A hostile update site: the download stops as soon as it passes the announced size, and
// neither that nor an unreadable manifest reads as "up to date".
TEST(UpdaterHostile, ADownloadPastItsSizeStopsAndIsNotUpToDate) {
    Rig rig;
    const std::string url = rig.site.siteUrl() + testkit::FakeUpdateSite::installerPath("0.2.11");
    // The digest is well formed and the size is 1000, so the manifest is accepted and the download
    // really starts.
    rig.site.setManifest({{"version", "0.2.11"}, {"url", url}, {"sha256", std::string(64, 'a')}, {"size", 1000}});
    rig.site.server().on("GET", testkit::FakeUpdateSite::installerPath("0.2.11"),
                         testkit::HostileServer::endless());
    EXPECT_FALSE(rig.check());
    EXPECT_EQ(rig.updater->state(), UpdateState::Idle);
    // The check returns false here as it does when nothing is newer, so only the text tells the
    // two apart. It must stay at the neutral wording.
    EXPECT_EQ(rig.updater->statusText(), QStringLiteral("Updates install themselves."));
    EXPECT_TRUE(names(rig.downloads()).empty());
    // The bound is the announced 1000 bytes plus 32 MiB, 33555432 in all. The margin allows for
    // data the server has already sent on when the client stops reading.
    EXPECT_LT(rig.site.server().streamedBytes(), 1000u + (32u << 20));

    // A later check that finds nothing newer may say so.
    rig.site.setManifest({{"version", "0.2.10"}, {"url", url}, {"sha256", std::string(64, 'a')}});
    EXPECT_FALSE(rig.check());
    EXPECT_EQ(rig.updater->statusText(), QStringLiteral("You're up to date."));
}

TEST(UpdaterHostile, ADeepManifestIsAFailedCheck) {
    Rig rig;
    // The reply has status 200 and is nested deeply. It has to end as an ordinary failed check,
    // with the state idle and the neutral text, and not as "up to date".
    rig.site.setManifestReply(testkit::HostileServer::json(200, testkit::HostileServer::deepObject("version")));
    EXPECT_FALSE(rig.check());
    EXPECT_EQ(rig.updater->state(), UpdateState::Idle);
    EXPECT_EQ(rig.updater->statusText(), QStringLiteral("Updates install themselves."));
}
