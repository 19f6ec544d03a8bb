// The group form's save plan and update diff, and the members page's sections, role
// lines, remove rule, invite footer and confirmation texts.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "budget/features/shared/group_form.h"
#include "budget/tests/shared/shared_fixtures.h"

namespace {

using budget::GroupFormState;
using budget::GroupUpdate;
using budget::SharedGroupBundle;
using budget::SharedGroupRow;
using budget::SharedMemberRow;
using budget::testing::groupBundle;
using budget::testing::memberRow;

GroupFormState formOf(std::string kind, std::string name, std::string budget) {
    GroupFormState form;
    form.kind = std::move(kind);
    form.name = std::move(name);
    form.budgetText = std::move(budget);
    return form;
}

// planGroupSave checks the name first and then the budget, and reports the first problem. An empty
// error means the plan can be saved; its budget is in minor units, or nullopt when there is none.
TEST(GroupFormPlan, NameAndBudgetChecks) {
    struct Case {
        const char* name;
        GroupFormState form;
        std::string error;
        std::optional<std::int64_t> budget;
    };
    // "35000" becomes 3500000 and " 12.5 " becomes 1250. Zero is refused rather than read as no
    // budget; a blank field means that. For the kind "split" the budget text is ignored, so
    // leftover words raise no error.
    const std::vector<Case> cases = {
        {"blank name", formOf("household", "   ", "10"), budget::kGroupNameMissingMessage, std::nullopt},
        {"name checked before budget", formOf("household", "", "abc"), budget::kGroupNameMissingMessage, std::nullopt},
        {"no budget", formOf("household", "Home", "  "), "", std::nullopt},
        {"whole budget", formOf("household", "Home", "35000"), "", 3500000},
        {"budget with cents", formOf("household", "Home", " 12.5 "), "", 1250},
        {"zero budget", formOf("household", "Home", "0"), budget::kGroupBudgetInvalidMessage, std::nullopt},
        {"zero with cents", formOf("household", "Home", "0.00"), budget::kGroupBudgetInvalidMessage, std::nullopt},
        {"no number", formOf("household", "Home", "lots"), budget::kGroupBudgetInvalidMessage, std::nullopt},
        {"trip ignores a leftover budget", formOf("split", "Krabi", "35000"), "", std::nullopt},
        {"trip ignores leftover text", formOf("split", "Krabi", "lots"), "", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto plan = budget::planGroupSave(c.form, "EUR");
        EXPECT_EQ(plan.error, c.error) << c.name;
        EXPECT_EQ(plan.budget, c.budget) << c.name;
    }
}

TEST(GroupFormPlan, TrimsTheNameAndFallsBackToTheAppCurrency) {
    GroupFormState form = formOf("split", "  Krabi trip ", "");
    auto plan = budget::planGroupSave(form, "THB");
    EXPECT_EQ(plan.name, "Krabi trip");
    EXPECT_EQ(plan.currency, "THB");
    form.currency = "EUR";
    // The second argument is a fallback: once the form has a currency of its own, THB is ignored.
    EXPECT_EQ(budget::planGroupSave(form, "THB").currency, "EUR");
}

// Updates carrying one field.
GroupUpdate sendsName(std::string name) {
    GroupUpdate out;
    out.name = std::move(name);
    return out;
}
GroupUpdate sendsBudget(std::int64_t minor) {
    GroupUpdate out;
    out.budget = minor;
    return out;
}
// Removal has its own flag because an unset budget in an update already means that it is left
// unchanged.
GroupUpdate removesBudget() {
    GroupUpdate out;
    out.removeBudget = true;
    return out;
}
GroupUpdate sendsFunder(std::string member) {
    GroupUpdate out;
    out.funder = std::move(member);
    return out;
}
GroupUpdate sendsCurrency(std::string code) {
    GroupUpdate out;
    out.currency = std::move(code);
    return out;
}

// Loads a stored group into a form, edits it, and compares the resulting update with the expected
// one. Fields equal to the stored ones stay unset, so a default GroupUpdate means there is nothing
// to send.
TEST(GroupFormUpdate, SendsOnlyWhatChanged) {
    SharedGroupRow stored;
    stored.kind = "household";
    stored.name = "Home";
    stored.currency = "EUR";
    stored.monthlyBudgetMinor = 3500000;
    stored.funderMemberUlid = "M1";
    SharedGroupRow noBudget = stored;
    noBudget.monthlyBudgetMinor.reset();
    SharedGroupRow trip = noBudget;
    trip.kind = "split";
    trip.funderMemberUlid.reset();

    struct Case {
        const char* name;
        SharedGroupRow stored;
        std::function<void(GroupFormState&)> edit;
        GroupUpdate expected;
    };
    // The comparison is on the planned values, not the typed text: "35000.00" parses to 3500000,
    // the stored amount, and " Home " trims to the stored name, so neither is sent. A blank field
    // over a stored budget sets removeBudget.
    const std::vector<Case> cases = {
        {"nothing changed", stored, [](GroupFormState&) {}, GroupUpdate()},
        {"name trimmed back to the same", stored, [](GroupFormState& f) { f.name = " Home "; }, GroupUpdate()},
        {"new name", stored, [](GroupFormState& f) { f.name = "Flat"; }, sendsName("Flat")},
        {"new budget", stored, [](GroupFormState& f) { f.budgetText = "400"; }, sendsBudget(40000)},
        {"same budget typed differently", stored, [](GroupFormState& f) { f.budgetText = "35000.00"; }, GroupUpdate()},
        {"budget cleared", stored, [](GroupFormState& f) { f.budgetText = ""; }, removesBudget()},
        {"still no budget", noBudget, [](GroupFormState&) {}, GroupUpdate()},
        {"first budget", noBudget, [](GroupFormState& f) { f.budgetText = "50"; }, sendsBudget(5000)},
        {"other funder", stored, [](GroupFormState& f) { f.funder = "M2"; }, sendsFunder("M2")},
        {"same funder", stored, [](GroupFormState& f) { f.funder = "M1"; }, GroupUpdate()},
        {"other currency", stored, [](GroupFormState& f) { f.currency = "USD"; }, sendsCurrency("USD")},
        {"trip keeps no budget", trip, [](GroupFormState& f) { f.budgetText = "12"; }, GroupUpdate()},
    };
    for (const Case& c : cases) {
        // A new form for each case, because load fills a form once and later calls leave it alone.
        GroupFormState form;
        form.load(c.stored);
        c.edit(form);
        // GBP must not turn up in an update: load has put EUR into the form, and that comes before
        // the fallback.
        const auto plan = budget::planGroupSave(form, "GBP");
        ASSERT_EQ(plan.error, "") << c.name;
        EXPECT_EQ(budget::groupUpdate(form, plan, c.stored), c.expected) << c.name;
    }
}

// The budget comes back as editable text, 123450 as "1234.50", without a currency sign or
// grouping. A second load must not overwrite what has been typed since, even when the stored group
// has changed in the meantime.
TEST(GroupFormLoad, CopiesTheStoredGroupOnce) {
    SharedGroupRow stored;
    stored.kind = "household";
    stored.name = "Home";
    stored.currency = "EUR";
    stored.monthlyBudgetMinor = 123450;
    stored.funderMemberUlid = "M1";
    GroupFormState form;
    form.load(stored);
    EXPECT_EQ(form.budgetText, "1234.50");
    EXPECT_EQ(form.currency, std::optional<std::string>("EUR"));
    EXPECT_EQ(form.funder, std::optional<std::string>("M1"));
    form.name = "Typed";
    stored.name = "Renamed elsewhere";
    form.load(stored);
    EXPECT_EQ(form.name, "Typed");
}

// Five members: two active, one invited, one left and one removed. M1 is me. The argument sets
// group.myRole alone, while M1's own row stays an owner, so a test can switch my rights without
// touching the members.
SharedGroupBundle household(std::string myRole) {
    auto owner = memberRow("M1", "Me");
    owner.role = "owner";
    owner.username = "me";
    auto ann = memberRow("M2", "Ann");
    ann.username = "ann";
    auto bo = memberRow("M3", "Bo", "invited");
    auto cy = memberRow("M4", "Cy", "left");
    auto di = memberRow("M5", "Di", "removed");
    auto bundle = groupBundle("G", "household", "M1", {owner, ann, bo, cy, di}, "EUR", "Home");
    bundle.group.myRole = std::move(myRole);
    bundle.group.funderMemberUlid = "M2";
    return bundle;
}

TEST(MembersPage, SectionsRoleLinesAndTheRemoveRule) {
    const auto owned = household("owner");
    const auto sections = budget::memberSections(owned);
    ASSERT_EQ(sections.active.size(), 2u);
    ASSERT_EQ(sections.invited.size(), 1u);
    // People who left and people who were removed share one section; Cy comes first, then Di.
    ASSERT_EQ(sections.left.size(), 2u);
    EXPECT_EQ(sections.left[1].name, "Di");

    struct Case {
        const char* ulid;
        std::string roleLine;
        std::string title;
        bool removableByOwner;
    };
    // The role line joins the role or the funder note with the handle, and is empty without
    // either. An owner can remove an active member or withdraw an invite, but not themselves, nor
    // someone who is already gone.
    const std::vector<Case> cases = {
        {"M1", "Owner · @me", "Me (you)", false},
        {"M2", "Pays the budget · @ann", "Ann", true},
        {"M3", "", "Bo", true},
        {"M4", "", "Cy", false},
        {"M5", "", "Di", false},
    };
    // Looks the row up by id and returns a copy. The pointer is used unchecked, so the id has to
    // be in the bundle.
    const auto member = [&](const SharedGroupBundle& b, const char* ulid) { return *b.member(ulid); };
    const auto notOwned = household("member");
    for (const Case& c : cases) {
        EXPECT_EQ(budget::memberRoleLine(owned, member(owned, c.ulid)), c.roleLine) << c.ulid;
        EXPECT_EQ(budget::memberRowTitle(member(owned, c.ulid)), c.title) << c.ulid;
        EXPECT_EQ(budget::memberRemovable(owned, member(owned, c.ulid)), c.removableByOwner) << c.ulid;
        // With myRole "member" none of the rows can be removed, M3's open invite included.
        EXPECT_FALSE(budget::memberRemovable(notOwned, member(notOwned, c.ulid))) << c.ulid;
    }

    // A trip has no funder line.
    auto trip = owned;
    // M2 is still stored as the funder; the changed kind is what takes the note away.
    trip.group.kind = "split";
    EXPECT_EQ(budget::memberRoleLine(trip, member(trip, "M2")), "@ann");
}

// Before an invite the text is advice. Afterwards it depends on whether the last handle was an
// email address or a username.
TEST(MembersPage, InviteFooterFollowsTheLastHandle) {
    EXPECT_EQ(budget::inviteFooter(std::nullopt),
              "If they don't use Zavrik Budget yet, use their email: they'll get a link to join.");
    EXPECT_EQ(budget::inviteFooter(std::string("ann@example.com")),
              "Invite sent. If they don't use Zavrik Budget yet, they'll get an email with a link to join.");
    EXPECT_EQ(budget::inviteFooter(std::string("ann")), "Invite sent. They'll see it in Shared.");
}

TEST(MembersPage, ConfirmationTexts) {
    const auto owned = household("owner");
    using T = budget::ConfirmTexts;
    // M3 has not joined yet, so the same call asks about cancelling the invite, while the active
    // M2 gets the removal text. The last field is the same for both.
    EXPECT_EQ(budget::removeMemberConfirm(*owned.member("M3")),
              (T{"Cancel this invite?", "Bo will no longer be able to join.", "Cancel invite",
                 "member-remove-confirm"}));
    EXPECT_EQ(budget::removeMemberConfirm(*owned.member("M2")),
              (T{"Remove Ann?", "Their past expenses stay. Someone with an open balance has to settle up first.",
                 "Remove", "member-remove-confirm"}));
    EXPECT_EQ(budget::leaveGroupConfirm(owned),
              (T{"Leave Home?", "You need to be settled up first. Your past expenses stay in the group.",
                 "Leave group", "group-leave-confirm"}));
    EXPECT_EQ(budget::deleteGroupConfirm(owned),
              (T{"Delete Home?",
                 "The group and its expenses are removed for everyone. Copies in personal ledgers stay.",
                 "Delete group", "group-delete-confirm"}));

    // Invited and departed members do not count: I am the only active one.
    auto alone = owned;
    std::erase_if(alone.members, [](const SharedMemberRow& m) { return m.ulid == "M2"; });
    EXPECT_EQ(budget::leaveGroupConfirm(alone).message, "You are the only one in it, so the group will be deleted.");
}

TEST(GroupFormChoices, FunderChoicesOnlyForTheOwnerOfAHousehold) {
    const auto owned = household("owner");
    // Of the five members the two active ones are offered. The value is the member id and the
    // label is for reading, with "You" in place of my name.
    const auto choices = budget::funderChoices(owned);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].value, "M1");
    EXPECT_EQ(choices[0].label, "You");
    EXPECT_EQ(choices[1].label, "Ann");
    // A member who is not the owner gets an empty list, and so do a trip and a missing group.
    EXPECT_TRUE(budget::funderChoices(household("member")).empty());
    auto trip = owned;
    trip.group.kind = "split";
    EXPECT_TRUE(budget::funderChoices(trip).empty());
    EXPECT_TRUE(budget::funderChoices(std::nullopt).empty());

    // The currency is fixed once the group has an expense.
    EXPECT_TRUE(budget::groupCurrencyChangeable(std::nullopt));
    EXPECT_TRUE(budget::groupCurrencyChangeable(owned));
    auto spent = owned;
    budget::testing::addExpense(spent, "E1", "M1", 500, {{"M1", 500}});
    EXPECT_FALSE(budget::groupCurrencyChangeable(spent));
}

}  // namespace
