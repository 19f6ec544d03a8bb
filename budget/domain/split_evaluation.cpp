/*
 * Judges a split while it is being typed and words the result for display. Typed texts become
 * numbers, each number is checked for range, and the current mode then picks who takes part and
 * how minor units are shared out, mostly through allocateSplit. Its upper-cased result keys are
 * mapped back to the caller's keys before they reach the preview. The finished SplitEvaluation can
 * then go to splitSummaryParts, which shortens it to a detail and a method. The other functions
 * build labels from their arguments alone, and nothing here keeps state between calls.
 */
#include "budget/domain/split_evaluation.h"

#include <algorithm>
#include <set>

#include <QtCore/QString>

#include "budget/core/formatting.h"

namespace budget {

namespace {

// A key without an entry reads as empty text, so a person who never typed anything is handled like
// one whose text is no number.
std::optional<double> readTyped(const OrderedMap<std::string, std::string>& typed, const std::string& key) {
    return parseTypedNumber(typed.valueOr(key, std::string()));
}

// Allocation results are keyed upper-cased; the preview wants the caller's keys.
OrderedMap<std::string, int64_t> mapBack(const SplitResult& result, const std::vector<std::string>& keys) {
    // Follows the order of keys, not the sorted order of the result. A key the allocation does not
    // hold gets 0, so each person asked for has an entry, while a share for someone outside keys
    // is left out.
    OrderedMap<std::string, int64_t> shares;
    for (const auto& key : keys) {
        auto it = result.shares.find(upperKey(key));
        shares.insertOrAssign(key, it == result.shares.end() ? 0 : it->second);
    }
    return shares;
}

// Basis points as a percentage: 500 -> "5%", 250 -> "2.5%", 1 -> "0.01%".
std::string percentText(int64_t basisPoints) {
    // Expects a value of zero or more; the callers pass the positive distance from 10000. For 250
    // the whole part is 2 and the remainder 50, giving "2.50", and the last zero is dropped to
    // leave "2.5%". For 5 the padding gives "0.05%", where without it the text would read 0.5.
    std::string text = std::to_string(basisPoints / 100);
    if (const int64_t cents = basisPoints % 100; cents != 0) {
        text += (cents < 10 ? ".0" : ".") + std::to_string(cents);
        if (text.back() == '0') text.pop_back();
    }
    return text + "%";
}

// Hundredths as a count: 300 -> "3", 150 -> "1.50".
std::string countText(int64_t hundredths) {
    // Whole counts lose their decimals; others keep both digits, so 150 is "1.50" and not "1.5" as
    // percentText would write it.
    if (hundredths % 100 == 0) return std::to_string(hundredths / 100);
    return minorAsDecimal(hundredths);
}

// Works on a copy and clears the shares, so a refused split shows no stale figures. The values
// already read stay in place for the caller.
SplitEvaluation refuse(SplitEvaluation evaluation, std::string message) {
    evaluation.ok = false;
    evaluation.shares = {};
    evaluation.message = std::move(message);
    return evaluation;
}

// The counterpart of refuse: the one place that sets ok to true, so a path that returns the
// evaluation directly reports a split that is not ready.
SplitEvaluation accept(SplitEvaluation evaluation, OrderedMap<std::string, int64_t> shares, std::string message) {
    evaluation.ok = true;
    evaluation.shares = std::move(shares);
    evaluation.message = std::move(message);
    return evaluation;
}

// Text before the first white space, cut to 12 characters.
std::string firstName(const std::optional<std::string>& name) {
    // A missing name becomes empty text, and a name of white space trims to nothing. Both give an
    // empty result, which the labels below use to choose a wording without a name.
    const QString text = QString::fromStdString(name.value_or("")).trimmed();
    qsizetype end = 0;
    while (end < text.size() && !text.at(end).isSpace()) ++end;
    // Counting in UTF-32 keeps a character outside the basic plane, such as an emoji, from being
    // cut in half. Twelve characters pass whole; thirteen become the first eleven plus the
    // ellipsis, which is twelve again.
    std::u32string chars = text.left(end).toStdU32String();
    if (chars.size() > 12) return QString::fromStdU32String(chars.substr(0, 11)).toStdString() + "…";
    return QString::fromStdU32String(chars).toStdString();
}

}  // namespace

// The order of the checks decides which hint appears when several things are wrong at once: range
// comes first, then the checks of the mode. Each mode branch returns, so what follows the last one
// serves "shares" and any mode name not handled before it.
SplitEvaluation evaluateSplit(const std::string& currency, const std::vector<std::string>& included,
                              const std::vector<SplitItemShare>& items, const std::string& mode,
                              const std::vector<std::string>& people, int64_t total,
                              const OrderedMap<std::string, std::string>& typed) {
    // The amount is formatted without its sign, so each message has to say in words whether it is
    // left or over.
    auto money = [&](int64_t minor) { return moneyAbs(minor, currency); };
    // Built by walking people, so it has display order whatever order the ticks were made in. A
    // ticked key that is not in people drops out.
    std::vector<std::string> chosen;
    for (const auto& key : people)
        if (std::find(included.begin(), included.end(), key) != included.end()) chosen.push_back(key);
    // Empty, zero, negative and unreadable texts take no part, ticked or not.
    PersonNumbers positive;
    for (const auto& key : people)
        if (auto number = readTyped(typed, key); number && *number > 0) positive.insertOrAssign(key, *number);

    // Starts with ok false. The range check that follows covers people who are not ticked as well,
    // so an oversized text in an unticked row still refuses the split.
    SplitEvaluation evaluation;

    // A number past what an amount field holds (typed, or read from a stored split) is
    // refused here, so the figures below never see one.
    for (const auto& key : people)
        if (auto number = readTyped(typed, key); number && !majorToMinor(*number))
            return refuse(evaluation, "That amount is too large.");
    // Item amounts matter in this mode alone; in the other modes an oversized item does not block
    // the split.
    if (mode == "items")
        for (const auto& item : items)
            if (!majorToMinor(item.amount)) return refuse(evaluation, "That amount is too large.");
    // Dereferences without a test, which holds only for numbers that passed the range checks
    // above. The same x100 step serves three units: 12.5 becomes 1250 minor units, 1250 basis
    // points or 1250 hundredths of a share.
    auto minorOf = [](double checked) { return *majorToMinor(checked); };

    if (mode == "equal") {
        // The zeros carry no meaning of their own; the keys tell allocateSplit who takes part.
        // They are filled in before the checks, so a refusal still returns them.
        for (const auto& key : chosen) evaluation.values.insertOrAssign(key, 0.0);
        if (chosen.empty()) return refuse(evaluation, "Pick at least one person.");
        if (total < 1) return refuse(evaluation, "Enter the amount first.");
        auto shares = mapBack(allocateSplit(total, "equal", evaluation.values), chosen);
        if (chosen.size() == 1) return accept(evaluation, shares, "All on one person.");
        return accept(evaluation, shares, "Split equally between " + std::to_string(chosen.size()) + ".");
    }

    // Ticks decide who takes part here, and the typed number shifts that person's part. Blank or
    // unreadable text counts as 0, so a ticked person without an adjustment still shares.
    if (mode == "adjust") {
        // Zero and negative adjustments count here.
        for (const auto& key : chosen) evaluation.values.insertOrAssign(key, readTyped(typed, key).value_or(0.0));
        if (chosen.empty()) return refuse(evaluation, "Pick at least one person.");
        if (total < 1) return refuse(evaluation, "Enter the amount first.");
        // Unlike "equal", this can fail with valid input, so the problem is tested before the
        // shares are used. Adjustments of 8.00 and 5.00 on a total of 10.00 are over; other
        // problems get the message about a share below zero.
        const auto result = allocateSplit(total, "adjust", evaluation.values);
        if (result.isOk()) return accept(evaluation, mapBack(result, chosen), "Split equally, then adjusted.");
        if (result.problem == SplitProblem::over)
            return refuse(evaluation, "The adjustments add up to more than the total.");
        return refuse(evaluation, "That leaves someone below zero.");
    }

    if (mode == "items") {
        // The keys are the people who share what the items leave over; who had each item comes
        // from the items themselves.
        for (const auto& key : chosen) evaluation.values.insertOrAssign(key, 0.0);
        if (total < 1) return refuse(evaluation, "Enter the amount first.");
        if (items.empty()) return refuse(evaluation, "Itemise the expense first.");
        if (chosen.empty()) return refuse(evaluation, "Tick who shares the rest.");
        // Checked before allocating so that an item nobody is assigned to gets its own hint
        // instead of a general one.
        for (const auto& item : items)
            if (item.people.empty()) return refuse(evaluation, "Pick who had each item.");
        const auto result = allocateSplit(total, "items", evaluation.values, items);
        if (result.problem == SplitProblem::over)
            return refuse(evaluation, "The items add up to more than the total.");
        if (!result.isOk()) return refuse(evaluation, "Pick at least one person.");

        // Items are summed in minor units, not as doubles, so the comparison with the total is
        // exact.
        int64_t itemSum = 0;
        std::set<std::string> everyone;
        // Upper-casing makes the set count a person once even if the ticks and the items spell the
        // key differently. With two people ticked and a third named on an item, the message says
        // 3.
        for (const auto& key : chosen) everyone.insert(upperKey(key));
        for (const auto& item : items) {
            itemSum += minorOf(item.amount);
            for (const auto& person : item.people) everyone.insert(upperKey(person));
        }
        // Mapped over people and not over chosen, because someone who is not ticked can still owe
        // for an item.
        auto shares = mapBack(result, people);
        if (itemSum == total) return accept(evaluation, shares, "The items add up to the total.");
        return accept(evaluation, shares,
                      "Rest " + money(total - itemSum) + " split between " + std::to_string(everyone.size()) + ".");
    }

    // From here on a positive number decides who takes part and the ticks are ignored.
    evaluation.values = positive;

    if (mode == "exact") {
        if (total < 1) return refuse(evaluation, "Enter the amount first.");
        // The typed amounts are the shares, so no allocation is needed and the keys are already
        // the caller's. With a total of 1000 and 6 and 3 typed, the sum is 900 and the hint
        // reports 1.00 left.
        OrderedMap<std::string, int64_t> amounts;
        int64_t sum = 0;
        for (const auto& [key, value] : positive) {
            amounts.insertOrAssign(key, minorOf(value));
            sum += amounts.at(key);
        }
        if (sum == total) return accept(evaluation, amounts, "Adds up to " + money(total) + ".");
        // The amounts stay visible although ok is still false, so the preview can follow the
        // typing before it adds up. Going through refuse would blank them.
        evaluation.shares = amounts;
        evaluation.message = sum < total ? money(total - sum) + " left" : money(sum - total) + " over";
        return evaluation;
    }

    if (mode == "percent") {
        if (total < 1) return refuse(evaluation, "Enter the amount first.");
        // Summing whole basis points avoids rounding trouble with doubles. Three times 33.33 gives
        // 9999, one short, so the hint is "0.01% left". While the sum is off, the preview
        // multiplies in 128 bits because basis points times a large total can overflow 64; 1250 of
        // 1999 gives 249.
        int64_t basisPoints = 0;
        for (const auto& [_, value] : positive) basisPoints += minorOf(value);
        if (basisPoints == 10000)
            return accept(evaluation, mapBack(allocateSplit(total, "percent", positive), positive.keys()),
                          "Adds up to 100%.");
        // What the typed percentages would give, rounded down, while they are off.
        for (const auto& [key, value] : positive)
            evaluation.shares.insertOrAssign(
                key, static_cast<int64_t>(static_cast<__int128>(minorOf(value)) * total / 10000));
        evaluation.message = basisPoints < 10000 ? percentText(10000 - basisPoints) + " left"
                                                 : percentText(basisPoints - 10000) + " over";
        return evaluation;
    }

    if (total < 1) return refuse(evaluation, "Enter the amount first.");
    if (positive.empty()) return refuse(evaluation, "Give someone a share.");
    // The mode is passed on as it came, so allocateSplit decides what to do with a name this
    // function does not know.
    const auto result = allocateSplit(total, mode, positive);
    // Only reachable with more decimals than the fields allow; never call that savable.
    if (!result.isOk()) return refuse(evaluation, "Give someone a share.");
    // One share is 100 here, so 1.5 and 2 add up to 350, shown as "3.50 shares". Exactly 100 takes
    // the singular.
    int64_t hundredths = 0;
    for (const auto& [_, value] : positive) hundredths += minorOf(value);
    return accept(evaluation, mapBack(result, positive.keys()),
                  countText(hundredths) + (hundredths == 100 ? " share" : " shares") + " in total.");
}

std::string payersLabel(const std::vector<SplitPerson>& people, const OrderedMap<std::string, int64_t>& payers,
                        const std::optional<std::string>& paidBy) {
    // Holds pointers into people, valid for the length of this call. A person without an entry in
    // payers counts as having paid 0 and is skipped.
    std::vector<const SplitPerson*> paying;
    for (const auto& person : people)
        if (payers.valueOr(person.key, 0) != 0) paying.push_back(&person);
    // The stable form moves the user to the front and leaves the others in their given order, so a
    // label with two names does not change between calls.
    std::stable_partition(paying.begin(), paying.end(), [](const SplitPerson* p) { return p->isMe; });

    if (paying.size() < 2) {
        // With no amounts entered, paidBy names the payer; with one payer, that person's key wins
        // over paidBy. A key that matches nobody, or no key at all, ends in "You".
        const std::optional<std::string> key = paying.empty() ? paidBy : std::optional(paying.front()->key);
        if (key)
            for (const auto& person : people)
                if (person.key == *key) return person.label;
        return "You";
    }
    if (paying.size() == 2) return paying[0]->label + " and " + paying[1]->label;
    return std::to_string(paying.size()) + " people";
}

std::string soloLabel(bool mine, const std::optional<std::string>& name) {
    if (mine) return "Only mine";
    // Tested after shortening, so a name made of spaces gets the neutral wording instead of "Only
    // 's".
    const std::string first = firstName(name);
    return first.empty() ? "Only theirs" : "Only " + first + "'s";
}

std::string funderCoversLabel(bool me, const std::optional<std::string>& name) {
    if (me) return "You cover it";
    // Same fallback as soloLabel: a missing or blank name gives the general wording.
    const std::string first = firstName(name);
    return first.empty() ? "The funder covers it" : first + " covers it";
}

std::pair<std::optional<std::string>, std::string> splitSummaryParts(
    const std::string& currency, const std::optional<SplitEvaluation>& evaluation, const std::string& me,
    const std::string& mode, bool solo, const std::string& soloText) {
    // Comes before the evaluation is looked at, so a solo entry never shows a hint about shares.
    if (solo) return {"nobody owes", soloText};
    // A mode not listed here reads as "equally", matching the fallback in SplitModes::label.
    const std::string how = mode == "exact"     ? "by amounts"
                            : mode == "percent" ? "by percent"
                            : mode == "shares"  ? "by shares"
                            : mode == "adjust"  ? "with adjustments"
                            : mode == "items"   ? "by item"
                                                : "equally";
    if (!evaluation) return {std::nullopt, how};
    if (!evaluation->ok) {
        // Copies the hint and drops its full stop, since it becomes part of a longer line: "Pick
        // at least one person." loses the dot, while "1.00 left" is unchanged.
        std::optional<std::string> detail = evaluation->message;
        if (detail && !detail->empty() && detail->back() == '.') detail->pop_back();
        return {detail, how};
    }
    if (mode == "equal") {
        // Zero shares are left out so that the smallest figure is one somebody really owes.
        std::vector<int64_t> positive;
        for (const auto& [_, share] : evaluation->shares)
            if (share > 0) positive.push_back(share);
        if (!positive.empty()) {
            // Needs a non-empty list, since both iterators are dereferenced. A total of 1000
            // between three gives 334, 333 and 333, so the line says "about" and shows 3.33.
            const auto [smallest, largest] = std::minmax_element(positive.begin(), positive.end());
            return {(*smallest == *largest ? "" : "about ") + moneyAbs(*smallest, currency) + " each", how};
        }
    }
    // The key must be spelled as the caller's people spell it, since the shares are not
    // upper-cased. A share of 0 gives no detail, only the method.
    if (const int64_t mine = evaluation->shares.valueOr(me, 0); mine > 0)
        return {"your share " + moneyAbs(mine, currency), how};
    return {std::nullopt, how};
}

std::string amountsLine(const std::vector<int64_t>& amounts, int64_t total, const std::string& currency,
                        const std::optional<std::string>& fallback, const std::string& suffix) {
    // Without a total there is nothing to compare with, so the fallback stands in, or empty text
    // if there is none.
    if (total < 1) return fallback.value_or("");
    int64_t sum = 0;
    for (int64_t amount : amounts) sum += amount;
    // The smaller figure is taken from the larger, and the word after it carries the direction:
    // 1200 against 1000 is 2.00 over.
    const std::string state = sum == total ? "adds up"
                              : sum > total ? moneyAbs(sum - total, currency) + " over"
                                            : moneyAbs(total - sum, currency) + " left";
    return moneyAbs(sum, currency) + " of " + moneyAbs(total, currency) + suffix + " · " + state;
}

std::optional<std::string> householdSeveralBlocked(SplitScope scope, const std::optional<std::string>& funderName,
                                                   bool meFunder) {
    // Two scopes fix a single payer and each gives its reason; choose leaves the question open and
    // returns none. The name is used only when the funder is someone else.
    switch (scope) {
    case SplitScope::solo:
        return "One person pays when you just list it.";
    case SplitScope::funder:
        return "One person pays when " + (meFunder ? std::string("you cover it") : funderCoversLabel(false, funderName)) +
               ".";
    case SplitScope::choose:
        break;
    }
    return std::nullopt;
}

std::vector<std::string> splitMoreChoices(bool household, bool funderOffered, bool hasItems, bool soloOffered) {
    // The order of the pushes is the display order. A household with everything available gets
    // percent, adjust, items, funder; solo is kept for splits outside a household, and funder for
    // those inside one.
    std::vector<std::string> choices;
    if (household) choices.push_back("percent");
    choices.push_back("adjust");
    if (hasItems) choices.push_back("items");
    if (soloOffered && !household) choices.push_back("solo");
    if (household && funderOffered) choices.push_back("funder");
    return choices;
}

// "equal" has no test of its own and shares the last return with unknown names.
std::string SplitModes::label(const std::string& mode) {
    if (mode == "exact") return "Amounts";
    if (mode == "percent") return "Percent";
    if (mode == "shares") return "Shares";
    if (mode == "adjust") return "Adjust";
    if (mode == "items") return "By item";
    return "Equally";
}

}  // namespace budget
