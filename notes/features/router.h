#pragma once
// Where the notes app is: five tab branches with a stack each, full pages above the tab
// shell, and standalone the sign-in pages that the sign-in state sends to. Embedded, the
// router never redirects and has no sign-in pages.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QString>

#include "notes/data/auth/auth_notifier.h"

namespace notes {

// One matched route: its pattern ("/note/:ulid") and its parameter (ulid or slug), if any.
struct RouteMatch {
    std::string pattern;
    std::string param;
    bool operator==(const RouteMatch&) const = default;
};

class Router : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString location READ qLocation NOTIFY locationChanged)
    Q_PROPERTY(int currentBranch READ currentBranch NOTIFY locationChanged)
    // The full page above the shell ("" while a tab shows): its pattern and parameter.
    Q_PROPERTY(QString page READ qPage NOTIFY locationChanged)
    Q_PROPERTY(QString pageParam READ qPageParam NOTIFY locationChanged)
    Q_PROPERTY(int pageDepth READ pageDepth NOTIFY locationChanged)
    // The top full page's key (0 while a tab shows): new for every page opened, kept when a
    // new note is named, so the view keeps that page.
    Q_PROPERTY(int pageKey READ pageKey NOTIFY locationChanged)

public:
    static constexpr int kBranches = 5;
    static const std::array<const char*, kBranches> kBranchRoots;  // "/notes", "/tasks", …
    static constexpr const char* kInitial = "/notes";

    // Embedded: no sign-in pages, no redirects. Alone, `auth` (may be null in tests of the
    // table) re-runs the redirect on every change.
    Router(bool embedded, AuthNotifier* auth, QObject* parent = nullptr);

    bool embedded() const { return _embedded; }
    // The route `location` names, or none (unknown path, empty parameter, extra segments).
    std::optional<RouteMatch> match(const std::string& location) const;
    // Where `location` is sent under `state`; none keeps it.
    std::optional<std::string> redirect(const std::string& location, const AuthState& state) const;

    // Replaces what is shown: a tab root switches to that branch (its stack kept); any
    // other route becomes the only full page. Unknown locations change nothing (false).
    Q_INVOKABLE bool go(const QString& location) { return goTo(location.toStdString()); }
    bool goTo(const std::string& location);
    // Opens a full page above what is shown. Unknown locations change nothing (false).
    Q_INVOKABLE bool push(const QString& location) { return pushTo(location.toStdString()); }
    bool pushTo(const std::string& location);
    // Leaves the top full page, else the top of the current branch's stack.
    Q_INVOKABLE void pop();
    // The tab at `index` with the stack it had; the current tab goes back to its root.
    Q_INVOKABLE void goBranch(int index);
    // The new note of the top page was created: "/note" becomes "/note/" and its ULID, the
    // same page.
    void nameNewNote(const std::string& ulid);
    // The location of the full page with `key`, "" when it is not open.
    Q_INVOKABLE QString locationOf(int key) const;

    const std::string& location() const { return _location; }
    int currentBranch() const { return _branch; }
    const std::vector<std::string>& stack(int branch) const { return _stacks.at(branch); }
    const std::vector<std::string>& pages() const { return _pages; }
    int pageDepth() const { return static_cast<int>(_pages.size()); }
    int pageKey() const { return _pageKeys.empty() ? 0 : _pageKeys.back(); }

    QString qLocation() const { return QString::fromStdString(_location); }
    QString qPage() const;
    QString qPageParam() const;

signals:
    void locationChanged();

private:
    static int branchOf(const std::string& location);
    std::optional<std::string> _resolve(const std::string& location) const;
    void _show(const std::string& location, bool push);
    void _update();
    void _reRoute();

    bool _embedded;
    AuthNotifier* _auth;
    std::string _location;
    int _branch = 0;
    std::array<std::vector<std::string>, kBranches> _stacks;
    std::vector<std::string> _pages;
    std::vector<int> _pageKeys;  // one per page
    int _nextPageKey = 1;
    QMetaObject::Connection _authConnection;
};

}  // namespace notes
