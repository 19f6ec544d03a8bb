// What the friends page, the activity cards and the trash rows read from their rows:
// grouping by status and direction, each card's texts by actor, payload and
// acknowledgement state, and the trash rows' titles and deletion times.

#include <date/tz.h>
#include <gtest/gtest.h>

#include "notes/features/activity_screen_model.h"
#include "notes/features/friends_screen_model.h"
#include "notes/features/trash_screen_model.h"
#include "notes_db_support.h"

namespace notestest {
namespace {

using notes::ActivityRow;
using notes::FriendRow;

// Sets just the four fields a case varies and leaves the rest of the row at its defaults. The
// strings are taken by value so they can be moved into the row.
FriendRow person(std::int64_t id, std::string status, std::string direction, std::string name) {
    FriendRow f;
    f.id = id;
    f.status = std::move(status);
    f.direction = std::move(direction);
    f.userName = std::move(name);
    return f;
}

// Rows 6 and 7 are the ones that must vanish: an unlisted status, and a pending row whose
// direction is neither incoming nor outgoing. Neither may fall into a default group.
TEST(FriendGroups, SplitsByStatusAndDirectionKeepingOrderAndDroppingOddRows) {
    const auto groups = notes::groupFriends({
        person(1, "accepted", "outgoing", "Ada"),
        person(2, "accepted", "incoming", "Bo"),
        person(3, "pending", "incoming", "Cy"),
        person(4, "pending", "outgoing", "Di"),
        person(5, "pending", "incoming", "Ed"),
        person(6, "blocked", "incoming", "Fay"),
        person(7, "pending", "sideways", "Gus"),
    });
    // Reduces a group to its ids, so one comparison covers both membership and order, and a
    // failure prints plain numbers.
    const auto ids = [](const std::vector<FriendRow>& rows) {
        std::vector<std::int64_t> out;
        for (const auto& r : rows) out.push_back(r.id);
        return out;
    };
    // Direction plays no part once a friendship is accepted: 1 is outgoing and 2 is incoming, yet
    // both belong here.
    EXPECT_EQ(ids(groups.friends), (std::vector<std::int64_t>{1, 2}));
    // Rows 3 and 5 have an outgoing row between them in the input, so this also shows that
    // splitting keeps the relative order.
    EXPECT_EQ(ids(groups.incoming), (std::vector<std::int64_t>{3, 5}));
    EXPECT_EQ(ids(groups.outgoing), (std::vector<std::int64_t>{4}));
}

// Passed as the signed-in user's id. A card counts as the user's own when its actor equals this
// value, so kOther has to differ from it.
constexpr const char* kMe = "01HME000000000000000000000";
constexpr const char* kOther = "01HOTHER000000000000000000";

// One table row: the inputs for an ActivityRow first, then the texts expected from it. The tables
// fill it by position and most neighbours share a type, so reordering fields without reordering
// the rows would still compile and check the wrong things.
struct CardCase {
    const char* name;
    const char* actor;  // nullptr: no actor
    const char* actorName;  // nullptr: missing
    const char* subjectType;
    const char* verb;
    const char* payload;
    // Already includes the user's own acknowledgement: a count of 2 with byMe set reads
    // "Acknowledged by 2 (including you)", not 3.
    std::int64_t count;
    bool byMe;
    // Changes the pill's wording only; the count text and the choice of pill over button stay as
    // they are.
    bool pending;
    // Expected.
    const char* who;
    // Kept apart from who because the two differ: the user's own card says "You" but still uses
    // the real name here, and a missing name gives "Someone" there and "?" here.
    const char* avatarName;
    const char* title;
    const char* icon;
    const char* ackText;
    // "button" while the user can still acknowledge, "pill" once they have, and empty for their
    // own item or a verb that takes no acknowledgements.
    const char* ackAction;
    const char* pillText;
};

// Payloads that are not JSON, or are JSON but not an object, must give an empty title rather than
// a failure. The icon follows the verb as well as the subject: a completed task gets "task-done",
// a reopened one plain "task".
const CardCase kCards[] = {
    {"own item never offers the button", kMe, "Anna", "task", "task.completed", R"({"title":"Milk"})", 0, false, false,
     "You", "Anna", "Milk", "task-done", "No acknowledgments yet", "", ""},
    {"two acks, one mine", kOther, "Ben", "note", "note.shared", R"({"title":"Trip"})", 2, true, false,
     "Ben", "Ben", "Trip", "note", "Acknowledged by 2 (including you)", "pill", "acknowledged"},
    {"mine still sending", kOther, "Ben", "task_list", "task_list.shared", "{}", 1, true, true,
     "Ben", "Ben", "", "list", "Acknowledged by 1 (including you)", "pill", "acknowledged · syncing"},
    {"others' acks only", kOther, "Ben", "task", "task.reopened", R"({"task_title":"Bins"})", 3, false, false,
     "Ben", "Ben", "Bins", "task", "Acknowledged by 3", "button", ""},
    {"title wins over task title", kOther, "Ben", "task", "task.completed", R"({"title":"A","task_title":"B"})", 0,
     false, false, "Ben", "Ben", "A", "task-done", "No acknowledgments yet", "button", ""},
    {"a title that is not text gives way to the task title", kOther, "Ben", "task", "task.completed",
     R"({"title":5,"task_title":"B"})", 0, false, false, "Ben", "Ben", "B", "task-done", "No acknowledgments yet",
     "button", ""},
    {"no name", kOther, nullptr, "note", "note.updated", "not json", 0, false, false,
     "Someone", "?", "", "note", "", "", ""},
    {"no actor at all", nullptr, nullptr, "task", "task.created", "[1,2]", 0, false, false,
     "Someone", "?", "", "task", "", "", ""},
};

TEST(ActivityCardTexts, ReadsEachCase) {
    const auto now = utcAt(2025, 3, 14, 8, 30);
    for (const CardCase& c : kCards) {
        SCOPED_TRACE(c.name);
        // Built afresh for each case, so a field skipped below cannot keep the previous case's
        // value.
        ActivityRow row;
        row.ulid = "01HACT00000000000000000000";
        // A null pointer must not be turned into a string, so the field stays unset, which is the
        // state the actorless case is about.
        if (c.actor) row.actorUlid = c.actor;
        if (c.actorName) row.actorName = c.actorName;
        row.subjectType = c.subjectType;
        row.verb = c.verb;
        row.payloadJson = c.payload;
        row.acknowledgmentsCount = c.count;
        row.acknowledgedByMe = c.byMe;
        row.ackPending = c.pending;
        // Five minutes before now, 08:25 against 08:30, which is why every case expects "5 min
        // ago" below.
        row.createdAt = notes::DateTime::utc(now - std::chrono::minutes(5));
        const auto t = notes::activityCardTexts(row, kMe, now, date::locate_zone("Europe/Berlin"));
        EXPECT_EQ(t.who.toStdString(), c.who);
        EXPECT_EQ(t.avatarName.toStdString(), c.avatarName);
        // Checked against the row's own label, so this proves the card passes it through but does
        // not pin its wording; the same goes for acknowledgeable.
        EXPECT_EQ(t.verb.toStdString(), row.verbLabel());
        EXPECT_EQ(t.title.toStdString(), c.title);
        EXPECT_EQ(t.icon.toStdString(), c.icon);
        EXPECT_EQ(t.success, row.verb == "task.completed");
        EXPECT_EQ(t.when.toStdString(), "5 min ago");
        EXPECT_EQ(t.acknowledgeable, row.isAcknowledgeable());
        EXPECT_EQ(t.ackText.toStdString(), c.ackText);
        EXPECT_EQ(t.ackAction.toStdString(), c.ackAction);
        EXPECT_EQ(t.pillText.toStdString(), c.pillText);
    }
}

// An unset actor and an absent signed-in user must not be taken for a match. If they were, the
// card would say "You" and lose its button.
TEST(ActivityCardTexts, NobodySignedInMakesNoItemTheirOwn) {
    ActivityRow row;
    row.verb = "task.completed";
    const auto t = notes::activityCardTexts(row, "", utcAt(2025, 3, 14, 8, 30), date::locate_zone("UTC"));
    EXPECT_EQ(t.who.toStdString(), "Someone");
    EXPECT_EQ(t.ackAction.toStdString(), "button");
}

// The entry is raw JSON text, parsed in the test, so a case can leave a key out or give it the
// wrong type. Filled by position, like CardCase.
struct TrashCase {
    const char* name;
    const char* entry;
    const char* ulid;
    const char* title;
    // Empty when the deletion time cannot be read; the row still keeps its title.
    const char* subtitle;
};

// Times are measured against 08:35 UTC: 08:34:40 is 20 seconds old and reads "just now", while
// 06:30 at -02:00 is 08:30 UTC, so 5 minutes. A title is replaced only when it is blank, missing
// or not text; otherwise its spaces survive. A numeric ulid, unlike a numeric title, is kept as
// its digits.
const TrashCase kTrash[] = {
    {"utc time just now", R"({"ulid":"01HA","title":"Trip","deleted_at":"2025-03-14T08:34:40Z"})", "01HA", "Trip",
     "Deleted just now"},
    {"offset time", R"({"ulid":"01HA","title":"Trip","deleted_at":"2025-03-14T06:30:00-02:00"})", "01HA", "Trip",
     "Deleted 5 min ago"},
    {"older than a week shows the day", R"({"ulid":"01HA","title":"x","deleted_at":"2025-03-01T10:00:00Z"})", "01HA",
     "x", "Deleted Mar 1"},
    {"title untrimmed", R"({"ulid":"01HA","title":"  spaced ","deleted_at":"2025-03-14T08:00:00Z"})", "01HA",
     "  spaced ", "Deleted 35 min ago"},
    {"blank title", R"({"ulid":"01HA","title":"  \t","deleted_at":"2025-03-14T08:00:00Z"})", "01HA", "Untitled",
     "Deleted 35 min ago"},
    {"empty title", R"({"ulid":"01HA","title":"","deleted_at":"2025-03-14T08:00:00Z"})", "01HA", "Untitled",
     "Deleted 35 min ago"},
    {"missing title", R"({"ulid":"01HA","deleted_at":"2025-03-14T08:00:00Z"})", "01HA", "Untitled",
     "Deleted 35 min ago"},
    {"title not text", R"({"ulid":"01HA","title":7,"deleted_at":"2025-03-14T08:00:00Z"})", "01HA", "Untitled",
     "Deleted 35 min ago"},
    {"time that does not read", R"({"ulid":"01HA","title":"Trip","deleted_at":"last tuesday"})", "01HA", "Trip", ""},
    {"time not text", R"({"ulid":"01HA","title":"Trip","deleted_at":12345})", "01HA", "Trip", ""},
    {"ulid not text", R"({"ulid":42,"title":"Trip","deleted_at":"2025-03-14T08:00:00Z"})", "42", "Trip",
     "Deleted 35 min ago"},
};

TEST(TrashEntryTexts, ReadsEachCase) {
    // The "min ago" texts in kTrash are worked out from this instant, so moving it means changing
    // them too.
    const auto now = utcAt(2025, 3, 14, 8, 35);
    for (const TrashCase& c : kTrash) {
        SCOPED_TRACE(c.name);
        const auto t = notes::trashEntryTexts(platform::http::Json::parse(c.entry), now, date::locate_zone("Europe/Berlin"));
        EXPECT_EQ(t.ulid.toStdString(), c.ulid);
        EXPECT_EQ(t.title.toStdString(), c.title);
        EXPECT_EQ(t.subtitle.toStdString(), c.subtitle);
    }
}

}  // namespace
}  // namespace notestest
