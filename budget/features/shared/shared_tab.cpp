/*
 * Turns stored groups, invitations and friend balances into the texts, tone numbers and filtered
 * lists that a shared-budget screen displays. The functions keep no state: each reads its
 * arguments and returns a new value. The group kind "pair" is the dividing line, as splitInvites
 * sends those invitations to the friends list and listedGroups drops those groups. The list from
 * listedGroups is what paneGroup expects, so a pair group cannot end up in the pane.
 */
#include "budget/features/shared/shared_tab.h"

#include "budget/core/formatting.h"
#include "budget/core/money_sum.h"

namespace budget {

int toneOf(std::int64_t signedAmount) {
    // An unknown amount has no meaningful sign, so it must leave as 0 before the comparisons read
    // it.
    if (!isKnownMinor(signedAmount)) return 0;
    return signedAmount < 0 ? -1 : signedAmount > 0 ? 1 : 0;
}

namespace {

std::string groupRowCount(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + (count == 1 ? one : many);
}

}  // namespace

GroupRowLook groupRowLook(const GroupMoney& money, YearMonth month) {
    const SharedGroupBundle& bundle = money.bundle();
    const SharedGroupRow& group = bundle.group;
    GroupRowLook look;
    look.ulid = group.ulid;
    look.name = group.name;
    look.household = bundle.isHousehold();
    // An icon that is set but empty counts as no icon, and the default then depends on the
    // household flag.
    if (group.icon && !group.icon->empty()) {
        look.emoji = *group.icon;
    } else {
        look.emoji = look.household ? "\U0001F3E0" : "\u2708\uFE0F";
    }
    const std::int64_t net = money.mine().net;
    look.myTone = toneOf(net);
    if (look.household) {
        const SharedMonthSummary summary = money.month(month);
        const std::string& currency = group.currency;
        look.spent = summary.total;
        if (summary.budget) {
            // The sign of the remainder picks the word: a budget of 50000 with 62000 spent leaves
            // -12000, which reads " over", while exactly 0 reads " left". An unknown remainder
            // gets neither word, because its sign would mislead.
            const std::int64_t left = minusMinor(*summary.budget, summary.total);
            look.meter = true;
            look.budget = *summary.budget;
            look.summary = moneyAbs(summary.total, currency) + " of " + moneyAbs(*summary.budget, currency) + " · " +
                           moneyAbs(left, currency) + (!isKnownMinor(left) ? "" : left < 0 ? " over" : " left");
        } else {
            look.summary = moneyAbs(summary.total, currency) + " spent this month";
        }
        // A settled household hides the personal line. It still appears when balances are not
        // known, because a net of 0 then does not prove that things are settled.
        if (net != 0 || !money.balancesKnown()) look.myLine = money.myLine();
        return look;
    }
    look.summary = groupRowCount(bundle.activeMembers().size(), " person", " people") + " · " +
                   groupRowCount(bundle.expenses.size(), " expense", " expenses");
    look.myLine = money.myLine();
    return look;
}

std::string invitesHeading(std::size_t count) { return count == 1 ? "Invite" : "Invites"; }

std::string inviteSubtitle(const SharedInviteRow& invite) {
    const std::string kind = invite.groupKind == "household" ? "Household budget" : "Trip or group";
    if (invite.invitedBy && !invite.invitedBy->empty()) return *invite.invitedBy + " invited you · " + kind;
    return kind;
}

SplitInvites splitInvites(const std::vector<SharedInviteRow>& invites) {
    SplitInvites out;
    // The conditional yields a reference to one of the two vectors, so one push_back serves both
    // and the input order survives in each.
    for (const auto& invite : invites) (invite.groupKind == "pair" ? out.friends : out.groups).push_back(invite);
    return out;
}

std::vector<SharedGroupBundle> listedGroups(const std::vector<SharedGroupBundle>& bundles) {
    std::vector<SharedGroupBundle> out;
    for (const auto& bundle : bundles)
        if (bundle.group.kind != "pair") out.push_back(bundle);
    return out;
}

std::optional<std::string> paneGroup(const std::optional<std::string>& selection,
                                     const std::vector<SharedGroupBundle>& listed) {
    if (!selection) return std::nullopt;
    // The match is made against the listed groups, so a selection whose group has gone yields none
    // without the caller's selection being changed.
    for (const auto& bundle : listed)
        if (bundle.group.ulid == *selection) return selection;
    return std::nullopt;
}

FriendRequestLook friendRequestLook(const SharedInviteRow& request) {
    // A missing name and an empty one are treated alike, so the row does not show a blank title.
    const bool named = request.invitedBy && !request.invitedBy->empty();
    FriendRequestLook look;
    look.name = named ? *request.invitedBy : "Someone";
    look.avatar = named ? *request.invitedBy : "?";
    look.accepted = "You and " + (named ? *request.invitedBy : std::string("your friend")) + " are friends";
    return look;
}

int friendTone(const FriendView& view, const std::string& currency) {
    if (view.pending()) return 0;
    const auto main = view.primary(currency);
    // With no primary amount, or an unknown one, there is no direction to colour, so the line
    // stays muted.
    if (!main || !isKnownMinor(main->first)) return 0;
    return main->first < 1 ? -1 : 1;
}

}  // namespace budget
