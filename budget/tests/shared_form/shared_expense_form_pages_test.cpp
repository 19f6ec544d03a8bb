// The shared expense form in the budget pane, offscreen against the fake budget server:
// a new expense typed on the pad, the save messages, a new category, the ledger copy,
// editing and deleting, and the pages for a missing group or expense. Any QML warning
// fails a test.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "budget/qml/budget_app_model.h"
#include "budget/qml/shared_expense_form_model.h"
#include "budget/tests/budget_pane_support.h"
#include "testkit/run_task.h"

namespace {

using budget::SharedExpenseRow;
using platform::sql::DateTime;
using testkit::runTask;
using testkit::waitUntil;

// Drives the budget pane's shared expense form with clicks and keys, then checks both what the
// form's model says and which rows reach the local store. A typical test signs in, loads the pane
// at a chosen width, seeds a group through the pane's scope, opens the form by its location and
// waits for it to close after a save. The width picks the layout: at 420 the form is a page with a
// number pad, at 1000 a dialog with an amount field. Seeding needs the pane's scope, so load comes
// before group and folio. Saves and page changes finish later, so the tests wait for a visible
// result before reading rows.
class SharedExpenseFormPages : public ::testing::Test, public budgettest::PaneFixture {
protected:
    SharedExpenseFormPages() {
        // The groups here live in the local store alone: a server without shared endpoints
        // keeps the pane's shared sync from replacing them with the server's (none).
        server.setSharedEndpoints(false);
    }

    // An ASSERT leaves only the function it stands in, so a failure inside loadPane has to be
    // checked here before waiting for the model. The wait tests app() for null first, as the model
    // may not exist yet.
    void load(int width) {
        loadPane(width);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(waitUntil([&] { return app() && app()->signedIn(); }));
    }

    // Looks the model up again at each call, through the page now on screen. The result is null
    // when no form is shown or its model is of another type, so callers wait for the form before
    // using it.
    budget::SharedExpenseFormModel* form() const {
        QQuickItem* page = shownItem("shared-expense-form");
        return page ? qobject_cast<budget::SharedExpenseFormModel*>(page->property("model").value<QObject*>())
                    : nullptr;
    }

    // Gives an empty string both when nothing has the focus and when the focused item has no
    // object name.
    QString focused() const {
        QQuickItem* item = qml.window()->activeFocusItem();
        return item ? item->objectName() : QString();
    }

    // A group of this kind with me and Ann, through the pane's shared store.
    void group(const std::string& kind, std::optional<std::string> funder = std::nullopt) {
        // The scope belongs to the loaded pane. A trip is seeded without a funder, while the
        // household tests pass kMe, which makes the form start with "Just list it" in place of an
        // equal split.
        budget::Scope* scope = pane->scope();
        auto row = budget::tables::sharedGroups.companion()
                       .set(&budget::SharedGroupRow::ulid, std::string(kGroup))
                       .set(&budget::SharedGroupRow::kind, kind)
                       .set(&budget::SharedGroupRow::name, std::string("Lisbon"))
                       .set(&budget::SharedGroupRow::currency, std::string("EUR"))
                       .set(&budget::SharedGroupRow::myMemberUlid, std::string(kMe))
                       .set(&budget::SharedGroupRow::funderMemberUlid, funder)
                       .set(&budget::SharedGroupRow::updatedAt, budget::localNow());
        runTask(scope->sharedStore().upsertSharedGroup(row));
        auto member = [](const char* ulid, const char* name, bool me) {
            return budget::tables::sharedMembers.companion()
                .set(&budget::SharedMemberRow::ulid, std::string(ulid))
                .set(&budget::SharedMemberRow::groupUlid, std::string(kGroup))
                .set(&budget::SharedMemberRow::status, std::string("active"))
                .set(&budget::SharedMemberRow::name, std::string(name))
                .set(&budget::SharedMemberRow::isMe, me);
        };
        runTask(scope->sharedStore().replaceSharedMembers(kGroup, {member(kAnn, "Ann", false), member(kMe, "Me", true)}));
    }
    // Creates an account and returns its ulid once the scope's account list shows it. The stored
    // row alone is not enough, because the list can catch up later than the create call. EXPECT is
    // used since gtest's ASSERT cannot stand in a function that returns a value.
    std::string folio(std::string name) {
        const std::string ulid =
            runTask(pane->scope()->accountRepository().create(std::move(name), "card", "EUR", "\U0001F4B3", 0, true));
        EXPECT_TRUE(waitUntil([&] {
            for (const auto& row : pane->scope()->accounts().get())
                if (row.ulid == ulid) return true;
            return false;
        }));
        return ulid;
    }
    // Reads the store afresh at each call. An unknown group and a group without expenses both give
    // an empty list, and a deleted expense is left out although its row remains.
    std::vector<SharedExpenseRow> expenses() {
        const auto bundle = runTask(pane->scope()->sharedStore().loadSharedGroup(kGroup));
        return bundle ? bundle->expenses : std::vector<SharedExpenseRow>{};
    }
    // Runs raw SQL on the database worker (fixtures only).
    void exec(const std::string& sql) {
        // The SQL travels as an argument next to a lambda without captures, so the worker's code
        // refers to nothing in this function.
        runTask(db->connection().write({"shared_expenses"}, [](SQLite::Database& c, const std::string& s) { c.exec(s); },
                                       sql));
    }
    // Waits for the "ready" status, so it suits only locations that exist. The tests for a missing
    // group or expense push their location themselves and wait for the message instead.
    void openForm(const std::string& location) {
        app()->push(QString::fromStdString(location));
        ASSERT_TRUE(waitUntil([&] { return form() && form()->status() == "ready"; }));
    }

    // These ids are char arrays, so a location built from them starts with a std::string: two
    // plain character strings cannot be joined with +.
    static constexpr char kGroup[] = "01HGROUP000000000000000001";
    static constexpr char kMe[] = "01HMEMBERME000000000000001";
    static constexpr char kAnn[] = "01HMEMBERANN00000000000001";
};

// Follows one amount from the pad to the store: keys 2 and 4 give "24", stored as 2400 minor units
// and split between two members as 1200 each.
TEST_F(SharedExpenseFormPages, ANarrowNewExpenseIsTypedOnThePadAndSplitEqually) {
    signIn();
    load(420);
    group("trip");
    openForm(std::string("/group/") + kGroup + "/expense");
    EXPECT_TRUE(shown("form-page"));
    EXPECT_EQ(textOf("shared-expense-title"), "Lisbon");
    EXPECT_EQ(textOf("shared-expense-save"), "Add expense");
    EXPECT_EQ(textOf("shared-expense-save-top"), "Add");
    EXPECT_FALSE(shown("shared-expense-delete"));
    ASSERT_TRUE(waitUntil([&] { return shown("shared-expense-keypad"); }));
    // Nothing has been picked yet: in a trip the payer starts as me and the split as equal.
    EXPECT_EQ(textOf("split-summary-payer"), "You");
    EXPECT_EQ(textOf("split-summary-how"), "equally");

    // Saving with nothing typed says so under the amount.
    click("shared-expense-save");
    ASSERT_TRUE(waitUntil([&] { return shown("shared-expense-error"); }));
    EXPECT_EQ(textOf("shared-expense-error"), "Enter an amount.");
    for (const char* key : {"key-2", "key-4"}) click(key);
    // The first typed digit is enough to take the message away, without another save.
    EXPECT_FALSE(shown("shared-expense-error"));
    EXPECT_EQ(form()->amountText(), "24");
    EXPECT_EQ(textOf("split-summary-detail"), "€12.00 each");
    // The copy would carry my share, not the whole expense: 24 / 2 = 12. The subtitle already
    // gives that sum while the copy itself is still off.
    EXPECT_EQ(form()->ledgerSubtitle(), "Adds €12.00 to your own ledger as an expense.");
    EXPECT_FALSE(form()->ledgerOn());

    // The split editor's "just mine" goes through the form's scope, and back.
    form()->editor()->pick("solo");
    EXPECT_TRUE(form()->soloOn());
    EXPECT_FALSE(form()->editor()->showsPeople());
    EXPECT_EQ(textOf("split-summary-how"), "only mine");
    EXPECT_EQ(textOf("split-summary-detail"), "nobody owes");
    // On once the form knows a folio to copy into, which it reads beside the page.
    ASSERT_TRUE(waitUntil([&] { return form()->ledgerOn(); }));
    // Going back to an equal split also turns the ledger copy off again, which is why the stored
    // row below has no pending ledger account.
    form()->editor()->pick("equal");
    EXPECT_FALSE(form()->soloOn());
    EXPECT_EQ(textOf("split-summary-how"), "equally");
    EXPECT_FALSE(form()->ledgerOn());

    // The note takes the focus and the pad goes away.
    shownItem("shared-note")->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return !form()->keypadOpen(); }));
    typeText("Dinner");
    // The button at the top saves just as the lower one does, which was used above for the empty
    // amount.
    click("shared-expense-save-top");
    ASSERT_TRUE(waitUntil([&] { return !shown("shared-expense-form"); }));

    const auto rows = expenses();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].amountMinor, 2400);
    EXPECT_EQ(rows[0].note, "Dinner");
    EXPECT_EQ(rows[0].paidByMemberUlid, kMe);
    EXPECT_EQ(rows[0].pendingLedgerAccountUlid, std::nullopt);
    EXPECT_TRUE(rows[0].dirty);
    const auto shares = runTask(pane->scope()->sharedStore().sharesFor(rows[0].ulid));
    // The shares add up to the amount: 1200 + 1200 = 2400.
    EXPECT_EQ(shares, (budget::ShareMap{{kAnn, 1200}, {kMe, 1200}}));
}

// The narrow form's amount has no field: typed keys reach it outside the text fields.
TEST_F(SharedExpenseFormPages, ANarrowFormTakesTheAmountFromTheKeyboard) {
    signIn();
    load(420);
    group("trip");
    openForm(std::string("/group/") + kGroup + "/expense");
    // The pad has to be open before typing, since Enter is later expected to close it.
    ASSERT_TRUE(waitUntil([&] { return form()->keypadOpen(); }));
    // The comma is taken as the decimal point, giving "30.25", and Backspace then drops the 5. The
    // remaining "30.2" counts as 3020 minor units, so each of the two owes 1510, shown as €15.10.
    typeText("30,25");
    QTest::keyClick(qml.window(), Qt::Key_Backspace);
    EXPECT_EQ(form()->amountText(), "30.2");
    EXPECT_EQ(textOf("split-summary-detail"), "€15.10 each");
    QTest::keyClick(qml.window(), Qt::Key_Enter);
    ASSERT_TRUE(waitUntil([&] { return !form()->keypadOpen(); }));
    shownItem("shared-note")->forceActiveFocus(Qt::TabFocusReason);
    // A digit typed while the note has the focus goes into the note alone, and the amount keeps
    // its value.
    typeText("4");
    EXPECT_EQ(form()->note(), "4");
    EXPECT_EQ(form()->amountText(), "30.2");
}

TEST_F(SharedExpenseFormPages, AWideFormTypesTheAmountAndShowsWhyASaveFailed) {
    signIn();
    load(1000);
    group("trip");
    openForm(std::string("/group/") + kGroup + "/expense");
    EXPECT_TRUE(shown("form-dialog"));
    EXPECT_FALSE(shown("shared-expense-keypad"));
    // Typed keys go to the focused item, so the test waits for the amount field to take the focus
    // by itself.
    ASSERT_TRUE(waitUntil([&] { return focused() == "tx-amount"; })) << focused().toStdString();
    typeText("30");
    EXPECT_EQ(form()->amountText(), "30");

    // Who paid is picked in the payer sheet.
    click("split-summary-payer");
    ASSERT_TRUE(waitUntil([&] { return shown("payer-sheet"); }));
    click(QString("split-payer-") + kAnn);
    ASSERT_TRUE(waitUntil([&] { return textOf("split-summary-payer") == "Ann"; })) << textOf("split-summary-payer").toStdString();
    // The sheet must be gone before the next click, which is meant for the save button on the form
    // beneath it.
    ASSERT_TRUE(waitUntil([&] { return !shown("payer-sheet"); }));

    // A failure of the store itself: the form stays open with what was typed.
    exec("CREATE TRIGGER refuse_expense BEFORE INSERT ON shared_expenses BEGIN SELECT RAISE(ABORT, 'disk'); END");
    click("shared-expense-save");
    ASSERT_TRUE(waitUntil([&] { return shown("shared-expense-error"); }));
    EXPECT_EQ(textOf("shared-expense-error"), "Couldn't save this expense. Please try again.");
    // Once the failed attempt is over the form is no longer saving, so the same button can be
    // pressed again below.
    EXPECT_FALSE(form()->saving());
    EXPECT_EQ(form()->amountText(), "30");

    exec("DROP TRIGGER refuse_expense");
    click("shared-expense-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("shared-expense-form"); }));
    // One row after two attempts shows that the refused insert left nothing behind and the retry
    // stored the expense once.
    ASSERT_EQ(expenses().size(), 1u);
    EXPECT_EQ(expenses()[0].amountMinor, 3000);
    EXPECT_EQ(expenses()[0].paidByMemberUlid, kAnn);
}

TEST_F(SharedExpenseFormPages, ANewCategoryIsChosenAndTheLedgerCopyRemembersItsFolio) {
    signIn();
    load(1000);
    group("household", std::string(kMe));
    // Two folios exist so that clicking Card is a real choice between them. Both are made before
    // the form opens.
    folio("Cash");
    const std::string card = folio("Card");
    openForm(std::string("/group/") + kGroup + "/expense");
    ASSERT_TRUE(waitUntil([&] { return focused() == "tx-amount"; }));
    typeText("18");
    EXPECT_EQ(textOf("split-summary-how"), "Just list it");
    // My own household expense: the copy is on and offers the folios.
    ASSERT_TRUE(form()->ledgerOn());
    ASSERT_TRUE(waitUntil([&] { return shown(QString::fromStdString("chip-shared-ledger-folio-" + card)); }));
    click(QString::fromStdString("chip-shared-ledger-folio-" + card));
    EXPECT_EQ(form()->folio().toStdString(), card);

    // Only spaces add nothing; a name adds the category and chooses it.
    click("shared-category-new");
    ASSERT_TRUE(waitUntil([&] { return focused() == "shared-category-name" || shown("shared-category-save"); }));
    // The wait above may end as soon as the save button shows, so the name field is given the
    // focus explicitly before typing.
    shownItem("shared-category-name")->forceActiveFocus();
    typeText("   ");
    click("shared-category-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("shared-category-sheet"); }));
    // A change that should not happen cannot be waited for. Pending events are run first, so that
    // a category wrongly added from the spaces would have had its chance to appear.
    testkit::drainEvents();
    EXPECT_TRUE(form()->category().isEmpty());
    click("shared-category-new");
    ASSERT_TRUE(waitUntil([&] { return shown("shared-category-name"); }));
    shownItem("shared-category-name")->forceActiveFocus();
    typeText("Pets");
    // Return in the name field submits the sheet just as its save button does.
    QTest::keyClick(qml.window(), Qt::Key_Return);
    // The category is chosen only after it has been written, so its ulid is read once the form
    // reports one. The chip can appear later still and gets its own wait.
    ASSERT_TRUE(waitUntil([&] { return !form()->category().isEmpty(); }));
    const std::string pets = form()->category().toStdString();
    const QString petsChip = QString::fromStdString("chip-shared-category-" + pets);
    ASSERT_TRUE(waitUntil([&] { return shown(petsChip); }));
    // Tapping the chosen category clears it; tapping it again chooses it.
    click(petsChip);
    EXPECT_TRUE(form()->category().isEmpty());
    click(petsChip);
    EXPECT_EQ(form()->category().toStdString(), pets);
    // A sheet closed with Esc adds nothing and keeps the choice.
    click("shared-category-new");
    ASSERT_TRUE(waitUntil([&] { return shown("shared-category-name"); }));
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("shared-category-sheet"); }));
    testkit::drainEvents();
    EXPECT_EQ(form()->category().toStdString(), pets);
    // Pets is the single choice: neither the name made of spaces nor the sheet closed with Esc
    // left a category behind.
    EXPECT_EQ(form()->categoryChoices().size(), 1);

    click("shared-expense-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("shared-expense-form"); }));
    const auto rows = expenses();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].categoryUlid, pets);
    // The chosen folio ends up in two places: on the expense, as the account its copy is waiting
    // for, and in the preferences, as the last one used.
    EXPECT_EQ(rows[0].pendingLedgerAccountUlid, card);
    EXPECT_EQ(rows[0].splitMode, "funder");
    EXPECT_EQ(pane->scope()->budgetPrefs()->getString("last_folio_ulid"), card);
}

// Preferences whose folio can no longer be written; the rest works.
class FolioUnwritable : public budget::SharedPreferencesBudgetPrefs {
public:
    using SharedPreferencesBudgetPrefs::SharedPreferencesBudgetPrefs;
    // Refuses any key containing "folio", such as "last_folio_ulid", and passes the others on. As
    // this is a coroutine, the exception reaches the caller when it awaits the task, not at the
    // call. Both strings are taken by value so that they live in the coroutine while it is
    // suspended.
    QCoro::Task<> setString(std::string key, std::string value) override {
        if (key.find("folio") != std::string::npos) throw std::runtime_error("the disk is full");
        co_await SharedPreferencesBudgetPrefs::setString(std::move(key), std::move(value));
    }
};

// The expense is stored before its folio is remembered: that second write failing is no
// failed save, which a retry would store twice.
TEST_F(SharedExpenseFormPages, AStoredExpenseIsASaveEvenWhenItsFolioIsNotRemembered) {
    // Replaced before signIn and load, so that the pane is built on these preferences.
    prefs = std::make_shared<FolioUnwritable>(*prefsStore, "budget.");
    signIn();
    load(1000);
    group("household", std::string(kMe));
    const std::string card = folio("Card");
    openForm(std::string("/group/") + kGroup + "/expense");
    ASSERT_TRUE(waitUntil([&] { return focused() == "tx-amount"; }));
    typeText("18");
    ASSERT_TRUE(form()->ledgerOn());
    ASSERT_TRUE(waitUntil([&] { return shown(QString::fromStdString("chip-shared-ledger-folio-" + card)); }));
    click(QString::fromStdString("chip-shared-ledger-folio-" + card));
    click("shared-expense-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("shared-expense-form"); }));
    // The form has closed as after a normal save, and there is exactly one row, still carrying its
    // folio.
    ASSERT_EQ(expenses().size(), 1u);
    EXPECT_EQ(expenses()[0].pendingLedgerAccountUlid, card);
    // The empty preference proves that the second write really failed, so the checks above did
    // cover that case.
    EXPECT_EQ(pane->scope()->budgetPrefs()->getString("last_folio_ulid"), std::nullopt);
}

TEST_F(SharedExpenseFormPages, AnExpenseIsEditedThenDeletedAndMissingOnesSaySo) {
    signIn();
    load(420);
    // No group has been seeded yet, so the group itself is what is missing. Further down the group
    // exists and only the expense is unknown, which gives a different message.
    app()->push("/group/01HNOGROUP0000000000000000/expense");
    ASSERT_TRUE(waitUntil([&] { return shown("shared-expense-missing"); }));
    EXPECT_EQ(textOf("shared-expense-missing"), "Group not available");
    click("shared-expense-close");
    ASSERT_TRUE(waitUntil([&] { return !shown("shared-expense-form"); }));

    group("trip");
    app()->push(QString::fromStdString(std::string("/group/") + kGroup + "/expense/01HNOEXPENSE00000000000000"));
    ASSERT_TRUE(waitUntil([&] { return shown("shared-expense-missing"); }));
    EXPECT_EQ(textOf("shared-expense-missing"), "This expense was deleted.");
    click("shared-expense-close");
    ASSERT_TRUE(waitUntil([&] { return !shown("shared-expense-form"); }));

    budget::SharedExpenseInput input;
    input.amountMinor = 1000;
    input.occurredOn = budget::localNow();
    input.paidBy = kAnn;
    input.note = "Taxi";
    // The exact amounts must cover the whole expense: 700 + 300 = 1000. They are uneven, so an
    // edit that fell back to an equal split would show up as 500 each.
    input.exact = budget::PersonMinor{{kMe, 700}, {kAnn, 300}};
    const std::string ulid = runTask(pane->scope()->sharedRepository().saveExpense(kGroup, input));
    openForm(std::string("/group/") + kGroup + "/expense/" + ulid);
    EXPECT_EQ(textOf("shared-expense-title"), "Edit expense");
    EXPECT_EQ(textOf("shared-expense-save"), "Save changes");
    EXPECT_EQ(textOf("shared-note"), "Taxi");
    // A new narrow expense opens with the pad, but an existing one already has its amount and
    // opens without it.
    EXPECT_FALSE(form()->keypadOpen());
    EXPECT_EQ(textOf("split-summary-payer"), "Ann");
    EXPECT_EQ(textOf("split-summary-how"), "by amounts");
    EXPECT_EQ(textOf("split-summary-detail"), "your share €7.00");
    // The stored shares come back as text a person would type, without needless decimals: 700
    // becomes "7" and 300 becomes "3".
    EXPECT_EQ(form()->how().typedTexts({kMe, kAnn}),
              (budget::OrderedMap<std::string, std::string>{{kMe, "7"}, {kAnn, "3"}}));
    shownItem("shared-note")->forceActiveFocus();
    // End puts the cursor after "Taxi", so the typed text is appended wherever the focus had
    // placed it.
    QTest::keyClick(qml.window(), Qt::Key_End);
    typeText(" home");
    click("shared-expense-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("shared-expense-form"); }));
    auto rows = expenses();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].note, "Taxi home");
    EXPECT_EQ(rows[0].paidByMemberUlid, kAnn);
    // Changing only the note keeps the payer and the uneven shares as they were.
    EXPECT_EQ(runTask(pane->scope()->sharedStore().sharesFor(ulid)), (budget::ShareMap{{kAnn, 300}, {kMe, 700}}));

    // Offline and with no run going, the delete stays a tombstone to read below: a sync
    // would send it, and this server, without shared endpoints, answers 404 and the row goes.
    connection->set(false);
    // The connection goes off first, so that no new run can start online once the current one is
    // cancelled.
    runTask(controller.cancelSync());
    openForm(std::string("/group/") + kGroup + "/expense/" + ulid);
    // The first click only asks for confirmation, and the second button carries out the delete.
    click("shared-expense-delete");
    ASSERT_TRUE(waitUntil([&] { return shown("shared-expense-delete-confirm"); }));
    click("shared-expense-delete-confirm");
    ASSERT_TRUE(waitUntil([&] { return !shown("shared-expense-form"); }));
    EXPECT_TRUE(expenses().empty());
    // The group's list hides a deleted expense, while looking it up by ulid still finds the row
    // with its deletion time.
    const auto stored = runTask(pane->scope()->sharedStore().sharedExpenseByUlid(ulid));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->deletedAt.has_value());
}

// Writes that the database refuses: the form stays open and says what did not happen.
TEST_F(SharedExpenseFormPages, AFailedDeleteOrNewCategoryKeepsTheFormOpenWithAMessage) {
    signIn();
    load(1000);
    group("trip");
    budget::SharedExpenseInput input;
    input.amountMinor = 1000;
    input.occurredOn = budget::localNow();
    input.paidBy = kMe;
    input.members = {kMe, kAnn};
    // The expense is saved before the triggers exist. With members listed and no exact amounts,
    // the two share it without typed sums.
    const std::string ulid = runTask(pane->scope()->sharedRepository().saveExpense(kGroup, input));
    // A delete is stored as an update of deleted_at, not as a removed row, so the trigger watches
    // that column.
    exec("CREATE TRIGGER refuse_delete BEFORE UPDATE OF deleted_at ON shared_expenses "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    exec("CREATE TRIGGER refuse_category BEFORE INSERT ON shared_categories "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    openForm(std::string("/group/") + kGroup + "/expense/" + ulid);

    click("shared-expense-delete");
    ASSERT_TRUE(waitUntil([&] { return shown("shared-expense-delete-confirm"); }));
    click("shared-expense-delete-confirm");
    ASSERT_TRUE(waitUntil([&] { return shown("shared-expense-error"); }));
    EXPECT_EQ(textOf("shared-expense-error"), "Couldn't delete this expense. Please try again.");
    EXPECT_TRUE(shown("shared-expense-form"));
    // The refused update left the expense undeleted, so the group still lists it.
    EXPECT_EQ(expenses().size(), 1u);

    click("shared-category-new");
    ASSERT_TRUE(waitUntil([&] { return shown("shared-category-name"); }));
    shownItem("shared-category-name")->forceActiveFocus();
    typeText("Pets");
    QTest::keyClick(qml.window(), Qt::Key_Return);
    // The earlier delete message is still a possible text here, so waiting for the label to be
    // visible would prove nothing. The test waits for the new wording.
    ASSERT_TRUE(waitUntil([&] { return textOf("shared-expense-error") == "Couldn't add this category. Please try again."; }));
    // A category that was not stored must not be chosen either, or the expense would point to one
    // that does not exist.
    EXPECT_TRUE(form()->category().isEmpty());
    EXPECT_TRUE(shown("shared-expense-form"));
}

}  // namespace
