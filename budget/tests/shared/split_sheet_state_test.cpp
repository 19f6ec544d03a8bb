/*
 * Checks the state behind the split sheet, the split editor and the payer sheet, without any
 * widgets. Picks go into SplitSheetState, which builds a choice from the current groups and
 * friends and answers from it what to list, what to warn about and whether Done is allowed. The
 * editor state reads a how-controller and reports solo and funder picks through callbacks. The
 * payer sheet turns typed amounts into either one payer or several. Total and payer amounts are
 * minor units, while typed texts are in major units.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "budget/core/formatting.h"
#include "budget/features/shared/friends.h"
#include "budget/features/shared/split_editor_state.h"
#include "budget/features/shared/split_sheet_state.h"
#include "budget/tests/shared/shared_fixtures.h"

using namespace budget;
using namespace budget::testing;
using Keys = std::vector<std::string>;
using Minor = OrderedMap<std::string, int64_t>;

namespace {

// Source lists for the sheet under test. The sheet reads them through callbacks that point back to
// this object, so it must outlive the sheets it makes. Tests may edit groups, but an open sheet
// notices that only after sourcesChanged.
struct Lists {
    std::vector<SharedGroupBundle> groups;

    // The order matters, because tests address rows by index. Dan is pending and pairs are listed
    // as friends, so the rows are me, Ann, Ben, then FLAT at 3, HOME at 4, TRIP at 5, SOLO at 6
    // and USD at 7.
    Lists() {
        groups.push_back(groupBundle("PANN", "pair", "ME-A", {memberRow("ME-A", "Me"), memberRow("F-ANN", "Ann")}, "EUR", "Ann"));
        groups.push_back(groupBundle("PBEN", "pair", "ME-B", {memberRow("ME-B", "Me"), memberRow("F-BEN", "Ben")}, "EUR", "Ben"));
        groups.push_back(groupBundle("PDAN", "pair", "ME-D",
                                     {memberRow("ME-D", "Me"), memberRow("F-DAN", "Dan", "invited")}, "EUR", "Dan"));
        SharedGroupBundle flat = groupBundle("FLAT", "household", "L-ME",
                                             {memberRow("L-ME", "Me"), memberRow("L-HANA", "Hana")}, "EUR", "Flat");
        // Hana funds FLAT, while HOME is left without a funder and so counts as funded by me. The
        // two give opposite default scopes.
        flat.group.funderMemberUlid = "L-HANA";
        groups.push_back(flat);
        groups.push_back(groupBundle("HOME", "household", "H-ME", {memberRow("H-ME", "Me"), memberRow("H-HANA", "Hana")},
                                     "EUR", "Home"));
        SharedGroupBundle trip = groupBundle("TRIP", "trip", "T-ME",
                                             {memberRow("T-ME", "Me"), memberRow("T-ANN", "Ann"), memberRow("T-BEN", "Ben")},
                                             "EUR", "Rome");
        trip.group.icon = "🍕";
        groups.push_back(trip);
        groups.push_back(groupBundle("SOLO", "other", "S-ME", {memberRow("S-ME", "Me")}, "EUR", "Just me"));
        // The only group whose currency differs from the sheet's EUR ledger. USD is its ulid as
        // well as its currency.
        groups.push_back(groupBundle("USD", "trip", "U-ME", {memberRow("U-ME", "Me"), memberRow("U-X", "Xi")}, "USD", "NYC"));
    }

    // The defaults stand for a new split of 30.00 in a EUR ledger, with no items. keepSaved makes
    // the sheet hold on to saved items even when the form has none.
    SplitSheetState sheet(std::optional<SplitChoice> initial = std::nullopt, int64_t total = 3000,
                          std::vector<SplitFormItem> items = {}, bool keepSaved = false) {
        // Both callbacks read groups when they are called, not when the sheet is made, and the
        // friends are derived afresh from the same list, so the two cannot drift apart.
        return SplitSheetState(std::move(initial), std::move(items), keepSaved, "EUR", total,
                               [this] { return groups; }, [this] { return buildFriends(groups); });
    }
};

// Marks a selected row with a trailing "*", so one comparison covers order, presence and
// selection.
Keys keysOf(const std::vector<SplitWithRow>& rows) {
    Keys out;
    for (const auto& r : rows) out.push_back(r.key + (r.selected ? "*" : ""));
    return out;
}

}  // namespace

TEST(SplitSheetStateTest, WithRowsAndPicks) {
    Lists lists;
    SplitSheetState sheet = lists.sheet();
    EXPECT_EQ(keysOf(sheet.withRows()),
              (Keys{"split-with-me*", "split-friend-PANN", "split-friend-PBEN", "split-group-FLAT", "split-group-HOME",
                    "split-group-TRIP", "split-group-SOLO", "split-group-USD"}))
        << "pending friends and pair groups are not listed";
    const auto rows = sheet.withRows();
    EXPECT_EQ(rows[3].icon, "🏠");
    EXPECT_EQ(rows[3].subtitle, "Household budget");
    EXPECT_EQ(rows[5].icon, "🍕");
    EXPECT_EQ(rows[5].subtitle, "3 people");
    EXPECT_EQ(rows[6].icon, "✈️");
    // A group with me alone gets its own wording instead of a count.
    EXPECT_EQ(rows[6].subtitle, "Just you so far");

    sheet.pickGroup("TRIP");
    EXPECT_EQ(sheet.choice()->groupUlid, std::optional<std::string>("TRIP"));
    sheet.pickFriend("PANN");
    sheet.pickFriend("PBEN");
    EXPECT_FALSE(sheet.choice()->groupUlid) << "a friend drops the group";
    EXPECT_EQ(sheet.choice()->friendUlids, (Keys{"PANN", "PBEN"}));
    ASSERT_TRUE(sheet.friendsNote());
    // A second tap takes Ann out again and leaves Ben.
    sheet.pickFriend("PANN");
    EXPECT_EQ(sheet.choice()->friendUlids, (Keys{"PBEN"}));
    sheet.pickGroup("HOME");
    EXPECT_TRUE(sheet.choice()->friendUlids.empty()) << "a group drops every friend";
    sheet.pickGroup("HOME");
    EXPECT_FALSE(sheet.choice()) << "tapping the selected group again deselects it";
    // Without a choice the "me" row is the selected one, so the list shows a selection even after
    // the group is tapped off.
    EXPECT_TRUE(sheet.withRows()[0].selected);
    sheet.pickGroup("TRIP");
    sheet.pickNotSplit();
    EXPECT_FALSE(sheet.choice());
    // Not splitting is a complete answer, so Done stays enabled without a choice.
    EXPECT_TRUE(sheet.doneEnabled());
}

TEST(SplitSheetStateTest, NoFriendsOrGroups) {
    Lists lists;
    // Must happen before the sheet is made or sourcesChanged called, otherwise the old lists could
    // still be in use. With nothing to pick, a placeholder row follows "me".
    lists.groups.clear();
    SplitSheetState sheet = lists.sheet();
    EXPECT_EQ(keysOf(sheet.withRows()), (Keys{"split-with-me*", "split-with-empty"}));
    EXPECT_EQ(sheet.withRows()[1].title, "No friends or groups yet");
    EXPECT_TRUE(sheet.doneEnabled());
    EXPECT_FALSE(sheet.choice());
}

// The scope of a household follows payer and funder until the user picks one. A pick switches
// autoScope off, and it lasts only as long as the same group stays selected.
TEST(SplitSheetStateTest, HouseholdScopeUntilPicked) {
    Lists lists;
    SplitSheetState sheet = lists.sheet();
    sheet.pickGroup("HOME");  // I fund it
    EXPECT_TRUE(sheet.choice()->solo());
    EXPECT_EQ(sheet.soloLabel(), std::optional<std::string>("Just list it"));
    EXPECT_EQ(sheet.funderLabel(), std::nullopt) << "no funder option when the payer funds it";
    sheet.pickGroup("FLAT");  // Hana funds it
    EXPECT_TRUE(sheet.choice()->funderCovers());
    EXPECT_EQ(sheet.funderLabel(), std::optional<std::string>("Hana covers it"));
    EXPECT_TRUE(sheet.choice()->autoScope);
    // Turning the funder option off does not fall back to solo; it opens the normal split by
    // people.
    sheet.setFunder(false);
    EXPECT_EQ(sheet.choice()->scope, SplitScope::choose);
    EXPECT_FALSE(sheet.choice()->autoScope);
    sheet.setSolo(true);
    EXPECT_TRUE(sheet.choice()->solo());
    // Changing whom to split with drops the scope pick.
    sheet.pickGroup("TRIP");
    sheet.pickGroup("FLAT");
    EXPECT_TRUE(sheet.choice()->funderCovers());
}

TEST(SplitSheetStateTest, OnlyMineMakesMeThePayer) {
    Lists lists;
    SplitSheetState sheet = lists.sheet();
    sheet.pickGroup("TRIP");
    // An empty payer map with a key means a single payer. Ann having paid brings up the owe hint.
    sheet.setPayers({}, std::string("T-ANN"));
    EXPECT_EQ(sheet.choice()->paidBy, "T-ANN");
    EXPECT_TRUE(sheet.oweHint());
    EXPECT_TRUE(sheet.payerTappable());
    // Something that is only mine has to be paid by me, so this moves the payer from T-ANN to
    // T-ME, removes the hint and locks the payer row.
    sheet.setSolo(true);
    EXPECT_EQ(sheet.choice()->paidBy, "T-ME");
    EXPECT_FALSE(sheet.oweHint());
    EXPECT_FALSE(sheet.payerTappable());
    EXPECT_EQ(sheet.soloLabel(), std::optional<std::string>("Only mine"));
}

TEST(SplitSheetStateTest, DoneNeedsAValidSplitInTheLedgerCurrency) {
    Lists lists;
    struct Case {
        const char* name;
        int64_t total;
        std::string group;
        Minor payers;
        bool done;
        // These two say which note should explain a disabled Done. A zero total sets neither,
        // because the total line already asks for the amount.
        bool currencyNote, payersNote;
    };
    // Against a total of 3000, payers of 1000 + 1000 fall 1000 short and block Done, while 1000 +
    // 2000 fit exactly. The USD group blocks on currency alone, although its amount is fine.
    const std::vector<Case> cases = {
        {"valid", 3000, "TRIP", {}, true, false, false},
        {"zero total", 0, "TRIP", {}, false, false, false},
        {"other currency", 3000, "USD", {}, false, true, false},
        {"payers short", 3000, "TRIP", {{"T-ME", 1000}, {"T-ANN", 1000}}, false, false, true},
        {"payers add up", 3000, "TRIP", {{"T-ME", 1000}, {"T-ANN", 2000}}, true, false, false},
    };
    for (const auto& c : cases) {
        SplitSheetState sheet = lists.sheet(std::nullopt, c.total);
        sheet.pickGroup(c.group);
        // An empty map is skipped so that these rows keep the default payer instead of passing
        // through setPayers.
        if (!c.payers.empty()) sheet.setPayers(c.payers, std::nullopt);
        EXPECT_EQ(sheet.doneEnabled(), c.done) << c.name;
        EXPECT_EQ(sheet.currencyNote().has_value(), c.currencyNote) << c.name;
        EXPECT_EQ(sheet.payersNote().has_value(), c.payersNote) << c.name;
    }
    SplitSheetState usd = lists.sheet();
    usd.pickGroup("USD");
    EXPECT_EQ(usd.currencyNote(),
              std::optional<std::string>("This uses USD, and your ledger uses EUR. Add it from the Shared tab instead."));
    SplitSheetState shortPaid = lists.sheet();
    shortPaid.pickGroup("TRIP");
    shortPaid.setPayers({{"T-ME", 1000}, {"T-ANN", 1000}}, std::nullopt);
    // Both paid 1000, so the key decides: "T-ANN" sorts before "T-ME".
    EXPECT_EQ(shortPaid.choice()->paidBy, "T-ANN") << "the largest payer, ties to the smaller key";
    EXPECT_EQ(shortPaid.payersNote(), "What everyone paid must add up to " + moneyAbs(3000, "EUR") +
                                          ". Click who paid to fix it.");
    // At zero the line asks for an amount rather than showing a total of nothing.
    EXPECT_EQ(lists.sheet(std::nullopt, 0).totalLine(), "Enter the amount first.");
    EXPECT_EQ(lists.sheet(std::nullopt, 3000).totalLine(), moneyAbs(3000, "EUR") + " in total");
}

TEST(SplitSheetStateTest, OpensFromTheCurrentSplit) {
    Lists lists;
    const auto friends = buildFriends(lists.groups);
    SplitChoiceOptions items;
    items.groupUlid = "TRIP";
    items.mode = "items";
    // The saved item belongs to Ann alone, which makes it possible to tell a kept assignment from
    // a fresh one to everybody.
    items.items = {SplitItemShare{5.0, {"T-ANN"}, std::nullopt, std::string("Wine")}};
    const auto byItem = buildSplitChoice({}, friends, lists.groups, items);

    // The sheet opens with no form items and keepSaved off, so mode "items" has nothing to work
    // on. It falls back to "equal" and the note tells the user why the split changed.
    SplitSheetState gone = lists.sheet(byItem);
    EXPECT_EQ(gone.how().mode(), "equal");
    EXPECT_EQ(gone.itemsGoneNote(), std::optional<std::string>("No items any more, so it's split equally."));

    // The same choice with keepSaved on keeps both the mode and Ann's assignment, and no note is
    // needed.
    SplitSheetState kept = lists.sheet(byItem, 3000, {}, true);
    EXPECT_EQ(kept.how().mode(), "items");
    EXPECT_FALSE(kept.itemsGoneNote());
    ASSERT_EQ(kept.how().items().size(), 1u);
    EXPECT_EQ(kept.how().items()[0].people, (Keys{"T-ANN"}));

    SplitChoiceOptions exact;
    exact.groupUlid = "TRIP";
    exact.mode = "exact";
    // The texts are major units: 10 + 20 = 30.00, which equals the total of 3000, so Done is
    // enabled as soon as the sheet opens.
    exact.typed = {{"T-ME", "10"}, {"T-ANN", "20"}};
    exact.included = Keys{"T-ME", "T-ANN"};
    SplitSheetState typed = lists.sheet(buildSplitChoice({}, friends, lists.groups, exact));
    EXPECT_EQ(typed.how().typed("T-ANN")->text(), "20");
    EXPECT_TRUE(typed.doneEnabled());
    // Changing whom to split with keeps the mode and the typed texts, but not the payer.
    typed.pickGroup("FLAT");
    typed.pickGroup("TRIP");
    EXPECT_EQ(typed.how().mode(), "exact");
    EXPECT_EQ(typed.how().typed("T-ANN")->text(), "20");
    // Included people are not remembered the way texts are. Ben was left out on opening, and
    // picking the trip again includes all three members.
    EXPECT_EQ(typed.how().included(), (Keys{"T-ME", "T-ANN", "T-BEN"}));
}

// Item assignments follow whom we split with. A new pick gives both items to everyone in the
// choice, and picking no split empties them, so no item keeps a key from an earlier choice.
TEST(SplitSheetStateTest, PickingPeopleReassignsItems) {
    Lists lists;
    SplitSheetState sheet = lists.sheet(std::nullopt, 3000, {{1000, std::nullopt, "Wine"}, {500, std::nullopt, "Bread"}});
    sheet.pickFriend("PANN");
    for (const auto& item : sheet.how().items()) EXPECT_EQ(item.people, (Keys{"ME-A", "F-ANN"}));
    sheet.pickNotSplit();
    for (const auto& item : sheet.how().items()) EXPECT_TRUE(item.people.empty());
}

// Reads answer from what the last change built; only a change or new lists build again.
TEST(SplitSheetStateTest, ReadsDoNotTakeTheListsAgain) {
    Lists lists;
    int groupReads = 0;
    int friendReads = 0;
    // Made by hand instead of through Lists::sheet, because the callbacks have to count how often
    // the lists are fetched.
    SplitSheetState sheet(std::nullopt, {}, false, "EUR", 3000,
                          [&] { ++groupReads; return lists.groups; },
                          [&] { ++friendReads; return buildFriends(lists.groups); });
    // Goes through the getters three times, so one that fetched the lists again would push the
    // counters up at once.
    const auto readAll = [&] {
        for (int i = 0; i < 3; ++i) {
            (void)sheet.withRows();
            (void)sheet.choice();
            (void)sheet.doneEnabled();
            (void)sheet.currencyNote();
            (void)sheet.payersNote();
            (void)sheet.friendsNote();
            (void)sheet.oweHint();
            (void)sheet.itemsGoneNote();
            (void)sheet.soloLabel();
            (void)sheet.funderLabel();
            (void)sheet.payerTappable();
        }
    };
    readAll();
    sheet.pickGroup("TRIP");
    // This change goes through the how-controller and not through the sheet, yet the built choice
    // must follow it. The counters below show that rebuilding reuses the lists already fetched.
    sheet.how().setMode("exact");
    readAll();
    EXPECT_EQ(groupReads, 1);
    EXPECT_EQ(friendReads, 1);
    // What was built follows each change.
    EXPECT_EQ(sheet.choice()->mode, "exact");
    EXPECT_FALSE(sheet.doneEnabled()) << "nothing typed yet";
    // 30 for me alone covers the whole 3000. The empty fields of the others do not stop Done in
    // exact mode.
    sheet.how().typed("T-ME")->setText("30");
    EXPECT_TRUE(sheet.doneEnabled());
    sheet.setPayers({}, std::string("T-ANN"));
    EXPECT_EQ(sheet.choice()->paidBy, "T-ANN");
    EXPECT_TRUE(sheet.withRows()[5].selected);

    // New lists are read once, at the next read.
    lists.groups.pop_back();
    // Only marks the lists as outdated: the counter stays at 1 right after it, and the next read
    // does the fetching.
    sheet.sourcesChanged();
    EXPECT_EQ(groupReads, 1);
    // USD was the last group and is gone: me, two friends and four groups make 7 rows.
    EXPECT_EQ(sheet.withRows().size(), 7u);
    readAll();
    EXPECT_EQ(groupReads, 2);
    EXPECT_EQ(friendReads, 2);
}

// ---- the split editor's decisions

namespace {

// Records the editor's callbacks in the order they arrive. The lambdas hold a pointer to the
// probe, so it has to outlive the editor state that uses its inputs.
struct EditorProbe {
    std::vector<std::string> calls;
    SplitEditorInputs inputs(bool household, std::optional<std::string> solo, bool soloOn,
                             std::optional<std::string> funder = std::nullopt, bool funderOn = false) {
        SplitEditorInputs in;
        in.household = household;
        in.soloLabel = std::move(solo);
        in.soloSelected = soloOn;
        in.funderLabel = std::move(funder);
        in.funderSelected = funderOn;
        // Only notes the call and leaves soloSelected as it was, so the editor goes on seeing the
        // selection it was made with.
        in.onSolo = [this](bool on) { calls.push_back(on ? "solo on" : "solo off"); };
        in.onFunder = [this](bool on) { calls.push_back(on ? "funder on" : "funder off"); };
        return in;
    }
};

std::vector<std::string> segmentValues(const SplitEditorState& state) {
    std::vector<std::string> out;
    for (const auto& s : state.segments()) out.push_back(s.value);
    return out;
}

}  // namespace

// Which ways of splitting sit in the bar and which under More depends on the kind of group, on the
// solo and funder options and on whether there are items. The rows change these together and check
// bar, selection, label and More list at once.
TEST(SplitEditorStateTest, SegmentsAndMoreForEachSituation) {
    struct Case {
        const char* name;
        bool household;
        std::optional<std::string> solo;
        bool soloOn;
        std::optional<std::string> funder;
        bool funderOn;
        std::string mode;
        bool hasItems;
        std::vector<std::string> values;
        std::string selected;
        std::string moreLabel;
        std::vector<std::string> moreKeys;
        bool people;
    };
    // A household puts solo in the bar and moves percent under More. Elsewhere percent is in the
    // bar, and solo, if offered, is under More.
    const std::vector<std::string> home = {"solo", "equal", "exact", "shares", "more"};
    const std::vector<std::string> away = {"equal", "exact", "percent", "shares", "more"};
    // More takes the name of whatever is active inside it, such as "Adjust" or "Hana covers it",
    // and otherwise reads "More". An active solo or funder option wins over the mode: the trip row
    // has mode "equal", yet More is selected, and the list of people is hidden. The items row
    // appears only in the first case, the one with an item.
    const std::vector<Case> cases = {
        {"household adjust", true, "Just list it", false, "Hana covers it", false, "adjust", true, home, "more", "Adjust",
         {"split-more-percent", "split-more-adjust", "split-more-items", "split-more-funder"}, true},
        {"household just list it", true, "Just list it", true, std::nullopt, false, "equal", false, home, "solo", "More",
         {"split-more-percent", "split-more-adjust"}, false},
        {"household funder covers", true, "Just list it", false, "Hana covers it", true, "equal", false, home, "more",
         "Hana covers it", {"split-more-percent", "split-more-adjust", "split-more-funder"}, false},
        {"trip only mine", false, "Only mine", true, std::nullopt, false, "equal", false, away, "more", "Only mine",
         {"split-more-adjust", "split-more-solo"}, false},
        {"friends exact", false, std::nullopt, false, std::nullopt, false, "exact", false, away, "exact", "More",
         {"split-more-adjust"}, true},
    };
    for (const auto& c : cases) {
        SplitHowController how({"A", "B"}, c.mode);
        if (c.hasItems) how.setItems({{std::nullopt, "Wine", 500, {"A"}}});
        EditorProbe probe;
        SplitEditorState state(how, probe.inputs(c.household, c.solo, c.soloOn, c.funder, c.funderOn), "EUR");
        EXPECT_EQ(segmentValues(state), c.values) << c.name;
        EXPECT_EQ(state.selectedSegment(), c.selected) << c.name;
        // The More segment is last in both layouts, so back() finds it.
        EXPECT_EQ(state.segments().back().label, c.moreLabel) << c.name;
        std::vector<std::string> keys;
        for (const auto& row : state.moreRows()) keys.push_back(row.key);
        EXPECT_EQ(keys, c.moreKeys) << c.name;
        EXPECT_EQ(state.showsPeople(), c.people) << c.name;
    }
}

TEST(SplitEditorStateTest, MoreRowsWordingAndCurrent) {
    SplitHowController how({"A"}, "equal");
    EditorProbe probe;
    SplitEditorState state(how, probe.inputs(false, "Only mine", true), "EUR");
    const auto rows = state.moreRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].title, "Adjust");
    EXPECT_EQ(rows[0].subtitle, "Equal, then + or − for someone.");
    // The mode is "equal" and solo is on, so just the solo row counts as current.
    EXPECT_FALSE(rows[0].current);
    EXPECT_EQ(rows[1].title, "Only mine");
    EXPECT_EQ(rows[1].subtitle, "Listed in the group. Nobody owes anything.");
    EXPECT_TRUE(rows[1].current);
    EXPECT_TRUE(state.showsSoloHint());
}

TEST(SplitEditorStateTest, PickingTurnsOptionsOffBeforeTheMode) {
    SplitHowController how({"A"}, "equal");
    EditorProbe probe;
    SplitEditorState state(how, probe.inputs(true, "Just list it", true, "Hana covers it", true), "EUR");
    // Picking a mode first reports both active options as off and then sets the mode. Without
    // that, solo or funder would stay on and hide the mode just picked.
    state.pick("exact");
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"solo off", "funder off"}));
    EXPECT_EQ(how.mode(), "exact");
    // Picking funder or solo sends one call, for itself, and leaves the mode alone, so "exact" is
    // still there once the option is turned off.
    state.pick("funder");
    state.pick("solo");
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"solo off", "funder off", "funder on", "solo on"}));
    EXPECT_EQ(how.mode(), "exact");
}

TEST(SplitEditorStateTest, InputLookPerMode) {
    struct Case {
        std::string mode;
        int width;
        std::string hint, prefix, suffix;
        bool minus;
    };
    // The symbol is followed by a space because the prefix stands directly before the typed
    // number.
    const std::string euro = currencySymbol("EUR") + " ";
    // Adjust is the odd one out: its values are differences from an equal share, so it allows a
    // minus and hints "+0", in a narrower field. The money modes carry the currency in front;
    // percent and shares carry their unit behind.
    const std::vector<Case> cases = {
        {"exact", 112, "0", euro, "", false},  {"adjust", 96, "+0", euro, "", true},
        {"percent", 112, "0", "", " %", false}, {"shares", 112, "0", "", " ×", false},
    };
    for (const auto& c : cases) {
        SplitHowController how({"A"}, c.mode);
        // Empty inputs are enough here, since the look is expected to follow from mode and
        // currency.
        SplitEditorState state(how, {}, "EUR");
        const SplitInputLook look = state.inputLook();
        EXPECT_EQ(look.width, c.width) << c.mode;
        EXPECT_EQ(look.hint, c.hint) << c.mode;
        EXPECT_EQ(look.prefix, c.prefix) << c.mode;
        EXPECT_EQ(look.suffix, c.suffix) << c.mode;
        EXPECT_EQ(look.allowMinus, c.minus) << c.mode;
    }
}

TEST(PayerSheetStateTest, OpensAndAnswers) {
    const std::vector<SplitPerson> people = {{"A", "You", true}, {"B", "Ben", false}};
    // Two payers on opening put the sheet straight into the several view: 1200 + 1250 = 2450
    // matches the total, so Done is enabled. Whole amounts are filled in without decimals, "12",
    // and others with two, "12.50".
    PayerSheetState opened("EUR", {{"A", 1200}, {"B", 1250}}, people, "A", std::nullopt, 2450);
    EXPECT_TRUE(opened.several());
    EXPECT_EQ(opened.how().typed("A")->text(), "12");
    EXPECT_EQ(opened.how().typed("B")->text(), "12.50");
    EXPECT_FALSE(opened.checked("A")) << "nobody is checked while several paid";
    EXPECT_TRUE(opened.doneEnabled());
    // A result holds either the amounts or a single payer's key. With two payers the key is empty.
    EXPECT_EQ(opened.done(), (PayerResult{{{"A", 1200}, {"B", 1250}}, std::nullopt}));

    // A blocking reason outweighs the two payers passed in: the sheet opens in the single view,
    // and asking for several has no effect.
    PayerSheetState blocked("EUR", {{"A", 1200}, {"B", 1250}}, people, "A", "Only mine has one payer.", 2450);
    EXPECT_FALSE(blocked.several());
    EXPECT_FALSE(blocked.checked("A"));
    EXPECT_FALSE(blocked.canSwitchToSeveral());
    blocked.showSeveral(true);
    EXPECT_FALSE(blocked.several());

    PayerSheetState single("EUR", {}, people, "B", std::nullopt, 1250);
    EXPECT_TRUE(single.checked("B"));
    EXPECT_FALSE(single.checked("A"));
    single.showSeveral(true);
    ASSERT_TRUE(single.several());
    single.how().typed("A")->setText("12.50");
    // A zero does not count as a payment. Only A is left with the full 12.50, so done returns A as
    // the single payer and an empty map, just as if A had been picked from the list.
    single.how().typed("B")->setText("0");
    EXPECT_TRUE(single.doneEnabled());
    EXPECT_EQ(single.done(), (PayerResult{{}, std::string("A")}));

    // Nobody can pay a share of nothing, so Done stays disabled in the several view and the line
    // asks for the amount.
    PayerSheetState zero("EUR", {}, people, "A", std::nullopt, 0);
    zero.showSeveral(true);
    EXPECT_FALSE(zero.doneEnabled());
    EXPECT_EQ(zero.line(), "Enter the amount first.");
}

TEST(PayerSheetStateTest, TypedPaymentsLineAndFill) {
    const std::vector<SplitPerson> people = {{"A", "You", true}, {"B", "Ben", false}};
    PayerSheetState sheet("EUR", {}, people, "A", std::nullopt, 3000);
    sheet.showSeveral(true);
    // Spaces around a number are ignored, while a text that is no number counts as nothing paid.
    // So A has 1000, B is missing from the map, and 3000 - 1000 = 2000 is left.
    sheet.how().typed("A")->setText(" 10 ");
    sheet.how().typed("B")->setText("abc");
    EXPECT_EQ(sheet.typedPayments(), (Minor{{"A", 1000}}));
    EXPECT_EQ(sheet.line(), moneyAbs(1000, "EUR") + " of " + moneyAbs(3000, "EUR") + " paid · " + moneyAbs(2000, "EUR") + " left");
    EXPECT_FALSE(sheet.doneEnabled());
    // The field focused last is the one to be filled.
    sheet.how().setLastFocused("B");
    EXPECT_EQ(sheet.fillTarget(), std::optional<std::string>("B"));
    // Writes the missing 2000 into B's field in place of "abc". With nothing left to pay there is
    // no fill target any more.
    sheet.fillTheRest();
    EXPECT_EQ(sheet.typedPayments(), (Minor{{"A", 1000}, {"B", 2000}}));
    EXPECT_TRUE(sheet.doneEnabled());
    EXPECT_EQ(sheet.fillTarget(), std::nullopt);

    // A pasted thousands separator reads as in the split: 1,000.50 is 100050, not 1.
    PayerSheetState large("EUR", {}, people, "A", std::nullopt, 200100);
    large.showSeveral(true);
    large.how().typed("A")->setText("1,000.50");
    large.how().typed("B")->setText("1,000.50");
    EXPECT_EQ(large.typedPayments(), (Minor{{"A", 100050}, {"B", 100050}}));
    EXPECT_TRUE(large.doneEnabled());
}
