/*
 * Turns location strings into routes and keeps the stacks of pages the shell shows. go and push
 * both end in _apply, which first follows the sign-in redirect, then matches the location and
 * files it either on its tab's stack or in _root, the pages above the tab frame. location() reads
 * the top of that state and pop undoes one step. Two rules hold throughout: a tab stack is never
 * empty, and _root is not empty while the frame is hidden.
 */
#include "budget/core/router.h"

#include <QtCore/QString>
#include <QtCore/QUrlQuery>

namespace budget {

namespace {

// Empty pieces are dropped, so "/shared/" and "//shared" both give the one segment "shared". No
// returned segment is empty, which is what lets matchPattern call front() on each.
std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> out;
    std::string current;
    for (char c : path) {
        if (c == '/') {
            if (!current.empty()) out.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

// Splits before it decodes, so an escaped slash stays inside its parameter: "/friend/a%2Fb"
// against "/friend/:f" gives f = "a/b". Fixed segments are compared as written, undecoded.
std::optional<std::map<std::string, std::string>> matchPattern(const std::string& pattern, const std::string& path) {
    const auto want = segments(pattern);
    const auto have = segments(path);
    if (want.size() != have.size()) return std::nullopt;
    std::map<std::string, std::string> params;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (want[i].front() == ':') {
            params[want[i].substr(1)] =
                QUrl::fromPercentEncoding(QByteArray::fromStdString(have[i])).toStdString();
        } else if (want[i] != have[i]) {
            return std::nullopt;
        }
    }
    return params;
}

}  // namespace

Router::Router(bool embedded) : _embedded(embedded) {
    if (embedded) {
        _routes.push_back({"/signed-out", PageKind::plain});
    } else {
        _routes.push_back({"/login", PageKind::plain});
        _routes.push_back({"/register", PageKind::plain});
    }
    const std::vector<Route> rest{
        {"/dashboard", PageKind::tab, 0},
        {"/transactions", PageKind::tab, 1},
        {"/shared", PageKind::tab, 2},
        {"/shared/:g", PageKind::inTab, 2},
        {"/reports", PageKind::tab, 3},
        {"/accounts", PageKind::tab, 4},
        {"/tx", PageKind::form},
        {"/tx/:ulid", PageKind::form},
        {"/friend/:f", PageKind::plain},
        {"/group/new", PageKind::form},
        {"/group/:g/edit", PageKind::form},
        {"/group/:g/members", PageKind::plain},
        {"/group/:g/expense", PageKind::form},
        {"/group/:g/expense/:e", PageKind::form},
        {"/settings", PageKind::plain},
        {"/settings/ai", PageKind::plain},
        {"/settings/categories", PageKind::plain},
        {"/settings/help", PageKind::plain},
        {"/settings/help/:slug", PageKind::plain},
    };
    _routes.insert(_routes.end(), rest.begin(), rest.end());
    for (std::size_t i = 0; i < _tabStacks.size(); ++i) _resetTab(static_cast<int>(i));
}

RouteMatch Router::match(const std::string& location) const {
    RouteMatch m;
    m.location = location;
    const auto q = location.find('?');
    m.path = location.substr(0, q);
    if (q != std::string::npos) {
        const QUrlQuery query(QString::fromStdString(location.substr(q + 1)));
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
            // emplace keeps the first value of a repeated key: "a=1&a=2" gives a = 1.
            m.query.emplace(key.toStdString(), value.toStdString());
        }
    }
    // The first match wins, so a fixed pattern added beside a parameter of the same length must be
    // declared before it.
    for (const Route& route : _routes) {
        if (auto params = matchPattern(route.pattern, m.path)) {
            m.pattern = route.pattern;
            m.kind = route.kind;
            m.tab = route.tab;
            m.params = std::move(*params);
            break;
        }
    }
    return m;
}

// An unknown sign-in state redirects nothing. Each target is a location the same state accepts, so
// following a redirect once is enough.
std::optional<std::string> Router::redirect(const std::string& location, SignIn signIn) const {
    const std::string path = location.substr(0, location.find('?'));
    if (_embedded) {
        const bool atSignedOut = path == "/signed-out";
        if (signIn == SignIn::signedIn && atSignedOut) return std::string(kInitialLocation);
        if (signIn == SignIn::signedOut && !atSignedOut) return std::string("/signed-out");
        return std::nullopt;
    }
    const bool atSignIn = path == "/login" || path == "/register";
    if (signIn == SignIn::signedIn && atSignIn) return std::string(kInitialLocation);
    if (signIn == SignIn::signedOut && !atSignIn) return std::string("/login");
    return std::nullopt;
}

void Router::_resetTab(int index) { _tabStacks.at(index) = {kTabs.at(index).location}; }

void Router::go(const std::string& location) { _apply(location, true); }

void Router::push(const std::string& location) { _apply(location, false); }

void Router::_apply(const std::string& location, bool replace) {
    if (auto target = redirect(location, _signIn)) {
        if (*target != location) {
            // A redirect replaces even when the caller pushed: the pages above the frame are
            // dropped instead of staying under the target.
            _apply(*target, true);
            return;
        }
    }
    const RouteMatch m = match(location);
    const bool tabbed = m.found() && (m.kind == PageKind::tab || m.kind == PageKind::inTab);
    if (tabbed) {
        if (replace) {
            _root.clear();
            _shellShown = true;
            // The stack restarts from the tab's root: go("/shared/g1") leaves {"/shared",
            // "/shared/g1"}, so pop leads back to "/shared".
            _resetTab(m.tab);
        }
        _tab = m.tab;
        if (m.kind == PageKind::inTab) {
            _tabStacks.at(m.tab).push_back(location);
        }
        return;
    }
    // Everything else (an unknown location too: it shows the not-found page) goes above
    // the frame; going there replaces the frame.
    if (replace) {
        _root = {location};
        _shellShown = false;
    } else {
        _root.push_back(location);
    }
}

bool Router::pop() {
    // With the frame hidden, the bottom page of _root is the root itself and must stay, hence the
    // need for more than one.
    if (!_root.empty() && (_shellShown || _root.size() > 1)) {
        _root.pop_back();
        return true;
    }
    auto& stack = _tabStacks.at(_tab);
    if (_root.empty() && stack.size() > 1) {
        stack.pop_back();
        return true;
    }
    return false;
}

// A tab left for another keeps its stack: going from "/shared/g1" to Reports and back shows
// "/shared/g1" again.
void Router::selectTab(int index) {
    if (index < 0 || index >= static_cast<int>(_tabStacks.size())) return;
    if (index == _tab) {
        _resetTab(index);
    } else {
        _tab = index;
    }
    _root.clear();
    _shellShown = true;
}

void Router::setSignIn(SignIn signIn) {
    // Stored first because go consults _signIn: with the old signedOut still there, "/dashboard"
    // would bounce back to "/login".
    _signIn = signIn;
    const std::string here = location();
    if (auto target = redirect(here, signIn)) go(*target);
}

std::string Router::location() const {
    if (!_root.empty()) return _root.back();
    return _tabStacks.at(_tab).back();
}

}  // namespace budget
