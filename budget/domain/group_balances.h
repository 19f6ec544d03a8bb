#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <date/date.h>

#include "budget/domain/ordered_map.h"

namespace budget {

// One live shared expense as the balance and summary code sees it.
struct SharedExpenseFact {
    std::string ulid;
    std::string paidBy;
    // Member to minor units paid; empty when paidBy paid the whole amount.
    OrderedMap<std::string, int64_t> payers;
    int64_t amount = 0;
    date::local_time<std::chrono::microseconds> occurredOn;
    // Member to minor units owed.
    OrderedMap<std::string, int64_t> shares;
    std::optional<std::string> categoryUlid;
};

// One live settlement: `from` paid `to` back.
struct SettlementFact {
    std::string from;
    std::string to;
    int64_t amount = 0;
};

// One settle-up payment, always above zero.
struct Debt {
    std::string from;
    std::string to;
    int64_t amount = 0;

    friend bool operator==(const Debt&, const Debt&) = default;
    std::string toString() const;
};

struct MyBalance {
    int64_t net = 0;  // above zero: the group owes me
    std::vector<Debt> iOwe;
    std::vector<Debt> owedToMe;
};

// Balance with one friend inside one group; above zero: the friend owes me.
struct FriendGroupBalance {
    std::string currency;
    int64_t amount = 0;
};

// Member to net minor units: above zero is owed money, below zero owes money.
using NetBalances = OrderedMap<std::string, int64_t>;

NetBalances netBalances(const std::vector<SharedExpenseFact>& expenses,
                        const std::vector<SettlementFact>& settlements,
                        const std::vector<std::string>& members);

// A member's net is kUnknownMinor when one of its amounts is beyond range or the sum does
// not fit; see money_sum.h.
// Whether every net can be told.
bool balancesKnown(const NetBalances& net);

// Greedy: the largest debtor pays the largest creditor until everyone is even. None when
// a net cannot be told.
std::vector<Debt> simplifyDebts(const NetBalances& net);

MyBalance myBalance(const std::string& me, const NetBalances& net, const std::vector<Debt>& debts);

// What the friend owes me after simplification (negative: what I owe the friend).
int64_t pairwiseDebt(const std::vector<Debt>& debts, const std::string& me, const std::string& friendUlid);

// Per currency in first-seen order; currencies that net to zero are dropped. A currency
// with an amount that cannot be told stays, as kUnknownMinor.
OrderedMap<std::string, int64_t> friendTotals(const std::vector<FriendGroupBalance>& balances);

// Keeps the callers' ULIDs; ordered by upper-cased ULID, the first take the odd cents.
OrderedMap<std::string, int64_t> equalSplit(int64_t total, const std::vector<std::string>& members);

OrderedMap<std::string, int64_t> funderShare(int64_t total, const std::string& funder);

// Amount of the copy of a shared expense in my own ledger, or none for no copy.
std::optional<int64_t> ledgerCopyAmount(int64_t total, bool household, const std::string& me,
                                        const std::string& payer,
                                        const OrderedMap<std::string, int64_t>& shares,
                                        bool householdChosenSplit);

}  // namespace budget

template <>
struct std::hash<budget::Debt> {
    std::size_t operator()(const budget::Debt& debt) const noexcept;
};
