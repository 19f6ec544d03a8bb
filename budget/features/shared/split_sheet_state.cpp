/*
 * Keeps the raw picks of the open split sheet and derives from them, on demand, one SplitChoice
 * and the rows of the "With" group. A pick or scope change writes the raw fields and then drops
 * the built result, so the next read through choice() or withRows() builds it again from the
 * current lists. Edits in the controller drop it too, through its signal. Notes, labels and the
 * done check hold no data of their own apart from the items-gone flag and read the rest through
 * choice() or the total. The caches are filled inside const methods without a lock, so reads and
 * changes belong on one thread.
 */
#include "budget/features/shared/split_sheet_state.h"

#include <algorithm>

#include "budget/core/formatting.h"

namespace budget {

SplitSheetState::SplitSheetState(std::optional<SplitChoice> initial, std::vector<SplitFormItem> formItems,
                                 bool keepSaved, std::string currency, int64_t total, Source groups,
                                 FriendSource friends)
    : _currency(std::move(currency)), _total(total), _groups(std::move(groups)), _friends(std::move(friends)) {
    _how = std::make_unique<SplitHowController>(initial ? initial->included : std::vector<std::string>{},
                                                initial ? initial->mode : std::string("equal"));
    if (initial) {
        _group = initial->groupUlid;
        _friendPicks = initial->friendUlids;
        _paidBy = initial->paidBy;
        _solo = initial->scope == SplitScope::solo;
        _funder = initial->scope == SplitScope::funder;
        _howPicked = !initial->autoScope;
        _payers = initial->payers;
        // Typed texts go back into the controller before its signal is connected; nothing is built
        // yet, so no cache has to be dropped.
        for (const auto& [key, text] : initial->typed) _how->typed(key)->setText(text);
    }
    auto drafts = splitItemDrafts(formItems, initial ? initial->items : std::vector<SplitItemShare>{},
                                  initial ? initial->included : std::vector<std::string>{}, keepSaved);
    const bool noItems = drafts.empty();
    _how->setItems(std::move(drafts));
    // "items" mode with no items would have nothing to divide, so the mode falls back to equal.
    // The flag is set only here and lets itemsGoneNote() explain the switch.
    if (noItems && _how->mode() == "items") {
        _how->setMode("equal");
        _itemsGone = true;
    }
    // Only the built choice is dropped here: an edit of the split does not alter the groups or
    // friends, so they are not read again.
    QObject::connect(_how.get(), &SplitHowController::changed, [this] { _builtNow.reset(); });
}

// The choice is built from the lists, so both go together. References handed out earlier by
// choice() or withRows() end here, as they do on other changes.
void SplitSheetState::sourcesChanged() {
    _listsNow.reset();
    _builtNow.reset();
}

const SplitSheetState::Lists& SplitSheetState::_lists() const {
    // The lists are completed in a local before they are stored, so a source that throws leaves
    // the cache empty and the next read tries again.
    if (!_listsNow) {
        Lists lists;
        lists.groups = _groups();
        for (auto& f : _friends())
            if (f.friendRow().status != "invited") lists.acceptedFriends.push_back(std::move(f));
        _listsNow = std::move(lists);
    }
    return *_listsNow;
}

const SplitSheetState::Built& SplitSheetState::_built() const {
    if (!_builtNow) {
        Built built;
        // The choice comes first because the "Not split" row is selected by its absence.
        built.choice = _buildChoice();
        built.rows = _buildRows(built.choice);
        _builtNow = std::move(built);
    }
    return *_builtNow;
}

const std::optional<SplitChoice>& SplitSheetState::choice() const { return _built().choice; }

const std::vector<SplitWithRow>& SplitSheetState::withRows() const { return _built().rows; }

// Builds in two passes. The first uses just the picks and tells whether this is a household and
// who takes part; the second needs both answers to set the scope and to ask for the typed texts of
// those people. No base means the expense is not split.
std::optional<SplitChoice> SplitSheetState::_buildChoice() const {
    const auto& groups = _lists().groups;
    const auto& friends = _lists().acceptedFriends;
    SplitChoiceOptions baseOptions;
    baseOptions.groupUlid = _group;
    const auto base = buildSplitChoice(_friendPicks, friends, groups, baseOptions);
    if (!base) return std::nullopt;
    SplitChoiceOptions options;
    options.groupUlid = _group;
    // For a household whose scope nobody picked, the scope stays unset in the options instead of
    // being forced to "choose".
    if (!base->household || _howPicked)
        options.scope = _solo ? SplitScope::solo : _funder ? SplitScope::funder : SplitScope::choose;
    options.mode = _how->mode();
    options.included = _how->included();
    options.typed = _how->typedTexts(base->personKeys());
    options.paidByKey = _paidBy;
    // An initial choice may bring payers along with a solo or funder scope; they are left out of
    // the result here.
    if (!_solo && !_funder) options.payers = _payers;
    options.items = _how->itemShares();
    return buildSplitChoice(_friendPicks, friends, groups, std::move(options));
}

std::vector<SplitWithRow> SplitSheetState::_buildRows(const std::optional<SplitChoice>& current) const {
    std::vector<SplitWithRow> rows;
    SplitWithRow notSplit;
    notSplit.key = "split-with-me";
    notSplit.title = "Not split";
    notSplit.selected = !current;
    rows.push_back(notSplit);
    bool any = false;
    for (const auto& f : _lists().acceptedFriends) {
        SplitWithRow row;
        row.kind = SplitWithRow::Kind::friendRow;
        row.ulid = f.ulid();
        row.key = "split-friend-" + row.ulid;
        row.title = f.friendRow().name;
        row.selected = std::find(_friendPicks.begin(), _friendPicks.end(), row.ulid) != _friendPicks.end();
        rows.push_back(row);
        any = true;
    }
    for (const auto& bundle : _lists().groups) {
        // Pair groups get no row and do not set `any`, so a list with nothing but pair groups
        // still shows the empty row.
        if (bundle.group.kind == "pair") continue;
        SplitWithRow row;
        row.kind = SplitWithRow::Kind::group;
        row.ulid = bundle.group.ulid;
        row.key = "split-group-" + row.ulid;
        row.title = bundle.group.name;
        row.icon = bundle.group.icon && !bundle.group.icon->empty() ? *bundle.group.icon
                   : bundle.isHousehold()                             ? "🏠"
                                                                      : "✈️";
        const std::size_t active = bundle.activeMembers().size();
        row.subtitle = bundle.isHousehold() ? "Household budget"
                       : active == 1        ? "Just you so far"
                                            : std::to_string(active) + " people";
        row.selected = _group == row.ulid;
        rows.push_back(row);
        any = true;
    }
    if (!any) {
        SplitWithRow empty;
        empty.kind = SplitWithRow::Kind::empty;
        empty.key = "split-with-empty";
        empty.title = "No friends or groups yet";
        empty.subtitle = "Add a friend or make a group under Shared. A friend shows up here once they accept.";
        rows.push_back(empty);
    }
    return rows;
}

// No split is a valid answer. Otherwise the shares must work out for the total, the currency must
// be the ledger's and the payments must match the total.
bool SplitSheetState::doneEnabled() const {
    const auto& current = choice();
    if (!current) return true;
    return current->evaluate(_total).ok && current->currency == _currency && !current->payersOff(_total);
}

void SplitSheetState::pickNotSplit() {
    _group.reset();
    _friendPicks.clear();
    _reset();
}

// Picking toggles, and several friends can be picked at once, but friends and a group exclude each
// other. Removing the last friend leads back to "Not split".
void SplitSheetState::pickFriend(const std::string& pairGroupUlid) {
    _group.reset();
    auto it = std::find(_friendPicks.begin(), _friendPicks.end(), pairGroupUlid);
    if (it != _friendPicks.end()) {
        _friendPicks.erase(it);
    } else {
        _friendPicks.push_back(pairGroupUlid);
    }
    _reset();
}

void SplitSheetState::pickGroup(const std::string& groupUlid) {
    _friendPicks.clear();
    if (_group == groupUlid) {
        _group.reset();
    } else {
        _group = groupUlid;
    }
    _reset();
}

void SplitSheetState::_reset() {
    SplitChoiceOptions options;
    options.groupUlid = _group;
    const auto base = buildSplitChoice(_friendPicks, _lists().acceptedFriends, _lists().groups, options);
    _paidBy = base ? std::optional<std::string>(base->me) : std::nullopt;
    _solo = _funder = _howPicked = false;
    _payers = {};
    const std::vector<std::string> people = base ? base->personKeys() : std::vector<std::string>{};
    std::vector<SplitItemDraft> items = _how->items();
    for (auto& item : items) item.people = people;
    _how->include(people);
    _how->setItems(std::move(items));
    _builtNow.reset();
}

// The cache is dropped twice: first so that choice() sees the new scope, then because the payer
// may have changed after that build. Outside a household "only mine" makes me the payer; in a
// household the payer stays. Even a call with false clears the funder flag.
void SplitSheetState::setSolo(bool on) {
    _howPicked = true;
    _solo = on;
    _funder = false;
    _builtNow.reset();
    if (!on) return;
    _payers = {};
    if (const auto& current = choice(); current && !current->household) _paidBy = std::string(current->me);
    _builtNow.reset();
}

void SplitSheetState::setFunder(bool on) {
    _howPicked = true;
    _funder = on;
    _solo = false;
    if (on) _payers = {};
    _builtNow.reset();
}

void SplitSheetState::setPayers(OrderedMap<std::string, int64_t> payers, std::optional<std::string> single) {
    // The largest payer must be found before the map is moved away on the next line.
    _paidBy = single ? single : largestPayer(payers);
    _payers = std::move(payers);
    _builtNow.reset();
}

std::string SplitSheetState::totalLine() const {
    if (_total < 1) return "Enter the amount first.";
    return moneyAbs(_total, _currency) + " in total";
}

std::optional<std::string> SplitSheetState::currencyNote() const {
    const auto& current = choice();
    if (!current || current->currency == _currency) return std::nullopt;
    return "This uses " + current->currency + ", and your ledger uses " + _currency +
           ". Add it from the Shared tab instead.";
}

std::optional<std::string> SplitSheetState::payersNote() const {
    const auto& current = choice();
    if (!current || !current->payersOff(_total)) return std::nullopt;
    return "What everyone paid must add up to " + moneyAbs(_total, current->currency) + ". Click who paid to fix it.";
}

std::optional<std::string> SplitSheetState::friendsNote() const {
    const auto& current = choice();
    if (!current || current->friendUlids.size() < 2) return std::nullopt;
    return std::string("With several friends, you are the one who paid. Use a group when others paid.");
}

std::optional<std::string> SplitSheetState::oweHint() const {
    const auto& current = choice();
    if (!current || current->iPay()) return std::nullopt;
    return std::string("Nothing leaves your folios until you settle up.");
}

std::optional<std::string> SplitSheetState::itemsGoneNote() const {
    // The note hides while another mode is chosen and returns with "equal", since the flag is
    // never cleared.
    if (!_itemsGone || _how->mode() != "equal" || !choice()) return std::nullopt;
    return std::string("No items any more, so it's split equally.");
}

std::optional<std::string> SplitSheetState::soloLabel() const {
    const auto& current = choice();
    if (!current || !current->groupUlid) return std::nullopt;
    return std::string(current->household ? "Just list it" : "Only mine");
}

std::optional<std::string> SplitSheetState::funderLabel() const {
    const auto& current = choice();
    if (!current || !current->household || current->several()) return std::nullopt;
    // When the funder is also the payer, there is nothing left for them to cover, so the option is
    // not offered.
    if (current->funder && current->paidBy == *current->funder) return std::nullopt;
    return current->funderLabel();
}

bool SplitSheetState::payerTappable() const {
    const auto& current = choice();
    if (!current) return false;
    // Outside a household, solo has already fixed the payer to me.
    if (current->solo() && !current->household) return false;
    return current->payerPeople().size() >= 2;
}

}  // namespace budget
