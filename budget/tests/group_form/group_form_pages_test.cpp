// The group form and the members page in the budget pane, offscreen against the fake
// budget server: creating on wide and narrow windows, the bodies of updates, the fixed
// currency, invites, removing, leaving, and the server refusing someone who is not the
// owner. Any QML warning fails a test.
#include <memory>
#include <optional>
#include <string>

#include <QtQuick/QQuickItem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "budget/data/sync/shared_sync_service.h"
#include "budget/qml/group_form_model.h"
#include "budget/qml/members_model.h"
#include "budget/tests/budget_pane_support.h"
#include "testkit/run_task.h"

namespace {

using budgettest::kAnna;
using budgettest::kBen;
using budgettest::runLong;
using testkit::waitUntil;
using Json = nlohmann::json;

// Another person's device with its own store, sync and repository.
struct Peer {
    // The order is fixed: sync is built from the device's store and api, and repo from *sync. The
    // reader and the writer share the address of one sharedCursor, so what a pull writes there is
    // where the next one reads.
    Peer(testkit::FakeBudgetServer& server, const std::string& user) : device(server, user) {
        sync = std::make_unique<budget::SharedSyncService>(*device.db, device.api,
                                                           device.reader(&device.sharedCursor),
                                                           device.writer(&device.sharedCursor));
        repo = std::make_unique<budget::SharedRepository>(*device.db, device.api, *sync);
    }
    // Pulls and accepts the one open invitation.
    void acceptInvite() {
        // The pull has to come first, because the ulid is then read from this device's own store
        // and not from the server.
        runLong(sync->pull());
        // The query has no ORDER BY or filter, so it relies on there being one open invitation.
        // With none, execAndGet throws and the test fails here.
        const std::string invite = runLong(device.db->connection().read(
            [](SQLite::Database& c) { return c.execAndGet("SELECT ulid FROM shared_invites").getString(); }));
        runLong(repo->acceptInvite(invite));
    }

    // Members are destroyed in reverse order, so repo and sync go before the device whose store
    // and api they were built from. Keep device first.
    budgettest::Device device;
    std::unique_ptr<budget::SharedSyncService> sync;
    std::unique_ptr<budget::SharedRepository> repo;
};

// Base of the tests on this page pair. The constructor prepares the accounts and the sign-in, but
// no window: each test first calls loadSignedIn with a width, 1000 for the wide layout and 420 for
// the narrow one, then makes its group and opens a page with openForm or openMembers. Checks
// compare three places: what is shown, what the fake server was sent, and what the local store
// holds.
class GroupPages : public ::testing::Test, public budgettest::PaneFixture {
protected:
    GroupPages() {
        // Ben needs an account on the server before a Peer can act as him or an invite to "ben"
        // can find him.
        server.addAccount(budgettest::person(kBen, "Ben"));
        // Known online: actions run without waiting for a connectivity report.
        connection->set(true);
        signIn();
    }

    budget::Scope* scope() const { return pane->scope(); }
    budget::SharedRepository& repo() const { return scope()->sharedRepository(); }

    // Reads the local store, not the server. An empty result means the store has no such group,
    // which is how the tests see that leaving or deleting has taken effect.
    std::optional<budget::SharedGroupBundle> stored(const std::string& group) const {
        return runLong(scope()->sharedStore().loadSharedGroup(group));
    }
    // Looks up the ulid by display name and gives the first match. A missing name records a
    // failure without stopping the test, and the empty string returned then runs on into the
    // caller's row names.
    std::string memberNamed(const std::string& group, const std::string& name) const {
        const auto bundle = stored(group);
        if (bundle) {
            for (const auto& m : bundle->members)
                if (m.name == name) return m.ulid;
        }
        ADD_FAILURE() << "no member " << name;
        return {};
    }
    std::optional<std::string> selected() const { return scope()->selectedSharedGroup().get(); }

    // A group I own, with Ben in it when asked.
    std::string myGroup(const std::string& kind, std::optional<std::int64_t> budget, bool withBen) {
        // The budget is in minor units: 3500000 stands for 35000.00 EUR. Without a value the group
        // has no monthly budget.
        const std::string group = runLong(repo().createGroup(kind, "Home", std::string("EUR"), budget));
        if (withBen) {
            runLong(repo().invite(group, "ben"));
            // Ben accepts on a device of his own, with a separate store. The Peer lives just for
            // this block, since nothing more is needed from him once he has joined.
            Peer ben(server, kBen);
            ben.acceptInvite();
            // Ben's acceptance reached the server from his device, so the local store must fetch
            // the group again before memberNamed can find him.
            runLong(repo().refreshGroup(group));
        }
        return group;
    }
    // Ben's group that I joined.
    std::string bensGroup() {
        // Ben creates the group and so owns it, which makes the signed-in user an ordinary member.
        // Tests of refusals depend on that.
        Peer ben(server, kBen);
        const std::string group = runLong(ben.repo->createGroup("split", "Ben's trip", std::string("EUR")));
        runLong(ben.repo->invite(group, "anna"));
        // Here the pane's own sync service pulls, so the invitation lands in the store that the
        // pane reads, ready for the query below.
        runLong(scope()->sharedSyncService().pull());
        const auto invites = runLong(db->connection().read(
            [](SQLite::Database& c) { return c.execAndGet("SELECT ulid FROM shared_invites").getString(); }));
        runLong(repo().acceptInvite(invites));
        // An EXPECT and not an ASSERT, because the fatal form returns without a value and cannot
        // be used in a function that returns a string.
        EXPECT_TRUE(stored(group).has_value());
        return group;
    }

    // Finds the page afresh on each call, because saving or Esc takes it away and a later openForm
    // brings up another. The result is null while no form is shown, so a wait must test it before
    // using it.
    budget::GroupFormModel* form() const {
        QQuickItem* page = shownItem("group-form");
        return page ? qobject_cast<budget::GroupFormModel*>(page->property("model").value<QObject*>()) : nullptr;
    }
    budget::MembersModel* members() const {
        QQuickItem* page = shownItem("members");
        return page ? qobject_cast<budget::MembersModel*>(page->property("model").value<QObject*>()) : nullptr;
    }
    // Waits for "ready", so it suits groups that the store holds; a missing group never gets there
    // and its test pushes the location itself. A failed ASSERT in here leaves this helper, not the
    // test that called it.
    void openForm(const std::string& location) {
        app()->push(QString::fromStdString(location));
        ASSERT_TRUE(waitUntil([&] { return form() && form()->status() == "ready"; }));
    }
    void openMembers(const std::string& group) {
        app()->push(QString::fromStdString("/group/" + group + "/members"));
        ASSERT_TRUE(waitUntil([&] { return members() && members()->status() == "ready"; }));
    }
    // Replaces the text of a field found by name, as typing would.
    void typeInto(const QString& name, const char* text) {
        click(name);
        // A fatal failure inside click returns just from click. Without this check the code would
        // go on to use a field that may not be there.
        if (HasFatalFailure()) return;
        QQuickItem* field = shownItem(name);
        // Key events go to the item with active focus, so typing before the field has it would
        // lose characters or send them elsewhere.
        ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); })) << name.toStdString();
        // Select all and Backspace come before the new text, so an empty text simply clears the
        // field. The budget test uses that to remove a budget.
        QTest::keyClick(qml.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(qml.window(), Qt::Key_Backspace);
        typeText(text);
    }
    // Takes the newest matching request; the path is a pattern, as in "/shared/groups/.*". No
    // request and an empty body both give JSON null, which differs from an empty object, so
    // comparing with {} also proves that something was sent. The word "null" stands in for an
    // empty body because parsing an empty string throws.
    Json lastBody(const std::string& method, const std::string& path) const {
        const auto sent = server.requests(method, path);
        if (sent.empty()) return Json();
        return Json::parse(sent.back().body.empty() ? "null" : sent.back().body);
    }
    // An item that is not shown gives the same empty string as an item without a footer.
    QString footerOf(const QString& name) const {
        QQuickItem* item = shownItem(name);
        return item ? item->property("footer").toString() : QString();
    }
    // The text counts only while the snack is showing, so a message that has already gone cannot
    // satisfy a later wait.
    QString snack() const { return snacks()->showing() ? snacks()->text() : QString(); }
};

TEST_F(GroupPages, AWideNewHouseholdIsCheckedCreatedAndSelected) {
    loadSignedIn(1000);
    openForm("/group/new");
    EXPECT_TRUE(shown("form-dialog"));
    EXPECT_EQ(textOf("group-form-title"), "New group");
    EXPECT_EQ(textOf("group-save"), "Create");
    EXPECT_EQ(textOf("group-kind-help"),
              "One monthly budget, paid for by you. When someone else pays, you pay them back.");
    EXPECT_EQ(shownItem("group-name")->property("placeholderText").toString(), "Name, e.g. Home");
    EXPECT_EQ(shownItem("group-currency")->property("value").toString(), "EUR");
    // The payer is chosen among members' ulids, and a group that is still being created has no
    // members to offer.
    EXPECT_FALSE(shown("choices-funder"));
    // The name field holds the form's focus (an X server without a window manager gives the
    // window no keys before a click, so active focus is not asked for here).
    EXPECT_TRUE(shownItem("group-name")->hasFocus());

    // The checks stop a save before the server hears of it.
    click("group-save");
    ASSERT_TRUE(waitUntil([&] { return textOf("group-form-error") == "Give the group a name."; }));
    // The spaces around the name are there on purpose: the body checked further down must hold
    // "Home", so the name is trimmed before it is sent.
    typeInto("group-name", "  Home ");
    // Zero is a number but not a budget, so it gets the same message as text that cannot be read.
    typeInto("group-budget", "0");
    click("group-save");
    ASSERT_TRUE(waitUntil([&] {
        return textOf("group-form-error") == "Enter the monthly budget as a number, or leave it empty.";
    }));
    // Covers both refused saves above, the one without a name and the one with a zero budget.
    EXPECT_TRUE(server.requests("POST", "/shared/groups").empty());

    typeInto("group-budget", "35000");
    click("group-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("group-form"); }));
    // The typed 35000 travels as the string "35000.00", in whole units with two decimals, and not
    // as minor units.
    const Json body = lastBody("POST", "/shared/groups");
    EXPECT_EQ(body["kind"], "household");
    EXPECT_EQ(body["name"], "Home");
    EXPECT_EQ(body["currency"], "EUR");
    EXPECT_EQ(body["monthly_budget"], "35000.00");
    // The ulid is part of the request body, so it is chosen on the device before the server
    // answers. The same id must then turn up in the selection and in the local store.
    const std::string made = body["ulid"];
    EXPECT_EQ(selected(), std::optional<std::string>(made));
    EXPECT_TRUE(stored(made).has_value());
    // The dialog closed over the tab frame; the group shows in the Shared tab's pane.
    EXPECT_FALSE(location().startsWith("/group"));
}

TEST_F(GroupPages, ANarrowNewTripSendsNoLeftoverBudgetAndOpensTheGroup) {
    loadSignedIn(420);
    openForm("/group/new");
    EXPECT_TRUE(shown("form-page"));
    // This text would fail the budget check if it were still read after the switch to a trip. The
    // save going through, and the body having no monthly_budget, show that the hidden field is
    // ignored.
    typeInto("group-budget", "abc1");
    click("segment-Trip or group");
    ASSERT_TRUE(waitUntil([&] { return form()->kind() == "split"; }));
    EXPECT_EQ(textOf("group-kind-help"),
              "Friends share costs. Split each expense equally or by exact amounts, and see who owes whom.");
    EXPECT_FALSE(shown("group-budget"));
    EXPECT_EQ(shownItem("group-name")->property("placeholderText").toString(), "Name, e.g. Krabi trip");

    // A currency picked in the sheet becomes the group's.
    click("group-currency");
    ASSERT_TRUE(waitUntil([&] { return shown("currency-search"); }));
    // Sets the search text directly instead of typing it. Waiting for the USD row to go shows that
    // the filter has been applied before the THB row is clicked, so the row does not move under
    // the click.
    shownItem("currency-search")->setProperty("text", QStringLiteral("THB"));
    ASSERT_TRUE(waitUntil([&] { return !shown("currency-USD"); }));
    click("currency-THB");
    ASSERT_TRUE(waitUntil([&] { return shownItem("group-currency")->property("value").toString() == "THB"; }));
    typeInto("group-name", "Krabi");
    click("group-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("group-form"); }));
    EXPECT_FALSE(shown("group-form-error"));
    const Json body = lastBody("POST", "/shared/groups");
    EXPECT_EQ(body["kind"], "split");
    EXPECT_EQ(body["currency"], "THB");
    EXPECT_FALSE(body.contains("monthly_budget"));
    const std::string made = body["ulid"];
    // On a narrow window the new group opens as its own location. The wide test above expects no
    // such move, since the group already has a pane there.
    EXPECT_EQ(location(), QString::fromStdString("/shared/" + made));
    EXPECT_EQ(selected(), std::optional<std::string>(made));
}

TEST_F(GroupPages, UpdatesSendOnlyWhatChanged) {
    loadSignedIn(1000);
    const std::string group = myGroup("household", 3500000, true);
    const std::string ben = memberNamed(group, "Ben");
    const std::string edit = "/group/" + group + "/edit";

    // Nothing changed: an empty update, and the page closes.
    openForm(edit);
    EXPECT_EQ(textOf("group-form-title"), "Edit group");
    EXPECT_EQ(textOf("group-save"), "Save");
    EXPECT_FALSE(shown("group-kind"));
    // The stored 3500000 minor units show as "35000", without empty decimals. Saving this text
    // unchanged must not count as a change of budget.
    EXPECT_EQ(textOf("group-budget"), "35000");
    click("group-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("group-form"); }));
    // The body must be {} and not null: lastBody gives null when nothing was sent, so this also
    // proves that an update went out.
    EXPECT_EQ(lastBody("PUT", "/shared/groups/.*"), Json::object());

    // A cleared budget is removed.
    openForm(edit);
    typeInto("group-budget", "");
    click("group-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("group-form"); }));
    // An explicit null removes the budget, while a key left out means no change, as the empty
    // update above shows. The two must not be mixed up when the body is built.
    EXPECT_EQ(lastBody("PUT", "/shared/groups/.*"), Json::parse(R"({"monthly_budget": null})"));
    ASSERT_TRUE(waitUntil([&] { return stored(group) && !stored(group)->group.monthlyBudgetMinor; }));

    // The owner of a household picks who pays it.
    openForm(edit);
    // The form can be ready before the chips are drawn, so the test waits for Ben's chip. The two
    // choices are the owner and Ben.
    ASSERT_TRUE(waitUntil([&] { return shown("chip-funder-" + QString::fromStdString(ben)); }));
    EXPECT_EQ(form()->funderChoices().size(), 2);
    click("chip-funder-" + QString::fromStdString(ben));
    click("group-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("group-form"); }));
    // The name, the currency and the budget removed in the previous edit must not come back in
    // this body. The outer parentheses keep the macro from splitting its arguments at the comma
    // inside the braces.
    EXPECT_EQ(lastBody("PUT", "/shared/groups/.*"), (Json{{"funder", ben}}));
}

TEST_F(GroupPages, TheCurrencyIsFixedOnceTheGroupHasExpenses) {
    loadSignedIn(1000, true);
    const std::string group = myGroup("split", std::nullopt, false);
    // One expense of 5.00 EUR, shared by the single member of the group, is enough to fix the
    // currency.
    budget::SharedExpenseInput spent;
    spent.amountMinor = 500;
    spent.occurredOn = budget::localNow();
    spent.members = {stored(group)->group.myMemberUlid};
    runLong(repo().saveExpense(group, spent));
    // The members page is opened first so that the form has a page below it. The Esc check at the
    // end needs that page to return to.
    openMembers(group);
    openForm("/group/" + group + "/edit");
    EXPECT_FALSE(shown("choices-funder"));
    EXPECT_EQ(footerOf("group-section"), "The currency is fixed once the group has expenses.");
    // The row loses its chevron and its click must do nothing. Since there is no event to wait for
    // when something should not happen, the test lets one frame pass and then looks for the sheet.
    EXPECT_FALSE(shownItem("group-currency")->property("chevron").toBool());
    click("group-currency");
    nextFrame();
    EXPECT_FALSE(shown("currency-sheet"));

    // Esc closes the form alone, back to the page below it.
    shownItem("group-name")->forceActiveFocus();
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("group-form"); }));
    nextFrame();
    EXPECT_EQ(location(), QString::fromStdString("/group/" + group + "/members"));
    EXPECT_TRUE(server.requests("PUT", "/shared/groups/.*").empty());
}

TEST_F(GroupPages, AnEditRefusedByTheServerKeepsTheFormAndTheGroup) {
    loadSignedIn(1000);
    const std::string group = bensGroup();
    openForm("/group/" + group + "/edit");
    // The trip has no expenses, so the note about the fixed currency is absent. Being an ordinary
    // member does not keep the form from opening; the refusal comes after the save.
    EXPECT_EQ(footerOf("group-section"), "");
    typeInto("group-name", "Mine now");
    click("group-save");
    // Waits for any message and compares it afterwards, so a wrong text shows up as a readable
    // mismatch and not as a timeout.
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), "Only the group's owner can do that.");
    // The message can appear before the save has finished, so the state of the form is checked
    // after saving() has turned false.
    ASSERT_TRUE(waitUntil([&] { return !form()->saving(); }));
    EXPECT_TRUE(shown("group-form"));
    EXPECT_EQ(form()->name(), "Mine now");
    // The form keeps the new name while the store keeps the old one: a refused edit must leave no
    // trace in the local group.
    EXPECT_EQ(stored(group)->group.name, "Ben's trip");

    // Offline: nothing is sent.
    server.clearRequests();
    connection->set(false);
    click("group-save");
    ASSERT_TRUE(waitUntil([&] { return snack() == "You're offline. Connect to the internet to do this."; }));
    EXPECT_TRUE(server.requests("PUT", "/shared/groups/.*").empty());
}

TEST_F(GroupPages, InviteFootersFollowTheLastHandleSent) {
    loadSignedIn(1000);
    const std::string group = myGroup("split", std::nullopt, false);
    openMembers(group);
    EXPECT_EQ(shownItem("members")->property("title").toString(), "People");
    EXPECT_EQ(footerOf("invite-section"),
              "If they don't use Zavrik Budget yet, use their email: they'll get a link to join.");

    // Blank text sends nothing.
    typeInto("invite-handle", "   ");
    click("invite-send");
    nextFrame();
    EXPECT_TRUE(server.requests("POST", "/shared/groups/.*/invites").empty());
    EXPECT_FALSE(snacks()->showing());

    // A refusal keeps the text for correcting.
    typeInto("invite-handle", "nobody");
    click("invite-send");
    ASSERT_TRUE(waitUntil([&] { return snack() == "We couldn't find that person."; }));
    // The message may come while the request is still being finished. Waiting for busy() to end
    // makes the kept text and the unchanged footer final, and leaves the page free for the next
    // invite.
    ASSERT_TRUE(waitUntil([&] { return !members()->busy(); }));
    EXPECT_EQ(textOf("invite-handle"), "nobody");
    EXPECT_EQ(footerOf("invite-section"),
              "If they don't use Zavrik Budget yet, use their email: they'll get a link to join.");

    // The spaces must be trimmed, as the body below holds "ben". A plain handle gets the footer
    // about seeing the invite in Shared, while the email address further down gets the one about a
    // link to join.
    typeInto("invite-handle", " ben ");
    click("invite-send");
    ASSERT_TRUE(waitUntil([&] { return footerOf("invite-section") == "Invite sent. They'll see it in Shared."; }));
    EXPECT_EQ(snack(), "Invite sent");
    EXPECT_EQ(textOf("invite-handle"), "");
    EXPECT_EQ(lastBody("POST", "/shared/groups/.*/invites"), (Json{{"handle", "ben"}}));

    // Sent from the keyboard.
    typeInto("invite-handle", "ben@example.com");
    // typeInto leaves the focus in the handle field, so Return reaches it without another click.
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return footerOf("invite-section") ==
               "Invite sent. If they don't use Zavrik Budget yet, they'll get an email with a link to join.";
    }));
}

TEST_F(GroupPages, TheOwnerRemovesAMember) {
    loadSignedIn(1000);
    const std::string group = myGroup("household", std::nullopt, true);
    const std::string ben = memberNamed(group, "Ben");
    const std::string me = stored(group)->group.myMemberUlid;
    openMembers(group);
    const QString benRow = QString::fromStdString("member-" + ben);
    ASSERT_TRUE(shown(benRow));
    EXPECT_EQ(shownItem(QString::fromStdString("member-" + me))->property("title").toString(), "Anna (you)");
    // The subtitle joins role, payer and handle. The group was created without a budget and
    // without naming a payer, and its creator is still shown as the one who pays.
    EXPECT_EQ(shownItem(QString::fromStdString("member-" + me))->property("subtitle").toString(),
              "Owner · Pays the budget · @anna");
    // The owner has no remove button on their own row; leaving the group is a separate button.
    EXPECT_FALSE(shown(QString::fromStdString("member-remove-" + me)));
    EXPECT_TRUE(shown("group-delete"));
    EXPECT_TRUE(shown("group-leave"));
    // Ben has accepted and nobody has left, so the sections for invited and former members have no
    // one to list and are hidden.
    EXPECT_FALSE(shown("members-invited"));
    EXPECT_FALSE(shown("members-left"));

    // A dismissed confirmation does nothing.
    click(QString::fromStdString("member-remove-" + ben));
    ASSERT_TRUE(waitUntil([&] { return shown("confirm-sheet"); }));
    EXPECT_EQ(textOf("confirm-title"), "Remove Ben?");
    click("confirm-cancel");
    ASSERT_TRUE(waitUntil([&] { return !shown("confirm-sheet"); }));
    EXPECT_TRUE(server.requests("DELETE", "/shared/groups/.*/members/.*").empty());

    click(QString::fromStdString("member-remove-" + ben));
    click("member-remove-confirm");
    ASSERT_TRUE(waitUntil([&] { return shown("members-left"); }));
    // The count includes the dismissed attempt as well, because the record was not cleared in
    // between: one confirmation, one request.
    EXPECT_EQ(server.requests("DELETE", "/shared/groups/.*/members/.*").size(), 1u);
    // The row keeps its name, member- and the ulid, when Ben moves to the section of people who
    // left. His subtitle changes and his remove button goes.
    EXPECT_EQ(shownItem(benRow)->property("subtitle").toString(), "Their past expenses stay");
    EXPECT_FALSE(shown(QString::fromStdString("member-remove-" + ben)));
}

TEST_F(GroupPages, TheServerRefusesARemovalBySomeoneNotTheOwner) {
    loadSignedIn(1000, true);
    const std::string group = bensGroup();
    const std::string ben = memberNamed(group, "Ben");
    openMembers(group);
    EXPECT_FALSE(shown(QString::fromStdString("member-remove-" + ben)));
    EXPECT_FALSE(shown("group-delete"));
    EXPECT_TRUE(shown("group-leave"));

    // The page does not decide by the local role: the server answers, and is shown.
    members()->remove(QString::fromStdString(ben));
    click("member-remove-confirm");
    ASSERT_TRUE(waitUntil([&] { return snack() == "Only the group's owner can do that."; }));
    EXPECT_EQ(server.requests("DELETE", "/shared/groups/.*/members/.*").size(), 1u);
    // Ben must still be active in the local store: a refused removal changes nothing there, and so
    // nobody moves to the section of people who left.
    EXPECT_EQ(stored(group)->member(ben)->status, "active");
    EXPECT_TRUE(shown(QString::fromStdString("member-" + ben)));
    EXPECT_FALSE(shown("members-left"));
}

TEST_F(GroupPages, LeavingEndsOnTheSharedTabWithNoSelection) {
    loadSignedIn(420);
    const std::string group = bensGroup();
    // Selects the group explicitly, so that the empty selection at the end is a result of leaving
    // and not the state the test began with.
    scope()->selectedSharedGroup().set(std::optional<std::string>(group));
    openMembers(group);
    click("group-leave");
    ASSERT_TRUE(waitUntil([&] { return shown("confirm-sheet"); }));
    EXPECT_EQ(textOf("confirm-title"), "Leave Ben's trip?");
    EXPECT_EQ(textOf("confirm-message"), "You need to be settled up first. Your past expenses stay in the group.");
    click("group-leave-confirm");
    ASSERT_TRUE(waitUntil([&] { return location() == "/shared"; })) << location().toStdString();
    EXPECT_EQ(selected(), std::nullopt);
    // The group leaves the local store too, so the Shared tab has nothing of it left to open.
    EXPECT_FALSE(stored(group).has_value());
    EXPECT_EQ(server.requests("POST", "/shared/groups/.*/leave").size(), 1u);
}

TEST_F(GroupPages, TheOwnerDeletesTheGroup) {
    loadSignedIn(1000);
    const std::string group = myGroup("split", std::nullopt, false);
    // As in the test of leaving, a selection is set first so that its clearing can be seen.
    scope()->selectedSharedGroup().set(std::optional<std::string>(group));
    openMembers(group);
    click("group-delete");
    ASSERT_TRUE(waitUntil([&] { return shown("confirm-sheet"); }));
    EXPECT_EQ(textOf("confirm-title"), "Delete Home?");
    click("group-delete-confirm");
    ASSERT_TRUE(waitUntil([&] { return location() == "/shared"; })) << location().toStdString();
    EXPECT_EQ(selected(), std::nullopt);
    EXPECT_FALSE(stored(group).has_value());
}

}  // namespace

// A group held only in the local store (the server has no shared endpoints here), with
// people of every status.
class LocalGroupPages : public GroupPages {
protected:
    LocalGroupPages() { server.setSharedEndpoints(false); }

    // Writes the group row and then its members straight into the store. myRole sets the role on
    // the group row alone; the member row for kMe is always "owner". The markup in the name is
    // there to show that titles print it as plain text.
    void localGroup(const std::string& myRole) {
        auto row = budget::tables::sharedGroups.companion()
                       .set(&budget::SharedGroupRow::ulid, std::string(kGroup))
                       .set(&budget::SharedGroupRow::kind, std::string("household"))
                       .set(&budget::SharedGroupRow::name, std::string("Flat <b>9</b>"))
                       .set(&budget::SharedGroupRow::currency, std::string("EUR"))
                       .set(&budget::SharedGroupRow::myMemberUlid, std::string(kMe))
                       .set(&budget::SharedGroupRow::myRole, myRole)
                       .set(&budget::SharedGroupRow::funderMemberUlid, std::optional<std::string>(kAnn))
                       .set(&budget::SharedGroupRow::updatedAt, budget::localNow());
        runLong(scope()->sharedStore().upsertSharedGroup(row));
        // Sets no handle, which is why the subtitles in these tests end without an @ part. Role
        // follows from the me flag.
        auto member = [](const char* ulid, const char* name, const char* status, bool me) {
            return budget::tables::sharedMembers.companion()
                .set(&budget::SharedMemberRow::ulid, std::string(ulid))
                .set(&budget::SharedMemberRow::groupUlid, std::string(kGroup))
                .set(&budget::SharedMemberRow::status, std::string(status))
                .set(&budget::SharedMemberRow::role, std::string(me ? "owner" : "member"))
                .set(&budget::SharedMemberRow::name, std::string(name))
                .set(&budget::SharedMemberRow::isMe, me);
        };
        // Two active people, one invited and one who has left, so each section of the page has
        // someone in it. Bo's name carries markup for the confirmation text.
        runLong(scope()->sharedStore().replaceSharedMembers(
            kGroup, {member(kMe, "Me", "active", true), member(kAnn, "Ann", "active", false),
                     member(kBo, "<i>Bo</i>", "invited", false), member(kCy, "Cy", "left", false)}));
    }

    static constexpr char kGroup[] = "01HGROUP000000000000000001";
    static constexpr char kMe[] = "01HMEMBER00000000000000001";
    static constexpr char kAnn[] = "01HMEMBER00000000000000002";
    static constexpr char kBo[] = "01HMEMBER00000000000000003";
    static constexpr char kCy[] = "01HMEMBER00000000000000004";
};

TEST_F(LocalGroupPages, PeopleAreListedBySectionWithTheOwnersButtons) {
    loadSignedIn(420);
    localGroup("owner");
    openMembers(kGroup);
    const auto subtitle = [&](const char* member) {
        return shownItem(QString("member-") + member)->property("subtitle").toString();
    };
    // Ann is the group's payer here, so the owner's line has the role alone and "Pays the budget"
    // stands on hers.
    EXPECT_EQ(subtitle(kMe), "Owner");
    EXPECT_EQ(subtitle(kAnn), "Pays the budget");
    EXPECT_EQ(subtitle(kBo), "Waiting for them to accept");
    EXPECT_EQ(subtitle(kCy), "Their past expenses stay");
    EXPECT_TRUE(shown("members-invited"));
    EXPECT_TRUE(shown("members-left"));
    EXPECT_FALSE(shown(QString("member-remove-") + kMe));
    EXPECT_FALSE(shown(QString("member-remove-") + kCy));
    EXPECT_TRUE(shown(QString("member-remove-") + kAnn));
    // Searches one list of rows and gives an empty string if the member is not in it, so a
    // matching tip also proves that the person is in the expected section.
    const auto tipOf = [](const QVariantList& rows, const char* member) {
        for (const QVariant& row : rows)
            if (row.toMap()["ulid"] == member) return row.toMap()["removeTip"].toString();
        return QString();
    };
    EXPECT_EQ(tipOf(members()->active(), kAnn), "Remove");
    EXPECT_EQ(tipOf(members()->invited(), kBo), "Cancel invite");

    // Names from others stay plain text, markup and all.
    click(QString("member-remove-") + kBo);
    ASSERT_TRUE(waitUntil([&] { return shown("confirm-sheet"); }));
    EXPECT_EQ(textOf("confirm-title"), "Cancel this invite?");
    EXPECT_EQ(textOf("confirm-message"), "<i>Bo</i> will no longer be able to join.");
    EXPECT_EQ(textOf("member-remove-confirm"), "Cancel invite");
    click("confirm-cancel");
    ASSERT_TRUE(waitUntil([&] { return !shown("confirm-sheet"); }));

    click("group-leave");
    ASSERT_TRUE(waitUntil([&] { return shown("confirm-sheet"); }));
    EXPECT_EQ(textOf("confirm-title"), "Leave Flat <b>9</b>?");
    click("confirm-cancel");
    ASSERT_TRUE(waitUntil([&] { return !shown("confirm-sheet"); }));
    // Opening the page and dismissing both sheets must not send anything to a group's address.
    EXPECT_TRUE(server.requests("*", "/shared/groups/.*").empty());
}

// A group the store does not hold (left, deleted, never synced) says so instead of a
// ring or a blank page that never ends.
TEST_F(LocalGroupPages, AGroupNotInTheStoreIsNotAvailableOnTheFormAndThePeoplePage) {
    loadSignedIn(1000);
    // This id ends in 9 and is not kGroup, so no row matches it. openMembers cannot be used, as it
    // waits for a "ready" that never comes.
    app()->push(QStringLiteral("/group/01HGROUP000000000000000009/members"));
    ASSERT_TRUE(waitUntil([&] { return shown("members-missing"); }));
    EXPECT_EQ(members()->status(), "missing");
    EXPECT_EQ(shownItem("members")->property("title").toString(), "");
    EXPECT_FALSE(shown("invite-handle"));
    EXPECT_FALSE(shown("group-leave"));
    // The members page must be gone before the form is pushed, so that its missing notice is not
    // still on screen for the next checks.
    app()->pop();
    ASSERT_TRUE(waitUntil([&] { return !shown("members"); }));

    app()->push(QString::fromStdString(std::string("/group/") + kGroup + "/edit"));
    ASSERT_TRUE(waitUntil([&] { return shown("group-form-missing"); }));
    EXPECT_EQ(form()->status(), "missing");
    EXPECT_FALSE(shown("group-form-loading"));
    // Saving is disabled while there is no group to edit, and the page shows the notice instead of
    // the loading state.
    EXPECT_FALSE(shownItem("group-save")->isEnabled());

    // The group arriving later fills the form.
    localGroup("owner");
    ASSERT_TRUE(waitUntil([&] { return form()->status() == "ready"; }));
    EXPECT_FALSE(shown("group-form-missing"));
}
