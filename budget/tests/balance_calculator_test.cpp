/*
 * Runs BalanceCalculator over small hand-built lists of folios and transactions and compares the
 * resulting minor-unit amounts exactly. The same two lists feed three views: forAccounts gives a
 * balance per listed folio, inFolios adds up the ones that count as your money, and sharedBalance
 * picks the first folio tagged "shared". The cases fix the sign of each type, the treatment of
 * deleted rows and unlisted folios, the order of results, and how an amount outside the range
 * turns a balance into kUnknownMinor. No state passes from one test to the next.
 */
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "budget/core/local_date.h"
#include "budget/core/money_sum.h"
#include "budget/domain/balance_calculator.h"

using namespace budget;

namespace {

// Tests fill this by position, so {"SHR", 0, true, false, "shared"} sets ulid, starting balance,
// tracked, archived and system in turn. Inserting or reordering fields would shift those values.
struct Folio {
    std::string ulid;
    std::int64_t startingBalanceMinor = 0;
    bool tracked = true;
    bool archived = false;
    std::optional<std::string> system{};
};

// Both optionals default to empty, so {"A", "income", 100} is a live row without a destination.
struct Txn {
    std::string accountUlid;
    std::string type;
    std::int64_t amountMinor = 0;
    std::optional<std::string> destAccountUlid{};
    std::optional<TimePoint> deletedAt{};
};

Txn deleted(Txn txn) {
    txn.deletedAt = TimePoint{std::chrono::seconds(1700000000)};
    return txn;
}

// Copies in the map's own iteration order, so comparing with Entries checks the order as well as
// the amounts.
std::vector<std::pair<std::string, std::int64_t>> entries(const BalanceMap& map) {
    return {map.begin(), map.end()};
}

using Entries = std::vector<std::pair<std::string, std::int64_t>>;

TEST(BalanceCalculator, EmptyFolioList) {
    const std::vector<Folio> none;
    const std::vector<Txn> txns{{"A", "income", 100}};
    EXPECT_TRUE(BalanceCalculator::forAccounts(none, txns).empty());
    EXPECT_EQ(BalanceCalculator::inFolios(none, txns), 0);
    // No shared folio gives nullopt, which keeps it apart from a shared folio whose balance is 0.
    EXPECT_EQ(BalanceCalculator::sharedBalance(none, txns), std::nullopt);
}

TEST(BalanceCalculator, AppliesEachTypeWithItsSign) {
    const std::vector<Folio> folios{{"A", 10000}, {"B", 0}};
    const std::vector<Txn> txns{
        {"A", "income", 2500},
        {"A", "expense", 1000},
        {"A", "transfer", 500, "B"},
        {"A", "refund", 30},                      // no such type: an expense
        {"B", "transfer", 70, "B"},               // to itself: unchanged
        {"A", "income", 2500, std::nullopt, {}},  // same again, to be deleted below
    };
    std::vector<Txn> withDeleted = txns;
    withDeleted.back() = deleted(withDeleted.back());
    withDeleted.push_back(deleted({"A", "expense", 99999}));
    withDeleted.push_back(deleted({"Z", "transfer", 400, "B"}));

    // A is 10000 + 2500 - 1000 - 500 - 30 = 10970. B gets the 500, and its transfer to itself
    // takes off 70 and adds 70 back. The three deleted rows add nothing, although the one from Z
    // names a listed destination.
    EXPECT_EQ(entries(BalanceCalculator::forAccounts(folios, withDeleted)), (Entries{{"A", 10970}, {"B", 500}}));
}

TEST(BalanceCalculator, UnlistedFoliosOnlyAffectTheListedSide) {
    const std::vector<Folio> folios{{"A", 0}};
    const std::vector<Txn> txns{
        {"A", "transfer", 300, "GONE"},  // only debits A
        {"GONE", "transfer", 1000, "A"}, // only credits A
        {"GONE", "income", 5000},        // ignored
        {"A", "transfer", 50},           // no destination: still leaves A
    };
    const BalanceMap balances = BalanceCalculator::forAccounts(folios, txns);
    // 0 - 300 + 1000 - 50 = 650, and GONE gets no entry of its own.
    EXPECT_EQ(entries(balances), (Entries{{"A", 650}}));
}

TEST(BalanceCalculator, FirstAppearanceOrderAndLaterDuplicatesReplace) {
    // The second C replaces the starting balance 1 with 300 but keeps C's first place, so the
    // income gives 305 ahead of A and B.
    const std::vector<Folio> folios{{"C", 1}, {"A", 2}, {"C", 300}, {"B", 4}};
    const std::vector<Txn> txns{{"C", "income", 5}};
    EXPECT_EQ(entries(BalanceCalculator::forAccounts(folios, txns)), (Entries{{"C", 305}, {"A", 2}, {"B", 4}}));
}

TEST(BalanceCalculator, YourMoneyIsTrackedUnarchivedAndUntagged) {
    const Folio checking{"CHK", 10000};
    const Folio cashTag{"TAG", 500, false};
    const Folio archived{"OLD", 700, true, true};
    const Folio shared{"SHR", 0, true, false, "shared"};
    const Folio otherSystem{"SYS", 900, true, false, "loan"};
    EXPECT_TRUE(BalanceCalculator::isYourMoney(checking));
    EXPECT_FALSE(BalanceCalculator::isYourMoney(cashTag));
    EXPECT_FALSE(BalanceCalculator::isYourMoney(archived));
    EXPECT_FALSE(BalanceCalculator::isYourMoney(shared));
    EXPECT_FALSE(BalanceCalculator::isYourMoney(otherSystem));

    const std::vector<Folio> folios{checking, cashTag, archived, shared, otherSystem};
    const std::vector<Txn> txns{
        {"CHK", "transfer", 2000, "SHR"},  // leaves your money
        {"TAG", "expense", 100},
        {"CHK", "income", 300},
        deleted({"CHK", "expense", 5000}),
    };
    // 10000 - 2000 + 300 = 8300. The 2000 moved to SHR is not added back, because a shared folio
    // is not your money.
    EXPECT_EQ(BalanceCalculator::inFolios(folios, txns), 8300);
    // The tag still gets a balance of its own.
    EXPECT_EQ(BalanceCalculator::forAccounts(folios, txns).at("TAG"), 400);
}

TEST(BalanceCalculator, SharedBalanceOfTheFirstSharedFolio) {
    const std::vector<Folio> folios{
        {"CHK", 10000}, {"SHR1", 0, true, false, "shared"}, {"SHR2", 5000, true, false, "shared"}};
    // With no rows the shared folio still exists, so the result is 0 rather than nullopt.
    EXPECT_EQ(BalanceCalculator::sharedBalance(folios, std::vector<Txn>{}), std::optional<std::int64_t>(0));

    const std::vector<Txn> txns{
        {"SHR1", "expense", 1200},
        {"CHK", "transfer", 200, "SHR1"},
        {"SHR1", "transfer", 50, "CHK"},
        deleted({"SHR1", "income", 10}),
        {"SHR2", "income", 999},
    };
    // 0 - 1200 + 200 - 50 = -1050. SHR2 comes second, so neither its 5000 nor its 999 counts.
    EXPECT_EQ(BalanceCalculator::sharedBalance(folios, txns), std::optional<std::int64_t>(-1050));

    const std::vector<Folio> noShared{{"CHK", 10000}, {"X", 0, true, false, "loan"}};
    EXPECT_EQ(BalanceCalculator::sharedBalance(noShared, txns), std::nullopt);
}

// Rows stored before amounts were bounded can hold any 64-bit number. A balance that takes
// one in is unknown, never a wrapped figure; the other folios keep theirs.
TEST(BalanceCalculator, ABalanceWithAnAmountBeyondRangeIsUnknownNotWrapped) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // The bound applies to a single amount, in both directions; a sum may go past it, as the 3 *
    // kTop case shows.
    constexpr std::int64_t kTop = kMaxAmountMinor;
    constexpr std::int64_t kUnknown = kUnknownMinor;
    struct Case {
        const char* what;
        std::vector<Folio> folios;
        std::vector<Txn> txns;
        Entries balances;
        std::int64_t inFolios;
        // Empty means that sharedBalance is not checked for this case, not that nullopt is
        // expected.
        std::optional<std::int64_t> shared;
    };
    // One unknown balance makes the sum unknown even when B is a plain 500, unless the folio lies
    // outside your money. In the first case 1000 minus kMin would overflow 64 bits. In the shared
    // case the later income of 700 does not make the balance known again.
    const Case cases[] = {
        {"an expense of the smallest number", {{"A", 1000}, {"B", 500}}, {{"A", "expense", kMin}},
         {{"A", kUnknown}, {"B", 500}}, kUnknown, std::nullopt},
        {"an income of the largest number", {{"A", 1000}, {"B", 500}}, {{"A", "income", kMax}},
         {{"A", kUnknown}, {"B", 500}}, kUnknown, std::nullopt},
        {"one minor unit past the range", {{"A", 0}}, {{"A", "income", kTop + 1}}, {{"A", kUnknown}}, kUnknown,
         std::nullopt},
        {"a starting balance of the smallest number", {{"A", kMin}, {"B", 500}}, {{"A", "income", 100}},
         {{"A", kUnknown}, {"B", 500}}, kUnknown, std::nullopt},
        {"a transfer beyond range, both sides", {{"A", 0}, {"B", 0}}, {{"A", "transfer", kMax, "B"}},
         {{"A", kUnknown}, {"B", kUnknown}}, kUnknown, std::nullopt},
        {"the range's ends add up exactly", {{"A", kTop}, {"B", -kTop}},
         {{"A", "income", kTop}, {"B", "expense", kTop}, {"A", "income", kTop}},
         {{"A", 3 * kTop}, {"B", -2 * kTop}}, kTop, std::nullopt},
        {"a deleted row beyond range counts for nothing", {{"A", 1000}}, {deleted({"A", "expense", kMin})},
         {{"A", 1000}}, 1000, std::nullopt},
        {"an archived folio's unknown balance stays out of your money", {{"A", 1000}, {"OLD", 0, true, true}},
         {{"OLD", "expense", kMin}}, {{"A", 1000}, {"OLD", kUnknown}}, 1000, std::nullopt},
        {"the shared folio's balance", {{"A", 1000}, {"S", 0, true, false, "shared"}},
         {{"S", "expense", kMin}, {"S", "income", 700}}, {{"A", 1000}, {"S", kUnknown}}, 1000, kUnknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entries(BalanceCalculator::forAccounts(c.folios, c.txns)), c.balances) << c.what;
        EXPECT_EQ(BalanceCalculator::inFolios(c.folios, c.txns), c.inFolios) << c.what;
        if (c.shared) EXPECT_EQ(BalanceCalculator::sharedBalance(c.folios, c.txns), c.shared) << c.what;
    }
}

}  // namespace
