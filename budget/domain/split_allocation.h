#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "budget/core/money_range.h"
#include "budget/domain/ordered_map.h"

namespace budget {

// Why an allocation failed.
enum class SplitProblem {
    empty,     // nobody to split between
    over,      // adjustments or item amounts exceed the total
    sum,       // exact amounts do not add up to the total
    percent,   // percentages do not add up to exactly 100.00
    negative,  // a negative value, a share count of zero or less, or a share below zero
    range,     // a value past what an amount field holds (see majorToMinor), or not a number
};

struct SplitResult {
    // Upper-cased person key to minor units; empty when there is a problem.
    std::map<std::string, int64_t> shares;
    std::optional<SplitProblem> problem;

    bool isOk() const { return !problem.has_value(); }
    friend bool operator==(const SplitResult&, const SplitResult&) = default;
};

// One receipt item of a split by item; amount in major units.
struct SplitItemShare {
    double amount = 0;
    std::vector<std::string> people;
    std::optional<std::string> item;
    std::optional<std::string> name;

    friend bool operator==(const SplitItemShare&, const SplitItemShare&) = default;
};

// A split by item as stored and sent: items plus the people who share the rest.
struct ItemsSplit {
    std::vector<std::string> members;
    std::vector<SplitItemShare> items;

    SplitResult allocate(int64_t total) const;
    // peopleKey is "members" for group expenses and "who" for split requests. Throws
    // std::out_of_range for an item amount that majorToMinor refuses.
    nlohmann::ordered_json toJson(const std::string& peopleKey) const;
    // None when it is not an items split, or an item's amount is out of range.
    static std::optional<ItemsSplit> fromJson(const nlohmann::json& json);
    static std::optional<ItemsSplit> fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const ItemsSplit&, const ItemsSplit&) = default;
};

using PersonNumbers = OrderedMap<std::string, double>;
using PersonMinor = OrderedMap<std::string, int64_t>;

// Modes: "equal", "exact", "percent", "shares", "adjust", "items"; values are major
// units, percentages or share counts as typed. Keys are compared upper-cased.
SplitResult allocateSplit(int64_t total, const std::string& mode, const PersonNumbers& values,
                          const std::vector<SplitItemShare>& items = {});

// Upper-cased, de-duplicated keys in ascending order; the first keys take the odd cents.
std::map<std::string, int64_t> equalShares(int64_t total, const std::vector<std::string>& keys);

// Key of the largest positive amount (ties to the smaller upper-cased key), in the
// form the map holds it.
std::optional<std::string> largestPayer(const PersonMinor& payers);

// Total minus what the payers paid; zero means they add up. Never wraps: a payer's amount
// beyond range (an old stored row) makes it kUnknownMinor, which is not zero.
int64_t payersLeft(int64_t total, const PersonMinor& payers);

// The server's "paid_by": one key as a string, or a list of {keyName, "amount"}.
nlohmann::ordered_json payersPayload(const std::string& payer, const PersonMinor& payers,
                                     const std::string& keyName);

// Typed numbers and minor units shared by the split code.
std::string upperKey(std::string_view key);
std::string trimText(std::string_view text);
// An integer or decimal number (optional sign, optional exponent); anything else,
// infinities and NaN included, gives none. No trimming.
std::optional<double> parseNumber(std::string_view text);
// A number typed into a split or payer field: trimmed, commas (pasted thousands
// separators) dropped, then parseNumber.
std::optional<double> parseTypedNumber(std::string_view text);
// Major units to minor units: x100, nearest, halves away from zero. None for a number that
// is not finite or whose result lies beyond ±kMaxAmountMinor, never a clamped or wrapped value.
std::optional<int64_t> majorToMinor(double major);
// The amount of an item read by ItemsSplit::fromJson, which refuses any out of range.
int64_t savedItemMinor(const SplitItemShare& item);
// Minor units as major-unit text with exactly two decimals (1250 -> "12.50").
std::string minorAsDecimal(int64_t minor);

}  // namespace budget
