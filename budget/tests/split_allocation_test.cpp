/*
 * Checks how a total in minor units is divided between people, and the helpers around it: odd
 * cents, payers, stored item splits and typed numbers. Most tests walk a table of inputs and
 * expected results. A seeded random test adds the rules that hold for every accepted split: shares
 * add up to the total, none is negative, and keys come back upper-cased. Typed values are in major
 * units and pass through majorToMinor, while totals and shares are whole cents, so many cases sit
 * right where the two meet.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "budget/domain/split_allocation.h"

using namespace budget;
using Shares = std::map<std::string, int64_t>;

namespace {

// One row of the table. A refused split has a problem and no shares, an accepted one has shares
// and no problem.
struct AllocationCase {
    const char* name;
    int64_t total;
    std::string mode;
    // What a number means depends on the mode: a percentage, a weight, an amount in major units or
    // a correction to an equal share. Equal and items mode use only the keys.
    PersonNumbers values;
    std::vector<SplitItemShare> items;
    Shares shares;                        // expected when ok
    std::optional<SplitProblem> problem;  // expected problem
};

// An item with neither id nor name, as the allocation looks at the amount and the people. The
// amount is in major units, so 6.00 stands for 600 cents.
SplitItemShare itemShare(double amount, std::vector<std::string> people) {
    return SplitItemShare{amount, std::move(people), std::nullopt, std::nullopt};
}

}  // namespace

// Shows the order of the checks as well as the arithmetic: a negative percentage or amount is
// reported before a wrong sum, and in items mode the first bad item decides.
TEST(AllocateSplit, EveryModeAndProblem) {
    // Three rows traced. Percent leftover: 5 cents at 70, 20 and 10 percent are 3.5, 1 and 0.5;
    // rounded down that is 4, and the last cent goes to A, who ties with C. Adjust up: 1000 - 200
    // leaves 800, split 267, 267 and 266, and A gets 200 on top. Items plus rest: A and B have 300
    // each from the item, and the other 400 is split 134, 133 and 133.
    const std::vector<AllocationCase> cases = {
        // equal
        {"equal upper-cases keys, odd cent to smallest key", 100, "equal", {{"b", 0}, {"A", 0}, {"c", 0}}, {},
         {{"A", 34}, {"B", 33}, {"C", 33}}, {}},
        {"equal ignores values", 10, "equal", {{"x", 99}, {"y", -5}}, {}, {{"X", 5}, {"Y", 5}}, {}},
        {"equal treats case variants as one person", 100, "equal", {{"ab", 0}, {"AB", 0}, {"c", 0}}, {},
         {{"AB", 50}, {"C", 50}}, {}},
        {"equal of zero", 0, "equal", {{"a", 0}, {"b", 0}}, {}, {{"A", 0}, {"B", 0}}, {}},
        {"equal with nobody", 100, "equal", {}, {}, {}, SplitProblem::empty},
        {"a negative total still adds up", -100, "equal", {{"a", 0}, {"b", 0}, {"c", 0}}, {},
         {{"A", -33}, {"B", -33}, {"C", -34}}, {}},
        // percent
        {"percent thirds", 1000, "percent", {{"a", 33.33}, {"b", 33.33}, {"c", 33.34}}, {},
         {{"A", 333}, {"B", 333}, {"C", 334}}, {}},
        {"percent leftover goes to largest remainder, tie to smaller key", 5, "percent",
         {{"c", 70}, {"b", 20}, {"a", 10}}, {}, {{"A", 1}, {"B", 1}, {"C", 3}}, {}},
        {"percent not 100", 1000, "percent", {{"a", 50}, {"b", 49.99}}, {}, {}, SplitProblem::percent},
        {"percent above 100", 1000, "percent", {{"a", 50}, {"b", 50.01}}, {}, {}, SplitProblem::percent},
        {"percent negative before the sum", 1000, "percent", {{"a", 110}, {"b", -10}}, {}, {},
         SplitProblem::negative},
        {"percent of nobody", 1000, "percent", {}, {}, {}, SplitProblem::empty},
        // shares
        {"shares one and two", 1000, "shares", {{"a", 1}, {"b", 2}}, {}, {{"A", 333}, {"B", 667}}, {}},
        {"shares in hundredths", 100, "shares", {{"a", 1.5}, {"b", 1}}, {}, {{"A", 60}, {"B", 40}}, {}},
        {"share of zero is negative, not empty", 1000, "shares", {{"a", 0}, {"b", 1}}, {}, {},
         SplitProblem::negative},
        {"negative share", 1000, "shares", {{"a", -1}, {"b", 2}}, {}, {}, SplitProblem::negative},
        // exact
        {"exact adds up", 1000, "exact", {{"b", 6}, {"a", 4}}, {}, {{"A", 400}, {"B", 600}}, {}},
        {"exact short", 1000, "exact", {{"a", 4.00}, {"b", 5.99}}, {}, {}, SplitProblem::sum},
        {"exact negative before the sum", 1000, "exact", {{"a", 4.00}, {"b", -1.00}}, {}, {},
         SplitProblem::negative},
        {"exact with nobody", 1000, "exact", {}, {}, {}, SplitProblem::empty},
        // adjust
        {"adjust up", 1000, "adjust", {{"a", 2}, {"b", 0}, {"c", 0}}, {},
         {{"A", 467}, {"B", 267}, {"C", 266}}, {}},
        {"adjust down", 1000, "adjust", {{"a", -1}, {"b", 0}}, {}, {{"A", 450}, {"B", 550}}, {}},
        {"adjustments over the total", 1000, "adjust", {{"a", 6}, {"b", 4.01}}, {}, {}, SplitProblem::over},
        {"adjusted share below zero", 100, "adjust", {{"a", -2}, {"b", 0}}, {}, {}, SplitProblem::negative},
        {"adjust with nobody", 100, "adjust", {}, {}, {}, SplitProblem::empty},
        // items
        {"items plus rest", 1000, "items", {{"a", 0}, {"b", 0}, {"c", 0}}, {itemShare(6.00, {"a", "B"})},
         {{"A", 434}, {"B", 433}, {"C", 133}}, {}},
        {"item people share the rest with the rest-sharers", 500, "items", {{"a", 0}},
         {itemShare(2.00, {"b"})}, {{"A", 150}, {"B", 350}}, {}},
        {"item people are one person per upper-cased key", 300, "items", {},
         {itemShare(3.00, {"x", "X", "y"})}, {{"X", 150}, {"Y", 150}}, {}},
        {"items without items is an equal split", 100, "items", {{"a", 0}, {"b", 0}, {"c", 0}}, {},
         {{"A", 34}, {"B", 33}, {"C", 33}}, {}},
        {"items over the total", 1000, "items", {{"a", 0}}, {itemShare(6.00, {"a"}), itemShare(4.01, {"a"})}, {},
         SplitProblem::over},
        {"item with nobody", 1000, "items", {{"a", 0}}, {itemShare(2, {})}, {}, SplitProblem::empty},
        {"items with nobody at all", 1000, "items", {}, {}, {}, SplitProblem::empty},
        {"negative item", 1000, "items", {{"a", 0}}, {itemShare(-1, {"a"})}, {}, SplitProblem::negative},
        {"the first bad item decides", 1000, "items", {{"a", 0}}, {itemShare(1, {}), itemShare(-1, {"a"})}, {},
         SplitProblem::empty},
        // other mode names weigh like shares but allow a zero weight
        {"unknown mode allows zero weight", 90, "weights", {{"a", 0}, {"b", 1}, {"c", 2}}, {},
         {{"A", 0}, {"B", 30}, {"C", 60}}, {}},
        {"unknown mode with zero weights", 90, "weights", {{"a", 0}}, {}, {}, SplitProblem::empty},
        {"unknown mode still refuses negatives", 90, "weights", {{"a", -1}, {"b", 2}}, {}, {},
         SplitProblem::negative},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SplitResult result = allocateSplit(c.total, c.mode, c.values, c.items);
        EXPECT_EQ(result.problem, c.problem);
        // isOk and problem must agree, so a caller may test either one.
        EXPECT_EQ(result.isOk(), !c.problem.has_value());
        // Refused rows expect an empty map here, so a partly computed split may not leak out next
        // to a problem.
        EXPECT_EQ(result.shares, c.shares);
    }
}

TEST(AllocateSplit, TypedValuesRoundHalfAwayFromZero) {
    // 0.125 is exact in binary and shows the rule: 12.5 cents become 13, and -12.5 become -13.
    // 1.005 is stored slightly below its decimal value, so it gives 100 and not 101.
    const std::vector<std::pair<double, int64_t>> cases = {
        {12.345, 1235}, {0.125, 13}, {7, 700}, {1.005, 100}, {-0.125, -13}, {33.33, 3333}, {0, 0}};
    for (const auto& [major, minor] : cases) EXPECT_EQ(majorToMinor(major), minor) << major;
    // The rounding is what exact mode sees: 1.005 reads as 1.00.
    EXPECT_EQ(allocateSplit(100, "exact", {{"a", 1.005}}).shares, (Shares{{"A", 100}}));
}

// Shares must add up to the total to the cent, never go negative, and stay within one
// cent of the exact proportion, whatever the people, weights and totals.
TEST(AllocateSplit, SharesAlwaysAddUpOverRandomInputs) {
    // A fixed seed lets a failing round be repeated. The distribution's algorithm is left to the
    // standard library, so the inputs can differ between platforms.
    std::mt19937_64 rng(20240611);
    // Both ends are included, which is why index draws stop at size() - 1.
    auto uniform = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    // "me" and "Me" are one person once the keys are upper-cased, and the mixed-case ids check
    // that results come back in upper case.
    const std::vector<std::string> pool = {"01HZA", "01hzb", "01HZC", "me", "Me", "x", "01HZD", "y"};
    const std::vector<std::string> modes = {"equal", "percent", "shares", "exact", "adjust", "items"};
    std::map<std::string, int> okPerMode;

    // n non-negative parts adding up to sum.
    auto partition = [&](int64_t sum, std::size_t n) {
        // Sorted cut points between 0 and sum; the gaps between neighbours are the parts. With sum
        // 10 and cuts at 7 and 3 the parts are 3, 4 and 3. Equal cuts give a part of 0, and n = 1
        // gives the whole sum.
        std::vector<int64_t> cuts{0, sum};
        for (std::size_t i = 1; i < n; ++i) cuts.push_back(uniform(0, sum));
        std::sort(cuts.begin(), cuts.end());
        std::vector<int64_t> parts;
        for (std::size_t i = 1; i < cuts.size(); ++i) parts.push_back(cuts[i] - cuts[i - 1]);
        return parts;
    };

    for (int round = 0; round < 6000; ++round) {
        // The modes take turns, so each gets 1000 of the 6000 rounds.
        const std::string mode = modes[round % modes.size()];
        // About a quarter of the totals are 0 to 20 cents, where there can be fewer cents than
        // people and the handling of odd cents shows most.
        const int64_t total = uniform(0, 3) == 0 ? uniform(0, 20) : uniform(1, 50'000'000);
        std::vector<std::string> people;
        // People are drawn with repeats, so a round may end up with fewer persons than draws.
        for (int64_t n = uniform(1, 6); n > 0; --n) people.push_back(pool[uniform(0, pool.size() - 1)]);

        PersonNumbers values;
        std::vector<SplitItemShare> items;
        if (mode == "percent") {
            // 10000 hundredths of a percent are 100.00 percent, cut into parts that add up exactly
            // before they are turned into doubles.
            auto parts = partition(10000, people.size());
            for (std::size_t i = 0; i < people.size(); ++i) values.insertOrAssign(people[i], parts[i] / 100.0);
        } else if (mode == "exact") {
            auto parts = partition(total, people.size());
            for (std::size_t i = 0; i < people.size(); ++i) values.insertOrAssign(people[i], parts[i] / 100.0);
        } else if (mode == "adjust") {
            // About one equal share plus a cent either way: 1000 between 4 gives 251. Adjustments
            // of that size are often accepted, but can also push a share below zero or the sum
            // over the total.
            const int64_t spread = total / static_cast<int64_t>(people.size()) + 1;
            for (const auto& p : people) values.insertOrAssign(p, uniform(-spread, spread) / 100.0);
        } else if (mode == "items") {
            if (uniform(0, 1)) people.clear();  // nobody shares the rest, only the items
            for (const auto& p : people) values.insertOrAssign(p, 0);
            // The items together cost at most the total, so these rounds stay clear of the over
            // problem.
            auto amounts = partition(uniform(0, total), static_cast<std::size_t>(uniform(1, 4)));
            for (int64_t amount : amounts) {
                std::vector<std::string> who;
                for (int64_t n = uniform(1, 3); n > 0; --n) who.push_back(pool[uniform(0, pool.size() - 1)]);
                items.push_back(itemShare(amount / 100.0, who));
            }
        } else {
            // Weights from 0.01 to 10.00, starting above zero because shares mode refuses a zero
            // weight. Equal mode gets them too and must ignore them.
            for (const auto& p : people) values.insertOrAssign(p, uniform(1, 1000) / 100.0);
        }

        SCOPED_TRACE(mode + " total " + std::to_string(total) + " round " + std::to_string(round));
        const SplitResult result = allocateSplit(total, mode, values, items);
        // A refusal is allowed here, but it must come without shares. The count at the end limits
        // how often it may happen.
        if (!result.isOk()) {
            EXPECT_TRUE(result.shares.empty());
            continue;
        }
        ++okPerMode[mode];
        int64_t sum = 0;
        for (const auto& [key, share] : result.shares) {
            EXPECT_GE(share, 0) << key;
            EXPECT_EQ(key, upperKey(key));
            sum += share;
        }
        // Fatal, unlike the checks before it: a wrong sum ends the whole test at the first round
        // that shows it.
        ASSERT_EQ(sum, total);

        if (mode == "equal" || mode == "percent" || mode == "shares") {
            // Weighted modes: each share is the exact proportion rounded down or up.
            std::map<std::string, int64_t> weights;
            // Rebuilds the weights as the allocation sees them: one entry per upper-cased key, the
            // later value replacing the earlier, in hundredths. value() would throw for a number
            // out of range, which these inputs never reach.
            for (const auto& [key, value] : values) weights[upperKey(key)] = mode == "equal" ? 1 : majorToMinor(value).value();
            int64_t weightSum = 0;
            for (const auto& [_, w] : weights) weightSum += w;
            for (const auto& [key, share] : result.shares) {
                const long double exact = static_cast<long double>(total) * weights[key] / weightSum;
                // Strictly below one cent, so 3.5 may become 3 or 4, while a proportion that is
                // already whole must be met exactly.
                EXPECT_LT(std::fabs(static_cast<long double>(share) - exact), 1.0L) << key;
            }
        }
    }
    // The check above must not pass by rejecting everything (case variants of a key
    // merge, so some percent and exact inputs are rightly refused).
    for (const auto& mode : modes) EXPECT_GT(okPerMode[mode], 300) << mode;
}

TEST(EqualShares, SortsUpperCasedKeysAndGivesOddCentsFirst) {
    EXPECT_EQ(equalShares(100, {"b", "A", "c"}), (Shares{{"A", 34}, {"B", 33}, {"C", 33}}));
    // "a" and "A" count once, which leaves three people: 101 / 3 is 33 with 2 cents over, for A
    // and B.
    EXPECT_EQ(equalShares(101, {"c", "b", "a", "A"}), (Shares{{"A", 34}, {"B", 34}, {"C", 33}}));
    // Fewer cents than people: the first two get one each, and Z stays in the result with 0.
    EXPECT_EQ(equalShares(2, {"z", "y", "x"}), (Shares{{"X", 1}, {"Y", 1}, {"Z", 0}}));
    EXPECT_TRUE(equalShares(100, {}).empty());
}

TEST(LargestPayer, LargestPositiveAmountTiesToSmallerKey) {
    struct Case {
        PersonMinor payers;
        std::optional<std::string> expected;
    };
    // Ties are compared without regard to case: "x" beats "Y", although a plain byte comparison
    // would put "Y" first. Zero and negative amounts never make someone the largest payer.
    const std::vector<Case> cases = {
        {{{"x", 500}, {"Y", 500}, {"z", 200}}, "x"},
        {{{"b", 500}, {"A", 500}}, "A"},   // a later equal amount with a smaller key wins
        {{{"a", 300}, {"b", 700}}, "b"},   // key returned as the map holds it
        {{{"x", 0}}, std::nullopt},
        {{{"x", -900}, {"y", 1}}, "y"},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(largestPayer(c.payers), c.expected);
}

TEST(PayersLeft, TotalMinusEveryPayment) {
    EXPECT_EQ(payersLeft(1000, {{"a", 600}, {"b", 400}}), 0);
    EXPECT_EQ(payersLeft(1000, {{"a", 600}}), 400);
    // 1000 - 1200 + 100 = -100. A negative result means that more was paid than the total.
    EXPECT_EQ(payersLeft(1000, {{"a", 1200}, {"b", -100}}), -100);
}

TEST(PayersPayload, StringForOnePayerListForSeveral) {
    // Nobody has a non-zero amount, so the first argument is used as the payer. An empty map gives
    // the same.
    EXPECT_EQ(payersPayload("m1", {{"m1", 0}}, "who").dump(), R"("m1")");
    EXPECT_EQ(payersPayload("m1", {}, "who").dump(), R"("m1")");
    // m1 paid 0 and drops out. One payer is left, so the result is a plain string and the first
    // argument does not matter.
    EXPECT_EQ(payersPayload("m1", {{"m1", 0}, {"m2", 1250}}, "who").dump(), R"("m2")");
    EXPECT_EQ(payersPayload("m1", {{"m1", 1000}, {"m2", 250}}, "who").dump(),
              R"([{"who":"m1","amount":"10.00"},{"who":"m2","amount":"2.50"}])");
    // The entries keep the order they were given in, m2 before m1, and a negative amount stays in
    // the list because it is not zero.
    EXPECT_EQ(payersPayload("x", {{"m2", 1300}, {"m1", -300}}, "member").dump(),
              R"([{"member":"m2","amount":"13.00"},{"member":"m1","amount":"-3.00"}])");
}

TEST(ItemsSplitJson, WritesKeysInOrderUnderThePeopleKey) {
    ItemsSplit split{{"A", "B"},
                     {SplitItemShare{6.0, {"A"}, "01ITEM", "Pizza"}, SplitItemShare{12.5, {"A", "B"}, {}, {}}}};
    // The second item has no id and no name, and both keys are left out instead of being written
    // as null.
    EXPECT_EQ(split.toJson("members").dump(),
              R"({"members":["A","B"],"items":[{"item":"01ITEM","name":"Pizza","amount":"6.00","members":["A"]},)"
              R"({"amount":"12.50","members":["A","B"]}]})");
    // Under "who" the top-level list of people is not written; only the items carry their people.
    EXPECT_EQ(split.toJson("who").dump(),
              R"({"items":[{"item":"01ITEM","name":"Pizza","amount":"6.00","who":["A"]},)"
              R"({"amount":"12.50","who":["A","B"]}]})");
    // The round trip uses the "members" form, because the other one does not hold who shares the
    // rest.
    EXPECT_EQ(ItemsSplit::fromJson(split.toJson("members")), split);
}

// Past what an amount field holds, or not a number: refused, never rounded into a wrapped
// value; the allocation says so, and a stored items split holding one is unreadable.
TEST(AllocateSplit, AmountsPastTheRangeAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The largest amount accepted is 999999999.99 either way. The check follows the rounding:
    // 999999999.994 still rounds to it, while 1000000000 is refused. The larger values would not
    // fit a 64-bit count of cents.
    const std::vector<std::pair<double, std::optional<int64_t>>> cases = {
        {999999999.99, 99999999999},
        {-999999999.99, -99999999999},
        {999999999.994, 99999999999},
        {1000000000, std::nullopt},
        {-9223372036854775808.99, std::nullopt},
        {92233720368547758.07, std::nullopt},
        {1e300, std::nullopt},
        {-1e300, std::nullopt},
        {nan, std::nullopt},
        {inf, std::nullopt},
        {-inf, std::nullopt},
    };
    for (const auto& [major, minor] : cases) EXPECT_EQ(majorToMinor(major), minor) << major;

    const std::vector<SplitItemShare> huge{SplitItemShare{1e300, {"A"}, {}, {}}};
    EXPECT_EQ(allocateSplit(1000, "items", {{"A", 0}}, huge).problem, SplitProblem::range);
    // One huge amount also misses the total, but range is reported and not sum, so the range check
    // comes first.
    EXPECT_EQ(allocateSplit(1000, "exact", {{"A", 1e15}}).problem, SplitProblem::range);
    EXPECT_EQ(allocateSplit(1000, "adjust", {{"A", -1e15}}).problem, SplitProblem::range);
    EXPECT_EQ(allocateSplit(1000, "shares", {{"A", nan}}).problem, SplitProblem::range);
    const ItemsSplit hugeSplit{{"A"}, huge};
    // Writing throws, as JSON has no place to report a problem and a wrong amount must not be
    // stored.
    EXPECT_THROW((void)hugeSplit.toJson("members"), std::out_of_range);

    using nlohmann::json;
    // One amount out of range makes the whole split unreadable, even with a good item after it,
    // and it does so as a number or as a string.
    for (const char* stored : {R"({"items":[{"amount":1e300,"members":["A"]},{"amount":2,"members":["A"]}]})",
                               R"({"items":[{"amount":"-9223372036854775808.99","members":["A"]}]})",
                               R"({"items":[{"amount":"1000000000","who":["A"]}]})"}) {
        EXPECT_EQ(ItemsSplit::fromJson(json::parse(stored)), std::nullopt) << stored;
    }
}

TEST(ItemsSplitJson, ReadsLeniently) {
    using nlohmann::json;
    // These three have no list of items to read: not an object, no "items" key, and "items" that
    // is an object.
    EXPECT_EQ(ItemsSplit::fromJson(json::parse("[]")), std::nullopt);
    EXPECT_EQ(ItemsSplit::fromJson(json::parse(R"({"members":["A"]})")), std::nullopt);
    EXPECT_EQ(ItemsSplit::fromJson(json::parse(R"({"items":{}})")), std::nullopt);

    // Seven entries give six items. An entry that is not an object is skipped, while one with an
    // unreadable amount stays and counts as 0. Text amounts are trimmed first, people that are not
    // strings are dropped, and a null "members" lets "who" be read.
    const auto split = ItemsSplit::fromJson(json::parse(R"({
        "members": ["A", 3, "B"],
        "items": [
            {"amount": " 12.5 ", "members": ["A", 7, "B"], "item": "01X", "name": "Tea"},
            {"amount": 3, "members": null, "who": ["C"]},
            {"amount": "7", "members": "A", "who": ["C"], "item": 5, "name": null},
            {"amount": "lots"},
            {"amount": true},
            "not an item",
            {"amount": 1.25, "who": "C"}
        ]})"));
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->members, (std::vector<std::string>{"A", "B"}));
    const std::vector<SplitItemShare> expected = {
        {12.5, {"A", "B"}, "01X", "Tea"},
        {3, {"C"}, {}, {}},
        {7, {}, {}, {}},  // "members" that is not a list gives nobody, "who" is not read
        {0, {}, {}, {}},
        {0, {}, {}, {}},
        {1.25, {}, {}, {}},
    };
    EXPECT_EQ(split->items, expected);

    // Members that are not a list read as none; items may be empty.
    const auto bare = ItemsSplit::fromJson(nlohmann::ordered_json::parse(R"({"members":"A","items":[]})"));
    ASSERT_TRUE(bare.has_value());
    EXPECT_TRUE(bare->members.empty());
    EXPECT_TRUE(bare->items.empty());
}

TEST(ItemsSplitAllocate, MembersShareTheRest) {
    const ItemsSplit split{{"a", "b", "c"}, {itemShare(6.00, {"a", "b"})}};
    // Same numbers as the "items plus rest" row above, reached through the stored form: its
    // members take the role of the people who share the rest.
    EXPECT_EQ(split.allocate(1000).shares, (Shares{{"A", 434}, {"B", 433}, {"C", 133}}));
    EXPECT_EQ(ItemsSplit{}.allocate(1000).problem, SplitProblem::empty);
}

TEST(TypedNumbers, ParseAndFormat) {
    // The whole text must be a finite decimal number. A leading space is refused too, so typed
    // text has to be trimmed before it is parsed.
    const std::vector<std::pair<std::string, std::optional<double>>> parse = {
        {"12", 12}, {"-3", -3}, {"+4", 4}, {"12.5", 12.5}, {".5", 0.5}, {"5.", 5}, {"1e2", 100},
        {"", {}}, {"-", {}}, {".", {}}, {"abc", {}}, {"1.2.3", {}}, {"1e", {}}, {" 1", {}},
        {"inf", {}}, {"nan", {}}, {"Infinity", {}}, {"1e999", {}}, {"0x10", {}}, {"12abc", {}}};
    for (const auto& [text, expected] : parse) EXPECT_EQ(parseNumber(text), expected) << '"' << text << '"';

    // -5 checks that the sign survives when the whole part is 0, and 5 that the cents are padded
    // to two digits.
    const std::vector<std::pair<int64_t, std::string>> decimals = {
        {1250, "12.50"}, {-300, "-3.00"}, {5, "0.05"}, {-5, "-0.05"}, {0, "0.00"}, {123456789, "1234567.89"}};
    for (const auto& [minor, text] : decimals) EXPECT_EQ(minorAsDecimal(minor), text);

    // Only the ends are trimmed; the comma stays, so turning it into a decimal point is not this
    // function's work.
    EXPECT_EQ(trimText(" \t 1,0 \n"), "1,0");
    EXPECT_EQ(upperKey("01hzx-me"), "01HZX-ME");
}
