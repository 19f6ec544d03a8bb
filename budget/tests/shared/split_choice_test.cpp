/*
 * Checks how a split choice is built from friends or a group, evaluated into shares, worded for
 * the form, turned into request JSON and rebuilt from a saved record. Tests that need people make
 * a World and get choices through build for friends or group for one group. Inside a choice people
 * go by member key, while records and requests use wire names, so several tests pin the mapping in
 * both directions. Choices count money in minor units; saved items and the JSON use decimal
 * values. The last test covers how form items find their saved people.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "budget/core/formatting.h"
#include "budget/features/shared/friends.h"
#include "budget/features/shared/split_choice.h"
#include "budget/tests/shared/shared_fixtures.h"
#include "platform/sql/date_time.h"

using namespace budget;
using namespace budget::testing;
using Keys = std::vector<std::string>;
using Minor = OrderedMap<std::string, int64_t>;

namespace {

// Me plus three accepted friends and one waiting for an answer, a household I fund,
// a household Hana funds, a trip.
struct World {
    std::vector<SharedGroupBundle> groups;
    std::vector<FriendView> friends;

    World() {
        // My member key differs per pair, "ME-" plus the pair's ulid, so a test can tell from the
        // key which pair supplied "me". The friend's member key is separate from the pair's ulid:
        // Ann is F-ANN inside a choice and PANN as a friend.
        auto pair = [](std::string ulid, std::string friendMember, std::string name, std::string status = "active") {
            return groupBundle(ulid, "pair", "ME-" + ulid, {memberRow("ME-" + ulid, "Me"), memberRow(friendMember, name, status)},
                               "EUR", name);
        };
        groups.push_back(pair("PANN", "F-ANN", "Ann"));
        groups.push_back(pair("PBEN", "F-BEN", "Ben"));
        groups.push_back(pair("PCAT", "F-CAT", "Cat"));
        // The invited status is what keeps Dan out of choices; the other pairs use the default
        // "active".
        groups.push_back(pair("PDAN", "F-DAN", "Dan", "invited"));
        // The funder is left unset here. The household cases below expect H-ME to be taken as
        // funder then.
        SharedGroupBundle mine = groupBundle("HOME", "household", "H-ME", {memberRow("H-ME", "Me"), memberRow("H-HANA", "Hana Li")},
                                             "EUR", "Home");
        groups.push_back(mine);
        SharedGroupBundle hers = groupBundle("FLAT", "household", "L-ME", {memberRow("L-ME", "Me"), memberRow("L-HANA", "Hana Li")},
                                             "EUR", "Flat");
        hers.group.funderMemberUlid = "L-HANA";
        groups.push_back(hers);
        // T-OLD has left, so the people expected from this group are three, not four. USD sets it
        // apart from the EUR groups, which shows that a choice takes its currency from its group.
        groups.push_back(groupBundle("TRIP", "trip", "T-ME",
                                     {memberRow("T-ME", "Me"), memberRow("T-ANN", "Ann"), memberRow("T-OLD", "Old", "left"),
                                      memberRow("T-BEN", "Ben")},
                                     "USD", "Rome"));
        // Must come after the last push_back, because the friends are derived from the groups as
        // they are at this moment.
        friends = buildFriends(groups);
    }

    std::optional<SplitChoice> build(Keys friendUlids, SplitChoiceOptions options = {}) const {
        return buildSplitChoice(friendUlids, friends, groups, std::move(options));
    }
    // Builds for a group and no friends. The ulid overwrites any groupUlid already in the options,
    // so one options object can serve several groups.
    std::optional<SplitChoice> group(std::string ulid, SplitChoiceOptions options = {}) const {
        options.groupUlid = std::move(ulid);
        return build({}, std::move(options));
    }
};

// Keeps the order of the people, so comparing the result checks order as well as membership.
Keys keysOf(const std::vector<SplitPerson>& people) {
    Keys out;
    for (const auto& p : people) out.push_back(p.key);
    return out;
}

// The dereference relies on the literal being valid ISO 8601. Requests carry just the day,
// 2026-03-14, without the time.
platform::sql::DateTime march14() { return *platform::sql::parseIso8601("2026-03-14T12:00:00Z"); }

}  // namespace

TEST(BuildSplitChoice, WhoIsInAChoice) {
    const World w;
    EXPECT_FALSE(w.build({"PDAN"})) << "a pending friend is never part of a choice";
    // An ulid that matches no friend gives no choice, the same answer as for a pending friend; an
    // unknown group does so too.
    EXPECT_FALSE(w.build({"NOPE"}));
    EXPECT_FALSE(w.group("GONE"));

    const auto trip = w.group("TRIP");
    ASSERT_TRUE(trip);
    // Members keep the group's order with me first, and T-OLD is skipped.
    EXPECT_EQ(keysOf(trip->people), (Keys{"T-ME", "T-ANN", "T-BEN"}));
    EXPECT_EQ(trip->people[0].label, "You");
    EXPECT_EQ(trip->included, (Keys{"T-ME", "T-ANN", "T-BEN"}));
    EXPECT_EQ(trip->wireName("T-ME"), "me");
    EXPECT_EQ(trip->wireName("T-ANN"), "T-ANN");
    EXPECT_EQ(trip->currency, "USD");
    EXPECT_EQ(trip->withLabel, "Rome");
    EXPECT_EQ(trip->scope, SplitScope::choose);
    EXPECT_FALSE(trip->funder);

    // Pending Dan is dropped without failing the whole choice. The rest keep the order asked for,
    // Ben before Ann, and my own key comes from the first remaining pair, hence ME-PBEN and not
    // ME-PANN.
    const auto mixed = w.build({"PDAN", "PBEN", "PANN"});
    ASSERT_TRUE(mixed);
    EXPECT_EQ(keysOf(mixed->people), (Keys{"ME-PBEN", "F-BEN", "F-ANN"}));
    EXPECT_EQ(mixed->wireName("F-ANN"), "PANN");
    EXPECT_EQ(mixed->wireName("ME-PBEN"), "me");
    EXPECT_EQ(mixed->friendUlids, (Keys{"PBEN", "PANN"}));
    EXPECT_EQ(mixed->withLabel, "Ben and Ann");
    // Two names are joined with "and"; from three the label shows the first name and a count, here
    // 3 - 1 = 2 others.
    EXPECT_EQ(w.build({"PANN", "PBEN", "PCAT"})->withLabel, "Ann and 2 others");
    EXPECT_EQ(w.build({"PANN"})->withLabel, "Ann");
}

TEST(BuildSplitChoice, PayersWithFriends) {
    const World w;
    SplitChoiceOptions paidByAnn;
    paidByAnn.paidByKey = "F-ANN";
    // STRANGER is not among the people of the choice, so its 100 is dropped while the two known
    // payers keep their amounts.
    paidByAnn.payers = {{"ME-PANN", 500}, {"F-ANN", 500}, {"STRANGER", 100}};
    const auto one = w.build({"PANN"}, paidByAnn);
    EXPECT_EQ(one->paidBy, "F-ANN");
    EXPECT_EQ(one->payers, (Minor{{"ME-PANN", 500}, {"F-ANN", 500}}));
    EXPECT_EQ(keysOf(one->payerPeople()), (Keys{"ME-PANN", "F-ANN"}));
    EXPECT_EQ(one->severalBlocked(), std::nullopt);

    const auto two = w.build({"PANN", "PBEN"}, paidByAnn);
    EXPECT_EQ(two->paidBy, "ME-PANN");
    EXPECT_TRUE(two->payers.empty());
    EXPECT_EQ(keysOf(two->payerPeople()), (Keys{"ME-PANN"}));
    EXPECT_EQ(two->severalBlocked(),
              std::optional<std::string>("With several friends, you are the one who paid. Use a group when others paid."));
}

// With no scope given, a household choice compares payer and funder. If they are the same person
// the cost is solo and nobody owes; if they differ the funder covers what the other paid.
TEST(BuildSplitChoice, HouseholdScopeFollowsPayerAndFunder) {
    const World w;
    struct Case {
        const char* name;
        std::string group;
        // nullopt leaves the payer to the default, which is me.
        std::optional<std::string> paidBy;
        bool solo, covers;
        std::string funder;
        std::string funderLabel;
    };
    const std::vector<Case> cases = {
        {"no funder set: I fund, I paid", "HOME", std::nullopt, true, false, "H-ME", "You cover it"},
        {"no funder set: Hana paid", "HOME", "H-HANA", false, true, "H-ME", "You cover it"},
        {"Hana funds, I paid", "FLAT", std::nullopt, false, true, "L-HANA", "Hana covers it"},
        {"Hana funds and paid", "FLAT", "L-HANA", true, false, "L-HANA", "Hana covers it"},
    };
    for (const auto& c : cases) {
        SplitChoiceOptions options;
        options.paidByKey = c.paidBy;
        // Holds both members of both households, so two known payers remain whichever group is
        // built. The empty result below therefore comes from the household rule and not from
        // filtering out unknown keys.
        options.payers = {{"H-ME", 100}, {"L-ME", 100}, {"H-HANA", 100}, {"L-HANA", 100}};
        const auto choice = w.group(c.group, options);
        ASSERT_TRUE(choice) << c.name;
        EXPECT_EQ(choice->solo(), c.solo) << c.name;
        EXPECT_EQ(choice->funderCovers(), c.covers) << c.name;
        EXPECT_TRUE(choice->householdRule()) << c.name;
        EXPECT_TRUE(choice->autoScope) << c.name;
        EXPECT_EQ(choice->funder, std::optional<std::string>(c.funder)) << c.name;
        EXPECT_EQ(choice->funderLabel(), c.funderLabel) << c.name;
        EXPECT_TRUE(choice->payers.empty()) << c.name << ": a household rule keeps no payers";
        EXPECT_FALSE(choice->several()) << c.name;
    }

    // copyWith moves between the two as the payer changes.
    const auto mine = w.group("FLAT");
    // autoScope is still on here, so changing the payer derives the scope again: L-HANA is the
    // funder, which gives solo, and going back to L-ME gives funder.
    const auto hanaPaid = mine->copyWith({.paidBy = std::string("L-HANA")});
    EXPECT_EQ(hanaPaid.scope, SplitScope::solo);
    EXPECT_EQ(hanaPaid.copyWith({.paidBy = std::string("L-ME")}).scope, SplitScope::funder);
    // A picked scope stays.
    SplitChoiceOptions picked;
    picked.scope = SplitScope::choose;
    const auto chosen = w.group("FLAT", picked);
    EXPECT_EQ(chosen->copyWith({.paidBy = std::string("L-HANA")}).scope, SplitScope::choose);
}

TEST(SplitChoiceEvaluate, OneOwnerRulesAndModes) {
    const World w;
    const auto homeMine = w.group("HOME");
    // The amount check comes first: even a household solo choice, with nothing to divide, is not
    // ok at 0 and returns no shares.
    const auto zero = homeMine->evaluate(0);
    EXPECT_FALSE(zero.ok);
    EXPECT_EQ(zero.message, std::optional<std::string>("Enter the amount first."));
    EXPECT_TRUE(zero.shares.empty());

    const auto flat = w.group("FLAT");  // Hana covers what I paid
    EXPECT_EQ(flat->evaluate(1000).shares, (Minor{{"L-HANA", 1000}}));
    EXPECT_EQ(flat->myShare(1000), 0);
    EXPECT_EQ(flat->myPaid(1000), 1000);

    SplitChoiceOptions onlyMine;
    onlyMine.scope = SplitScope::solo;
    // Solo scope overrides this payer. The choice ends up with me paying and owning the full 900,
    // and several payers are blocked with a message of its own.
    onlyMine.paidByKey = "T-ANN";
    const auto trip = w.group("TRIP", onlyMine);
    EXPECT_EQ(trip->evaluate(900).shares, (Minor{{"T-ME", 900}}));
    EXPECT_TRUE(trip->iPay());
    EXPECT_EQ(trip->severalBlocked(), std::optional<std::string>("Only mine has one payer."));

    const auto equal = w.group("TRIP");
    // With no options the trip splits equally between the three current members: 900 / 3 = 300.
    // T-OLD gets nothing.
    EXPECT_EQ(equal->evaluate(900).shares, (Minor{{"T-ME", 300}, {"T-ANN", 300}, {"T-BEN", 300}}));
    EXPECT_EQ(equal->myShare(900), 300);
}

TEST(SplitChoiceSummary, PartsForEachSituation) {
    const World w;
    SplitChoiceOptions several;
    // The payers add up to 2000 + 1000 = 3000. That is short of a 5000 total, so the summary shows
    // a problem, and it matches a 3000 total exactly.
    several.payers = {{"T-ME", 2000}, {"T-ANN", 1000}};
    const auto off = w.group("TRIP", several);
    ASSERT_TRUE(off->several());
    EXPECT_TRUE(off->payersOff(5000));
    const SplitSummaryParts parts = off->summaryParts(5000);
    EXPECT_EQ(parts.detail, "paid " + moneyAbs(3000, "USD") + " of " + moneyAbs(5000, "USD"));
    EXPECT_EQ(parts.how, "equally");
    EXPECT_TRUE(parts.problem);
    EXPECT_FALSE(off->payersOff(3000));
    // With several payers myPaid is my own entry, 2000, not the whole total.
    EXPECT_EQ(off->myPaid(3000), 2000);
    EXPECT_TRUE(off->iPay());

    const auto covers = w.group("FLAT")->summaryParts(1000);
    EXPECT_EQ(covers.how, "Hana covers it");
    EXPECT_EQ(covers.detail, std::nullopt);
    EXPECT_FALSE(covers.problem);

    // Solo in a household reads "Just list it"; in a trip the same scope is called "Only mine".
    const auto listed = w.group("HOME")->summaryParts(1000);
    EXPECT_EQ(listed.how, "Just list it");
    EXPECT_EQ(listed.detail, std::optional<std::string>("nobody owes"));

    const auto empty = w.group("TRIP")->summaryParts(0);
    EXPECT_TRUE(empty.problem);
    // The summary's text has no full stop, unlike the message that evaluate gives for a zero
    // amount.
    EXPECT_EQ(empty.detail, std::optional<std::string>("Enter the amount first"));

    EXPECT_EQ(w.group("TRIP")->payerLabel(), "You");
    SplitChoiceOptions annPaid;
    annPaid.paidByKey = "T-ANN";
    EXPECT_EQ(w.group("TRIP", annPaid)->payerLabel(), "Ann");
}

// Pins the exact JSON sent for a choice. A change in field names, in how amounts are written or in
// which fields are left out shows up here, so expected values should change only together with the
// wire format.
TEST(SplitChoiceRequest, GoldenWireForms) {
    const World w;
    using nlohmann::json;
    struct Case {
        const char* name;
        std::optional<SplitChoice> choice;
        std::int64_t total;
        json expected;
    };
    SplitChoiceOptions onlyMine;
    onlyMine.scope = SplitScope::solo;
    SplitChoiceOptions annPaid;
    annPaid.paidByKey = "F-ANN";
    SplitChoiceOptions exact;
    exact.mode = "exact";
    // Typed values are texts in major units: 10 + 5.5 = 15.50, which matches the total of 1550.
    // Ben's empty text means no share, so he is missing from the expected parts.
    exact.typed = {{"T-ME", "10"}, {"T-ANN", "5.5"}, {"T-BEN", ""}};
    // Also adds up to 1550. Ann stands before me, and paid_by is expected in that same order.
    exact.payers = {{"T-ANN", 1000}, {"T-ME", 550}};
    SplitChoiceOptions items;
    items.mode = "items";
    // Whoever is included shares what the items leave over. Wine takes 4.00 of 10.00 for Ann, so
    // the other 6.00 is mine alone, and "parts" lists just "me".
    items.included = Keys{"ME-PANN"};
    items.items = {SplitItemShare{4.0, {"F-ANN"}, std::string("IT1"), std::string("Wine")}};
    // Two rules are easy to miss in these rows. "account" is absent when the friend paid, although
    // "ACC" is passed in for that case too. The HOME choice has solo scope but goes out with mode
    // "funder", while solo in the trip goes out as "solo".
    const std::vector<Case> cases = {
        {"only mine in a trip", w.group("TRIP", onlyMine), 1200,
         json::parse(R"({"v":3,"ulid":"S1","amount":"12.00","occurred_on":"2026-03-14","note":"Lunch",
           "category":"CAT","account":"ACC","with":{"group":"TRIP"},"split":{"mode":"solo"},"paid_by":"me"})")},
        {"household just list it by the funder", w.group("HOME"), 1200,
         json::parse(R"({"v":3,"ulid":"S1","amount":"12.00","occurred_on":"2026-03-14","note":"Lunch",
           "category":"CAT","account":"ACC","with":{"group":"HOME"},"split":{"mode":"funder"},"paid_by":"me"})")},
        {"friend paid", w.build({"PANN"}, annPaid), 1200,
         json::parse(R"({"v":3,"ulid":"S1","amount":"12.00","occurred_on":"2026-03-14","note":"Lunch",
           "category":"CAT","with":{"friends":["PANN"]},
           "split":{"mode":"equal","parts":[{"who":"me"},{"who":"PANN"}]},"paid_by":"PANN"})")},
        {"exact with two payers", w.group("TRIP", exact), 1550,
         json::parse(R"({"v":3,"ulid":"S1","amount":"15.50","occurred_on":"2026-03-14","note":"Lunch",
           "category":"CAT","account":"ACC","with":{"group":"TRIP"},
           "split":{"mode":"exact","parts":[{"who":"me","value":10.0},{"who":"T-ANN","value":5.5}]},
           "paid_by":[{"who":"T-ANN","amount":"10.00"},{"who":"me","amount":"5.50"}]})")},
        {"by item names people by wire name", w.build({"PANN"}, items), 1000,
         json::parse(R"({"v":3,"ulid":"S1","amount":"10.00","occurred_on":"2026-03-14","note":"Lunch",
           "category":"CAT","account":"ACC","with":{"friends":["PANN"]},
           "split":{"mode":"items","parts":[{"who":"me"}],
                    "items":[{"amount":"4.00","who":["PANN"],"item":"IT1","name":"Wine"}]},
           "paid_by":"me"})")},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.choice) << c.name;
        const SplitRequest request = c.choice->request("ACC", c.total, "CAT", "Lunch", march14(), std::nullopt);
        // Both sides are parsed JSON, so key order and spacing do not matter. Going through dump
        // checks the text that would be sent, not just the object in memory.
        EXPECT_EQ(json::parse(request.toJson("S1").dump()), c.expected) << c.name << "\n" << request.toJson("S1").dump();
    }
}

TEST(ChoiceFromRecord, RebuildsWhatWasSaved) {
    const World w;
    SplitRecord household;
    household.groupUlid = "FLAT";
    household.mode = "equal";
    // Saved people carry wire names. Both shares are 500, yet the record is read as covered by the
    // funder, because the scope follows the flag and not the amounts.
    household.people = {{500, true, "Me", "me"}, {500, false, "Hana", "L-HANA"}};
    const auto funder = choiceFromRecord(household, w.friends, w.groups);
    ASSERT_TRUE(funder);
    EXPECT_EQ(funder->scope, SplitScope::funder) << "no funder-covers flag counts as covered";
    EXPECT_FALSE(funder->autoScope);
    // Only an explicit false brings back the choose scope; an unset flag does not.
    household.funderCovers = false;
    EXPECT_EQ(choiceFromRecord(household, w.friends, w.groups)->scope, SplitScope::choose);

    SplitRecord exact;
    exact.groupUlid = "TRIP";
    exact.mode = "exact";
    exact.paidBy = "T-ANN";
    // Saved inputs come back as typed texts under member keys: "me" becomes T-ME, and 50.0 is
    // written "50" without trailing zeros. STRANGER is no member of the trip and is dropped.
    exact.input = {{"me", 50.0}, {"T-ANN", 33.5}, {"STRANGER", 1.0}};
    exact.people = {{5000, true, "Me", "me"}, {3350, false, "Ann", "T-ANN"}, {0, false, "Ben", "T-BEN"}};
    exact.payers = {{5000, "Me", "me"}, {3350, "Ann", "T-ANN"}};
    const auto back = choiceFromRecord(exact, w.friends, w.groups);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->typed, (OrderedMap<std::string, std::string>{{"T-ME", "50"}, {"T-ANN", "33.5"}}));
    // Included people follow the saved inputs. Ben has a zero share and no input, so he stays out.
    EXPECT_EQ(back->included, (Keys{"T-ME", "T-ANN"}));
    EXPECT_EQ(back->paidBy, "T-ANN");
    EXPECT_EQ(back->payers, (Minor{{"T-ME", 5000}, {"T-ANN", 3350}}));
    EXPECT_EQ(back->mode, "exact");

    SplitRecord friendItems;
    friendItems.friends = {"PANN"};
    friendItems.mode = "items";
    friendItems.paidBy = "PANN";
    // For a friend record the wire names are pair ulids, so PANN must turn into F-ANN and "me"
    // into ME-PANN. GHOST matches nobody and is removed from the item, while the item itself
    // stays.
    friendItems.items = ItemsSplit{{"me"}, {SplitItemShare{4.0, {"PANN", "GHOST"}, std::nullopt, std::string("Wine")}}};
    const auto items = choiceFromRecord(friendItems, w.friends, w.groups);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->paidBy, "F-ANN");
    EXPECT_EQ(items->included, (Keys{"ME-PANN"}));
    ASSERT_EQ(items->items.size(), 1u);
    EXPECT_EQ(items->items[0].people, (Keys{"F-ANN"}));

    // The record names a group that is not in the lists, so there is nothing to rebuild and the
    // result is empty.
    SplitRecord gone;
    gone.groupUlid = "GONE";
    EXPECT_FALSE(choiceFromRecord(gone, w.friends, w.groups));
}

TEST(SplitItemDraftsTest, MatchesSavedItems) {
    // The fallback: a form item that matches no saved item is assigned to these people.
    const Keys everyone{"A", "B"};
    auto saved = [](std::optional<std::string> item, std::optional<std::string> name, double amount, Keys people) {
        return SplitItemShare{amount, std::move(people), std::move(item), std::move(name)};
    };
    auto peopleOf = [](const std::vector<SplitItemDraft>& drafts) {
        std::vector<Keys> out;
        for (const auto& d : drafts) out.push_back(d.people);
        return out;
    };
    struct Case {
        const char* name;
        std::vector<SplitFormItem> form;
        std::vector<SplitItemShare> saved;
        std::vector<Keys> people;
    };
    // Form amounts are minor units and saved amounts are major, so 300 matches a saved 3. The rows
    // follow the order of matching: ulid, then name with amount, then name alone, then position.
    // In the first row the ulid wins even though the other saved item agrees in both name and
    // amount. Position counts only when both lists are equally long: three against three matches,
    // three against two falls back to everyone.
    const std::vector<Case> cases = {
        {"by ulid ignoring case", {{300, std::string("it1"), "Bread"}},
         {saved("X", "Bread", 3, {"A"}), saved("IT1", "Other", 9, {"B"})}, {{"B"}}},
        {"by name and amount before name alone", {{300, std::nullopt, "Bread"}},
         {saved(std::nullopt, "Bread", 4, {"A"}), saved(std::nullopt, "Bread", 3, {"B"})}, {{"B"}}},
        {"by name alone", {{300, std::nullopt, "Bread"}}, {saved(std::nullopt, "Bread", 4, {"A"})}, {{"A"}}},
        {"by position when the counts agree",
         {{100, std::nullopt, "x"}, {200, std::nullopt, "y"}, {300, std::nullopt, "z"}},
         {saved(std::nullopt, "p", 9, {"A"}), saved(std::nullopt, "q", 9, {"B"}), saved(std::nullopt, "r", 9, {"A", "B"})},
         {{"A"}, {"B"}, {"A", "B"}}},
        {"no position match with fewer saved",
         {{100, std::nullopt, "x"}, {200, std::nullopt, "y"}, {300, std::nullopt, "z"}},
         {saved(std::nullopt, "p", 9, {"A"}), saved(std::nullopt, "q", 9, {"B"})}, {everyone, everyone, everyone}},
    };
    for (const auto& c : cases) EXPECT_EQ(peopleOf(splitItemDrafts(c.form, c.saved, everyone)), c.people) << c.name;

    // With no form items the saved ones are dropped, unless the last argument asks to keep them. A
    // kept item is converted for the form: 2.5 becomes 250 and the missing name becomes an empty
    // string.
    const std::vector<SplitItemShare> kept = {saved("IT1", std::nullopt, 2.5, {"A"})};
    EXPECT_TRUE(splitItemDrafts({}, kept, everyone).empty());
    const auto drafts = splitItemDrafts({}, kept, everyone, true);
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0], (SplitItemDraft{std::string("IT1"), "", 250, {"A"}}));
}
