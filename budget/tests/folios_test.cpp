// The Folios screen: action texts by count, the edit sheet's opening text and save plan,
// and the screen's state over a real scope (cards, tags, the count, a refused delete).
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "budget/features/folios/folio_view.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/folios_model.h"
#include "budget/tests/budget_app_support.h"
#include "testkit/run_task.h"

namespace {

using budget::AccountRow;
using budget::FolioEditorModel;
using budget::FolioSheetInput;
using budget::FoliosModel;
using testkit::runTask;
using testkit::waitUntil;

// Builds a row in memory for the pure functions, with no database behind it. Fields not set here
// keep the defaults of AccountRow.
AccountRow stored(std::int64_t starting, bool tracked = true, std::string icon = "\U0001F3E6") {
    AccountRow row;
    row.ulid = "01HF0000000000000000000001";
    row.name = "Card";
    row.startingBalanceMinor = starting;
    row.tracked = tracked;
    row.icon = std::move(icon);
    return row;
}

TEST(FolioView, ActionTextsFollowTheCount) {
    struct Case {
        std::int64_t count;
        std::string message;
        bool canDelete;
        std::string dismiss;
    };
    // Message, permission and button label change together: at 0 the sheet offers the delete next
    // to "Cancel", from 1 on it can only be dismissed with "OK". The count of 1 has a row of its
    // own for the singular noun.
    const std::vector<Case> cases{
        {0, "It has no transactions, so you can delete it. Nothing else changes.", true, "Cancel"},
        {1, "It has 1 transaction, so it can\u2019t be deleted. Delete them or move them to another folio first.", false,
         "OK"},
        {2, "It has 2 transactions, so it can\u2019t be deleted. Delete them or move them to another folio first.", false,
         "OK"},
    };
    for (const Case& c : cases) {
        const auto a = budget::folioActions(c.count);
        EXPECT_EQ(a.message, c.message);
        EXPECT_EQ(a.canDelete, c.canDelete);
        EXPECT_EQ(a.dismissLabel, c.dismiss);
    }
}

TEST(FolioView, TheOpeningFieldShowsTheStoredBalanceWithItsSign) {
    EXPECT_EQ(budget::openingText(stored(1250)), "12.50");
    EXPECT_EQ(budget::openingText(stored(100000)), "1000.00");
    EXPECT_EQ(budget::openingText(stored(-1250)), "-12.50");
    // The sign cannot come from the whole part here: 5 hundredths have a whole part of 0, which
    // has no sign of its own.
    EXPECT_EQ(budget::openingText(stored(-5)), "-0.05");
    EXPECT_EQ(budget::openingText(stored(0)), "");
    // A folio that is not tracked shows an empty field even with 1250 stored, just as a zero
    // balance does. The save plan has to allow for this when such a folio becomes tracked.
    EXPECT_EQ(budget::openingText(stored(1250, false)), "");
}

TEST(FolioView, AnUnknownIconIsOfferedAsASeventhChoice) {
    // This icon is already among the six fixed choices, so nothing is added. An icon from
    // elsewhere goes to the end, where the sheet can still show it as the current one.
    EXPECT_EQ(budget::folioIconChoices("\U0001F4B3").size(), 6u);
    const auto choices = budget::folioIconChoices("\U0001F680");
    ASSERT_EQ(choices.size(), 7u);
    EXPECT_EQ(choices.back(), "\U0001F680");
}

TEST(FolioView, TheSavePlanSendsAStartingBalanceOnlyWhenTheFieldChanged) {
    struct Case {
        const char* what;
        std::optional<AccountRow> existing;
        // openingStart is the field's text when the sheet opened. The plan compares it with
        // opening, so an untouched field never rewrites the stored balance.
        std::string name, opening, openingStart;
        bool tracked;
        // Empty means the update leaves the stored balance alone, which differs from 0. Turning a
        // tag into a tracked folio sends a balance even if the field did not change: the field
        // opened empty, so the hidden 700 becomes 0.
        std::optional<std::int64_t> starting;  // of the update
        std::optional<bool> setTracked;
    };
    const std::vector<Case> cases{
        // Renaming a folio below zero keeps its balance.
        {"rename below zero", stored(-1250), "Cash box", "-12.50", "-12.50", true, std::nullopt, std::nullopt},
        {"changed balance", stored(1250), "Card", "20", "12.50", true, 2000, std::nullopt},
        {"cleared balance", stored(1250), "Card", "", "12.50", true, 0, std::nullopt},
        {"unreadable text", stored(1250), "Card", "abc", "12.50", true, 0, std::nullopt},
        {"to a payment tag keeps the balance", stored(1250), "Card", "12.50", "12.50", false, std::nullopt, false},
        {"tag to tracked with an empty field", stored(700, false), "Card", "", "", true, 0, true},
        {"tag to tracked with a typed balance", stored(700, false), "Card", "3", "", true, 300, true},
    };
    for (const Case& c : cases) {
        const auto plan = budget::planFolioSave(FolioSheetInput{c.existing, c.name, c.opening, c.openingStart, c.tracked,
                                                                "\U0001F3E6"});
        // The update is dereferenced in the next lines, so a plan without one must end the test
        // here.
        ASSERT_TRUE(plan.update) << c.what;
        EXPECT_EQ(plan.update->startingBalanceMinor, c.starting) << c.what;
        EXPECT_EQ(plan.update->setTracked, c.setTracked) << c.what;
    }
    // The name is trimmed before it is judged, so three blanks count as no name and the whole save
    // is ignored, whatever the balance field says.
    EXPECT_TRUE(budget::planFolioSave(FolioSheetInput{std::nullopt, "   ", "5", "", true, "x"}).ignored);
    const auto created = budget::planFolioSave(FolioSheetInput{std::nullopt, " Savings ", "12.5", "", true, "x"});
    ASSERT_TRUE(created.create);
    EXPECT_EQ(created.create->name, "Savings");
    EXPECT_EQ(created.create->type, "checking");
    EXPECT_EQ(created.create->startingBalanceMinor, 1250);
    // An untracked folio is created with the type "cash" and a balance of 0. The typed 12.5, which
    // gave 1250 for the tracked one above, is dropped.
    const auto tag = budget::planFolioSave(FolioSheetInput{std::nullopt, "Cash", "12.5", "", false, "x"});
    EXPECT_EQ(tag.create->type, "cash");
    EXPECT_EQ(tag.create->startingBalanceMinor, 0);
}

// Joins the model to a real scope over the test database. Writes go through the repositories or
// db, and the model's lists follow later, so tests wait for a count before they read rows.
class FoliosModelTest : public ::testing::Test, public budgettest::ScopeFixture {
protected:
    void SetUp() override {
        signIn();
        scope = makeScope();
        app.setScope(scope.get());
        model.setApp(&app);
        model.setSnackHost(&snacks);
        // Keeps the latest action sheet in a member, where a test can wait for it to arrive.
        QObject::connect(&model, &FoliosModel::actions, [this](const QVariantMap& s) { sheet = s; });
    }
    void TearDown() override {
        // Detaches the model before the scope is disposed, so it no longer hangs on the app when
        // the scope goes. The scope can still be null if SetUp ended early, as gtest runs TearDown
        // even then.
        model.setApp(nullptr);
        if (scope) scope->dispose();
    }

    // The type follows the flag, as in the save plan: "checking" when tracked, "cash" when not.
    std::string folio(std::string name, bool tracked, std::int64_t start = 0) {
        return runTask(scope->accountRepository().create(std::move(name), tracked ? "checking" : "cash", "USD", "x", start,
                                                         tracked));
    }
    void spend(const std::string& from, int n) {
        for (int i = 0; i < n; ++i) {
            char ulid[32];
            // "01HT" and 22 digits make the 26 characters of a ulid, and the buffer of 32 leaves
            // room for the closing zero. The counter runs on across calls, because a repeated ulid
            // would make the upsert overwrite a transaction and the folio's count would stay too
            // low.
            std::snprintf(ulid, sizeof ulid, "01HT%022d", ++made);
            runTask(db->upsertTransaction(budgettest::txn(ulid, from)));
        }
    }

    int made = 0;
    // Members are destroyed in reverse order, so the scope outlives the app that was given its raw
    // pointer, and the app outlives the model.
    std::unique_ptr<budget::Scope> scope;
    budget::BudgetAppModel app;
    FoliosModel model;
    budget::SnackHost snacks;
    QVariantMap sheet;
};

TEST_F(FoliosModelTest, CardsTagsAndTheActionSheetByCount) {
    const std::string card = folio("Card", true, 1250);
    const std::string cash = folio("Cash", false);
    ASSERT_TRUE(waitUntil([&] { return model.cards()->count() == 1 && model.tags()->count() == 1; }));
    EXPECT_EQ(model.inFolios(), "In your folios: $12.50");
    EXPECT_EQ(model.cards()->rows()[0].balance, "$12.50");
    EXPECT_FALSE(model.empty());

    struct Case {
        // Transactions to add before the tap, not the total: 0, 1 and 1 make totals of 0, 1 and 2.
        int add;
        bool canDelete;
        QString dismiss;
    };
    int total = 0;
    for (const Case& c : std::vector<Case>{{0, true, "Cancel"}, {1, false, "OK"}, {1, false, "OK"}}) {
        spend(cash, c.add);
        total += c.add;
        // The wait below ends as soon as the sheet is not empty. Without clearing it, the sheet of
        // the previous round would pass for the new one.
        sheet.clear();
        model.tap(QString::fromStdString(cash));
        ASSERT_TRUE(waitUntil([&] { return !sheet.isEmpty(); }));
        EXPECT_EQ(sheet.value("canDelete").toBool(), c.canDelete) << total;
        EXPECT_EQ(sheet.value("dismissLabel").toString(), c.dismiss);
        EXPECT_EQ(sheet.value("message").toString(),
                  QString::fromStdString(budget::folioActions(total).message));
    }
}

TEST_F(FoliosModelTest, ARefusedDeleteShowsItsSnackAndTheFolioStays) {
    const std::string card = folio("Card", true);
    ASSERT_TRUE(waitUntil([&] { return model.cards()->count() == 1; }));
    // A transaction arrives after the count said none.
    runTask(db->upsertTransaction(budgettest::txn("01HT0000000000000000000001", card)));
    // Called directly, with no tap before it, so the refusal has to come from the check at delete
    // time. The snack carries the exception's own sentence.
    model.remove(QString::fromStdString(card));
    ASSERT_TRUE(waitUntil([&] { return snacks.showing(); }));
    EXPECT_EQ(snacks.text(), "This folio has 1 transaction, so it cannot be deleted.");
    EXPECT_EQ(model.cards()->count(), 1);

    const std::string spare = folio("Spare", true);
    // The count is 1 before the spare card shows up. Without this wait, the later wait for 1 could
    // pass before the delete had done anything.
    ASSERT_TRUE(waitUntil([&] { return model.cards()->count() == 2; }));
    model.remove(QString::fromStdString(spare));
    ASSERT_TRUE(waitUntil([&] { return model.cards()->count() == 1; }));
}

TEST_F(FoliosModelTest, TheSharedFolioExplainsItselfInsteadOfOfferingActions) {
    // Written straight to the database because create() takes no argument for the system mark.
    runTask(db->upsertAccount(budgettest::folio("01HF0000000000000000000009", "Shared")
                                      .set(&AccountRow::system, std::string("shared"))));
    ASSERT_TRUE(waitUntil([&] { return model.cards()->count() == 1; }));
    int explained = 0;
    QObject::connect(&model, &FoliosModel::sharedInfo, [&] { ++explained; });
    model.tap("01HF0000000000000000000009");
    // Read right after the tap without a wait: the signal is sent within the call, and no action
    // sheet has come with it.
    EXPECT_EQ(explained, 1);
    EXPECT_TRUE(sheet.isEmpty());
}

TEST_F(FoliosModelTest, EditingAFolioBelowZeroShowsItsSignAndARenameKeepsTheBalance) {
    runTask(db->upsertAccount(budgettest::folio("01HF0000000000000000000001", "Loan")
                                      .set(&AccountRow::startingBalanceMinor, std::int64_t{-1250})
                                      .set(&AccountRow::tracked, true)));
    ASSERT_TRUE(waitUntil([&] { return model.cards()->count() == 1; }));
    FolioEditorModel editor;
    editor.setApp(&app);
    // The app is set first, and the title and balance are read at once, so the row has to be in
    // the editor when this call returns.
    editor.setUlid("01HF0000000000000000000001");
    EXPECT_EQ(editor.title(), "Edit folio");
    EXPECT_EQ(editor.opening(), "-12.50");
    editor.setName("Car loan");
    int closed = 0;
    QObject::connect(&editor, &FolioEditorModel::done, [&] { ++closed; });
    editor.save();
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    // done() only tells that the write has ended. The card list follows on its own, so it needs a
    // second wait.
    ASSERT_TRUE(waitUntil([&] { return model.cards()->rows()[0].folio.name == "Car loan"; }));
    // Only the name was edited, so the text "-12.50" matched its starting text and no balance was
    // sent.
    EXPECT_EQ(model.cards()->rows()[0].folio.startingBalanceMinor, -1250);

    // A write that fails keeps the sheet open with one line.
    FolioEditorModel gone;
    gone.setApp(&app);
    AccountRow missing = model.cards()->rows()[0].folio;
    missing.ulid = "01HF0000000000000000000404";
    // Hands over a copy of a real row under a ulid that no row has. The editor opens normally and
    // the update then fails in the repository.
    gone.setExisting(missing);
    gone.save();
    ASSERT_TRUE(waitUntil([&] { return !gone.saving(); }));
    EXPECT_EQ(gone.error(), "Could not save the folio. Try again.");
}

}  // namespace
