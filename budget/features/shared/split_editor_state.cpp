/*
 * Works out what a split editor and a payer sheet show, and turns picks and typed text back into
 * choices. SplitEditorState combines the flags, labels and callbacks in _in with the mode held by
 * _how; funderActive and soloActive settle which of them wins, and the segments and selection
 * follow. PayerSheetState is filled from existing payments, keeps the typed text in its own _how
 * and reads it again through typedPayments for each line, check and result. Its done is meant to
 * be called once doneEnabled is true.
 */
#include "budget/features/shared/split_editor_state.h"

#include <algorithm>

#include "budget/core/formatting.h"
#include "budget/domain/split_allocation.h"
#include "budget/domain/split_evaluation.h"

namespace budget {

// The flag alone is not enough: without a household or a label there is nothing to show as active,
// and the editor falls back to the solo choice or the plain mode.
bool SplitEditorState::funderActive() const {
    return _in.funderSelected && _in.household && _in.funderLabel.has_value();
}

// The funder rule goes first, so at most one of the two is active even when both flags are set.
bool SplitEditorState::soloActive() const {
    return !funderActive() && _in.soloSelected && _in.soloLabel.has_value();
}

// A household has percent here because its segment row leaves it out. This list and the modes in
// segments must stay complementary, or a mode could be shown twice or not at all.
std::vector<std::string> SplitEditorState::moreModes() const {
    if (_in.household) return {"percent", "adjust", "items"};
    return {"adjust", "items"};
}

std::vector<SplitSegment> SplitEditorState::segments() const {
    std::vector<SplitSegment> out;
    const std::vector<std::string> modes = _in.household ? std::vector<std::string>{"equal", "exact", "shares"}
                                                         : std::vector<std::string>{"equal", "exact", "percent", "shares"};
    if (_in.household) out.push_back({"solo", _in.soloLabel.value_or("")});
    for (const auto& mode : modes) out.push_back({mode, SplitModes::label(mode)});
    std::string more = "More";
    const auto extra = moreModes();
    // The last segment takes the name of whatever is active behind it. Solo in a household has its
    // own segment, so there the label stays "More" even if the underlying mode is one of the extra
    // ones.
    if (funderActive()) {
        more = *_in.funderLabel;
    } else if (soloActive() && !_in.household) {
        more = *_in.soloLabel;
    } else if (soloActive()) {
        more = "More";
    } else if (std::find(extra.begin(), extra.end(), _how->mode()) != extra.end()) {
        more = SplitModes::label(_how->mode());
    }
    out.push_back({"more", more});
    return out;
}

// Must follow the same cases as segments, so that the key returned belongs to a segment that is
// shown.
std::string SplitEditorState::selectedSegment() const {
    if (soloActive() && _in.household) return "solo";
    const auto extra = moreModes();
    if (funderActive() || (soloActive() && !_in.household) ||
        std::find(extra.begin(), extra.end(), _how->mode()) != extra.end())
        return "more";
    return _how->mode();
}

std::vector<SplitMoreRow> SplitEditorState::moreRows() const {
    const bool funderOffered = _in.household && _in.funderLabel.has_value();
    const std::string current = _in.funderSelected && funderOffered ? std::string("funder")
                                : _in.soloSelected                  ? std::string("solo")
                                                                    : _how->mode();
    std::vector<SplitMoreRow> out;
    for (const auto& choice :
         splitMoreChoices(_in.household, funderOffered, !_how->items().empty(), _in.soloLabel.has_value())) {
        SplitMoreRow row;
        row.choice = choice;
        row.key = "split-more-" + choice;
        row.title = choice == "funder" ? _in.funderLabel.value_or("")
                    : choice == "solo" ? _in.soloLabel.value_or("")
                                       : SplitModes::label(choice);
        // The final branch is the text for solo, and any choice not named above would get it too.
        row.subtitle = choice == "adjust"    ? "Equal, then + or − for someone."
                       : choice == "items"   ? "Who had which item; the rest is shared."
                       : choice == "percent" ? "A percent of the total for each person."
                       : choice == "funder"  ? "The funder carries it all and pays back who paid."
                                             : "Listed in the group. Nobody owes anything.";
        row.current = choice == current;
        out.push_back(std::move(row));
    }
    return out;
}

// Solo and funder are only reported through their callbacks and leave the mode as it was. Picking
// a plain mode first switches off whichever flag is set, since the editor would otherwise go on
// showing that rule instead of the new mode.
void SplitEditorState::pick(const std::string& choice) {
    if (choice == "solo") {
        if (_in.onSolo) _in.onSolo(true);
        return;
    }
    if (choice == "funder") {
        if (_in.onFunder) _in.onFunder(true);
        return;
    }
    if (_in.soloSelected && _in.onSolo) _in.onSolo(false);
    if (_in.funderSelected && _in.onFunder) _in.onFunder(false);
    _how->setMode(choice);
}

SplitInputLook SplitEditorState::inputLook() const {
    const std::string& mode = _how->mode();
    SplitInputLook look;
    // Adjust is the mode in which an entry may be negative, as it is a difference from the equal
    // share. That is also why its hint carries a sign.
    look.allowMinus = mode == "adjust";
    look.width = mode == "adjust" ? 96 : 112;
    look.hint = mode == "adjust" ? "+0" : "0";
    if (mode == "exact" || mode == "adjust") look.prefix = currencySymbol(_currency) + " ";
    if (mode == "percent") look.suffix = " %";
    if (mode == "shares") look.suffix = " ×";
    return look;
}

PayerSheetState::PayerSheetState(std::string currency, const OrderedMap<std::string, int64_t>& payers,
                                 std::vector<SplitPerson> people, std::string paidBy,
                                 std::optional<std::string> severalBlocked, int64_t total)
    : _currency(std::move(currency)),
      _people(std::move(people)),
      _paidBy(std::move(paidBy)),
      _blocked(std::move(severalBlocked)),
      _total(total),
      _given(payers.size()) {
    // The payments are loaded as text, so the existing amounts and later typing go through the
    // same parsing.
    for (const auto& [key, minor] : payers) _how.typed(key)->setText(amountText(minor));
    _several = payers.size() > 1 && !_blocked;
}

void PayerSheetState::showSeveral(bool on) {
    // Only switching on can be refused. Going back to a single payer always works.
    if (on && !canSwitchToSeveral()) return;
    _several = on;
}

std::vector<std::string> PayerSheetState::_keys() const {
    std::vector<std::string> out;
    for (const auto& person : _people) out.push_back(person.key);
    return out;
}

// Reads the fields into minor units. Text that does not parse counts as 0, and zeros are left out,
// so the size of the map is the number of real payers. One amount that cannot be converted voids
// the whole result.
std::optional<OrderedMap<std::string, int64_t>> PayerSheetState::typedPayments() const {
    OrderedMap<std::string, int64_t> out;
    const auto texts = _how.typedTexts(_keys());
    for (const auto& [key, text] : texts) {
        const std::optional<int64_t> minor = majorToMinor(parseTypedNumber(text).value_or(0.0));
        if (!minor) return std::nullopt;
        if (*minor != 0) out.insertOrAssign(key, *minor);
    }
    return out;
}

std::string PayerSheetState::line() const {
    std::vector<int64_t> amounts;
    const auto payments = typedPayments();
    // Checked before the sum, because there are no amounts to add up when one is out of range.
    if (!payments) return "That amount is too large.";
    for (const auto& [_, minor] : *payments) amounts.push_back(minor);
    return amountsLine(amounts, _total, _currency, std::string("Enter the amount first."), " paid");
}

// The total must be at least 1, otherwise empty fields would add up to a total of 0 and pass.
bool PayerSheetState::addsUp() const {
    const auto payments = typedPayments();
    return _total >= 1 && payments && payersLeft(_total, *payments) == 0;
}

std::optional<std::string> PayerSheetState::fillTarget() const { return _how.fillTarget(_total, _keys()); }

void PayerSheetState::fillTheRest() { _how.fillTheRest(_total, _keys()); }

bool PayerSheetState::doneEnabled() const { return addsUp(); }

PayerResult PayerSheetState::done() const {
    // Reached only once the payments add up, so each is in range.
    auto payments = typedPayments().value_or(OrderedMap<std::string, int64_t>{});
    // A single payer is returned as a key with no payments, and several as a map with no key. If
    // one of two fields is cleared and the other holds the full total, the result is therefore a
    // plain single payer.
    if (payments.size() == 1) return {{}, payments.begin()->first};
    return {std::move(payments), std::nullopt};
}

}  // namespace budget
