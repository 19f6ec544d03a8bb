#pragma once
// The friend page's content worked out from one FriendView: the pair's activity, the hero's
// lines, where the balance comes from and whether the friend may be removed.

#include <cstdint>
#include <string>
#include <vector>

#include "budget/data/local/app_database.h"
#include "budget/features/shared/friends.h"

namespace budget {

struct FriendActivityItem {
    std::int64_t amountMinor = 0;
    DateTime day;
    std::string detail;
    std::string key;
    std::string title;
};

// The pair group's live expenses and settle-ups, newest day first.
std::vector<FriendActivityItem> friendActivity(const FriendView& view);

// The page lists this many of the newest items.
inline constexpr std::size_t kFriendActivityShown = 30;

// One muted line per currency ("Owes you €6.00", "You owe $2.00"); none for a single one.
std::vector<std::string> friendCurrencyLines(const FriendView& view);

// "Where it comes from": one entry per balance.
struct FriendPart {
    std::string groupUlid;
    std::string title;  // "Between you two" for the pair, else the group's name
    std::string value;  // "you owe €4.00" / "owes you €10.00"
    bool opensGroup = false;  // household and trip rows open their group
};
std::vector<FriendPart> friendParts(const FriendView& view);

// The removal row, its footer and its confirmation.
struct FriendRemoval {
    std::string rowTitle;
    bool enabled = false;
    std::string footer;
    std::string confirmTitle;
    std::string confirmMessage;
    std::string confirmButton;
};
FriendRemoval friendRemoval(const FriendView& view);

}  // namespace budget
