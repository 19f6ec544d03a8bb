/*
 * Declares the budget's rows as plain structs and ties their members to named SQL columns through
 * member pointers. A write travels as a companion record checked against the column descriptions,
 * and a read comes back as the matching row struct. Defaults stand in two places, the member
 * initialiser for rows built in C++ and defaultsTo for the column, so a change to one needs a look
 * at the other. The table objects are inline constants, one object per program, which lets all()
 * and shared() hand out their addresses. A changed column also concerns files already on disk,
 * which AppDatabase::openSchema upgrades by version.
 */
#pragma once
// The budget schema: one row struct and one table description per table. DDL, the
// integrity check, row mapping, write sources and the JSON form all come from these
// descriptions (platform/sql); nothing here is written twice per column.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sql/table_of.h"

namespace budget {

using platform::sql::DateTime;

// Ledger tables.

struct AccountRow {
    // The primary key, and the value other rows store to refer to this one; those references are
    // plain text columns with no foreign key in the descriptions below.
    std::string ulid;
    std::string name;
    std::string type;
    // Whole minor units, so sums stay exact: 12.50 in a currency with two decimals is 1250.
    std::int64_t startingBalanceMinor = 0;
    std::string currency;
    std::string color;
    std::string icon;
    bool tracked = true;
    bool archived = false;
    std::int64_t position = 0;
    // None is stored as NULL, which is a different value from an empty string.
    std::optional<std::string> system;
    DateTime updatedAt;
    std::int64_t version = 1;
    // True unless stated otherwise, so a locally built row is picked up by pendingChanges. Code
    // that stores a row received from the server has to set it to false, or the row is queued to
    // be pushed back.
    bool dirty = true;
    // A soft delete: the row stays with this set, so the ledger sync can still push the deletion.
    // purgeAccount is what removes the row itself.
    std::optional<DateTime> deletedAt;

    // Covers the bookkeeping fields too, so two rows that differ only in dirty or version are
    // unequal.
    bool operator==(const AccountRow&) const = default;
};

// Follows the same sync pattern as AccountRow: dirty starts true, and a deleted category keeps its
// row until it is purged.
struct CategoryRow {
    std::string ulid;
    std::string name;
    std::string kind;
    std::string color;
    std::string icon;
    bool isDefault = false;
    bool archived = false;
    std::int64_t position = 0;
    DateTime updatedAt;
    std::int64_t version = 1;
    bool dirty = true;
    std::optional<DateTime> deletedAt;

    bool operator==(const CategoryRow&) const = default;
};

// Besides the ledger entry itself, the row carries the state of its receipt photo, which goes up
// separately from the other fields. A transaction can therefore have pending work while dirty is
// already false, and the pending queries have to look at both.
struct TransactionRow {
    std::string ulid;
    std::string accountUlid;
    // Optional, unlike accountUlid, so code that reads it has to handle a transaction with no
    // second account.
    std::optional<std::string> destAccountUlid;
    std::optional<std::string> categoryUlid;
    std::string type;
    // The 0 is only the C++ starting value; the column has no default, so an inserting record must
    // state the amount.
    std::int64_t amountMinor = 0;
    std::string currency;
    // Range reads filter on this and sort by it, newest day first. Rows of the same day fall back
    // to ulid descending, which keeps their order stable between reads.
    DateTime occurredOn;
    std::optional<std::string> note;
    bool hasImage = false;
    // The image still waiting to go up. clearPendingImage compares it with the path that was sent,
    // so a newer photo chosen during the upload is not dropped when the older one finishes.
    std::optional<std::string> pendingImagePath;
    // Needs its own flag because an empty pendingImagePath alone cannot tell "nothing to do" from
    // "remove the photo on the server".
    bool pendingImageRemoval = false;
    // transactionForSplit and splitItemRow look rows up by this value. The column is not declared
    // unique; only ulid is the key.
    std::optional<std::string> splitUlid;
    std::optional<std::string> splitPart;
    std::optional<std::string> paidByName;
    DateTime updatedAt;
    std::int64_t version = 1;
    bool dirty = true;
    std::optional<DateTime> deletedAt;

    bool operator==(const TransactionRow&) const = default;
};

// Has no dirty, version or deletedAt of its own. Items are replaced as a whole set by
// replaceItems, and a changed set is found for pushing only through its transaction, which must be
// marked dirty. Purging the transaction leaves these rows, so purgeItemsFor has to be called as
// well.
struct TransactionItemRow {
    std::string ulid;
    std::string transactionUlid;
    std::string name;
    std::int64_t amountMinor = 0;
    std::int64_t position = 0;

    bool operator==(const TransactionItemRow&) const = default;
};

// Shared-group tables.

struct SharedGroupRow {
    std::string ulid;
    // isHousehold() matches the exact text "household"; any other value counts as not a household.
    std::string kind;
    std::string name;
    std::optional<std::string> icon;
    std::string currency;
    // None means no budget is stored, which is not the same as a budget of 0.
    std::optional<std::int64_t> monthlyBudgetMinor;
    std::optional<std::string> funderMemberUlid;
    std::string myMemberUlid;
    // iAmOwner() is true only for the exact text "owner", so the default gives no owner rights.
    std::string myRole = "member";
    DateTime updatedAt;
    std::int64_t version = 1;
    // False here, while the categories, expenses and settlements of a group start true. Groups are
    // also not among the tables watchDirtyCount counts.
    bool dirty = false;
    std::optional<DateTime> deletedAt;

    // The defaulted comparison of SharedGroupBundle is built on this operator and those of the
    // other shared rows it holds.
    bool operator==(const SharedGroupRow&) const = default;
};

// A member who is no longer active keeps the row, with the change shown in status. Expenses,
// shares and settlements name members by ulid, and SharedGroupBundle::member() finds them whatever
// their status, so deleting a row would leave those names unresolved.
struct SharedMemberRow {
    std::string ulid;
    std::string groupUlid;
    std::string status;
    std::string role = "member";
    std::string name;
    std::optional<std::string> username;
    std::optional<std::string> avatarUrl;
    bool isMe = false;
    std::optional<std::string> userUlid;
    std::optional<DateTime> joinedAt;
    std::optional<DateTime> leftAt;

    bool operator==(const SharedMemberRow&) const = default;
};

struct SharedCategoryRow {
    std::string ulid;
    std::string groupUlid;
    std::string name;
    std::string icon;
    std::string color;
    std::int64_t position = 0;
    // Separate from dirty: a new row starts with synced false and dirty true, and code that
    // changes one must not assume the other follows.
    bool synced = false;
    DateTime updatedAt;
    std::int64_t version = 1;
    bool dirty = true;
    // Deleted categories stay in the bundle's list; liveCategories() is the view to use where they
    // must not appear.
    std::optional<DateTime> deletedAt;

    bool operator==(const SharedCategoryRow&) const = default;
};

// The amount sits here, but who owes what does not: the portions are SharedShareRow rows keyed by
// this ulid. Writing an expense therefore usually means writing its shares too, and reading one
// without them gives only the total.
struct SharedExpenseRow {
    std::string ulid;
    std::string groupUlid;
    std::optional<std::string> categoryUlid;
    std::string paidByMemberUlid;
    std::optional<std::string> createdByMemberUlid;
    std::optional<std::string> updatedByMemberUlid;
    std::int64_t amountMinor = 0;
    DateTime occurredOn;
    std::optional<std::string> note;
    // Matches the column default, so a row built in C++ and an insert that omits the mode both end
    // up as "funder".
    std::string splitMode = "funder";
    std::optional<std::string> splitHow;
    std::optional<std::string> splitInput;
    // JSON text from encodePayers, or none when fewer than two non-zero payers remain. Payers of
    // 700 and 300 are stored, while 1000 and 0 leave a single entry and give none, so readers must
    // fall back to paidByMemberUlid. Read it with decodePayers, which turns missing or malformed
    // text into an empty map.
    std::optional<std::string> payers;
    std::optional<std::string> splitUlid;
    // This and the two account fields below are independent optionals. They point into the ledger
    // tables, not the shared ones, and no constraint here clears them when the ledger row is
    // purged.
    std::optional<std::string> ledgerTransactionUlid;
    std::optional<std::string> ledgerAccountUlid;
    std::optional<std::string> pendingLedgerAccountUlid;
    bool synced = false;
    DateTime updatedAt;
    std::int64_t version = 1;
    bool dirty = true;
    std::optional<DateTime> deletedAt;

    bool operator==(const SharedExpenseRow&) const = default;
};

// One member's portion of one expense, identified by the pair and not by a ulid of its own. It has
// no dirty or deletedAt, so its state follows the expense; the shares of a deleted expense remain
// and are included in the bundle.
struct SharedShareRow {
    std::string expenseUlid;
    std::string memberUlid;
    std::int64_t amountMinor = 0;

    bool operator==(const SharedShareRow&) const = default;
};

// A payment between two members, with the direction held only in which member stands in which
// field. It has its own sync fields, like an expense, but no share rows.
struct SharedSettlementRow {
    std::string ulid;
    std::string groupUlid;
    std::string fromMemberUlid;
    std::string toMemberUlid;
    std::optional<std::string> createdByMemberUlid;
    std::int64_t amountMinor = 0;
    DateTime occurredOn;
    std::optional<std::string> note;
    std::optional<std::string> pendingLedgerAccountUlid;
    bool synced = false;
    DateTime updatedAt;
    std::int64_t version = 1;
    bool dirty = true;
    std::optional<DateTime> deletedAt;

    bool operator==(const SharedSettlementRow&) const = default;
};

// Carries the group's name and kind itself, so an invite can be shown without a matching
// shared_groups row. With no dirty flag, it never adds to the count of unsent changes.
struct SharedInviteRow {
    std::string ulid;
    std::string groupUlid;
    std::string groupName;
    std::string groupKind;
    std::optional<std::string> invitedBy;

    bool operator==(const SharedInviteRow&) const = default;
};

// Partial-update records: each slot absent, present, or present with NULL.
using AccountsCompanion = platform::sql::CompanionOf<AccountRow>;
using CategoriesCompanion = platform::sql::CompanionOf<CategoryRow>;
using TransactionsCompanion = platform::sql::CompanionOf<TransactionRow>;
using TransactionItemsCompanion = platform::sql::CompanionOf<TransactionItemRow>;
using SharedGroupsCompanion = platform::sql::CompanionOf<SharedGroupRow>;
using SharedMembersCompanion = platform::sql::CompanionOf<SharedMemberRow>;
using SharedCategoriesCompanion = platform::sql::CompanionOf<SharedCategoryRow>;
using SharedExpensesCompanion = platform::sql::CompanionOf<SharedExpenseRow>;
using SharedExpenseSharesCompanion = platform::sql::CompanionOf<SharedShareRow>;
using SharedSettlementsCompanion = platform::sql::CompanionOf<SharedSettlementRow>;
using SharedInvitesCompanion = platform::sql::CompanionOf<SharedInviteRow>;

namespace tables {

using platform::sql::column;
using platform::sql::TableOf;

// Column order is declaration order: DDL, row mapping and the JSON form follow it.

inline const TableOf<AccountRow> accounts{"accounts", {"ulid"},
    column("ulid", &AccountRow::ulid),
    column("name", &AccountRow::name).length(1, 80),
    column("type", &AccountRow::type),
    column("starting_balance_minor", &AccountRow::startingBalanceMinor).defaultsTo(0),
    column("currency", &AccountRow::currency).length(3, 3),
    column("color", &AccountRow::color),
    column("icon", &AccountRow::icon),
    column("tracked", &AccountRow::tracked).defaultsTo(true),
    column("archived", &AccountRow::archived).defaultsTo(false),
    column("position", &AccountRow::position).defaultsTo(0),
    column("system", &AccountRow::system),
    column("updated_at", &AccountRow::updatedAt),
    column("version", &AccountRow::version).defaultsTo(1),
    column("dirty", &AccountRow::dirty).defaultsTo(true),
    column("deleted_at", &AccountRow::deletedAt)};

// The length bound belongs to the column and not to the struct: a default-built CategoryRow has an
// empty name, which falls outside 1 to 60 and is caught only when a record is validated for
// writing.
inline const TableOf<CategoryRow> categories{"categories", {"ulid"},
    column("ulid", &CategoryRow::ulid),
    column("name", &CategoryRow::name).length(1, 60),
    column("kind", &CategoryRow::kind),
    column("color", &CategoryRow::color),
    column("icon", &CategoryRow::icon),
    column("is_default", &CategoryRow::isDefault).defaultsTo(false),
    column("archived", &CategoryRow::archived).defaultsTo(false),
    column("position", &CategoryRow::position).defaultsTo(0),
    column("updated_at", &CategoryRow::updatedAt),
    column("version", &CategoryRow::version).defaultsTo(1),
    column("dirty", &CategoryRow::dirty).defaultsTo(true),
    column("deleted_at", &CategoryRow::deletedAt)};

// ulid, account_ulid, type, amount_minor, currency, occurred_on and updated_at have neither an
// optional member nor a default. Upserts are validated as inserts, so a record must supply them
// even when the row already exists.
inline const TableOf<TransactionRow> transactions{"transactions", {"ulid"},
    column("ulid", &TransactionRow::ulid),
    column("account_ulid", &TransactionRow::accountUlid),
    column("dest_account_ulid", &TransactionRow::destAccountUlid),
    column("category_ulid", &TransactionRow::categoryUlid),
    column("type", &TransactionRow::type),
    column("amount_minor", &TransactionRow::amountMinor),
    column("currency", &TransactionRow::currency).length(3, 3),
    column("occurred_on", &TransactionRow::occurredOn),
    column("note", &TransactionRow::note),
    column("has_image", &TransactionRow::hasImage).defaultsTo(false),
    column("pending_image_path", &TransactionRow::pendingImagePath),
    column("pending_image_removal", &TransactionRow::pendingImageRemoval).defaultsTo(false),
    column("split_ulid", &TransactionRow::splitUlid),
    column("split_part", &TransactionRow::splitPart),
    column("paid_by_name", &TransactionRow::paidByName),
    column("updated_at", &TransactionRow::updatedAt),
    column("version", &TransactionRow::version).defaultsTo(1),
    column("dirty", &TransactionRow::dirty).defaultsTo(true),
    column("deleted_at", &TransactionRow::deletedAt)};

// transaction_ulid is an ordinary column, so one transaction can have many items; position records
// their order.
inline const TableOf<TransactionItemRow> transactionItems{"transaction_items", {"ulid"},
    column("ulid", &TransactionItemRow::ulid),
    column("transaction_ulid", &TransactionItemRow::transactionUlid),
    column("name", &TransactionItemRow::name).length(1, 120),
    column("amount_minor", &TransactionItemRow::amountMinor),
    column("position", &TransactionItemRow::position).defaultsTo(0)};

// Only the currency has a length bound here; the group name has none, unlike the names in the
// ledger tables.
inline const TableOf<SharedGroupRow> sharedGroups{"shared_groups", {"ulid"},
    column("ulid", &SharedGroupRow::ulid),
    column("kind", &SharedGroupRow::kind),
    column("name", &SharedGroupRow::name),
    column("icon", &SharedGroupRow::icon),
    column("currency", &SharedGroupRow::currency).length(3, 3),
    column("monthly_budget_minor", &SharedGroupRow::monthlyBudgetMinor),
    column("funder_member_ulid", &SharedGroupRow::funderMemberUlid),
    column("my_member_ulid", &SharedGroupRow::myMemberUlid),
    column("my_role", &SharedGroupRow::myRole).defaultsTo("member"),
    column("updated_at", &SharedGroupRow::updatedAt),
    column("version", &SharedGroupRow::version).defaultsTo(1),
    column("dirty", &SharedGroupRow::dirty).defaultsTo(false),
    column("deleted_at", &SharedGroupRow::deletedAt)};

inline const TableOf<SharedMemberRow> sharedMembers{"shared_members", {"ulid"},
    column("ulid", &SharedMemberRow::ulid),
    column("group_ulid", &SharedMemberRow::groupUlid),
    column("status", &SharedMemberRow::status),
    column("role", &SharedMemberRow::role).defaultsTo("member"),
    column("name", &SharedMemberRow::name),
    column("username", &SharedMemberRow::username),
    column("avatar_url", &SharedMemberRow::avatarUrl),
    column("is_me", &SharedMemberRow::isMe).defaultsTo(false),
    column("user_ulid", &SharedMemberRow::userUlid),
    column("joined_at", &SharedMemberRow::joinedAt),
    column("left_at", &SharedMemberRow::leftAt)};

// Icon and colour are defaulted by the column but not by the struct. An insert that leaves them
// out gets the bookmark icon and #7B8794, while a default-built SharedCategoryRow holds two empty
// strings and would write those.
inline const TableOf<SharedCategoryRow> sharedCategories{"shared_categories", {"ulid"},
    column("ulid", &SharedCategoryRow::ulid),
    column("group_ulid", &SharedCategoryRow::groupUlid),
    column("name", &SharedCategoryRow::name),
    column("icon", &SharedCategoryRow::icon).defaultsTo("🔖"),
    column("color", &SharedCategoryRow::color).defaultsTo("#7B8794"),
    column("position", &SharedCategoryRow::position).defaultsTo(0),
    column("synced", &SharedCategoryRow::synced).defaultsTo(false),
    column("updated_at", &SharedCategoryRow::updatedAt),
    column("version", &SharedCategoryRow::version).defaultsTo(1),
    column("dirty", &SharedCategoryRow::dirty).defaultsTo(true),
    column("deleted_at", &SharedCategoryRow::deletedAt)};

// Many of these members share the type optional string, so pairing a column name with the wrong
// member still compiles. Check each pair by eye when adding one.
inline const TableOf<SharedExpenseRow> sharedExpenses{"shared_expenses", {"ulid"},
    column("ulid", &SharedExpenseRow::ulid),
    column("group_ulid", &SharedExpenseRow::groupUlid),
    column("category_ulid", &SharedExpenseRow::categoryUlid),
    column("paid_by_member_ulid", &SharedExpenseRow::paidByMemberUlid),
    column("created_by_member_ulid", &SharedExpenseRow::createdByMemberUlid),
    column("updated_by_member_ulid", &SharedExpenseRow::updatedByMemberUlid),
    column("amount_minor", &SharedExpenseRow::amountMinor),
    column("occurred_on", &SharedExpenseRow::occurredOn),
    column("note", &SharedExpenseRow::note),
    column("split_mode", &SharedExpenseRow::splitMode).defaultsTo("funder"),
    column("split_how", &SharedExpenseRow::splitHow),
    column("split_input", &SharedExpenseRow::splitInput),
    column("payers", &SharedExpenseRow::payers),
    column("split_ulid", &SharedExpenseRow::splitUlid),
    column("ledger_transaction_ulid", &SharedExpenseRow::ledgerTransactionUlid),
    column("ledger_account_ulid", &SharedExpenseRow::ledgerAccountUlid),
    column("pending_ledger_account_ulid", &SharedExpenseRow::pendingLedgerAccountUlid),
    column("synced", &SharedExpenseRow::synced).defaultsTo(false),
    column("updated_at", &SharedExpenseRow::updatedAt),
    column("version", &SharedExpenseRow::version).defaultsTo(1),
    column("dirty", &SharedExpenseRow::dirty).defaultsTo(true),
    column("deleted_at", &SharedExpenseRow::deletedAt)};

// The two-column key allows one share per member and expense: E1 with M1 and E1 with M2 are two
// rows, while a second E1 with M1 meets the existing key.
inline const TableOf<SharedShareRow> sharedExpenseShares{"shared_expense_shares", {"expense_ulid", "member_ulid"},
    column("expense_ulid", &SharedShareRow::expenseUlid),
    column("member_ulid", &SharedShareRow::memberUlid),
    column("amount_minor", &SharedShareRow::amountMinor)};

// from_member_ulid and to_member_ulid have the same C++ type, so swapping their members would
// compile and silently reverse who paid whom.
inline const TableOf<SharedSettlementRow> sharedSettlements{"shared_settlements", {"ulid"},
    column("ulid", &SharedSettlementRow::ulid),
    column("group_ulid", &SharedSettlementRow::groupUlid),
    column("from_member_ulid", &SharedSettlementRow::fromMemberUlid),
    column("to_member_ulid", &SharedSettlementRow::toMemberUlid),
    column("created_by_member_ulid", &SharedSettlementRow::createdByMemberUlid),
    column("amount_minor", &SharedSettlementRow::amountMinor),
    column("occurred_on", &SharedSettlementRow::occurredOn),
    column("note", &SharedSettlementRow::note),
    column("pending_ledger_account_ulid", &SharedSettlementRow::pendingLedgerAccountUlid),
    column("synced", &SharedSettlementRow::synced).defaultsTo(false),
    column("updated_at", &SharedSettlementRow::updatedAt),
    column("version", &SharedSettlementRow::version).defaultsTo(1),
    column("dirty", &SharedSettlementRow::dirty).defaultsTo(true),
    column("deleted_at", &SharedSettlementRow::deletedAt)};

// Keyed by the invite's own ulid; group_ulid is not unique, so the table itself does not prevent
// two invites to one group.
inline const TableOf<SharedInviteRow> sharedInvites{"shared_invites", {"ulid"},
    column("ulid", &SharedInviteRow::ulid),
    column("group_ulid", &SharedInviteRow::groupUlid),
    column("group_name", &SharedInviteRow::groupName),
    column("group_kind", &SharedInviteRow::groupKind),
    column("invited_by", &SharedInviteRow::invitedBy)};

// The eleven tables in creation order.
const std::vector<const platform::sql::Table*>& all();
// The seven shared-group tables, in the order the upgrade, the wipe and the group watches use.
const std::vector<const platform::sql::Table*>& shared();

}  // namespace tables

}  // namespace budget
