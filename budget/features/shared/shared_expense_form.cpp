/*
 * Decides how a shared expense is split, summed up in one line, copied to the user's own ledger
 * and saved. load() comes first and fills the fields and the split controller; the screen, the
 * setters and applyPayers() change them afterwards. Questions about the split go through payer(),
 * funder() and scopeInForce(), because the stored `scope` is not always the one that counts.
 * previewShares() feeds ledger(), and plan() draws on several(), evaluation() and ledger() to
 * produce either an input or an error. The controller is held by pointer, so it must outlive the
 * form.
 */
#include "budget/features/shared/shared_expense_form.h"

#include <algorithm>
#include <cmath>

#include "budget/core/formatting.h"
#include "budget/core/money_sum.h"
#include "budget/data/sync/shared_sync_service.h"
#include "budget/domain/group_balances.h"
#include "budget/domain/split_allocation.h"
#include "budget/features/shared/group_money.h"

namespace budget {

namespace {

bool sharedFormHas(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::vector<std::string> sharedFormActiveUlids(const SharedGroupBundle& b) {
    std::vector<std::string> out;
    for (const SharedMemberRow& member : b.members)
        if (member.status == "active") out.push_back(member.ulid);
    return out;
}

// Gives the member's own label even for me. Where "You" is wanted, use label() or pass the "is me"
// flag to the wording helpers.
std::string sharedFormMemberLabel(const SharedGroupBundle& b, const std::string& ulid) {
    return memberLabel(b.member(ulid));
}

}  // namespace

bool SharedExpenseForm::load(const SharedGroupBundle& b, const std::optional<std::string>& expenseUlid) {
    // Later calls change nothing, so a refreshed group does not overwrite what the user has
    // edited.
    if (loaded) return true;
    if (!expenseUlid) {
        // `scopePicked` is not set for a new expense, so a household one follows the default of
        // scopeInForce() until the user chooses.
        paidBy = me(b);
        _how->include(sharedFormActiveUlids(b));
        loaded = true;
        return true;
    }
    const auto found = std::find_if(b.expenses.begin(), b.expenses.end(),
                                    [&](const SharedExpenseRow& row) { return row.ulid == *expenseUlid; });
    // This test comes before any field is written, and `loaded` stays false, so a later call with
    // a fuller group can still load the expense.
    if (found == b.expenses.end()) return false;
    const SharedExpenseRow& row = *found;
    existing = row;
    amountText = budget::amountText(row.amountMinor);
    note = row.note.value_or("");
    categoryUlid = row.categoryUlid;
    paidBy = row.paidByMemberUlid;
    day = row.occurredOn;
    payers = decodePayers(row.payers);
    // A stored expense counts as a choice already made; otherwise scopeInForce() would put the
    // household default in place of the scope set below.
    scopePicked = true;
    std::map<std::string, std::int64_t> shares;
    if (auto it = b.shares.find(row.ulid); it != b.shares.end()) shares = it->second;

    if (b.isHousehold() && row.splitMode == "funder") {
        // The one share of a funder split tells who covered it. Keeping that person means a later
        // change of the group's funder does not alter this expense in the form.
        if (row.splitHow != std::optional<std::string>("solo") && shares.size() == 1)
            funderOverride = shares.begin()->first;
        // funder() reads `funderOverride` and payer() reads `paidBy`, so both must be set before
        // this line.
        scope = row.splitHow == std::optional<std::string>("solo") || payer(b) == funder(b) ? SplitScope::solo
                                                                                            : SplitScope::funder;
        payers = {};
        // Everyone active is included although this scope has no split, so switching to a chosen
        // split starts from the whole group.
        _how->include(sharedFormActiveUlids(b));
    } else if (row.splitHow == std::optional<std::string>("solo")) {
        scope = SplitScope::solo;
        _how->include(sharedFormActiveUlids(b));
    } else {
        scope = SplitScope::choose;
        // Sharers are listed in the group's member order first. Anyone with a share but no member
        // row is added after them, so a stored share does not lose its person.
        std::vector<std::string> sharing;
        for (const SharedMemberRow& member : b.members)
            if (shares.count(member.ulid)) sharing.push_back(member.ulid);
        for (const auto& [member, _] : shares)
            if (!sharedFormHas(sharing, member)) sharing.push_back(member);
        _how->include(sharing);
        const std::string how = row.splitHow.value_or("");
        const PersonNumbers values = decodeSplitInput(row.splitInput);
        std::optional<ItemsSplit> items;
        // If the stored items cannot be decoded, the branches below still get their turn: a row
        // whose splitMode is "exact" then opens with its shares as exact amounts.
        if (how == "items") items = decodeItemsInput(row.splitInput);
        if (items) {
            _how->include(items->members);
            std::vector<SplitItemDraft> drafts;
            for (const SplitItemShare& item : items->items) {
                drafts.push_back({item.item, item.name.value_or(""), savedItemMinor(item), item.people});
            }
            _how->setItems(std::move(drafts));
            _how->setMode("items");
        } else if (how == "adjust" && !values.empty()) {
            _how->include(values.keys());
            _how->setMode("adjust");
            _how->setTyped(values);
        } else if ((how == "percent" || how == "shares") && !values.empty()) {
            _how->setMode(how);
            _how->setTyped(values);
        } else if (row.splitMode == "exact") {
            _how->setMode("exact");
            PersonNumbers typed;
            // Shares are in minor units while the exact fields hold them divided by 100, so a
            // share of 1250 is entered as 12.5.
            for (const auto& [member, amount] : shares) typed.insertOrAssign(member, static_cast<double>(amount) / 100.0);
            _how->setTyped(typed);
        }
    }
    loaded = true;
    return true;
}

std::string SharedExpenseForm::funder(const SharedGroupBundle& b) const {
    if (funderOverride) return *funderOverride;
    return b.group.funderMemberUlid.value_or(me(b));
}

// In a household the answer depends on who pays. Without a choice, a payer who is the funder gives
// solo and another payer gives funder. A chosen funder scope also reads as solo while the payer is
// the funder; `scope` itself is left alone, so changing the payer back brings the funder scope
// back.
SplitScope SharedExpenseForm::scopeInForce(const SharedGroupBundle& b) const {
    if (!b.isHousehold()) return scope;
    const bool payerFunds = payer(b) == funder(b);
    if (!scopePicked) return payerFunds ? SplitScope::solo : SplitScope::funder;
    if (scope == SplitScope::funder && payerFunds) return SplitScope::solo;
    return scope;
}

bool SharedExpenseForm::several(const SharedGroupBundle& b) const {
    const SplitScope s = scopeInForce(b);
    // Entries left in `payers` under another scope do not count, so callers must ask here and not
    // look at the size of the map.
    return s == SplitScope::choose && payers.size() > 1;
}

std::string SharedExpenseForm::label(const SharedGroupBundle& b, const std::string& memberUlid) {
    if (memberUlid == me(b)) return "You";
    return sharedFormMemberLabel(b, memberUlid);
}

std::vector<SplitPerson> SharedExpenseForm::people(const SharedGroupBundle& b) const {
    const std::string payerUlid = payer(b);
    std::vector<SplitPerson> out;
    // Only member rows are walked, so a payer without a row is not listed; summary() has a
    // fallback for that name.
    for (const SharedMemberRow& member : b.members) {
        const bool in = member.status == "active" || member.ulid == payerUlid || payers.contains(member.ulid) ||
                        _how->isIncluded(member.ulid);
        if (in) out.push_back({member.ulid, label(b, member.ulid), member.ulid == me(b)});
    }
    return out;
}

std::vector<SplitPerson> SharedExpenseForm::editorPeople(const SharedGroupBundle& b) const {
    std::vector<SplitPerson> out;
    for (const SplitPerson& person : people(b)) {
        const SharedMemberRow* member = b.member(person.key);
        // Someone who left and is listed merely as a payer is dropped here, so the editor does not
        // offer them a part in the split.
        if ((member && member->status == "active") || _how->isIncluded(person.key)) out.push_back(person);
    }
    return out;
}

std::vector<SplitPerson> SharedExpenseForm::summaryPeople(const SharedGroupBundle& b) const {
    const std::string payerUlid = payer(b);
    std::vector<SplitPerson> out;
    for (const SplitPerson& person : people(b)) {
        const SharedMemberRow* member = b.member(person.key);
        // The opposite case to editorPeople(): someone who left and merely has a share is not
        // offered as a payer.
        if ((member && member->status == "active") || person.key == payerUlid || payers.contains(person.key))
            out.push_back(person);
    }
    return out;
}

SplitEvaluation SharedExpenseForm::evaluation(const SharedGroupBundle& b, std::int64_t amount) const {
    // The evaluator and the typed texts must get the same keys. They cover all the listed people,
    // also those outside the split; who is included is passed separately.
    std::vector<std::string> keys;
    for (const SplitPerson& person : people(b)) keys.push_back(person.key);
    return evaluateSplit(b.group.currency, _how->included(), _how->itemShares(), _how->mode(), keys, amount,
                         _how->typedTexts(keys));
}

OrderedMap<std::string, std::int64_t> SharedExpenseForm::previewShares(const SharedGroupBundle& b,
                                                                       std::int64_t amount) const {
    switch (scopeInForce(b)) {
    case SplitScope::solo:
        // An amount below 1 has nothing to share out, so the map is empty and does not hold a zero
        // for the payer.
        if (amount < 1) return {};
        return {{payer(b), amount}};
    case SplitScope::funder:
        return funderShare(amount, funder(b));
    case SplitScope::choose:
        break;
    }
    // Shares of zero are left out, so a key in the result means a real part of the cost; ledger()
    // reads a missing key as 0.
    OrderedMap<std::string, std::int64_t> out;
    for (const auto& [key, share] : evaluation(b, amount).shares)
        if (share > 0) out.insertOrAssign(key, share);
    return out;
}

SharedFormSummary SharedExpenseForm::summary(const SharedGroupBundle& b, std::int64_t amount) const {
    const SplitScope s = scopeInForce(b);
    const std::string payerUlid = payer(b);
    const std::string currency = b.group.currency;
    std::string soloText;
    if (b.isHousehold()) {
        soloText = "Just list it";
    } else {
        soloText = soloLabel(payerUlid == me(b), sharedFormMemberLabel(b, payerUlid));
        // rfind() from position 0 matches at the start alone. The word is lowered because this
        // text follows the payer in the summary line.
        if (soloText.rfind("Only", 0) == 0) soloText.replace(0, 4, "only");
    }
    std::optional<SplitEvaluation> evaluated;
    // Solo and funder have no split to check, so `evaluated` stays empty for them and cannot raise
    // `problem` below.
    if (s == SplitScope::choose) evaluated = evaluation(b, amount);
    const auto [partsDetail, partsHow] =
        splitSummaryParts(currency, evaluated, me(b), _how->mode(), s == SplitScope::solo, soloText);

    const std::vector<SplitPerson> summaryList = summaryPeople(b);
    const bool manyPayers = several(b);
    SharedFormSummary out;
    if (manyPayers) {
        out.payer = payersLabel(summaryList, payers, payerUlid);
    } else {
        auto it = std::find_if(summaryList.begin(), summaryList.end(),
                               [&](const SplitPerson& p) { return p.key == payerUlid; });
        out.payer = it != summaryList.end() ? it->label : personLabel(b, payerUlid);
    }
    const std::string funderUlid = funder(b);
    out.how = s == SplitScope::funder ? funderCoversLabel(funderUlid == me(b), sharedFormMemberLabel(b, funderUlid))
                                      : partsHow;
    std::int64_t paid = 0;
    for (const auto& [_, value] : payers) addRow(paid, value);
    // With an amount of 3000 and payers of 1000 and 1500, 2500 is paid: the detail then tells that
    // gap in place of the split's own detail, and `problem` is set. With a single payer the sum is
    // ignored.
    const bool payersOff = manyPayers && paid != amount;
    if (payersOff) {
        out.detail = "paid " + moneyAbs(paid, currency) + " of " + moneyAbs(amount, currency);
    } else if (s != SplitScope::funder) {
        out.detail = partsDetail;
    }
    out.problem = payersOff || (evaluated && !evaluated->ok);
    out.unsplit = s != SplitScope::choose;
    out.payerTappable = summaryList.size() >= 2;
    return out;
}

std::string SharedExpenseForm::soloOptionLabel(const SharedGroupBundle& b) const {
    if (b.isHousehold()) return "Just list it";
    const std::string payerUlid = payer(b);
    return soloLabel(payerUlid == me(b), sharedFormMemberLabel(b, payerUlid));
}

std::optional<std::string> SharedExpenseForm::funderOptionLabel(const SharedGroupBundle& b) const {
    // Offered while one person other than the funder has paid; for the funder's own payment the
    // funder scope would read as solo anyway.
    if (!b.isHousehold() || payer(b) == funder(b) || several(b)) return std::nullopt;
    const std::string funderUlid = funder(b);
    return funderCoversLabel(funderUlid == me(b), sharedFormMemberLabel(b, funderUlid));
}

void SharedExpenseForm::setSolo(const SharedGroupBundle& b, bool on) {
    // This must be asked before `scope` changes, since several() is false for anything but a
    // chosen split.
    const bool wasSeveral = several(b);
    scopePicked = true;
    scope = on ? SplitScope::solo : SplitScope::choose;
    // A solo expense has one payer, so the map is emptied. Outside a household the payer goes back
    // to me; a household keeps whoever `paidBy` names.
    if (on && wasSeveral) {
        payers = {};
        if (!b.isHousehold()) paidBy = me(b);
    }
    error.clear();
}

void SharedExpenseForm::setFunder(bool on) {
    scopePicked = true;
    // Switching off leads to a chosen split and not back to the household default, because
    // `scopePicked` stays set.
    scope = on ? SplitScope::funder : SplitScope::choose;
    // `paidBy` is kept, as it names the one person the funder pays back.
    if (on) payers = {};
    error.clear();
}

std::optional<std::string> SharedExpenseForm::payerBlocked(const SharedGroupBundle& b) const {
    const SplitScope s = scopeInForce(b);
    if (b.isHousehold()) {
        const std::string funderUlid = funder(b);
        return householdSeveralBlocked(s, sharedFormMemberLabel(b, funderUlid), funderUlid == me(b));
    }
    if (s == SplitScope::solo) {
        const std::string payerUlid = payer(b);
        return soloLabel(payerUlid == me(b), sharedFormMemberLabel(b, payerUlid)) + " has one payer.";
    }
    return std::nullopt;
}

void SharedExpenseForm::applyPayers(const PayerResult& result) {
    // `paidBy` is kept in step with the map because payer() reads it even when several paid.
    // Payers of 1000 and 2500 make the second one the payer; with neither a single nor a largest
    // payer, `paidBy` stays as it was.
    payers = result.payers;
    if (result.single) {
        paidBy = result.single;
    } else if (auto largest = largestPayer(result.payers)) {
        paidBy = largest;
    }
    error.clear();
}

std::optional<std::string> SharedExpenseForm::folioFor(const std::vector<AccountRow>& folios) const {
    if (folioUlid && std::any_of(folios.begin(), folios.end(), [&](const AccountRow& f) { return f.ulid == *folioUlid; }))
        return folioUlid;
    if (folios.empty()) return std::nullopt;
    return folios.front().ulid;
}

// Works out in turn whether a copy is allowed, whether the switch is on, and which text explains
// it. The order matters, since each step reads the results of the one before.
SharedLedgerCopy SharedExpenseForm::ledger(const SharedGroupBundle& b, std::int64_t amount,
                                           const std::vector<AccountRow>& folios) const {
    SharedLedgerCopy out;
    const std::string mine = me(b);
    const std::string payerUlid = payer(b);
    const bool household = b.isHousehold();
    const SplitScope s = scopeInForce(b);
    out.linked = existing && existing->ledgerTransactionUlid.has_value();
    out.fromSplit = existing && existing->splitUlid.has_value();
    const bool householdChoice = household && s == SplitScope::choose;
    const OrderedMap<std::string, std::int64_t> preview = previewShares(b, amount);
    out.amount = ledgerCopyAmount(amount, household, mine, payerUlid, preview, householdChoice);

    if (out.linked || out.fromSplit) {
        // An expense that already has a ledger entry, or that belongs to a split, is not offered
        // another copy.
        out.allowed = false;
    } else if (out.amount) {
        out.allowed = true;
    } else if (amount != 0) {
        // An amount is there but none of it is mine to copy.
        out.allowed = false;
    } else if (household && !householdChoice) {
        // From here on the amount is still 0, so the answer rests on who pays or takes part. That
        // lets the switch be set before an amount is typed.
        out.allowed = payerUlid == mine;
    } else if (s == SplitScope::solo) {
        out.allowed = payerUlid == mine;
    } else {
        out.allowed = _how->isIncluded(mine);
    }

    // The default applies until the user touches the switch. The second case reads the group's
    // stored funder and not funder(), so a person kept from the edited expense does not count.
    bool byDefault = false;
    if (s == SplitScope::solo && payerUlid == mine) {
        byDefault = true;
    } else if (household && !householdChoice) {
        byDefault = payerUlid == mine && b.group.funderMemberUlid == std::optional<std::string>(mine);
    }
    // A choice by the user beats the default, but it cannot turn on a copy that is not allowed.
    out.folio = folioFor(folios);
    // Without a folio to pay from, a save makes no copy: the switch never says it would.
    out.on = out.allowed && out.folio && ledgerChoice.value_or(byDefault);

    // A linked expense gets no reason, so its subtitle falls back to the general text.
    if (!out.linked) {
        if (s == SplitScope::solo && payerUlid != mine) {
            out.reason = "This is " + sharedFormMemberLabel(b, payerUlid) + "'s own expense.";
        } else if (household && !householdChoice) {
            if (payerUlid != mine)
                out.reason = "Only for what you paid. " + sharedFormMemberLabel(b, payerUlid) + " is paid back instead.";
        } else if (preview.valueOr(mine, 0) < 1 && amount != 0) {
            // While the amount is 0 nobody has a share yet, so this is held back until there is an
            // amount.
            out.reason = "You have no share in this expense.";
        }
    }
    if (out.allowed) {
        // A payer's whole amount of nothing yet reads as the copy without an amount.
        out.subtitle = out.amount && *out.amount > 0
                           ? "Adds " + moneyAbs(*out.amount, b.group.currency) + " to your own ledger as an expense."
                           : "Adds it to your own ledger as an expense.";
    } else {
        out.subtitle = out.reason.value_or("Not available for this expense.");
    }
    // With no folios the subtitle can still describe the copy, but the switch stays fixed and off.
    out.canToggle = out.allowed && !folios.empty();
    return out;
}

std::int64_t SharedExpenseForm::typedAmount() const { return parseAmountMinor(amountText).value_or(0); }

// The checks run in order and the first failure returns its text with no input. The form is not
// changed, so showing that text is up to the caller.
SharedSavePlan SharedExpenseForm::plan(const SharedGroupBundle& b, const std::vector<AccountRow>& folios) const {
    SharedSavePlan out;
    const std::string currency = b.group.currency;
    // Parsed here and not through typedAmount(), which turns a missing amount into 0 and would
    // hide the error.
    const std::optional<std::int64_t> amount = parseAmountMinor(amountText);
    if (!amount) {
        out.error = "Enter an amount.";
        return out;
    }
    const bool manyPayers = several(b);
    // The payers must match the amount exactly: 1000 and 1500 against 3000 leave 500 and stop the
    // save.
    if (manyPayers && payersLeft(*amount, payers) != 0) {
        out.error = "What everyone paid must add up to " + moneyAbs(*amount, currency) + ".";
        return out;
    }
    SharedExpenseInput input;
    const SplitScope s = scopeInForce(b);
    const std::string payerUlid = payer(b);
    // A household expense listed as solo and paid by the funder is sent as covered by the funder,
    // not as "solo". load() mirrors this by opening a funder row as solo when payer and funder are
    // the same person.
    if (s == SplitScope::funder || (b.isHousehold() && s == SplitScope::solo && payerUlid == funder(b))) {
        input.funderCovers = true;
    } else if (s == SplitScope::solo) {
        input.how = "solo";
    } else {
        const SplitEvaluation evaluated = evaluation(b, *amount);
        if (!evaluated.ok) {
            // A missing message and an empty one both end in the general text, so a refused split
            // has something to show.
            out.error = evaluated.message.value_or("Check how it is split.");
            if (out.error.empty()) out.error = "Check how it is split.";
            return out;
        }
        const std::string& mode = _how->mode();
        // Each mode sends just what it needs: equal the people, exact the amounts, items the
        // people with their items. The modes left, such as percent, send their name and the typed
        // values.
        if (mode == "equal") {
            input.members = evaluated.values.keys();
        } else if (mode == "exact") {
            input.exact = evaluated.shares;
        } else if (mode == "items") {
            input.how = "items";
            input.itemsSplit = ItemsSplit{evaluated.values.keys(), _how->itemShares()};
        } else {
            input.how = mode;
            input.values = evaluated.values;
        }
    }
    // Asking ledger() with the parsed amount makes the save follow the same rules as the switch on
    // the form. `on` requires a folio, so the account set below is not empty.
    const SharedLedgerCopy copy = ledger(b, *amount, folios);
    input.amountMinor = *amount;
    input.occurredOn = day;
    input.paidBy = payerUlid;
    input.categoryUlid = categoryUlid;
    input.note = note;
    // `paidBy` is sent in any case; the map goes along only when several() holds, so entries left
    // from another scope are not saved.
    if (manyPayers) input.payers = payers;
    if (copy.on) input.ledgerAccountUlid = copy.folio;
    out.input = std::move(input);
    return out;
}

}  // namespace budget
