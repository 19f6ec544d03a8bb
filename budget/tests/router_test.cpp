/*
 * Checks how a router turns a location and a sign-in state into a redirect, how it matches a
 * location to a route pattern, and how its stacks change as pages come and go. The first two tests
 * are tables that ask a fresh const router one question per row, so their rows do not depend on
 * each other. The navigation tests drive one router through a sequence, where a step starts from
 * the location the step before it left. The constructor flag picks the embedded or the standalone
 * rules, which differ in their signed-out pages.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "budget/core/router.h"

namespace {

using budget::PageKind;
using budget::Router;
using budget::SignIn;

TEST(BudgetRouter, RedirectsFollowTheSignInStateInEachConfiguration) {
    struct Case {
        bool embedded;
        const char* location;
        SignIn signIn;
        const char* target;  // nullptr: stay
    };
    // While the state is unknown the rows expect no redirect. Signed out, the embedded router
    // sends "/tx?type=income" to the bare "/signed-out", so the query is dropped. The standalone
    // router does not treat "/signed-out" as a page of its own: signed out it leads to "/login",
    // signed in it stays.
    const std::vector<Case> cases{
        {true, "/dashboard", SignIn::unknown, nullptr},
        {true, "/signed-out", SignIn::unknown, nullptr},
        {true, "/dashboard", SignIn::signedOut, "/signed-out"},
        {true, "/tx?type=income", SignIn::signedOut, "/signed-out"},
        {true, "/signed-out", SignIn::signedOut, nullptr},
        {true, "/signed-out", SignIn::signedIn, "/dashboard"},
        {true, "/settings", SignIn::signedIn, nullptr},
        // Embedded, the sign-in pages are just unknown locations.
        {true, "/login", SignIn::signedIn, nullptr},
        {false, "/dashboard", SignIn::unknown, nullptr},
        {false, "/dashboard", SignIn::signedOut, "/login"},
        {false, "/signed-out", SignIn::signedOut, "/login"},
        {false, "/register", SignIn::signedOut, nullptr},
        {false, "/login", SignIn::signedOut, nullptr},
        {false, "/login", SignIn::signedIn, "/dashboard"},
        {false, "/register", SignIn::signedIn, "/dashboard"},
        {false, "/signed-out", SignIn::signedIn, nullptr},
    };
    for (const auto& c : cases) {
        const Router router(c.embedded);
        const auto got = router.redirect(c.location, c.signIn);
        // No redirect and a null target both become the word "stay", so the two sides compare as
        // strings and a null pointer is never turned into one.
        const std::string shown = got ? *got : "stay";
        EXPECT_EQ(shown, c.target ? c.target : "stay")
            << (c.embedded ? "embedded " : "standalone ") << c.location << " " << static_cast<int>(c.signIn);
    }
}

TEST(BudgetRouter, MatchesInDeclaredOrderWithPathAndQueryParameters) {
    struct Case {
        bool embedded;
        const char* location;
        const char* pattern;  // "" for no route
        PageKind kind;
        std::map<std::string, std::string> params;
        std::map<std::string, std::string> query;
    };
    // Path values arrive percent-decoded ("start%20here" gives "start here"), and the query is
    // split off before matching, so "/tx?type=income" still has the pattern "/tx". A prefix of a
    // longer route is no match: "/group/G1" finds nothing although "/group/:g/edit" exists.
    const std::vector<Case> cases{
        {true, "/signed-out", "/signed-out", PageKind::plain, {}, {}},
        {false, "/signed-out", "", PageKind::plain, {}, {}},
        {true, "/login", "", PageKind::plain, {}, {}},
        {true, "/register", "", PageKind::plain, {}, {}},
        {false, "/register", "/register", PageKind::plain, {}, {}},
        {true, "/tx", "/tx", PageKind::form, {}, {}},
        {true, "/tx?type=income", "/tx", PageKind::form, {}, {{"type", "income"}}},
        {true, "/tx?type=expense&friend=01HFRIEND", "/tx", PageKind::form, {}, {{"type", "expense"}, {"friend", "01HFRIEND"}}},
        {true, "/tx/01HTX", "/tx/:ulid", PageKind::form, {{"ulid", "01HTX"}}, {}},
        // "new" is declared before ":g/edit" and so is never a group ulid.
        {true, "/group/new", "/group/new", PageKind::form, {}, {}},
        {true, "/group/G1/edit", "/group/:g/edit", PageKind::form, {{"g", "G1"}}, {}},
        {true, "/group/G1/members", "/group/:g/members", PageKind::plain, {{"g", "G1"}}, {}},
        {true, "/group/G1/expense", "/group/:g/expense", PageKind::form, {{"g", "G1"}}, {}},
        {true, "/group/G1/expense/E2", "/group/:g/expense/:e", PageKind::form, {{"g", "G1"}, {"e", "E2"}}, {}},
        {true, "/shared/G1", "/shared/:g", PageKind::inTab, {{"g", "G1"}}, {}},
        {true, "/friend/P1", "/friend/:f", PageKind::plain, {{"f", "P1"}}, {}},
        {true, "/settings/help/start%20here", "/settings/help/:slug", PageKind::plain, {{"slug", "start here"}}, {}},
        {true, "/accounts", "/accounts", PageKind::tab, {}, {}},
        {true, "/nowhere", "", PageKind::plain, {}, {}},
        {true, "/group/G1", "", PageKind::plain, {}, {}},
    };
    for (const auto& c : cases) {
        const Router router(c.embedded);
        const auto m = router.match(c.location);
        EXPECT_EQ(m.pattern, c.pattern) << c.location;
        // Rows with an empty pattern end here; their kind and maps are fillers that are not
        // compared.
        if (!m.found()) continue;
        EXPECT_EQ(m.kind, c.kind) << c.location;
        EXPECT_EQ(m.params, c.params) << c.location;
        EXPECT_EQ(m.query, c.query) << c.location;
    }
}

TEST(BudgetRouter, WideStartsAt840AndTheAddButtonFloatsOnHomeAndLedgerOnly) {
    EXPECT_FALSE(budget::isWide(839));
    // A width rounded to a whole number before the comparison would become 840 here and wrongly
    // count as wide.
    EXPECT_FALSE(budget::isWide(839.5));
    EXPECT_TRUE(budget::isWide(840));
    // Indexed by tab number, 0 to 4; the loop bound and this list must keep the same length.
    const std::vector<bool> fab{true, true, false, false, false};
    for (int tab = 0; tab < 5; ++tab) EXPECT_EQ(Router::showsAddButton(tab), fab[tab]) << tab;
}

TEST(BudgetRouter, ReTappingATabReturnsItToItsRootAndOtherTabsKeepTheirPages) {
    Router router(true);
    router.setSignIn(SignIn::signedIn);
    EXPECT_EQ(router.location(), "/dashboard");
    router.selectTab(2);
    // A shared group is an inTab page, so it lands on the stack of the selected tab, here tab 2,
    // and the frame stays visible.
    router.push("/shared/G1");
    EXPECT_EQ(router.location(), "/shared/G1");
    EXPECT_TRUE(router.shellShown());

    // Another tab and back: the group page is still there.
    router.selectTab(3);
    EXPECT_EQ(router.location(), "/reports");
    router.selectTab(2);
    EXPECT_EQ(router.location(), "/shared/G1");

    // The same tab again: back to the group list.
    router.selectTab(2);
    EXPECT_EQ(router.location(), "/shared");
    EXPECT_EQ(router.tabStack(2), std::vector<std::string>{"/shared"});
    // With the tab at its root and no page above the frame there is nothing to pop, which pop()
    // reports as false.
    EXPECT_FALSE(router.pop());
}

TEST(BudgetRouter, PagesOutsideTheTabsGoAboveTheFrameAndPopBackToIt) {
    Router router(true);
    router.setSignIn(SignIn::signedIn);
    router.push("/tx?type=income");
    router.push("/settings");
    EXPECT_TRUE(router.shellShown());
    // Form and plain pages go on the root stack in push order, and each entry keeps its query. The
    // selected tab's own stack is untouched, so two pops uncover the dashboard again.
    EXPECT_EQ(router.rootStack(), (std::vector<std::string>{"/tx?type=income", "/settings"}));
    EXPECT_TRUE(router.pop());
    EXPECT_TRUE(router.pop());
    EXPECT_EQ(router.location(), "/dashboard");
    EXPECT_FALSE(router.pop());
}

TEST(BudgetRouter, EmbeddedSignInChangesMoveBetweenTheSignedOutPageAndTheDashboard) {
    Router router(true);
    // Unknown while restoring: the dashboard stays.
    router.setSignIn(SignIn::unknown);
    EXPECT_EQ(router.location(), "/dashboard");

    router.setSignIn(SignIn::signedOut);
    EXPECT_EQ(router.location(), "/signed-out");
    EXPECT_FALSE(router.shellShown());
    // Nothing else is reachable while signed out.
    router.push("/tx");
    EXPECT_EQ(router.location(), "/signed-out");
    // The push is redirected to the page already open, and that must not add a second copy of it
    // to the stack.
    EXPECT_EQ(router.rootStack().size(), 1u);

    router.setSignIn(SignIn::signedIn);
    EXPECT_EQ(router.location(), "/dashboard");
    EXPECT_TRUE(router.shellShown());
    // Signing in has to take the signed-out page off the root stack too; left there, it would
    // still cover the tab.
    EXPECT_TRUE(router.rootStack().empty());
}

TEST(BudgetRouter, StandaloneSignedOutGoesToLoginAndBothSignInPagesReachEachOther) {
    Router router(false);
    router.setSignIn(SignIn::signedOut);
    EXPECT_EQ(router.location(), "/login");
    // Signed out, both sign-in pages are exempt from the redirect to "/login", so going from one
    // to the other is not turned back.
    router.go("/register");
    EXPECT_EQ(router.location(), "/register");
    router.go("/login");
    EXPECT_EQ(router.location(), "/login");
    router.setSignIn(SignIn::signedIn);
    EXPECT_EQ(router.location(), "/dashboard");
}

}  // namespace
