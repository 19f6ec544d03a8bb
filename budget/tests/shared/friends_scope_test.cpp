/*
 * Checks that the friends list held by a Scope follows the database: a pair group with a second
 * member, written through SharedStore, appears as one friend, and purging the group takes that
 * friend away again.
 */
#include <gtest/gtest.h>

#include "budget/app/scope.h"
#include "budget/tests/budget_db_support.h"
#include "testkit/run_task.h"

using namespace budget;
using namespace budgettest;

namespace {

class FriendsScopeTest : public BudgetDbTest {};

}  // namespace

TEST_F(FriendsScopeTest, FollowsTheStoredPairGroups) {
    Scope::Overrides overrides;
    overrides.database = &db();
    Scope scope(overrides);
    auto& friends = scope.friends();
    EXPECT_EQ(&friends, &scope.friends());
    EXPECT_TRUE(friends.get().empty());

    SharedStore store(db());
    runTask(store.upsertSharedGroup(group("P1", "Ann").set(&SharedGroupRow::kind, "pair")));
    runTask(store.replaceSharedMembers("P1", {member("M-ME", "P1"), member("M-ANN", "P1")}));
    // The list catches up some time after the write has returned, so wait before indexing into it.
    ASSERT_TRUE(testkit::waitUntil([&] { return friends.get().size() == 1; }));
    EXPECT_EQ(friends.get()[0].friendRow().ulid, "M-ANN");
    EXPECT_EQ(friends.get()[0].ulid(), "P1");

    runTask(store.purgeSharedGroup("P1"));
    ASSERT_TRUE(testkit::waitUntil([&] { return friends.get().empty(); }));
    scope.dispose();
}
