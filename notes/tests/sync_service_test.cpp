// The sync pass against the fake notes server: push order and bodies, the pull with its
// cursor and apply rules, refusals, failures and the mends for lost edits and bad rows.

#include <random>
#include <utility>

#include <gtest/gtest.h>

#include "notes/data/activity_repository.h"
#include "notes/data/statements.h"
#include "notes/data/sync/pulled.h"
#include "notes/data/note_repository.h"
#include "notes/data/task_list_repository.h"
#include "notes/data/task_repository.h"
#include "notes_sync_support.h"
#include "platform/async/shared.h"
#include "platform/json/json_reader.h"
#include "testkit/hostile_server.h"

namespace notestest {
namespace {

using notes::ApiException;
using notes::SyncService;
using testkit::FakeNotesServer;
using testkit::Reply;
using Json = nlohmann::json;

// Each id is 26 characters of Crockford's alphabet, which has no I, L, O or U, hence the zeros
// where a word would want an O. A new id has to keep to that alphabet, because the pull skips a
// row whose ulid it cannot use.
constexpr const char* kNoteA = "01HN0TEA000000000000000000";
constexpr const char* kNoteB = "01HN0TEB000000000000000000";
constexpr const char* kListA = "01HT0STA000000000000000000";
constexpr const char* kTaskA = "01HTASKA000000000000000000";

// The repositories share the fixture's database with the sync service, so a test edits rows
// through them, runs a pass with syncOnce and reads the outcome back from the same tables. Edits
// made this way mark the row dirty, which is what makes the next pass push it.
struct SyncServiceTest : NotesServerFixture {
    notes::NoteRepository notesRepo{*db};
    notes::TaskListRepository listsRepo{*db};
    notes::TaskRepository tasksRepo{*db};

    // Creates the note in the local database only and returns its ulid. The server first hears of
    // it in the next pass, so a test that needs the server to know the row must call syncOnce
    // before editing or deleting it.
    std::string newNote(std::optional<std::string> title, std::string text = "") {
        notes::NewNote note;
        note.title = std::move(title);
        note.body = notes::NoteBody{std::move(text), {}};
        return runTask(notesRepo.create("Anna", kAnna, note));
    }
    std::optional<notes::NoteRow> localNote(const std::string& ulid) { return runTask(db->noteByUlid(ulid)); }
    std::optional<notes::TaskRow> localTask(const std::string& ulid) { return runTask(db->taskByUlid(ulid)); }
    // Counts unsent notes, lists and tasks together, so a zero means that nothing of these three
    // kinds is left to push.
    std::int64_t dirtyCount() {
        return runTask(db->executor().read([](SQLite::Database& c) { return notes::statements::dirtyCount(c); }));
    }
    std::vector<notes::FriendRow> allFriends() {
        return runTask(db->executor().read([](SQLite::Database& c) { return notes::statements::allFriends(c); }));
    }
    void retitle(const std::string& ulid, std::string title) {
        notes::NoteChange change;
        change.title = std::move(title);
        runTask(notesRepo.update(ulid, change));
    }
    void retitleTask(const std::string& ulid, std::string title) {
        notes::TaskEdit edit;
        edit.title = std::move(title);
        runTask(tasksRepo.update(ulid, edit));
    }
    // Pushed and then pulled back: the state after one ordinary pass.
    void syncedNote(const std::string& ulid, const std::string& title) {
        // This touches the server's copy alone. The local row appears once the caller has run a
        // pass, so syncOnce has to come before localNote or retitle is used on this ulid.
        server.putNote(kAnna, {{"ulid", ulid}, {"title", title}, {"body", Json::array()}});
    }
};

TEST_F(SyncServiceTest, PushesNotesListsTasksInOrderWithBodiesInKeyOrder) {
    const auto titled = newNote(std::string("Groceries"), "milk");
    const auto untitled = newNote(std::nullopt, "A body that is longer than thirty characters for sure");
    const auto list = runTask(listsRepo.create("Anna", kAnna, "Home"));
    notes::NewTask due;
    // The due time is a local DateTime for the instant 07:00 UTC. The text expected in the request
    // below is 07:00 with a Z, so the push has to convert to UTC whatever zone the test runs in.
    due.dueAt = DateTime::local(utcAt(2025, 6, 1, 7, 0));
    const auto dueTask = runTask(tasksRepo.create("Anna", kAnna, list, "Pay rent", due));
    const auto done = runTask(tasksRepo.create("Anna", kAnna, list, "Call Ben"));
    // The tick is made before the task was ever pushed. Task and tick therefore travel in one
    // POST, which is why only two task requests are expected below.
    runTask(tasksRepo.setCompleted(done, true, "Anna", kAnna, false));

    const auto report = syncOnce();
    EXPECT_TRUE(report.rejected.empty());

    std::vector<std::string> pushed;
    // The pull's GETs are recorded in the same list, so the order is taken from the POSTs alone.
    for (const auto& r : server.http().requests())
        if (r.method == "POST") pushed.push_back(r.path);
    // Two notes, one list and two tasks make five requests. The list has to go before its tasks
    // because their route carries the list's ulid.
    ASSERT_EQ(pushed.size(), 5u);
    EXPECT_EQ(pushed[0], "/api/v1/notes");
    EXPECT_EQ(pushed[1], "/api/v1/notes");
    EXPECT_EQ(pushed[2], "/api/v1/task-lists");
    EXPECT_EQ(pushed[3], "/api/v1/task-lists/" + list + "/tasks");
    EXPECT_EQ(pushed[4], "/api/v1/task-lists/" + list + "/tasks");

    for (const auto& r : requestsTo("POST", "/notes")) {
        const auto body = r.json();
        if (body["ulid"] != titled) continue;
        // The raw text is compared because a parsed nlohmann::json object keeps its keys sorted
        // and would hide the order they were sent in. The comparison also shows that false flags
        // and the default colour are written out and not left off.
        EXPECT_EQ(r.body, R"({"ulid":")" + titled +
                              R"(","title":"Groceries","body":[{"type":"p","text":"milk"}],"color":"default",)"
                              R"("pinned":false,"archived":false})");
    }
    EXPECT_EQ(requestsTo("POST", "/task-lists")[0].body,
              R"({"ulid":")" + list + R"(","title":"Home","color":"default","completion_mode":"any","archived":false})");

    for (const auto& r : requestsTo("POST", "/task-lists/" + list + "/tasks")) {
        const auto body = r.json();
        if (body["ulid"] == dueTask) {
            EXPECT_EQ(body["due_at"], "2025-06-01T07:00:00.000Z");
            // A task whose tick was not touched sends no completed key at all; only a pending tick
            // or reopening is put into the body.
            EXPECT_FALSE(body.contains("completed"));
            // Position 0 means that ulid is the very first key of the body.
            EXPECT_EQ(r.body.find(R"({"ulid":)"), 0u);
            EXPECT_LT(r.body.find("\"title\""), r.body.find("\"notes\""));
            EXPECT_LT(r.body.find("\"position\""), r.body.find("\"recurrence_rule\""));
        } else {
            EXPECT_EQ(body["completed"], true);
        }
    }
    // Everything pushed is clean and came back with the server's owner.
    EXPECT_EQ(dirtyCount(), 0);
    // The server's answer supplies the owner here, as the untitled note was pushed and pulled in
    // the same pass.
    EXPECT_EQ(localNote(untitled)->ownerUlid, std::string(kAnna));
    // After the push the pending mark is gone while the completion time stays: the tick is
    // settled, not undone.
    EXPECT_FALSE(localTask(done)->pendingCompletion.has_value());
    EXPECT_TRUE(localTask(done)->completedAt.has_value());
}

TEST_F(SyncServiceTest, ReopenIsSentAsCompletedFalse) {
    const auto list = runTask(listsRepo.create("Anna", kAnna, "Home"));
    const auto task = runTask(tasksRepo.create("Anna", kAnna, list, "Water plants"));
    runTask(tasksRepo.setCompleted(task, true, "Anna", kAnna, false));
    // This pass settles the tick, so the reopening below is a fresh change to a task the server
    // already holds as completed.
    syncOnce();
    runTask(tasksRepo.setCompleted(task, false, "Anna", kAnna, false));
    // Without this the first pass's POST of the same task would be counted too, and the size check
    // below would see two requests.
    server.http().clearRequests();
    syncOnce();
    const auto posts = requestsTo("POST", "/task-lists/" + list + "/tasks");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].json()["completed"], false);
    EXPECT_TRUE(server.task(task)->at("completed_at").is_null());
}

// The cursor is stored exactly as the server sent it, and the five minutes come off only when a
// request is built: 08:30:00.250 is kept and 08:25:00.250 is asked for, milliseconds included.
// Rows in the overlap are pulled again, so applying a row twice must do no harm.
TEST_F(SyncServiceTest, FirstPassFetchesEverythingThenPullsFromCursorLessFiveMinutes) {
    server.setServerTime("2025-03-14T08:30:00.250Z");
    syncOnce();
    for (const char* path : {"/notes", "/task-lists", "/tasks"}) {
        const auto r = requestsTo("GET", path).at(0);
        // Comparing the whole query shows that no updated_since is sent while there is no cursor.
        EXPECT_EQ(r.query, "include_deleted=1") << path;
    }
    // Activity has its own parameter name, since, and never asks for deleted rows. Friends are
    // asked for by status.
    EXPECT_EQ(requestsTo("GET", "/activity").at(0).query, "");
    EXPECT_EQ(requestsTo("GET", "/friends").at(0).query, "status=all");
    EXPECT_EQ(cursor, "2025-03-14T08:30:00.250Z");

    server.http().clearRequests();
    syncOnce();
    EXPECT_EQ(requestsTo("GET", "/notes").at(0).param("updated_since"), "2025-03-14T08:25:00.250Z");
    EXPECT_EQ(requestsTo("GET", "/activity").at(0).param("since"), "2025-03-14T08:25:00.250Z");
    EXPECT_FALSE(requestsTo("GET", "/activity").at(0).param("include_deleted"));
}

// The two halves meet in one pass: an unreadable cursor is treated like none, so everything is
// fetched, and an answer without server_time makes the service write its own clock as the new
// cursor.
TEST_F(SyncServiceTest, CursorWithoutServerTimeIsTheClockAndAnUnparseableOneFetchesEverything) {
    server.setServerTime(std::nullopt);
    cursor = "yesterday-ish";
    syncOnce();
    EXPECT_EQ(requestsTo("GET", "/notes").at(0).query, "include_deleted=1");
    ASSERT_TRUE(cursor);
    // Parsing the written cursor back shows that it is valid ISO 8601 in UTC, so the next pass can
    // use it where the text set above could not be used.
    const auto written = platform::sql::parseIso8601(*cursor);
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->isUtc());
    // The clock moves on between the pass and this check, so the cursor need only lie within a
    // minute of now.
    EXPECT_LT(std::chrono::abs(written->instant() - notes::currentTime()), std::chrono::minutes(1));
}

TEST_F(SyncServiceTest, PullAppliesSharedRowsAndPerPersonTicks) {
    server.befriend(kBen, kAnna);
    server.putNote(kBen, {{"ulid", std::string(kNoteA)}, {"title", "Trip"}, {"body", Json::array()}});
    server.putTaskList(kBen, {{"ulid", std::string(kListA)}, {"title", "Packing"}, {"completion_mode", "per_user"}});
    // Three values here differ from what is stored: priority 2.9 is cut to 2, the UTC due time
    // becomes a local one for the same instant, and the completion's user id, lower-case with a
    // trailing space, still has to match Anna's for the tick to count as hers.
    server.putTask(kListA, {{"ulid", std::string(kTaskA)},
                            {"title", "Tent"},
                            {"due_at", "2025-06-01T07:00:00Z"},
                            {"priority", 2.9},
                            {"user_completions", {{{"user_ulid", "01hanna0000000000000000000 "}}}}});
    // Ben shares both with Anna through the server.
    Json share = {{"user_ulid", kAnna}, {"permission", "write"}};
    // Sharing goes through the server's own routes, one request for the note and one for the list,
    // so the server also records the activity that is checked at the end.
    for (const std::string path : {"/notes/" + std::string(kNoteA), "/task-lists/" + std::string(kListA)}) {
        testkit::RecordedRequest unused;
        (void)unused;
        // A second client is needed because the shares must be made in Ben's name, so it carries
        // Ben's bearer.
        platform::http::HttpClient ben({server.apiBase()});
        ben.options().headers.set("Authorization", server.bearerFor(kBen));
        runTask(ben.post(path + "/shares", platform::http::Json(share)));
    }

    syncOnce();
    const auto note = localNote(kNoteA);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->permission, "write");
    EXPECT_EQ(note->ownerUlid, std::string(kBen));
    EXPECT_EQ(note->ownerName, std::string("Ben"));
    EXPECT_FALSE(note->dirty);
    const auto task = localTask(kTaskA);
    ASSERT_TRUE(task);
    // The list is per_user, so Anna's tick comes from her entry among the user completions; the
    // task sent no completed_at.
    EXPECT_TRUE(task->completedByMe);
    EXPECT_EQ(task->priority, 2);
    EXPECT_EQ(task->taskListUlid, kListA);
    EXPECT_EQ(task->dueAt->instant(), utcAt(2025, 6, 1, 7));
    EXPECT_FALSE(task->dueAt->isUtc());  // stored as local time
    // The share of the note produced an activity for Anna.
    const auto activities = runTask(db->executor().read([](SQLite::Database& c) {
        return platform::sql::query(c, notes::tables::activities, "SELECT * FROM activities");
    }));
    // There is one activity for each of the two shares, the note's and the list's.
    ASSERT_EQ(activities.size(), 2u);
    EXPECT_EQ(activities[0].actorUlid, std::string(kBen));
    const auto friends = allFriends();
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0].userUlid, kBen);
    EXPECT_EQ(friends[0].status, "accepted");
}

// Note A carries a local edit and note B is clean. The same server-side removal therefore has two
// outcomes: A stays with its edit and B goes. A's edit also outlasts a newer title that the server
// sends for the same ulid.
TEST_F(SyncServiceTest, ADirtyLocalRowWinsOverThePullAndOverServerDeletions) {
    syncedNote(kNoteA, "Server A");
    syncedNote(kNoteB, "Server B");
    syncOnce();
    retitle(kNoteA, "Mine");
    // The local edit cannot be pushed this time; the server deletes both rows for good.
    server.script("POST", "/notes", Reply::drop());
    // Both rows are removed while the push is failing. That pass ends before its pull, so the
    // local database learns of the removals in the later pass only.
    server.purge("notes", kNoteA);
    server.purge("notes", kNoteB);
    EXPECT_THROW(syncOnce(), ApiException);
    server.clearScripts();
    server.putNote(kAnna, {{"ulid", std::string(kNoteA)}, {"title", "Server again"}});
    // The refusal is given once and leaves A dirty. The pull of the same pass then meets a dirty
    // row whose server copy says "Server again" and has to leave it alone.
    server.scriptOnce("POST", "/notes", FakeNotesServer::refusal(422, "Too long.", {{"title", {"Too long."}}}));
    const auto report = syncOnce();
    ASSERT_EQ(report.rejected.size(), 1u);
    // The line names the note by its local title.
    EXPECT_EQ(report.rejected[0], "note \"Mine\": Too long.");
    EXPECT_EQ(localNote(kNoteA)->title, std::string("Mine"));
    EXPECT_TRUE(localNote(kNoteA)->dirty);
    EXPECT_FALSE(localNote(kNoteB));
}

// The server kept the change but its answer never came: the row stays unsent and goes again.
TEST_F(SyncServiceTest, APushWhoseAnswerIsLostAfterTheServerAppliedItGoesAgain) {
    syncedNote(kNoteA, "Server A");
    syncOnce();
    retitle(kNoteA, "Mine");
    // Unlike Reply::drop, this lets the server store the change before the connection goes, so
    // both sides already agree on "Mine" while the client still has to count the row as unsent.
    server.dropAfterApplying("POST", "/notes");
    EXPECT_THROW(syncOnce(), ApiException);
    server.clearScripts();
    EXPECT_EQ(server.note(kNoteA)->value("title", ""), "Mine");
    EXPECT_TRUE(localNote(kNoteA)->dirty);
    // The count so far is the baseline, so the check at the end demands exactly one more POST. The
    // resend carries the same ulid, which is what lets the server see it as the same note.
    const auto sent = requestsTo("POST", "/notes").size();
    syncOnce();
    EXPECT_FALSE(localNote(kNoteA)->dirty);
    EXPECT_EQ(localNote(kNoteA)->title, std::string("Mine"));
    EXPECT_EQ(requestsTo("POST", "/notes").size(), sent + 1);
}

// An answer's rows and its deletions are written together: a write that fails part way,
// among the rows or among the deletions, leaves none of that answer behind.
TEST_F(SyncServiceTest, AnAnswerThatFailsPartWayLeavesNoneOfItsRows) {
    constexpr const char* kNoteC = "01HN0TEC000000000000000000";
    constexpr const char* kNoteD = "01HN0TED000000000000000000";
    syncedNote(kNoteD, "Server D");
    syncOnce();
    server.clearScripts();
    // The order of the rows matters: the first trigger refuses B, the middle one, so A has been
    // written by then and must be taken back, while C has not been reached.
    const Json rows = Json::array({{{"ulid", kNoteA}, {"title", "A"}},
                                   {{"ulid", kNoteB}, {"title", "B"}},
                                   {{"ulid", kNoteC}, {"title", "C"}}});
    // The reply stays in place until the scripts are cleared, so both failing passes and the final
    // good one get the same rows and the same deletion of D.
    server.script("GET", "/notes", Reply::json(200, {{"data", rows}, {"deleted", {kNoteD}}}));
    auto exec = [this](std::string sql) {
        runTask(db->executor().write({"notes"}, [](SQLite::Database& c, const std::string& text) { c.exec(text); },
                                     std::move(sql)));
    };
    // One trigger aborts among the inserts, the other only at the deletion, after A, B and C have
    // all gone in. Together they show that rows and deletions share one transaction.
    const struct {
        const char* what;
        std::string trigger;
    } failures[] = {
        {"an insert among the rows",
         "CREATE TRIGGER refuse BEFORE INSERT ON notes WHEN NEW.ulid = '" + std::string(kNoteB) +
             "' BEGIN SELECT RAISE(ABORT, 'refused'); END"},
        {"a deletion after the rows",
         "CREATE TRIGGER refuse BEFORE DELETE ON notes BEGIN SELECT RAISE(ABORT, 'refused'); END"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.what);
        const auto before = cursor;
        exec(failure.trigger);
        EXPECT_ANY_THROW(syncOnce());
        EXPECT_FALSE(localNote(kNoteA));
        EXPECT_FALSE(localNote(kNoteB));
        EXPECT_FALSE(localNote(kNoteC));
        // D is named as deleted in the same answer, so it must outlive the failure as well.
        EXPECT_TRUE(localNote(kNoteD));
        // With the cursor unmoved, the next pass asks for the same window again. An advanced
        // cursor would lose these rows for good.
        EXPECT_EQ(cursor, before);
        // The next trigger has the same name, so this one must go before it can be created. It
        // must also be gone for the last pass to succeed.
        exec("DROP TRIGGER refuse");
    }
    syncOnce();
    EXPECT_EQ(localNote(kNoteB)->title, std::string("B"));
    EXPECT_TRUE(localNote(kNoteC));
    EXPECT_FALSE(localNote(kNoteD));
}

// A pass that brings nothing new writes nothing: watches of the synced tables are not
// told of a change.
TEST_F(SyncServiceTest, APassWithNothingNewAnnouncesNoChangeOfTheSyncedTables) {
    syncedNote(kNoteA, "Server A");
    syncOnce();
    server.clearScripts();
    for (const char* path : {"/notes", "/task-lists", "/tasks", "/activity"})
        server.script("GET", path, Reply::json(200, {{"data", Json::array()}, {"deleted", Json::array()}}));
    std::vector<std::string> announced;
    QObject::connect(&db->executor(), &platform::sql::Database::changed, [&](const platform::sql::TableSet& tables) {
        // Only the four synced tables are collected. Changes to other tables, such as friends, do
        // not count against the pass.
        for (const char* table : {"notes", "task_lists", "tasks", "activities"})
            if (tables.contains(table)) announced.push_back(table);
    });
    syncOnce();
    EXPECT_EQ(announced, std::vector<std::string>{});
    // Being absent from an answer does not remove a clean row here. The note stays because the
    // answer's deleted list does not name it.
    EXPECT_TRUE(localNote(kNoteA));
}

// Friends work differently from the other collections: their answer names no deletions and stands
// for the whole table, so a friend missing from it is removed and an empty list removes them all.
TEST_F(SyncServiceTest, AnEmptyFriendsAnswerEmptiesTheTable) {
    server.befriend(kAnna, kBen);
    syncOnce();
    server.script("GET", "/friends", Reply::json(200, {{"data", Json::array()}}));
    syncOnce();
    const auto friends = allFriends();
    EXPECT_TRUE(friends.empty());
}

// The cursor is written only after the whole pull has succeeded. The failing step is in the
// middle: tasks are fetched before activity, so activity must not be asked for at all.
TEST_F(SyncServiceTest, AFailedStepKeepsTheCursor) {
    cursor = "2025-03-14T08:00:00Z";
    server.script("GET", "/tasks", FakeNotesServer::refusal(500, "Server error."));
    // The exception is caught by hand because its status is checked as well as its type.
    try {
        syncOnce();
        FAIL() << "the pass went on";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode(), 500);
    }
    EXPECT_EQ(cursor, "2025-03-14T08:00:00Z");
    EXPECT_EQ(cursorWrites, 0);
    EXPECT_TRUE(requestsTo("GET", "/activity").empty());
}

TEST_F(SyncServiceTest, ATaskWhoseListIsGoneIsDeletedLocallyAndNeverSent) {
    const auto list = runTask(listsRepo.create("Anna", kAnna, "Old"));
    const auto task = runTask(tasksRepo.create("Anna", kAnna, list, "Orphan"));
    // The deletion time is written straight into the list's row, so the task keeps its own state:
    // still there, still dirty, but belonging to a list that is marked deleted.
    runTask(db->executor().write({"task_lists"}, [](SQLite::Database& c, std::string ulid) {
        SQLite::Statement s(c, "UPDATE task_lists SET deleted_at = '2025-01-01T00:00:00.000Z' WHERE ulid = ?");
        s.bind(1, ulid);
        s.exec();
    }, list));
    // The list's own DELETE is refused, so the list stays; its task still goes.
    server.script("DELETE", "/task-lists/.*", FakeNotesServer::refusal(422, "Nope."));
    const auto report = syncOnce();
    EXPECT_EQ(report.rejected, std::vector<std::string>{"list \"Old\": Nope."});
    EXPECT_FALSE(localTask(task));
    // The task was removed without a request. Posting it would have used the route of a list that
    // the user has deleted.
    EXPECT_TRUE(requestsTo("POST", "/task-lists/" + list + "/tasks").empty());
}

// The push's answers, status by status: a refusal becomes a line and the row stays dirty
// while the pass goes on; one for lack of rights is dropped; a DELETE of a row the server
// no longer has is done; an expired session, a time-out and a throttle end the pass with
// every change kept.
TEST_F(SyncServiceTest, PushAnswersByStatus) {
    enum class Outcome { LineStaysDirty, LineDropped, Done, EndsThePass };
    struct Case {
        int status;
        const char* method;
        Outcome outcome;
    };
    // A case is a status, the kind of request it answers and what must become of the row. The 404
    // is tried for DELETE alone, where a row that is already gone is what the user wanted.
    for (const Case c : {Case{422, "POST", Outcome::LineStaysDirty}, Case{409, "POST", Outcome::LineStaysDirty},
                         Case{422, "DELETE", Outcome::LineStaysDirty}, Case{403, "POST", Outcome::LineDropped},
                         Case{403, "DELETE", Outcome::LineDropped}, Case{404, "DELETE", Outcome::Done},
                         Case{401, "POST", Outcome::EndsThePass}, Case{401, "DELETE", Outcome::EndsThePass},
                         Case{408, "POST", Outcome::EndsThePass}, Case{408, "DELETE", Outcome::EndsThePass},
                         Case{429, "POST", Outcome::EndsThePass}, Case{429, "DELETE", Outcome::EndsThePass},
                         Case{500, "DELETE", Outcome::EndsThePass}}) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.method);
        server.clearScripts();
        // A case that ends the pass leaves its note dirty, and without this the next case would
        // push that note as well and report it.
        runTask(db->clearAll());
        const bool deleting = std::string(c.method) == "DELETE";
        const auto ulid = newNote(std::string("Plan"));
        // The note reaches the server first, so each refusal below concerns a row of which the
        // server has a copy.
        syncOnce();
        if (deleting) {
            runTask(notesRepo.softDelete(ulid));
        } else {
            retitle(ulid, "Plan B");
        }
        if (c.status == 404) {
            server.purge("notes", ulid);  // the server no longer has it at all
        } else {
            // The optional part of the pattern covers both shapes of request: POST goes to /notes,
            // DELETE to /notes/ followed by the ulid.
            server.script(c.method, "/notes(/.*)?",
                          FakeNotesServer::refusal(c.status, "Refused.", {{"title", {"Not like this."}}}));
        }
        if (c.outcome == Outcome::EndsThePass) {
            EXPECT_THROW(syncOnce(), ApiException);
            ASSERT_TRUE(localNote(ulid));
            EXPECT_TRUE(localNote(ulid)->dirty);
            // The pending change survives in its own form: a deletion is still marked as one, and
            // an edit has not turned into one.
            EXPECT_EQ(localNote(ulid)->deletedAt.has_value(), deleting);
            continue;
        }
        const auto report = syncOnce();
        switch (c.outcome) {
        case Outcome::LineStaysDirty:
            // The title is the local one at the time of the push, so it is "Plan B" after the
            // edit. The text is the field's own message, which is preferred over the general
            // "Refused.".
            EXPECT_EQ(report.rejected, std::vector<std::string>{std::string("note \"") +
                                                                (deleting ? "Plan" : "Plan B") + "\": Not like this."});
            ASSERT_TRUE(localNote(ulid));
            EXPECT_TRUE(localNote(ulid)->dirty);
            break;
        case Outcome::LineDropped:
            // Said once; the row takes the server's copy and nothing stays pending.
            EXPECT_EQ(report.rejected.size(), 1u);
            ASSERT_TRUE(localNote(ulid));
            EXPECT_FALSE(localNote(ulid)->dirty);
            EXPECT_FALSE(localNote(ulid)->deletedAt);
            // The edit to "Plan B" or the deletion is given up and the server's "Plan" is back
            // within the same pass.
            EXPECT_EQ(localNote(ulid)->title, std::string("Plan"));
            EXPECT_EQ(dirtyCount(), 0);
            // The 403 is still scripted, so an empty report here means that nothing was sent
            // again.
            EXPECT_TRUE(syncOnce().rejected.empty());
            break;
        // Only the 404 case gets here: the row is removed locally and nothing is reported.
        default:
            EXPECT_TRUE(report.rejected.empty());
            EXPECT_FALSE(localNote(ulid));
        }
    }
}

// A change refused for lack of rights on a row the server no longer shows this user goes.
TEST_F(SyncServiceTest, ARowRefusedForLackOfRightsThatTheServerNoLongerShowsGoes) {
    const auto ulid = newNote(std::string("Shared once"));
    syncOnce();
    runTask(notesRepo.softDelete(ulid));
    server.script("DELETE", "/notes/.*", FakeNotesServer::refusal(403, "Not yours."));
    // The pull's answer holds no copy of the note and does not name it as deleted either. The
    // refused row has to go all the same, or it would linger locally without a counterpart.
    server.script("GET", "/notes", Reply::json(200, {{"data", Json::array()}}));
    const auto report = syncOnce();
    EXPECT_EQ(report.rejected, std::vector<std::string>{"note \"Shared once\": Not yours."});
    EXPECT_FALSE(localNote(ulid));
    EXPECT_EQ(dirtyCount(), 0);
}

TEST_F(SyncServiceTest, RejectedLineFallsBackToTheMessageAndUsesThePreviewForUntitledNotes) {
    newNote(std::nullopt, "Remember the milk and the eggs and the bread");
    // This answer has no errors by field, so the line falls back to the message. In the earlier
    // cases the field's text came first.
    server.script("POST", "/notes", Reply::json(422, {{"message", "Invalid."}}));
    const auto report = syncOnce();
    ASSERT_EQ(report.rejected.size(), 1u);
    // An untitled note is named by the start of its body, cut to 30 characters: "Remember the milk
    // and the egg" is 29, and the ellipsis is the thirtieth.
    EXPECT_EQ(report.rejected[0], "note \"Remember the milk and the egg…\": Invalid.");
}

TEST_F(SyncServiceTest, AcknowledgementsSentUndoneWhenForbiddenAndEndThePassOnServerErrors) {
    // The two counts start at 2 and 0 so that the outcomes differ: the refused acknowledgement
    // must end at 2 again, the accepted one at 1.
    server.putActivity(kAnna, {{"ulid", "01HACT00000000000000000001"}, {"verb", "shared"}, {"acknowledgments_count", 2}});
    server.putActivity(kAnna, {{"ulid", "01HACT00000000000000000002"}, {"verb", "shared"}, {"acknowledgments_count", 0}});
    syncOnce();
    notes::ActivityRepository activity(*db);
    runTask(activity.acknowledge("01HACT00000000000000000001"));
    runTask(activity.acknowledge("01HACT00000000000000000002"));
    server.script("POST", "/activities/01HACT00000000000000000001/ack", FakeNotesServer::refusal(403, "No."));
    // Keep the pulled copies from overwriting what the push left.
    server.script("GET", "/activity", Reply::json(200, {{"data", Json::array()}}));
    syncOnce();
    const auto refused = runTask(db->activityByUlid("01HACT00000000000000000001"));
    EXPECT_EQ(refused->acknowledgmentsCount, 2);
    EXPECT_FALSE(refused->acknowledgedByMe);
    // A refused acknowledgement is no longer pending either, so later passes do not repeat it.
    EXPECT_FALSE(refused->ackPending);
    const auto counted = runTask(db->activityByUlid("01HACT00000000000000000002"));
    EXPECT_EQ(counted->acknowledgmentsCount, 1);
    EXPECT_TRUE(counted->acknowledgedByMe);
    EXPECT_FALSE(counted->ackPending);
    EXPECT_EQ(server.activity("01HACT00000000000000000002")->at("acknowledged_by_me"), true);

    // A 500 on an acknowledgement ends the pass after the rows were pushed.
    server.clearScripts();
    server.putActivity(kAnna, {{"ulid", "01HACT00000000000000000003"}, {"verb", "shared"}});
    syncOnce();
    runTask(activity.acknowledge("01HACT00000000000000000003"));
    const auto note = newNote(std::string("Before"));
    server.script("POST", "/activities/.*", FakeNotesServer::refusal(500, "Down."));
    server.http().clearRequests();
    EXPECT_THROW(syncOnce(), ApiException);
    // The note is clean although the pass failed, which fixes the order: rows are pushed first,
    // then acknowledgements, and the pull starts only after both, so no GET was made.
    EXPECT_FALSE(localNote(note)->dirty);
    // A server error leaves the acknowledgement pending for a later pass, where a 403 settles it.
    EXPECT_TRUE(runTask(db->activityByUlid("01HACT00000000000000000003"))->ackPending);
    EXPECT_TRUE(requestsTo("GET", "/notes").empty());
}

// Edits made while their row is on the way are not lost.
TEST_F(SyncServiceTest, AnEditDuringThePushStaysDirty) {
    const auto note = newNote(std::string("First"));
    const auto list = runTask(listsRepo.create("Anna", kAnna, "Home"));
    const auto task = runTask(tasksRepo.create("Anna", kAnna, list, "Draft"));
    syncOnce();
    retitle(note, "Second");
    retitleTask(task, "Sent");
    // The 400 ms before each answer are the window in which the test edits a row that has been
    // sent but not yet confirmed.
    server.script("POST", "/notes", Reply::json(200, {{"data", Json::object()}}).after(std::chrono::milliseconds(400)));
    server.script("POST", "/task-lists/.*/tasks",
                  Reply::json(200, {{"data", {{"ulid", task}, {"title", "Sent"}, {"task_list_ulid", list}}}})
                      .after(std::chrono::milliseconds(400)));

    // The pass is held in a Shared so that the test can act while it is under way and collect its
    // result later.
    platform::async::Shared<notes::SyncReport> pass(service().sync());
    // Waiting for the recorded request puts the edit after "Second" has left and before its answer
    // is back. An edit made sooner would simply be sent and prove nothing.
    ASSERT_TRUE(testkit::waitUntil([&] { return !requestsTo("POST", "/notes").empty(); }));
    retitle(note, "Third");
    // Tasks are pushed after notes, so this request appears only once the note's delayed answer
    // has been handled.
    ASSERT_TRUE(testkit::waitUntil([&] { return !requestsTo("POST", "/task-lists/" + list + "/tasks").empty(); }));
    retitleTask(task, "Edited meanwhile");
    runTask(pass.get());

    // The server confirmed "Second", not "Third". Clearing the mark on that answer would leave the
    // later edit unsent for ever.
    EXPECT_TRUE(localNote(note)->dirty);
    EXPECT_EQ(localNote(note)->title, std::string("Third"));
    EXPECT_TRUE(localTask(task)->dirty);
    EXPECT_EQ(localTask(task)->title, "Edited meanwhile");

    // Nothing in flight: the echo is taken over the still-dirty row and marks it clean.
    server.clearScripts();
    server.script("POST", "/task-lists/.*/tasks",
                  Reply::json(200, {{"data", {{"ulid", task}, {"title", "Server's"}, {"task_list_ulid", list}}}}));
    syncOnce();
    EXPECT_FALSE(localTask(task)->dirty);
}

// A row changed while its delete was on the way stays, with its change, for the next pass:
// a note restored from the trash, a list renamed, a task retitled.
TEST_F(SyncServiceTest, ARowChangedWhileItsDeleteWasOnTheWayStays) {
    const auto note = newNote(std::string("Keep"));
    const auto list = runTask(listsRepo.create("Anna", kAnna, "Home"));
    // The task sits in a list of its own. Under "Home", which is deleted below, it would be
    // removed as a task whose list is gone, whatever became of its own delete.
    const auto other = runTask(listsRepo.create("Anna", kAnna, "Errands"));
    const auto task = runTask(tasksRepo.create("Anna", kAnna, other, "Milk"));
    syncOnce();
    runTask(notesRepo.softDelete(note));
    runTask(listsRepo.softDelete(list));
    runTask(tasksRepo.softDelete(task));
    for (const char* path : {"/notes/.*", "/task-lists/.*", "/tasks/.*"})
        server.script("DELETE", path, Reply::text(204, "").after(std::chrono::milliseconds(400)));

    platform::async::Shared<notes::SyncReport> pass(service().sync());
    // The three waits follow the order in which the deletes go out: note, list, task. Each change
    // must fall inside its own request's 400 ms, so the pairs of wait and change cannot be
    // reordered.
    ASSERT_TRUE(testkit::waitUntil([&] { return !requestsTo("DELETE", "/notes/" + note).empty(); }));
    // True means that there was still a pending delete to take back. A false would mean that the
    // answer had already been handled and the window was missed.
    ASSERT_TRUE(runTask(db->dropPendingNoteDelete(note)));
    ASSERT_TRUE(testkit::waitUntil([&] { return !requestsTo("DELETE", "/task-lists/" + list).empty(); }));
    runTask(listsRepo.update(list, "Home again"));
    ASSERT_TRUE(testkit::waitUntil([&] { return !requestsTo("DELETE", "/tasks/" + task).empty(); }));
    retitleTask(task, "Oat milk");
    runTask(pass.get());

    ASSERT_TRUE(localNote(note));
    EXPECT_FALSE(localNote(note)->deletedAt);
    const auto renamed = runTask(db->taskListByUlid(list));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->title, "Home again");
    // The row stays dirty so that the new name is pushed by the next pass.
    EXPECT_TRUE(renamed->dirty);
    ASSERT_TRUE(localTask(task));
    EXPECT_EQ(localTask(task)->title, "Oat milk");
    EXPECT_TRUE(localTask(task)->dirty);
}

// Only an echo that names every field of the task replaces the local row; a partial one
// leaves it as typed (the pull brings the server's copy).
TEST_F(SyncServiceTest, APartialTaskEchoKeepsTheLocalTaskAndACompleteOneIsTaken) {
    const auto list = runTask(listsRepo.create("Anna", kAnna, "Home"));
    syncOnce();
    const auto task = runTask(tasksRepo.create("Anna", kAnna, list, "Call the plumber"));
    notes::TaskEdit edit;
    edit.title = "Call the plumber";
    edit.dueAt = notes::DateTime::utc(notes::currentTime() + std::chrono::hours(48));
    edit.reminderAt = notes::DateTime::utc(notes::currentTime() + std::chrono::hours(24));
    runTask(tasksRepo.update(task, edit));
    // With an empty pull, whatever the task looks like after the pass comes from the push and its
    // echo alone.
    server.script("GET", "/tasks", Reply::json(200, {{"data", Json::array()}}));
    // The echo names nothing but the ulid. Taking it as the whole task would blank the title, the
    // due time and the reminder.
    server.scriptOnce("POST", "/task-lists/.*/tasks", Reply::json(200, {{"data", {{"ulid", task}}}}));
    syncOnce();
    auto local = localTask(task);
    EXPECT_EQ(local->title, "Call the plumber");
    EXPECT_TRUE(local->dueAt);
    EXPECT_TRUE(local->reminderAt);
    // The partial echo still counts as acceptance: the row is clean even though its fields were
    // not replaced.
    EXPECT_FALSE(local->dirty);

    retitleTask(task, "Call him today");
    // The echo differs from the local task in two visible ways, the exclamation mark and the null
    // due time, so the checks below can tell a task that was replaced from one that was kept.
    Json whole = {{"ulid", task}, {"title", "Call him today!"}, {"task_list_ulid", list}, {"notes", nullptr},
                  {"due_at", nullptr}, {"reminder_at", nullptr}, {"reminder_lead_minutes", 0}, {"priority", 0},
                  {"position", 0}, {"recurrence_rule", nullptr}, {"updated_at", FakeNotesServer::nowText()}};
    server.scriptOnce("POST", "/task-lists/.*/tasks", Reply::json(200, {{"data", whole}}));
    syncOnce();
    local = localTask(task);
    EXPECT_EQ(local->title, "Call him today!");
    EXPECT_FALSE(local->dueAt);
    EXPECT_FALSE(local->dirty);
}

// Whole-number columns: fractions truncate; values past the integer range and other
// types have no whole value and read as 0.
TEST(PulledTaskNumbers, FractionsTruncateAndValuesPastTheIntegerRangeReadAsZero) {
    struct Case {
        Json value;
        std::int64_t expected;
    };
    // The range is that of a signed 64-bit integer, up to about 9.22e18. So -9e18 is kept and
    // 9.3e18 is not. The largest unsigned value reads as 0 too; a plain cast would turn it into
    // -1.
    const std::vector<Case> cases = {
        {2.9, 2},
        {-2.9, -2},
        {45, 45},
        {Json(std::int64_t{-9000000000000000000}), -9000000000000000000},
        {1e300, 0},
        {-1e300, 0},
        {9.3e18, 0},
        {Json(std::uint64_t{18446744073709551615u}), 0},
        {"5", 0},
        {true, 0},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.dump());
        // One value goes into all three whole-number columns, so they are held to the same rule.
        const Json row = {{"ulid", kTaskA}, {"priority", value}, {"position", value}, {"reminder_lead_minutes", value}};
        const auto task = notes::pulled::pulledTask(row, kTaskA, "");
        for (const char* column : {"priority", "position", "reminder_lead_minutes"}) {
            const auto& slot = task.row.slot(column);
            ASSERT_TRUE(slot.has_value()) << column;
            EXPECT_EQ(*slot, platform::sql::Value(expected)) << column;
        }
    }
}

TEST(PulledIds, CanonicalIdsAreTakenAsTheyAreAndOthersMadeCanonical) {
    const std::string upper = "01HBEN0000000000000000000Z";
    // Length alone does not decide: the space-led text and the one ending in a two-byte letter are
    // both 26 bytes long and still refused. Dropping or adding a character gives 25 and 27.
    const struct {
        std::string text;
        bool canonical;
    } cases[] = {{upper, true},
                 {"01hben0000000000000000000z", false},
                 {"01HBEN0000000000000000000U", false},  // not in Crockford's alphabet
                 {"01HBEN000000000000000000I0", false},
                 {upper.substr(1), false},
                 {upper + "0", false},
                 {" " + upper.substr(1), false},
                 {"01HBEN000000000000000000\xc3\xa9", false}};  // 26 bytes, not 26 letters
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SyncService::isCanonicalUlid(c.text), c.canonical);
    }
    // A lower-case or padded id is stored in its canonical form.
    for (const std::string& id : {upper, std::string("01hben0000000000000000000z"), " " + upper + " "}) {
        SCOPED_TRACE(id);
        // The two functions differ in strictness: isCanonicalUlid only accepts the finished form,
        // while usableUlid first mends case and padding and returns that form.
        EXPECT_EQ(notes::pulled::usableUlid(Json{{"ulid", id}}, "note"), std::optional<std::string>(upper));
    }
}

TEST_F(SyncServiceTest, RowsWithoutAUsableUlidAreSkippedAndTheRestApplied) {
    server.addRawRow("notes", {{"title", "no ulid"}});
    // A row's ulid becomes part of request paths such as /notes/ plus the ulid, so a text with
    // slashes and dots must never be stored as one.
    server.addRawRow("notes", {{"ulid", "../../friends/01HBEN00000000000000000000"}, {"title", "crafted"}});
    server.addRawRow("notes", {{"ulid", 42}});
    server.addRawRow("tasks", {{"ulid", std::string(kTaskA)}, {"task_list_ulid", "../x"}, {"title", "bad list"}});
    server.addRawRow("activity", {{"ulid", "x/y"}});
    // Neither friend id is a whole number: one is text with a path in it, the other a fraction.
    // Both rows are dropped although Ben's own ulid is fine.
    server.addRawRow("friends", {{"id", "7/accept"}, {"user", {{"ulid", kBen}}}});
    server.addRawRow("friends", {{"id", 1.5}, {"user", {{"ulid", kBen}}}});
    syncedNote(kNoteB, "Fine");
    const auto report = syncOnce();
    EXPECT_TRUE(report.rejected.empty());
    EXPECT_TRUE(localNote(kNoteB));
    // Counting the whole table also catches a bad row stored under some other id, which a lookup
    // by ulid would miss.
    EXPECT_EQ(runTask(db->executor().read([](SQLite::Database& c) {
                  return platform::sql::query(c, notes::tables::notes, "SELECT * FROM notes");
              })).size(),
              1u);
    EXPECT_FALSE(localTask(kTaskA));  // no usable list: skipped
    EXPECT_TRUE(allFriends().empty());
    // Skipped rows do not hold the cursor back; otherwise one bad row would make each pass fetch
    // the same window again.
    EXPECT_TRUE(cursor);
}

// A 200 that cannot be read as its collection ends the pass, changes nothing and keeps the
// cursor, so rows in that window are pulled by a later pass.
TEST_F(SyncServiceTest, MalformedAnswersEndThePassKeepTheCursorAndChangeNothing) {
    syncedNote(kNoteA, "Kept");
    server.befriend(kAnna, kBen);
    syncOnce();
    const auto before = cursor;
    ASSERT_TRUE(before);
    // Written before the failing passes, this note stands for a row that would be missed if one of
    // them moved the cursor.
    syncedNote(kNoteB, "Written on the server");
    struct Case {
        const char* path;
        Reply reply;
    };
    // The replies go from a body that does not parse, through an object without data, to data that
    // is a text or an object. Only an array under data counts as a collection.
    for (const auto& c : {Case{"/friends", FakeNotesServer::malformed()}, Case{"/friends", Reply::json(200, Json::object())},
                          Case{"/notes", Reply::json(200, Json::object())},
                          Case{"/notes", Reply::json(200, {{"data", "x"}})},
                          Case{"/tasks", Reply::json(200, {{"data", {{"ulid", kNoteA}}}})}}) {
        SCOPED_TRACE(std::string(c.path));
        server.clearScripts();
        server.script("GET", c.path, c.reply);
        EXPECT_THROW(syncOnce(), notes::SyncFormatError);
        EXPECT_EQ(cursor, before);
        // An answer without a list is not an empty list: the friend stays, where a proper empty
        // array would have emptied the table.
        EXPECT_EQ(allFriends().size(), 1u);
        EXPECT_TRUE(localNote(kNoteA));
    }
    server.clearScripts();
    syncOnce();
    EXPECT_TRUE(localNote(kNoteB));
}

// An answer the client's reader refuses (nested past its bound, or one text past its size)
// is that request's format error: never read another way, nothing changed, the cursor kept.
TEST_F(SyncServiceTest, AnswersTheReaderRefusesEndThePassAsAFormatError) {
    syncedNote(kNoteA, "Kept");
    syncOnce();
    const auto before = cursor;
    ASSERT_TRUE(before);
    // Letters that do not pack small: Qt refuses a body that unpacks far past its packed size.
    std::string longText(platform::json::kMaxTextBytes + 1, ' ');
    // The fixed seed gives the same letters in every run.
    std::mt19937 letters(11);
    for (char& c : longText) c = static_cast<char>('a' + letters() % 26);
    // The server time lies far ahead, so an answer taken by mistake would show at once as a
    // changed cursor.
    const std::string tail = R"(],"server_time":"2030-01-01T00:00:00Z"})";
    struct Case {
        const char* what;
        const char* path;
        std::string body;
    };
    const Case cases[] = {
        {"notes nested 100,000 deep", "/notes", R"({"data":[)" + testkit::HostileServer::deepArray(100000) + tail},
        {"tasks nested 100,000 deep", "/tasks", R"({"data":[)" + testkit::HostileServer::deepArray(100000) + tail},
        // Inside a row it is that row's fault alone; outside the rows, the answer's.
        {"a text past the bound outside the rows", "/notes",
         R"({"data":[{"ulid":")" + std::string(kNoteB) + R"(","title":"B"}],"next":")" + longText + "\"}"},
        // Rows are written as they are read: those read before the fault go back.
        {"good rows before a broken end", "/notes",
         R"({"data":[{"ulid":")" + std::string(kNoteB) + R"(","title":"B"}],"server_time":)"},
        {"the rows' list named twice", "/notes",
         R"({"data":[{"ulid":")" + std::string(kNoteB) + R"(","title":"B"}],"data":[)" + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.clearScripts();
        server.script("GET", c.path, testkit::HostileServer::json(200, c.body));
        // Faults in depth, in size and in structure must all surface as the same error type, so a
        // caller needs a single case for an answer that cannot be read.
        EXPECT_THROW(syncOnce(), notes::SyncFormatError);
        EXPECT_EQ(cursor, before);
        // In three of the bodies note B stands complete before the fault, so its absence shows
        // that rows already written were rolled back.
        EXPECT_FALSE(localNote(kNoteB));
        ASSERT_TRUE(localNote(kNoteA));
        EXPECT_EQ(localNote(kNoteA)->title, "Kept");
    }
    server.clearScripts();
    syncedNote(kNoteB, "Fine");
    syncOnce();
    EXPECT_TRUE(localNote(kNoteB));
}

// One row the tables cannot hold never stops a pass: a blank title is stored as the
// untitled text, a title past 255 characters and a repeated friend id skip that row only.
TEST_F(SyncServiceTest, RowsTheTablesCannotHoldAreMendedOrSkippedAndTheRestApplied) {
    constexpr const char* kBlankList = "01HT0STB000000000000000000";
    constexpr const char* kLongList = "01HT0STC000000000000000000";
    constexpr const char* kBlankTask = "01HTASKB000000000000000000";
    constexpr const char* kLongTask = "01HTASKC000000000000000000";
    // At 300 characters the title is past the 255 that the tables hold. The same text is used for
    // a list and a task, which are treated differently below.
    const std::string tooLong(300, 'x');
    server.putTaskList(kAnna, {{"ulid", kListA}, {"title", "Fine"}});
    server.putTaskList(kAnna, {{"ulid", kBlankList}, {"title", ""}});
    server.putTaskList(kAnna, {{"ulid", kLongList}, {"title", tooLong}});
    server.putTask(kListA, {{"ulid", kTaskA}, {"title", "Fine"}});
    server.putTask(kListA, {{"ulid", kBlankTask}, {"title", ""}});
    server.putTask(kListA, {{"ulid", kLongTask}, {"title", tooLong}});
    server.befriend(kAnna, kBen);
    // This is a second row for Ben with another name. The first one wins, as the name checked at
    // the end shows.
    server.addRawRow("friends", {{"id", 1}, {"status", "accepted"}, {"user", {{"ulid", kBen}, {"name", "Again"}}}});
    server.putActivity(kAnna, {{"ulid", "01HACT00000000000000000001"}, {"verb", "shared"}});
    syncedNote(kNoteA, "Fine");

    const auto report = syncOnce();
    EXPECT_TRUE(report.rejected.empty());
    EXPECT_TRUE(cursor);
    EXPECT_TRUE(localNote(kNoteA));
    EXPECT_TRUE(runTask(db->taskListByUlid(kListA)));
    ASSERT_TRUE(runTask(db->taskListByUlid(kBlankList)));
    EXPECT_EQ(runTask(db->taskListByUlid(kBlankList))->title, "Untitled");
    ASSERT_TRUE(runTask(db->taskListByUlid(kLongList)));
    // An over-long list title is cut to 254 characters plus the ellipsis, 255 in all.
    EXPECT_EQ(runTask(db->taskListByUlid(kLongList))->title, std::string(254, 'x') + "…");
    EXPECT_TRUE(localTask(kTaskA));
    ASSERT_TRUE(localTask(kBlankTask));
    EXPECT_EQ(localTask(kBlankTask)->title, "Untitled");
    // The task with the same over-long title is skipped, not cut. Nothing hangs on a task, while a
    // missing list would leave its tasks without one.
    EXPECT_FALSE(localTask(kLongTask));
    ASSERT_EQ(allFriends().size(), 1u);
    EXPECT_EQ(allFriends()[0].userName, "Ben");
    EXPECT_TRUE(runTask(db->activityByUlid("01HACT00000000000000000001")));
}

// A list whose title is longer than the table holds is kept with its title cut, in UTF-16
// units as the table counts them: its tasks have their list, and ticking one sends it
// instead of deleting it here as a task whose list is gone.
TEST_F(SyncServiceTest, AListWithAnOverLongTitleIsKeptCutSoItsTasksSurviveATick) {
    std::string emoji;
    // Each emoji is one character but two UTF-16 units, so 130 of them come to 260 and pass the
    // limit of 255, though a count of characters would let them through.
    for (int i = 0; i < 130; ++i) emoji += "\xF0\x9F\x98\x80";  // 260 units
    struct Case {
        const char* name;
        std::string title;
        std::string kept;
    };
    std::string emojiKept;
    // 127 emojis are 254 units, and the ellipsis adds one, which fills the 255 exactly.
    for (int i = 0; i < 127; ++i) emojiKept += "\xF0\x9F\x98\x80";  // 254 units, then "…"
    for (const Case& c : {Case{"bytes", std::string(300, 'x'), std::string(254, 'x') + "…"},
                          Case{"surrogate pairs", emoji, emojiKept + "…"},
                          Case{"exactly 255", std::string(255, 'y'), std::string(255, 'y')}}) {
        SCOPED_TRACE(c.name);
        server.clearScripts();
        runTask(db->clearAll());
        // The tables were just emptied, so the cursor has to go as well. With the old one kept,
        // the pull would ask for recent changes only.
        cursor.reset();
        server.putTaskList(kAnna, {{"ulid", kListA}, {"title", c.title}});
        server.putTask(kListA, {{"ulid", kTaskA}, {"title", "Milk"}});
        syncOnce();
        const auto list = runTask(db->taskListByUlid(kListA));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->title, c.kept);
        // The cut title must not count as an edit. A dirty list would be pushed and would
        // overwrite the server's full title with the shortened one.
        EXPECT_FALSE(list->dirty);
        ASSERT_TRUE(localTask(kTaskA));

        // Ticking makes the task dirty, and the next push looks for its list. If the pull had
        // skipped the list, the task would be deleted here instead of sent.
        runTask(tasksRepo.setCompleted(kTaskA, true, "Anna", kAnna, false));
        syncOnce();
        ASSERT_TRUE(localTask(kTaskA)) << "the tick deleted the task";
        EXPECT_FALSE(localTask(kTaskA)->dirty);
        ASSERT_TRUE(server.task(kTaskA));
        EXPECT_FALSE((*server.task(kTaskA))["completed_at"].is_null());
        // The list was not sent: the server keeps its whole title.
        EXPECT_EQ((*server.taskList(kListA))["title"], c.title);
    }
}

// A change refused for lack of rights of a row that never reached the server: there is no
// copy to take, so the row stays as the user left it, unsent and counted, and each pass
// says so again until the server takes it. Notes, lists and tasks alike.
TEST_F(SyncServiceTest, ARefusedRowThatNeverReachedTheServerStaysUnsent) {
    struct Case {
        const char* kind;
        const char* route;
        std::string line;
    };
    for (const Case& c : {Case{"note", "/notes", "note \"Only here\": Not allowed."},
                          Case{"list", "/task-lists", "list \"Only here\": Not allowed."},
                          Case{"task", "/task-lists/.*/tasks", "task \"Only here\": Not allowed."}}) {
        SCOPED_TRACE(c.kind);
        server.clearScripts();
        runTask(db->clearAll());
        cursor.reset();
        std::string ulid;
        const std::string kind = c.kind;
        if (kind == "note") {
            ulid = newNote(std::string("Only here"), "typed here");
        } else if (kind == "list") {
            ulid = runTask(listsRepo.create("Anna", kAnna, "Only here"));
        } else {
            const auto list = runTask(listsRepo.create("Anna", kAnna, "Groceries"));
            // The list is synced first so that the task is the only unsent row, which the dirty
            // count of 1 relies on. The 403 on the tasks' route then concerns the task alone.
            syncOnce();
            ulid = runTask(tasksRepo.create("Anna", kAnna, list, "Only here"));
        }
        // Gives nothing when the row is gone, otherwise its dirty mark and its text, so that the
        // checks below read the same for all three kinds.
        const auto stored = [&]() -> std::optional<std::pair<bool, std::string>> {
            if (kind == "note") {
                const auto row = localNote(ulid);
                if (!row) return std::nullopt;
                // The body is joined to the title so that a note which kept its title but lost its
                // text would also fail.
                return std::pair{row->dirty, *row->title + "/" + row->parsedBody().text};
            }
            if (kind == "list") {
                const auto row = runTask(db->taskListByUlid(ulid));
                if (!row) return std::nullopt;
                return std::pair{row->dirty, row->title};
            }
            const auto row = localTask(ulid);
            if (!row) return std::nullopt;
            return std::pair{row->dirty, row->title};
        };
        const std::string want = kind == "note" ? "Only here/typed here" : "Only here";

        server.script("POST", c.route, FakeNotesServer::refusal(403, "Not allowed."));
        // The second pass shows what the first cannot: that the row outlives the pull after its
        // refusal and that the line is reported again.
        for (int pass = 0; pass < 2; ++pass) {
            const auto report = syncOnce();
            EXPECT_EQ(report.rejected, std::vector<std::string>{c.line});
            ASSERT_TRUE(stored()) << "the refused row was deleted";
            EXPECT_TRUE(stored()->first);
            EXPECT_EQ(stored()->second, want);
            EXPECT_EQ(dirtyCount(), 1);
        }
        server.clearScripts();
        // Held back after the refusal: sent again once the hold is over.
        clock = [] { return notes::currentTime() + std::chrono::hours(1); };
        EXPECT_TRUE(syncOnce().rejected.empty());
        // The clock must be put back before the next case, whose passes would otherwise run an
        // hour ahead.
        clock = {};
        ASSERT_TRUE(stored());
        EXPECT_FALSE(stored()->first);
        EXPECT_EQ(dirtyCount(), 0);
    }
}

// A large account's answer is read past the client's 16 MiB bound; one past the pull's
// bound is said to be too large, never "Request failed (200).".
TEST_F(SyncServiceTest, LargeAnswersArePulledAndTooLargeOnesSaySo) {
    // Text that does not pack small: Qt refuses a body that unpacks far past its packed size.
    std::string text(1 << 20, ' ');
    std::mt19937 letters(7);
    for (char& c : text) c = static_cast<char>('a' + letters() % 26);
    Json rows = Json::array();
    for (int i = 0; i < 18; ++i) {
        // The buffer holds 26 characters and the closing zero: seven of prefix and nineteen
        // digits.
        char ulid[27];
        std::snprintf(ulid, sizeof ulid, "01HN0TE%019d", i);
        rows.push_back({{"ulid", ulid}, {"title", "Big"}, {"body", {{{"type", "text"}, {"text", text}}}}});
    }
    server.script("GET", "/notes", Reply::json(200, {{"data", rows}}));
    syncOnce();
    // This is the last of the 18 rows, so finding it shows that the answer was read to its end.
    EXPECT_TRUE(localNote("01HN0TE0000000000000000017"));

    // The client's overall deadline does not end a pull; only a stalled one ends.
    server.clearScripts();
    api->http().options().deadline = std::chrono::milliseconds(200);
    // The answer takes 600 ms against a deadline of 200, so the pass could not succeed if that
    // deadline applied to the pull.
    server.scriptOnce("GET", "/notes", Reply::json(200, {{"data", Json::array()}}).after(std::chrono::milliseconds(600)));
    EXPECT_NO_THROW(syncOnce());

    // The error is built by hand from a bare 200, so the wording is checked without serving an
    // answer past the pull's bound.
    platform::http::Response answer;
    answer.status = 200;
    const auto tooLarge = ApiException::from(platform::http::HttpError::unreadable(answer));
    EXPECT_EQ(tooLarge.statusCode(), 200);
    EXPECT_EQ(tooLarge.message(), platform::http::kTooLargeMessage);
}

TEST_F(SyncServiceTest, NoAnswerAndTimeOutsEndThePassAsOffline) {
    // Lasting: the network layer may resend an idempotent request once on a closed connection.
    server.script("GET", "/notes", Reply::drop());
    try {
        syncOnce();
        FAIL();
    } catch (const ApiException& e) {
        // No status means that no answer came at all, which sets this apart from a refusal and
        // leads to the offline message.
        EXPECT_FALSE(e.statusCode());
        EXPECT_EQ(e.message(), notes::kOfflineMessage);
    }
    server.clearScripts();
    // The hanging request ends after 300 ms, so the test need not sit out the client's normal
    // time-out.
    api->http().options().receiveTimeout = std::chrono::milliseconds(300);
    server.scriptOnce("GET", "/tasks", Reply::hang());
    try {
        syncOnce();
        FAIL();
    } catch (const ApiException& e) {
        EXPECT_FALSE(e.statusCode());
    }
    EXPECT_EQ(cursorWrites, 0);
}

// A replay after the refresh that fails again ends the pass instead of hanging it.
TEST_F(SyncServiceTest, AReplayThatFailsAgainEndsThePass) {
    // The first 401 leads to a refresh of the session and a replay of the request; the second one
    // answers that replay.
    server.scriptOnce("GET", "/notes", Reply::json(401, {{"message", "Expired."}}));
    server.scriptOnce("GET", "/notes", Reply::json(401, {{"message", "Still expired."}}));
    try {
        syncOnce();
        FAIL();
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode(), 401);
    }
    // Exactly one refresh shows that the replay's 401 did not start another round, which could go
    // on without end.
    EXPECT_EQ(server.accounts().requests(testkit::FakeAccountServer::Endpoint::refresh).size(), 1u);

    api->http().options().receiveTimeout = std::chrono::milliseconds(300);
    server.scriptOnce("GET", "/notes", Reply::json(401, {{"message", "Expired."}}));
    // This time the replay gets no answer at all. The receive time-out has to cover the replayed
    // request too, or the pass would wait for ever.
    server.scriptOnce("GET", "/notes", Reply::hang());
    try {
        syncOnce();
        FAIL();
    } catch (const ApiException& e) {
        EXPECT_FALSE(e.statusCode());
    }
    EXPECT_EQ(cursorWrites, 0);
}

TEST_F(SyncServiceTest, APassStopsAtItsNextStepOnceNoLongerWanted) {
    syncedNote(kNoteA, "Old account's note");
    bool wanted = true;
    // The delay leaves time to withdraw the pass after the request has gone out and before its
    // rows are back.
    server.script("GET", "/notes", Reply::json(200, {{"data", {{{"ulid", kNoteA}, {"title", "x"}}}}}).after(
                                       std::chrono::milliseconds(300)));
    platform::async::Shared<notes::SyncReport> pass(service([&] { return wanted; }).sync());
    ASSERT_TRUE(testkit::waitUntil([&] { return !requestsTo("GET", "/notes").empty(); }));
    wanted = false;
    EXPECT_THROW(runTask(pass.get()), notes::SyncCancelled);
    // The answer did arrive, but the pass asks whether it is still wanted before writing, so the
    // old account's note never reaches the database.
    EXPECT_FALSE(localNote(kNoteA));
    EXPECT_EQ(cursorWrites, 0);
    EXPECT_EQ(requestsTo("GET", "/task-lists").size(), 0u);
}

TEST_F(SyncServiceTest, APassNoLongerWantedAfterItsPushLeavesTheCursorAlone) {
    // The cursor belongs to the pass's owner, which may be gone by now: wanted for the
    // push's first step only.
    bool wanted = true;
    // std::exchange returns the old value and stores false, so the first question is answered with
    // true and each later one with false.
    auto once = [&] { return std::exchange(wanted, false); };
    EXPECT_THROW(runTask(service(once).sync()), notes::SyncCancelled);
    // Not even a read is allowed: once the pass is unwanted, the callbacks that reach the cursor
    // may belong to an owner that no longer exists.
    EXPECT_EQ(cursorReads, 0);
    EXPECT_EQ(cursorWrites, 0);
    EXPECT_TRUE(requestsTo("GET", "/notes").empty());
}

}  // namespace
}  // namespace notestest
