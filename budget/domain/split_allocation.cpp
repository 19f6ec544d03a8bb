/*
 * Divides an amount in minor units among people so that the shares add up to it exactly, or says
 * why that cannot be done. allocateSplit upper-cases and sorts the person keys, then hands over to
 * one allocator per mode; the sorted order decides who gets the odd cents, so the same input gives
 * the same result whatever order the people come in. Typed values are in major units and pass
 * through majorToMinor, which rounds to cents and refuses what is out of range. The rest reads and
 * writes item splits as JSON, describes payers and parses numbers.
 */
#include "budget/domain/split_allocation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <set>
#include <stdexcept>

#include "budget/core/money_sum.h"

namespace budget {

namespace {

SplitResult failed(SplitProblem problem) { return SplitResult{{}, problem}; }

// Floor division, so that shares of a negative total still add up to it.
int64_t floorDiv(__int128 a, int64_t b) {
    // C++ division rounds towards zero, so a negative result with a remainder needs one less: -100
    // / 3 gives -33 and becomes -34. Three shares of -34 leave 2 cents to hand out, never a
    // negative leftover.
    __int128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return static_cast<int64_t>(q);
}

using Keyed = std::vector<std::pair<std::string, double>>;

// Upper-cased keys (a later case variant replaces the earlier value), sorted.
Keyed sortedUpper(const PersonNumbers& values) {
    PersonNumbers upper;
    for (const auto& [key, value] : values) upper.insertOrAssign(upperKey(key), value);
    Keyed out(upper.begin(), upper.end());
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

// Each item is shared equally by its own people, and what is left of the total by everybody. With
// a total of 1000, an item of 6.00 for A and B, and C among the rest, A and B get 300 each, the
// remaining 400 splits 134, 133, 133, and the result is 434, 433 and 133.
SplitResult allocateItems(int64_t total, const Keyed& restSharers,
                          const std::vector<SplitItemShare>& items) {
    std::set<std::string> everyone;
    for (const auto& [key, _] : restSharers) everyone.insert(key);

    std::vector<std::pair<int64_t, std::vector<std::string>>> parts;
    int64_t itemSum = 0;
    for (const auto& item : items) {
        const std::optional<int64_t> amount = majorToMinor(item.amount);
        if (!amount) return failed(SplitProblem::range);
        const int64_t minor = *amount;
        if (minor < 0) return failed(SplitProblem::negative);
        std::vector<std::string> people;
        for (const auto& person : item.people) {
            auto key = upperKey(person);
            if (std::find(people.begin(), people.end(), key) == people.end())
                people.push_back(std::move(key));
        }
        // One item without people fails the whole split, as nobody could be charged for it.
        if (people.empty()) return failed(SplitProblem::empty);
        everyone.insert(people.begin(), people.end());
        itemSum += minor;
        parts.emplace_back(minor, std::move(people));
    }
    if (everyone.empty()) return failed(SplitProblem::empty);
    // Past this check the remainder handed out below is zero or more.
    if (itemSum > total) return failed(SplitProblem::over);

    SplitResult result;
    for (const auto& key : everyone) result.shares[key] = 0;
    // What the items leave (tax, tip) is shared by everybody in the split.
    parts.emplace_back(total - itemSum, std::vector<std::string>(everyone.begin(), everyone.end()));
    for (const auto& [amount, people] : parts)
        for (const auto& [key, part] : equalShares(amount, people)) result.shares[key] += part;
    return result;
}

// A person's value is added to an equal share of what remains once all adjustments are taken off.
// With a total of 1000 and A at +2.00, B and C at 0, the remaining 800 splits 267, 267, 266, so A
// owes 467. Adjustments may be negative, which raises the part shared equally.
SplitResult allocateAdjusted(int64_t total, const Keyed& keys) {
    std::vector<int64_t> adjustments;
    int64_t adjusted = 0;
    for (const auto& [_, value] : keys) {
        const std::optional<int64_t> adjustment = majorToMinor(value);
        if (!adjustment) return failed(SplitProblem::range);
        adjustments.push_back(*adjustment);
        adjusted += adjustments.back();
    }
    if (total - adjusted < 0) return failed(SplitProblem::over);
    std::vector<std::string> names;
    for (const auto& [key, _] : keys) names.push_back(key);
    auto equal = equalShares(total - adjusted, names);
    SplitResult result;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The keys are already upper-cased, as equalShares returns them, so this look-up finds its
        // entry instead of inserting a zero.
        const int64_t share = equal[keys[i].first] + adjustments[i];
        // A large negative adjustment can outweigh the equal share: for a total of 1000 between A
        // at -15.00 and B at 0, each equal share is 1250 and A would end at -250.
        if (share < 0) return failed(SplitProblem::negative);
        result.shares[keys[i].first] = share;
    }
    return result;
}

SplitResult allocateExact(int64_t total, const Keyed& keys) {
    SplitResult result;
    int64_t sum = 0;
    for (const auto& [key, value] : keys) {
        const std::optional<int64_t> typed = majorToMinor(value);
        if (!typed) return failed(SplitProblem::range);
        const int64_t amount = *typed;
        if (amount < 0) return failed(SplitProblem::negative);
        result.shares[key] = amount;
        sum += amount;
    }
    // Compared in whole cents after rounding, with no tolerance: three times 33.333 makes 9999 and
    // does not match 10000.
    if (sum != total) return failed(SplitProblem::sum);
    return result;
}

// Shares the total in proportion to weights. A mode that allocateSplit does not name elsewhere
// also ends up here and has its values used as plain weights.
SplitResult allocateWeighted(int64_t total, const std::string& mode, const Keyed& keys) {
    std::vector<int64_t> weights;
    int64_t weightSum = 0;
    for (const auto& [_, value] : keys) {
        // Weights keep two decimals by being scaled by 100, so 1.5 shares weigh 150 and 33.33
        // percent weighs 3333. In equal mode the values are ignored and each person weighs 1.
        const std::optional<int64_t> typed = mode == "equal" ? 1 : majorToMinor(value);
        if (!typed) return failed(SplitProblem::range);
        const int64_t weight = *typed;
        // In shares mode a weight that rounds to zero, such as 0.004, is refused; the other modes
        // accept zero, and that person gets nothing.
        if (weight < 0 || (mode == "shares" && weight <= 0)) return failed(SplitProblem::negative);
        weights.push_back(weight);
        weightSum += weight;
    }
    // 100 percent is 10000 after the scaling by 100.
    if (mode == "percent" && weightSum != 10000) return failed(SplitProblem::percent);
    // Also keeps the division below from dividing by zero when all weights are zero.
    if (weightSum < 1) return failed(SplitProblem::empty);

    std::vector<int64_t> base(keys.size());
    std::vector<int64_t> remainder(keys.size());
    int64_t given = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The product of two 64-bit numbers may not fit in 64 bits, so it is kept in 128 until it
        // is divided.
        const __int128 product = static_cast<__int128>(total) * weights[i];
        base[i] = floorDiv(product, weightSum);
        remainder[i] = static_cast<int64_t>(product - static_cast<__int128>(base[i]) * weightSum);
        given += base[i];
    }
    // Leftover cents: largest remainders first, ties to the smaller key (keys are sorted,
    // so a stable sort on the remainder alone keeps that order).
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return remainder[a] > remainder[b]; });
    // Each base is rounded down by less than one cent, so fewer cents are missing than there are
    // people and nobody gets two. For 1001 at 50, 25 and 25 percent the bases are 500, 250 and 250
    // with remainders 5000, 2500 and 2500; the one missing cent goes to the first, making 501.
    const int64_t missing = total - given;
    for (int64_t i = 0; i < missing && i < static_cast<int64_t>(order.size()); ++i) ++base[order[i]];

    SplitResult result;
    for (std::size_t i = 0; i < keys.size(); ++i) result.shares[keys[i].first] = base[i];
    return result;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Anything but an array gives an empty list, and elements that are not strings are dropped without
// an error.
template <class Json>
std::vector<std::string> stringsOf(const Json& value) {
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    for (const auto& element : value)
        if (element.is_string()) out.push_back(element.template get<std::string>());
    return out;
}

template <class Json>
std::optional<std::string> textOrNone(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->template get<std::string>();
}

// Reads leniently: elements that are not objects are skipped and an amount that is no number
// counts as 0. Only a value that is not an object, a missing items array or an amount out of range
// gives none.
template <class Json>
std::optional<ItemsSplit> readItemsSplit(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    auto items = json.find("items");
    if (items == json.end() || !items->is_array()) return std::nullopt;

    ItemsSplit split;
    if (auto members = json.find("members"); members != json.end())
        split.members = stringsOf(*members);
    for (const auto& element : *items) {
        if (!element.is_object()) continue;
        SplitItemShare item;
        auto amount = element.find("amount");
        if (amount != element.end() && amount->is_number()) {
            item.amount = amount->template get<double>();
        } else {
            // An absent amount becomes the text "null", which parseNumber refuses, so it ends as 0
            // just like true or an object. A string such as " 12.5 " is read as 12.5, but commas
            // are not removed here, so "1,200" also ends as 0.
            std::string text = amount == element.end() ? std::string("null")
                               : amount->is_string()   ? amount->template get<std::string>()
                                                       : amount->dump();
            item.amount = parseNumber(trimText(text)).value_or(0.0);
        }
        // Stored server input: an amount past the range makes the whole split unreadable.
        if (!majorToMinor(item.amount)) return std::nullopt;
        // The people stand under "members" or, when that is absent or null, under "who". An empty
        // "members" array does not fall back, and an item left without people makes allocate fail
        // later.
        auto members = element.find("members");
        if (members != element.end() && !members->is_null()) {
            item.people = stringsOf(*members);
        } else if (auto who = element.find("who"); who != element.end()) {
            item.people = stringsOf(*who);
        }
        item.item = textOrNone(element, "item");
        item.name = textOrNone(element, "name");
        split.items.push_back(std::move(item));
    }
    return split;
}

}  // namespace

// The order of the tests matters: item mode may run without values, because its items can name the
// people, while the other modes need at least one key.
SplitResult allocateSplit(int64_t total, const std::string& mode, const PersonNumbers& values,
                          const std::vector<SplitItemShare>& items) {
    const Keyed keys = sortedUpper(values);
    // Item mode has its own notion of "nobody", so it is decided before the empty test.
    if (mode == "items") return allocateItems(total, keys, items);
    if (keys.empty()) return failed(SplitProblem::empty);
    if (mode == "adjust") return allocateAdjusted(total, keys);
    if (mode == "exact") return allocateExact(total, keys);
    return allocateWeighted(total, mode, keys);
}

// Keys are upper-cased and repeats count once. The odd cents go to the first keys in sorted order:
// 100 among three gives 34, 33, 33.
std::map<std::string, int64_t> equalShares(int64_t total, const std::vector<std::string>& keys) {
    std::set<std::string> unique;
    for (const auto& key : keys) unique.insert(upperKey(key));
    std::map<std::string, int64_t> shares;
    if (unique.empty()) return shares;
    const auto count = static_cast<int64_t>(unique.size());
    const int64_t base = floorDiv(total, count);
    // Between 0 and count - 1 because base is rounded down, also for a negative total.
    int64_t extra = total - count * base;
    for (const auto& key : unique) shares[key] = base + (extra-- > 0 ? 1 : 0);
    return shares;
}

// Item mode looks only at the keys of the values, so the 0.0 given to each member has no effect.
SplitResult ItemsSplit::allocate(int64_t total) const {
    PersonNumbers rest;
    for (const auto& member : members) rest.insertOrAssign(member, 0.0);
    return allocateSplit(total, "items", rest, items);
}

// peopleKey names the list of people in each item. The top-level member list is written only when
// it is "members"; with another key it is left out, and a split read back from that JSON has no
// members of its own.
nlohmann::ordered_json ItemsSplit::toJson(const std::string& peopleKey) const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    if (peopleKey == "members") out["members"] = members;
    auto list = nlohmann::ordered_json::array();
    for (const auto& item : items) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        if (item.item) entry["item"] = *item.item;
        if (item.name) entry["name"] = *item.name;
        const std::optional<int64_t> amount = majorToMinor(item.amount);
        if (!amount) throw std::out_of_range("a split item's amount is out of range");
        // Written as a string with two decimals, which fromJson parses back to the same cents.
        entry["amount"] = minorAsDecimal(*amount);
        entry[peopleKey] = item.people;
        list.push_back(std::move(entry));
    }
    out["items"] = std::move(list);
    return out;
}

std::optional<ItemsSplit> ItemsSplit::fromJson(const nlohmann::json& json) {
    return readItemsSplit(json);
}

std::optional<ItemsSplit> ItemsSplit::fromJson(const nlohmann::ordered_json& json) {
    return readItemsSplit(json);
}

// The key comes back in the caller's own spelling, but ties are settled by the smaller upper-cased
// key, not by position. Amounts of zero or below do not count, so the result may be none.
std::optional<std::string> largestPayer(const PersonMinor& payers) {
    const std::pair<std::string, int64_t>* best = nullptr;
    std::string bestUpper;
    for (const auto& entry : payers) {
        if (entry.second <= 0) continue;
        std::string upper = upperKey(entry.first);
        if (!best || entry.second > best->second ||
            (entry.second == best->second && upper < bestUpper)) {
            best = &entry;
            bestUpper = std::move(upper);
        }
    }
    if (!best) return std::nullopt;
    return best->first;
}

// Above zero is still to be covered; below zero means the payers gave more than the total. For
// 1000 with 600 and 300 paid, 100 is left.
int64_t payersLeft(int64_t total, const PersonMinor& payers) {
    int64_t paid = 0;
    for (const auto& [_, amount] : payers) addRow(paid, amount);
    return minusMinor(total, paid);
}

// The shape depends on how many payers have a non-zero amount: with none it is the payer argument
// as plain text, with one that payer's key without an amount, and from two on a list of key and
// amount in map order.
nlohmann::ordered_json payersPayload(const std::string& payer, const PersonMinor& payers,
                                     const std::string& keyName) {
    std::vector<std::pair<std::string, int64_t>> paying;
    for (const auto& entry : payers)
        if (entry.second != 0) paying.push_back(entry);
    if (paying.empty()) return payer;
    if (paying.size() == 1) return paying.front().first;
    auto list = nlohmann::ordered_json::array();
    for (const auto& [key, amount] : paying) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        entry[keyName] = key;
        entry["amount"] = minorAsDecimal(amount);
        list.push_back(std::move(entry));
    }
    return list;
}

// Changes ASCII letters only, so the result does not depend on the locale and the bytes of other
// UTF-8 characters stay as they are.
std::string upperKey(std::string_view key) {
    std::string out(key);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string trimText(std::string_view text) {
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Commas are dropped wherever they stand, as digit grouping: "1,234.50" gives 1234.5 and "12,5"
// gives 125.
std::optional<double> parseTypedNumber(std::string_view text) {
    std::string cleaned = trimText(text);
    std::erase(cleaned, ',');
    return parseNumber(cleaned);
}

// Takes an optional sign, digits with an optional point, and an optional exponent, and the whole
// text must match. "5.", ".5" and "+1e3" pass; an empty text, ".", "1e" and surrounding spaces do
// not.
std::optional<double> parseNumber(std::string_view text) {
    // Checked by hand first: from_chars would also take "inf" and "nan".
    std::size_t i = 0;
    bool negative = false;
    // The sign is handled here because from_chars does not accept a leading plus; it is put back
    // on the result.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t start = i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;

    double value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(first, last, value);
    // A well-formed number can still be too large for a double, such as 1e999, and gives none.
    if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

std::optional<int64_t> majorToMinor(double major) {
    // Checked on the scaled double, before llround: past the 64-bit range its result is
    // undefined (in practice the smallest 64-bit number).
    const double scaled = std::round(major * 100.0);
    // NaN needs the isfinite test, because comparing it with the limit is false and would let it
    // through to the cast.
    if (!std::isfinite(scaled) || std::fabs(scaled) > static_cast<double>(kMaxAmountMinor)) return std::nullopt;
    return static_cast<int64_t>(scaled);
}

// Splits read by fromJson have already passed this range check, so the throw concerns amounts set
// in some other way.
int64_t savedItemMinor(const SplitItemShare& item) {
    const std::optional<int64_t> minor = majorToMinor(item.amount);
    if (!minor) throw std::out_of_range("a saved split item's amount is out of range");
    return *minor;
}

std::string minorAsDecimal(int64_t minor) {
    const bool negative = minor < 0;
    // Negated as an unsigned number, since the smallest 64-bit value has no positive counterpart.
    // The sign is written separately, so -5 gives "-0.05" although its whole part is 0.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(minor) : static_cast<uint64_t>(minor);
    const uint64_t cents = magnitude % 100;
    std::string out = (negative ? "-" : "") + std::to_string(magnitude / 100) + ".";
    if (cents < 10) out += '0';
    return out + std::to_string(cents);
}

}  // namespace budget
