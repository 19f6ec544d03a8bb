#include "budget/features/shared/friends.h"

#include <algorithm>
#include <deque>

#include <QtCore/QString>

#include "budget/core/formatting.h"
#include "budget/core/money_sum.h"
#include "budget/features/shared/group_money.h"

namespace budget {

FriendView::FriendView(std::shared_ptr<const SharedGroupBundle> group, SharedMemberRow friendRow,
                       std::vector<FriendBalance> balances)
    : _group(std::move(group)), _friend(std::move(friendRow)), _balances(std::move(balances)) {
    std::vector<FriendGroupBalance> plain;
    plain.reserve(_balances.size());
    for (const auto& entry : _balances) plain.push_back(entry.balance);
    _totals = friendTotals(plain);
}

std::optional<std::pair<int64_t, std::string>> FriendView::primary(const std::string& currency) const {
    if (_totals.empty()) return std::nullopt;
    if (auto it = _totals.find(currency); it != _totals.end()) return std::make_pair(it->second, it->first);
    const auto& first = *_totals.begin();
    return std::make_pair(first.second, first.first);
}

std::string FriendView::line(const std::string& currency) const {
    if (pending()) return "Request sent";
    const auto main = primary(currency);
    if (!main) return "Settled up";
    const std::string more = _totals.size() >= 2 ? " · and more" : "";
    const std::string amount = moneyAbs(main->first, main->second);
    if (!isKnownMinor(main->first)) return "Balance with " + _friend.name + ": " + amount + more;
    if (main->first < 0) return "You owe " + _friend.name + " " + amount + more;
    return _friend.name + " owes you " + amount + more;
}

namespace {

const SharedMemberRow* friendMemberOf(const SharedGroupBundle& pair) {
    const SharedMemberRow* invited = nullptr;
    for (const auto& member : pair.members) {
        if (member.ulid == pair.group.myMemberUlid) continue;
        if (member.status == "active") return &member;
        if (member.status == "invited" && !invited) invited = &member;
    }
    return invited;
}

// The friend's active member in another group, matched by account.
const SharedMemberRow* sameUserIn(const SharedGroupBundle& group, const std::optional<std::string>& userUlid) {
    if (!userUlid) return nullptr;
    for (const auto& member : group.members)
        if (member.status == "active" && member.userUlid && *member.userUlid == *userUlid) return &member;
    return nullptr;
}

}  // namespace

std::vector<FriendView> buildFriends(const std::vector<SharedGroupBundle>& bundles) {
    FriendsBuilder builder;
    return builder.build(bundles);
}

std::vector<FriendView> FriendsBuilder::build(const std::vector<SharedGroupBundle>& bundles) {
    // This run's entries, taken over from the last run where the group is unchanged.
    std::map<std::string, Entry> next;
    // Two bundles of one ulid cannot come from the store; a repeat is kept apart anyway.
    std::deque<Entry> repeats;
    std::vector<Entry*> entries(bundles.size(), nullptr);
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        const SharedGroupBundle& bundle = bundles[i];
        auto [slot, fresh] = next.try_emplace(bundle.group.ulid);
        if (!fresh) {
            entries[i] = &repeats.emplace_back();
            continue;
        }
        if (auto old = _cache.find(bundle.group.ulid); old != _cache.end() && *old->second.bundle == bundle) {
            slot->second = std::move(old->second);
        }
        entries[i] = &slot->second;
    }
    auto entryOf = [&](std::size_t index) -> Entry& {
        Entry& entry = *entries[index];
        if (!entry.bundle) entry.bundle = std::make_shared<const SharedGroupBundle>(bundles[index]);
        return entry;
    };
    auto debts = [&](std::size_t index) -> const std::optional<std::vector<Debt>>& {
        Entry& entry = entryOf(index);
        if (!entry.figured) {
            entry.debts = groupDebts(*entry.bundle);
            entry.figured = true;
        }
        return entry.debts;
    };

    std::vector<FriendView> out;
    for (std::size_t p = 0; p < bundles.size(); ++p) {
        const SharedGroupBundle& pair = bundles[p];
        if (pair.group.kind != "pair") continue;
        const SharedMemberRow* friendRow = friendMemberOf(pair);
        if (!friendRow) continue;
        std::vector<FriendBalance> balances;
        if (friendRow->status == "active") {
            auto addBalance = [&](std::size_t index, const std::string& friendMember) {
                const SharedGroupBundle& group = bundles[index];
                if (friendMember == group.group.myMemberUlid) return;
                const auto& known = debts(index);
                const int64_t amount =
                    known ? pairwiseDebt(*known, group.group.myMemberUlid, friendMember) : kUnknownMinor;
                if (amount != 0) balances.push_back({{group.group.currency, amount}, entryOf(index).bundle});
            };
            addBalance(p, friendRow->ulid);
            for (std::size_t g = 0; g < bundles.size(); ++g) {
                if (bundles[g].group.kind == "pair") continue;
                if (const SharedMemberRow* there = sameUserIn(bundles[g], friendRow->userUlid)) addBalance(g, there->ulid);
            }
        }
        out.emplace_back(entryOf(p).bundle, *friendRow, std::move(balances));
    }
    auto lowered = [](const std::string& name) {
        return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toLower();
    };
    std::stable_sort(out.begin(), out.end(), [&](const FriendView& a, const FriendView& b) {
        if (a.pending() != b.pending()) return !a.pending();
        return lowered(a.friendRow().name) < lowered(b.friendRow().name);
    });
    // Groups never looked at this run have nothing worth keeping.
    for (auto it = next.begin(); it != next.end();) it = it->second.bundle ? std::next(it) : next.erase(it);
    _cache = std::move(next);
    return out;
}

FriendsProvider::FriendsProvider(Live<std::vector<SharedGroupBundle>>& groups)
    : _groups(&groups) {
    set(_builder.build(groups.get()));
    QObject::connect(_groups, &LiveSignal::changed, this, [this] { set(_builder.build(_groups->get())); });
}

}  // namespace budget
