// The Shared tab and the friend page in the budget pane, offscreen against the fake budget
// server: invitations answered, the two panes of a wide window and the pushed page of a
// narrow one, the empty tab, friend requests, and a friend's page with its removal. Any
// QML warning fails a test.
#include <chrono>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <QtQuick/QQuickItem>
#include <gtest/gtest.h>

#include "budget/features/shared/run_online.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/friend_detail_model.h"
#include "budget/qml/shared_screen_model.h"
#include "budget/tests/budget_pane_support.h"
#include "testkit/run_task.h"

namespace {

using testkit::FakeBudgetServer;
using testkit::runTask;
using testkit::waitUntil;
using Json = FakeBudgetServer::Json;

// These ids seed rows on the server and are also joined to prefixes such as "shared-group-" to
// find the matching item on screen. Group ids and member ids are separate: Anna has a different
// member id in each group, and an expense names its payer and members by those, not by her user
// id.
constexpr char kTrip[] = "01HGTRP0000000000000000001";
constexpr char kHome[] = "01HGHM00000000000000000001";
constexpr char kPair[] = "01HGPA00000000000000000001";
constexpr char kAnnaTrip[] = "01HMAT00000000000000000001";
constexpr char kBenTrip[] = "01HMBT00000000000000000001";
constexpr char kAnnaHome[] = "01HMAH00000000000000000001";
constexpr char kAnnaPair[] = "01HMAP00000000000000000001";
constexpr char kBenPair[] = "01HMBP00000000000000000001";
constexpr char kOther[] = "01HGSK00000000000000000001";
constexpr char kOtherInvite[] = "01HVSK00000000000000000001";

// One person's place in one group. The ulid names the membership and user names the account, so
// the same user appears under different ulids in different groups. The tests use "active" and
// "invited" as status.
struct SeedMember {
    std::string ulid;
    std::string user;
    std::string role;
    std::string status;
};

// Each test seeds the server first, then calls openTab, and from there works through clicks, the
// two page models and the scope. Waiting with waitUntil comes before reading, because the screen
// follows the store and the server with a delay.
class SharedTabPages : public ::testing::Test, public budgettest::PaneFixture {
protected:
    // Ben needs an account before any group or invitation can name him. The connection starts on;
    // tests of the offline paths switch it off and on again themselves.
    SharedTabPages() {
        server.addAccount(budgettest::person(budgettest::kBen, "Ben"));
        connection->set(true);
    }

    // Puts a group (and its members) on the server, as if it had been made there.
    void seedGroup(const std::string& ulid, const std::string& kind, const std::string& name,
                   const std::vector<SeedMember>& members) {
        // The whole state is read, extended and loaded back, so groups seeded earlier stay and
        // calls can be stacked in any number.
        Json state = server.saveState();
        // Every seeded group is in EUR and has no monthly budget. The wide test counts on that
        // when it expects no meter on the household's row.
        Json row = {{"ulid", ulid},         {"kind", kind},        {"name", name},
                    {"icon", nullptr},      {"currency", "EUR"},   {"monthly_budget", nullptr},
                    {"funder", nullptr},
                    {"updated_at", FakeBudgetServer::isoTime(std::chrono::system_clock::now())},
                    {"deleted_at", nullptr}};
        Json list = Json::array();
        for (const auto& m : members)
            list.push_back({{"ulid", m.ulid}, {"user", m.user}, {"role", m.role}, {"status", m.status}});
        // The group starts with no expenses or settlements, which is why the tests read "0
        // expenses" and a settled balance until one of them saves an expense.
        state["groups"].push_back({{"row", row},
                                   {"members", list},
                                   {"categories", Json::array()},
                                   {"expenses", Json::array()},
                                   {"settlements", Json::array()}});
        server.loadState(state);
    }
    // An open invitation from Ben to Anna.
    void seedInvite(const std::string& ulid, const std::string& group) {
        // Only the invitation is added. The group must be seeded separately, and Anna gets no
        // member row here, so a test that wants her listed as "invited" passes that row to
        // seedGroup.
        Json state = server.saveState();
        state["invites"].push_back({{"ulid", ulid},
                                    {"group", group},
                                    {"invitee", budgettest::kAnna},
                                    {"invited_by", budgettest::kBen},
                                    {"open", true}});
        server.loadState(state);
    }
    // Ben's trip, with Anna in it unless she is only invited.
    void benTrip(bool annaIn) {
        // With false, Anna has no row at all in the trip, not even an invited one; the tests then
        // add the invitation through seedInvite.
        std::vector<SeedMember> members = {{kBenTrip, budgettest::kBen, "owner", "active"}};
        if (annaIn) members.push_back({kAnnaTrip, budgettest::kAnna, "member", "active"});
        seedGroup(kTrip, "trip", "Lisbon", members);
    }
    void annaHome() { seedGroup(kHome, "household", "Home", {{kAnnaHome, budgettest::kAnna, "owner", "active"}}); }
    // Anna owns the pair, so it stands for a friendship she asked for: "active" makes Ben a
    // friend, "invited" leaves her request waiting for him. The pair has an empty name, and the
    // pages show Ben's name instead.
    void pairWithBen(const std::string& benStatus) {
        seedGroup(kPair, "pair", "", {{kAnnaPair, budgettest::kAnna, "owner", "active"},
                                      {kBenPair, budgettest::kBen, "member", benStatus}});
    }

    // The width picks the layout: the tests use 420 for the narrow one with pushed pages and 1000
    // or 1100 for the wide one. The function returns void because the ASSERT macros need that.
    void openTab(int width, bool dark = false) {
        signIn();
        loadSignedIn(width, dark);
        // A failed ASSERT inside a helper only leaves that helper, so the failure has to be
        // checked here before the app is used.
        if (HasFatalFailure()) return;
        app()->go("/shared");
        ASSERT_TRUE(waitUntil([&] { return tab() != nullptr; }));
    }

    // Looked up anew on each call, so no pointer to a model is kept across a page change. The
    // result is null while the page is not shown or when its model has another type; call through
    // it only after openTab has seen it.
    budget::SharedScreenModel* tab() const {
        QQuickItem* page = shownItem("shared-screen");
        return page ? qobject_cast<budget::SharedScreenModel*>(page->property("model").value<QObject*>()) : nullptr;
    }
    // Null until the pushed page is on screen, so waits test the pointer before they ask for the
    // status.
    budget::FriendDetailModel* friendPage() const {
        QQuickItem* page = shownItem("friend-page");
        return page ? qobject_cast<budget::FriendDetailModel*>(page->property("model").value<QObject*>()) : nullptr;
    }
    // The chosen group lives in the pane's scope, not in the page, and is empty when nothing was
    // chosen. It can hold an id that no listed group has.
    std::optional<std::string> selection() const { return pane->scope()->selectedSharedGroup().get(); }
    // Gives an empty string when no message is showing, so a wait for a text cannot match one that
    // has already gone.
    QString snack() const { return snacks()->showing() ? snacks()->text() : QString(); }

    // Builds an object name, for example "pane-" and kTrip give "pane-01HGTRP0000000000000000001".
    // The QString is made first because two plain char pointers cannot be added.
    static QString key(const char* prefix, const char* ulid) { return QString(prefix) + ulid; }
};

TEST_F(SharedTabPages, AcceptingAnInvitationJoinsTheGroupAndDecliningDropsIt) {
    benTrip(false);
    // Seeded by hand instead of with annaHome, because here Ben must own the household and Anna
    // must not be in it yet.
    seedGroup(kHome, "household", "Home", {{"01HMBH00000000000000000001", budgettest::kBen, "owner", "active"}});
    seedInvite("01HVTRP0000000000000000001", kTrip);
    seedInvite("01HVHM00000000000000000001", kHome);
    openTab(1000);
    ASSERT_TRUE(waitUntil([&] { return shown("invite-accept-01HVTRP0000000000000000001"); }));
    EXPECT_EQ(tab()->invitesHeading(), "Invites");
    EXPECT_EQ(textOf("shared-invite-subtitle-01HVTRP0000000000000000001"), "Ben invited you · Trip or group");
    EXPECT_EQ(textOf("shared-invite-subtitle-01HVHM00000000000000000001"), "Ben invited you · Household budget");
    // Invitations do not count as groups: the empty tab's panel shows together with them until
    // Anna has joined one.
    EXPECT_TRUE(shown("shared-empty"));

    // Offline: nothing is sent and the invitation stays.
    connection->set(false);
    click("invite-accept-01HVTRP0000000000000000001");
    ASSERT_TRUE(waitUntil([&] { return snack() == budget::kOfflineActionMessage; })) << snack().toStdString();
    // Checked after the message has appeared, so the tap has been handled by then and a request
    // would have been recorded.
    EXPECT_TRUE(server.requests("POST", "/shared/invites/.*").empty());
    EXPECT_TRUE(shown("invite-accept-01HVTRP0000000000000000001"));
    connection->set(true);

    click("invite-decline-01HVHM00000000000000000001");
    ASSERT_TRUE(waitUntil([&] { return !shown("shared-invite-01HVHM00000000000000000001"); }));
    // The exact count also catches a decline that is sent twice for one tap.
    EXPECT_EQ(server.requests("POST", "/shared/invites/01HVHM00000000000000000001/decline").size(), 1u);
    // The heading follows the number left: two invitations gave "Invites", and one remains after
    // the decline.
    EXPECT_EQ(tab()->invitesHeading(), "Invite");

    click("invite-accept-01HVTRP0000000000000000001");
    ASSERT_TRUE(waitUntil([&] { return snack() == "You joined Lisbon"; })) << snack().toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown(key("shared-group-", kTrip)); }));
    // The invitation leaves with the store's next answer, which may come after the group's.
    ASSERT_TRUE(waitUntil([&] { return !shown("shared-invites"); }));
    EXPECT_FALSE(shown("shared-empty"));
    // Ben was seeded alone, so the second person is Anna, added by accepting.
    EXPECT_EQ(textOf(key("shared-group-summary-", kTrip)), "2 people · 0 expenses");
    EXPECT_EQ(textOf(key("shared-group-my-", kTrip)), "All settled up");
}

// The row was on screen when it was tapped; the store may have dropped the invitation
// since (a sync in between): the message still names the group the row showed.
TEST_F(SharedTabPages, AnAcceptedInvitationThatLeftTheStoreIsNamedFromItsRow) {
    benTrip(false);
    seedInvite("01HVTRP0000000000000000001", kTrip);
    openTab(1000);
    ASSERT_TRUE(waitUntil([&] { return shown("invite-accept-01HVTRP0000000000000000001"); }));
    // The row is deleted only from the local store. The server still holds the invitation open, so
    // accepting it can still succeed.
    runTask(db->connection().write({"shared_invites"},
                                   [](SQLite::Database& c) { c.exec("DELETE FROM shared_invites"); }));
    ASSERT_TRUE(waitUntil([&] { return !shown("shared-invites"); }));
    // The button has gone with the row, so the model is called directly with the id and the name
    // that the row would have passed.
    tab()->accept("01HVTRP0000000000000000001", "Lisbon");
    ASSERT_TRUE(waitUntil([&] { return snack() == "You joined Lisbon"; })) << snack().toStdString();
}

TEST_F(SharedTabPages, AWideTabShowsTheChosenGroupBesideTheList) {
    benTrip(true);
    annaHome();
    openTab(1100);
    ASSERT_TRUE(waitUntil([&] { return shown(key("shared-group-", kTrip)) && shown(key("shared-group-", kHome)); }));
    // A wide tab opens with no group chosen, so the second pane shows its placeholder although the
    // list has two groups.
    EXPECT_TRUE(shown("shared-no-group"));
    EXPECT_EQ(textOf(key("shared-group-summary-", kHome)), QString::fromUtf8("€0.00 spent this month"));
    EXPECT_FALSE(shown(key("shared-group-my-", kHome)));
    EXPECT_FALSE(shown(key("shared-group-meter-", kHome)));

    click(key("shared-group-", kTrip));
    ASSERT_TRUE(waitUntil([&] { return shown(key("pane-", kTrip)); }));
    EXPECT_FALSE(shown("shared-no-group"));
    // In the wide layout a tap changes the selection in the scope and leaves the route alone. The
    // narrow tab does the opposite.
    EXPECT_EQ(location(), "/shared");
    EXPECT_EQ(selection(), kTrip);
    EXPECT_TRUE(shownItem(key("shared-group-", kTrip))->property("selected").toBool());
    EXPECT_FALSE(shownItem(key("shared-group-", kHome))->property("selected").toBool());
    // The item's address is kept to tell the same view from a rebuilt one that would show the same
    // content.
    QQuickItem* first = shownItem(key("pane-", kTrip));
    // A data change keeps the same view; another group starts a fresh one.
    runTask(pane->scope()->sharedRepository().addCategory(kTrip, "Food"));
    // Nothing visible is expected to change, so there is no condition to wait for; the frame gives
    // a rebuild the chance to happen before the comparison.
    nextFrame();
    EXPECT_EQ(shownItem(key("pane-", kTrip)), first);

    click(key("shared-group-", kHome));
    ASSERT_TRUE(waitUntil([&] { return shown(key("pane-", kHome)); }));
    EXPECT_FALSE(shown(key("pane-", kTrip)));

    // A selection that is no longer listed: the empty pane, and the selection stays.
    pane->scope()->selectedSharedGroup().set(std::string("01HGGN00000000000000000001"));
    ASSERT_TRUE(waitUntil([&] { return shown("shared-no-group"); }));
    EXPECT_FALSE(shown(key("pane-", kHome)));
    EXPECT_EQ(selection(), "01HGGN00000000000000000001");
}

// Puts groups, a friend and an invitation on one dark screen. Much of its worth is in drawing them
// all, since a QML warning fails the test.
TEST_F(SharedTabPages, AWideTabInTheDarkLookWithAnInvitationAndAFriend) {
    benTrip(true);
    annaHome();
    pairWithBen("active");
    // Anna is not a member of this trip, so it can reach her tab only as an invitation.
    seedGroup(kOther, "trip", "Ski week", {{"01HMBS00000000000000000001", budgettest::kBen, "owner", "active"}});
    seedInvite(kOtherInvite, kOther);
    openTab(1100, true);
    ASSERT_TRUE(waitUntil([&] { return shown(key("shared-group-", kTrip)) && shown(key("friend-", kPair)); }));
    ASSERT_TRUE(waitUntil([&] { return shown(key("invite-accept-", kOtherInvite)); }));
    EXPECT_EQ(tab()->invitesHeading(), "Invite");
    click(key("shared-group-", kHome));
    ASSERT_TRUE(waitUntil([&] { return shown(key("pane-", kHome)); }));
}

TEST_F(SharedTabPages, PullingTheListSyncsAndTheSpinnerStopsWithTheSync) {
    openTab(420);
    ASSERT_TRUE(waitUntil([&] { return shown("shared-empty"); }));
    // The pane's first sync has ended before the pull.
    ASSERT_TRUE(waitUntil([&] { return !server.requests("GET", "/shared/changes").empty(); }));
    // Both waits are needed. A recorded request alone could belong to a sync still under way, and
    // "not running" alone could be true before the first sync has begun. Either would let that
    // sync be mistaken for the pull's.
    ASSERT_TRUE(waitUntil([&] { return !pane->scope()->sync().running(); }));
    const std::size_t before = server.requests("GET", "/shared/changes").size();
    tab()->refresh();
    // Read straight after the call with no wait: the flag must already be set when refresh
    // returns.
    EXPECT_TRUE(tab()->refreshing());
    // The spinner stops once the sync has asked the server.
    ASSERT_TRUE(waitUntil([&] { return !tab()->refreshing(); }));
    // Compared with the count taken before the pull, and with "greater", so a sync that asks more
    // than once also passes.
    EXPECT_GT(server.requests("GET", "/shared/changes").size(), before);
}

TEST_F(SharedTabPages, ANarrowTabPushesTheGroupsPage) {
    benTrip(true);
    openTab(420);
    click(key("shared-group-", kTrip));
    ASSERT_TRUE(waitUntil([&] { return location() == QString("/shared/") + kTrip; })) << location().toStdString();
    // The group is carried by the route here, so the scope's selection stays empty.
    EXPECT_EQ(selection(), std::nullopt);
    EXPECT_FALSE(shown("shared-pane"));
}

TEST_F(SharedTabPages, AnEmptyTabOffersAGroupAndAFriend) {
    openTab(420);
    ASSERT_TRUE(waitUntil([&] { return shown("shared-empty"); }));
    EXPECT_FALSE(shown("shared-loading"));
    EXPECT_FALSE(shown("shared-groups"));
    EXPECT_FALSE(shown("shared-invites"));
    EXPECT_TRUE(shown("friends-empty"));
    click("friends-empty");
    ASSERT_TRUE(waitUntil([&] { return shown("friend-handle"); }));
    // The key goes to the window, as a real key press would, and closes the sheet that asks for
    // the friend's handle.
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("friend-handle"); }));
    click("friends-help");
    ASSERT_TRUE(waitUntil([&] { return location() == "/settings/help/friends"; })) << location().toStdString();
    // Each way out is followed by a pop and a wait for the tab, so the next click finds the list
    // on screen again.
    app()->pop();
    ASSERT_TRUE(waitUntil([&] { return location() == "/shared"; }));
    click("shared-create-empty");
    ASSERT_TRUE(waitUntil([&] { return location() == "/group/new"; })) << location().toStdString();
    app()->pop();
    ASSERT_TRUE(waitUntil([&] { return location() == "/shared"; }));
    // The second way to the same form: this button and the empty panel's both lead to
    // "/group/new".
    click("shared-new");
    ASSERT_TRUE(waitUntil([&] { return location() == "/group/new"; })) << location().toStdString();
}

TEST_F(SharedTabPages, AFriendRequestIsAnsweredInTheFriendsSection) {
    // Ben asked Anna: she is only invited to their pair.
    seedGroup(kPair, "pair", "", {{kBenPair, budgettest::kBen, "owner", "active"},
                                  {kAnnaPair, budgettest::kAnna, "member", "invited"}});
    // The invitation points at a group of kind "pair", and that kind is what places it among the
    // friends and not under the group invitations.
    seedInvite("01HVPA00000000000000000001", kPair);
    openTab(1000);
    ASSERT_TRUE(waitUntil([&] { return shown("friend-accept-01HVPA00000000000000000001"); }));
    // A friend request is no group invitation.
    EXPECT_FALSE(shown("shared-invites"));
    EXPECT_FALSE(shown("friends-empty"));
    click("friend-accept-01HVPA00000000000000000001");
    ASSERT_TRUE(waitUntil([&] { return snack() == "You and Ben are friends"; })) << snack().toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown(key("friend-line-", kPair)); }));
    // The new pair has no expenses, so its line goes straight to the settled text.
    EXPECT_EQ(textOf(key("friend-line-", kPair)), "Settled up");
    EXPECT_FALSE(shown("friend-request-01HVPA00000000000000000001"));
}

TEST_F(SharedTabPages, ASettledFriendIsRemovedFromTheirPage) {
    pairWithBen("active");
    openTab(420);
    ASSERT_TRUE(waitUntil([&] { return shown(key("friend-", kPair)); }));
    EXPECT_EQ(textOf(key("friend-line-", kPair)), "Settled up");
    click(key("friend-", kPair));
    // The page can be up before its data, so the status must be "ready" before the name, the
    // caption and the balance are read.
    ASSERT_TRUE(waitUntil([&] { return friendPage() && friendPage()->status() == "ready"; }));
    EXPECT_EQ(location(), QString("/friend/") + kPair);
    EXPECT_EQ(friendPage()->name(), "Ben");
    EXPECT_EQ(friendPage()->caption(), "@ben");
    EXPECT_EQ(textOf("friend-balance"), "Settled up");
    EXPECT_EQ(textOf("friend-hero-caption"), "Across everything you share: friends, trips and households.");
    // With a zero balance there is nothing to settle, while splitting a new expense stays on
    // offer.
    EXPECT_FALSE(shown("friend-settle"));
    EXPECT_TRUE(shown("friend-split"));
    EXPECT_FALSE(shown("friend-parts"));
    EXPECT_FALSE(shown("friend-activity"));
    EXPECT_TRUE(shownItem("friend-remove")->isEnabled());
    EXPECT_EQ(shownItem("friend-remove")->property("title").toString(), "Remove friend");

    // Cancelled: nothing is sent.
    click("friend-remove");
    // This name belongs to the button that confirms, so it serves both to see that the sheet is
    // open and to press it.
    ASSERT_TRUE(waitUntil([&] { return shown("friend-remove-confirm"); }));
    click("confirm-cancel");
    ASSERT_TRUE(waitUntil([&] { return !shown("friend-remove-confirm"); }));
    // The pattern covers every friend, so a removal sent for a wrong id would show up too.
    EXPECT_TRUE(server.requests("DELETE", "/shared/friends/.*").empty());
    EXPECT_EQ(location(), QString("/friend/") + kPair);

    // Offline: the server is not asked and the page stays.
    connection->set(false);
    click("friend-remove");
    ASSERT_TRUE(waitUntil([&] { return shown("friend-remove-confirm"); }));
    click("friend-remove-confirm");
    ASSERT_TRUE(waitUntil([&] { return snack() == budget::kOfflineActionMessage; })) << snack().toStdString();
    EXPECT_TRUE(server.requests("DELETE", "/shared/friends/.*").empty());
    EXPECT_EQ(location(), QString("/friend/") + kPair);
    // The sheet must be gone before the removal is tried again; otherwise the next wait could be
    // met by the old sheet.
    ASSERT_TRUE(waitUntil([&] { return !shown("friend-remove-confirm"); }));
    connection->set(true);
    // The held message would lie over the sheet's buttons.
    snacks()->swipe();

    click("friend-remove");
    ASSERT_TRUE(waitUntil([&] { return shown("friend-remove-confirm"); }));
    click("friend-remove-confirm");
    ASSERT_TRUE(waitUntil([&] { return location() == "/shared"; })) << location().toStdString();
    // The friend is addressed by the id of the pair, not by Ben's user id.
    EXPECT_EQ(server.requests("DELETE", std::string("/shared/friends/") + kPair).size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return shown("friends-empty"); }));
    EXPECT_FALSE(shown(key("friend-", kPair)));
}

TEST_F(SharedTabPages, AFriendWhoOwesMeCannotBeRemovedYet) {
    pairWithBen("active");
    openTab(420);
    ASSERT_TRUE(waitUntil([&] { return shown(key("friend-", kPair)); }));
    // Anna paid 10.00 for the two of them.
    budget::SharedExpenseInput input;
    // The amount is in cents: 1000 is €10.00. Shared by two members it comes to 500 each, and as
    // Anna paid it all, Ben owes her €5.00.
    input.amountMinor = 1000;
    input.occurredOn = budget::localNow();
    // Payer and members are given by their member ids in this pair; Anna's ids in the other groups
    // would not belong here.
    input.paidBy = kAnnaPair;
    input.members = {kAnnaPair, kBenPair};
    input.note = "Tickets";
    // Saved through the repository while the tab is open, so the wait below also shows that the
    // list follows the store without being reopened.
    runTask(pane->scope()->sharedRepository().saveExpense(kPair, input));
    const QString owes = QString::fromUtf8("Ben owes you €5.00");
    ASSERT_TRUE(waitUntil([&] { return textOf(key("friend-line-", kPair)) == owes; }))
        << textOf(key("friend-line-", kPair)).toStdString();

    click(key("friend-", kPair));
    ASSERT_TRUE(waitUntil([&] { return friendPage() && friendPage()->status() == "ready"; }));
    EXPECT_EQ(textOf("friend-balance"), owes);
    EXPECT_TRUE(shown("friend-settle"));
    ASSERT_TRUE(waitUntil([&] { return shown(key("friend-part-", kPair)); }));
    EXPECT_EQ(shownItem(key("friend-part-", kPair))->property("title").toString(), "Between you two");
    EXPECT_EQ(shownItem(key("friend-part-", kPair))->property("value").toString(), QString::fromUtf8("owes you €5.00"));
    // The pair's own row opens nothing.
    click(key("friend-part-", kPair));
    nextFrame();
    EXPECT_EQ(location(), QString("/friend/") + kPair);
    EXPECT_FALSE(shownItem("friend-remove")->isEnabled());
    // The button and the model are checked separately, since the button could be disabled while
    // the model still allowed the removal.
    EXPECT_FALSE(friendPage()->removeEnabled());
    EXPECT_EQ(friendPage()->removeFooter(), "You can remove a friend once you are settled up.");
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(friendPage()->activity().size(), 1);
    const QVariantMap item = friendPage()->activity()[0].toMap();
    EXPECT_EQ(item["title"].toString(), "Tickets");
    // Only the end is compared; whatever stands before the first separator is left open. Ben's
    // share is half of the €10.00.
    EXPECT_TRUE(item["subtitle"].toString().endsWith(QString::fromUtf8(" · You paid · Ben's share €5.00")))
        << item["subtitle"].toString().toStdString();
    // The key in the model's entry is also the object name of its row, which ties the data to what
    // is drawn.
    EXPECT_TRUE(shown(item["key"].toString()));

    // Settle up opens the friend's settle sheet with the balance as it is now.
    click("friend-settle");
    ASSERT_TRUE(waitUntil([&] { return shown("friend-settle-direction"); }));
    EXPECT_EQ(textOf("friend-settle-direction"), "Ben pays you");
    // The amount is filled in as a bare number, "5", without the currency sign or the two decimals
    // that the balance text has.
    EXPECT_EQ(textOf("friend-settle-amount"), "5");
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("friend-settle-direction"); }));

    // The disabled removal asks nothing.
    friendPage()->remove();
    nextFrame();
    EXPECT_FALSE(shown("friend-remove-confirm"));

    click("friend-split");
    ASSERT_TRUE(waitUntil([&] { return location().startsWith("/tx"); })) << location().toStdString();
    // The new expense is opened with its type and the pair's id in the query, so the form knows
    // whom it is split with.
    EXPECT_EQ(location(), QString("/tx?type=expense&friend=") + kPair);
}

TEST_F(SharedTabPages, AFriendPageInTheDarkLookAndAPendingFriend) {
    pairWithBen("invited");
    openTab(1000, true);
    ASSERT_TRUE(waitUntil([&] { return shown(key("friend-line-", kPair)); }));
    // While Ben is only invited, the line tells the state of the request in place of a balance.
    EXPECT_EQ(textOf(key("friend-line-", kPair)), "Request sent");
    click(key("friend-", kPair));
    ASSERT_TRUE(waitUntil([&] { return friendPage() && friendPage()->status() == "ready"; }));
    EXPECT_EQ(textOf("friend-balance"), "Request sent");
    EXPECT_EQ(textOf("friend-hero-caption"), "Waiting for Ben to accept.");
    EXPECT_FALSE(shown("friend-settle"));
    // A pending friend can be neither settled with nor split with, unlike the settled friend, who
    // still has the split button.
    EXPECT_FALSE(shown("friend-split"));
    // The same button removes a friend or withdraws a request; the status decides its title, and
    // the sheet's button below takes the same words.
    EXPECT_EQ(shownItem("friend-remove")->property("title").toString(), "Cancel request");

    click("friend-remove");
    ASSERT_TRUE(waitUntil([&] { return shown("friend-remove-confirm"); }));
    EXPECT_EQ(textOf("friend-remove-confirm"), "Cancel request");
}

TEST_F(SharedTabPages, AnUnknownFriendIsNotAvailable) {
    openTab(420);
    // No group was seeded with this id. The page is pushed on top of the tab, so the back button
    // has somewhere to return to.
    app()->push("/friend/01HGNP00000000000000000001");
    // The "missing" status is waited for because the page may first be looking the friend up; only
    // then is the absent hero part a real result.
    ASSERT_TRUE(waitUntil([&] { return friendPage() && friendPage()->status() == "missing"; }));
    EXPECT_TRUE(shown("friend-missing"));
    EXPECT_FALSE(shown("friend-hero"));
    click("friend-back");
    ASSERT_TRUE(waitUntil([&] { return location() == "/shared"; })) << location().toStdString();
}

}  // namespace
