#pragma once
// The budget app's locations: the route table in declared order, the sign-in redirect,
// and the navigation state the shell draws (the five tab stacks and the pages pushed
// above the tab frame).

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace budget {

enum class SignIn { unknown, signedOut, signedIn };

// How a route's page is shown: a plain page, a tab's root, a page inside a tab, or a
// form page (dialog on wide windows, full page on narrow ones).
enum class PageKind { plain, tab, inTab, form };

inline constexpr double kWideWidth = 840;
// Wide windows are at least 840 logical pixels wide.
constexpr bool isWide(double width) { return width >= kWideWidth; }

struct Route {
    const char* pattern;
    PageKind kind;
    int tab = -1;  // the tab the page belongs to (tab roots and pages inside a tab)
};

struct RouteMatch {
    std::string location;  // as asked, query included
    std::string path;
    std::string pattern;  // empty: no route matched
    PageKind kind = PageKind::plain;
    int tab = -1;
    std::map<std::string, std::string> params;
    std::map<std::string, std::string> query;

    bool found() const { return !pattern.empty(); }
};

struct Tab {
    const char* label;
    const char* location;
};

inline constexpr std::array<Tab, 5> kTabs{{
    {"Home", "/dashboard"},
    {"Ledger", "/transactions"},
    {"Shared", "/shared"},
    {"Reports", "/reports"},
    {"Folios", "/accounts"},
}};

inline constexpr char kInitialLocation[] = "/dashboard";

class Router {
public:
    explicit Router(bool embedded);

    bool embedded() const { return _embedded; }
    // The routes of this configuration, in declared order.
    const std::vector<Route>& routes() const { return _routes; }

    // The first route whose pattern matches the path; query parameters are decoded.
    RouteMatch match(const std::string& location) const;
    // Where the sign-in state sends a location; none: stay.
    std::optional<std::string> redirect(const std::string& location, SignIn signIn) const;

    // Navigation. `go` replaces everything with the location; `push` puts it on the tab
    // it belongs to or above the tab frame. Both apply the redirect first.
    void go(const std::string& location);
    void push(const std::string& location);
    // Pops the top page above the frame, else the current tab's top page; false at a root.
    bool pop();
    // Selecting the current tab again returns it to its first page.
    void selectTab(int index);
    // Re-runs the redirect for the current location (on every sign-in change).
    void setSignIn(SignIn signIn);
    SignIn signIn() const { return _signIn; }

    // Whether the tab frame is under the pages (false when a plain page replaced it).
    bool shellShown() const { return _shellShown; }
    int currentTab() const { return _tab; }
    const std::vector<std::string>& tabStack(int index) const { return _tabStacks.at(index); }
    // Pages above the tab frame, bottom first.
    const std::vector<std::string>& rootStack() const { return _root; }
    // The location on top.
    std::string location() const;

    // The round add button floats on Home and Ledger only.
    static bool showsAddButton(int tab) { return tab == 0 || tab == 1; }

private:
    void _apply(const std::string& location, bool replace);
    void _resetTab(int index);

    bool _embedded;
    std::vector<Route> _routes;
    SignIn _signIn = SignIn::unknown;
    bool _shellShown = true;
    int _tab = 0;
    std::array<std::vector<std::string>, kTabs.size()> _tabStacks;
    std::vector<std::string> _root;
};

}  // namespace budget
