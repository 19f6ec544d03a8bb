/*
 * Works out who owes whom in a group, as pure functions over minor units. netBalances() reduces
 * expenses and settlements to one signed amount per member, positive when the member is owed
 * money; simplifyDebts() turns these into payments, and myBalance() and pairwiseDebt() read one
 * person's side from such a list. equalSplit() and funderShare() produce shares of the kind
 * netBalances() subtracts, and ledgerCopyAmount() picks the part of an expense that belongs in one
 * member's own ledger.
 */
#include "budget/domain/group_balances.h"

#include <algorithm>
#include <set>

#include "budget/core/money_sum.h"
#include "budget/domain/split_allocation.h"

namespace budget {

namespace {

// One side of the matching in simplifyDebts(). `amount` is above zero for debtors and creditors
// alike, and `upper` keeps the upperKey so ties need not compute it again.
struct Party {
    std::string member;
    std::string upper;
    int64_t amount;
};

// First in order stays unless a later one is larger, or equal with a smaller key.
std::size_t largest(const std::vector<Party>& parties) {
    // Index 0 is returned even for an empty list, so callers must check first, as the loop in
    // simplifyDebts() does.
    std::size_t best = 0;
    for (std::size_t i = 1; i < parties.size(); ++i) {
        if (parties[i].amount > parties[best].amount ||
            (parties[i].amount == parties[best].amount && parties[i].upper < parties[best].upper))
            best = i;
    }
    return best;
}

}  // namespace

std::string Debt::toString() const {
    return "Debt(" + from + " → " + to + ": " + std::to_string(amount) + ")";
}

// Paying raises a balance and a share lowers it: 900 paid by A and split equally with B and C
// gives A 600, B -300 and C -300. The balances sum to zero only if each expense's shares add up to
// what was paid.
NetBalances netBalances(const std::vector<SharedExpenseFact>& expenses,
                        const std::vector<SettlementFact>& settlements,
                        const std::vector<std::string>& members) {
    NetBalances net;
    // Gives members without any expense or settlement an entry too.
    for (const auto& member : members) net[member];
    for (const auto& expense : expenses) {
        if (expense.payers.empty()) {
            addRow(net[expense.paidBy], expense.amount);
        } else {
            // With payers listed, `paidBy` and `amount` are not used; the listed sums alone are
            // credited.
            for (const auto& [payer, paid] : expense.payers) addRow(net[payer], paid);
        }
        for (const auto& [member, share] : expense.shares) subtractRow(net[member], share);
    }
    // A settlement counts like a payment: B at -300 paying A 300 brings B to 0 and A from 600 to
    // 300.
    for (const auto& settlement : settlements) {
        addRow(net[settlement.from], settlement.amount);
        subtractRow(net[settlement.to], settlement.amount);
    }
    return net;
}

bool balancesKnown(const NetBalances& net) {
    for (const auto& [_, amount] : net)
        if (!isKnownMinor(amount)) return false;
    return true;
}

// Matches the largest debtor with the largest creditor until one side runs out. With A 600, B -200
// and C -400, C pays A 400, then B pays A 200. An empty result can mean settled or unknown;
// balancesKnown() tells them apart.
std::vector<Debt> simplifyDebts(const NetBalances& net) {
    // Who pays whom depends on every balance; with one that cannot be told there is no answer.
    if (!balancesKnown(net)) return {};
    std::vector<Party> debtors;
    std::vector<Party> creditors;
    for (const auto& [member, amount] : net) {
        if (amount < 0) debtors.push_back({member, upperKey(member), -amount});
        if (amount > 0) creditors.push_back({member, upperKey(member), amount});
    }
    std::vector<Debt> debts;
    while (!debtors.empty() && !creditors.empty()) {
        const std::size_t d = largest(debtors);
        const std::size_t c = largest(creditors);
        // The smaller amount brings at least one of the two to zero, so every round removes a
        // party and the loop ends.
        const int64_t payment = std::min(debtors[d].amount, creditors[c].amount);
        debts.push_back({debtors[d].member, creditors[c].member, payment});
        debtors[d].amount -= payment;
        creditors[c].amount -= payment;
        if (debtors[d].amount == 0) debtors.erase(debtors.begin() + static_cast<std::ptrdiff_t>(d));
        if (creditors[c].amount == 0) creditors.erase(creditors.begin() + static_cast<std::ptrdiff_t>(c));
    }
    return debts;
}

// `net` and `debts` must come from the same balances, or the total and the two lists will
// disagree. Someone without a balance gets 0.
MyBalance myBalance(const std::string& me, const NetBalances& net, const std::vector<Debt>& debts) {
    MyBalance balance;
    balance.net = net.valueOr(me, 0);
    for (const auto& debt : debts) {
        if (debt.from == me) balance.iOwe.push_back(debt);
        if (debt.to == me) balance.owedToMe.push_back(debt);
    }
    return balance;
}

int64_t pairwiseDebt(const std::vector<Debt>& debts, const std::string& me, const std::string& friendUlid) {
    int64_t owed = 0;
    for (const auto& debt : debts) {
        if (debt.from == friendUlid && debt.to == me) owed = plusMinor(owed, debt.amount);
        if (debt.from == me && debt.to == friendUlid) owed = minusMinor(owed, debt.amount);
    }
    return owed;
}

// Currencies are never added together. One whose groups cancel out, such as 500 and -500, is
// dropped from the result.
OrderedMap<std::string, int64_t> friendTotals(const std::vector<FriendGroupBalance>& balances) {
    OrderedMap<std::string, int64_t> totals;
    for (const auto& balance : balances) totals[balance.currency] = plusMinor(totals[balance.currency], balance.amount);
    for (const auto& currency : totals.keys())
        if (totals.at(currency) == 0) totals.erase(currency);
    return totals;
}

OrderedMap<std::string, int64_t> equalSplit(int64_t total, const std::vector<std::string>& members) {
    std::vector<std::string> unique;
    for (const auto& member : members)
        if (std::find(unique.begin(), unique.end(), member) == unique.end()) unique.push_back(member);
    // The fixed order decides who bears the odd units, so the order of the input does not change
    // the split unless two keys are equal.
    std::stable_sort(unique.begin(), unique.end(),
                     [](const auto& a, const auto& b) { return upperKey(a) < upperKey(b); });
    OrderedMap<std::string, int64_t> shares;
    if (unique.empty()) return shares;
    const auto count = static_cast<int64_t>(unique.size());
    // Floor division keeps the parts adding up even for a negative total.
    int64_t base = total / count;
    // Division truncates toward zero: -1000 over 3 gives -333, lowered here to -334. That leaves
    // `extra` at 2, so the shares are -333, -333 and -334. For 1000 the base is 333 and the first
    // member takes 334.
    if (total % count != 0 && total < 0) --base;
    int64_t extra = total - count * base;
    for (const auto& member : unique) shares.insertOrAssign(member, base + (extra-- > 0 ? 1 : 0));
    return shares;
}

OrderedMap<std::string, int64_t> funderShare(int64_t total, const std::string& funder) {
    return {{funder, total}};
}

// In a household without a chosen split the payer records the whole total and the others nothing.
// Otherwise my own share counts, whoever paid: 300 of 900 gives 300, and a zero or absent share
// gives no copy.
std::optional<int64_t> ledgerCopyAmount(int64_t total, bool household, const std::string& me,
                                        const std::string& payer,
                                        const OrderedMap<std::string, int64_t>& shares,
                                        bool householdChosenSplit) {
    if (household && !householdChosenSplit) {
        if (payer == me) return total;
        return std::nullopt;
    }
    const int64_t mine = shares.valueOr(me, 0);
    if (mine == 0) return std::nullopt;
    return mine;
}

}  // namespace budget

std::size_t std::hash<budget::Debt>::operator()(const budget::Debt& debt) const noexcept {
    // Multiplying between the fields makes their order count, so a debt and its reverse normally
    // hash differently.
    std::size_t h = std::hash<std::string>{}(debt.from);
    h = h * 31 + std::hash<std::string>{}(debt.to);
    return h * 31 + std::hash<int64_t>{}(debt.amount);
}
