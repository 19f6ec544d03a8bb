/*
 * Runs SharedStore against a test database: groups, members, categories, expenses, shares,
 * settlements and invites go in through the store's own calls and are read back as bundles, single
 * rows, table counts or watch values. The fixture keeps one store per test, and several tests
 * begin with the same seeded group G1, whose live and deleted rows show which reads filter
 * deletions. Writes are run to their result one after another, so a test's statements build on
 * each other. Watch values arrive later than the write that causes them, so the watch test settles
 * before it looks at what was recorded.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "budget/data/local/shared_store.h"
#include "budget_db_support.h"

using namespace budget;
using namespace budgettest;
using date::year;

namespace {

class SharedStoreTest : public BudgetDbTest {
protected:
    // The store is built at the first call, when the fixture's database is there to be passed in,
    // and later calls in the test share it.
    SharedStore& store() {
        if (!_store) _store.emplace(db());
        return *_store;
    }

    // A group G1 with two members, a live and a deleted category, a live and a deleted
    // expense with shares, a live and a deleted settlement, and an invite.
    void seedGroup() {
        runTask(store().upsertSharedGroup(group("G1", "beta")));
        // M2 goes in before M1, so a bundle that lists M1 first cannot just be echoing the
        // insertion order.
        runTask(store().replaceSharedMembers("G1", {member("M2", "G1", "left"), member("M1", "G1")}));
        runTask(store().upsertSharedCategory(sharedCategory("C1", "G1")));
        // C0 is stored after C1 but has the lower ulid, and its deletion time tells the full
        // category list from the live one.
        runTask(store().upsertSharedCategory(
            sharedCategory("C0", "G1").set(&SharedCategoryRow::deletedAt, berlinAt(year{2025} / 3 / 2))));
        runTask(store().upsertSharedExpense(expense("E1", "G1", year{2025} / 3 / 10)));
        runTask(store().upsertSharedExpense(expense("E2", "G1", year{2025} / 3 / 12)));
        runTask(store().upsertSharedExpense(
            expense("E0", "G1").set(&SharedExpenseRow::deletedAt, berlinAt(year{2025} / 3 / 15))));
        // 600 and 400 add up to 1000. E2 gets no shares here, so the bundle's share map must have
        // no entry for it.
        runTask(store().replaceShares("E1", {{"M1", 600}, {"M2", 400}}));
        runTask(store().replaceShares("E0", {{"M1", 1000}}));
        runTask(store().upsertSharedSettlement(settlement("S1", "G1")));
        runTask(store().upsertSharedSettlement(
            settlement("S0", "G1").set(&SharedSettlementRow::deletedAt, berlinAt(year{2025} / 3 / 15))));
        // Takes no group id, because the call replaces the whole invite list and not one group's
        // part of it.
        runTask(store().replaceSharedInvites({invite("V1", "G1")}));
    }

    std::optional<SharedStore> _store;
};

// Keeps the order of the rows, so one comparison checks both which rows came back and how they
// were sorted.
template <class Rows>
std::vector<std::string> ulidsOf(const Rows& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.ulid);
    return out;
}

}  // namespace

TEST_F(SharedStoreTest, BundleGathersTheGroupsRowsInTheirOrders) {
    seedGroup();
    // The dereference needs a live group: a missing or deleted one reads as nullopt.
    const SharedGroupBundle bundle = *runTask(store().loadSharedGroup("G1"));
    EXPECT_EQ(bundle.group.name, "beta");
    EXPECT_EQ(ulidsOf(bundle.members), (std::vector<std::string>{"M1", "M2"}));
    EXPECT_EQ(ulidsOf(bundle.activeMembers()), (std::vector<std::string>{"M1"}));
    ASSERT_NE(bundle.member("M2"), nullptr);  // any status
    EXPECT_EQ(bundle.member("M2")->status, "left");
    EXPECT_EQ(bundle.member("M9"), nullptr);
    // The category list keeps the deleted C0, unlike the expense and settlement lists below, which
    // leave out E0 and S0.
    EXPECT_EQ(ulidsOf(bundle.categories), (std::vector<std::string>{"C0", "C1"}));
    EXPECT_EQ(ulidsOf(bundle.liveCategories()), (std::vector<std::string>{"C1"}));
    // Newest first: E2 of 12 March comes before E1 of 10 March, although E1 was stored first.
    EXPECT_EQ(ulidsOf(bundle.expenses), (std::vector<std::string>{"E2", "E1"}));
    EXPECT_EQ(ulidsOf(bundle.settlements), (std::vector<std::string>{"S1"}));
    // Shares of the deleted expense are there too.
    EXPECT_EQ(bundle.shares, (std::map<std::string, std::map<std::string, std::int64_t>>{
                                 {"E0", {{"M1", 1000}}}, {"E1", {{"M1", 600}, {"M2", 400}}}}));
    EXPECT_FALSE(bundle.isHousehold());
    EXPECT_FALSE(bundle.iAmOwner());
}

TEST_F(SharedStoreTest, GroupsListByLowerCasedNameAndDeletedGroupsReadAsNone) {
    runTask(store().upsertSharedGroup(group("G1", "beta")));
    runTask(store().upsertSharedGroup(group("G2", "Alpha").set(&SharedGroupRow::myRole, "owner")));
    runTask(store().upsertSharedGroup(group("G3", "alpha").set(&SharedGroupRow::kind, "household")));
    runTask(store().upsertSharedGroup(group("G4", "aardvark").set(&SharedGroupRow::deletedAt, berlinAt(year{2025} / 3 / 1))));
    const auto bundles = runTask(store().loadSharedGroups());
    std::vector<std::string> order;
    for (const auto& bundle : bundles) order.push_back(bundle.group.ulid);
    // Lower-cased, the names are "beta", "alpha" and "alpha". G2 and G3 tie and come out in ulid
    // order, and G1 follows. G4 would sort first by name but is deleted.
    EXPECT_EQ(order, (std::vector<std::string>{"G2", "G3", "G1"}));
    EXPECT_TRUE(bundles[0].iAmOwner());
    EXPECT_TRUE(bundles[1].isHousehold());
    // A deleted group and an unknown one give the same answer here; sharedGroupByUlid below is the
    // call that can tell them apart.
    EXPECT_EQ(runTask(store().loadSharedGroup("G4")), std::nullopt);
    EXPECT_EQ(runTask(store().loadSharedGroup("G9")), std::nullopt);
    EXPECT_TRUE(runTask(store().sharedGroupByUlid("G4")));  // lookups include deleted rows
}

TEST_F(SharedStoreTest, ReplacementsTouchOnlyWhatTheyReplace) {
    runTask(store().replaceSharedMembers("G1", {member("M1", "G1"), member("M2", "G1")}));
    runTask(store().replaceSharedMembers("G2", {member("N1", "G2")}));
    // An empty list clears the members of G1; N1 of G2 is the one row that may remain.
    runTask(store().replaceSharedMembers("G1", {}));
    EXPECT_EQ(count("shared_members"), 1);

    runTask(store().replaceSharedInvites({invite("V1", "G1"), invite("V2", "G2")}));
    // Members are replaced per group, invites as a whole: storing V3 of G3 also removes V1 of G1
    // and V2 of G2.
    runTask(store().replaceSharedInvites({invite("V3", "G3")}));
    EXPECT_EQ(text("SELECT group_concat(ulid) FROM shared_invites"), "V3");

    // A share of zero is kept as a row of its own and read back, not dropped.
    runTask(store().replaceShares("E1", {{"M1", 600}, {"M2", 0}}));
    runTask(store().replaceShares("E2", {{"M1", 5}}));
    EXPECT_EQ(runTask(store().sharesFor("E1")), (ShareMap{{"M1", 600}, {"M2", 0}}));
    runTask(store().replaceShares("E1", {}));
    EXPECT_TRUE(runTask(store().sharesFor("E1")).empty());
    EXPECT_EQ(runTask(store().sharesFor("E2")), (ShareMap{{"M1", 5}}));

    // A member row that fails its check leaves the old members in place.
    runTask(store().replaceSharedMembers("G2", {member("N2", "G2")}));
    // The valid N3 stands before the broken N4, so a replacement done row by row would leave N3
    // behind or lose N2.
    const std::vector<SharedMembersCompanion> broken{member("N3", "G2"), member("N4", "G2").unset(&SharedMemberRow::name)};
    EXPECT_THROW(runTask(store().replaceSharedMembers("G2", broken)), platform::sql::ValidationError);
    EXPECT_EQ(text("SELECT group_concat(ulid) FROM shared_members WHERE group_ulid = 'G2'"), "N2");
}

TEST_F(SharedStoreTest, PurgesRemoveDependentsAndKeepTheRest) {
    seedGroup();
    // G2 gets one row each in the group, member, expense and share tables, which is why the counts
    // after the purge of G1 are one and not zero.
    runTask(store().upsertSharedGroup(group("G2")));
    runTask(store().replaceSharedMembers("G2", {member("X1", "G2")}));
    runTask(store().upsertSharedExpense(expense("X2", "G2")));
    runTask(store().replaceShares("X2", {{"X1", 1000}}));
    runTask(store().upsertSharedExpense(expense("E3", "G1").set(&SharedExpenseRow::categoryUlid, "C1")));

    runTask(store().purgeSharedCategory("C1"));
    // The expense keeps naming the purged category, so readers must cope with a category ulid that
    // has no row.
    EXPECT_EQ(runTask(store().sharedExpenseByUlid("E3"))->categoryUlid, "C1");

    runTask(store().purgeSharedExpense("E1"));
    EXPECT_EQ(runTask(store().sharedExpenseByUlid("E1")), std::nullopt);
    EXPECT_TRUE(runTask(store().sharesFor("E1")).empty());

    runTask(store().purgeSharedGroup("G1"));
    // E1's shares went with its own purge, so the share count also proves that the share of the
    // deleted E0 is removed with its group.
    for (const char* table : {"shared_groups", "shared_members", "shared_expenses", "shared_expense_shares"}) {
        EXPECT_EQ(count(table), 1) << table;  // only G2's rows are left
    }
    EXPECT_EQ(count("shared_categories"), 0);
    EXPECT_EQ(count("shared_settlements"), 0);
    EXPECT_EQ(count("shared_invites"), 1);  // invites stay

    // Purging an unknown ulid does nothing and raises no error.
    runTask(store().purgeSharedSettlement("nobody"));
    runTask(store().removeSharedInvite("V1"));
    EXPECT_EQ(count("shared_invites"), 0);
}

TEST_F(SharedStoreTest, MarksAndLedgerLinksChangeOnlyTheirColumns) {
    runTask(store().upsertSharedExpense(expense("E1", "G1")
                                            .set(&SharedExpenseRow::version, std::int64_t{3})
                                            .set(&SharedExpenseRow::ledgerAccountUlid, "A0")
                                            .set(&SharedExpenseRow::pendingLedgerAccountUlid, "A1")));
    const SharedExpenseRow before = *runTask(store().sharedExpenseByUlid("E1"));

    runTask(store().markSharedExpenseClean("E1"));
    SharedExpenseRow clean = *runTask(store().sharedExpenseByUlid("E1"));
    EXPECT_TRUE(clean.synced);
    EXPECT_FALSE(clean.dirty);
    // With the two flags set back, comparing whole rows proves that the mark touched no other
    // column, version and updatedAt included.
    clean.synced = before.synced;
    clean.dirty = before.dirty;
    EXPECT_EQ(clean, before);

    // Passing no account clears the stored "A0", and the pending "A1" goes too although the call
    // does not name it.
    runTask(store().setSharedLedgerLink("E1", std::nullopt, "T1"));
    const SharedExpenseRow linked = *runTask(store().sharedExpenseByUlid("E1"));
    EXPECT_EQ(linked.ledgerAccountUlid, std::nullopt);
    EXPECT_EQ(linked.ledgerTransactionUlid, "T1");
    EXPECT_EQ(linked.pendingLedgerAccountUlid, std::nullopt);
    EXPECT_EQ(linked.version, 3);
    EXPECT_EQ(linked.updatedAt, before.updatedAt);
    // A ledger link leaves the clean mark in place, so it does not put the expense among the
    // pending changes read below.
    EXPECT_FALSE(linked.dirty);

    runTask(store().upsertSharedCategory(sharedCategory("C1", "G1")));
    runTask(store().upsertSharedSettlement(settlement("S1", "G1").set(&SharedSettlementRow::deletedAt,
                                                                      berlinAt(year{2025} / 3 / 20))));
    // E1 was marked clean above and is left out. S1 is deleted but still pending, since its
    // deletion has to be sent as well.
    const PendingSharedChanges pending = runTask(store().pendingSharedChanges());
    EXPECT_EQ(ulidsOf(pending.categories), (std::vector<std::string>{"C1"}));
    EXPECT_TRUE(pending.expenses.empty());
    EXPECT_EQ(ulidsOf(pending.settlements), (std::vector<std::string>{"S1"}));  // deleted ones included
    runTask(store().markSharedCategoryClean("C1"));
    runTask(store().markSharedSettlementClean("S1"));
    runTask(store().markSharedSettlementClean("nobody"));
    const PendingSharedChanges after = runTask(store().pendingSharedChanges());
    EXPECT_TRUE(after.categories.empty() && after.settlements.empty());
}

TEST_F(SharedStoreTest, GroupWatchesReEmitOnEverySharedChangeAndIgnoreTheLedger) {
    seedGroup();
    Recorder<std::optional<SharedGroupBundle>> one;
    Recorder<std::vector<SharedGroupBundle>> all;
    Recorder<std::vector<SharedInviteRow>> invites;
    auto w1 = store().watchSharedGroup("G1", one.listener());
    auto w2 = store().watchSharedGroups(all.listener());
    auto w3 = store().watchSharedInvites(invites.listener());
    // Every watch first delivers the current state; waiting for it makes the later counts start
    // from one.
    ASSERT_TRUE(one.waitFor(1) && all.waitFor(1) && invites.waitFor(1));
    ASSERT_TRUE(one.last());
    EXPECT_EQ(ulidsOf(invites.last()), (std::vector<std::string>{"V1"}));

    // Another group's change gives an equal bundle again.
    runTask(store().upsertSharedGroup(group("G2")));
    settle();
    ASSERT_EQ(one.values.size(), 2u);
    // Equal values are not held back, so a listener must accept the same bundle twice.
    EXPECT_EQ(one.values[1], one.values[0]);
    EXPECT_EQ(all.last().size(), 2u);

    // A change inside the group shows up; a ledger write and an invite change do not
    // re-run the group watches.
    runTask(store().replaceShares("E2", {{"M1", 700}}));
    settle();
    EXPECT_EQ(one.last()->shares.at("E2").at("M1"), 700);
    // Taken after settling, so any further value could come only from the account write that
    // follows.
    const std::size_t seen = one.values.size();
    runTask(db().upsertAccount(folio("A")));
    settle();
    EXPECT_EQ(one.values.size(), seen);
    // Still the first value: the group and share writes above did not run the invite watch.
    EXPECT_EQ(invites.values.size(), 1u);

    runTask(store().upsertSharedGroup(group("G1").set(&SharedGroupRow::deletedAt, berlinAt(year{2025} / 3 / 30))));
    settle();
    // Deleting the watched group does not end its watch; it delivers nullopt, while the list watch
    // is left with G2.
    EXPECT_EQ(one.last(), std::nullopt);
    EXPECT_EQ(all.last().size(), 1u);

    runTask(store().removeSharedInvite("V1"));
    settle();
    EXPECT_TRUE(invites.last().empty());
}
