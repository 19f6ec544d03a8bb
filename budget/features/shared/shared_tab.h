#pragma once
// What the Shared tab shows of the stored groups and invitations: the rows' lines, the
// invitation heading and which group the right pane shows. Plain text only: group and
// inviter names come from other users.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "budget/data/local/app_database.h"
#include "budget/domain/year_month.h"
#include "budget/features/shared/friends.h"
#include "budget/features/shared/group_money.h"

namespace budget {

// Below zero: the expense colour; zero: muted; above: the income colour.
int toneOf(std::int64_t signedAmount);

struct GroupRowLook {
    std::string ulid;
    std::string name;
    std::string emoji;
    bool household = false;
    // The muted line under the name.
    std::string summary;
    // A household with a monthly budget shows its meter.
    bool meter = false;
    std::int64_t spent = 0;
    std::int64_t budget = 0;
    // Shown only when set; coloured by `myTone`.
    std::optional<std::string> myLine;
    int myTone = 0;
};

// One group row for the month `month` (the current local month on screen).
GroupRowLook groupRowLook(const GroupMoney& money, YearMonth month);

// "Invite" for one, "Invites" for several.
std::string invitesHeading(std::size_t count);
// "Household budget" or "Trip or group", after "<inviter> invited you · " when one is named.
std::string inviteSubtitle(const SharedInviteRow& invite);

// Invitations to groups (for the tab) and friend requests (pair groups, for the friends
// section), each in the store's order.
struct SplitInvites {
    std::vector<SharedInviteRow> groups;
    std::vector<SharedInviteRow> friends;
};
SplitInvites splitInvites(const std::vector<SharedInviteRow>& invites);

// The groups the tab lists: every kind but "pair", in the store's order.
std::vector<SharedGroupBundle> listedGroups(const std::vector<SharedGroupBundle>& bundles);

// The group of the right pane: the selection when it is still listed, else none (a group
// that was left or deleted), while the selection itself stays.
std::optional<std::string> paneGroup(const std::optional<std::string>& selection,
                                     const std::vector<SharedGroupBundle>& listed);

// A friend request's row.
struct FriendRequestLook {
    std::string name;    // title: the inviter, or "Someone"
    std::string avatar;  // the inviter, or "?"
    std::string accepted;  // the message after accepting
};
FriendRequestLook friendRequestLook(const SharedInviteRow& request);

// The friend's line colour: muted while pending or settled, expense when I owe, else income.
int friendTone(const FriendView& view, const std::string& currency);

}  // namespace budget
