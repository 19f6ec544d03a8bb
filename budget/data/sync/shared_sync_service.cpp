/*
 * Keeps shared groups, with their members, categories, expenses, settle-ups and invites, in step
 * between the local tables and the server. A sync waits for its turn, pushes the dirty rows one
 * request at a time, then pulls what changed since a stored cursor and moves the cursor last.
 * Functions ending in On run on the worker inside a database job; the coroutines send the requests
 * and queue those jobs. A dirty local row wins over a pulled copy until its push is answered,
 * except where its group is gone. Each pass works on a Run, a snapshot of the service's parts, and
 * checks its signal after waits so that a cancelled pass stops early.
 */
#include "budget/data/sync/shared_sync_service.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QtCore/QDebug>
#include <SQLiteCpp/Savepoint.h>

#include "budget/core/ulid.h"
#include "budget/data/sync/wire.h"
#include "platform/json/json_reader.h"
#include "platform/sql/statements.h"

namespace budget {

using platform::http::HttpError;
using platform::http::Json;
using platform::http::Request;
using platform::http::Response;
using platform::sql::Value;

// Turns the stored split text into a number for each member. Missing, unreadable or non-object
// text gives an empty map instead of an error, and entries that are no number are left out: {"a":
// 2, "b": " 3.5 ", "c": true} gives a = 2 and b = 3.5.
PersonNumbers decodeSplitInput(const std::optional<std::string>& text) {
    PersonNumbers out;
    if (!text || text->empty()) return out;
    const auto json = platform::json::readOrdered(*text);
    if (json.is_discarded() || !json.is_object()) return out;
    for (const auto& [key, value] : json.items()) {
        if (value.is_number()) {
            out.insertOrAssign(key, value.get<double>());
        } else if (value.is_string()) {
            if (const auto number = parseNumber(trimText(value.get<std::string>()))) out.insertOrAssign(key, *number);
        }
    }
    return out;
}

// Gives none for missing or unreadable text; splitObject then falls through to a mode it can still
// build.
std::optional<ItemsSplit> decodeItemsInput(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    const auto json = platform::json::readOrdered(*text);
    if (json.is_discarded()) return std::nullopt;
    return ItemsSplit::fromJson(json);
}

// The count picks the wording: 1 gives "1 unsent change", 3 gives "3 unsent changes".
std::string goneGroupMessage(const std::string& groupName, std::int64_t unsent) {
    return "shared group \"" + groupName + "\": this group is no longer available to you, so " + std::to_string(unsent) +
           (unsent == 1 ? " unsent change" : " unsent changes") + " could not be sent";
}

namespace {

// How far a pull reaches back behind its cursor, so that a change stored around the time of the
// last pull is not missed. Rows inside the overlap arrive twice, which the upserts by ulid absorb.
constexpr auto kOverlap = std::chrono::seconds(300);

// A missing key, a null and a parent that is no object all read as the same null, so lookups can
// be nested without checks. The result refers into the object passed, which must outlive it.
const Json& at(const Json& object, const char* key) {
    static const Json kNull;
    if (!object.is_object()) return kNull;
    const auto it = object.find(key);
    return it == object.end() ? kNull : *it;
}

// The pointers refer into the value passed, so it must stay alive and unchanged while they are
// used. Elements that are no objects are dropped, and anything but an array gives an empty list.
std::vector<const Json*> listOf(const Json& value) {
    std::vector<const Json*> out;
    if (!value.is_array()) return out;
    for (const auto& element : value) {
        if (element.is_object()) out.push_back(&element);
    }
    return out;
}

// An id that is absent or not text throws, which a pull counts as a skipped object. Text that is
// merely no ULID passes here and is turned away by validId without an exception.
std::string rowUlid(const Json& row, const char* what) {
    const Json& ulid = at(row, "ulid");
    if (!ulid.is_string()) throw wire::FormatError(std::string("a shared ") + what + " without a text \"ulid\"");
    return canonicalUlid(ulid.get<std::string>());
}

bool validId(const std::string& ulid, const char* what) {
    if (wire::isUlid(ulid)) return true;
    qWarning("budget shared sync: skipped a %s whose id is not a ULID: %s", what, ulid.c_str());
    return false;
}

// A value of the wrong type counts as absent, so the callers' defaults cover both cases.
std::optional<std::string> textOrNull(const Json& object, const char* key) {
    const Json& value = at(object, key);
    if (value.is_string()) return value.get<std::string>();
    return std::nullopt;
}

// Cuts toward zero: 3.9 gives 3 and -3.9 gives -3. The bound lies just under the largest 64-bit
// integer, about 9.22e18, because converting a double outside the range is undefined.
std::int64_t truncated(const Json& value) {
    if (!value.is_number()) return 0;
    const double number = value.get<double>();
    if (!std::isfinite(number) || std::fabs(number) > 9.0e18) return 0;
    return static_cast<std::int64_t>(std::trunc(number));
}

void execWith(SQLite::Database& c, const std::string& sql, const std::string& value) {
    SQLite::Statement statement(c, sql);
    statement.bind(1, value);
    statement.exec();
}

// Worker-side applies: each answers whether it wrote something.

bool applyCategoryOn(SQLite::Database& c, const Json& json, const std::string& groupUlid, bool force) {
    const std::string ulid = rowUlid(json, "category");
    if (!validId(ulid, "category")) return false;
    const auto stored = shared::categoryByUlid(c, ulid);
    // An unsent local edit is kept over the server's copy. Only a caller that passes force may
    // overwrite it.
    if (!force && stored && stored->dirty) return false;
    SharedCategoryRow row;
    row.ulid = ulid;
    // A category nested in a group's answer need not name its group; the caller's group stands in.
    row.groupUlid = wire::ulidOrNull(at(json, "group")).value_or(groupUlid);
    row.name = textOrNull(json, "name").value_or("");
    row.icon = textOrNull(json, "icon").value_or("🔖");
    row.color = textOrNull(json, "color").value_or("#7B8794");
    row.position = truncated(at(json, "position"));
    row.synced = true;
    row.updatedAt = wire::when(at(json, "updated_at"));
    // The server's copy does not move the version; a row new here starts at 1. The version is what
    // markCleanOn compares after a push.
    row.version = stored ? stored->version : 1;
    row.dirty = false;
    // A deleted category stays as a row with a deletion time, whereas deleted expenses and
    // settle-ups are removed from their tables.
    if (at(json, "deleted_at").is_string()) row.deletedAt = wire::when(at(json, "deleted_at"));
    platform::sql::upsert(c, wire::wholeRow(tables::sharedCategories, row));
    return true;
}

// Checks run from cheap to final: id, unsent local edit, deletion, then the fields a row cannot do
// without. Only after these are the row and its shares written.
bool applyExpenseOn(SQLite::Database& c, const Json& json, bool force) {
    const std::string ulid = rowUlid(json, "expense");
    if (!validId(ulid, "expense")) return false;
    const auto stored = shared::expenseByUlid(c, ulid);
    if (!force && stored && stored->dirty) return false;
    if (!at(json, "deleted_at").is_null()) {
        // Deleting what was never stored here writes nothing, so the pull does not count it.
        if (!stored) return false;
        shared::purgeExpense(c, ulid);
        return true;
    }
    const auto group = wire::ulidOrNull(at(json, "group"));
    // An answer that leaves the group out is still usable for a known expense, which keeps its
    // stored group. A new expense without one is dropped.
    const std::optional<std::string> groupUlid = group ? group : (stored ? std::optional(stored->groupUlid) : std::nullopt);
    if (!groupUlid || !validId(*groupUlid, "group")) return false;
    const auto payer = wire::ulidOrNull(at(json, "paid_by"));
    if (!payer) return false;

    SharedExpenseRow row;
    row.ulid = ulid;
    row.groupUlid = *groupUlid;
    row.categoryUlid = wire::ulidOrNull(at(json, "category"));
    row.paidByMemberUlid = *payer;
    row.createdByMemberUlid = wire::ulidOrNull(at(json, "created_by"));
    row.updatedByMemberUlid = wire::ulidOrNull(at(json, "updated_by"));
    row.amountMinor = wire::minor(at(json, "amount"));
    row.occurredOn = wire::day(at(json, "occurred_on"), "shared expense " + ulid);
    row.note = textOrNull(json, "note");
    row.splitMode = textOrNull(json, "split_mode").value_or("funder");
    row.splitHow = textOrNull(json, "split_how");
    // Kept as JSON text; decodeSplitInput or decodeItemsInput reads it back when the expense is
    // next pushed.
    if (const Json& input = at(json, "split_input"); input.is_object()) row.splitInput = input.dump();
    if (const Json& payers = at(json, "payers"); payers.is_array()) {
        PayersMap map;
        for (const Json* entry : listOf(payers)) {
            if (const auto member = wire::ulidOrNull(at(*entry, "member"))) {
                // Should a member be listed twice, the later amount replaces the earlier; they are
                // not added up.
                map.insertOrAssign(*member, wire::minor(at(*entry, "amount")));
            }
        }
        row.payers = encodePayers(map);
    }
    row.splitUlid = wire::ulidOrNull(at(json, "split"));
    if (const Json& mine = at(json, "my_ledger"); mine.is_object()) {
        row.ledgerTransactionUlid = wire::ulidOrNull(at(mine, "transaction"));
        row.ledgerAccountUlid = wire::ulidOrNull(at(mine, "account"));
    }
    row.synced = true;
    row.updatedAt = wire::when(at(json, "updated_at"));
    row.version = stored ? stored->version : 1;
    row.dirty = false;
    platform::sql::upsert(c, wire::wholeRow(tables::sharedExpenses, row));
    // Shares are replaced as a whole, and only when the answer has a list. Without one the stored
    // shares stay, while an empty list removes them.
    if (const Json& shares = at(json, "shares"); shares.is_array()) {
        ShareMap map;
        for (const Json* entry : listOf(shares)) {
            if (const auto member = wire::ulidOrNull(at(*entry, "member"))) map[*member] = wire::minor(at(*entry, "amount"));
        }
        shared::replaceShares(c, ulid, map);
    }
    return true;
}

// Follows the same order as applyExpenseOn: a dirty row is kept unless forced, and a deletion is
// handled before the required fields are read, so it needs nothing but the id.
bool applySettlementOn(SQLite::Database& c, const Json& json, bool force) {
    const std::string ulid = rowUlid(json, "settle-up");
    if (!validId(ulid, "settle-up")) return false;
    const auto stored = shared::settlementByUlid(c, ulid);
    if (!force && stored && stored->dirty) return false;
    if (!at(json, "deleted_at").is_null()) {
        if (!stored) return false;
        execWith(c, "DELETE FROM shared_settlements WHERE ulid = ?", ulid);
        return true;
    }
    const auto group = wire::ulidOrNull(at(json, "group"));
    const std::optional<std::string> groupUlid = group ? group : (stored ? std::optional(stored->groupUlid) : std::nullopt);
    const auto from = wire::ulidOrNull(at(json, "from"));
    const auto to = wire::ulidOrNull(at(json, "to"));
    // Both members and a group are required. An incomplete settle-up is passed over without an
    // exception, so it does not add to the skipped count.
    if (!groupUlid || !from || !to || !validId(*groupUlid, "group")) return false;
    SharedSettlementRow row;
    row.ulid = ulid;
    row.groupUlid = *groupUlid;
    row.fromMemberUlid = *from;
    row.toMemberUlid = *to;
    row.createdByMemberUlid = wire::ulidOrNull(at(json, "created_by"));
    row.amountMinor = wire::minor(at(json, "amount"));
    row.occurredOn = wire::day(at(json, "occurred_on"), "settle-up " + ulid);
    row.note = textOrNull(json, "note");
    row.synced = true;
    row.updatedAt = wire::when(at(json, "updated_at"));
    row.version = stored ? stored->version : 1;
    row.dirty = false;
    platform::sql::upsert(c, wire::wholeRow(tables::sharedSettlements, row));
    return true;
}

std::optional<DateTime> plainTime(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return platform::sql::parseIso8601(value.get<std::string>());
}

// The group is gone on the server, so it goes here too; expenses and settle-ups of it not
// yet sent go with it, and `lost` gets a line that says so.
void purgeGoneGroupOn(SQLite::Database& c, const std::string& ulid, std::vector<std::string>* lost) {
    // Without a list to write to, the group is purged with no count taken.
    if (lost) {
        // Counts live unsent expenses and settle-ups; categories are not part of the number. The
        // numbered parameter ?1 lets one bind serve both subqueries.
        SQLite::Statement unsent(c,
                                 "SELECT (SELECT COUNT(*) FROM shared_expenses WHERE group_ulid = ?1 AND dirty = 1 AND "
                                 "deleted_at IS NULL) + (SELECT COUNT(*) FROM shared_settlements WHERE group_ulid = ?1 "
                                 "AND dirty = 1 AND deleted_at IS NULL)");
        unsent.bind(1, ulid);
        unsent.executeStep();
        const std::int64_t count = unsent.getColumn(0).getInt64();
        if (count > 0) {
            // The name has to be read before the purge below removes the group.
            const auto group = shared::groupByUlid(c, ulid);
            lost->push_back(goneGroupMessage(group ? group->name : std::string(), count));
        }
    }
    shared::purgeGroup(c, ulid);
}

// Writes the group row first, then its members and its categories, each list only if the answer
// carries it. The three writes belong together, so callers run this in a transaction or under a
// savepoint.
bool applyGroupOn(SQLite::Database& c, const Json& json, std::vector<std::string>* lost = nullptr) {
    const std::string ulid = rowUlid(json, "group");
    if (!validId(ulid, "group")) return false;
    if (!at(json, "deleted_at").is_null()) {
        purgeGoneGroupOn(c, ulid, lost);
        return true;
    }
    const auto stored = shared::groupByUlid(c, ulid);
    // Two requests can be answered out of order; an answer about the group as it was before the
    // stored one must not put the older group back (a cleared budget would return).
    const auto sent = plainTime(at(json, "updated_at"));
    // Only a strictly older answer is dropped: with 10:05 stored, one from 10:04 is ignored and
    // another from 10:05 is applied again. An answer without a readable time cannot be compared
    // and is applied.
    if (stored && sent && sent->instant() < stored->updatedAt.instant()) return true;
    SharedGroupRow row;
    row.ulid = ulid;
    row.kind = textOrNull(json, "kind").value_or("split");
    row.name = textOrNull(json, "name").value_or("");
    row.icon = textOrNull(json, "icon");
    // A partial answer must not reset what is known, so currency, own member and role fall back to
    // the stored row first and to a fixed default only for a new group.
    row.currency = textOrNull(json, "currency").value_or(stored ? stored->currency : "USD");
    // A null or missing budget leaves the field empty in the new row, which is how a cleared
    // budget arrives.
    if (!at(json, "monthly_budget").is_null()) row.monthlyBudgetMinor = wire::minor(at(json, "monthly_budget"));
    row.funderMemberUlid = wire::ulidOrNull(at(json, "funder"));
    row.myMemberUlid = wire::ulidOrNull(at(json, "my_member")).value_or(stored ? stored->myMemberUlid : "");
    row.myRole = textOrNull(json, "my_role").value_or(stored ? stored->myRole : "member");
    row.updatedAt = wire::when(at(json, "updated_at"));
    row.version = stored ? stored->version : 1;
    row.dirty = false;
    platform::sql::upsert(c, wire::wholeRow(tables::sharedGroups, row));

    if (const Json& members = at(json, "members"); members.is_array()) {
        std::vector<SharedMembersCompanion> rows;
        for (const Json* entry : listOf(members)) {
            if (!at(*entry, "ulid").is_string()) continue;
            SharedMemberRow member;
            member.ulid = canonicalUlid(at(*entry, "ulid").get<std::string>());
            // One member with a bad id is left out alone; the rest of the list is still stored.
            if (!validId(member.ulid, "member")) continue;
            member.groupUlid = ulid;
            member.status = textOrNull(*entry, "status").value_or("active");
            member.role = textOrNull(*entry, "role").value_or("member");
            // The name falls back to the username, and to "Member" when neither is text.
            member.name = textOrNull(*entry, "name").value_or(textOrNull(*entry, "username").value_or("Member"));
            member.username = textOrNull(*entry, "username");
            member.avatarUrl = textOrNull(*entry, "avatar_url");
            // Only a JSON true marks the user's own member; a missing value or the text "true"
            // does not.
            member.isMe = at(*entry, "is_me") == Json(true);
            member.userUlid = wire::ulidOrNull(at(*entry, "user"));
            member.joinedAt = plainTime(at(*entry, "joined_at"));
            member.leftAt = plainTime(at(*entry, "left_at"));
            rows.push_back(wire::wholeRow(tables::sharedMembers, member));
        }
        shared::replaceMembers(c, ulid, rows);
    }
    if (const Json& categories = at(json, "categories"); categories.is_array()) {
        std::set<std::string> listed;
        for (const Json* entry : listOf(categories)) {
            if (!at(*entry, "ulid").is_string()) continue;
            // Not forced, so a category edited here and not yet sent keeps its local state.
            applyCategoryOn(c, *entry, ulid, false);
            // Noted even when the category was not applied, since being listed means the server
            // still has it and the clean-up below must leave it.
            listed.insert(canonicalUlid(at(*entry, "ulid").get<std::string>()));
        }
        // Looks for categories the server no longer lists. One never sent is naturally missing
        // from the answer, and a dirty one still waits for its push, so both are kept out of this
        // query.
        const auto storedCategories = platform::sql::query(
            c, tables::sharedCategories,
            "SELECT * FROM shared_categories WHERE group_ulid = ? AND synced = 1 AND dirty = 0 AND deleted_at IS NULL",
            {Value(ulid)});
        const auto now = localNow();
        for (const auto& category : storedCategories) {
            if (listed.contains(category.ulid)) continue;
            // Sets the deletion time without marking the row dirty, so that it is not pushed back
            // as a delete made here.
            platform::sql::update(c, tables::sharedCategories.companion().set(&SharedCategoryRow::deletedAt, now),
                                  {Value(category.ulid)});
        }
    }
    return true;
}

// The list given replaces the stored invites whole, so an empty one clears them. Entries without a
// usable invite id or group are left out.
void applyInvitesOn(SQLite::Database& c, const Json& list) {
    std::vector<SharedInvitesCompanion> rows;
    for (const Json* entry : listOf(list)) {
        const Json& group = at(*entry, "group");
        if (!at(*entry, "ulid").is_string() || !group.is_object()) continue;
        SharedInviteRow invite;
        invite.ulid = canonicalUlid(at(*entry, "ulid").get<std::string>());
        invite.groupUlid = canonicalUlid(wire::textForm(at(group, "ulid")));
        if (!validId(invite.ulid, "invite") || !validId(invite.groupUlid, "group")) continue;
        invite.groupName = textOrNull(group, "name").value_or("Shared group");
        invite.groupKind = textOrNull(group, "kind").value_or("split");
        const Json& by = at(*entry, "invited_by");
        // The inviter comes either as plain text or as an object, from which the name is preferred
        // over the username.
        if (by.is_string()) {
            invite.invitedBy = by.get<std::string>();
        } else if (by.is_object()) {
            invite.invitedBy = textOrNull(by, "name");
            if (!invite.invitedBy) invite.invitedBy = textOrNull(by, "username");
        }
        rows.push_back(wire::wholeRow(tables::sharedInvites, invite));
    }
    shared::replaceInvites(c, rows);
}

// Names the kind of object for applyOneOn. It travels to the worker as an int, so the casts at
// both ends must stay in step.
enum class One { group, category, expense, settlement, invites };

// One object under a savepoint, in the caller's transaction.
template <class F>
bool guarded(SQLite::Database& c, F apply) {
    // An apply may write several tables, such as a group, its members and its categories. If it
    // throws halfway, the rollback undoes just this object and leaves the surrounding transaction
    // usable for the next one.
    SQLite::Savepoint savepoint(c, "apply_shared");
    try {
        const bool applied = apply();
        savepoint.release();
        return applied;
    } catch (...) {
        savepoint.rollback();
        throw;
    }
}

// The group ulid matters only for a category, and force only for rows that can be dirty through
// local edits: categories, expenses and settle-ups.
bool applyOneOn(SQLite::Database& c, const Json& json, int kind, const std::string& groupUlid, bool force,
                std::vector<std::string>* lost = nullptr) {
    switch (static_cast<One>(kind)) {
    case One::group: return applyGroupOn(c, json, lost);
    case One::category: return applyCategoryOn(c, json, groupUlid, force);
    case One::expense: return applyExpenseOn(c, json, force);
    case One::settlement: return applySettlementOn(c, json, force);
    case One::invites: applyInvitesOn(c, json); return true;
    }
    return false;
}

// Only the version that was sent, still live: an edit or a delete made while the push was
// on its way stays dirty.
bool markCleanOn(SQLite::Database& c, const std::string& table, const std::string& ulid, std::int64_t version) {
    // If version 4 was sent and an edit has made it 5 meanwhile, no row matches and the edit stays
    // dirty for the next push. The table name is joined in because SQL cannot bind it, so callers
    // must pass fixed names only.
    SQLite::Statement statement(c, "UPDATE " + table +
                                       " SET dirty = 0, synced = 1 WHERE ulid = ? AND version = ? AND dirty = 1 AND "
                                       "deleted_at IS NULL");
    statement.bind(1, ulid);
    statement.bind(2, version);
    return statement.exec() > 0;
}

// Used after the server refused a delete. Clearing dirty as well as the deletion time keeps the
// row from being offered for pushing again.
void restoreOn(SQLite::Database& c, const std::string& table, const std::string& ulid) {
    SQLite::Statement statement(c, "UPDATE " + table + " SET deleted_at = NULL, dirty = 0 WHERE ulid = ?");
    statement.bind(1, ulid);
    statement.exec();
}

// Every shared table is named, because one apply can reach several: a group brings members and
// categories, an expense its shares.
platform::sql::TableSet sharedTables() {
    platform::sql::TableSet out;
    for (const auto* table : tables::shared()) out.insert(table->name());
    return out;
}

// The server has no shared endpoints at all: the push stops quietly.
struct SharedUnavailable {};

}  // namespace

namespace {

// One pulled object under its own savepoint. One the tables cannot hold is logged, counted
// and left out whole; the others go on. A failure of the database itself passes through.
template <class F>
bool applyOrSkip(SQLite::Database& c, const Json& object, const char* what, SharedApplyOutcome& outcome, F apply) {
    try {
        // By the time a handler below runs, guarded has already undone the object's partial
        // writes.
        return guarded(c, apply);
    } catch (const std::exception& error) {
        // Anything other than a bad row is passed on and ends the loop in applySharedChanges,
        // since the following objects would meet the same trouble.
        if (!wire::isRowError(error)) throw;
        ++outcome.skipped;
        const Json& ulid = at(object, "ulid");
        // The id comes from the answer and may be of any length, so the log gets at most 40 bytes
        // of it.
        const std::string id = ulid.is_string() ? ulid.get_ref<const std::string&>().substr(0, 40) : "(no id)";
        qWarning("budget shared sync: skipped a pulled %s %s that cannot be stored: %s", what, id.c_str(), error.what());
        return false;
    }
}

}  // namespace

// Runs as one job. Groups come first so that the rows naming them find them in place, then
// vanished groups go, and expenses, settle-ups and invites follow. The count covers objects
// applied and groups removed by name, not the groups dropped by a full pull.
SharedApplyOutcome applySharedChanges(SQLite::Database& c, const Json& changes, bool full) {
    SharedApplyOutcome outcome;
    try {
        std::set<std::string> returned;
        for (const Json* group : listOf(at(changes, "groups"))) {
            if (applyOrSkip(c, *group, "group", outcome, [&] { return applyGroupOn(c, *group, &outcome.lost); })) {
                ++outcome.count;
            }
            // A group skipped was still listed: in a full pull it stays as stored.
            if (at(*group, "ulid").is_string()) returned.insert(canonicalUlid(at(*group, "ulid").get<std::string>()));
        }
        // A full pull lists all the groups the user has, so a stored group missing from it is
        // gone. After a partial pull absence means only that nothing changed.
        if (full) {
            // A group with unsent rows stays: their push learns whether it is really gone and
            // tells the user, instead of dropping their work here unseen.
            SQLite::Statement all(c,
                                  "SELECT ulid FROM shared_groups g WHERE NOT EXISTS (SELECT 1 FROM shared_categories "
                                  "WHERE group_ulid = g.ulid AND dirty = 1) AND NOT EXISTS (SELECT 1 FROM "
                                  "shared_expenses WHERE group_ulid = g.ulid AND dirty = 1) AND NOT EXISTS (SELECT 1 "
                                  "FROM shared_settlements WHERE group_ulid = g.ulid AND dirty = 1)");
            // The ulids are collected first, so that no purge changes the table while the query is
            // still stepping through it.
            std::vector<std::string> stored;
            while (all.executeStep()) stored.push_back(all.getColumn(0).getString());
            for (const auto& ulid : stored) {
                if (!returned.contains(ulid)) shared::purgeGroup(c, ulid);
            }
        }
        if (const Json& removed = at(changes, "removed_groups"); removed.is_array()) {
            for (const auto& entry : removed) {
                if (!entry.is_string()) continue;
                // Here the server names the group as gone, so it is purged even with unsent rows;
                // the lost line tells the user.
                purgeGoneGroupOn(c, canonicalUlid(entry.get<std::string>()), &outcome.lost);
                ++outcome.count;
            }
        }
        for (const Json* expense : listOf(at(changes, "expenses"))) {
            // Never forced: a pulled copy must not replace an expense edited here and not yet
            // pushed.
            if (applyOrSkip(c, *expense, "expense", outcome, [&] { return applyExpenseOn(c, *expense, false); })) {
                ++outcome.count;
            }
        }
        for (const Json* settlement : listOf(at(changes, "settlements"))) {
            if (applyOrSkip(c, *settlement, "settle-up", outcome,
                            [&] { return applySettlementOn(c, *settlement, false); })) {
                ++outcome.count;
            }
        }
        // An answer without an invites list leaves the stored ones alone, whereas an empty list
        // clears them.
        if (at(changes, "invites").is_array()) applyInvitesOn(c, at(changes, "invites"));
    } catch (const std::exception& error) {
        // The error is returned as a value, so the job ends normally and what was applied before
        // it is not rolled back. pullWith throws it afterwards and leaves the cursor where it was.
        outcome.error = error.what();
    }
    return outcome;
}

namespace {

// The changes object, taken from the answer rather than copied: a large group's changes are
// a large document.
Json takeSharedChanges(Response& answer) {
    // Read as "nothing changed", an answer without the groups list would move the cursor past
    // changes never seen, and in a full pull drop every group.
    // The client's reader is the only one: a body it refused is no object.
    if (!answer.json || !answer.json->is_object())
        throw wire::FormatError("GET /shared/changes answered without a JSON object");
    // From here the answer no longer holds its document, so it must not be read again.
    Json parsed = std::move(*answer.json);
    // The changes may be wrapped in a "data" object; a "groups" key at the top takes precedence.
    // The inner object is moved into a temporary first, because assigning straight from a child
    // would destroy it along with its parent.
    if (!parsed.contains("groups") && at(parsed, "data").is_object()) parsed = Json(std::move(parsed["data"]));
    if (!at(parsed, "groups").is_array()) throw wire::FormatError("GET /shared/changes answered without a \"groups\" list");
    return parsed;
}

}  // namespace

// Works on a copy, because takeSharedChanges empties the answer it is given.
Json readSharedChanges(const Response& answer) {
    Response copy = answer;
    return takeSharedChanges(copy);
}

// What one pass needs, shared by its coroutines so that they can finish after the service is gone.
// The signal is the one current when the pass began, so a later cancel still reaches it. The
// database is a plain pointer and has to outlive the pass.
struct SharedSyncService::Run {
    std::shared_ptr<SyncSignal> signal;
    AppDatabase* db;
    std::shared_ptr<ApiClient> api;
    CursorReader readCursor;
    CursorWriter writeCursor;
    // Lines about unsent rows that went with a removed group, told by the next sync.
    std::shared_ptr<std::vector<std::string>> lost;
};

namespace {

using RunPtr = std::shared_ptr<SharedSyncService::Run>;

// Every request of a pass goes through here, so each one is tied to the signal that can cancel it.
QCoro::Task<Response> send(RunPtr run, Request request) {
    run->signal->attach(request);
    std::optional<HttpError> failure;
    try {
        Response answer = co_await run->api->http().fetch(std::move(request));
        run->signal->check();
        co_return answer;
    } catch (const HttpError& error) {
        failure = error;
    }
    // Asked before the error is passed on, so that a request broken off by cancelling ends as a
    // cancelled pass and not as a failed request.
    run->signal->check();
    throw *failure;
}

// The worker fills `lost`; it is read on the UI thread once the job is done.
bool applyOneNotingOn(SQLite::Database& c, const Json& json, int kind, const std::string& groupUlid, bool force,
                      const std::shared_ptr<std::vector<std::string>>& lost) {
    return applyOneOn(c, json, kind, groupUlid, force, lost.get());
}

QCoro::Task<bool> applyOne(RunPtr run, Json json, One kind, std::string groupUlid = {}, bool force = false) {
    run->signal->check();
    // A list of its own for this job, since the worker must not write to the run's list while the
    // UI thread may be reading it.
    auto lost = std::make_shared<std::vector<std::string>>();
    const bool applied = co_await run->db->connection().transaction(
        sharedTables(), &applyOneNotingOn, std::move(json), static_cast<int>(kind), std::move(groupUlid), force, lost);
    run->lost->insert(run->lost->end(), lost->begin(), lost->end());
    co_return applied;
}

// Asked after a 404: true when the server has no shared endpoints, false when it has (the
// group is gone). A probe that fails otherwise proves neither, so the pass ends with it.
QCoro::Task<bool> isUnavailable(RunPtr run) {
    std::optional<HttpError> failure;
    try {
        // This address names no group, so a 404 here cannot mean that a group is missing.
        co_await send(run, Request("GET", "/shared/invites"));
        co_return false;
    } catch (const HttpError& error) {
        failure = error;
    }
    if (failure->status() == 404) co_return true;
    throw ApiException::from(*failure);
}

using GoneAction = std::function<QCoro::Task<>()>;

// True when the refusal complains about the ulid field, which sendChange reads as a sign that the
// row already reached the server.
bool ulidTaken(const ApiException& refusal) {
    for (const auto& [field, messages] : refusal.errors()) {
        if (field == "ulid") return true;
    }
    return false;
}

// A create (or, for a row the server holds, the update first, then the create on 404).
// None when the change was refused or its group is gone.
QCoro::Task<std::optional<Response>> sendChange(RunPtr run, Request create, std::string label, GoneAction gone,
                                                std::vector<std::string>* rejected, std::optional<Request> update,
                                                bool updateFirst) {
    // The error is carried out of the handler because C++ allows no co_await inside a catch block,
    // and the steps below need to wait for further requests.
    std::optional<HttpError> failure;
    try {
        if (update && updateFirst) {
            try {
                co_return co_await send(run, *update);
            } catch (const HttpError& error) {
                // The server does not know a row that is marked as synced here, so the create
                // below gets its chance. Other failures go on to the outer handler.
                if (error.status() != 404) throw;
            }
        }
        co_return co_await send(run, create);
    } catch (const HttpError& error) {
        failure = error;
    }
    if (failure->status() == 422 && ulidTaken(ApiException::from(*failure))) {
        // An earlier create of this row reached the server but its answer did not come back:
        // the row is there. An editable row is sent again as an update; a settle-up, never
        // edited, is there as it is.
        if (!update) co_return Response{};
        std::optional<HttpError> updateFailure;
        try {
            co_return co_await send(run, *update);
        } catch (const HttpError& error) {
            updateFailure = error;
        }
        // The checks below must judge the update's own failure, not the first refusal about the
        // ulid. A 404 from the update, for example, now leads to the gone branch.
        failure = updateFailure;
    }
    // The row is left dirty, so it is tried again at the next sync and the line is given again
    // until it is changed or accepted.
    if (failure->status() == 422) {
        rejected->push_back(label + ": " + ApiException::from(*failure).firstError());
        co_return std::nullopt;
    }
    if (failure->status() == 404) {
        // Told apart before anything is purged: when the server merely lacks the endpoints, the
        // local row must stay.
        if (co_await isUnavailable(run)) throw SharedUnavailable{};
        rejected->push_back(label + ": this group is no longer available to you");
        co_await gone();
        co_return std::nullopt;
    }
    throw ApiException::from(*failure);
}

// A delete: 404 counts as done. A refusal (422) gives its line and brings the row back,
// so the rows after it still go and later syncs do not stop on it again.
QCoro::Task<int> deleteRow(RunPtr run, std::string path, std::string table, std::string ulid, std::string label,
                           std::vector<std::string>* rejected) {
    // Answers 1 when the server no longer has the row and 0 when it refused. The caller purges the
    // local row only on 1, since after a refusal it has just been brought back.
    std::optional<HttpError> failure;
    try {
        co_await send(run, Request("DELETE", path));
    } catch (const HttpError& error) {
        if (error.status() != 404) failure = error;
    }
    if (!failure) co_return 1;
    if (failure->status() == 422) {
        rejected->push_back(label + ": " + ApiException::from(*failure).firstError());
        co_await run->db->connection().write({table}, &restoreOn, table, ulid);
        co_return 0;
    }
    throw ApiException::from(*failure);
}

// The error is a value because an exception would roll back the job, clean mark included, and the
// row would be sent again.
struct EchoOutcome {
    bool cleaned = false;
    std::optional<std::string> error;  // a malformed echo; the clean mark stays
};

// The clean mark and the server's copy in one job under one version check: an edit or a
// delete written between two jobs would come back as the server's older copy, clean.
EchoOutcome echoOn(SQLite::Database& c, const std::string& table, const std::string& ulid, std::int64_t version,
                   const Json& data, int kind, const std::string& groupUlid) {
    EchoOutcome outcome;
    outcome.cleaned = markCleanOn(c, table, ulid, version);
    // No row matching means a newer local edit exists, and the echo must not overwrite it. An
    // answer without a ulid holds no copy to apply, so the mark alone is enough.
    if (!outcome.cleaned || !at(data, "ulid").is_string()) return outcome;
    try {
        // The savepoint limits a failed echo to itself, so the mark made above survives it.
        guarded(c, [&] { return applyOneOn(c, data, kind, groupUlid, true); });
    } catch (const std::exception& error) {
        outcome.error = error.what();
    }
    return outcome;
}

QCoro::Task<> markCleanWithEcho(RunPtr run, std::string table, std::string ulid, std::int64_t version, Json data,
                                One kind, std::string groupUlid = {}) {
    run->signal->check();
    const EchoOutcome outcome = co_await run->db->connection().transaction(
        sharedTables(), &echoOn, table, ulid, version, std::move(data), static_cast<int>(kind), groupUlid);
    // Thrown only after the job is finished: the pass stops, but the row is already clean and is
    // not pushed twice.
    if (outcome.error) throw wire::FormatError(*outcome.error);
}

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

// Sends an explicit null rather than leaving the key out, so that a value cleared here reaches the
// server as cleared.
Json nullable(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

Json categoryBody(const SharedCategoryRow& row) {
    Json body = Json::object();
    body["ulid"] = row.ulid;
    body["name"] = row.name;
    body["icon"] = row.icon;
    body["color"] = row.color;
    body["position"] = row.position;
    return body;
}

// The order of the cases matters. The way chosen in the form comes first, and one whose stored
// input is missing or unreadable falls through to the plain modes: "percent" with no numbers ends
// as "exact" or "equal", depending on the row's split mode.
Json splitObject(const SharedExpenseRow& row, const ShareMap& shares, const std::string& groupKind) {
    const std::string how = row.splitHow.value_or("");
    Json split = Json::object();
    if (how == "solo") {
        split["mode"] = "solo";
        return split;
    }
    // Only a household can let its funder carry everything; in another kind of group a row in
    // funder mode goes on to the cases below.
    if (groupKind == "household" && row.splitMode == "funder") {
        split["mode"] = "funder";
        return split;
    }
    const PersonNumbers input = decodeSplitInput(row.splitInput);
    if (how == "adjust" && !input.empty()) {
        split["mode"] = "adjust";
        Json list = Json::array();
        for (const auto& [member, value] : input) list.push_back(Json{{"member", member}, {"amount", value}});
        split["adjustments"] = std::move(list);
        return split;
    }
    if (how == "items") {
        if (const auto items = decodeItemsInput(row.splitInput)) {
            split["mode"] = "items";
            for (auto& [key, value] : items->toJson("members").items()) split[key] = value;
            return split;
        }
    }
    // The two forms differ only in their keys: 60 percent gives "percents" with {"member": ...,
    // "percent": 60}, and two parts give "parts" with {"member": ..., "parts": 2}.
    if ((how == "percent" || how == "shares") && !input.empty()) {
        split["mode"] = how;
        const char* key = how == "percent" ? "percent" : "parts";
        Json list = Json::array();
        for (const auto& [member, value] : input) list.push_back(Json{{"member", member}, {key, value}});
        split[how == "percent" ? "percents" : "parts"] = std::move(list);
        return split;
    }
    if (row.splitMode == "exact") {
        split["mode"] = "exact";
        Json list = Json::array();
        // Exact shares come from the stored share rows, whose minor units are converted for the
        // wire.
        for (const auto& [member, amount] : shares) list.push_back(Json{{"member", member}, {"amount", wire::major(amount)}});
        split["shares"] = std::move(list);
        return split;
    }
    // The last resort. Only the members are named; their stored amounts are not sent.
    split["mode"] = "equal";
    Json members = Json::array();
    for (const auto& [member, amount] : shares) members.push_back(member);  // a std::map: sorted as texts
    split["members"] = std::move(members);
    return split;
}

// The same body serves the update and the create; pushExpense adds the ledger account to the
// create alone.
Json expenseBody(const SharedExpenseRow& row, const ShareMap& shares, const std::string& groupKind) {
    Json body = Json::object();
    body["v"] = 3;
    body["ulid"] = row.ulid;
    body["amount"] = wire::major(row.amountMinor);
    body["occurred_on"] = wire::dayText(row.occurredOn);
    body["category"] = nullable(row.categoryUlid);
    body["note"] = nullable(row.note);
    const PayersMap payers = decodePayers(row.payers);
    // Exactly one payer is sent as a list of one with the recorded amount. With none or several,
    // payersPayload builds the value, with the row's main payer to go by.
    if (payers.size() == 1) {
        const auto& [member, amount] = *payers.begin();
        body["paid_by"] = Json::array({Json{{"member", member}, {"amount", wire::major(amount)}}});
    } else {
        body["paid_by"] = payersPayload(row.paidByMemberUlid, payers, "member");
    }
    body["split"] = splitObject(row, shares, groupKind);
    return body;
}

Json settlementBody(const SharedSettlementRow& row) {
    Json body = Json::object();
    body["ulid"] = row.ulid;
    body["from"] = row.fromMemberUlid;
    body["to"] = row.toMemberUlid;
    body["amount"] = wire::major(row.amountMinor);
    body["occurred_on"] = wire::dayText(row.occurredOn);
    body["note"] = nullable(row.note);
    // A settle-up is only ever created, so its ledger account can always travel in the body.
    if (row.pendingLedgerAccountUlid) body["ledger_account"] = *row.pendingLedgerAccountUlid;
    return body;
}

Request jsonRequest(std::string method, std::string path, Json body) {
    Request request(std::move(method), std::move(path));
    request.body = std::move(body);
    return request;
}

// Answers 1 when the change reached the server and 0 when it was refused, in which case a line has
// been added to rejected.
QCoro::Task<int> pushCategory(RunPtr run, SharedCategoryRow row, std::vector<std::string>* rejected) {
    const std::string label = "shared category " + inQuotes(row.name);
    if (row.deletedAt) {
        const std::string target1 = wire::path({"/shared/categories", row.ulid});
        const int n = co_await deleteRow(run, target1, "shared_categories", row.ulid,
                                         label, rejected);
        // Only a delete the server accepted, or had already carried out, removes the row for good.
        if (n == 1) co_await SharedStore(*run->db).purgeSharedCategory(row.ulid);
        co_return n;
    }
    const Request update = jsonRequest("PUT", wire::path({"/shared/categories", row.ulid}), categoryBody(row));
    AppDatabase* db = run->db;
    const std::string ulid = row.ulid;
    // Captured by value because it may run much later. A coroutine lambda reads its captures from
    // the closure, so the closure must live until the task ends; sendChange holds its own copy for
    // that.
    const GoneAction gone = [db, ulid]() -> QCoro::Task<> { co_await SharedStore(*db).purgeSharedCategory(ulid); };
    Request create = jsonRequest("POST", wire::path({"/shared/groups", row.groupUlid, "/categories"}), categoryBody(row));
    // A row already synced tries its update first; a new one goes straight to the create.
    const auto answer = co_await sendChange(run, std::move(create), label, gone, rejected, update, row.synced);
    if (!answer) co_return 0;
    co_await markCleanWithEcho(run, "shared_categories", row.ulid, row.version, wire::data(*answer), One::category,
                               row.groupUlid);
    co_return 1;
}

// Asks the server to enter an expense in the user's own ledger, for the case where the push itself
// brought back no ledger transaction. Answers the number of links made, 0 or 1.
QCoro::Task<int> pushLedgerLink(RunPtr run, std::string expenseUlid, std::string accountUlid,
                                std::vector<std::string>* rejected) {
    SharedStore store(*run->db);
    std::optional<HttpError> failure;
    std::optional<Response> answer;
    try {
        const std::string target2 = wire::path({"/shared/expenses", expenseUlid, "/ledger"});
        Json body = Json::object();
        body["account"] = accountUlid;
        answer = co_await send(run, jsonRequest("POST", target2, std::move(body)));
    } catch (const HttpError& error) {
        failure = error;
    }
    if (!failure) {
        Json data = wire::data(*answer);
        // The link may sit under "my_ledger" or be the answer itself. The reference points into
        // data, which therefore has to stay alive until the link is stored.
        const Json& mine = at(data, "my_ledger").is_object() ? at(data, "my_ledger") : data;
        run->signal->check();
        co_await store.setSharedLedgerLink(expenseUlid, wire::ulidOrNull(at(mine, "account")).value_or(accountUlid),
                                           wire::ulidOrNull(at(mine, "transaction")));
        co_return 1;
    }
    const auto status = failure->status();
    // These refusals concern this link only, so they become a line and the push goes on; other
    // failures end the pass. The row is read again because the echo may have changed it since the
    // push began, and its present link is written back.
    if (status == 404 || status == 409 || status == 422) {
        rejected->push_back("Adding a shared expense to your ledger: " + ApiException::from(*failure).firstError());
        const auto current = co_await store.sharedExpenseByUlid(expenseUlid);
        run->signal->check();
        if (current) {
            co_await store.setSharedLedgerLink(expenseUlid, current->ledgerAccountUlid, current->ledgerTransactionUlid);
        }
        co_return 0;
    }
    throw ApiException::from(*failure);
}

// Kept apart because an expense can be sent while its ledger link is refused: that gives a count
// of 1 and 0 links.
struct ExpenseOutcome {
    int count = 0;
    int links = 0;
};

QCoro::Task<ExpenseOutcome> pushExpense(RunPtr run, SharedExpenseRow row, std::vector<std::string>* rejected) {
    SharedStore store(*run->db);
    const std::string label = "shared expense on " + wire::dayText(row.occurredOn);
    if (row.deletedAt) {
        const std::string target3 = wire::path({"/shared/expenses", row.ulid});
        const int n = co_await deleteRow(run, target3, "shared_expenses", row.ulid,
                                         label, rejected);
        if (n == 1) co_await store.purgeSharedExpense(row.ulid);
        co_return ExpenseOutcome{n, 0};
    }
    const auto group = co_await store.sharedGroupByUlid(row.groupUlid);
    run->signal->check();
    // The split cannot be described without the group's kind, so an expense whose group is no
    // longer stored is not sent and is dropped.
    if (!group) {
        co_await store.purgeSharedExpense(row.ulid);
        co_return ExpenseOutcome{};
    }
    const ShareMap shares = co_await store.sharesFor(row.ulid);
    run->signal->check();
    const Json body = expenseBody(row, shares, group->kind);
    const Request update = jsonRequest("PUT", wire::path({"/shared/expenses", row.ulid}), body);
    // Only the create carries the ledger account. An update leaves it out, and the link is then
    // asked for separately below unless the answer already shows one.
    Json createBody = body;
    if (row.pendingLedgerAccountUlid) createBody["ledger_account"] = *row.pendingLedgerAccountUlid;
    AppDatabase* db = run->db;
    const std::string ulid = row.ulid;
    const GoneAction gone = [db, ulid]() -> QCoro::Task<> { co_await SharedStore(*db).purgeSharedExpense(ulid); };
    Request create = jsonRequest("POST", wire::path({"/shared/groups", row.groupUlid, "/expenses"}), createBody);
    const auto answer = co_await sendChange(run, std::move(create), label, gone, rejected, update, row.synced);
    if (!answer) co_return ExpenseOutcome{};
    const Json data = wire::data(*answer);
    // The data is copied rather than moved, because my_ledger is read from it below.
    co_await markCleanWithEcho(run, "shared_expenses", row.ulid, row.version, data, One::expense);
    if (row.pendingLedgerAccountUlid) {
        const Json& mine = at(data, "my_ledger");
        // The link counts as made only when the server names a ledger transaction.
        if (mine.is_object() && !at(mine, "transaction").is_null()) {
            run->signal->check();
            co_await store.setSharedLedgerLink(row.ulid, wire::ulidOrNull(at(mine, "account")),
                                               wire::ulidOrNull(at(mine, "transaction")));
            co_return ExpenseOutcome{1, 1};
        }
        co_return ExpenseOutcome{1, co_await pushLedgerLink(run, row.ulid, *row.pendingLedgerAccountUlid, rejected)};
    }
    co_return ExpenseOutcome{1, 0};
}

// Settle-ups are never edited, so no update is passed. If the server says the ulid is taken,
// sendChange treats the earlier create as done and the row is marked clean here.
QCoro::Task<int> pushSettlement(RunPtr run, SharedSettlementRow row, std::vector<std::string>* rejected) {
    const std::string label = "settle-up on " + wire::dayText(row.occurredOn);
    if (row.deletedAt) {
        const std::string target4 = wire::path({"/shared/settlements", row.ulid});
        const int n = co_await deleteRow(run, target4, "shared_settlements",
                                         row.ulid, label, rejected);
        if (n == 1) co_await SharedStore(*run->db).purgeSharedSettlement(row.ulid);
        co_return n;
    }
    AppDatabase* db = run->db;
    const std::string ulid = row.ulid;
    const GoneAction gone = [db, ulid]() -> QCoro::Task<> { co_await SharedStore(*db).purgeSharedSettlement(ulid); };
    Request create = jsonRequest("POST", wire::path({"/shared/groups", row.groupUlid, "/settlements"}), settlementBody(row));
    const auto answer = co_await sendChange(run, std::move(create), label, gone, rejected, std::nullopt, false);
    if (!answer) co_return 0;
    co_await markCleanWithEcho(run, "shared_settlements", row.ulid, row.version, wire::data(*answer),
                               One::settlement);
    co_return 1;
}

// When available is false, the server has no shared endpoints and sync does not go on to pull.
struct PushOutcome {
    bool available = true;
    int count = 0;
    int links = 0;
};

// Works through a list read once at the start, one row after another. Categories go before
// expenses because an expense's body can name a category the server must already know.
QCoro::Task<PushOutcome> push(RunPtr run, std::vector<std::string>* rejected) {
    const PendingSharedChanges pending = co_await SharedStore(*run->db).pendingSharedChanges();
    run->signal->check();
    PushOutcome outcome;
    try {
        for (const auto& row : pending.categories) outcome.count += co_await pushCategory(run, row, rejected);
        for (const auto& row : pending.expenses) {
            const ExpenseOutcome sent = co_await pushExpense(run, row, rejected);
            outcome.count += sent.count;
            outcome.links += sent.links;
        }
        for (const auto& row : pending.settlements) {
            const int n = co_await pushSettlement(run, row, rejected);
            outcome.count += n;
            // The account went along with the create, so a sent settle-up that had one counts as a
            // link. A delete also answers 1 but links nothing.
            if (n > 0 && !row.deletedAt && row.pendingLedgerAccountUlid) ++outcome.links;
        }
    } catch (const SharedUnavailable&) {
        // The rows not reached yet stay dirty and are tried at the next sync.
        outcome.available = false;
    }
    co_return outcome;
}

// One budget sync on the database at a time; the service may be gone after the wait.
QCoro::Task<std::unique_ptr<SyncTurns::Turn>> takeTurn(RunPtr run) {
    run->signal->check();
    // The turn lasts as long as the returned object, so callers keep it in a local variable for
    // the whole pass even though they never read it.
    auto turn = co_await run->db->syncTurns().take(run->signal->token);
    run->signal->check();
    co_return turn;
}

// Answers the number of changes applied, or none when the server has no such endpoint. The steps
// must keep their order: cursor read, request, apply, and the new cursor only when the apply
// reported no error.
QCoro::Task<std::optional<int>> pullWith(RunPtr run) {
    const auto stored = co_await run->readCursor();
    run->signal->check();
    std::optional<std::string> since;
    // A stored cursor that cannot be parsed counts as no cursor, so the pull becomes a full one.
    if (stored) {
        if (const auto cursor = platform::sql::parseIso8601(*stored)) {
            // With a cursor of 10:30:00 the server is asked for changes since 10:25:00.
            since = cursorText(DateTime::utc(cursor->instant() - std::chrono::duration_cast<std::chrono::microseconds>(kOverlap)));
        }
    }
    Request request("GET", "/shared/changes");
    if (since) request.query.emplace_back("since", *since);
    request.query.emplace_back("pairs", "1");
    std::optional<HttpError> failure;
    std::optional<Response> answer;
    try {
        answer = co_await send(run, std::move(request));
    } catch (const HttpError& error) {
        failure = error;
    }
    if (failure) {
        if (failure->status() == 404) co_return std::nullopt;
        throw ApiException::from(*failure);
    }
    Json body = takeSharedChanges(*answer);
    // Copied out before the body is moved into the job, because the cursor needs it afterwards.
    const Json serverTime = at(body, "server_time");

    run->signal->check();
    // No since value means a full pull, and only then may groups missing from the answer be
    // dropped.
    const SharedApplyOutcome outcome =
        co_await run->db->connection().transaction(sharedTables(), &applySharedChanges, std::move(body), !since.has_value());
    // Collected before the error is thrown: those groups are already purged, so their lines must
    // reach the user even if this pull fails.
    run->lost->insert(run->lost->end(), outcome.lost.begin(), outcome.lost.end());
    // Leaving before the cursor is written makes the next pull ask for the same changes again.
    // Skipped objects do not stop the cursor, so one bad row cannot hold up later pulls.
    if (outcome.error) throw wire::FormatError(*outcome.error);
    run->signal->check();
    if (outcome.skipped > 0) {
        qWarning("budget shared sync: %d pulled objects were skipped: they cannot be stored", outcome.skipped);
    }
    // The server's own time is preferred, so a wrong local clock does not shift the window of the
    // next pull. The local time steps in only when the answer has no readable one.
    std::optional<DateTime> next;
    if (serverTime.is_string()) next = platform::sql::parseIso8601(serverTime.get<std::string>());
    co_await run->writeCursor(cursorText(next ? next->toUtc() : DateTime::utc(localNow().instant())));
    co_return outcome.count;
}

}  // namespace

SharedSyncService::SharedSyncService(AppDatabase& db, std::shared_ptr<ApiClient> api, CursorReader readCursor,
                                     CursorWriter writeCursor)
    : _db(&db),
      _api(std::move(api)),
      _readCursor(std::move(readCursor)),
      _writeCursor(std::move(writeCursor)),
      _signal(std::make_shared<SyncSignal>()),
      _lost(std::make_shared<std::vector<std::string>>()) {}

// Passes still running hold the signal themselves, so cancelling it here reaches them after the
// service is gone.
SharedSyncService::~SharedSyncService() { _signal->token.cancel(); }

// The old signal stays cancelled for the passes that hold it, and a new one lets the next sync
// start. The order matters: replacing it first would cancel the new signal and leave the old
// passes running.
void SharedSyncService::cancel() {
    _signal->token.cancel();
    _signal = std::make_shared<SyncSignal>();
    // What the old session lost is not told to the next one.
    _lost = std::make_shared<std::vector<std::string>>();
}

// Copies the current signal and lost list, so a pass begun before cancel() never writes into the
// lists of the session after it.
std::shared_ptr<SharedSyncService::Run> SharedSyncService::_run() {
    return std::make_shared<Run>(Run{_signal, _db, _api, _readCursor, _writeCursor, _lost});
}

namespace {

// The run's messages, then what pulls since the last sync (this one's included) purged unsent.
std::vector<std::string> withLost(const SharedSyncService::Run& run, std::vector<std::string> rejected) {
    rejected.insert(rejected.end(), run.lost->begin(), run.lost->end());
    // Emptied once handed over, so each line is told a single time.
    run.lost->clear();
    return rejected;
}

}  // namespace

// Push comes before pull, so rows the server accepted are clean by then and can take its newer
// copies. The turn is held across both halves.
QCoro::Task<SharedSyncReport> SharedSyncService::sync() {
    auto run = _run();
    const auto turn = co_await takeTurn(run);
    std::vector<std::string> rejected;
    const PushOutcome pushed = co_await push(run, &rejected);
    // Without shared endpoints a pull would be pointless; the report then holds only lines about
    // groups purged earlier.
    if (!pushed.available) co_return SharedSyncReport{withLost(*run, {}), 0};
    const auto pulled = co_await pullWith(run);
    if (!pulled) co_return SharedSyncReport{withLost(*run, std::move(rejected)), 0};
    co_return SharedSyncReport{withLost(*run, std::move(rejected)), pushed.links};
}

// Returns only the count. Lines about unsent rows purged on the way wait in the shared list for
// the next sync to report them.
QCoro::Task<std::optional<int>> SharedSyncService::pull() {
    auto run = _run();
    const auto turn = co_await takeTurn(run);
    co_return co_await pullWith(run);
}

// Stores one group from an answer in a transaction of its own, without waiting for a turn. Should
// a pull have stored a newer copy meanwhile, the time check in applyGroupOn keeps it.
QCoro::Task<bool> SharedSyncService::applyGroup(Json json) { co_return co_await applyOne(_run(), std::move(json), One::group); }

// The group ulid is used only when the object does not name its group. With force, an unsent local
// edit of the category is overwritten.
QCoro::Task<bool> SharedSyncService::applyCategory(Json json, std::string groupUlid, bool force) {
    co_return co_await applyOne(_run(), std::move(json), One::category, std::move(groupUlid), force);
}

QCoro::Task<bool> SharedSyncService::applyExpense(Json json, bool force) {
    co_return co_await applyOne(_run(), std::move(json), One::expense, {}, force);
}

QCoro::Task<bool> SharedSyncService::applySettlement(Json json, bool force) {
    co_return co_await applyOne(_run(), std::move(json), One::settlement, {}, force);
}

// The answer is ignored, since storing invites has no outcome but success or an exception.
QCoro::Task<> SharedSyncService::applyInvites(Json list) {
    co_await applyOne(_run(), std::move(list), One::invites);
}

}  // namespace budget
