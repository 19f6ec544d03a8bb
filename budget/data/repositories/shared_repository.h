#pragma once
// The one service through which the shared-expense screens change shared data: local-first
// writes of group expenses, categories and settle-ups (pushed later by the shared-group
// sync), and the server actions on groups, members, invites and friends, each followed by
// its local step once the server accepted it.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "budget/data/local/shared_store.h"
#include "budget/data/remote/api_client.h"
#include "budget/data/sync/shared_sync_service.h"
#include "budget/domain/split_allocation.h"

namespace budget {

// A rule of the group expense form broke; the message is shown as it is.
class SharedArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct SharedExpenseInput {
    std::int64_t amountMinor = 0;
    DateTime occurredOn;
    std::optional<std::string> paidBy;
    std::optional<std::string> categoryUlid;
    std::string note;
    std::vector<std::string> members;
    std::optional<PersonMinor> exact;
    std::optional<std::string> how;  // "solo", "percent", "shares", "adjust", "items" or none
    std::optional<PersonNumbers> values;
    std::optional<ItemsSplit> itemsSplit;
    std::optional<PersonMinor> payers;
    std::optional<std::string> ledgerAccountUlid;
    bool funderCovers = false;

    bool noSplit() const { return !how && !exact && members.empty(); }
};

class SharedRepository {
public:
    SharedRepository(AppDatabase& db, std::shared_ptr<ApiClient> api, SharedSyncService& sync)
        : _db(&db), _api(std::move(api)), _sync(&sync) {}

    // Local-first writes.
    // Throws StateError "Unknown group" and SharedArgumentError with the form's messages.
    QCoro::Task<std::string> saveExpense(std::string groupUlid, SharedExpenseInput input,
                                         std::optional<std::string> expenseUlid = std::nullopt);
    QCoro::Task<> deleteExpense(std::string expenseUlid);
    QCoro::Task<std::string> addCategory(std::string groupUlid, std::string name);
    QCoro::Task<std::string> addSettlement(std::string groupUlid, std::int64_t amountMinor, std::string fromMember,
                                           std::string toMember, std::optional<std::string> ledgerAccountUlid,
                                           std::string note, DateTime date);
    QCoro::Task<> deleteSettlement(std::string settlementUlid);

    static bool funderRule(const SharedGroupRow& group, const SharedExpenseInput& input);
    // Empty when the split cannot be computed.
    static ShareMap sharesFor(const SharedGroupRow& group, const SharedExpenseInput& input);

    // Server actions: the request first (ApiException when it fails, nothing local
    // changes); once the server accepted, a failing local step is logged and left to the
    // next pull, and the action still succeeds.
    QCoro::Task<std::string> createGroup(std::string kind, std::string name, std::optional<std::string> currency = {},
                                         std::optional<std::int64_t> monthlyBudgetMinor = {});
    QCoro::Task<> updateGroup(std::string groupUlid, std::optional<std::string> name = {},
                              std::optional<std::string> currency = {}, std::optional<std::string> funderMember = {},
                              std::optional<std::int64_t> monthlyBudgetMinor = {}, bool removeBudget = false);
    QCoro::Task<> refreshGroup(std::string groupUlid);
    QCoro::Task<> deleteGroup(std::string groupUlid);
    QCoro::Task<> leave(std::string groupUlid);
    QCoro::Task<> invite(std::string groupUlid, std::string handle);
    QCoro::Task<> removeMember(std::string groupUlid, std::string memberUlid);
    QCoro::Task<> acceptInvite(std::string inviteUlid);
    QCoro::Task<> declineInvite(std::string inviteUlid);
    QCoro::Task<> addFriend(std::string handle);
    QCoro::Task<> removeFriend(std::string pairGroupUlid);
    QCoro::Task<> settleFriend(std::string pairGroupUlid, std::optional<std::int64_t> amountMinor, std::string currency,
                               std::optional<std::string> ledgerAccountUlid, std::string note, DateTime date);

    // What an action needs after a wait: the database and the shared sync by a handle
    // that is checked first. The sync's signal is cancelled when it goes (with the pane's
    // scope) and at sign-out, so an action still waiting then writes nothing.
    struct Owners {
        std::shared_ptr<SyncSignal> signal;
        AppDatabase* db;
        SharedSyncService* sync;
        std::shared_ptr<ApiClient> api;

        AppDatabase& database() const {
            signal->check();
            return *db;
        }
        SharedSyncService& service() const {
            signal->check();
            return *sync;
        }
    };

private:
    Owners _owners() const { return Owners{_sync->signal(), _db, _sync, _api}; }

    AppDatabase* _db;
    std::shared_ptr<ApiClient> _api;
    SharedSyncService* _sync;
};

}  // namespace budget
