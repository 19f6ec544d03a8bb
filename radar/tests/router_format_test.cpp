// The router's table and redirects, the Needs action badge, the time texts, the card's
// meta line, the severity colours and the link opener's refusals.

#include <gtest/gtest.h>

#include "radar/app/auth_notifier.h"
#include "radar/app/link_opener.h"
#include "radar/app/radar_container.h"
#include "radar/app/radar_router.h"
#include "radar/widgets/radar_format.h"
#include "radar_test_support.h"
#include "testkit/scoped_clock.h"
#include "testkit/scoped_tz.h"
#include "testkit/temp_dir.h"

using namespace std::chrono;
using namespace radar;
using testkit::runTask;

namespace {

// Gives the router tests a fake server with one account, preferences in a temporary directory and
// an empty token store. The containers are locals of the tests and borrow these members, so they
// are gone before the fixture is.
class RouterTest : public ::testing::Test {
protected:
    RouterTest() : prefs(dir.file("prefs.json")), tokens(std::make_shared<radar_test::MemoryTokenStore>()) {
        server.setAccount("sam@example.com", "pw", {{"ulid", "01HUSER0000000000000000000"}});
    }
    // The embed configuration alone decides the mode: with it the container runs as the pane, with
    // its keys under "radar.", and without it as the standalone app. The preferences are passed as
    // a pointer and stay owned by the fixture.
    RadarContainer::Overrides overrides(bool embedded) {
        RadarContainer::Overrides o;
        o.preferences = &prefs;
        o.tokenStore = tokens;
        o.baseUrl = server.baseUrl();
        if (embedded) o.embedConfig = EmbedConfig{"radar.", [] {}, [] {}};
        return o;
    }

    testkit::FakeRadarServer server;
    // Has to stand before prefs. Members are built in this order, and prefs is given a path inside
    // this directory.
    testkit::TempDir dir;
    platform::prefs::Prefs prefs;
    std::shared_ptr<radar_test::MemoryTokenStore> tokens;
};

TEST_F(RouterTest, StandaloneRedirectsFollowTheSignInState) {
    RadarContainer container(overrides(false));
    auto& router = container.router();
    EXPECT_EQ(router.location(), "/needs-action");  // unknown: no redirect
    // The token store is empty, so restoring ends signed out, and that change alone moves the
    // router to sign-in.
    runTask(container.auth().restore());
    EXPECT_EQ(router.location(), "/login");

    // An advisory's address while signed out goes to sign-in, and sign-in goes to the list.
    EXPECT_TRUE(router.go("/item/01HITEM000000000000000000A"));
    EXPECT_EQ(router.location(), "/login");
    runTask(container.auth().login("sam@example.com", "pw"));
    EXPECT_EQ(router.location(), "/needs-action");
    // The advisory asked for while signed out is not remembered; signing in leads to the list with
    // no item selected.
    EXPECT_TRUE(router.itemUlid().empty());

    runTask(container.auth().noAccess());
    EXPECT_EQ(router.location(), "/no-access");
    // While access is refused, other addresses lead back to the same page. The way out is
    // backToSignIn().
    router.go("/watching");
    EXPECT_EQ(router.location(), "/no-access");
    container.auth().backToSignIn();
    EXPECT_EQ(router.location(), "/login");
}

TEST_F(RouterTest, EmbeddedHasNoSignInRoutesAndNeverRedirects) {
    RadarContainer container(overrides(true));
    auto& router = container.router();
    EXPECT_FALSE(router.hasRoute("/login"));
    EXPECT_FALSE(router.hasRoute("/no-access"));
    // An address with no route makes go() return false. That differs from a redirect, as in the
    // standalone test, where go() returns true although the router ends up elsewhere.
    EXPECT_FALSE(router.go("/login"));
    runTask(container.auth().restore());  // signed out
    EXPECT_EQ(router.location(), "/needs-action");
    EXPECT_TRUE(router.go("/item/01HITEM000000000000000000A"));
    EXPECT_EQ(router.itemUlid(), "01HITEM000000000000000000A");
    EXPECT_EQ(router.currentBranch(), 0);  // the tabs stay under the advisory
    router.pop();
    EXPECT_EQ(router.location(), "/needs-action");
}

TEST_F(RouterTest, BranchesKeepTheirStacksAndTheCurrentTabGoesHome) {
    RadarRouter router(true, nullptr);
    router.go("/settings");
    // The sources address is stacked on top of the settings in branch 4, which makes two entries.
    // Switching to branch 3 and back keeps both; choosing branch 4 while it is already current
    // cuts the stack to its first entry.
    router.go("/settings/sources");
    router.goBranch(3);
    EXPECT_EQ(router.location(), "/digest");
    router.goBranch(4);
    EXPECT_EQ(router.location(), "/settings/sources");
    EXPECT_EQ(router.stack(4).size(), 2u);
    router.goBranch(4);
    EXPECT_EQ(router.location(), "/settings");
    EXPECT_EQ(router.stack(4).size(), 1u);
    EXPECT_FALSE(router.go("/nowhere"));
    EXPECT_EQ(router.location(), "/settings");
}

// Without the third value the badge shows the count, with a plus when the flag is set. The third
// value, when known, replaces both: 20 with 7 reads "7", and 20 with 0 gives no badge at all.
TEST(NeedsActionBadge, FromTheTriple) {
    EXPECT_EQ(needsActionBadge(0, false, std::nullopt), std::nullopt);
    EXPECT_EQ(needsActionBadge(20, true, std::nullopt), "20+");
    EXPECT_EQ(needsActionBadge(5, false, std::nullopt), "5");
    EXPECT_EQ(needsActionBadge(20, true, 7), "7");
    EXPECT_EQ(needsActionBadge(20, true, 0), std::nullopt);
}

TEST(RelativeTime, AtEveryBorder) {
    testkit::ScopedTz tz("UTC");
    // Noon on 20 June 2024. The cases go by elapsed time, not by calendar day: 47 hours back is
    // 13:00 on the 18th and still reads "yesterday". A time two minutes ahead of now reads "just
    // now", and from seven days on the date is shown.
    const Timestamp now = Timestamp(sys_days(year_month_day(year(2024), month(6), day(20)))) + hours(12);
    const struct {
        Timestamp::duration ago;
        const char* text;
    } cases[] = {
        {-minutes(2), "just now"},
        {seconds(59), "just now"},
        {seconds(60), "1 min ago"},
        {minutes(59) + seconds(59), "59 min ago"},
        {minutes(60), "1 h ago"},
        {hours(23) + minutes(59), "23 h ago"},
        {hours(24), "yesterday"},
        {hours(47), "yesterday"},
        {hours(48), "2 days ago"},
        {days(6) + hours(23), "6 days ago"},
        {days(7), "13 Jun"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(relativeTime(now - c.ago, now), c.text) << duration_cast<seconds>(c.ago).count() << " s";
    }
    // The time on the system's one clock.
    {
        // The override for the 24-hour clock ends with this block, before the 12-hour one below
        // begins.
        testkit::ScopedClock clock(true);
        EXPECT_EQ(shortDateTime(now), "Thu 20 Jun, 12:00");
        EXPECT_EQ(shortDateTime(now + hours(9) + minutes(5)), "Thu 20 Jun, 21:05");
    }
    testkit::ScopedClock clock(false);
    EXPECT_EQ(shortDateTime(now + hours(9) + minutes(5)), "Thu 20 Jun, 9:05 PM");
}

TEST(CardMetaLine, IdsCountAndTime) {
    testkit::ScopedTz tz("UTC");
    const Timestamp now = Timestamp(sys_days(year_month_day(year(2024), month(6), day(20))));
    Item item;
    EXPECT_EQ(cardMetaLine(item, now), "");
    item.cveIds = {"CVE-1", "CVE-2"};
    EXPECT_EQ(cardMetaLine(item, now), "CVE-1 \u00B7 CVE-2");
    item.cveIds.push_back("CVE-3");
    item.firstSeenAt = now - hours(3);
    // Two ids are named and the third is counted as "+1". Ids are joined by a dot with single
    // spaces, the parts of the line by a dot with double spaces.
    EXPECT_EQ(cardMetaLine(item, now), "CVE-1 \u00B7 CVE-2  \u00B7  +1  \u00B7  3 h ago");
    // With no ids the time stands alone, with no separator in front of it.
    item.cveIds.clear();
    EXPECT_EQ(cardMetaLine(item, now), "3 h ago");
}

TEST(SeverityColors, PresetsAndLerp) {
    const auto light = SeverityColors::light();
    const auto dark = SeverityColors::dark();
    // In the light set the fyi colour is the same as the muted one, while the dark set has one of
    // its own.
    EXPECT_EQ(light.fyi, light.muted);
    EXPECT_NE(dark.fyi, dark.muted);
    EXPECT_EQ(light.of(Level::critical), QColor("#D93A33"));
    EXPECT_EQ(dark.of(ItemChange::fix), QColor("#5EC488"));
    // With nothing to blend towards, the colours stay as they are, whatever the fraction. The ends
    // 0 and 1 must give the two sets exactly.
    EXPECT_EQ(light.lerp(std::nullopt, 0.5), light);
    EXPECT_EQ(light.lerp(dark, 0.0), light);
    EXPECT_EQ(light.lerp(dark, 1.0), dark);
    // #D93A33 → #F0726A halfway: (217+240)/2, (58+114)/2, (51+106)/2, rounded.
    EXPECT_EQ(light.lerp(dark, 0.5).critical, QColor::fromRgb(229, 86, 79));
}

TEST(LinkOpener, OnlyWebLinksWithAHost) {
    const struct {
        const char* uri;
        bool opens;
    } cases[] = {
        {"https://example.com/advisory", true},
        {"http://example.com", true},
        {"HTTPS://example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"search-ms:query=x", false},
        {"/relative/link", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isOpenableLink(c.uri), c.opens) << c.uri;
    EXPECT_FALSE(openLink("file:///etc/passwd"));
}

}  // namespace

#include "radar/features/feed/feed_texts.h"

namespace {

TEST(FeedTexts, FilterStatusAndEmpty) {
    // An unknown count and a count of zero both give the plain label.
    EXPECT_EQ(newFilterLabel(std::nullopt), "New");
    EXPECT_EQ(newFilterLabel(0), "New");
    EXPECT_EQ(newFilterLabel(3), "New 3");

    testkit::ScopedTz tz("UTC");
    const Timestamp now = Timestamp(sys_days(year_month_day(year(2024), month(6), day(20))));
    FeedState state;
    EXPECT_EQ(statusLine(state, now).text, "");
    state.loading = true;
    EXPECT_EQ(statusLine(state, now).text, "Updating\u2026");
    state.loading = false;
    state.updatedAt = now - minutes(5);
    EXPECT_EQ(statusLine(state, now).text, "Last updated 5 min ago");
    // An exception without a status code stands for a lost connection. Its own message is not
    // shown; the line says offline and keeps the age of the last update.
    state.error = ApiException(std::nullopt, "ignored");
    EXPECT_EQ(statusLine(state, now).icon, "cloud-off");
    EXPECT_EQ(statusLine(state, now).text, "Offline \u00B7 last updated 5 min ago");
    // With a status code the server did answer, so its message is shown with the error icon.
    state.error = ApiException(500, "Server trouble.");
    state.updatedAt.reset();
    EXPECT_EQ(statusLine(state, now).icon, "error-circle");
    EXPECT_EQ(statusLine(state, now).text, "Server trouble.");

    EXPECT_EQ(emptyTexts(FeedList::needsAction, FeedFilter::all, std::nullopt).title, "All clear");
    EXPECT_EQ(emptyTexts(FeedList::watching, FeedFilter::all, std::nullopt).title, "Nothing to watch");
    EXPECT_EQ(emptyTexts(FeedList::resolved, FeedFilter::all, std::nullopt).text, "Fixed advisories collect here.");
    // A failed load takes precedence over the texts for an empty list. The text gives advice and
    // leaves out the server's message.
    const auto failedNew = emptyTexts(FeedList::resolved, FeedFilter::newOnly, ApiException(503, "Down for a moment."));
    EXPECT_EQ(failedNew.icon, "error-circle");
    EXPECT_EQ(failedNew.title, "Could not load");
    EXPECT_EQ(failedNew.text, "Pull down or press F5 to try again, or come back in a while.");
}

TEST(FeedTexts, FailuresAndMarkAll) {
    EXPECT_EQ(actionFailureText(ApiException(std::nullopt, "x")), "You are offline. Nothing was changed.");
    EXPECT_EQ(actionFailureText(ApiException(422, "Already resolved.")), "Already resolved.");
    // 409 and 410 both mean that the undo came too late and share one text; other codes pass on
    // the server's message.
    EXPECT_EQ(markAllUndoFailureText(ApiException(409, "Conflict")), "Too late to undo");
    EXPECT_EQ(markAllUndoFailureText(ApiException(410, "Gone", std::string("undo_expired"))), "Too late to undo");
    EXPECT_EQ(markAllUndoFailureText(ApiException(500, "Broken")), "Broken");
    EXPECT_EQ(undoFailureText("Refused."), "Could not undo. Refused.");

    EXPECT_EQ(itemsText(1), "1 item");
    EXPECT_EQ(itemsText(0), "0 items");
    EXPECT_EQ(itemsText(1234), "1,234 items");
    EXPECT_EQ(markedText(1234), "Marked 1,234 items as seen");

    // The first number is how many items would be marked, the second how many of those leave Needs
    // action.
    const auto nothing = markAllSheetTexts({0, 0});
    EXPECT_TRUE(nothing.nothing);
    EXPECT_EQ(nothing.title, "Nothing to mark");
    const auto many = markAllSheetTexts({1234, 12});
    EXPECT_EQ(many.title, "Mark 1,234 items as seen?");
    // rfind with position 0 can match at the start alone, so this tests how the text begins and
    // leaves the rest open.
    EXPECT_EQ(many.text.rfind("12 leave Needs action. You'll still get alerts", 0), 0u) << many.text;
    const auto one = markAllSheetTexts({1, 1});
    EXPECT_EQ(one.title, "Mark 1 item as seen?");
    EXPECT_EQ(one.text.rfind("1 leaves Needs action. ", 0), 0u);
    // When none would leave Needs action, that first sentence is dropped and the text begins with
    // the one about alerts.
    const auto none = markAllSheetTexts({5, 0});
    EXPECT_EQ(none.text.rfind("You'll still", 0), 0u);
}

}  // namespace
