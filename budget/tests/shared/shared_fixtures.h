/*
 * Builds groups in memory: memberRow makes the people, groupBundle ties them to a group, and
 * addExpense books expenses into the finished bundle. The group has to exist first, because
 * addExpense copies its ulid into each expense row.
 */
#pragma once
// Small shared-group bundles for the shared-expense tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "budget/data/local/app_database.h"

namespace budget::testing {

inline SharedMemberRow memberRow(std::string ulid, std::string name, std::string status = "active",
                                 std::optional<std::string> userUlid = std::nullopt) {
    SharedMemberRow row;
    row.ulid = std::move(ulid);
    row.name = std::move(name);
    row.status = std::move(status);
    row.userUlid = std::move(userUlid);
    return row;
}

inline SharedGroupBundle groupBundle(std::string ulid, std::string kind, std::string me,
                                     std::vector<SharedMemberRow> members, std::string currency = "EUR",
                                     std::string name = "Group") {
    SharedGroupBundle bundle;
    bundle.group.ulid = std::move(ulid);
    bundle.group.kind = std::move(kind);
    bundle.group.name = std::move(name);
    bundle.group.currency = std::move(currency);
    bundle.group.myMemberUlid = std::move(me);
    // Needs the group's ulid and myMemberUlid set above. Whatever groupUlid or isMe a row came
    // with is overwritten, and if no row has the ulid `me`, nobody is marked as me.
    for (auto& member : members) {
        member.groupUlid = bundle.group.ulid;
        member.isMe = member.ulid == bundle.group.myMemberUlid;
    }
    bundle.members = std::move(members);
    return bundle;
}

// One expense of `amount` that `paidBy` paid, owed as `shares`.
inline void addExpense(SharedGroupBundle& bundle, std::string ulid, std::string paidBy, std::int64_t amount,
                       std::map<std::string, std::int64_t> shares, std::optional<std::string> payers = std::nullopt) {
    SharedExpenseRow row;
    // Copied, not moved, because the same ulid is the key for the shares at the end. Reusing a
    // ulid in one bundle would add a second row but replace the first one's shares.
    row.ulid = ulid;
    row.groupUlid = bundle.group.ulid;
    row.paidByMemberUlid = std::move(paidBy);
    row.amountMinor = amount;
    row.payers = std::move(payers);
    bundle.expenses.push_back(std::move(row));
    bundle.shares[ulid] = std::move(shares);
}

}  // namespace budget::testing
