// The shared expense form's decisions on small group bundles: how an expense loads, the
// scope in force, the summary line, the ledger copy and what a save sends or why it stops.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "budget/domain/split_how_controller.h"
#include "budget/features/shared/shared_expense_form.h"
#include "budget/tests/shared/shared_fixtures.h"

using namespace budget;
using namespace budget::testing;

namespace {

// The payer and the funder together decide the scope, so callers choose which member funds the
// household. Ann's row holds a full name on purpose: "Ann covers it" uses the short form, while
// the ledger texts say "Ann Lee", and the tests check both.
SharedGroupBundle sharedFormHome(std::optional<std::string> funderUlid) {
    SharedGroupBundle b = groupBundle("H1", "household", "ME", {memberRow("ANN", "Ann Lee"), memberRow("ME", "Me")});
    b.group.funderMemberUlid = std::move(funderUlid);
    return b;
}

// Three members still take part and a fourth has the status "left". A new expense here starts
// split among the first three only, which is why 3000 later gives a share of 1000.
SharedGroupBundle sharedFormTrip() {
    return groupBundle("T1", "trip", "ME",
                       {memberRow("ANN", "Ann"), memberRow("BEN", "Ben"), memberRow("ME", "Me"),
                        memberRow("OLD", "Olga", "left")},
                       "EUR", "Lisbon");
}

// Edits through this reference change the bundle itself. It needs at least one expense, and it
// names whichever was added last, so set an expense's extra fields before adding the next one.
SharedExpenseRow& lastExpense(SharedGroupBundle& b) { return b.expenses.back(); }

// The order of the people is kept, so a comparison with the result checks their order as well as
// who is there.
std::vector<std::string> keysOf(const std::vector<SplitPerson>& people) {
    std::vector<std::string> out;
    for (const auto& p : people) out.push_back(p.key);
    return out;
}

// Only the id and the name are filled in. The tests tell folios apart by id, and the other fields
// keep their defaults.
AccountRow sharedFormFolio(std::string ulid) {
    AccountRow row;
    row.ulid = std::move(ulid);
    row.name = "Card";
    return row;
}

// The order of these two members matters. The form is built from the controller, and members are
// initialised in the order they are declared, so the controller has to come first. The tests
// change the split through `how` and read the effect through `form`.
struct FormUnderTest {
    SplitHowController how;
    SharedExpenseForm form{how};
};

}  // namespace

// Each block loads one form and then changes only the payer, without loading again, so the scope
// must be worked out from the current payer and funder at each call. A payer who is also the
// funder gives solo, and a payer who is not gives funder.
TEST(SharedExpenseFormOpening, NewHouseholdExpenseFollowsWhoFundsIt) {
    const std::vector<AccountRow> folios{sharedFormFolio("F1")};
    {
        // I fund the household: "Just list it", nobody owes, and my copy is on.
        const SharedGroupBundle home = sharedFormHome("ME");
        FormUnderTest t;
        // No expense id means a new expense. It starts with me as payer and both members ticked.
        ASSERT_TRUE(t.form.load(home, std::nullopt));
        EXPECT_EQ(t.form.paidBy, "ME");
        EXPECT_EQ(t.how.included(), (std::vector<std::string>{"ANN", "ME"}));
        EXPECT_EQ(t.form.scopeInForce(home), SplitScope::solo);
        // The plan reads this text, while the summary and the ledger copy take the amount in minor
        // units as an argument. "10" here and 1000 below are therefore the same ten euros and have
        // to be kept in step.
        t.form.amountText = "10";
        const SharedFormSummary s = t.form.summary(home, 1000);
        EXPECT_EQ(s.payer, "You");
        EXPECT_EQ(s.how, "Just list it");
        EXPECT_EQ(s.detail, "nobody owes");
        EXPECT_TRUE(s.unsplit);
        const SharedLedgerCopy copy = t.form.ledger(home, 1000, folios);
        EXPECT_TRUE(copy.allowed);
        EXPECT_TRUE(copy.on);
        EXPECT_EQ(copy.subtitle, "Adds €10.00 to your own ledger as an expense.");
        // Before an amount is typed the copy has no amount to name.
        EXPECT_EQ(t.form.ledger(home, 0, folios).subtitle, "Adds it to your own ledger as an expense.");
        // No folio to pay from: the save makes no copy, and the switch says so.
        EXPECT_FALSE(t.form.ledger(home, 1000, {}).on);
        // A missing folio does not stop the save. The plan still has its input, only without an
        // account for the copy.
        const SharedSavePlan noFolio = t.form.plan(home, {});
        ASSERT_TRUE(noFolio.input) << noFolio.error;
        EXPECT_EQ(noFolio.input->ledgerAccountUlid, std::nullopt);
        const SharedSavePlan plan = t.form.plan(home, folios);
        ASSERT_TRUE(plan.input) << plan.error;
        EXPECT_TRUE(plan.input->funderCovers);
        EXPECT_EQ(plan.input->ledgerAccountUlid, "F1");
        EXPECT_EQ(plan.input->paidBy, "ME");
        // Ann paying while I fund: I pay her back, so there is nothing for my ledger.
        t.form.paidBy = "ANN";
        EXPECT_EQ(t.form.scopeInForce(home), SplitScope::funder);
        EXPECT_EQ(t.form.summary(home, 1000).how, "You cover it");
        const SharedLedgerCopy hers = t.form.ledger(home, 1000, folios);
        EXPECT_FALSE(hers.allowed);
        EXPECT_EQ(hers.subtitle, "Only for what you paid. Ann Lee is paid back instead.");
    }
    {
        // Ann funds it: she covers what I paid, and the copy starts off.
        const SharedGroupBundle home = sharedFormHome("ANN");
        FormUnderTest t;
        ASSERT_TRUE(t.form.load(home, std::nullopt));
        EXPECT_EQ(t.form.scopeInForce(home), SplitScope::funder);
        EXPECT_EQ(t.form.funderOptionLabel(home), "Ann covers it");
        const SharedFormSummary s = t.form.summary(home, 1000);
        EXPECT_EQ(s.how, "Ann covers it");
        EXPECT_EQ(s.detail, std::nullopt);
        EXPECT_EQ(t.form.previewShares(home, 1000), (OrderedMap<std::string, std::int64_t>{{"ANN", 1000}}));
        const SharedLedgerCopy copy = t.form.ledger(home, 1000, folios);
        EXPECT_TRUE(copy.allowed);
        EXPECT_FALSE(copy.on);
        t.form.amountText = "10";
        const SharedSavePlan plan = t.form.plan(home, folios);
        ASSERT_TRUE(plan.input);
        EXPECT_TRUE(plan.input->funderCovers);
        EXPECT_EQ(plan.input->ledgerAccountUlid, std::nullopt);
        // Ann paying as the funder makes it hers alone.
        t.form.paidBy = "ANN";
        EXPECT_EQ(t.form.scopeInForce(home), SplitScope::solo);
        EXPECT_EQ(t.form.ledger(home, 1000, folios).reason, "This is Ann Lee's own expense.");
        EXPECT_FALSE(t.form.ledger(home, 1000, folios).allowed);
    }
}

// The household's present funder is me, but the stored expense gives its whole share to Ann.
// Loading has to take the funder from the expense: with the group's funder, payer and funder would
// both be me and the scope would turn into solo.
TEST(SharedExpenseFormOpening, EditedFunderExpenseKeepsItsOwnFunder) {
    SharedGroupBundle home = sharedFormHome("ME");
    addExpense(home, "E1", "ME", 2400, {{"ANN", 2400}});
    lastExpense(home).splitMode = "funder";
    // Two payers of 1200 each are stored, and still the form's payer list is empty after loading,
    // since a covered expense is edited with a single payer.
    lastExpense(home).payers = R"({"ME":1200,"ANN":1200})";
    FormUnderTest t;
    ASSERT_TRUE(t.form.load(home, std::string("E1")));
    EXPECT_EQ(t.form.funderOverride, "ANN");
    EXPECT_EQ(t.form.scopeInForce(home), SplitScope::funder);
    EXPECT_TRUE(t.form.payers.empty());
    EXPECT_EQ(t.form.funderOptionLabel(home), "Ann covers it");
    EXPECT_EQ(t.form.summary(home, 2400).how, "Ann covers it");
    // Whole amounts come back without decimals, so 2400 reads "24" and not "24.00".
    EXPECT_EQ(t.form.amountText, "24");
    EXPECT_TRUE(t.form.scopePicked);
}

// All three expenses are stored with the split mode "exact". What tells them apart on loading is
// `splitHow`: absent for typed amounts, "percent" for percentages and "solo" for one person's own
// expense.
TEST(SharedExpenseFormOpening, EditedSplitsComeBackInTheirMode) {
    SharedGroupBundle trip = sharedFormTrip();
    addExpense(trip, "EX", "ME", 1000, {{"ME", 650}, {"ANN", 350}});
    lastExpense(trip).splitMode = "exact";
    lastExpense(trip).note = "Dinner";
    addExpense(trip, "EP", "ANN", 1000, {{"ME", 250}, {"BEN", 750}});
    lastExpense(trip).splitMode = "exact";
    lastExpense(trip).splitHow = "percent";
    // This holds what was typed, while the shares hold the result: 25 percent of 1000 is 250 and
    // 75 percent is 750. The editor has to come back with 25 and 75, not with the amounts.
    lastExpense(trip).splitInput = R"({"ME":25,"BEN":75})";
    addExpense(trip, "ES", "ANN", 1000, {{"ANN", 1000}});
    lastExpense(trip).splitMode = "exact";
    lastExpense(trip).splitHow = "solo";

    {
        FormUnderTest t;
        ASSERT_TRUE(t.form.load(trip, std::string("EX")));
        EXPECT_EQ(t.how.mode(), "exact");
        EXPECT_EQ(t.how.included(), (std::vector<std::string>{"ANN", "ME"}));
        // Shares return as typed text without trailing zeros, so 650 becomes "6.5". Ben has no
        // share and gets an empty text rather than a zero.
        EXPECT_EQ(t.how.typedTexts({"ME", "ANN", "BEN"}),
                  (OrderedMap<std::string, std::string>{{"ME", "6.5"}, {"ANN", "3.5"}, {"BEN", ""}}));
        EXPECT_EQ(t.form.note, "Dinner");
        // Saving as loaded sends the same exact shares.
        const SharedSavePlan plan = t.form.plan(trip, {});
        ASSERT_TRUE(plan.input) << plan.error;
        EXPECT_EQ(plan.input->exact, (PersonMinor{{"ANN", 350}, {"ME", 650}}));
    }
    {
        FormUnderTest t;
        ASSERT_TRUE(t.form.load(trip, std::string("EP")));
        EXPECT_EQ(t.how.mode(), "percent");
        EXPECT_EQ(t.form.scopeInForce(trip), SplitScope::choose);
        EXPECT_EQ(t.form.summary(trip, 1000).payer, "Ann");
        const SharedSavePlan plan = t.form.plan(trip, {});
        ASSERT_TRUE(plan.input) << plan.error;
        EXPECT_EQ(plan.input->how, "percent");
        // These are the percentages themselves as plain numbers, not minor units.
        EXPECT_EQ(plan.input->values, (PersonNumbers{{"BEN", 75.0}, {"ME", 25.0}}));
    }
    {
        // Ann's own expense: no copy for me, and the switch stays off.
        FormUnderTest t;
        ASSERT_TRUE(t.form.load(trip, std::string("ES")));
        EXPECT_EQ(t.form.scopeInForce(trip), SplitScope::solo);
        const SharedLedgerCopy copy = t.form.ledger(trip, 1000, {sharedFormFolio("F1")});
        EXPECT_FALSE(copy.allowed);
        EXPECT_FALSE(copy.canToggle);
        EXPECT_EQ(copy.reason, "This is Ann's own expense.");
        EXPECT_EQ(copy.subtitle, "This is Ann's own expense.");
        EXPECT_EQ(t.form.summary(trip, 1000).how, "only Ann's");
        // The scope is solo, so the form gives a reason for not opening the choice of several
        // payers.
        EXPECT_EQ(t.form.payerBlocked(trip), "Only Ann's has one payer.");
    }
    {
        FormUnderTest t;
        // An id that is not in the bundle makes loading return false and leaves the form marked as
        // not loaded.
        EXPECT_FALSE(t.form.load(trip, std::string("GONE")));
        EXPECT_FALSE(t.form.loaded);
    }
}

TEST(SharedExpenseFormPeople, AFormerMemberStaysWhileTheExpenseNamesThem) {
    SharedGroupBundle trip = sharedFormTrip();
    addExpense(trip, "E1", "OLD", 900, {{"ME", 450}, {"ANN", 450}});
    FormUnderTest t;
    ASSERT_TRUE(t.form.load(trip, std::string("E1")));
    // The summary marks Olga as having left, while the solo option further down uses her bare
    // name, "Only Olga's".
    EXPECT_EQ(t.form.summary(trip, 900).payer, "Olga (left)");
    EXPECT_EQ(keysOf(t.form.summaryPeople(trip)), (std::vector<std::string>{"ANN", "BEN", "ME", "OLD"}));
    // Olga paid but shares nothing, so the split editor leaves her out until she is ticked.
    EXPECT_EQ(keysOf(t.form.editorPeople(trip)), (std::vector<std::string>{"ANN", "BEN", "ME"}));
    // Ticking her changes only the controller. The form asks it again on the next call, so she
    // appears without a new load.
    t.how.toggle("OLD");
    EXPECT_EQ(keysOf(t.form.editorPeople(trip)), (std::vector<std::string>{"ANN", "BEN", "ME", "OLD"}));
    EXPECT_EQ(t.form.soloOptionLabel(trip), "Only Olga's");
}

// One form goes through all the steps, and each step builds on the state left by the one before.
// The payers set for 30.00, for example, are the same ones that fit once the amount becomes 25.00.
TEST(SharedExpenseFormSaving, StopsWithTheFormsOwnMessages) {
    const SharedGroupBundle trip = sharedFormTrip();
    FormUnderTest t;
    ASSERT_TRUE(t.form.load(trip, std::nullopt));
    // An empty text, zero, a negative number and letters all stop the save with the same message.
    for (const char* text : {"", "0", "-3", "abc"}) {
        t.form.amountText = text;
        const SharedSavePlan plan = t.form.plan(trip, {});
        EXPECT_FALSE(plan.input) << text;
        EXPECT_EQ(plan.error, "Enter an amount.") << text;
    }
    t.form.amountText = "30";
    // The two payments add up to 1000 + 1500 = 2500 against an amount of 3000, hence "paid €25.00
    // of €30.00". Applying them also moves `paidBy` from me to Ann, who paid the larger part.
    t.form.applyPayers({{{"ME", 1000}, {"ANN", 1500}}, std::nullopt});
    EXPECT_EQ(t.form.paidBy, "ANN");
    ASSERT_TRUE(t.form.several(trip));
    SharedFormSummary s = t.form.summary(trip, 3000);
    EXPECT_EQ(s.payer, "You and Ann");
    EXPECT_EQ(s.detail, "paid €25.00 of €30.00");
    EXPECT_TRUE(s.problem);
    EXPECT_EQ(t.form.plan(trip, {}).error, "What everyone paid must add up to €30.00.");

    // When they add up, the payers go with the split.
    t.form.amountText = "25";
    SharedSavePlan plan = t.form.plan(trip, {});
    ASSERT_TRUE(plan.input) << plan.error;
    EXPECT_EQ(plan.input->payers, (PersonMinor{{"ME", 1000}, {"ANN", 1500}}));
    EXPECT_EQ(plan.input->members, (std::vector<std::string>{"ANN", "BEN", "ME"}));
    EXPECT_EQ(plan.input->paidBy, "ANN");

    // A split that does not work stops with the split's own message.
    t.how.setMode("exact");
    // Only my 5.00 of the 25.00 is typed, so 20.00 is still to be given out. The payers add up by
    // now, which lets the check reach the split.
    t.how.typed("ME")->setText("5");
    plan = t.form.plan(trip, {});
    EXPECT_FALSE(plan.input);
    EXPECT_EQ(plan.error, "€20.00 left");
    t.how.include({});
    t.how.setMode("equal");
    EXPECT_EQ(t.form.plan(trip, {}).error, "Pick at least one person.");
}

TEST(SharedExpenseFormSaving, JustMineInATripWithSeveralPayersGoesBackToMe) {
    const SharedGroupBundle trip = sharedFormTrip();
    FormUnderTest t;
    ASSERT_TRUE(t.form.load(trip, std::nullopt));
    t.form.applyPayers({{{"ANN", 600}, {"BEN", 400}}, std::nullopt});
    // An old message is put in by hand to show that choosing solo clears it.
    t.form.error = "old";
    t.form.setSolo(trip, true);
    EXPECT_TRUE(t.form.payers.empty());
    EXPECT_EQ(t.form.paidBy, "ME");
    EXPECT_EQ(t.form.error, "");
    EXPECT_EQ(t.form.scopeInForce(trip), SplitScope::solo);
    t.form.amountText = "10";
    const SharedSavePlan plan = t.form.plan(trip, {sharedFormFolio("F1")});
    ASSERT_TRUE(plan.input);
    EXPECT_EQ(plan.input->how, "solo");
    // My own expense: the copy is on by default.
    EXPECT_EQ(plan.input->ledgerAccountUlid, "F1");
    t.form.setSolo(trip, false);
    EXPECT_EQ(t.form.scopeInForce(trip), SplitScope::choose);
}

// The first form keeps its state from step to step, above all `ledgerChoice` and who is ticked.
// The linked and the split expense each get a form of their own, so none of that carries over to
// them.
TEST(SharedExpenseFormLedger, CopyRulesByAmountScopeAndLink) {
    SharedGroupBundle trip = sharedFormTrip();
    const std::vector<AccountRow> folios{sharedFormFolio("F1"), sharedFormFolio("F2")};
    FormUnderTest t;
    ASSERT_TRUE(t.form.load(trip, std::nullopt));

    // An equal split among three: my third, off until I turn it on.
    SharedLedgerCopy copy = t.form.ledger(trip, 3000, folios);
    EXPECT_TRUE(copy.allowed);
    EXPECT_FALSE(copy.on);
    // The copy is for my share and not for the whole expense: 3000 among three people is 1000.
    EXPECT_EQ(copy.amount, 1000);
    EXPECT_EQ(copy.subtitle, "Adds €10.00 to your own ledger as an expense.");
    t.form.ledgerChoice = true;
    EXPECT_TRUE(t.form.ledger(trip, 3000, folios).on);

    // Nothing typed yet: allowed while I am in the split.
    copy = t.form.ledger(trip, 0, folios);
    EXPECT_TRUE(copy.allowed);
    EXPECT_EQ(copy.subtitle, "Adds it to your own ledger as an expense.");
    // This unticks me. With an amount of 0 there are no shares to look at, so being ticked is what
    // decides whether the copy is allowed.
    t.how.toggle("ME");
    copy = t.form.ledger(trip, 0, folios);
    EXPECT_FALSE(copy.allowed);
    EXPECT_EQ(copy.subtitle, "Not available for this expense.");
    copy = t.form.ledger(trip, 3000, folios);
    // My earlier choice to turn the copy on still stands, but without a share for me it has no
    // effect.
    EXPECT_FALSE(copy.on);
    EXPECT_EQ(copy.reason, "You have no share in this expense.");

    // The remembered folio while it exists, else the first.
    t.form.folioUlid = "F2";
    EXPECT_EQ(t.form.folioFor(folios), "F2");
    t.form.folioUlid = "GONE";
    EXPECT_EQ(t.form.folioFor(folios), "F1");
    EXPECT_EQ(t.form.folioFor({}), std::nullopt);
    EXPECT_FALSE(t.form.ledger(trip, 3000, {}).canToggle);

    // An expense already copied, or one that came from a split, offers no new copy.
    addExpense(trip, "EL", "ME", 900, {{"ME", 300}, {"ANN", 300}, {"BEN", 300}});
    lastExpense(trip).ledgerTransactionUlid = "TX1";
    addExpense(trip, "ESP", "ME", 900, {{"ME", 300}, {"ANN", 300}, {"BEN", 300}});
    lastExpense(trip).splitUlid = "SP1";
    FormUnderTest linked;
    ASSERT_TRUE(linked.form.load(trip, std::string("EL")));
    copy = linked.form.ledger(trip, 900, folios);
    EXPECT_TRUE(copy.linked);
    EXPECT_FALSE(copy.on);
    EXPECT_EQ(copy.reason, std::nullopt);
    FormUnderTest split;
    ASSERT_TRUE(split.form.load(trip, std::string("ESP")));
    copy = split.form.ledger(trip, 900, folios);
    EXPECT_TRUE(copy.fromSplit);
    EXPECT_FALSE(copy.allowed);
    // Even an explicit choice does not turn the copy on for an expense that came from a split.
    split.form.ledgerChoice = true;
    EXPECT_FALSE(split.form.ledger(trip, 900, folios).on);
}

TEST(SharedExpenseFormOpening, ItemAndAdjustedSplitsComeBackWithTheirPeople) {
    SharedGroupBundle trip = sharedFormTrip();
    addExpense(trip, "EI", "ME", 3000, {{"ANN", 1200}, {"ME", 1800}});
    lastExpense(trip).splitMode = "exact";
    lastExpense(trip).splitHow = "items";
    // Wine at 12.00 is Ann's alone. The remaining 18.00 of the 30.00 goes to the outer members,
    // here only me, which gives the stored shares of 1200 and 1800.
    lastExpense(trip).splitInput =
        R"({"members":["ME"],"items":[{"item":"I1","name":"Wine","amount":"12.00","members":["ANN"]}]})";
    addExpense(trip, "EA", "ME", 3000, {{"BEN", 1600}, {"ME", 1400}});
    lastExpense(trip).splitMode = "exact";
    lastExpense(trip).splitHow = "adjust";
    lastExpense(trip).splitInput = R"({"BEN":1,"ME":-1})";
    {
        FormUnderTest t;
        ASSERT_TRUE(t.form.load(trip, std::string("EI")));
        EXPECT_EQ(t.how.mode(), "items");
        // The people who share the rest, not everyone with a share.
        EXPECT_EQ(t.how.included(), (std::vector<std::string>{"ME"}));
        ASSERT_EQ(t.how.items().size(), 1u);
        // The item's amount is stored as the text "12.00" and comes back as 1200 minor units, with
        // its id kept.
        EXPECT_EQ(t.how.items()[0], (SplitItemDraft{std::string("I1"), "Wine", 1200, {"ANN"}}));
        t.form.amountText = "30";
        const SharedSavePlan plan = t.form.plan(trip, {});
        ASSERT_TRUE(plan.input) << plan.error;
        EXPECT_EQ(plan.input->how, "items");
        ASSERT_TRUE(plan.input->itemsSplit);
        EXPECT_EQ(plan.input->itemsSplit->members, (std::vector<std::string>{"ME"}));
        // What is saved is what the form previewed.
        const OrderedMap<std::string, std::int64_t> preview = t.form.previewShares(trip, 3000);
        // A std::map is sorted by key, so the comparison does not depend on the order in which the
        // preview lists people.
        std::map<std::string, std::int64_t> previewed(preview.begin(), preview.end());
        EXPECT_EQ(plan.input->itemsSplit->allocate(3000).shares, previewed);
        EXPECT_EQ(previewed.at("ANN") + previewed.at("ME"), 3000);
    }
    {
        FormUnderTest t;
        ASSERT_TRUE(t.form.load(trip, std::string("EA")));
        EXPECT_EQ(t.how.mode(), "adjust");
        EXPECT_EQ(t.how.included(), (std::vector<std::string>{"BEN", "ME"}));
        EXPECT_EQ(t.how.typedTexts({"BEN", "ME"}), (OrderedMap<std::string, std::string>{{"BEN", "1"}, {"ME", "-1"}}));
        EXPECT_EQ(t.form.previewShares(trip, 3000), (OrderedMap<std::string, std::int64_t>{{"BEN", 1600}, {"ME", 1400}}));
    }
}
