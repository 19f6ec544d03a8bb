/*
 * Exercises two settle-up forms without any UI: SettleUpState, for a payment between two members
 * of a group, and FriendSettleState, for all or part of a friend's balance. Tests build bundles in
 * memory, construct a state from them, overwrite its public fields as a user's edits would, and
 * call save(). A save either returns a draft or leaves a message in the state's error field, and
 * the tests check both sides. Tables of named cases carry the variations, and the name is printed
 * when an expectation fails.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "budget/core/formatting.h"
#include "budget/features/shared/friends.h"
#include "budget/features/shared/settle_up.h"
#include "budget/tests/shared/shared_fixtures.h"

using namespace budget;
using namespace budget::testing;

namespace {

// Mixes the statuses on purpose: Olga, who left, sits between the active Ann and Ben, so a test
// can tell member order from a chosen person simply being appended at the end. Moving a row
// changes the expected lists below.
SharedGroupBundle settleGroup() {
    return groupBundle("G1", "trip", "ME",
                       {memberRow("ME", "Me"), memberRow("ANN", "Ann"), memberRow("OLD", "Olga", "left"),
                        memberRow("BEN", "Ben"), memberRow("GUS", "Gus", "removed"), memberRow("INV", "Ivy", "invited")},
                       "EUR");
}

// The defaults describe a folio that passes every filter except possibly the currency one, so a
// test spoils just the property it is about.
AccountRow settleFolio(std::string ulid, std::string currency, bool tracked = true,
                       std::optional<std::string> system = std::nullopt) {
    AccountRow row;
    row.ulid = std::move(ulid);
    // Reads row.ulid, not the parameter, which was moved from on the line above.
    row.name = row.ulid;
    row.currency = std::move(currency);
    row.tracked = tracked;
    row.system = std::move(system);
    return row;
}

// A constant instead of the clock, so that a draft's day can be compared for equality with the day
// the state was built with.
DateTime settleDay() { return DateTime::utc(platform::sql::Micros(std::chrono::microseconds(1'700'000'000'000'000))); }

// Keeps the order, so comparing the result checks the sequence as well as who is in it.
std::vector<std::string> ulidsOf(const std::vector<SettlePerson>& people) {
    std::vector<std::string> out;
    for (const auto& p : people) out.push_back(p.ulid);
    return out;
}

// A pair group with Ann and one trip per entry of `owed` (above zero: Ann owes me).
FriendView friendOwing(const std::vector<std::pair<std::string, std::int64_t>>& owed) {
    // Ann's member ulid differs per group, F here and A-T0, A-T1 and so on in the trips; the user
    // ulid U-ANN is the id these rows share. The pair itself gets no expense, so the whole balance
    // comes from the trips.
    std::vector<SharedGroupBundle> bundles = {groupBundle(
        "PAIR", "pair", "ME-P", {memberRow("ME-P", "Me", "active", "U-ME"), memberRow("F", "Ann", "active", "U-ANN")},
        "EUR", "")};
    // Numbering by position keeps group, member and expense ids distinct even if two entries use
    // the same currency.
    int n = 0;
    for (const auto& [currency, amount] : owed) {
        const std::string g = "T" + std::to_string(n++);
        SharedGroupBundle trip =
            groupBundle(g, "trip", "ME-" + g,
                        {memberRow("ME-" + g, "Me", "active", "U-ME"), memberRow("A-" + g, "Ann", "active", "U-ANN")},
                        currency);
        const std::string payer = amount > 0 ? "ME-" + g : "A-" + g;
        const std::string debtor = amount > 0 ? "A-" + g : "ME-" + g;
        // The debtor holds the only share and it equals the full amount, so the debt is exactly
        // the number in `owed`, not half of it.
        addExpense(trip, "E" + g, payer, std::llabs(amount), {{debtor, std::llabs(amount)}});
        bundles.push_back(trip);
    }
    // With no friend built, at(0) throws and the test fails here instead of reading past the end.
    return buildFriends(bundles).at(0);
}

}  // namespace

TEST(SettleUp, PreselectsTheFirstDebtThatInvolvesMe) {
    const Debt others{"ANN", "BEN", 500};
    const Debt mineOwed{"BEN", "ME", 300};
    const Debt iOwe{"ME", "ANN", 1250};
    struct Case {
        const char* name;
        std::vector<Debt> debts;
        std::optional<Debt> want;
    };
    const std::vector<Case> cases = {
        {"none", {}, std::nullopt},
        {"only others", {others, Debt{"BEN", "ANN", 100}}, others},
        {"mine after others", {others, mineOwed, iOwe}, mineOwed},
        {"I owe first", {iOwe, others}, iOwe},
    };
    for (const auto& c : cases) EXPECT_EQ(preselectedDebt(c.debts, "ME"), c.want) << c.name;
}

TEST(SettleUp, PeopleAreActiveMembersPlusWhoeverIsChosen) {
    const SharedGroupBundle group = settleGroup();
    struct Case {
        const char* name;
        std::string from;
        std::optional<std::string> to;
        std::vector<std::string> want;
    };
    // Inactive people appear only while chosen. Picking Gus brings him back after Ben, his place
    // in the group, and leaves Olga out; the invited Ivy shows up in none of the cases.
    const std::vector<Case> cases = {
        {"active only", "ME", std::nullopt, {"ME", "ANN", "BEN"}},
        {"a receiver who left stays, in member order", "ME", "OLD", {"ME", "ANN", "OLD", "BEN"}},
        {"a removed payer stays", "GUS", "ME", {"ME", "ANN", "BEN", "GUS"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ulidsOf(settlePeople(group, c.from, c.to)), c.want) << c.name;

    // Choosing Olga as payer keeps her third, between Ann and Ben, which is why the labels can be
    // checked by index. My own row reads "You" whatever name it stores.
    const auto people = settlePeople(group, "OLD", "ME");
    EXPECT_EQ(people[0].label, "You");
    EXPECT_EQ(people[1].label, "Ann");
    EXPECT_EQ(people[2].label, "Olga (left)");
}

TEST(SettleUp, UsableFoliosAreTrackedOrdinaryAndInTheGroupCurrency) {
    // Each rejected row fails exactly one condition: currency, tracked, or having a system value.
    // EUR-BANK comes after them to show that the filter goes on past a rejected row and keeps the
    // order.
    const std::vector<AccountRow> folios = {
        settleFolio("USD-CARD", "USD"),       settleFolio("EUR-CASH", "EUR"),
        settleFolio("EUR-OFF", "EUR", false), settleFolio("EUR-SYS", "EUR", true, "shared"),
        settleFolio("EUR-BANK", "EUR"),
    };
    std::vector<std::string> got;
    for (const auto& row : usableFolios(folios, "EUR")) got.push_back(row.ulid);
    EXPECT_EQ(got, (std::vector<std::string>{"EUR-CASH", "EUR-BANK"}));
    EXPECT_TRUE(usableFolios(folios, "GBP").empty());
}

TEST(SettleUp, OpensFromTheDebtOrFromMe) {
    const SharedGroupBundle group = settleGroup();
    // The debt's minor units become editable text: 1250 turns into "12.50", while the even 1200
    // below turns into "12" without decimals.
    SettleUpState owing(group, Debt{"ME", "ANN", 1250}, settleDay());
    EXPECT_EQ(owing.from, "ME");
    EXPECT_EQ(owing.to, std::optional<std::string>("ANN"));
    EXPECT_EQ(owing.amountText, "12.50");
    EXPECT_TRUE(owing.involvesMe());
    EXPECT_EQ(owing.folioLabel(), "From folio");
    EXPECT_EQ(owing.recordSubtitle(), "Takes the money from a folio in your ledger.");

    SettleUpState owed(group, Debt{"ANN", "ME", 1200}, settleDay());
    EXPECT_EQ(owed.amountText, "12");
    EXPECT_EQ(owed.folioLabel(), "Into folio");
    EXPECT_EQ(owed.recordSubtitle(), "Adds the money to a folio in your ledger.");

    // A folio in the right currency is passed in, so the refusal can only come from my not being
    // part of this payment.
    SettleUpState others(group, Debt{"ANN", "BEN", 500}, settleDay());
    EXPECT_FALSE(others.involvesMe());
    EXPECT_FALSE(others.folioOffered({settleFolio("EUR-CASH", "EUR")}));

    SettleUpState fresh(group, std::nullopt, settleDay());
    EXPECT_EQ(fresh.from, "ME");
    EXPECT_FALSE(fresh.to);
    EXPECT_EQ(fresh.amountText, "");
    EXPECT_FALSE(fresh.folioOffered({}));
    EXPECT_TRUE(fresh.folioOffered({settleFolio("EUR-CASH", "EUR")}));
}

TEST(SettleUp, SaveChecksPeopleThenAmount) {
    const SharedGroupBundle group = settleGroup();
    struct Case {
        const char* name;
        std::string from;
        std::optional<std::string> to;
        std::string amount;
        std::string error;
    };
    // Two rows break both rules at once, "no receiver, no amount" and "payer is the receiver" with
    // amount 0. Both expect the people message, which fixes the order of the checks.
    const std::vector<Case> cases = {
        {"no receiver, valid amount", "ME", std::nullopt, "5", kSettlePeopleError},
        {"no receiver, no amount", "ME", std::nullopt, "", kSettlePeopleError},
        {"payer is the receiver", "ANN", "ANN", "0", kSettlePeopleError},
        {"zero", "ME", "ANN", "0", kSettleAmountError},
        {"empty", "ME", "ANN", "", kSettleAmountError},
        {"not a number", "ME", "ANN", "abc", kSettleAmountError},
        {"negative", "ME", "ANN", "-3", kSettleAmountError},
        {"fine", "ME", "ANN", "7.5", ""},
    };
    for (const auto& c : cases) {
        SettleUpState state(group, std::nullopt, settleDay());
        // Planted so that the "fine" case proves a successful save clears an old message, and the
        // others prove it is replaced.
        state.error = "an earlier error";
        state.from = c.from;
        state.to = c.to;
        state.amountText = c.amount;
        const auto draft = state.save();
        EXPECT_EQ(state.error, c.error) << c.name;
        EXPECT_EQ(draft.has_value(), c.error.empty()) << c.name;
    }
}

TEST(SettleUp, TheFolioGoesOnlyWhileTheSwitchIsOnAndIAmInIt) {
    const SharedGroupBundle group = settleGroup();
    const std::vector<AccountRow> usable = {settleFolio("EUR-CASH", "EUR"), settleFolio("EUR-BANK", "EUR")};
    struct Case {
        const char* name;
        bool record;
        std::string from;
        std::string to;
        std::optional<std::string> folio;
    };
    const std::vector<Case> cases = {
        {"on, I pay", true, "ME", "ANN", "EUR-CASH"},
        {"on, I receive", true, "BEN", "ME", "EUR-CASH"},
        {"off", false, "ME", "ANN", std::nullopt},
        {"left on, then others", true, "ANN", "BEN", std::nullopt},
    };
    for (const auto& c : cases) {
        SettleUpState state(group, Debt{"ME", "ANN", 400}, settleDay());
        // Must run before the payer and receiver are overwritten: the state then holds EUR-CASH in
        // every case, and the last two show save() withholding a folio that is still chosen.
        state.chooseFolio(usable);
        state.record = c.record;
        state.from = c.from;
        state.to = c.to;
        state.note = "  cash  ";
        const auto draft = state.save();
        ASSERT_TRUE(draft) << c.name;
        EXPECT_EQ(draft->folio, c.folio) << c.name;
        // The amount text is never touched, so this checks the round trip from 400 minor units to
        // text and back.
        EXPECT_EQ(draft->amountMinor, 400) << c.name;
        EXPECT_EQ(draft->from, c.from) << c.name;
        EXPECT_EQ(draft->to, c.to) << c.name;
        // The note reaches the draft with its outer spaces intact.
        EXPECT_EQ(draft->note, "  cash  ") << c.name;
        EXPECT_EQ(draft->day, settleDay()) << c.name;
    }
}

TEST(SettleUp, ChoosesTheFirstFolioAndKeepsAPickThatStaysUsable) {
    const SharedGroupBundle group = settleGroup();
    SettleUpState state(group, std::nullopt, settleDay());
    // With nothing chosen yet, an empty list leaves the folio unset instead of failing.
    state.chooseFolio({});
    EXPECT_FALSE(state.folio);
    state.chooseFolio({settleFolio("A", "EUR"), settleFolio("B", "EUR")});
    EXPECT_EQ(state.folio, std::optional<std::string>("A"));
    // Picks the second entry, so that the next call would visibly undo it if it simply took the
    // first one again.
    state.folio = "B";
    state.chooseFolio({settleFolio("A", "EUR"), settleFolio("B", "EUR")});
    EXPECT_EQ(state.folio, std::optional<std::string>("B"));
    // B was deleted meanwhile.
    state.chooseFolio({settleFolio("C", "EUR")});
    EXPECT_EQ(state.folio, std::optional<std::string>("C"));
}

TEST(FriendSettle, BalanceIsTakenInTheAppCurrencyElseTheFirstOpenOne) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::int64_t>> owed;
        std::int64_t balance;
        std::string currency;
        std::string amount;
        std::string direction;
    };
    // USD is listed first in the top case, yet EUR, the app currency, wins because it has an open
    // balance. The amount text drops the sign, -300 giving "3", and the direction carries it
    // instead. A settled friend falls back to the app currency with "0".
    const std::vector<Case> cases = {
        {"owes me in both, app currency first", {{"USD", 800}, {"EUR", 1250}}, 1250, "EUR", "12.50", "Ann pays you"},
        {"only another currency", {{"USD", 800}}, 800, "USD", "8", "Ann pays you"},
        {"I owe", {{"EUR", -300}}, -300, "EUR", "3", "You pay Ann"},
        {"settled", {}, 0, "EUR", "0", "You pay Ann"},
    };
    for (const auto& c : cases) {
        const FriendSettleState state(friendOwing(c.owed), "EUR", settleDay());
        EXPECT_EQ(state.balance(), c.balance) << c.name;
        EXPECT_EQ(state.currency(), c.currency) << c.name;
        EXPECT_EQ(state.amountText, c.amount) << c.name;
        EXPECT_EQ(state.direction(), c.direction) << c.name;
    }
    const FriendSettleState owed(friendOwing({{"EUR", 500}}), "EUR", settleDay());
    EXPECT_EQ(owed.folioLabel(), "Into folio");
    EXPECT_EQ(owed.recordSubtitle(), "Adds the money to a folio in your ledger.");
    const FriendSettleState owing(friendOwing({{"EUR", -500}}), "EUR", settleDay());
    EXPECT_EQ(owing.folioLabel(), "From folio");
    EXPECT_EQ(owing.recordSubtitle(), "Takes the money from a folio in your ledger.");
}

TEST(FriendSettle, SaveChecksInOrderAndSendsAmountOnlyForAPart) {
    // Built with the real formatter, so the test does not depend on how amounts are written.
    const std::string tooMuch = "That is more than the " + moneyAbs(1250, "EUR") + " balance.";
    struct Case {
        const char* name;
        std::string amount;
        bool record;
        bool withFolio;
        std::string error;
        std::optional<std::int64_t> sent;
    };
    // Checks run amount, then limit, then folio: 12.51 is 1251, above 1250, and reports that even
    // though the folio is missing too. A full payment sends no amount; "12.5" counts as full
    // because the parsed value is compared, not the text. One cent less sends 1249.
    const std::vector<Case> cases = {
        {"empty, folio missing too", "", true, false, kSettleAmountError, std::nullopt},
        {"zero", "0", false, false, kSettleAmountError, std::nullopt},
        {"above, folio missing too", "12.51", true, false, tooMuch, std::nullopt},
        {"folio missing", "12.50", true, false, kSettleFolioError, std::nullopt},
        {"full balance", "12.50", false, false, "", std::nullopt},
        {"full balance written plainly", "12.5", true, true, "", std::nullopt},
        {"a cent less", "12.49", false, false, "", 1249},
    };
    for (const auto& c : cases) {
        FriendSettleState state(friendOwing({{"EUR", 1250}}), "EUR", settleDay());
        state.error = "an earlier error";
        state.amountText = c.amount;
        state.record = c.record;
        if (c.withFolio) state.chooseFolio({settleFolio("EUR-CASH", "EUR")});
        const auto draft = state.save();
        EXPECT_EQ(state.error, c.error) << c.name;
        ASSERT_EQ(draft.has_value(), c.error.empty()) << c.name;
        // Rejected cases end here, as there is no draft to look at.
        if (!draft) continue;
        // The debt was booked in trip T0, but the draft names the pair group.
        EXPECT_EQ(draft->pairGroupUlid, "PAIR") << c.name;
        EXPECT_EQ(draft->amountMinor, c.sent) << c.name;
        EXPECT_EQ(draft->currency, "EUR") << c.name;
        EXPECT_EQ(draft->folio, c.withFolio ? std::optional<std::string>("EUR-CASH") : std::nullopt) << c.name;
    }
}

TEST(FriendSettle, AChosenFolioIsSentOnlyWithTheSwitchOn) {
    FriendSettleState state(friendOwing({{"EUR", -700}}), "EUR", settleDay());
    state.chooseFolio({settleFolio("EUR-CASH", "EUR")});
    // The switch has not been touched yet, so this also pins that it starts off. Saving again
    // below works from the same state, so the first save must leave the chosen folio in place.
    auto off = state.save();
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->folio);
    state.record = true;
    auto on = state.save();
    ASSERT_TRUE(on);
    EXPECT_EQ(on->folio, std::optional<std::string>("EUR-CASH"));
}
