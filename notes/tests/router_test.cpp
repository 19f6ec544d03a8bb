// The notes router: its route table embedded and alone, the sign-in redirects, and the
// tab branches with their stacks.

#include <gtest/gtest.h>

#include "notes/features/router.h"
#include "notes/features/sync_status.h"

namespace {

using notes::AuthState;
using notes::AuthStatus;
using notes::RouteMatch;
using notes::Router;

TEST(NotesRouter, RouteTable) {
    // The first argument says whether the router is embedded. The same locations are put to both
    // kinds.
    Router alone(false, nullptr);
    Router embedded(true, nullptr);
    struct Case {
        const char* location;
        std::optional<RouteMatch> alone;
        bool embedded;  // the same match embedded, else none
    };
    // Only the sign-in and register pages are missing when embedded. A parameter has to be exactly
    // one non-empty segment, so "/note/" and "/note/a/b" match nothing, while "/note" is a route
    // of its own without a parameter.
    const Case cases[] = {
        {"/login", RouteMatch{"/login", ""}, false},
        {"/register", RouteMatch{"/register", ""}, false},
        {"/notes", RouteMatch{"/notes", ""}, true},
        {"/activity", RouteMatch{"/activity", ""}, true},
        {"/note", RouteMatch{"/note", ""}, true},
        {"/note/01HXYZ", RouteMatch{"/note/:ulid", "01HXYZ"}, true},
        {"/list/L1", RouteMatch{"/list/:ulid", "L1"}, true},
        {"/help/sharing", RouteMatch{"/help/:slug", "sharing"}, true},
        {"/trash", RouteMatch{"/trash", ""}, true},
        {"/friends", RouteMatch{"/friends", ""}, true},
        {"/settings", RouteMatch{"/settings", ""}, true},
        {"/note/", std::nullopt, true},
        {"/note/a/b", std::nullopt, true},
        {"/nowhere", std::nullopt, true},
        {"", std::nullopt, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(alone.match(c.location), c.alone) << c.location;
        // The rows without a match are marked true, which changes nothing: the expected value is
        // then the alone result, which is none as well.
        EXPECT_EQ(embedded.match(c.location), c.embedded ? c.alone : std::nullopt) << c.location;
    }
}

TEST(NotesRouter, RedirectsOnlyAlone) {
    Router alone(false, nullptr);
    Router embedded(true, nullptr);
    const AuthState in{AuthStatus::signedIn, notes::AuthUser{}};
    const AuthState out{AuthStatus::signedOut, std::nullopt};
    // The default state is neither signed in nor signed out. No redirect may happen in it, or a
    // user would be sent away before the state is known.
    const AuthState unknown{};
    struct Case {
        const char* location;
        AuthState state;
        std::optional<std::string> to;
    };
    // Signed out, other pages lead to "/login", but "/login" and "/register" stay put; otherwise
    // the redirect would lead to itself. Signed in, those two lead to "/notes".
    const Case cases[] = {
        {"/notes", out, "/login"},   {"/note/X", out, "/login"}, {"/login", out, std::nullopt},
        {"/register", out, std::nullopt}, {"/login", in, "/notes"}, {"/register", in, "/notes"},
        {"/notes", in, std::nullopt}, {"/notes", unknown, std::nullopt}, {"/login", unknown, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(alone.redirect(c.location, c.state), c.to) << c.location;
        // Embedded, the router never redirects in these cases, whatever the state.
        EXPECT_EQ(embedded.redirect(c.location, c.state), std::nullopt) << c.location;
    }
}

TEST(NotesRouter, PagesAboveTheShellAndTabs) {
    Router r(true, nullptr);
    EXPECT_EQ(r.location(), "/notes");
    EXPECT_EQ(r.currentBranch(), 0);
    EXPECT_FALSE(r.goTo("/login"));  // not a route when embedded
    // A refused location returns false and leaves the router where it was, as the next check
    // shows.
    EXPECT_FALSE(r.pushTo("/nowhere"));
    EXPECT_EQ(r.location(), "/notes");

    EXPECT_TRUE(r.pushTo("/note/N1"));
    // Pages stack up: "/friends" lies over the note, and popping it brings the note back.
    EXPECT_TRUE(r.pushTo("/friends"));
    EXPECT_EQ(r.location(), "/friends");
    EXPECT_EQ(r.qPage(), "/friends");
    r.pop();
    EXPECT_EQ(r.location(), "/note/N1");
    // The page is reported as its route pattern, and the value that filled the pattern comes
    // separately as the parameter.
    EXPECT_EQ(r.qPage(), "/note/:ulid");
    EXPECT_EQ(r.qPageParam(), "N1");
    r.pop();
    EXPECT_EQ(r.location(), "/notes");
    // An empty page means that nothing covers the shell; the location is then that of the current
    // tab.
    EXPECT_EQ(r.qPage(), "");
    r.pop();  // nothing left to leave
    EXPECT_EQ(r.location(), "/notes");

    r.goBranch(2);
    EXPECT_EQ(r.location(), "/reminders");
    EXPECT_EQ(r.currentBranch(), 2);
    // This location belongs to a tab, so going there selects branch 4 and opens no page over the
    // shell.
    EXPECT_TRUE(r.goTo("/activity"));
    EXPECT_EQ(r.currentBranch(), 4);
    // A page opened from a tab covers the shell; a tab switch leaves it.
    EXPECT_TRUE(r.goTo("/settings"));
    EXPECT_EQ(r.pageDepth(), 1);
    r.goBranch(0);
    EXPECT_EQ(r.pageDepth(), 0);
    EXPECT_EQ(r.location(), "/notes");
    r.goBranch(7);  // out of range: nothing
    EXPECT_EQ(r.currentBranch(), 0);
}

// A new note's page takes its name once the note exists; only that page, and it stays the
// same page (same key), while pages opened later get keys of their own.
TEST(NotesRouter, ANewNotesPageTakesItsName) {
    Router r(true, nullptr);
    // Zero means that no page is open; a real page has another key.
    EXPECT_EQ(r.pageKey(), 0);
    r.nameNewNote("N1");  // no page: nothing
    EXPECT_EQ(r.location(), "/notes");

    ASSERT_TRUE(r.pushTo("/note"));
    const int key = r.pageKey();
    EXPECT_NE(key, 0);
    // Changes the location and the parameter of the open page in place. The key has to stay, since
    // it is what identifies the page.
    r.nameNewNote("N1");
    EXPECT_EQ(r.location(), "/note/N1");
    EXPECT_EQ(r.qPageParam(), "N1");
    EXPECT_EQ(r.pageKey(), key);
    EXPECT_EQ(r.locationOf(key), "/note/N1");
    r.nameNewNote("N2");  // already named
    EXPECT_EQ(r.location(), "/note/N1");

    ASSERT_TRUE(r.pushTo("/friends"));
    EXPECT_NE(r.pageKey(), key);
    // Only the top page is considered. The note beneath it keeps its name too, as the check after
    // the pop shows.
    r.nameNewNote("N3");  // the top page is no new note
    EXPECT_EQ(r.location(), "/friends");
    r.pop();
    EXPECT_EQ(r.location(), "/note/N1");
    EXPECT_EQ(r.pageKey(), key);
    r.pop();
    // Once its page has been popped, a key no longer leads to a location.
    EXPECT_EQ(r.locationOf(key), "");
}

}  // namespace

namespace {

TEST(NotesSyncButton, EveryState) {
    using notes::SyncState;
    using notes::SyncStatus;
    // Read once and used both as the time of the last sync and as the current time, so the
    // difference is zero and "just now" does not depend on how long the test takes.
    const auto now = notes::currentTime();
    struct Case {
        SyncState state;
        const char* icon;
        const char* tooltip;
        const char* colour;
        bool enabled;
        int badge;
    };
    SyncState pending;
    // The status stays at its default, so the waiting changes alone switch the icon, fill in the
    // count in the tooltip and set the badge.
    pending.pending = 3;
    SyncState syncing;
    syncing.status = SyncStatus::syncing;
    // Changes are waiting here too, but a running sync takes precedence: the badge is 0, the
    // tooltip gives no count and the button is disabled.
    syncing.pending = 2;
    SyncState offline;
    offline.status = SyncStatus::offline;
    SyncState failed;
    failed.status = SyncStatus::error;
    // Differs from the plain failure only in its message, which replaces the general "Sync failed"
    // in the tooltip.
    SyncState failedWith = failed;
    failedWith.message = "Server said no";
    SyncState justNow;
    justNow.lastSyncedAt = notes::DateTime::local(now);
    const Case cases[] = {
        {SyncState{}, "cloud-done", "Not synced yet", "onSurfaceVariant", true, 0},
        {justNow, "cloud-done", "Synced just now", "onSurfaceVariant", true, 0},
        {pending, "cloud-upload", "3 change(s) waiting to sync", "onSurfaceVariant", true, 3},
        {syncing, "progress", "Syncing…", "primary", false, 0},
        {offline, "cloud-off", "Offline — changes are saved on this device", "onSurfaceVariant", true, 0},
        {failed, "cloud-off", "Sync failed", "error", true, 0},
        {failedWith, "cloud-off", "Server said no", "error", true, 0},
    };
    for (const auto& c : cases) {
        const auto look = notes::syncButtonLook(c.state, now);
        EXPECT_EQ(look.icon, c.icon) << c.tooltip;
        EXPECT_EQ(look.tooltip, c.tooltip);
        EXPECT_EQ(look.colour, c.colour) << c.tooltip;
        EXPECT_EQ(look.enabled, c.enabled) << c.tooltip;
        EXPECT_EQ(look.badge, c.badge) << c.tooltip;
    }
}

}  // namespace
