/*
 * Builds the description of how one expense is divided, answers questions about it and converts it
 * to and from the form that is stored or sent. buildSplitChoice makes a SplitChoice from a group
 * or from friends, and choiceFromRecord rebuilds one from a saved record by going through the same
 * builder. Inside a choice people go by person keys, and wireKeys translates them when request
 * writes them out. The predicates solo, funderCovers and several decide which rule applies, and
 * the evaluation, labels and request all depend on them. splitItemDrafts stands apart and matches
 * form items with saved item splits.
 */
#include "budget/features/shared/split_choice.h"

#include <algorithm>

#include "budget/core/formatting.h"
#include "budget/core/money_sum.h"
#include "budget/domain/split_how_controller.h"
#include "budget/features/shared/group_money.h"

namespace budget {

namespace {

bool hasPerson(const std::vector<SplitPerson>& people, const std::string& key) {
    return std::any_of(people.begin(), people.end(), [&](const SplitPerson& p) { return p.key == key; });
}

// Drops payments by anyone who is not among the people, such as a member who is no longer active,
// and keeps the order of the rest.
OrderedMap<std::string, int64_t> payersOfPeople(const OrderedMap<std::string, int64_t>& payers,
                                                const std::vector<SplitPerson>& people) {
    OrderedMap<std::string, int64_t> out;
    for (const auto& [key, amount] : payers)
        if (hasPerson(people, key)) out.insertOrAssign(key, amount);
    return out;
}

// Fills the choice step by step, and the order matters: the people come first because the payer,
// wire keys and payers are checked against them, and the payer comes before the default scope that
// depends on it.
std::optional<SplitChoice> groupChoice(const SharedGroupBundle& bundle, SplitChoiceOptions options) {
    SplitChoice choice;
    const std::string& me = bundle.group.myMemberUlid;
    for (const auto& member : bundle.members) {
        // Members who are not active get no entry in people, so they cannot be the payer, hold a
        // wire key or be included by default.
        if (member.status != "active") continue;
        const bool isMe = member.ulid == me;
        choice.people.push_back({member.ulid, isMe ? std::string("You") : memberLabel(&member), isMe});
    }
    choice.me = me;
    choice.currency = bundle.group.currency;
    // A requested payer who is not an active member falls back to me, which keeps paidBy from
    // naming someone who left.
    choice.paidBy = options.paidByKey && hasPerson(choice.people, *options.paidByKey) ? *options.paidByKey : me;
    // A group without a stored funder treats me as the funder.
    const std::string funder = bundle.group.funderMemberUlid.value_or(me);
    choice.household = bundle.isHousehold();
    if (choice.household) {
        // Without an explicit scope the payer decides: if the funder paid, nobody has to pay
        // anything back and the scope is solo, otherwise the funder scope applies.
        choice.scope = options.scope.value_or(choice.paidBy == funder ? SplitScope::solo : SplitScope::funder);
        choice.funder = funder;
        choice.funderName = memberLabel(bundle.member(funder));
        // Remembers that the scope was derived from the payer, so that copyWith may derive it
        // again. An explicit scope is left alone.
        choice.autoScope = !options.scope.has_value();
    } else {
        choice.scope = options.scope.value_or(SplitScope::choose);
    }
    for (const auto& person : choice.people) choice.wireKeys.insertOrAssign(person.key, person.isMe ? "me" : person.key);
    choice.included = options.included ? *options.included : choice.personKeys();
    // Several payers make sense only where shares are chosen. A household under the solo or funder
    // rule keeps an empty map.
    if (!(choice.household && choice.scope != SplitScope::choose))
        choice.payers = payersOfPeople(options.payers, choice.people);
    choice.mode = options.mode;
    choice.typed = std::move(options.typed);
    choice.items = std::move(options.items);
    choice.groupUlid = bundle.group.ulid;
    choice.withLabel = bundle.group.name;
    return choice;
}

// Makes a choice out of pair groups. Returns none when no requested friend is found, since the
// lines below read the first one found.
std::optional<SplitChoice> friendsChoice(const std::vector<std::string>& friendUlids,
                                         const std::vector<FriendView>& friends, SplitChoiceOptions options) {
    std::vector<const FriendView*> found;
    for (const auto& ulid : friendUlids) {
        // Unknown and pending friends are skipped without an error, so the choice may hold fewer
        // friends than were asked for.
        auto it = std::find_if(friends.begin(), friends.end(),
                               [&](const FriendView& f) { return f.ulid() == ulid && !f.pending(); });
        if (it != friends.end()) found.push_back(&*it);
    }
    if (found.empty()) return std::nullopt;
    SplitChoice choice;
    // My key and the currency come from the first friend's pair group, so the order of friendUlids
    // matters when there are several.
    choice.me = found.front()->group().group.myMemberUlid;
    choice.currency = found.front()->group().group.currency;
    choice.people.push_back({choice.me, "You", true});
    choice.wireKeys.insertOrAssign(choice.me, "me");
    for (const FriendView* f : found) {
        choice.people.push_back({f->friendRow().ulid, f->friendRow().name, false});
        // A friend has two names: the member ulid is the key used inside the choice, and the ulid
        // of the pair view is what goes out on the wire.
        choice.wireKeys.insertOrAssign(f->friendRow().ulid, f->ulid());
        choice.friendUlids.push_back(f->ulid());
    }
    choice.included = options.included ? *options.included : choice.personKeys();
    const bool one = found.size() == 1;
    // Another payer is possible only with exactly one friend. An unset paidByKey compares unequal
    // to the ulid, so it is not dereferenced.
    choice.paidBy = one && options.paidByKey == found.front()->friendRow().ulid ? *options.paidByKey : choice.me;
    if (one) choice.payers = payersOfPeople(options.payers, choice.people);
    // One or two friends are named in full. With four, the label is the first name followed by "
    // and 3 others".
    if (found.size() <= 2) {
        choice.withLabel = found.front()->friendRow().name;
        if (found.size() == 2) choice.withLabel += " and " + found[1]->friendRow().name;
    } else {
        choice.withLabel =
            found.front()->friendRow().name + " and " + std::to_string(found.size() - 1) + " others";
    }
    choice.scope = SplitScope::choose;
    choice.mode = options.mode;
    choice.typed = std::move(options.typed);
    choice.items = std::move(options.items);
    return choice;
}

}  // namespace

std::vector<std::string> SplitChoice::personKeys() const {
    std::vector<std::string> out;
    out.reserve(people.size());
    for (const auto& person : people) out.push_back(person.key);
    return out;
}

// Also true for a household in funder scope when the funder paid, because the funder would then
// owe only themselves.
bool SplitChoice::solo() const {
    return scope == SplitScope::solo || (household && scope == SplitScope::funder && funder && paidBy == *funder);
}

// Excludes the case where the funder paid, which solo claims, so the two are never true together.
bool SplitChoice::funderCovers() const {
    return household && scope == SplitScope::funder && !(funder && paidBy == *funder);
}

bool SplitChoice::iPay() const {
    if (solo() && !household) return true;
    if (!several()) return paidBy == me;
    return payers.valueOr(me, 0) >= 1;
}

// The people who may be picked as payer: everyone in a group or with a single friend, but just me
// with several friends.
std::vector<SplitPerson> SplitChoice::payerPeople() const {
    if (groupUlid || friendUlids.size() == 1) return people;
    std::vector<SplitPerson> out;
    for (const auto& person : people)
        if (person.key == me) out.push_back(person);
    return out;
}

// The last line covers a paidBy key that matches nobody in people.
std::string SplitChoice::payerLabel() const {
    if (several()) return payersLabel(people, payers, paidBy);
    for (const auto& person : people)
        if (person.key == paidBy) return person.label;
    return "You";
}

std::string SplitChoice::funderLabel() const { return funderCoversLabel(funder && *funder == me, funderName); }

std::optional<std::string> SplitChoice::severalBlocked() const {
    // solo() is passed on as the solo scope, so a funder who paid is handled like an explicit solo
    // choice and not as funder scope.
    if (household) return householdSeveralBlocked(solo() ? SplitScope::solo : scope, funderName, funder && *funder == me);
    if (solo()) return std::string("Only mine has one payer.");
    if (friendUlids.size() >= 2)
        return std::string("With several friends, you are the one who paid. Use a group when others paid.");
    return std::nullopt;
}

// Divides the total. Ordinary splits go to evaluateSplit, while under the solo and funder rules a
// single owner takes it all.
SplitEvaluation SplitChoice::evaluate(int64_t total) const {
    if (!solo() && !funderCovers()) return evaluateSplit(currency, included, items, mode, personKeys(), total, typed);
    SplitEvaluation out;
    if (total < 1) {
        out.message = "Enter the amount first.";
        return out;
    }
    // When the funder covers, the funder owns the total even though someone else paid. For a solo
    // expense the owner is the payer in a household and me elsewhere. With a total of 3000 the
    // shares hold one entry of 3000.
    const std::string owner = funderCovers() ? funder.value_or(me) : household ? paidBy : me;
    out.ok = true;
    out.shares.insertOrAssign(owner, total);
    return out;
}

int64_t SplitChoice::myShare(int64_t total) const { return evaluate(total).shares.valueOr(me, 0); }

int64_t SplitChoice::myPaid(int64_t total) const {
    if (several()) return payers.valueOr(me, 0);
    return iPay() ? total : 0;
}

// With a single payer the question does not arise, as that person is taken to have paid the whole
// total.
bool SplitChoice::payersOff(int64_t total) const { return several() && payersLeft(total, payers) != 0; }

SplitSummaryParts SplitChoice::summaryParts(int64_t total) const {
    if (funderCovers()) return {std::nullopt, funderLabel(), false};
    std::optional<SplitEvaluation> evaluation;
    // Household rules have no typed numbers to check, so the evaluation stays unset and the final
    // return reports no problem for them.
    if (!householdRule()) evaluation = evaluate(total);
    auto [detail, how] =
        splitSummaryParts(currency, evaluation, me, mode, solo(), household ? "Just list it" : "only mine");
    // A mismatch in payments replaces the share detail. With a total of 5000 and payments of 2000
    // and 1500, the text sets 3500 against 5000 and the problem flag is raised.
    if (payersOff(total)) {
        int64_t paid = 0;
        for (const auto& [_, amount] : payers) addRow(paid, amount);
        return {"paid " + moneyAbs(paid, currency) + " of " + moneyAbs(total, currency), how, true};
    }
    return {detail, how, evaluation && !evaluation->ok};
}

// Translates the choice into what the repository takes. Person keys become wire names for the
// parts, the payer, the payers and the item people.
SplitRequest SplitChoice::request(std::optional<std::string> account, int64_t total,
                                  std::optional<std::string> category, std::optional<std::string> note, DateTime day,
                                  std::optional<std::vector<SplitItem>> lineItems) const {
    const SplitEvaluation evaluation = evaluate(total);
    SplitRequest out;
    out.amountMinor = total;
    out.occurredOn = day;
    const bool isSolo = solo();
    const bool covers = funderCovers();
    // A household expense that its funder paid goes out as "funder" although solo() is true. It is
    // "solo" only when another member paid, or outside a household.
    if (covers || (household && isSolo && funder && paidBy == *funder)) {
        out.mode = "funder";
    } else if (isSolo) {
        out.mode = "solo";
    } else {
        out.mode = mode;
    }
    if (!isSolo && !covers) {
        // Equal and item splits need only the names, so the number is left out. The other modes
        // send the evaluated number for each person.
        const bool plain = out.mode == "equal" || out.mode == "items";
        for (const auto& [key, number] : evaluation.values)
            out.parts.push_back({wireName(key), plain ? std::nullopt : std::optional<double>(number)});
    }
    // A payer without a wire key is sent as "me".
    out.paidBy = isSolo && !household ? std::string("me") : wireKeys.valueOr(paidBy, "me");
    if (several()) {
        PersonMinor wire;
        for (const auto& [key, amount] : payers) wire.insertOrAssign(wireName(key), amount);
        out.payers = std::move(wire);
    }
    if (out.mode == "items") {
        // The translation works on a copy, since the choice itself must keep its person keys.
        std::vector<SplitItemShare> shares = items;
        for (auto& share : shares)
            for (auto& person : share.people) person = wireName(person);
        out.itemShares = std::move(shares);
    }
    out.items = std::move(lineItems);
    out.group = groupUlid;
    out.friends = friendUlids;
    // The account belongs to my side of the payment, so it is left unset when others paid
    // everything.
    if (iPay()) out.account = std::move(account);
    out.category = std::move(category);
    out.note = std::move(note);
    return out;
}

SplitChoice SplitChoice::copyWith(Changes changes) const {
    SplitChoice out = *this;
    if (changes.items) out.items = std::move(*changes.items);
    if (changes.mode) out.mode = std::move(*changes.mode);
    if (changes.paidBy) out.paidBy = std::move(*changes.paidBy);
    if (changes.payers) out.payers = std::move(*changes.payers);
    // Runs after paidBy has been replaced. If the payer moves from the funder to another member, a
    // derived scope turns from solo to funder, and back again when the funder is picked.
    if (out.household && out.autoScope)
        out.scope = out.funder && out.paidBy == *out.funder ? SplitScope::solo : SplitScope::funder;
    return out;
}

std::optional<SplitChoice> buildSplitChoice(const std::vector<std::string>& friendUlids,
                                            const std::vector<FriendView>& friends,
                                            const std::vector<SharedGroupBundle>& groups, SplitChoiceOptions options) {
    if (options.groupUlid) {
        // The lookup must finish before options is moved, because the lambda reads groupUlid
        // through a reference to it.
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const SharedGroupBundle& g) { return g.group.ulid == *options.groupUlid; });
        if (it == groups.end()) return std::nullopt;
        return groupChoice(*it, std::move(options));
    }
    return friendsChoice(friendUlids, friends, std::move(options));
}

// Builds twice. The first pass, with default options, only supplies the current people and wire
// keys; the saved names are then translated with them and the second pass makes the real choice.
// Returns none when the group or all the friends can no longer be found.
std::optional<SplitChoice> choiceFromRecord(const SplitRecord& record, const std::vector<FriendView>& friends,
                                            const std::vector<SharedGroupBundle>& groups) {
    SplitChoiceOptions baseOptions;
    baseOptions.groupUlid = record.groupUlid;
    const auto base = buildSplitChoice(record.friends, friends, groups, baseOptions);
    if (!base) return std::nullopt;
    // The reverse of wireKeys. A saved wire name with no current person gives none in personOf,
    // and that entry is dropped wherever it occurs.
    OrderedMap<std::string, std::string> fromWire;
    for (const auto& [key, wire] : base->wireKeys) fromWire.insertOrAssign(wire, key);
    auto personOf = [&](const std::string& wire) -> std::optional<std::string> {
        auto it = fromWire.find(wire);
        if (it == fromWire.end()) return std::nullopt;
        return it->second;
    };

    SplitChoiceOptions options;
    options.groupUlid = record.groupUlid;
    for (const auto& [who, number] : record.input)
        if (auto key = personOf(who)) options.typed.insertOrAssign(*key, typedNumberText(number));

    std::vector<std::string> included;
    auto addIncluded = [&](const std::string& wire) {
        if (auto key = personOf(wire); key && std::find(included.begin(), included.end(), *key) == included.end())
            included.push_back(*key);
    };
    // Someone with an amount of 0 was left out of the split, except in equal mode, where rounding
    // can leave a participant with nothing: 2 minor units among 3 people give at least one of them
    // 0.
    for (const auto& person : record.people)
        if (record.mode == "equal" || person.amountMinor > 0) addIncluded(person.who);
    // In adjust mode the typed entries name the participants, and in items mode the saved member
    // list does. Both replace the list guessed from the amounts.
    if (record.mode == "adjust" && !options.typed.empty()) {
        included = options.typed.keys();
    } else if (record.mode == "items" && record.items) {
        included.clear();
        for (const auto& member : record.items->members) addIncluded(member);
    }

    const PersonMinor byWho = record.payersByWho();
    OrderedMap<std::string, int64_t> payers;
    for (const auto& [who, amount] : byWho)
        if (auto key = personOf(who)) payers.insertOrAssign(*key, amount);
    // Counted after translation: if only one known payer remains, the map is not passed on and
    // paidByKey alone names the payer.
    if (payers.size() >= 2) options.payers = std::move(payers);

    const bool household = base->household;
    SplitScope scope = SplitScope::choose;
    if (record.mode == "solo") {
        // An equal household record without the funderCovers flag is read as covered by the
        // funder. Only an explicit false makes it an ordinary equal split.
        scope = SplitScope::solo;
    } else if (household &&
               (record.mode == "funder" || (record.mode == "equal" && record.funderCovers.value_or(true)))) {
        scope = SplitScope::funder;
    }
    // The scope is always set here, so autoScope ends up false and a later change of payer does
    // not alter a saved scope.
    options.scope = scope;
    // An empty included list is not passed on, because unset means everyone while an empty list
    // would mean nobody. Under the other scopes the record's mode may be "solo" or "funder", so
    // the editing mode is reset to "equal".
    if (scope == SplitScope::choose) {
        options.mode = record.mode;
        if (!included.empty()) options.included = std::move(included);
    } else {
        options.mode = "equal";
    }
    options.paidByKey = personOf(record.paidBy);
    if (record.items) {
        for (const auto& item : record.items->items) {
            SplitItemShare share = item;
            // The copied item still holds wire names, so its people are cleared and refilled with
            // the keys that can be resolved.
            share.people.clear();
            for (const auto& who : item.people)
                if (auto key = personOf(who)) share.people.push_back(*key);
            options.items.push_back(std::move(share));
        }
    }
    return buildSplitChoice(record.friends, friends, groups, std::move(options));
}

// Gives each form item the people of its best saved match. Rules are tried from strict to loose,
// and a later one runs only if the earlier ones found nothing.
std::vector<SplitItemDraft> splitItemDrafts(const std::vector<SplitFormItem>& formItems,
                                            const std::vector<SplitItemShare>& saved,
                                            const std::vector<std::string>& defaultPeople, bool keepSaved) {
    std::vector<SplitItemDraft> out;
    // Without form items the saved splits become the rows if keepSaved is set, otherwise there are
    // no rows.
    if (formItems.empty()) {
        if (!keepSaved) return out;
        for (const auto& share : saved)
            out.push_back({share.item, share.name.value_or(""), savedItemMinor(share), share.people});
        return out;
    }
    auto firstSaved = [&](auto&& hit) -> const SplitItemShare* {
        auto it = std::find_if(saved.begin(), saved.end(), hit);
        return it == saved.end() ? nullptr : &*it;
    };
    for (std::size_t i = 0; i < formItems.size(); ++i) {
        const SplitFormItem& form = formItems[i];
        const SplitItemShare* match = nullptr;
        // The item reference is the strongest sign and is compared through upperKey, so
        // differences in letter case should not break the link.
        if (form.item)
            match = firstSaved([&](const SplitItemShare& s) { return s.item && upperKey(*s.item) == upperKey(*form.item); });
        if (!match)
            match = firstSaved([&](const SplitItemShare& s) {
                // A saved amount that cannot be converted gives an empty optional, which does not
                // equal the form's amount.
                return s.name.value_or("") == form.name && majorToMinor(s.amount) == form.amountMinor;
            });
        // This catches an item whose amount was edited. Unnamed rows are kept out, since an empty
        // name identifies nothing.
        if (!match && !form.name.empty())
            match = firstSaved([&](const SplitItemShare& s) { return s.name && *s.name == form.name; });
        // Position is the last resort, which helps after a rename. It needs equal counts, because
        // an added or removed row would shift the rest, and they also keep saved[i] in range.
        if (!match && saved.size() == formItems.size()) match = &saved[i];
        out.push_back({form.item, form.name, form.amountMinor, match ? match->people : defaultPeople});
    }
    return out;
}

}  // namespace budget
