/*
 * Checks how an expense total is divided over people and which exact texts describe the result.
 * Table rows or direct calls feed plain values into free functions and compare the complete return
 * value, so a changed cent, decision or word makes a test fail. Totals, payer amounts and
 * resulting shares are integers in minor units, so 1000 means $10.00, while typed texts and item
 * amounts are in major units. The tests share only constants and small builders, so they can run
 * in any order.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "budget/domain/split_evaluation.h"

using namespace budget;
using Minor = OrderedMap<std::string, int64_t>;
using Numbers = OrderedMap<std::string, double>;
using Texts = OrderedMap<std::string, std::string>;

namespace {

// Used by the rows that give no people of their own. The keys are upper case, while one item row
// names "c", which must still be found as C.
const std::vector<std::string> kPeople = {"A", "B", "C"};

// Takes the amount in major units, so shareOf(6, {"A", "B"}) is a $6.00 item had by two people.
// The last two fields stay nullopt because the split arithmetic is tested without them.
SplitItemShare shareOf(double amount, std::vector<std::string> people) {
    return SplitItemShare{amount, std::move(people), std::nullopt, std::nullopt};
}

// Builds a finished result by hand for the summary tests, so they can combine ok, shares and
// message freely without running the arithmetic. Passing {} as the message gives nullopt, not an
// empty text.
SplitEvaluation evaluation(bool ok, Minor shares, std::optional<std::string> message) {
    SplitEvaluation e;
    e.ok = ok;
    e.shares = std::move(shares);
    e.message = std::move(message);
    return e;
}

}  // namespace

// Pins ok, shares and message together because they vary independently: "exact short" is not ok
// and still returns A 400 and B 550, while a row stopped by an early check returns no shares at
// all.
TEST(EvaluateSplit, EveryRowWordForWord) {
    struct Case {
        const char* name;
        // A name that is none of the known modes is weighed like shares: "weights" with 1 and 3
        // typed turns 1000 into 250 and 750.
        std::string mode;
        // Zero counts as no amount yet and gives the same hint in each mode, even where valid
        // numbers are already typed.
        int64_t total;
        // Equal, adjust and items divide over these ticked people. Exact, percent and shares go by
        // the typed numbers instead: in "exact over" only A is ticked, yet B's 7 counts.
        std::vector<std::string> included;
        // Raw field text, read as money, percent or weight depending on the mode. Blanks at the
        // ends and grouping commas are accepted, so " 1,000 " becomes 100000 minor units. In
        // "exact over" C's -2 is ignored, which leaves 4 + 7 = 11 against 10 and the message
        // "$1.00 over".
        Texts typed;
        // Items are charged first, and the rest goes to the ticked people plus those who had an
        // item. With a total of 500 and a $2.00 item for "c", C owes 200, the remaining 300 is
        // halved between A and C, and C ends at 350.
        std::vector<SplitItemShare> items;
        bool ok;
        // In an accepted split these sum exactly to the total, so rounding cents are handed out:
        // 50 and 50 percent of 999 become 500 and 499. A percent split that misses 100 only shows
        // parts cut down to whole cents, so 50 percent of 999 is 499 and 40.5 percent, 404.595, is
        // 404.
        Minor shares;
        // The texts also pin the range of a number: 999999999.99 is still accepted and reported as
        // $999,999,989.99 over a $10.00 total, while one cent more is refused as too large.
        std::string message;
        // Has to stay the last member, because the rows are positional and get this default by
        // leaving the value out.
        std::vector<std::string> people = kPeople;
    };
    // "Adjust up" sets A's $2.00 aside, splits 800 into 267, 267 and 266, then adds the 200 back,
    // so A has 467. "Adjust below zero" has 100 + 200 = 300 to split, 150 each, and A's -200 would
    // leave -50. "Items and a rest" charges A and B 300 each, then splits 400 into 134, 133 and
    // 133.
    const std::vector<Case> cases = {
        {"equal, nobody", "equal", 1000, {}, {}, {}, false, {}, "Pick at least one person."},
        {"equal, no amount", "equal", 0, {"A", "C"}, {}, {}, false, {}, "Enter the amount first."},
        {"equal, one person", "equal", 1000, {"B"}, {}, {}, true, {{"B", 1000}}, "All on one person."},
        {"equal, two of three", "equal", 1000, {"C", "A"}, {}, {}, true, {{"A", 500}, {"C", 500}},
         "Split equally between 2."},
        {"equal keeps the caller's keys", "equal", 100, {"a", "b", "c"}, {}, {}, true,
         {{"c", 33}, {"b", 33}, {"a", 34}}, "Split equally between 3.", {"c", "b", "a"}},

        {"adjust, nobody", "adjust", 1000, {}, {{"A", "2"}}, {}, false, {}, "Pick at least one person."},
        {"adjust, no amount", "adjust", 0, {"A"}, {}, {}, false, {}, "Enter the amount first."},
        {"adjust up", "adjust", 1000, {"A", "B", "C"}, {{"A", "2"}, {"C", "0"}}, {}, true,
         {{"A", 467}, {"B", 267}, {"C", 266}}, "Split equally, then adjusted."},
        {"adjust over", "adjust", 1000, {"A", "B"}, {{"A", "6"}, {"B", "4.01"}}, {}, false, {},
         "The adjustments add up to more than the total."},
        {"adjust below zero", "adjust", 100, {"A", "B"}, {{"A", "-2"}}, {}, false, {},
         "That leaves someone below zero."},

        {"items, no amount", "items", 0, {"A"}, {}, {shareOf(1, {"A"})}, false, {}, "Enter the amount first."},
        {"items, none", "items", 1000, {"A"}, {}, {}, false, {}, "Itemise the expense first."},
        {"items, nobody ticked comes before an empty item", "items", 1000, {}, {}, {shareOf(1, {})}, false, {},
         "Tick who shares the rest."},
        {"items, an item with nobody", "items", 1000, {"A"}, {}, {shareOf(1, {"A"}), shareOf(1, {})}, false, {},
         "Pick who had each item."},
        {"items over", "items", 1000, {"A"}, {}, {shareOf(6, {"A"}), shareOf(4.01, {"B"})}, false, {},
         "The items add up to more than the total."},
        {"items, negative item", "items", 1000, {"A"}, {}, {shareOf(-1, {"A"})}, false, {},
         "Pick at least one person."},
        {"items cover the total", "items", 1000, {"B"}, {}, {shareOf(10, {"A"})}, true,
         {{"A", 1000}, {"B", 0}, {"C", 0}}, "The items add up to the total."},
        {"items and a rest", "items", 1000, {"A", "B", "C"}, {}, {shareOf(6, {"A", "B"})}, true,
         {{"A", 434}, {"B", 433}, {"C", 133}}, "Rest $4.00 split between 3."},
        {"item people share the rest too", "items", 500, {"A"}, {}, {shareOf(2, {"c"})}, true,
         {{"A", 150}, {"B", 0}, {"C", 350}}, "Rest $3.00 split between 2."},

        {"exact, no amount", "exact", 0, {}, {{"A", "4"}}, {}, false, {}, "Enter the amount first."},
        {"exact short", "exact", 1000, {}, {{"A", "4"}, {"B", "5.5"}}, {}, false, {{"A", 400}, {"B", 550}},
         "$0.50 left"},
        {"exact adds up", "exact", 1000, {}, {{"A", "4"}, {"B", "6"}}, {}, true, {{"A", 400}, {"B", 600}},
         "Adds up to $10.00."},
        {"exact over", "exact", 1000, {"A"}, {{"B", "7"}, {"A", "4"}, {"C", "-2"}}, {}, false,
         {{"A", 400}, {"B", 700}}, "$1.00 over"},
        {"exact with grouping commas", "exact", 100000, {}, {{"C", " 1,000 "}}, {}, true, {{"C", 100000}},
         "Adds up to $1,000.00."},

        {"percent, no amount", "percent", 0, {}, {{"A", "100"}}, {}, false, {}, "Enter the amount first."},
        {"percent adds up", "percent", 999, {}, {{"A", "50"}, {"B", "50"}}, {}, true, {{"A", 500}, {"B", 499}},
         "Adds up to 100%."},
        {"percent short shows rough parts", "percent", 999, {}, {{"A", "50"}, {"B", "40.5"}}, {}, false,
         {{"A", 499}, {"B", 404}}, "9.5% left"},
        {"percent over", "percent", 1000, {}, {{"A", "60"}, {"B", "40.01"}}, {}, false, {{"A", 600}, {"B", 400}},
         "0.01% over"},
        {"percent with nothing typed", "percent", 1000, {"A"}, {}, {}, false, {}, "100% left"},
        {"percent, whole excess", "percent", 1000, {}, {{"A", "105"}}, {}, false, {{"A", 1050}}, "5% over"},
        {"percent, two-decimal excess", "percent", 1000, {}, {{"A", "112.34"}}, {}, false, {{"A", 1123}},
         "12.34% over"},

        {"shares, no amount", "shares", 0, {}, {{"A", "1"}}, {}, false, {}, "Enter the amount first."},
        {"shares, nothing positive", "shares", 1000, {"A", "B", "C"}, {{"A", "0"}, {"B", "-1"}, {"C", "x"}}, {},
         false, {}, "Give someone a share."},
        {"shares with a half", "shares", 1000, {}, {{"A", "1"}, {"B", "0.5"}}, {}, true, {{"A", 667}, {"B", 333}},
         "1.50 shares in total."},
        {"one share", "shares", 1000, {}, {{"B", "1"}}, {}, true, {{"B", 1000}}, "1 share in total."},
        {"whole shares", "shares", 1000, {}, {{"A", "2"}, {"C", "1"}}, {}, true, {{"A", 667}, {"C", 333}},
         "3 shares in total."},
        {"other modes weigh like shares", "weights", 1000, {}, {{"A", "1"}, {"B", "3"}}, {}, true,
         {{"A", 250}, {"B", 750}}, "4 shares in total."},

        // Numbers past what an amount field holds, typed or from a stored split.
        {"exact, one past the range", "exact", 1000, {}, {{"A", "1000000000"}}, {}, false, {},
         "That amount is too large."},
        {"exact, the range's end", "exact", 1000, {}, {{"A", "999999999.99"}}, {}, false,
         {{"A", 99999999999}}, "$999,999,989.99 over"},
        {"adjust, far below", "adjust", 1000, {"A", "B"}, {{"A", "-1e12"}}, {}, false, {},
         "That amount is too large."},
        {"percent, huge", "percent", 1000, {}, {{"A", "1e300"}}, {}, false, {}, "That amount is too large."},
        {"items, an item of 1e300", "items", 1000, {"A"}, {}, {shareOf(1e300, {"A"})}, false, {},
         "That amount is too large."},
    };
    for (const auto& c : cases) {
        // The checks below fail on the same source lines for each row, so the name is what tells
        // the rows apart.
        SCOPED_TRACE(c.name);
        const auto result = evaluateSplit("USD", c.included, c.items, c.mode, c.people, c.total, c.typed);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.shares, c.shares);
        EXPECT_EQ(result.message, c.message);
    }
}

// Covers the numbers read from the fields, separately from the shares computed out of them. The
// same texts go through several modes, so a difference comes from the mode alone.
TEST(EvaluateSplit, ValuesReadFromTheTypedTexts) {
    // One positive, one negative and one unreadable text. B is also left unticked below, which
    // separates modes that go by ticks from modes that go by what was typed.
    const Texts typed = {{"A", "2"}, {"B", "-1"}, {"C", "abc"}};
    auto values = [&](const std::string& mode) {
        return evaluateSplit("USD", {"A", "C"}, {shareOf(1, {"A"})}, mode, kPeople, 1000, typed).values;
    };
    // Equal and items ignore the texts: A reads 0 although "2" is typed.
    EXPECT_EQ(values("equal"), (Numbers{{"A", 0}, {"C", 0}}));
    EXPECT_EQ(values("items"), (Numbers{{"A", 0}, {"C", 0}}));
    // Adjust keeps ticked people even when their text is unreadable, so C becomes 0, and drops B's
    // -1 because B is not ticked.
    EXPECT_EQ(values("adjust"), (Numbers{{"A", 2}, {"C", 0}}));
    // Positive values only, ticked or not.
    EXPECT_EQ(values("exact"), (Numbers{{"A", 2}}));
    EXPECT_EQ(evaluateSplit("USD", {}, {}, "shares", kPeople, 1000, {{"B", "1.5"}}).values, (Numbers{{"B", 1.5}}));
}

TEST(PayersLabel, NamesWhoPaidMeFirst) {
    // The person marked true stands second, so "You and Bea" can only come out if that person is
    // moved to the front.
    const std::vector<SplitPerson> people = {
        {"B", "Bea", false}, {"ME", "You", true}, {"C", "Cal", false}, {"D", "Dee", false}};
    struct Case {
        Minor payers;
        std::optional<std::string> paidBy;
        std::string label;
    };
    // Any non-zero amount makes a payer, so -100 counts and 0 does not. Names follow the people
    // list rather than the payers, hence Cal before Dee. A non-zero payer outranks paidBy: B is
    // named there but paid 0, so the label is Cal. Without payers paidBy decides, and an absent or
    // unknown key ends at "You".
    const std::vector<Case> cases = {
        {{{"B", 500}, {"ME", 500}}, std::nullopt, "You and Bea"},
        {{{"D", 500}, {"C", -100}}, std::nullopt, "Cal and Dee"},
        {{{"B", 1}, {"C", 1}, {"D", 1}}, std::nullopt, "3 people"},
        {{{"B", 0}, {"C", 200}}, "B", "Cal"},
        {{}, "C", "Cal"},
        {{}, std::nullopt, "You"},
        {{}, "STRANGER", "You"},
    };
    for (const auto& c : cases) EXPECT_EQ(payersLabel(people, c.payers, c.paidBy), c.label);
}

TEST(SplitLabels, SoloAndFunderUseTheFirstName) {
    struct Case {
        std::optional<std::string> name;
        std::string solo;
        std::string funder;
    };
    // The first word is used, split at blanks or tabs. Twelve characters fit whole; a longer word
    // keeps eleven and gets an ellipsis. The É row shows that characters are counted, not UTF-8
    // bytes. Blank and missing names share one fallback.
    const std::vector<Case> cases = {
        {"Anna Smith", "Only Anna's", "Anna covers it"},
        {"  Anna\tSmith ", "Only Anna's", "Anna covers it"},
        {"Maximilianus", "Only Maximilianus's", "Maximilianus covers it"},
        {"Maximilianusz Berg", "Only Maximilianu…'s", "Maximilianu… covers it"},
        {"Élisabethanne", "Only Élisabethan…'s", "Élisabethan… covers it"},
        {"Zoë", "Only Zoë's", "Zoë covers it"},
        {"   ", "Only theirs", "The funder covers it"},
        {std::nullopt, "Only theirs", "The funder covers it"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(soloLabel(false, c.name), c.solo);
        EXPECT_EQ(funderCoversLabel(false, c.name), c.funder);
    }
    // With the first argument true the given name is not used at all.
    EXPECT_EQ(soloLabel(true, "Anna"), "Only mine");
    EXPECT_EQ(funderCoversLabel(true, "Anna"), "You cover it");
}

TEST(SplitSummaryParts, DetailAndHow) {
    struct Case {
        const char* name;
        // nullopt means nothing was evaluated; the detail is then absent, but the wording for the
        // mode still appears.
        std::optional<SplitEvaluation> evaluation;
        std::string mode;
        bool solo;
        std::optional<std::string> detail;
        std::string how;
    };
    // An equal split says "each" only for non-zero shares: 34, 33 and 0 differ by a cent, hence
    // "about $0.33 each", and a lone zero share gives no detail. Other modes show the share of
    // "ME", or nothing when it is zero. A result that is not ok shows its message without a final
    // full stop.
    const std::vector<Case> cases = {
        {"solo", evaluation(true, {{"ME", 100}}, {}), "equal", true, "nobody owes", "Just list it"},
        {"not ok drops the final full stop", evaluation(false, {}, "Pick at least one person."), "equal", false,
         "Pick at least one person", "equally"},
        {"not ok without one", evaluation(false, {{"ME", 400}}, "$0.50 left"), "exact", false, "$0.50 left",
         "by amounts"},
        {"not ok without a message", evaluation(false, {}, {}), "percent", false, std::nullopt, "by percent"},
        {"no evaluation", std::nullopt, "shares", false, std::nullopt, "by shares"},
        {"equal shares", evaluation(true, {{"ME", 500}, {"B", 500}}, {}), "equal", false, "$5.00 each",
         "equally"},
        {"uneven equal shares", evaluation(true, {{"ME", 34}, {"B", 33}, {"C", 0}}, {}), "equal", false,
         "about $0.33 each", "equally"},
        {"my share", evaluation(true, {{"B", 333}, {"ME", 667}}, {}), "adjust", false, "your share $6.67",
         "with adjustments"},
        {"no share of mine", evaluation(true, {{"B", 1000}, {"ME", 0}}, {}), "items", false, std::nullopt,
         "by item"},
        {"equal with only zero shares falls through", evaluation(true, {{"ME", 0}}, {}), "equal", false,
         std::nullopt, "equally"},
        {"unknown mode", evaluation(true, {}, {}), "solo", false, std::nullopt, "equally"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // "ME" selects whose share is described, and the last text is returned as how only when
        // solo is true.
        const auto [detail, how] = splitSummaryParts("USD", c.evaluation, "ME", c.mode, c.solo, "Just list it");
        EXPECT_EQ(detail, c.detail);
        EXPECT_EQ(how, c.how);
    }
}

TEST(AmountsLine, ComparesWhatWasPaidWithTheTotal) {
    // 300 + 600 is 900 of 1000, so 100 is left. The optional last argument follows the total
    // directly and therefore brings its own leading blank.
    EXPECT_EQ(amountsLine({300, 600}, 1000, "USD", "Enter the amount first.", " paid"),
              "$9.00 of $10.00 paid · $1.00 left");
    EXPECT_EQ(amountsLine({1000}, 1000, "USD", std::nullopt), "$10.00 of $10.00 · adds up");
    EXPECT_EQ(amountsLine({700, 500}, 1000, "USD", std::nullopt), "$12.00 of $10.00 · $2.00 over");
    EXPECT_EQ(amountsLine({}, 123456, "USD", std::nullopt), "$0.00 of $1,234.56 · $1,234.56 left");
    // With a total of zero the payments are not compared; the hint replaces the whole line, or the
    // line is empty when there is no hint.
    EXPECT_EQ(amountsLine({100}, 0, "USD", "Enter the amount first.", " paid"), "Enter the amount first.");
    EXPECT_EQ(amountsLine({100}, 0, "USD", std::nullopt), "");
}

TEST(SplitWording, SeveralPayersChoicesAndModeNames) {
    EXPECT_EQ(householdSeveralBlocked(SplitScope::solo, "Anna", false), "One person pays when you just list it.");
    EXPECT_EQ(householdSeveralBlocked(SplitScope::funder, "Anna Smith", true), "One person pays when you cover it.");
    EXPECT_EQ(householdSeveralBlocked(SplitScope::funder, "Anna Smith", false),
              "One person pays when Anna covers it.");
    // The fallback is placed in the sentence unchanged, which is why "The" keeps its capital in
    // the middle.
    EXPECT_EQ(householdSeveralBlocked(SplitScope::funder, std::nullopt, false),
              "One person pays when The funder covers it.");
    // nullopt means several payers are allowed, so a caller must not treat it as an empty message.
    EXPECT_EQ(householdSeveralBlocked(SplitScope::choose, "Anna", false), std::nullopt);

    using Choices = std::vector<std::string>;
    // "adjust" is offered for each combination here. With the first flag true "percent" is added
    // and the last choice can be "funder"; with it false the last choice can be "solo".
    EXPECT_EQ(splitMoreChoices(true, true, true, true), (Choices{"percent", "adjust", "items", "funder"}));
    EXPECT_EQ(splitMoreChoices(true, false, false, true), (Choices{"percent", "adjust"}));
    EXPECT_EQ(splitMoreChoices(false, true, true, true), (Choices{"adjust", "items", "solo"}));
    EXPECT_EQ(splitMoreChoices(false, false, false, false), (Choices{"adjust"}));

    // "solo" has no name of its own and falls back to the label of "equal".
    const std::vector<std::pair<std::string, std::string>> labels = {
        {"exact", "Amounts"}, {"percent", "Percent"}, {"shares", "Shares"}, {"adjust", "Adjust"},
        {"items", "By item"}, {"equal", "Equally"},   {"solo", "Equally"}};
    for (const auto& [mode, label] : labels) EXPECT_EQ(SplitModes::label(mode), label);
}
