#pragma once
// Friends: the other member of each two-person "pair" group, with what we owe each other
// across the pair group and every household or trip we both belong to. Derived from the
// stored group bundles on every change and never stored.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "budget/app/live.h"
#include "budget/data/local/app_database.h"
#include "budget/domain/group_balances.h"
#include "budget/domain/ordered_map.h"

namespace budget {

struct FriendBalance {
    FriendGroupBalance balance;  // above zero: the friend owes me
    std::shared_ptr<const SharedGroupBundle> group;
};

class FriendView {
public:
    FriendView(std::shared_ptr<const SharedGroupBundle> group, SharedMemberRow friendRow,
               std::vector<FriendBalance> balances);

    // The pair group; its ulid names the friend everywhere.
    const SharedGroupBundle& group() const { return *_group; }
    const std::shared_ptr<const SharedGroupBundle>& groupPtr() const { return _group; }
    const std::string& ulid() const { return _group->group.ulid; }
    const SharedMemberRow& friendRow() const { return _friend; }
    const std::vector<FriendBalance>& balances() const { return _balances; }
    // Currency to signed sum, first-seen order, zero sums dropped.
    const OrderedMap<std::string, int64_t>& totals() const { return _totals; }

    bool pending() const { return _friend.status == "invited"; }
    bool settled() const { return _totals.empty(); }
    // (signed amount, currency) in the asked currency when there is one, else the first.
    std::optional<std::pair<int64_t, std::string>> primary(const std::string& currency) const;
    std::string line(const std::string& currency) const;

private:
    std::shared_ptr<const SharedGroupBundle> _group;
    SharedMemberRow _friend;
    std::vector<FriendBalance> _balances;
    OrderedMap<std::string, int64_t> _totals;
};

// All bundles, every kind, in the store's order; accepted friends first, then by name.
std::vector<FriendView> buildFriends(const std::vector<SharedGroupBundle>& bundles);

// buildFriends that remembers each group's snapshot and debts between runs, so a run
// after one group changed works out that group's debts again and reuses the others.
class FriendsBuilder {
public:
    std::vector<FriendView> build(const std::vector<SharedGroupBundle>& bundles);

private:
    struct Entry {
        std::shared_ptr<const SharedGroupBundle> bundle;
        bool figured = false;
        std::optional<std::vector<Debt>> debts;  // none: a balance in the group cannot be told
    };
    std::map<std::string, Entry> _cache;
};

// The friend list, rebuilt whenever the groups change; empty while they load.
class FriendsProvider : public Live<std::vector<FriendView>> {
public:
    explicit FriendsProvider(Live<std::vector<SharedGroupBundle>>& groups);

private:
    Live<std::vector<SharedGroupBundle>>* _groups;
    FriendsBuilder _builder;
};

}  // namespace budget
