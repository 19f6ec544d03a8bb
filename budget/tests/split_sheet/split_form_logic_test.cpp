// The transaction form's split rules without a screen: the footer under the split
// section, the form items a split sees, the item refresh before a save and when the payer
// can be tapped.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "budget/core/formatting.h"
#include "budget/features/transaction/transaction_form.h"
#include "budget/tests/shared/shared_fixtures.h"

namespace {

using budget::SplitChoice;
using budget::SplitChoiceOptions;
using budget::SplitScope;
using namespace budget::testing;

// A household I fund, one Hana funds, a trip with Ann, and Ann as a friend.
struct FooterWorld {
    // The constructor fills this first because friends is built from it. Both lists then go into
    // every buildSplitChoice call below, so a choice can only name people and groups put here.
    // Member ids differ per group: Ann is F-ANN in the pair and T-ANN in the trip, and a payer key
    // has to come from the group being split.
    std::vector<budget::SharedGroupBundle> groups;
    std::vector<budget::FriendView> friends;

    FooterWorld() {
        groups.push_back(groupBundle("PANN", "pair", "ME-P", {memberRow("ME-P", "Me"), memberRow("F-ANN", "Ann")}, "EUR", ""));
        groups.push_back(
            groupBundle("HOME", "household", "H-ME", {memberRow("H-ME", "Me"), memberRow("H-HANA", "Hana")}, "EUR", "Home"));
        // Starts out like HOME, then gets Hana's member as its funder. The funder has to be set
        // before push_back, which stores a copy; a later change to flat would not reach groups.
        budget::SharedGroupBundle flat =
            groupBundle("FLAT", "household", "L-ME", {memberRow("L-ME", "Me"), memberRow("L-HANA", "Hana")}, "EUR", "Flat");
        flat.group.funderMemberUlid = "L-HANA";
        groups.push_back(flat);
        groups.push_back(
            groupBundle("TRIP", "trip", "T-ME", {memberRow("T-ME", "Me"), memberRow("T-ANN", "Ann")}, "EUR", "Rome"));
        friends = budget::buildFriends(groups);
    }
    // Overwrites any groupUlid already in options, then dereferences the result without a check,
    // so the ulid must be one the constructor pushed.
    SplitChoice group(std::string ulid, SplitChoiceOptions options = {}) const {
        options.groupUlid = std::move(ulid);
        return *budget::buildSplitChoice({}, friends, groups, std::move(options));
    }
    // Goes through the friend list instead of a group: the key is the pair group's ulid, PANN, not
    // Ann's member id.
    SplitChoice ann(SplitChoiceOptions options = {}) const {
        return *budget::buildSplitChoice({"PANN"}, friends, groups, std::move(options));
    }
};

TEST(SplitFormLogic, TheFooterSaysWhatTheSplitMeansForTheLedger) {
    const FooterWorld world;
    SplitChoiceOptions hanaListsIt;
    hanaListsIt.paidByKey = "L-HANA";
    hanaListsIt.scope = SplitScope::solo;
    SplitChoiceOptions twoPaid;
    twoPaid.payers.insertOrAssign("T-ME", 2000);
    twoPaid.payers.insertOrAssign("T-ANN", 1000);
    SplitChoiceOptions annPaid;
    annPaid.paidByKey = "F-ANN";
    SplitChoiceOptions onlyMine;
    onlyMine.scope = SplitScope::solo;

    struct Case {
        const char* name;
        std::optional<std::string> note;
        std::optional<SplitChoice> split;
        std::optional<std::string> footer;
    };
    const std::vector<Case> cases{
        {"the load's note wins", std::string("Editing a split needs a connection."), world.ann(),
         "Editing a split needs a connection."},
        {"not split", std::nullopt, std::nullopt, std::nullopt},
        {"my household, I paid", std::nullopt, world.group("HOME"),
         "Listed in Home for everyone to see. The full amount is your spending; nobody owes anything."},
        {"Hana's household, Hana paid", std::nullopt, world.group("FLAT", hanaListsIt),
         "Listed in Flat. Nobody owes anything, so nothing goes in your ledger."},
        {"a trip I only list", std::nullopt, world.group("TRIP", onlyMine),
         "Listed in Rome for everyone to see. The full amount is your spending; nobody owes anything."},
        {"two payers", std::nullopt, world.group("TRIP", twoPaid),
         "You paid " + budget::moneyAbs(2000, "EUR") + " from your folio; your share " + budget::moneyAbs(1500, "EUR") +
             " is your spending. The difference sits in Shared balances until you settle up."},
        {"Hana funds what I paid", std::nullopt, world.group("FLAT"), std::nullopt},
        {"I paid for Ann", std::nullopt, world.ann(),
         "Your share counts as spending; what the others owe you goes to Shared balances."},
        {"Ann paid", std::nullopt, world.ann(annPaid),
         "Nothing leaves your folios until you settle up. Your share is recorded from Shared balances."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(budget::splitFooter(c.note, c.split, 3000), c.footer);
    }
}

TEST(SplitFormLogic, FormItemsAreTheParsedDraftsAndARefreshKeepsEachItemsPeople) {
    // Only two of the four drafts survive. Bread has no amount and the text for Olives is not a
    // number, so both drop out, while the last draft stays because it has an amount even without a
    // name.
    const std::vector<budget::ItemDraftText> drafts{
        {"01HITEMWINE000000000000000", "  Wine ", "12.50"},
        {"", "Bread", ""},
        {"", "Olives", "abc"},
        {"", "", "4"},
    };
    const auto items = budget::splitFormItems(drafts);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].amountMinor, 1250);
    // An empty draft id turns into no id at all, as the second item shows, and the spaces around
    // the name are trimmed.
    EXPECT_EQ(items[0].item, std::optional<std::string>("01HITEMWINE000000000000000"));
    EXPECT_EQ(items[0].name, "Wine");
    EXPECT_EQ(items[1].amountMinor, 400);
    EXPECT_EQ(items[1].item, std::nullopt);
    EXPECT_EQ(items[1].name, "");

    const FooterWorld world;
    SplitChoiceOptions byItem;
    byItem.mode = "items";
    // The old amount of 9.0 and the single person are chosen to differ from the form's 12.50 and
    // from the default of everyone, so the refresh shows which side each value came from. Id and
    // name both match the form's wine, so this test does not tell which of them pairs the items.
    byItem.items = {budget::SplitItemShare{9.0, {"T-ME"}, std::string("01HITEMWINE000000000000000"), std::string("Wine")}};
    const SplitChoice split = world.group("TRIP", byItem);
    EXPECT_TRUE(budget::splitItemsFollowForm(split));
    const SplitChoice refreshed = budget::refreshSplitItems(split, items);
    ASSERT_EQ(refreshed.items.size(), 2u);
    // The wine keeps its one person and takes the new amount; the new item goes to everyone.
    EXPECT_EQ(refreshed.items[0].amount, 12.5);
    EXPECT_EQ(refreshed.items[0].people, (std::vector<std::string>{"T-ME"}));
    EXPECT_EQ(refreshed.items[0].name, std::optional<std::string>("Wine"));
    EXPECT_EQ(refreshed.items[1].amount, 4.0);
    EXPECT_EQ(refreshed.items[1].people, (std::vector<std::string>{"T-ME", "T-ANN"}));
    // The form item carries an empty name, but the refreshed share carries none.
    EXPECT_EQ(refreshed.items[1].name, std::nullopt);
}

TEST(SplitFormLogic, ThePayerIsTappableWithTwoPeopleWhoCouldPayWhileNotSaving) {
    const FooterWorld world;
    SplitChoiceOptions onlyMine;
    onlyMine.scope = SplitScope::solo;
    EXPECT_TRUE(budget::splitPayerTappable(world.ann(), false));
    EXPECT_FALSE(budget::splitPayerTappable(world.ann(), true));
    // The trip has two members, yet with solo scope there is no choice of payer; the number of
    // people in the group alone does not decide it.
    EXPECT_FALSE(budget::splitPayerTappable(world.group("TRIP", onlyMine), false));
    EXPECT_TRUE(budget::splitPayerTappable(world.group("HOME"), false));
}

}  // namespace
