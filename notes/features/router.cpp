/*
 * Keeps a current branch, one stack per branch and a list of full pages that cover them. goTo()
 * and pushTo() first resolve a location against the route table and the sign-in redirect, then
 * _show() changes the state. Changes of state end in _update(), which derives the location again
 * and signals once. A change of the sign-in state takes the same path through _reRoute().
 */
#include "notes/features/router.h"

#include <algorithm>

namespace notes {

const std::array<const char*, Router::kBranches> Router::kBranchRoots = {"/notes", "/tasks", "/reminders", "/shared",
                                                                        "/activity"};

namespace {

bool isSignInPage(const std::string& location) { return location == "/login" || location == "/register"; }

// The path without a query or fragment.
std::string pathOf(const std::string& location) {
    // Cuts at whichever mark comes first: "/note?a=1#b" gives "/note".
    const auto cut = location.find_first_of("?#");
    return cut == std::string::npos ? location : location.substr(0, cut);
}

}  // namespace

// Embedded, _auth stays null even if one is passed, which turns off every later sign-in check.
Router::Router(bool embedded, AuthNotifier* auth, QObject* parent)
    : QObject(parent), _embedded(embedded), _auth(embedded ? nullptr : auth) {
    // Each stack starts with its root and never gets shorter than that, so back() in _update() is
    // always valid.
    for (int i = 0; i < kBranches; ++i) _stacks[i] = {kBranchRoots[i]};
    _location = kInitial;
    if (_auth) {
        _authConnection = connect(_auth, &AuthNotifier::changed, this, [this] { _reRoute(); });
        // The signal covers later changes only, so the present state is applied here.
        _reRoute();
    }
}

std::optional<RouteMatch> Router::match(const std::string& location) const {
    const std::string path = pathOf(location);
    if (isSignInPage(path)) {
        if (_embedded) return std::nullopt;
        return RouteMatch{path, ""};
    }
    static const char* const plain[] = {"/notes",  "/tasks", "/reminders", "/shared",  "/activity",
                                        "/note",   "/trash", "/friends",   "/settings", "/help"};
    for (const char* p : plain)
        if (path == p) return RouteMatch{p, ""};
    static const std::pair<const char*, const char*> withParam[] = {
        {"/note/", "/note/:ulid"}, {"/list/", "/list/:ulid"}, {"/help/", "/help/:slug"}};
    for (const auto& [prefix, pattern] : withParam) {
        const std::string head = prefix;
        // "/note/abc" gives the parameter "abc". "/note/" is no longer than its prefix and matches
        // nothing, and "/note/a/b" is refused for its second slash.
        if (path.size() > head.size() && path.compare(0, head.size(), head) == 0) {
            std::string param = path.substr(head.size());
            if (param.find('/') != std::string::npos) return std::nullopt;
            return RouteMatch{pattern, std::move(param)};
        }
    }
    return std::nullopt;
}

// Neither target is redirected again under the same state, so this cannot loop. A status other
// than signed in or signed out leaves the location alone.
std::optional<std::string> Router::redirect(const std::string& location, const AuthState& state) const {
    if (_embedded) return std::nullopt;
    const bool signIn = isSignInPage(pathOf(location));
    if (state.status == AuthStatus::signedIn && signIn) return std::string(kInitial);
    if (state.status == AuthStatus::signedOut && !signIn) return std::string("/login");
    return std::nullopt;
}

int Router::branchOf(const std::string& location) {
    const std::string path = pathOf(location);
    for (int i = 0; i < kBranches; ++i)
        if (path == kBranchRoots[i]) return i;
    return -1;
}

std::optional<std::string> Router::_resolve(const std::string& location) const {
    // Checked before the redirect, so an unknown location fails even when signed out instead of
    // leading to the sign-in page.
    if (!match(location)) return std::nullopt;
    if (_auth) {
        if (auto to = redirect(location, _auth->state())) return to;
    }
    return location;
}

bool Router::goTo(const std::string& location) {
    const auto target = _resolve(location);
    if (!target) return false;
    _show(*target, false);
    return true;
}

bool Router::pushTo(const std::string& location) {
    const auto target = _resolve(location);
    if (!target) return false;
    _show(*target, true);
    return true;
}

void Router::_show(const std::string& location, bool push) {
    const int branch = branchOf(location);
    // A tab root closes all full pages even when pushed; it is never stacked as a page.
    if (branch >= 0) {
        _pages.clear();
        _pageKeys.clear();
        _branch = branch;
    } else if (push && !isSignInPage(location)) {
        _pages.push_back(location);
        // _pages and _pageKeys must change together. Keys only count up, so a closed page's key
        // never names a later page.
        _pageKeys.push_back(_nextPageKey++);
    } else {
        _pages = {location};
        _pageKeys = {_nextPageKey++};
    }
    _update();
}

void Router::pop() {
    if (!_pages.empty()) {
        _pages.pop_back();
        _pageKeys.pop_back();
    } else if (_stacks[_branch].size() > 1) {
        _stacks[_branch].pop_back();
    } else {
        // At a tab's root there is nothing to leave, and no signal is sent.
        return;
    }
    _update();
}

void Router::goBranch(int index) {
    if (index < 0 || index >= kBranches) return;
    // With a full page open, choosing the current tab only closes the pages and keeps its stack;
    // choosing it again returns to the root.
    if (index == _branch && _pages.empty()) _stacks[index].resize(1);
    _branch = index;
    _pages.clear();
    _pageKeys.clear();
    _update();
}

void Router::nameNewNote(const std::string& ulid) {
    // If the user has moved on from the new note's page, the name is dropped. The key is left
    // untouched.
    if (ulid.empty() || _pages.empty() || _pages.back() != "/note") return;
    _pages.back() = "/note/" + ulid;
    _update();
}

QString Router::locationOf(int key) const {
    for (std::size_t i = 0; i < _pageKeys.size(); ++i) {
        if (_pageKeys[i] == key) return QString::fromStdString(_pages[i]);
    }
    return {};
}

void Router::_update() {
    const std::string next = _pages.empty() ? _stacks[_branch].back() : _pages.back();
    _location = next;
    Q_EMIT locationChanged();
}

void Router::_reRoute() {
    if (auto to = redirect(_location, _auth->state())) _show(*to, false);
}

QString Router::qPage() const {
    if (_pages.empty()) return {};
    const auto m = match(_pages.back());
    return m ? QString::fromStdString(m->pattern) : QString();
}

QString Router::qPageParam() const {
    if (_pages.empty()) return {};
    const auto m = match(_pages.back());
    return m ? QString::fromStdString(m->param) : QString();
}

}  // namespace notes
