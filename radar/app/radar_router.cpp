/*
 * Turns location strings into navigation state: go() checks that the route exists, lets the
 * sign-in state redirect it and hands the result to _apply, which sets the open item, the branch,
 * its stack and the location before it emits the signal. Tab switches and stepping back end in
 * go() too, so they meet the same redirect. A change of sign-in state goes straight to _apply.
 */
#include "radar/app/radar_router.h"

#include <algorithm>

#include "radar/app/auth_notifier.h"

namespace radar {

// The position is the branch number. The first root has to equal kInitial, because a new router
// starts at kInitial with _branch 0.
const std::array<const char*, RadarRouter::kBranches> RadarRouter::kBranchRoots = {
    "/needs-action", "/watching", "/resolved", "/digest", "/settings"};

RadarRouter::RadarRouter(bool embedded, AuthNotifier* auth, QObject* parent)
    : QObject(parent), _embedded(embedded), _auth(auth) {
    // Every stack starts with its root, and no later step removes that entry, so back() can be
    // called without an empty check.
    for (int i = 0; i < kBranches; ++i) _stacks[i] = {kBranchRoots[i]};
    _location = kInitial;
    if (_auth) {
        connect(_auth, &AuthNotifier::stateChanged, this, &RadarRouter::_reRoute);
        _reRoute();
    }
}

int RadarRouter::branchOf(const std::string& location) {
    for (int i = 0; i < kBranches; ++i) {
        const std::string root = kBranchRoots[i];
        // The added slash keeps whole segments apart: "/watching/x" is branch 1, "/watchingx" is
        // none.
        if (location == root || location.rfind(root + "/", 0) == 0) return i;
    }
    return -1;
}

std::optional<std::string> RadarRouter::itemOf(const std::string& location) {
    static const std::string prefix = "/item/";
    if (location.rfind(prefix, 0) != 0) return std::nullopt;
    std::string ulid = location.substr(prefix.size());
    // Exactly one segment counts: "/item/" and "/item/a/b" are both no item.
    if (ulid.empty() || ulid.find('/') != std::string::npos) return std::nullopt;
    return ulid;
}

bool RadarRouter::hasRoute(const std::string& location) const {
    if (location == "/login" || location == "/no-access") return !_embedded;
    return branchOf(location) >= 0 || itemOf(location).has_value();
}

std::optional<std::string> RadarRouter::redirect(const std::string& location, const AuthState& state) const {
    if (_embedded) return std::nullopt;
    switch (state.status) {
    // Until the status is known the location stays; stateChanged then brings the check back
    // through _reRoute.
    case AuthStatus::unknown: return std::nullopt;
    case AuthStatus::signedOut: return location == "/login" ? std::nullopt : std::optional<std::string>("/login");
    case AuthStatus::signedIn:
        if (location == "/login" || location == "/no-access") return std::string(kInitial);
        return std::nullopt;
    case AuthStatus::noAccess:
        return location == "/no-access" ? std::nullopt : std::optional<std::string>("/no-access");
    }
    return std::nullopt;
}

bool RadarRouter::go(const std::string& location, std::optional<Item> extra) {
    if (!hasRoute(location)) return false;
    std::string target = location;
    if (_auth) {
        if (auto to = redirect(target, _auth->state())) {
            target = *to;
            // The item belonged to the location first asked for, not to the redirect's target.
            extra.reset();
        }
    }
    _apply(target, std::move(extra));
    return true;
}

void RadarRouter::_apply(const std::string& location, std::optional<Item> extra) {
    // An item leaves _branch and the stacks alone, which is how pop() finds the page underneath.
    if (auto ulid = itemOf(location)) {
        _itemUlid = *ulid;
        _itemExtra = std::move(extra);
    } else {
        _itemUlid.clear();
        _itemExtra.reset();
        const int branch = branchOf(location);
        if (branch >= 0) {
            _branch = branch;
            auto& stack = _stacks[branch];
            if (stack.back() != location) {
                // A location already on the stack pops back to it; a new one is pushed.
                auto it = std::find(stack.begin(), stack.end(), location);
                if (it != stack.end()) {
                    // With root, A, B on the stack, going to A leaves root, A.
                    stack.erase(it + 1, stack.end());
                } else {
                    stack.push_back(location);
                }
            }
        }
    }
    _location = location;
    emit locationChanged();
}

void RadarRouter::goBranch(int index) {
    if (index < 0 || index >= kBranches) return;
    auto& stack = _stacks[index];
    // Only a tab already in view is cut to its root; with an item open, the same tap just closes
    // the item.
    if (index == _branch && _itemUlid.empty()) stack.resize(1);
    go(stack.back());
}

void RadarRouter::pop() {
    if (!_itemUlid.empty()) {
        go(_stacks[_branch].back());
        return;
    }
    auto& stack = _stacks[_branch];
    if (stack.size() > 1) {
        stack.pop_back();
        go(stack.back());
    }
}

void RadarRouter::_reRoute() {
    if (!_auth) return;
    if (auto to = redirect(_location, _auth->state())) _apply(*to, std::nullopt);
}

std::optional<std::string> needsActionBadge(std::size_t loaded, bool hasMore, std::optional<std::int64_t> serverCount) {
    if (serverCount) {
        // A server count wins even over loaded rows: 0 with 3 loaded shows no badge. Without one,
        // 20 loaded and more pages give "20+".
        if (*serverCount == 0) return std::nullopt;
        return std::to_string(*serverCount);
    }
    if (loaded == 0) return std::nullopt;
    return std::to_string(loaded) + (hasMore ? "+" : "");
}

}  // namespace radar
