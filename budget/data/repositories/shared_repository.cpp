/*
 * Turns what a user enters about shared groups into local rows or server calls. Expenses,
 * categories and settlements are written to the local database. Groups, members, invitations and
 * friends go to the server first, and after it accepts, a local step applies the answer, fetches,
 * pulls or purges. Those steps run through localStep, so their failure is logged while a refused
 * request still reaches the caller. For expenses, sharesFor works out who owes what, and an empty
 * result means the split is not usable, which saveExpense rejects before writing.
 */
#include "budget/data/repositories/shared_repository.h"

#include <numeric>

#include <QtCore/QDebug>

#include "budget/core/ulid.h"
#include "budget/data/repositories/repository_errors.h"
#include "budget/data/sync/wire.h"
#include "budget/domain/group_balances.h"
#include "platform/sql/statements.h"

namespace budget {

using platform::http::Json;
using platform::http::Request;
using platform::http::Response;

namespace {

bool isOneOf(const std::optional<std::string>& how, std::initializer_list<const char*> names) {
    if (!how) return false;
    for (const char* name : names) {
        if (*how == name) return true;
    }
    return false;
}

// Members who owe nothing get no share: A 500 and B 0 become A 500 alone. If all amounts are zero
// the map is empty, which saveExpense refuses.
ShareMap withoutZeros(const std::map<std::string, std::int64_t>& shares) {
    ShareMap out;
    for (const auto& [member, amount] : shares) {
        if (amount != 0) out[member] = amount;
    }
    return out;
}

// Runs inside saveExpense's transaction, so the expense and its shares change together or not at
// all.
void saveExpenseOn(SQLite::Database& c, const SharedExpensesCompanion& row, const std::string& ulid,
                   const ShareMap& shares) {
    platform::sql::upsert(c, row);
    shared::replaceShares(c, ulid, shares);
}

// Deleted categories count too, as the query has no filter for them. The count serves as the next
// position, starting from zero: three rows give position 3.
std::int64_t categoryCountOn(SQLite::Database& c, const std::string& groupUlid) {
    SQLite::Statement statement(c, "SELECT COUNT(*) FROM shared_categories WHERE group_ulid = ?");
    statement.bind(1, groupUlid);
    statement.executeStep();
    return statement.getColumn(0).getInt64();
}

// A table name cannot be bound as a parameter, so it is joined into the SQL and must be a fixed
// name from the code, as both callers pass. A ulid that matches no row changes nothing and raises
// no error.
void markDeletedOn(SQLite::Database& c, const std::string& table, const std::string& ulid, const DateTime& now) {
    SQLite::Statement statement(c, "UPDATE " + table + " SET deleted_at = ?, dirty = 1 WHERE ulid = ?");
    platform::sql::bindAll(statement, {platform::sql::Value(now), platform::sql::Value(ulid)});
    statement.exec();
}

using Owners = SharedRepository::Owners;

// The request through guard, aborted when the owners go; the answer object: "data" when it
// is an object, else the body. After the wait the owners are checked before anything else,
// so an action whose pane closed or whose account signed out goes no further.
QCoro::Task<Json> call(Owners owners, Request request) {
    owners.signal->attach(request);
    std::optional<Json> answer;
    std::exception_ptr failure;
    try {
        const Response response = co_await guard(owners.api->http().fetch(std::move(request)));
        answer = wire::data(response);
    } catch (...) {
        // Kept instead of rethrown at once, so the owners' check comes first: after a sign-out the
        // caller sees the cancellation, not the HTTP error that the abort may have caused.
        failure = std::current_exception();
    }
    owners.signal->check();
    if (failure) std::rethrow_exception(failure);
    // Without a failure the answer has been set, so it can be read here.
    co_return std::move(*answer);
}

Request jsonRequest(std::string method, std::string path, Json body) {
    Request request(std::move(method), std::move(path));
    request.body = std::move(body);
    return request;
}

// Tells whether an answer carries a group that can be applied; a missing ulid or one that is a
// number gives false.
bool hasTextUlid(const Json& object) {
    const auto it = object.find("ulid");
    return it != object.end() && it->is_string();
}

// After the server accepted an action, its local step may fail (a pull that cannot reach
// the server, a malformed answer): the next pull brings the same state, so it is logged.
template <class F>
QCoro::Task<> localStep(const char* action, F step) {
    try {
        // The step lives in this coroutine's frame until the wait ends. A coroutine lambda needs
        // that, because it reads its captures through the lambda object.
        co_await step();
    } catch (const std::exception& error) {
        qWarning("budget: %s was accepted, but its local step failed: %s", action, error.what());
    }
}

// A group the server let go of is purged in the database's sync turn: a pull answered before
// the server let go would otherwise bring it back once more.
QCoro::Task<> purgeInTurn(Owners owners, std::string groupUlid) {
    // The turn is held until this function ends, so the next sync cannot start before the purge is
    // finished. A null turn means the wait was cancelled, and then nothing is purged.
    const auto turn = co_await owners.database().syncTurns().take(owners.signal->token);
    if (!turn) throw SyncCancelled();
    co_await SharedStore(owners.database()).purgeSharedGroup(groupUlid);
}

QCoro::Task<> refreshWith(Owners owners, std::string groupUlid) {
    const std::string target = wire::path({"/shared/groups", groupUlid});
    const Json answer = co_await call(owners, Request("GET", target));
    // An answer without a text ulid leaves the local group as it is.
    if (hasTextUlid(answer)) co_await owners.service().applyGroup(answer);
}

// A group answer is applied as it is; without one the group is fetched.
QCoro::Task<> applyOrRefresh(Owners owners, Json answer, std::string groupUlid) {
    if (hasTextUlid(answer)) {
        co_await owners.service().applyGroup(std::move(answer));
    } else {
        co_await refreshWith(owners, std::move(groupUlid));
    }
}

}  // namespace

// The funder pays for all in a household when that is ticked or no split was chosen. An unset
// `how` is not "solo", so it passes the middle test.
bool SharedRepository::funderRule(const SharedGroupRow& group, const SharedExpenseInput& input) {
    return group.kind == "household" && input.how != std::optional<std::string>("solo") &&
           (input.funderCovers || input.noSplit());
}

// The first case that fits wins, in the order solo, funder, items, entered values, exact amounts,
// equal parts. A mode whose data is missing falls through: "items" without an items split ends as
// exact amounts if there are any, else as equal parts. A failed allocation returns an empty map
// instead of falling through.
ShareMap SharedRepository::sharesFor(const SharedGroupRow& group, const SharedExpenseInput& input) {
    if (input.how == std::optional<std::string>("solo")) {
        if (!input.paidBy) return {};
        return ShareMap{{*input.paidBy, input.amountMinor}};
    }
    if (funderRule(group, input)) {
        // Without a named funder the user's own member stands in.
        const std::string funder = group.funderMemberUlid.value_or(group.myMemberUlid);
        ShareMap out;
        for (const auto& [member, amount] : funderShare(input.amountMinor, funder)) out[member] = amount;
        return out;
    }
    if (input.how == std::optional<std::string>("items") && input.itemsSplit) {
        const SplitResult result = input.itemsSplit->allocate(input.amountMinor);
        if (!result.isOk()) return {};
        return withoutZeros(result.shares);
    }
    if (isOneOf(input.how, {"percent", "shares", "adjust"}) && input.values) {
        const SplitResult result = allocateSplit(input.amountMinor, *input.how, *input.values);
        if (!result.isOk()) return {};
        return withoutZeros(result.shares);
    }
    // Exact amounts are taken as entered; their sum is compared with the total in saveExpense.
    if (input.exact) {
        ShareMap out;
        for (const auto& [member, amount] : *input.exact) {
            if (amount != 0) out[member] = amount;
        }
        return out;
    }
    ShareMap out;
    for (const auto& [member, amount] : equalSplit(input.amountMinor, input.members)) out[member] = amount;
    return out;
}

// Serves new expenses and edits alike: the checks come first, then the columns are derived, and
// one transaction at the end writes them. An error thrown before that leaves the database
// unchanged.
QCoro::Task<std::string> SharedRepository::saveExpense(std::string groupUlid, SharedExpenseInput input,
                                                       std::optional<std::string> expenseUlid) {
    const Owners owners = _owners();
    const auto group = co_await SharedStore(owners.database()).sharedGroupByUlid(groupUlid);
    if (!group) throw StateError("Unknown group");
    if (input.amountMinor < 1) throw SharedArgumentError("Amount must be positive");
    const ShareMap shares = sharesFor(*group, input);
    if (shares.empty()) throw SharedArgumentError("Pick at least one person to split with");
    // The start value is a 64-bit zero because accumulate keeps its type; a plain 0 would add up
    // in an int and could overflow.
    const std::int64_t sum = std::accumulate(shares.begin(), shares.end(), std::int64_t{0},
                                             [](std::int64_t total, const auto& entry) { return total + entry.second; });
    // Shares of 600 and 300 for a total of 1000 add up to 900 and are refused here.
    if (sum != input.amountMinor) throw SharedArgumentError("The amounts must add up to the total");

    PersonMinor payers;
    if (input.payers) {
        for (const auto& [member, amount] : *input.payers) {
            // Zero entries are dropped before counting, so A 1000 and B 0 is an expense with one
            // payer and skips the checks for several.
            if (amount != 0) payers.insertOrAssign(member, amount);
        }
    }
    const bool funder = funderRule(*group, input);
    const bool solo = input.how == std::optional<std::string>("solo");
    if (payers.size() >= 2) {
        if (funder) throw SharedArgumentError("One person pays when the funder covers it");
        if (solo) {
            throw SharedArgumentError(group->kind == "household" ? "One person pays when you just list it"
                                                                 : "Just me needs one person who paid");
        }
        // The rest must be exactly zero, so paying too much is refused just like paying too
        // little.
        if (payersLeft(input.amountMinor, payers) != 0) {
            throw SharedArgumentError("What everyone paid must add up to the total");
        }
    }
    std::string payer;
    if (payers.size() >= 2) {
        // The row has room for one payer, so with several the largest stands there and the full
        // list goes into the payers text. A single entry in the list takes precedence over paidBy.
        payer = largestPayer(payers).value_or("");
    } else if (payers.size() == 1) {
        payer = payers.begin()->first;
    } else {
        payer = input.paidBy.value_or("");
    }

    const std::string ulid = expenseUlid ? *expenseUlid : newUlid();
    std::optional<SharedExpenseRow> stored;
    // Looked up for edits alone. When the given ulid has no row, the expense is saved as a new one
    // under that ulid.
    if (expenseUlid) stored = co_await SharedStore(owners.database()).sharedExpenseByUlid(ulid);

    std::optional<std::string> payersText;
    if (payers.size() >= 2) {
        payersText = encodePayers(payers);
    } else if (stored && !decodePayers(stored->payers).empty()) {
        // An edit from several payers down to one still writes a payers text, such as {"A":1000},
        // so the row states the new payer in the same form as the old list. Other expenses with
        // one payer leave the text unset.
        Json one = Json::object();
        one[payer] = input.amountMinor;
        payersText = one.dump();
    }
    std::string splitMode = "equal";
    // This test must come before the next one: "solo" counts as funder mode in a household but as
    // exact in other groups.
    if (funder || (group->kind == "household" && solo)) {
        splitMode = "funder";
    } else if (input.exact || isOneOf(input.how, {"percent", "shares", "adjust", "items", "solo"})) {
        splitMode = "exact";
    }
    // Leaves out "solo", which has no entered values to keep; splitHow adds it back below.
    const std::optional<std::string> how =
        isOneOf(input.how, {"percent", "shares", "adjust", "items"}) ? input.how : std::nullopt;
    std::optional<std::string> splitHow;
    if (solo) {
        splitHow = "solo";
    } else if (!funder) {
        splitHow = how;
    }
    std::optional<std::string> splitInput;
    // Keeps what was entered, not the resulting amounts: a percent split stores the percentages
    // per member here, while the share rows hold the minor units. The funder's case stores neither
    // a mode nor an input.
    if (!funder && how) {
        if (*how == "items") {
            if (input.itemsSplit) splitInput = input.itemsSplit->toJson("members").dump();
        } else if (input.values) {
            Json values = Json::object();
            for (const auto& [member, value] : *input.values) values[member] = value;
            splitInput = values.dump();
        }
    }
    const std::string note = trimText(input.note);

    SharedExpenseRow row;
    row.ulid = ulid;
    row.groupUlid = groupUlid;
    row.categoryUlid = input.categoryUlid;
    row.paidByMemberUlid = payer;
    // The first creator survives edits by others. A stored row without one gets the user's own
    // member, as a new expense does.
    row.createdByMemberUlid =
        stored && stored->createdByMemberUlid ? stored->createdByMemberUlid : std::optional(group->myMemberUlid);
    if (stored) row.updatedByMemberUlid = group->myMemberUlid;
    row.amountMinor = input.amountMinor;
    row.occurredOn = dayStart(input.occurredOn);
    if (!note.empty()) row.note = note;
    row.splitMode = splitMode;
    row.splitHow = splitHow;
    row.splitInput = splitInput;
    row.payers = payersText;
    if (stored) {
        // The row is built from blank, so the links to the split and the ledger have to be copied
        // over; otherwise an edit would save them empty.
        row.splitUlid = stored->splitUlid;
        row.ledgerTransactionUlid = stored->ledgerTransactionUlid;
        row.ledgerAccountUlid = stored->ledgerAccountUlid;
    }
    // An account waits here until the expense has a ledger transaction. Once that link exists, an
    // edit no longer sets a pending account.
    if (!stored || !stored->ledgerTransactionUlid) row.pendingLedgerAccountUlid = input.ledgerAccountUlid;
    row.synced = stored ? stored->synced : false;
    row.updatedAt = localNow();
    // New expenses start at 1, and an edit of version 3 is saved as 4. The synced flag above
    // carries over, while dirty is set in both cases.
    row.version = stored ? stored->version + 1 : 1;
    row.dirty = true;
    const SharedExpensesCompanion record = wire::wholeRow(tables::sharedExpenses, row);
    co_await owners.database().connection().transaction(
        {tables::sharedExpenses.name(), tables::sharedExpenseShares.name()}, &saveExpenseOn, record, ulid, shares);
    co_return ulid;
}

// The row and its shares stay in the database; the expense just gets a deletion time and the dirty
// flag.
QCoro::Task<> SharedRepository::deleteExpense(std::string expenseUlid) {
    co_await _db->connection().write({tables::sharedExpenses.name()}, &markDeletedOn, std::string("shared_expenses"),
                                     expenseUlid, localNow());
}

QCoro::Task<std::string> SharedRepository::addCategory(std::string groupUlid, std::string name) {
    const Owners owners = _owners();
    const std::string ulid = newUlid();
    const std::int64_t position = co_await owners.database().connection().read(&categoryCountOn, groupUlid);
    const SharedCategoriesCompanion record = tables::sharedCategories.companion()
                                                 .set(&SharedCategoryRow::ulid, ulid)
                                                 .set(&SharedCategoryRow::groupUlid, groupUlid)
                                                 .set(&SharedCategoryRow::name, trimText(name))
                                                 .set(&SharedCategoryRow::icon, "🔖")
                                                 .set(&SharedCategoryRow::color, "#7B8794")
                                                 .set(&SharedCategoryRow::position, position)
                                                 .set(&SharedCategoryRow::updatedAt, localNow());
    co_await SharedStore(owners.database()).upsertSharedCategory(record);
    co_return ulid;
}

QCoro::Task<std::string> SharedRepository::addSettlement(std::string groupUlid, std::int64_t amountMinor,
                                                         std::string fromMember, std::string toMember,
                                                         std::optional<std::string> ledgerAccountUlid, std::string note,
                                                         DateTime date) {
    // Both checks run before the first wait, so a refused settlement neither reads nor writes the
    // database. The error reaches the caller when the task is awaited.
    if (amountMinor < 1) throw SharedArgumentError("Amount must be positive");
    if (fromMember == toMember) throw SharedArgumentError("Pick two different people");
    const Owners owners = _owners();
    const std::string ulid = newUlid();
    const auto group = co_await SharedStore(owners.database()).sharedGroupByUlid(groupUlid);
    const std::string trimmed = trimText(note);
    SharedSettlementsCompanion record = tables::sharedSettlements.companion();
    record.set(&SharedSettlementRow::ulid, ulid)
        .set(&SharedSettlementRow::groupUlid, groupUlid)
        .set(&SharedSettlementRow::fromMemberUlid, fromMember)
        .set(&SharedSettlementRow::toMemberUlid, toMember)
        .set(&SharedSettlementRow::amountMinor, amountMinor)
        .set(&SharedSettlementRow::occurredOn, dayStart(date))
        .set(&SharedSettlementRow::updatedAt, localNow());
    if (!trimmed.empty()) record.set(&SharedSettlementRow::note, trimmed);
    // Unlike saveExpense, an unknown group does not stop the write; the settlement is then stored
    // without a creator.
    if (group) record.set(&SharedSettlementRow::createdByMemberUlid, group->myMemberUlid);
    if (ledgerAccountUlid) record.set(&SharedSettlementRow::pendingLedgerAccountUlid, *ledgerAccountUlid);
    co_await SharedStore(owners.database()).upsertSharedSettlement(record);
    co_return ulid;
}

QCoro::Task<> SharedRepository::deleteSettlement(std::string settlementUlid) {
    co_await _db->connection().write({tables::sharedSettlements.name()}, &markDeletedOn,
                                     std::string("shared_settlements"), settlementUlid, localNow());
}

// Server actions.

QCoro::Task<std::string> SharedRepository::createGroup(std::string kind, std::string name,
                                                       std::optional<std::string> currency,
                                                       std::optional<std::int64_t> monthlyBudgetMinor) {
    const Owners owners = _owners();
    // The ulid is made here and sent along, so the group can still be fetched and returned by it
    // when the answer carries none.
    const std::string made = newUlid();
    Json body = Json::object();
    body["ulid"] = made;
    body["kind"] = kind;
    body["name"] = trimText(name);
    if (currency) body["currency"] = *currency;
    // A budget given for another kind of group is left out of the request without an error.
    if (kind == "household" && monthlyBudgetMinor) body["monthly_budget"] = wire::major(*monthlyBudgetMinor);
    const Json answer = co_await call(owners, jsonRequest("POST", "/shared/groups", std::move(body)));
    // Capturing by reference holds because localStep is awaited in this function, which keeps the
    // answer and the ulid alive until the step is done.
    const auto step = [&]() -> QCoro::Task<> { co_await applyOrRefresh(owners, answer, made); };
    co_await localStep("creating a group", step);
    // The ulid in the server's answer takes precedence over the one made here. It is returned even
    // if the local step failed, since the group exists on the server by then.
    co_return hasTextUlid(answer) ? canonicalUlid(answer["ulid"].get<std::string>()) : made;
}

QCoro::Task<> SharedRepository::updateGroup(std::string groupUlid, std::optional<std::string> name,
                                            std::optional<std::string> currency,
                                            std::optional<std::string> funderMember,
                                            std::optional<std::int64_t> monthlyBudgetMinor, bool removeBudget) {
    const Owners owners = _owners();
    Json body = Json::object();
    if (name) body["name"] = trimText(*name);
    // Removing wins over a new amount. The explicit null is needed because a missing key would say
    // nothing about the budget, as with the other fields that are not given.
    if (removeBudget) {
        body["monthly_budget"] = nullptr;
    } else if (monthlyBudgetMinor) {
        body["monthly_budget"] = wire::major(*monthlyBudgetMinor);
    }
    if (funderMember) body["funder"] = *funderMember;
    if (currency) body["currency"] = *currency;
    const std::string target1 = wire::path({"/shared/groups", groupUlid});
    const Json answer = co_await call(owners, jsonRequest("PUT", target1, std::move(body)));
    const auto step = [&]() -> QCoro::Task<> { co_await applyOrRefresh(owners, answer, groupUlid); };
    co_await localStep("updating a group", step);
}

// Fetching is the whole action here, so it does not go through localStep and a failure reaches the
// caller.
QCoro::Task<> SharedRepository::refreshGroup(std::string groupUlid) { co_await refreshWith(_owners(), groupUlid); }

QCoro::Task<> SharedRepository::deleteGroup(std::string groupUlid) {
    const Owners owners = _owners();
    const std::string target3 = wire::path({"/shared/groups", groupUlid});
    co_await call(owners, Request("DELETE", target3));
    // Reached after the server accepted the deletion; if the request throws, the local group is
    // left alone.
    const auto step = [&]() -> QCoro::Task<> { co_await purgeInTurn(owners, groupUlid); };
    co_await localStep("deleting a group", step);
}

QCoro::Task<> SharedRepository::leave(std::string groupUlid) {
    const Owners owners = _owners();
    const std::string target4 = wire::path({"/shared/groups", groupUlid, "/leave"});
    co_await call(owners, Request("POST", target4));
    const auto step = [&]() -> QCoro::Task<> { co_await purgeInTurn(owners, groupUlid); };
    co_await localStep("leaving a group", step);
}

QCoro::Task<> SharedRepository::invite(std::string groupUlid, std::string handle) {
    const Owners owners = _owners();
    const std::string target5 = wire::path({"/shared/groups", groupUlid, "/invites"});
    Json body = Json::object();
    body["handle"] = trimText(handle);
    co_await call(owners, jsonRequest("POST", target5, std::move(body)));
    // The answer to the invitation is not used; the group is fetched again instead.
    const auto step = [&]() -> QCoro::Task<> { co_await refreshWith(owners, groupUlid); };
    co_await localStep("an invitation", step);
}

QCoro::Task<> SharedRepository::removeMember(std::string groupUlid, std::string memberUlid) {
    const Owners owners = _owners();
    const std::string target6 = wire::path({"/shared/groups", groupUlid, "/members", memberUlid});
    co_await call(owners, Request("DELETE", target6));
    const auto step = [&]() -> QCoro::Task<> { co_await refreshWith(owners, groupUlid); };
    co_await localStep("removing a member", step);
}

QCoro::Task<> SharedRepository::acceptInvite(std::string inviteUlid) {
    const Owners owners = _owners();
    const std::string target7 = wire::path({"/shared/invites", inviteUlid, "/accept"});
    const Json answer = co_await call(owners, Request("POST", target7));
    const auto step = [&]() -> QCoro::Task<> {
        // The invitation goes first, so it is gone even if applying the group or the pull fails.
        // An error in one of these steps skips those after it.
        co_await SharedStore(owners.database()).removeSharedInvite(inviteUlid);
        if (hasTextUlid(answer)) co_await owners.service().applyGroup(answer);
        co_await owners.service().pull();
    };
    co_await localStep("accepting an invitation", step);
}

QCoro::Task<> SharedRepository::declineInvite(std::string inviteUlid) {
    const Owners owners = _owners();
    const std::string target8 = wire::path({"/shared/invites", inviteUlid, "/decline"});
    co_await call(owners, Request("POST", target8));
    const auto step = [&]() -> QCoro::Task<> { co_await SharedStore(owners.database()).removeSharedInvite(inviteUlid); };
    co_await localStep("declining an invitation", step);
}

QCoro::Task<> SharedRepository::addFriend(std::string handle) {
    const Owners owners = _owners();
    Json body = Json::object();
    body["handle"] = trimText(handle);
    co_await call(owners, jsonRequest("POST", "/shared/friends", std::move(body)));
    // The request's answer is dropped, and the pull is what brings the changes into the local
    // database.
    const auto step = [&]() -> QCoro::Task<> { co_await owners.service().pull(); };
    co_await localStep("adding a friend", step);
}

QCoro::Task<> SharedRepository::removeFriend(std::string pairGroupUlid) {
    const Owners owners = _owners();
    const std::string target9 = wire::path({"/shared/friends", pairGroupUlid});
    co_await call(owners, Request("DELETE", target9));
    // A friend is kept as a group of two, so removing one purges that group in a sync turn, just
    // as deleting a group does.
    const auto step = [&]() -> QCoro::Task<> { co_await purgeInTurn(owners, pairGroupUlid); };
    co_await localStep("removing a friend", step);
}

QCoro::Task<> SharedRepository::settleFriend(std::string pairGroupUlid, std::optional<std::int64_t> amountMinor,
                                             std::string currency, std::optional<std::string> ledgerAccountUlid,
                                             std::string note, DateTime date) {
    const Owners owners = _owners();
    Json body = Json::object();
    // Without an amount the key is left out, and the request names just the currency, the day and
    // the optional fields.
    if (amountMinor) body["amount"] = wire::major(*amountMinor);
    body["currency"] = currency;
    body["occurred_on"] = wire::dayText(date);
    if (const std::string trimmed = trimText(note); !trimmed.empty()) body["note"] = trimmed;
    if (ledgerAccountUlid) body["ledger_account"] = *ledgerAccountUlid;
    const std::string target10 = wire::path({"/shared/friends", pairGroupUlid, "/settle"});
    co_await call(owners, jsonRequest("POST", target10, std::move(body)));
    // Unlike addSettlement, nothing is written from the entered values; local rows change through
    // this pull.
    const auto step = [&]() -> QCoro::Task<> { co_await owners.service().pull(); };
    co_await localStep("settling with a friend", step);
}

}  // namespace budget
