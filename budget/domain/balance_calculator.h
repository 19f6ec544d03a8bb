#pragma once
// Folio balances from folio and transaction rows: pure arithmetic, no state.
// Folio rows need `ulid`, `startingBalanceMinor`, `tracked`, `archived` and an optional
// `system`; transaction rows `accountUlid`, an optional `destAccountUlid`, `type`,
// `amountMinor` and an optional `deletedAt`.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/ordered_map.hpp>

#include "budget/core/money_sum.h"
#include "budget/domain/transaction_rules.h"

namespace budget {

// Folio ulid to balance in minor units, in the order the folios first appear.
using BalanceMap = nlohmann::ordered_map<std::string, std::int64_t>;

class BalanceCalculator {
public:
    // One entry per distinct folio ulid: its starting balance, plus live incomes, minus
    // live expenses and transfers out, plus live transfers in. No currency conversion.
    // A balance with a stored amount beyond range, or past 64 bits, is kUnknownMinor.
    template <class Accounts, class Transactions>
    static BalanceMap forAccounts(const Accounts& accounts, const Transactions& transactions) {
        std::vector<std::string> order;
        std::map<std::string, std::int64_t, std::less<>> balances;
        for (const auto& account : accounts) {
            // A later folio with the same ulid replaces the value, not the position.
            const auto [at, inserted] = balances.insert_or_assign(std::string(account.ulid), rowMinor(account.startingBalanceMinor));
            if (inserted) order.push_back(at->first);
        }
        for (const auto& txn : transactions) {
            if (static_cast<bool>(txn.deletedAt)) continue;
            const TxnType type = TxnTypeName::fromWire(txn.type);
            if (const auto source = balances.find(std::string_view(txn.accountUlid)); source != balances.end()) {
                if (type == TxnType::income) {
                    addRow(source->second, txn.amountMinor);
                } else {
                    subtractRow(source->second, txn.amountMinor);
                }
            }
            // Independent of the source: a transfer from an unlisted folio still credits.
            if (type == TxnType::transfer && txn.destAccountUlid) {
                if (const auto dest = balances.find(std::string_view(*txn.destAccountUlid)); dest != balances.end()) {
                    addRow(dest->second, txn.amountMinor);
                }
            }
        }
        BalanceMap out;
        for (const auto& ulid : order) out.emplace(ulid, std::int64_t{balances.find(ulid)->second});
        return out;
    }

    // "Your money": tracked, not archived, no system tag.
    template <class Account>
    static bool isYourMoney(const Account& account) {
        return account.tracked && !account.archived && !account.system;
    }

    // The sum of the balances of the folios that are your money. Balances come from all
    // listed folios, so a transfer to any other listed folio counts on both sides.
    // kUnknownMinor when one of them is.
    template <class Accounts, class Transactions>
    static std::int64_t inFolios(const Accounts& accounts, const Transactions& transactions) {
        const BalanceMap balances = forAccounts(accounts, transactions);
        std::int64_t sum = 0;
        for (const auto& account : accounts) {
            if (!isYourMoney(account)) continue;
            if (const auto at = balances.find(std::string(account.ulid)); at != balances.end()) sum = plusMinor(sum, at->second);
        }
        return sum;
    }

    // The balance of the first folio tagged "shared"; none when there is none.
    template <class Accounts, class Transactions>
    static std::optional<std::int64_t> sharedBalance(const Accounts& accounts, const Transactions& transactions) {
        for (const auto& account : accounts) {
            if (account.system && *account.system == "shared") return balanceOf(account, transactions);
        }
        return std::nullopt;
    }

private:
    // forAccounts over one folio, without copying its row.
    template <class Account, class Transactions>
    static std::int64_t balanceOf(const Account& account, const Transactions& transactions) {
        struct One {
            const Account* row;
            const Account* begin() const { return row; }
            const Account* end() const { return row + 1; }
        };
        const BalanceMap balances = forAccounts(One{&account}, transactions);
        return balances.begin()->second;
    }
};

}  // namespace budget
