/*
 * Tests the activity and friend repositories on in-memory databases, along with the values an
 * activity row derives from its stored verb and payload. Rows are put in through the database, the
 * repository call under test is run to its end by runTask, and the outcome is read back from the
 * database or from a Recorder. A test waits for the Recorder to reach a number of deliveries
 * before it looks at the last one.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/data/activity_repository.h"
#include "notes/data/friend_repository.h"
#include "notes_db_support.h"

using namespace notestest;
using notes::ActivityRepository;
using notes::ActivityRow;
using notes::FriendRepository;
using notes::FriendRow;

namespace {

// GoogleTest makes a new fixture for each test, so each starts with an empty database. The zone is
// declared first and so is in place before the database opens and until after it closes.
class ActivityRepo : public ::testing::Test {
protected:
    PinnedZone zone;
    notes::AppDatabase db{":memory:"};
    ActivityRepository repo{db};

    void put(const std::string& ulid, std::int64_t count, bool byMe) {
        auto row = activity(ulid, "task.completed", utcAt(2025, 3, 14));
        row.set(&ActivityRow::acknowledgmentsCount, count).set(&ActivityRow::acknowledgedByMe, byMe);
        runTask(db.upsertActivity(row));
    }
    // Dereferences the result unchecked, so use it only for a ULID that put() has stored.
    ActivityRow row(const std::string& ulid) { return *runTask(db.activityByUlid(ulid)); }
};

}  // namespace

TEST_F(ActivityRepo, AcknowledgingCountsOnceAndMarksItForSending) {
    put("01A", 2, false);
    const ActivityRow before = row("01A");
    runTask(repo.acknowledge("01A"));
    // Built from the row as it was, with three fields changed, so the comparison also fails if
    // acknowledging touches any other field. The count goes from 2 to 3.
    ActivityRow expected = before;
    expected.acknowledgmentsCount = 3;
    expected.acknowledgedByMe = true;
    expected.ackPending = true;
    EXPECT_EQ(row("01A"), expected);

    runTask(repo.acknowledge("01A"));
    // Repeated while the first is still waiting to be sent: the count stays 3 and the pending mark
    // stays set.
    EXPECT_EQ(row("01A"), expected);

    // Once sent, a further call still changes nothing.
    EXPECT_TRUE(runTask(db.markAckClean("01A")));
    // Setting the pending mark again here would send the same acknowledgement a second time.
    runTask(repo.acknowledge("01A"));
    EXPECT_EQ(row("01A").acknowledgmentsCount, 3);
    EXPECT_FALSE(row("01A").ackPending);

    runTask(repo.acknowledge("01NOTHERE"));  // no error
}

TEST_F(ActivityRepo, TwoAcknowledgementsInFlightCountOnce) {
    put("01A", 0, false);
    // Both are issued before either has read anything.
    auto first = repo.acknowledge("01A");
    auto second = repo.acknowledge("01A");
    runTask(std::move(first));
    runTask(std::move(second));
    // Two calls that each trusted an early read of the row would count twice; the later one has to
    // notice that the row is already acknowledged.
    EXPECT_EQ(row("01A").acknowledgmentsCount, 1);
}

TEST_F(ActivityRepo, WatchDeliversTheNewest200AndFollowsAcknowledgements) {
    runTask(db.executor().transaction({"activities"}, [](SQLite::Database& c) {
        // ULIDs run from 01A1000 to 01A1249 and each row is an hour later than the one before, so
        // the highest number is the newest.
        for (int i = 0; i < 250; ++i) {
            platform::sql::insert(c, activity("01A" + std::to_string(1000 + i), "note.shared",
                                              utcAt(2025, 1, 1) + std::chrono::hours(i)));
        }
    }));
    Recorder<std::vector<ActivityRow>> feed;
    auto watch = repo.watch(feed.onValue());
    ASSERT_TRUE(feed.waitFor(1));
    ASSERT_EQ(feed.last().size(), 200u);
    // The newest row is i = 249. Two hundred rows from there reach down to i = 50, so 01A1050
    // comes last and the 50 oldest are left out.
    EXPECT_EQ(feed.last().front().ulid, "01A1249");
    EXPECT_EQ(feed.last().back().ulid, "01A1050");

    runTask(repo.acknowledge("01A1249"));
    // The second delivery is caused by the write alone. The row is still in front, as
    // acknowledging does not change its place.
    ASSERT_TRUE(feed.waitFor(2));
    EXPECT_TRUE(feed.last().front().acknowledgedByMe);
}

TEST(ActivityRowProperties, AcknowledgeableVerbs) {
    struct Case {
        const char* verb;
        bool acknowledgeable;
    };
    // The verb has to match as a whole: "shared" without its subject and "note.shared.later" with
    // more behind it are both refused.
    for (const auto& c : std::vector<Case>{{"task.completed", true},
                                           {"task.reopened", true},
                                           {"note.shared", true},
                                           {"task_list.shared", true},
                                           {"task.assigned", false},
                                           {"note.updated", false},
                                           {"shared", false},
                                           {"note.shared.later", false}}) {
        SCOPED_TRACE(c.verb);
        ActivityRow row;
        row.verb = c.verb;
        EXPECT_EQ(row.isAcknowledgeable(), c.acknowledgeable);
    }
}

TEST(ActivityRowProperties, VerbLabels) {
    struct Case {
        const char* verb;
        const char* label;
    };
    // In the fallback, dots and underscores become spaces and the case is kept. "Note.Created"
    // shows that the lookup is case-sensitive, since it does not get the label of "note.created".
    for (const auto& c : std::vector<Case>{{"note.created", "created a note"},
                                           {"note.updated", "edited a note"},
                                           {"note.deleted", "trashed a note"},
                                           {"note.shared", "shared a note"},
                                           {"task_list.created", "created a list"},
                                           {"task_list.updated", "edited a list"},
                                           {"task_list.deleted", "trashed a list"},
                                           {"task_list.shared", "shared a list"},
                                           {"task.created", "added a task"},
                                           {"task.updated", "edited a task"},
                                           {"task.deleted", "removed a task"},
                                           {"task.completed", "completed a task"},
                                           {"task.reopened", "reopened a task"},
                                           {"task.assigned", "assigned a task"},
                                           // Unknown verbs read as their words.
                                           {"task_list.archived_again", "task list archived again"},
                                           {"friend.request", "friend request"},
                                           {"joined", "joined"},
                                           {"Note.Created", "Note Created"}}) {
        SCOPED_TRACE(c.verb);
        ActivityRow row;
        row.verb = c.verb;
        EXPECT_EQ(row.verbLabel(), c.label);
    }
}

TEST(ActivityRowProperties, PayloadIsAnObjectOrEmpty) {
    struct Case {
        const char* stored;
        nlohmann::json payload;
    };
    // Valid JSON that is no object, such as an array or a quoted string, gives the same empty
    // object as plain text, empty text or JSON cut off in the middle; none of them may throw.
    for (const auto& c : std::vector<Case>{{R"({"title":"Milk","n":2})", {{"title", "Milk"}, {"n", 2}}},
                                           {"{}", nlohmann::json::object()},
                                           {"[]", nlohmann::json::object()},
                                           {"plain text", nlohmann::json::object()},
                                           {"\"text\"", nlohmann::json::object()},
                                           {"", nlohmann::json::object()},
                                           {R"({"broken":)", nlohmann::json::object()}}) {
        SCOPED_TRACE(c.stored);
        ActivityRow row;
        row.payloadJson = c.stored;
        EXPECT_EQ(row.payload(), c.payload);
    }
}

TEST(FriendRepo, AcceptedFriendsComeFirstAndPendingRequestsCanBeLeftOut) {
    PinnedZone zone;
    notes::AppDatabase db(":memory:");
    FriendRepository repo(db);
    // A pending request in the other direction, to show that the full list has it too.
    auto outgoing = friendRow(4, "pending", "Abe");
    outgoing.set(&FriendRow::direction, "outgoing");
    runTask(db.replaceFriends({friendRow(1, "pending", "Cat"), friendRow(2, "accepted", "Zoe"),
                               friendRow(3, "accepted", "Bob"), outgoing}));

    Recorder<std::vector<FriendRow>> all, accepted;
    auto w1 = repo.watch(all.onValue());
    auto w2 = repo.watchAccepted(accepted.onValue());
    ASSERT_TRUE(all.waitFor(1) && accepted.waitFor(1));
    const auto names = [](const std::vector<FriendRow>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.userName);
        return out;
    };
    // Accepted friends come first, and names are in order within each group. Abe therefore follows
    // Zoe, and the order of insertion, Cat, Zoe, Bob, Abe, plays no part.
    EXPECT_EQ(names(all.last()), (std::vector<std::string>{"Bob", "Zoe", "Abe", "Cat"}));
    EXPECT_EQ(names(accepted.last()), (std::vector<std::string>{"Bob", "Zoe"}));

    // The new set replaces the old one: Bob and Zoe are gone because they are not in it, and Cat
    // now shows up as accepted.
    runTask(db.replaceFriends({friendRow(1, "accepted", "Cat")}));
    ASSERT_TRUE(accepted.waitFor(2));
    EXPECT_EQ(names(accepted.last()), std::vector<std::string>{"Cat"});
}
