/*
 * Turns what is typed into the two settle-up sheets into a draft to save, or into an error text
 * and no draft. Each state object is seeded by its constructor, from a suggested debt or from the
 * friend's balance, and its public fields are then edited in place. The labels are worked out on
 * each call, in a group from the current payer and with a friend from the sign of the kept
 * balance. save() reads the fields and changes nothing in the object but `error`; acting on the
 * draft is left to the caller.
 */
#include "budget/features/shared/settle_up.h"

#include <algorithm>
#include <cstdlib>

#include "budget/core/formatting.h"
#include "budget/core/money_sum.h"
#include "budget/features/shared/group_money.h"

namespace budget {

namespace {

constexpr char kSettleTakesFrom[] = "Takes the money from a folio in your ledger.";
constexpr char kSettleAddsTo[] = "Adds the money to a folio in your ledger.";

bool settleFolioUsable(const std::vector<AccountRow>& usable, const std::optional<std::string>& ulid) {
    return ulid && std::any_of(usable.begin(), usable.end(), [&](const AccountRow& row) { return row.ulid == *ulid; });
}

// An empty list leaves the choice as it is; otherwise a missing or unlisted choice becomes the
// first row.
void settleChooseFolio(std::optional<std::string>& folio, const std::vector<AccountRow>& usable) {
    if (usable.empty() || settleFolioUsable(usable, folio)) return;
    folio = usable.front().ulid;
}

}  // namespace

std::optional<Debt> preselectedDebt(const std::vector<Debt>& debts, const std::string& me) {
    for (const Debt& debt : debts) {
        if (debt.from == me || debt.to == me) return debt;
    }
    if (debts.empty()) return std::nullopt;
    return debts.front();
}

std::vector<AccountRow> usableFolios(const std::vector<AccountRow>& folios, const std::string& currency) {
    std::vector<AccountRow> out;
    for (const AccountRow& row : folios) {
        if (row.tracked && !row.system && row.currency == currency) out.push_back(row);
    }
    return out;
}

std::vector<SettlePerson> settlePeople(const SharedGroupBundle& bundle, const std::string& from,
                                       const std::optional<std::string>& to) {
    std::vector<SettlePerson> out;
    for (const SharedMemberRow& member : bundle.members) {
        const bool chosen = member.ulid == from || (to && member.ulid == *to);
        if (member.status != "active" && !chosen) continue;
        out.push_back({member.ulid, personLabel(bundle, member.ulid)});
    }
    return out;
}

// ---- SettleUpState ----

SettleUpState::SettleUpState(const SharedGroupBundle& bundle, const std::optional<Debt>& debt, DateTime today)
    : day(today), _me(bundle.group.myMemberUlid), _currency(bundle.group.currency) {
    if (debt) {
        from = debt->from;
        to = debt->to;
        amountText = budget::amountText(debt->amount);
    } else {
        from = _me;
    }
}

std::string SettleUpState::recordSubtitle() const { return iPay() ? kSettleTakesFrom : kSettleAddsTo; }

std::string SettleUpState::folioLabel() const { return iPay() ? "From folio" : "Into folio"; }

void SettleUpState::chooseFolio(const std::vector<AccountRow>& usable) { settleChooseFolio(folio, usable); }

std::optional<SettlementDraft> SettleUpState::save() {
    const std::optional<std::int64_t> amount = parseAmountMinor(amountText);
    // Paying oneself gets the same error as a missing receiver. With both the people and the
    // amount wrong, the people error is the one shown.
    if (!to || *to == from) {
        error = kSettlePeopleError;
        return std::nullopt;
    }
    if (!amount) {
        error = kSettleAmountError;
        return std::nullopt;
    }
    error.clear();
    SettlementDraft draft;
    draft.amountMinor = *amount;
    draft.from = from;
    draft.to = *to;
    // A switch left on before the people changed does not count once I am not in it.
    if (record && involvesMe()) draft.folio = folio;
    draft.note = note;
    draft.day = day;
    return draft;
}

// ---- FriendSettleState ----

FriendSettleState::FriendSettleState(const FriendView& view, const std::string& appCurrency, DateTime today)
    : day(today), _pair(view.ulid()), _name(view.friendRow().name), _currency(appCurrency) {
    // Amount and currency are replaced together, so the balance is not shown in a currency it was
    // not counted in. An amount that isKnownMinor() rejects leaves the starting values: zero in
    // the app currency.
    if (const auto primary = view.primary(appCurrency); primary && isKnownMinor(primary->first)) {
        _balance = primary->first;
        _currency = primary->second;
    }
    // The sign only tells who pays, so the field gets the size alone: a balance of -1250 fills in
    // the text for 1250.
    amountText = budget::amountText(std::llabs(_balance));
}

std::string FriendSettleState::direction() const {
    // A balance of zero reads as me paying, since friendPays() needs more than zero; the subtitle
    // and folio label follow the same test.
    return friendPays() ? _name + " pays you" : "You pay " + _name;
}

std::string FriendSettleState::recordSubtitle() const { return friendPays() ? kSettleAddsTo : kSettleTakesFrom; }

std::string FriendSettleState::folioLabel() const { return friendPays() ? "Into folio" : "From folio"; }

void FriendSettleState::chooseFolio(const std::vector<AccountRow>& usable) { settleChooseFolio(folio, usable); }

std::optional<FriendSettleDraft> FriendSettleState::save() {
    // The ceiling is the balance kept at construction, so a change to it while the sheet is open
    // does not move it.
    const std::int64_t full = std::llabs(_balance);
    const std::optional<std::int64_t> amount = parseAmountMinor(amountText);
    if (!amount) {
        error = kSettleAmountError;
        return std::nullopt;
    }
    if (*amount > full) {
        error = "That is more than the " + moneyAbs(full, _currency) + " balance.";
        return std::nullopt;
    }
    if (record && !folio) {
        error = kSettleFolioError;
        return std::nullopt;
    }
    error.clear();
    FriendSettleDraft draft;
    draft.pairGroupUlid = _pair;
    // Paying in full leaves the amount empty. With a balance of 5000, typing 5000 sends no amount,
    // 2000 sends 2000, and 5001 was refused above.
    if (*amount != full) draft.amountMinor = *amount;
    draft.currency = _currency;
    if (record) draft.folio = folio;
    draft.note = note;
    draft.day = day;
    return draft;
}

}  // namespace budget
