// Pictures of friends, sharing, activity and the trash, light and dark.
#include <QtCore/QDir>

#include "notes/tests/social_pages_support.h"
#include "testkit/pictures.h"

namespace notestest {
namespace {

TEST_F(SocialPages, SavesPictures) {
    const QDir out = testkit::pictureDir();
    const auto save = [&](const QString& name) { saveShot(qml, out, "notes-" + name); };
    load(700, 760);
    signedIn();
    server.befriend(kAnna, kCleo);
    // Sent as Ben, so that Anna has a request from someone else waiting, next to her friend Cleo.
    asUser(kBen, [](notes::SocialApi& api) { return api.sendFriendRequest("anna"); });
    // The two entries differ in acknowledged_by_me, so the activity pictures hold one that Anna
    // has still to acknowledge and one she already has.
    server.putActivity(kAnna, {{"ulid", notes::newUlid()}, {"actor", {{"ulid", kBen}, {"name", "Ben"}}},
                               {"subject_type", "task"}, {"subject_ulid", notes::newUlid()}, {"verb", "task.completed"},
                               {"payload", {{"task_title", "Take out the bins"}}}, {"acknowledgments_count", 1},
                               {"acknowledged_by_me", false}, {"created_at", testkit::FakeNotesServer::nowText()}});
    server.putActivity(kAnna, {{"ulid", notes::newUlid()}, {"actor", {{"ulid", kCleo}, {"name", "Cleo Park"}}},
                               {"subject_type", "note"}, {"subject_ulid", notes::newUlid()}, {"verb", "note.shared"},
                               {"payload", {{"title", "Trip to Lisbon"}}}, {"acknowledgments_count", 2},
                               {"acknowledged_by_me", true}, {"created_at", testkit::FakeNotesServer::nowText()}});
    trashedNote("Old shopping list", testkit::FakeNotesServer::nowText());
    // An empty title and a fixed old date, in contrast to the titled note trashed just now.
    trashedNote("", "2025-03-01T10:00:00Z");
    // Runs after all the server data above is in place, since the pages opened next are meant to
    // show it.
    syncAfter();
    openPage("/friends");
    type("friend-add", "dana");
    save("friends-light");
    qml.root()->setProperty("themeMode", 2);
    save("friends-dark");
    // Leaves the friends page before the trash is opened. The dark theme set above carries over,
    // so the trash is taken dark first.
    router()->pop();
    openPage("/trash");
    ASSERT_TRUE(waitUntil([&] { return shown("trash-list"); }));
    save("trash-dark");
    qml.root()->setProperty("themeMode", 1);
    save("trash-light");
    router()->pop();
    click("tab-activity");
    save("activity-light");
    qml.root()->setProperty("themeMode", 2);
    save("activity-dark");
    // Still dark from the activity picture, so only one more theme change is needed for this tab.
    click("tab-shared");
    save("shared-dark");
    qml.root()->setProperty("themeMode", 1);
    save("shared-light");
}

}  // namespace
}  // namespace notestest
