// The texts of the settings, help and what's-new pages, worked out without a window.
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <date/tz.h>
#include <gtest/gtest.h>

#include "hub/focus/focus_controller.h"
#include "hub/src/config/hub_config.h"
#include "hub/src/ui/help_pages.h"
#include "hub/src/ui/home_texts.h"
#include "hub/src/ui/settings_texts.h"
#include "hub/src/ui/whats_new.h"
#include "platform/sql/date_time.h"

namespace {

using hub::AppSyncState;
using hub::SyncStatus;
using namespace std::chrono_literals;

// Local time is New York's for these tests.
class PinnedZone : public ::testing::Test {
protected:
    // The zone is state shared by the whole test process. TearDown passes nullptr so that New York
    // does not stay set for tests that run later.
    void SetUp() override { platform::sql::setLocalZone(date::locate_zone("America/New_York")); }
    void TearDown() override { platform::sql::setLocalZone(nullptr); }
};

using SyncDetail = PinnedZone;

// Fills just the three fields the detail text is tested on. The other fields keep their defaults,
// so a case can't pass because of a pending count or a rejected change.
AppSyncState st(SyncStatus status, std::optional<platform::sql::DateTime> lastSyncedAt,
                std::optional<std::string> message = std::nullopt) {
    AppSyncState state;
    state.status = status;
    state.lastSyncedAt = lastSyncedAt;
    state.message = std::move(message);
    return state;
}

TEST_F(SyncDetail, ReadsTheStatusAndTheLastSyncInLocalTime) {
    // 2026-12-14 20:05 UTC is 3:05 PM in New York.
    const auto at = platform::sql::DateTime::utc(date::sys_days(date::year{2026} / 12 / 14) + 20h + 5min);
    // March 2 is still before daylight saving time starts, so the offset is five hours as in
    // December: 14:09 UTC minus 5 is 9:09 AM. The single-digit day and hour are expected without a
    // leading zero.
    const auto morning = platform::sql::DateTime::utc(date::sys_days(date::year{2026} / 3 / 2) + 14h + 9min);
    // Each status treats the time in its own way. Idle and needsSignIn show it, offline puts it
    // after a prefix, and syncing and error leave it out. An error with a message shows that
    // message instead of "Sync failed".
    const struct {
        AppSyncState state;
        std::string expected;
    } cases[] = {
        {st(SyncStatus::idle, std::nullopt), "Not synced yet"},
        {st(SyncStatus::idle, at), "Synced Dec 14 3:05 PM"},
        {st(SyncStatus::idle, morning), "Synced Mar 2 9:09 AM"},
        {st(SyncStatus::needsSignIn, at), "Synced Dec 14 3:05 PM"},
        {st(SyncStatus::syncing, at), "Syncing…"},
        {st(SyncStatus::offline, std::nullopt), "Offline · Not synced yet"},
        {st(SyncStatus::offline, at), "Offline · Synced Dec 14 3:05 PM"},
        {st(SyncStatus::error, at), "Sync failed"},
        {st(SyncStatus::error, at, "The server is down."), "The server is down."},
    };
    for (const auto& c : cases) EXPECT_EQ(hub::_syncDetail(c.state), c.expected);
}

// The account is added just in service mode. A missing account and an empty one must read the
// same, or the line would end in a dangling separator. While checking the text is empty, even with
// an account at hand.
TEST(SettingsTexts, FocusDetailFollowsTheControllersMode) {
    using focus::FocusMode;
    EXPECT_EQ(hub::focusDetail(FocusMode::checking, "ana@example.com"), "");
    EXPECT_EQ(hub::focusDetail(FocusMode::service, std::nullopt), "Zavrik Focus on this PC");
    EXPECT_EQ(hub::focusDetail(FocusMode::service, ""), "Zavrik Focus on this PC");
    EXPECT_EQ(hub::focusDetail(FocusMode::service, "ana@example.com"), "Zavrik Focus on this PC · ana@example.com");
    EXPECT_EQ(hub::focusDetail(FocusMode::cloud, "ana@example.com"), "Zavrik Focus is not installed on this PC");
}

TEST(SettingsTexts, PendingLineCountsWithTheSingularOnlyForOne) {
    EXPECT_EQ(hub::pendingLine(0), "Everything on this PC is synced.");
    EXPECT_EQ(hub::pendingLine(1), "1 change waiting to sync.");
    EXPECT_EQ(hub::pendingLine(3), "3 changes waiting to sync.");
}

// Inside each app the order of its rejected list is kept: "Trip" before "Call", then the budget's
// "Cash". Each line gets the same prefix.
TEST(SettingsTexts, RejectedChangesOfNotesComeBeforeThoseOfBudget) {
    AppSyncState notes;
    notes.rejected = {"note \"Trip\": title too long", "task \"Call\": list missing"};
    AppSyncState budget;
    budget.rejected = {"folio \"Cash\": name taken"};
    EXPECT_EQ(hub::rejectedLines(notes, budget),
              (std::vector<std::string>{"Couldn't save: note \"Trip\": title too long",
                                        "Couldn't save: task \"Call\": list missing",
                                        "Couldn't save: folio \"Cash\": name taken"}));
    EXPECT_TRUE(hub::rejectedLines({}, {}).empty());
}

// With nothing waiting the paragraph tells what is removed and what comes back. With a count above
// zero a warning takes its place, and both verbs follow the number: "hasn't ... is" for 1,
// "haven't ... are" for 2.
TEST(SettingsTexts, SignOutWarnsOnlyWhileChangesWait) {
    EXPECT_EQ(hub::signOutFirstParagraph(0),
              "Your notes and budget are removed from this PC. Everything stays in your account and comes back when "
              "you sign in again.");
    EXPECT_EQ(hub::signOutFirstParagraph(1), "1 change on this PC hasn't synced yet and is lost if you sign out now.");
    EXPECT_EQ(hub::signOutFirstParagraph(2),
              "2 changes on this PC haven't synced yet and are lost if you sign out now.");
}

TEST(HomeSyncLine, TheFirstRuleThatHoldsDecides) {
    using S = SyncStatus;
    // The rows set rules against each other: a running sync beats offline, offline beats an error
    // or 4 pending changes, and an error beats 2 pending changes. The count shows when both apps
    // are idle, nothing runs and something is pending, as in the last row.
    const struct {
        S notes;
        S budget;
        bool syncing;
        std::int64_t pending;
        hub::SyncLine expected;
    } cases[] = {
        {S::offline, S::idle, true, 0, {"Syncing…", "primary"}},
        {S::idle, S::offline, false, 4, {"Offline: changes are kept on this PC", "warning"}},
        {S::error, S::offline, false, 0, {"Offline: changes are kept on this PC", "warning"}},
        {S::needsSignIn, S::idle, false, 0, {"Sync needs attention", "destructive"}},
        {S::idle, S::error, false, 2, {"Sync needs attention", "destructive"}},
        {S::idle, S::idle, false, 0, {"Up to date", "success"}},
        {S::idle, S::idle, false, 3, {"3 to sync", "warning"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hub::syncLine(c.notes, c.budget, c.syncing, c.pending).text, c.expected.text);
        // The colour check prints the expected text, since several rows share a colour and the
        // colour alone would not tell which row failed.
        EXPECT_EQ(hub::syncLine(c.notes, c.budget, c.syncing, c.pending).colour, c.expected.colour) << c.expected.text;
    }
}

TEST(WhatsNew, VersionsCompareByNumberOverThreeParts) {
    // Parts compare as numbers, so 0.2.10 is above 0.2.9 although it sorts below it as text. A
    // part that is absent or not a number counts as 0, which makes "0.2" equal "0.2.0" and "0.x.3"
    // equal "0.0.3". A fourth part is ignored.
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"0.2.10", "0.2.9", 1},  {"0.2.9", "0.2.10", -1}, {"0.2.10", "0.2.10", 0}, {"0.2", "0.2.0", 0},
        {"1", "0.9.9", 1},       {"0.2.10.5", "0.2.10", 0}, {"abc", "0.0.0", 0},   {"", "0.0.1", -1},
        {"0.x.3", "0.0.3", 0},   {"0.2.1", "0.10.0", -1},
    };
    for (const auto& c : cases) {
        const int result = hub::_cmp(c.a, c.b);
        // Reduces the result to its sign, as the size of a nonzero result is not part of the
        // contract: 7 gives 1 - 0 = 1, and -7 gives 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " against " << c.b;
    }
}

// Keeps the order of the features, so comparing the result with a list checks the order as well as
// the choice.
std::vector<std::string> ids(const std::vector<hub::Feature>& features) {
    std::vector<std::string> out;
    for (const auto& feature : features) out.emplace_back(feature.id);
    return out;
}

TEST(WhatsNew, UnseenNotesBySeenVersion) {
    // No case expects more than these six, however old the seen version is. The first three are
    // also the whole answer for a reader who last saw 0.2.7.
    const std::vector<std::string> newestSix{"householdChoice", "splitClear", "splitExisting",
                                             "yourMoney",       "inviteEmails", "sharedJustMe"};
    const struct {
        std::optional<std::string> seen;
        bool radar;
        std::vector<std::string> expected;
    } cases[] = {
        {std::nullopt, false, newestSix},
        {std::nullopt, true, newestSix},
        {"0.2.10", false, {}},
        {"0.2.11", true, {}},
        {"0.2.7", false, {"householdChoice", "splitClear", "splitExisting"}},
        {"0.2.4", false, newestSix},
        {"0.2.1", true, newestSix},
        {"0.1.0", false, newestSix},
        {"letters", false, newestSix},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ids(hub::unseenFeatures(c.seen, c.radar)), c.expected) << c.seen.value_or("(none)");
    }
}

TEST(WhatsNew, NotesNotForTheDesktopOrForRadarAloneStayHidden) {
    // The seen versions run from before the first note to just below the newest ones, because a
    // different set of notes may come up for each. The radar note is checked only with Radar off.
    for (const auto* seen : {"0.0.0", "0.1.0", "0.2.1", "0.2.3", "0.2.9"}) {
        for (bool radar : {false, true}) {
            const auto shown = ids(hub::unseenFeatures(seen, radar));
            EXPECT_EQ(std::count(shown.begin(), shown.end(), "zavrikIdAccount"), 0) << seen;
            EXPECT_EQ(std::count(shown.begin(), shown.end(), "updates"), 0) << seen;
            if (!radar) {
                EXPECT_EQ(std::count(shown.begin(), shown.end(), "radar"), 0) << seen;
            }
        }
    }
}

TEST(WhatsNew, TheListHoldsTwentyThreeNotesNewestFirst) {
    const auto& all = hub::features();
    // The size is asserted before front() and back(), which must not be called on an empty list.
    ASSERT_EQ(all.size(), 23u);
    EXPECT_EQ(all.front().id, "householdChoice");
    EXPECT_EQ(all.back().id, "offline");
    // Neighbours may carry the same version, so the check is "not newer than the one before". It
    // starts at 1 because each note is compared with its predecessor.
    for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LE(hub::_cmp(all[i].version, all[i - 1].version), 0);
}

// Fixed addresses for the tests that look at slugs, titles and paragraph counts. The test of the
// configured addresses derives its own from a HubConfig.
const hub::HelpAddresses kAddresses{"https://focus.example/download", "https://focus.example/dashboard",
                                    "https://budget.example/account/delete"};

TEST(HelpPages, TheRadarPageIsOfferedOnlyWhileRadarIsVisible) {
    const auto without = hub::helpPagesFor(false, kAddresses);
    const auto with = hub::helpPagesFor(true, kAddresses);
    ASSERT_EQ(without.size(), 15u);
    ASSERT_EQ(with.size(), 16u);
    EXPECT_EQ(with.back().slug, "radar");
    EXPECT_EQ(with.back().title, "Zavrik Radar");
    EXPECT_EQ(with.front().slug, "home");
    for (const auto& page : without) EXPECT_NE(page.slug, "radar");
    // Pins the order of the pages and the number of paragraphs in each. Adding, moving or
    // splitting a page means changing this table and the sizes asserted above.
    const std::vector<std::pair<std::string, std::size_t>> paragraphs{
        {"home", 4},    {"full-apps", 8}, {"friends-split", 9}, {"household-paid-by", 5}, {"shared-just-me", 4},
        {"your-money", 5}, {"sign-in", 5}, {"updates", 4},     {"offline", 3},           {"notes", 3},
        {"tasks", 3},   {"budget", 4},    {"focus", 4},         {"focus-app", 6},         {"focus-install", 3},
        {"radar", 5}};
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(with.size(), paragraphs.size());
    for (std::size_t i = 0; i < with.size(); ++i) {
        EXPECT_EQ(with[i].slug, paragraphs[i].first);
        EXPECT_EQ(with[i].paragraphs.size(), paragraphs[i].second) << with[i].slug;
    }
}

TEST(HelpPages, EveryPageWhatsNewLinksToExists) {
    std::set<std::string> slugs;
    // Taken with Radar visible, so that a note may link to Radar's page too.
    for (const auto& page : hub::helpPagesFor(true, kAddresses)) slugs.insert(page.slug);
    for (const auto& feature : hub::features()) {
        // A std::set with the default comparator looks up by its own key type, hence the
        // std::string made from the slug.
        EXPECT_TRUE(slugs.contains(std::string(feature.helpSlug))) << feature.id << " links to " << feature.helpSlug;
    }
}

TEST(HelpPages, PagesNameTheConfiguredWebPages) {
    // The budget address ends in a slash and the others do not. The expected addresses below have
    // a single slash before the path either way, and the port 8443 is kept.
    const hub::HubConfig config({"http://notes.test", "http://budget.test:8443/", "http://focus.test", "http://radar.test",
                                 "http://id.test", "http://update.test"},
                                hub::HubConfig::kDefaultFocusPipe, std::nullopt);
    const auto addresses = hub::HelpAddresses::of(config);
    EXPECT_EQ(addresses.focusDownload, "http://focus.test/download");
    EXPECT_EQ(addresses.focusDashboard, "http://focus.test/dashboard");
    EXPECT_EQ(addresses.budgetAccountDelete, "http://budget.test:8443/account/delete");
    const auto pages = hub::helpPagesFor(false, addresses);
    // Returns a copy that lives until the end of the statement using it, long enough to read its
    // paragraphs. Pass just slugs that are in pages, because the search result is dereferenced
    // directly.
    const auto page = [&](const std::string& slug) {
        return *std::find_if(pages.begin(), pages.end(), [&](const hub::HelpPage& p) { return p.slug == slug; });
    };
    EXPECT_EQ(page("focus-install").paragraphs.front(),
              "To block websites, install Zavrik Focus from http://focus.test/download. Zavrik finds it on its own.");
    EXPECT_NE(page("full-apps").paragraphs.back().find("http://budget.test:8443/account/delete"), std::string::npos);
    EXPECT_NE(page("focus-app").paragraphs.back().find("http://focus.test/dashboard"), std::string::npos);
}

}  // namespace
