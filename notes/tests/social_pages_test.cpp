// The friends page, the Activity and Shared tabs and the trash in the notes pane offscreen
// against the fake notes server: a friend request between two accounts, accepted, with
// its message only after the sync; every action waiting while one runs; an
// acknowledgement offline, then synced; the trash offline, failing, empty and restoring
// two notes at once; answers that arrive after their page closed; and pictures.

#include <algorithm>
#include <cstdlib>
#include <set>

#include <QtCore/QElapsedTimer>
#include <QtTest/QSignalSpy>

#include "notes/core/ulid.h"
#include "notes/data/remote/social_api.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/data/task_list_repository.h"
#include "notes/features/router.h"
#include "notes/tests/social_pages_support.h"
#include "platform/async/detach.h"
#include "pages_support.h"

namespace notestest {
namespace {

// Ben acts through asUser, Anna through the page in the window, and both meet on the fake server.
// Row names are built from the id in Anna's local friends table, so a sync has to store the row
// before friendId can look it up.
TEST_F(SocialPages, AFriendRequestBetweenTwoAccountsIsAcceptedAndTheMessageFollowsTheSync) {
    load(700, 800);
    signedIn();
    openPage("/friends");
    ASSERT_TRUE(waitUntil([&] { return text("section-friends-title") == "Friends"; }));
    EXPECT_EQ(text("section-friends-footer"), "No friends yet. Add someone above to start sharing notes and lists.");
    EXPECT_EQ(text("friend-add-hint"), "Use their exact Zavrik ID username or email.");
    EXPECT_FALSE(shown("section-requests"));
    EXPECT_FALSE(shown("section-sent"));
    EXPECT_FALSE(shown("friend-send"));

    // Ben asks; Anna's page shows it after a sync.
    asUser(kBen, [](notes::SocialApi& api) { return api.sendFriendRequest("anna"); });
    syncAfter();
    const std::string ben = friendId(kBen);
    ASSERT_TRUE(waitUntil([&] { return shown(key("incoming-", ben)); }));
    EXPECT_EQ(text("section-requests-title"), "Requests");

    // Accepting: the message only once the sync has moved Ben under "Friends".
    bool listedWhenTold = false;
    click(key("accept-", ben));
    // The rows are sampled in the same poll that first sees the notice. Checked only after the
    // wait, a message that came before the sync could go unnoticed, because the sync might have
    // moved Ben by then.
    ASSERT_TRUE(waitUntil([&] {
        if (text("notice-text") != "You and Ben are friends") return false;
        listedWhenTold = shown(key("friend-", ben)) && !shown(key("incoming-", ben));
        return true;
    }));
    EXPECT_TRUE(listedWhenTold);
    EXPECT_EQ(text("section-friends-title"), "Friends (1)");
    EXPECT_FALSE(shown("section-friends-footer"));
    EXPECT_FALSE(shown("section-requests"));
    // The id read from Anna's local table is also the one in the request path, so the same value
    // names the row and the call.
    EXPECT_EQ(server.http().requests("POST", "/api/v1/friends/requests/" + ben + "/accept").size(), 1u);

    // Anna asks Cleo by typing and Enter: sent, the field empties, Cleo waits under "Sent".
    type("friend-add", " cleo ");
    ASSERT_TRUE(waitUntil([&] { return shown("friend-send"); }));
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == "Request sent to cleo"; }));
    EXPECT_EQ(text("friend-add"), "");
    EXPECT_FALSE(shown("friend-send"));
    // annas() drops requests whose Authorization header is a bearer that asUser recorded, so Ben's
    // own request earlier in this test is not counted here.
    const auto sent = annas("POST", "/api/v1/friends/requests");
    ASSERT_EQ(sent.size(), 1u);
    // The blanks typed around the name are trimmed before sending: " cleo " goes out as "cleo",
    // and the notice uses the trimmed form too.
    EXPECT_EQ(sent[0].json()["username_or_email"], "cleo");
    const std::string cleo = friendId(kCleo);
    ASSERT_TRUE(waitUntil([&] { return shown(key("outgoing-", cleo)); }));
    EXPECT_EQ(text("section-sent-title"), "Sent");
    EXPECT_FALSE(shown(key("accept-", cleo)));
}

TEST_F(SocialPages, ARefusedOrOfflineActionSaysWhyAndChangesNothing) {
    load(700, 800);
    signedIn();
    asUser(kBen, [](notes::SocialApi& api) { return api.sendFriendRequest("anna"); });
    syncAfter();
    const std::string ben = friendId(kBen);
    openPage("/friends");
    ASSERT_TRUE(waitUntil([&] { return shown(key("incoming-", ben)); }));

    // Blanks only: no send button and Enter sends nothing.
    type("friend-add", "   ");
    QTest::keyClick(qml.window(), Qt::Key_Return);
    // There is nothing to wait for when nothing should happen, so the pending events are run
    // first. A send started by the key press then has its chance to show up before the checks.
    testkit::drainEvents();
    EXPECT_FALSE(shown("friend-send"));
    EXPECT_TRUE(annas("POST", "/api/v1/friends/requests").empty());

    // The server refuses a name it does not know: its words, in error style; the field empties.
    typeText("nobody");
    // The field still has the focus from type(), so the name was typed without clicking it again.
    // The send button exists only while the field holds more than blanks.
    click("friend-send");
    ASSERT_TRUE(waitUntil([&] {
        return text("notice-text") == "No one with that username or e-mail address was found.";
    }));
    EXPECT_TRUE(paneModel()->notices()->error());
    EXPECT_EQ(text("friend-add"), "");

    // Offline, Decline says so and the request stays.
    server.script("POST", "/friends/requests/[0-9]+/decline", testkit::Reply::drop());
    click(key("decline-", ben));
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == "This needs a connection."; }));
    EXPECT_TRUE(paneModel()->notices()->error());
    // The buttons come back once the failed call has ended, so the page is no longer busy when the
    // sync below runs.
    ASSERT_TRUE(waitUntil([&] { return enabled(key("accept-", ben)); }));
    // Only the decline is scripted to drop, so this sync still reaches the server. Had the decline
    // been recorded there, the pull would take the row away.
    syncAfter();
    EXPECT_TRUE(shown(key("incoming-", ben)));
}

// Needs one friend and one incoming request at the same time, so that buttons of different groups
// can be seen waiting for the same call.
TEST_F(SocialPages, WhileOneActionRunsEveryActionWaitsAndUnfriendAsksFirst) {
    load(700, 800);
    signedIn();
    server.befriend(kAnna, kBen);
    asUser(kCleo, [](notes::SocialApi& api) { return api.sendFriendRequest("anna"); });
    syncAfter();
    const std::string ben = friendId(kBen);
    const std::string cleo = friendId(kCleo);
    openPage("/friends");
    ASSERT_TRUE(waitUntil([&] { return shown(key("friend-", ben)) && shown(key("incoming-", cleo)); }));

    // Cancelling the question sends nothing.
    click(key("unfriend-", ben));
    ASSERT_TRUE(waitUntil([&] { return text("confirm-title") == "Unfriend Ben?"; }));
    EXPECT_EQ(text("confirm-ok"), "Unfriend");
    click("confirm-cancel");
    ASSERT_TRUE(waitUntil([&] { return !shown("confirm-sheet"); }));
    testkit::drainEvents();
    // Unfriending addresses the user's ulid, while the row names and the accept and decline calls
    // use the id from the friends table. The two must not be swapped here, or the check would look
    // at a path that is not used.
    EXPECT_TRUE(server.http().requests("DELETE", "/api/v1/friends/" + std::string(kBen)).empty());
    EXPECT_TRUE(enabled(key("unfriend-", ben)));

    // A decline that does not come back holds every action of the page.
    server.script("POST", "/friends/requests/[0-9]+/decline", testkit::Reply::hang());
    // The text is typed before the decline starts, so that the send button is on the page.
    // enabled() is also false for an item that is not shown, and without text there would be no
    // button to find disabled.
    type("friend-add", "someone");
    click(key("decline-", cleo));
    ASSERT_TRUE(waitUntil([&] { return !enabled(key("accept-", cleo)); }));
    EXPECT_FALSE(enabled(key("decline-", cleo)));
    EXPECT_FALSE(enabled(key("unfriend-", ben)));
    EXPECT_FALSE(enabled("friend-send"));
    // The click on Decline may have taken the focus, so it is put back by hand. Otherwise Enter
    // might not reach the field, and the missing request would prove nothing.
    shownItem("friend-add")->forceActiveFocus();
    QTest::keyClick(qml.window(), Qt::Key_Return);
    testkit::drainEvents();
    EXPECT_TRUE(annas("POST", "/api/v1/friends/requests").empty());
    // A send that is held back leaves the text alone, unlike one the server accepts or refuses,
    // after which the field is empty.
    EXPECT_EQ(text("friend-add"), "someone");
}

// A failure that is no answer of the server (here the key store) is reported elsewhere,
// but the page is not left waiting for it.
TEST_F(SocialPages, AFailureThatIsNoAnswerDoesNotLeaveThePageBusy) {
    load(700, 800);
    signedIn();
    openPage("/friends");
    type("friend-add", "cleo");
    ASSERT_TRUE(waitUntil([&] { return shown("friend-send"); }));
    // Set only after the page is open and the button is showing, so that the failure meets the
    // send and not the sign-in.
    tokens->readFailure = "the key store is locked";
    click("friend-send");
    ASSERT_TRUE(waitUntil([&] {
        QObject* page = pageModel("friends-page");
        return page && !page->property("busy").toBool();
    }));
    // The token could not be read, so no request left the app. The single request counted at the
    // end therefore belongs to the second click.
    EXPECT_TRUE(annas("POST", "/api/v1/friends/requests").empty());

    tokens->readFailure.clear();
    // Nothing is typed again: the field kept "cleo" through the failure, and the second click
    // sends that text.
    ASSERT_TRUE(waitUntil([&] { return enabled("friend-send"); }));
    click("friend-send");
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == "Request sent to cleo"; }));
    EXPECT_EQ(annas("POST", "/api/v1/friends/requests").size(), 1u);
}

TEST_F(SocialPages, UnfriendingAfterTheQuestionRemovesTheFriendAfterTheSync) {
    load(700, 800);
    signedIn();
    server.befriend(kAnna, kBen);
    syncAfter();
    const std::string ben = friendId(kBen);
    openPage("/friends");
    ASSERT_TRUE(waitUntil([&] { return shown(key("friend-", ben)); }));
    click(key("unfriend-", ben));
    ASSERT_TRUE(waitUntil([&] { return shown("confirm-ok"); }));
    click("confirm-ok");
    // The count is part of the title only while there are friends, so "Friends (1)" turning into
    // "Friends" marks the moment the sync has removed the last one.
    ASSERT_TRUE(waitUntil([&] { return text("section-friends-title") == "Friends"; }));
    EXPECT_FALSE(shown(key("friend-", ben)));
    EXPECT_EQ(server.http().requests("DELETE", "/api/v1/friends/" + std::string(kBen)).size(), 1u);
}

TEST_F(SocialPages, AnAnswerAfterTheFriendsPageClosedShowsNothing) {
    load(700, 800);
    signedIn();
    asUser(kBen, [](notes::SocialApi& api) { return api.sendFriendRequest("anna"); });
    syncAfter();
    const std::string ben = friendId(kBen);
    openPage("/friends");
    ASSERT_TRUE(waitUntil([&] { return shown(key("incoming-", ben)); }));
    testkit::Reply slow;
    slow.status = 204;
    slow.body.clear();
    // The delay leaves time to close the page while the call is still on its way. An immediate
    // answer could arrive before pop() and its message would then be right.
    slow.delay = std::chrono::milliseconds(300);
    server.scriptOnce("POST", "/friends/requests/[0-9]+/accept", slow);
    // Counted before the click, since earlier syncs have already pulled this path. A higher number
    // later shows that the accept has been answered and its sync has begun, which is the point
    // where a message would be due.
    const std::size_t pullsBefore = server.http().requests("GET", "/api/v1/friends").size();
    click(key("accept-", ben));
    router()->pop();
    ASSERT_TRUE(waitUntil([&] { return !shown("friends-page"); }));
    // The call completes and its sync runs; the page's message does not come.
    ASSERT_TRUE(waitUntil([&] { return server.http().requests("GET", "/api/v1/friends").size() > pullsBefore; }));
    // One more pass and the pending events give a late message every chance to appear before its
    // absence is checked.
    runTask(scope().sync().syncNow());
    testkit::drainEvents();
    EXPECT_FALSE(shown("notice-text"));
}

TEST_F(SocialPages, TheFriendsPageWithoutItsTableShowsEmptyGroups) {
    load(700, 800);
    signedIn();
    server.befriend(kAnna, kBen);
    asUser(kCleo, [](notes::SocialApi& api) { return api.sendFriendRequest("anna"); });
    syncAfter();
    openPage("/friends");
    ASSERT_TRUE(waitUntil([&] { return text("section-friends-title") == "Friends (1)" && shown("section-requests"); }));
    // The error is put straight into the friends data that the page watches. The page does not
    // report it but falls back to empty groups, unlike the Activity tab, which shows the error's
    // text.
    scope().friends().setError(std::make_exception_ptr(std::runtime_error("The friends could not be read.")));
    // The title losing its "(1)" shows that the page has taken in the error. The checks for
    // missing sections must come after this, or they could run against the old state.
    ASSERT_TRUE(waitUntil([&] { return text("section-friends-title") == "Friends"; }));
    EXPECT_EQ(text("section-friends-footer"), "No friends yet. Add someone above to start sharing notes and lists.");
    EXPECT_FALSE(shown("section-requests"));
    EXPECT_FALSE(shown("section-sent"));
    EXPECT_TRUE(shown("friend-add"));
}

TEST_F(SocialPages, AnAcknowledgementOfflineSaysSyncingUntilTheSyncSendsIt) {
    load(700, 800);
    signedIn();
    // Puts a task activity into Anna's feed on the server and returns its ulid, which the names of
    // the row's items are built from. The ulid is copied into the entry and not moved, because it
    // is still needed for the return.
    const auto activity = [&](std::string ulid, nlohmann::json actor, std::string verb, nlohmann::json payload,
                              int count, bool byMe) {
        server.putActivity(kAnna, {{"ulid", ulid},
                                   {"actor", std::move(actor)},
                                   {"subject_type", "task"},
                                   {"subject_ulid", notes::newUlid()},
                                   {"verb", std::move(verb)},
                                   {"payload", std::move(payload)},
                                   {"acknowledgments_count", count},
                                   {"acknowledged_by_me", byMe},
                                   {"created_at", testkit::FakeNotesServer::nowText()}});
        return ulid;
    };
    click("tab-activity");
    ASSERT_TRUE(waitUntil([&] { return text("activity-empty-title") == "All quiet"; }));

    // Three entries cover the ways a row can differ: Ben's, not yet acknowledged and titled by
    // "task_title"; Anna's own, with one acknowledgement and an empty payload; and one whose actor
    // has no name, titled by "title" and already acknowledged by Anna.
    const std::string theirs = activity(notes::newUlid(), {{"ulid", kBen}, {"name", "Ben"}}, "task.completed",
                                        {{"task_title", "Bins"}}, 0, false);
    const std::string mine = activity(notes::newUlid(), {{"ulid", kAnna}, {"name", "Anna"}}, "task.reopened",
                                      nlohmann::json::object(), 1, false);
    const std::string nameless = activity(notes::newUlid(), {{"ulid", kCleo}}, "task.completed",
                                          {{"title", "Milk"}}, 2, true);
    syncAfter();
    ASSERT_TRUE(waitUntil([&] { return shown(key("activity-", theirs)); }));
    EXPECT_FALSE(shown("activity-empty-title"));
    EXPECT_EQ(text(key("activity-who-", theirs)), "Ben");
    EXPECT_EQ(text(key("activity-subject-", theirs)), " · Bins");
    EXPECT_EQ(text(key("activity-acks-", theirs)), "No acknowledgments yet");
    EXPECT_EQ(text(key("ack-", theirs)), "Acknowledge");
    // The actor's ulid decides this, not the name: the entry says "Anna", but it is her own
    // account, so the row says "You". Her own entry offers neither the button nor the pill, even
    // with a count of 1.
    EXPECT_EQ(text(key("activity-who-", mine)), "You");
    EXPECT_FALSE(shown(key("ack-", mine)));
    EXPECT_FALSE(shown(key("ack-pill-", mine)));
    EXPECT_FALSE(shown(key("activity-subject-", mine)));
    EXPECT_EQ(text(key("activity-who-", nameless)), "Someone");
    // The server's count already contains Anna's own acknowledgement, so 2 with acknowledged_by_me
    // set is shown as 2 and not as 3.
    EXPECT_EQ(text(key("activity-acks-", nameless)), "Acknowledged by 2 (including you)");
    EXPECT_EQ(shownItem(key("ack-pill-", nameless))->property("label").toString(), "acknowledged");

    // Offline: the button becomes the pill at once and the count rises.
    net->set(false);
    click(key("ack-", theirs));
    ASSERT_TRUE(waitUntil([&] { return shown(key("ack-pill-", theirs)); }));
    EXPECT_EQ(shownItem(key("ack-pill-", theirs))->property("label").toString(), "acknowledged · syncing");
    // The stored count was 0 and the waiting acknowledgement adds one, so the row reads 1 before
    // the server knows of it.
    EXPECT_EQ(text(key("activity-acks-", theirs)), "Acknowledged by 1 (including you)");
    EXPECT_FALSE(shown(key("ack-", theirs)));
    // A pass without a connection must neither lose the waiting acknowledgement nor mark it as
    // sent.
    runTask(scope().sync().syncNow());
    EXPECT_EQ(shownItem(key("ack-pill-", theirs))->property("label").toString(), "acknowledged · syncing");

    // Back online, the sync sends it.
    net->set(true);
    ASSERT_TRUE(waitUntil([&] {
        runTask(scope().sync().syncNow());
        // The row is made anew when its state changes, so the pill can be missing for a moment.
        // The null check makes that another round of polling instead of a crash.
        QQuickItem* pill = shownItem(key("ack-pill-", theirs));
        return pill && pill->property("label").toString() == "acknowledged";
    }));
    // Each poll above runs a pass of its own, so this also shows that later passes do not send the
    // acknowledgement again.
    EXPECT_EQ(server.http().requests("POST", "/api/v1/activities/" + theirs + "/ack").size(), 1u);
    EXPECT_TRUE(server.activity(theirs)->value("acknowledged_by_me", false));
}

TEST_F(SocialPages, TheActivityTabShowsTheFeedsFailure) {
    load(700, 800);
    signedIn();
    click("tab-activity");
    ASSERT_TRUE(waitUntil([&] { return shown("activity-empty-title"); }));
    // The empty feed is on screen before the error arrives, so this checks the change from a
    // working list to the message. The text shown is the exception's own.
    scope().activities().setError(std::make_exception_ptr(std::runtime_error("The feed could not be read.")));
    ASSERT_TRUE(waitUntil([&] { return text("activity-error") == "The feed could not be read."; }));
    EXPECT_FALSE(shown("activity-list"));
}

TEST_F(SocialPages, OnlyAPullPastTheTopOfTheActivityTabSyncs) {
    load(700, 800);
    signedIn();
    click("tab-activity");
    ASSERT_TRUE(waitUntil([&] { return shown("activity-empty-title"); }));
    QObject* model = shownItem("activity-list")->property("model").value<QObject*>();
    ASSERT_TRUE(model);
    // The model is known here only as a QObject, so the signal is connected by its name. It fires
    // both when a refresh starts and when it ends, which is why the cases ask whether it fired and
    // not how often.
    QSignalSpy refreshes(model, SIGNAL(refreshingChanged()));
    // A positive dy drags downwards. -120 goes the wrong way, 40 goes the right way but not far
    // enough, and 240 goes far enough to start a sync.
    struct Case {
        int dy;
        bool syncs;
    };
    // The empty state is the list's header: a drag that pulls nothing must not count as a pull.
    for (const Case c : {Case{-120, false}, Case{40, false}, Case{240, true}}) {
        refreshes.clear();
        dragBy("activity-list", c.dy);
        QQuickItem* list = shownItem("activity-list");
        // The list may still be moving back after the drag is let go, so the result is read only
        // once it rests.
        ASSERT_TRUE(waitUntil([&] { return !list->property("moving").toBool(); })) << c.dy;
        EXPECT_EQ(!refreshes.isEmpty(), c.syncs) << c.dy;
        // A refresh has to end before the next round clears the spy. Otherwise the signal for its
        // end would count towards the following case.
        ASSERT_TRUE(waitUntil([&] { return !model->property("refreshing").toBool(); })) << c.dy;
    }
}

TEST_F(SocialPages, TheTrashOfflineFailingAndEmptyAndFetchedOnEveryVisit) {
    load(700, 800);
    signedIn();
    // This pass must come before the script below, which would also drop the sync's own pull of
    // the notes. It also gets the first pull out of the way: that one has no cursor, so
    // trashFetches() could not tell it from a visit to the trash.
    runTask(scope().sync().syncNow());
    // Offline when the page opens.
    server.script("GET", "/notes", testkit::Reply::drop());
    openPage("/trash");
    ASSERT_TRUE(waitUntil([&] { return text("trash-error-title") == "Can’t open the trash"; }));
    EXPECT_EQ(text("trash-error-message"), "The trash is kept online. Connect and try again.");
    EXPECT_FALSE(shown("trash-loading"));

    // A pull keeps the failure on screen, with only the pull's indicator.
    server.clearScripts();
    // A reply that hangs keeps the refresh open, so that the state in between can be looked at for
    // as long as the checks need.
    server.scriptOnce("GET", "/notes", testkit::Reply::hang());
    QObject* model = pageModel("trash-page");
    ASSERT_TRUE(model);
    // Called by name on the view-model, which starts the same refresh without having to drag the
    // list.
    QMetaObject::invokeMethod(model, "refresh");
    ASSERT_TRUE(waitUntil([&] { return shown("trash-refreshing"); }));
    EXPECT_FALSE(shown("trash-loading"));
    EXPECT_TRUE(shown("trash-error-title"));

    // A server error on the next pull.
    server.clearScripts();
    server.script("GET", "/notes", testkit::FakeNotesServer::refusal(500, "Server Error"));
    QMetaObject::invokeMethod(model, "refresh");
    ASSERT_TRUE(waitUntil([&] { return text("trash-error-message") == "Something went wrong. Press F5 to try again."; }));

    // An answer that does not read: an entry that is not an object.
    server.clearScripts();
    server.script("GET", "/notes", testkit::Reply::json(200, {{"data", {1}}}));
    QMetaObject::invokeMethod(model, "refresh");
    // The message is the same as the one already on screen, so waiting for the text would succeed
    // at once and prove nothing. The end of the refresh is awaited instead.
    ASSERT_TRUE(waitUntil([&] { return !model->property("refreshing").toBool(); }));
    EXPECT_EQ(text("trash-error-message"), "Something went wrong. Press F5 to try again.");

    // Back: empty.
    server.clearScripts();
    QMetaObject::invokeMethod(model, "refresh");
    ASSERT_TRUE(waitUntil([&] { return text("trash-empty-title") == "Nothing in the trash"; }));
    EXPECT_EQ(text("trash-empty-message"), "Notes you delete stay here for 30 days, so you can restore them.");
    EXPECT_FALSE(shown("trash-error-title"));

    // Each visit fetches anew.
    const std::size_t before = trashFetches();
    router()->pop();
    ASSERT_TRUE(waitUntil([&] { return !shown("trash-page"); }));
    openPage("/trash");
    ASSERT_TRUE(waitUntil([&] { return shown("trash-empty-title"); }));
    EXPECT_EQ(trashFetches(), before + 1);
}

// The server trashed the note but its answer was lost, so the delete still waits here;
// restoring it from the trash must not let the next pass trash it again.
TEST_F(SocialPages, ARestoreOutlivesADeleteWhoseAnswerWasLost) {
    load(700, 800);
    signedIn();
    const std::string ulid = addNote("Keep me");
    syncAfter();
    // The note has to be on the server before it is deleted here, or there would be no delete to
    // send and no answer to lose.
    ASSERT_TRUE(server.note(ulid));
    runTask(scope().noteRepository().softDelete(ulid));
    server.dropAfterApplying("DELETE", "/notes/" + ulid);
    syncAfter();
    server.clearScripts();
    // These two checks pin down the starting point: the server has applied the delete, while the
    // local row is still dirty because no answer came back.
    ASSERT_FALSE(server.note(ulid)->at("deleted_at").is_null());
    ASSERT_EQ(storedText(*db, "SELECT dirty FROM notes WHERE ulid = ?1", ulid), "1") << "the delete still waits";

    openPage("/trash");
    tap(key("restore-", ulid));
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == "Note restored"; }));
    // This pass would send the waiting delete if the restore had left it in place. The checks on
    // the server and on the local row must therefore come after it and not straight after the
    // notice.
    syncAfter();
    EXPECT_TRUE(server.note(ulid)->at("deleted_at").is_null());
    EXPECT_EQ(storedText(*db, "SELECT deleted_at FROM notes WHERE ulid = ?1", ulid), "<null>");
    EXPECT_EQ(storedText(*db, "SELECT dirty FROM notes WHERE ulid = ?1", ulid), "0");
}

// A pass already carrying the note's waiting delete ends before the restore is sent: that
// delete landing after the restore would trash the note again.
TEST_F(SocialPages, ARestoreWaitsForThePassCarryingTheWaitingDelete) {
    load(700, 800);
    signedIn();
    const std::string ulid = addNote("Keep me");
    syncAfter();
    runTask(scope().noteRepository().softDelete(ulid));
    server.dropAfterApplying("DELETE", "/notes/" + ulid);
    syncAfter();
    server.clearScripts();
    openPage("/trash");
    ASSERT_TRUE(waitUntil([&] { return shown(key("restore-", ulid)); }));

    // The answer is held back for 1.5 seconds, which keeps the pass inside its DELETE long enough
    // for the restore to be tapped meanwhile.
    server.script("DELETE", "/notes/" + ulid, testkit::Reply::text(204, "").after(std::chrono::milliseconds(1500)));
    const std::string deletePath = "/api/v1/notes/" + ulid;
    // The delete whose answer was lost is already in the server's record, so the wait below looks
    // for one more than this and not for the first.
    const std::size_t deletesBefore = server.http().requests("DELETE", deletePath).size();
    // Started without waiting for it. runTask would return only when the pass had ended, and there
    // would be no running pass left for the restore to meet.
    platform::async::detach(scope().sync().syncNow(), "a pass");
    ASSERT_TRUE(waitUntil([&] { return server.http().requests("DELETE", deletePath).size() > deletesBefore; }));
    tap(key("restore-", ulid));
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == "Note restored"; }));

    // The pass went on to its pull before the restore was sent.
    const auto all = server.http().requests();
    std::size_t sent = 0, restored = 0;
    // Later matches overwrite earlier ones, so sent ends up at the newest DELETE, the slow one,
    // and not at the one whose answer was lost.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].method == "DELETE" && all[i].path == deletePath) sent = i;
        if (all[i].method == "POST" && all[i].path == deletePath + "/restore") restored = i;
    }
    // Also guards the range below, whose start must not lie behind its end. If neither request
    // were found, both would be 0 and this would stop the test.
    ASSERT_GT(restored, sent);
    // A pull between the two shows that the pass had moved on. With the DELETE at 8, a GET at 9
    // and the restore at 12 the check holds; with the restore at 9, right behind the DELETE, it
    // fails.
    EXPECT_TRUE(std::any_of(all.begin() + sent, all.begin() + restored, [](const auto& r) { return r.method == "GET"; }))
        << "the restore went while the delete was on its way";
    syncAfter();
    EXPECT_TRUE(server.note(ulid)->at("deleted_at").is_null());
    EXPECT_EQ(storedText(*db, "SELECT deleted_at FROM notes WHERE ulid = ?1", ulid), "<null>");
}

// Restore on Recently deleted is reached by Tab and restores on Enter.
TEST_F(SocialPages, TabReachesRestoreOnRecentlyDeleted) {
    load(700, 800);
    signedIn();
    const std::string ulid = addNote("Keep me");
    syncAfter();
    runTask(scope().noteRepository().softDelete(ulid));
    syncAfter();
    openPage("/trash");
    const QString restore = key("restore-", ulid);
    ASSERT_TRUE(waitUntil([&] { return shown(restore); }));
    QStringList seen;
    // Ten steps at most, so a page where Tab never reaches the button fails with the list of names
    // it passed instead of looping on. The loop stops as soon as the button has the focus, so the
    // Enter that follows lands on it.
    for (int step = 0; step < 10 && !seen.contains(restore); ++step) {
        QTest::keyClick(qml.window(), Qt::Key_Tab);
        QQuickItem* now = qml.window()->activeFocusItem();
        seen << (now ? now->objectName() : QStringLiteral("<none>"));
    }
    ASSERT_TRUE(seen.contains(restore)) << seen.join(' ').toStdString();
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == "Note restored"; }));
}

TEST_F(SocialPages, TwoRestoresRunSideBySideAndAnOddTimeKeepsItsRow) {
    load(700, 800);
    signedIn();
    // The notes are put on the server only after this pass, so they are not in the local database
    // yet. The trash page has to get them from its own fetch.
    runTask(scope().sync().syncNow());
    const std::string first = trashedNote("Groceries", testkit::FakeNotesServer::nowText());
    const std::string second = trashedNote("   ", "2025-03-01T10:00:00Z");
    // A time that does not read: its row is listed without one, and the others still show.
    const std::string odd = trashedNote("Odd", "the other day");
    openPage("/trash");
    ASSERT_TRUE(waitUntil([&] { return shown(key("trash-", first)); }));
    EXPECT_EQ(text(key("trash-title-", first)), "Groceries");
    EXPECT_EQ(text(key("trash-when-", first)), "Deleted just now");
    // A title made only of blanks counts as having none.
    EXPECT_EQ(text(key("trash-title-", second)), "Untitled");
    EXPECT_EQ(text(key("trash-title-", odd)), "Odd");
    EXPECT_FALSE(shown(key("trash-when-", odd)));
    EXPECT_EQ(text("trash-list-footer"), "Notes are deleted for good 30 days after you delete them.");

    // Offline restore: the message, and the note stays with its button.
    server.script("POST", "/notes/[^/]+/restore", testkit::Reply::drop());
    tap(key("restore-", odd));
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == "This needs a connection."; }));
    // The button is replaced while its call runs, so its return has to be awaited after the
    // failure.
    ASSERT_TRUE(waitUntil([&] { return shown(key("restore-", odd)); }));
    server.clearScripts();

    // The first restore does not come back; the second runs beside it and finishes alone.
    server.scriptOnce("POST", "/notes/" + first + "/restore", testkit::Reply::hang());
    tap(key("restore-", first));
    ASSERT_TRUE(waitUntil([&] { return shown(key("restoring-", first)); }));
    tap(key("restore-", second));
    // Checked right after the tap, without waiting: the second restore must neither end the first
    // one's state nor queue behind it.
    EXPECT_TRUE(shown(key("restoring-", first)));
    EXPECT_TRUE(shown(key("restoring-", second)));
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == "Note restored"; }));
    // Told only after the sync brought the note back, and the list was fetched again.
    EXPECT_EQ(storedText(*db, "SELECT deleted_at FROM notes WHERE ulid = ?1", second), "<null>");
    ASSERT_TRUE(waitUntil([&] { return !shown(key("trash-", second)); }));
    // The list was fetched again while this restore was still open, and the server still lists the
    // note. Its row has to keep the running state and must not offer the button a second time.
    EXPECT_TRUE(shown(key("restoring-", first)));
    EXPECT_FALSE(shown(key("restore-", first)));
    EXPECT_TRUE(shown(key("restore-", odd)));
}

TEST_F(SocialPages, ATrashListArrivingAfterThePageClosedChangesNothing) {
    load(700, 800);
    signedIn();
    // Run first so that the sync's pull without a cursor is neither counted by trashFetches() nor
    // given the slow answer, which is scripted for one request only.
    runTask(scope().sync().syncNow());
    testkit::Reply slow = testkit::Reply::json(200, {{"data", nlohmann::json::array()}});
    slow.delay = std::chrono::milliseconds(300);
    server.scriptOnce("GET", "/notes", slow);
    const std::size_t before = trashFetches();
    openPage("/trash");
    ASSERT_TRUE(waitUntil([&] { return shown("trash-loading"); }));
    router()->pop();
    ASSERT_TRUE(waitUntil([&] { return !shown("trash-loading"); }));
    // The fetch did go out although the page has closed, so there really is an answer that comes
    // too late.
    ASSERT_TRUE(waitUntil([&] { return trashFetches() == before + 1; }));
    runTask(scope().sync().syncNow());
    testkit::drainEvents();
    EXPECT_FALSE(shown("trash-empty-title"));
    EXPECT_FALSE(shown("notice-text"));
}

TEST_F(SocialPages, TheSharedTabListsWhatFriendsShareAndCountsRequests) {
    load(700, 800);
    signedIn();
    click("tab-shared");
    ASSERT_TRUE(waitUntil([&] { return text("shared-empty-title") == "Nothing shared yet"; }));
    EXPECT_EQ(text("shared-empty-friends"), "Friends");
    EXPECT_FALSE(shown("friends-badge"));
    EXPECT_FALSE(shown("section-lists"));
    EXPECT_FALSE(shown("section-notes"));

    asUser(kBen, [](notes::SocialApi& api) { return api.sendFriendRequest("anna"); });
    asUser(kCleo, [](notes::SocialApi& api) { return api.sendFriendRequest("anna"); });
    syncAfter();
    ASSERT_TRUE(waitUntil([&] { return text("friends-badge-count") == "2"; }));

    // Only a list: only "Lists".
    const std::string list = runTask(scope().taskListRepository().create("Anna", kAnna, "Their plans", {}));
    // The test writes to the local table directly, turning Anna's own list into one that Ben
    // shares. No sync runs, so the card appears because the tab follows the database. The
    // parameters are bound by number: ?1 is the list and ?2 is Ben, although ?2 stands first in
    // the text.
    exec(*db, "UPDATE task_lists SET permission = 'write', owner_name = 'Ben', owner_ulid = ?2 WHERE ulid = ?1",
         {list, std::string(kBen)});
    ASSERT_TRUE(waitUntil([&] { return shown(key("list-card-", list)); }));
    EXPECT_TRUE(shown("section-lists"));
    EXPECT_FALSE(shown("section-notes"));
    EXPECT_FALSE(shown("shared-empty-title"));

    const std::string note = addNote("Their trip");
    exec(*db, "UPDATE notes SET permission = 'read', owner_name = 'Ben', owner_ulid = ?2 WHERE ulid = ?1",
         {note, std::string(kBen)});
    ASSERT_TRUE(waitUntil([&] { return shown(key("note-card-", note)); }));
    click(key("note-card-", note));
    ASSERT_TRUE(waitUntil([&] { return router()->location() == "/note/" + note; }));
    // Back to the tab first, because the button for the friends page is there and not on the note.
    router()->pop();
    click("open-friends");
    ASSERT_TRUE(waitUntil([&] { return router()->location() == "/friends"; }));
}

}  // namespace
}  // namespace notestest
