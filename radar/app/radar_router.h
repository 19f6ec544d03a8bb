#pragma once
// Where the Radar app is: the five tab branches with a stack each, an advisory page above
// them, and standalone the sign-in and no-access pages that the sign-in state sends to.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QString>

#include "radar/app/auth_state.h"
#include "radar/data/models.h"

namespace radar {

class AuthNotifier;

class RadarRouter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString location READ qLocation NOTIFY locationChanged)
    Q_PROPERTY(int currentBranch READ currentBranch NOTIFY locationChanged)
    Q_PROPERTY(QString itemUlid READ qItemUlid NOTIFY locationChanged)

public:
    static constexpr int kBranches = 5;
    static const std::array<const char*, kBranches> kBranchRoots;  // "/needs-action", …
    static constexpr const char* kInitial = "/needs-action";

    // Without `auth` (tests of the route table) nothing is redirected on sign-in changes.
    RadarRouter(bool embedded, AuthNotifier* auth, QObject* parent = nullptr);

    bool embedded() const { return _embedded; }
    // "/login" and "/no-access" exist only standalone.
    bool hasRoute(const std::string& location) const;
    // Where `location` is sent under `state`; none keeps it.
    std::optional<std::string> redirect(const std::string& location, const AuthState& state) const;

    // Goes to `location` (after its redirect). An unknown location changes nothing and
    // answers false. An item carried along is kept for the advisory page.
    bool go(const std::string& location, std::optional<Item> extra = std::nullopt);
    // The tab at `index` with the stack it had; the current tab goes back to its root.
    Q_INVOKABLE void goBranch(int index);
    // Leaves the page above the tabs (or the top of the current branch's stack).
    Q_INVOKABLE void pop();

    const std::string& location() const { return _location; }
    int currentBranch() const { return _branch; }
    const std::vector<std::string>& stack(int branch) const { return _stacks.at(branch); }
    // The advisory shown above the tabs, or empty.
    const std::string& itemUlid() const { return _itemUlid; }
    const std::optional<Item>& itemExtra() const { return _itemExtra; }

    QString qLocation() const { return QString::fromStdString(_location); }
    QString qItemUlid() const { return QString::fromStdString(_itemUlid); }

signals:
    void locationChanged();

private:
    static int branchOf(const std::string& location);
    static std::optional<std::string> itemOf(const std::string& location);
    void _apply(const std::string& location, std::optional<Item> extra);
    void _reRoute();

    bool _embedded;
    AuthNotifier* _auth;
    std::string _location;
    int _branch = 0;
    std::array<std::vector<std::string>, kBranches> _stacks;
    std::string _itemUlid;
    std::optional<Item> _itemExtra;
};

// The Needs action tab's badge from what the list knows: the server's count when it gave
// one (none for 0), else the loaded number with "+" when more pages exist (none for 0).
std::optional<std::string> needsActionBadge(std::size_t loaded, bool hasMore, std::optional<std::int64_t> serverCount);

}  // namespace radar
