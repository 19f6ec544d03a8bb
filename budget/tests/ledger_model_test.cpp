// The ledger's view-model over a real scope on an in-memory database and the fake budget
// server: the list and its day sections, the filter and month it shares with the scope,
// and the swipe deletion with Undo for every way its snack closes.
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "budget/qml/budget_app_model.h"
#include "budget/qml/ledger_model.h"
#include "budget/qml/ledger_state.h"
#include "budget/qml/snack_host.h"
#include "budget/tests/budget_app_support.h"
#include "testkit/run_task.h"

namespace {

using budget::LedgerModel;
using budget::LedgerState;
using budget::SnackClose;
using budget::SnackHost;
using budget::TransactionRow;
using budgettest::txn;
using testkit::Reply;
using testkit::runTask;
using testkit::waitUntil;

// Closes on time-out only when the test says so.
class ManualTimer : public budget::SnackTimer {
public:
    // The slot is a function the fixture owns, so a test runs out the clock by calling `timeout()`
    // itself, with no real waiting.
    explicit ManualTimer(std::function<void()>* slot) : _slot(slot) {}
    // The duration is dropped and the callback kept. A later start replaces the callback of an
    // earlier one, so the slot holds the latest snack's time-out.
    void start(int, std::function<void()> fired) override { *_slot = std::move(fired); }
    // After a stop the slot is empty, and calling an empty `std::function` throws
    // `std::bad_function_call`. A test may call `timeout()` only while a snack's timer is running.
    void stop() override { *_slot = nullptr; }

private:
    std::function<void()>* _slot;
};

// Rows dated today fall in the current month, which the list shows at the start, and under the
// "Today" header.
date::year_month_day today() {
    return budget::localDate(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
}

// Holds the model, the scope, the snack host and the captured time-out together. The helpers look
// at a row from two sides: `listed` asks the model what the view would show, while `stored` and
// `softDeleted` ask the database. A row awaiting its deletion is in the second but not in the
// first.
class LedgerModelTest : public ::testing::Test, public budgettest::ScopeFixture {
public:
    void SetUp() override {
        signIn();
        scope = makeScope();
        snacks = std::make_unique<SnackHost>();
        // The manual timer goes in before any snack is shown, so no real clock can close one in
        // the middle of a test.
        snacks->setTimer(std::make_unique<ManualTimer>(&timeout));
        runTask(db->upsertAccount(budgettest::folio("CARD", "Card")));
        app.setScope(scope.get());
        model.setApp(&app);
        model.setSnackHost(snacks.get());
    }
    void TearDown() override {
        // The model lets go of the app before the scope is disposed. One test disposes the scope
        // itself, so `dispose()` must bear a second call here.
        model.setApp(nullptr);
        if (scope) scope->dispose();
    }

    // Amounts are in cents and spent, so 1250 shows as −$12.50. The row is stored as not dirty, as
    // if already synced; the split case below counts on that, since its clean rows are removed
    // once the server agrees.
    void add(const std::string& ulid, std::int64_t amount, std::optional<std::string> split = std::nullopt) {
        auto row = txn(ulid, "CARD", today(), "expense", amount).set(&TransactionRow::dirty, false);
        if (split) row.set(&TransactionRow::splitUlid, *split);
        runTask(db->upsertTransaction(row));
    }

    std::optional<TransactionRow> stored(const std::string& ulid) {
        return runTask(db->connection().read(
            [](SQLite::Database& c, const std::string& u) { return budget::ledger::transactionByUlid(c, u); }, ulid));
    }
    // False both for a live row and for one that is gone altogether. Split deletions remove the
    // row, so they are checked with `stored(ulid).has_value()` instead.
    bool softDeleted(const std::string& ulid) {
        const auto row = stored(ulid);
        return row && row->deletedAt.has_value();
    }
    bool listed(const std::string& ulid) const {
        for (int i = 0; i < model.rowCount(); ++i) {
            if (model.data(model.index(i), LedgerModel::UlidRole).toString().toStdString() == ulid) return true;
        }
        return false;
    }
    // Counts the deletions announced but neither undone nor carried out yet. The state is looked
    // up through the scope, so `scope` must be set.
    std::size_t pending() { return LedgerState::of(*scope).pending()->size(); }

    std::unique_ptr<budget::Scope> scope;
    budget::BudgetAppModel app;
    LedgerModel model;
    std::unique_ptr<SnackHost> snacks;
    std::function<void()> timeout;
};

TEST_F(LedgerModelTest, RowsArriveGroupedByDayAndFollowTheSharedFilterAndMonth) {
    // Has to come before the first wait: the list counts as loading until its first rows arrive.
    EXPECT_TRUE(model.loading());
    add("01HT0000000000000000000001", 1250);
    add("01HT0000000000000000000002", 300);
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 2; }));
    EXPECT_FALSE(model.loading());
    // Row texts wait until a view asks for them.
    EXPECT_EQ(model.builtRows(), 0);
    // The row with the higher ulid comes first within the day, so index 1 is the 1250 one. The
    // sign is U+2212, not a hyphen.
    EXPECT_EQ(model.data(model.index(1), LedgerModel::AmountRole).toString(), "\u2212$12.50");
    EXPECT_EQ(model.builtRows(), 1);
    EXPECT_FALSE(model.empty());
    ASSERT_EQ(model.dayCount(), 1);
    EXPECT_EQ(model.day(QString::fromStdString(model.days()[0].key)).value("header").toString(), "Today");
    // The day's total adds both expenses: 12.50 + 3.00 = 15.50.
    EXPECT_EQ(model.day(QString::fromStdString(model.days()[0].key)).value("total").toString(), "\u2212$15.50");

    // The query is stored as typed; the month label moves with the scope's range.
    model.setQuery(" zz ");
    EXPECT_EQ(scope->txnFilter().get().query, " zz ");
    ASSERT_TRUE(waitUntil([&] { return model.empty(); }));
    EXPECT_EQ(model.emptyTitle(), "No results");
    model.setQuery("");
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 2; }));
    // Both rows are expenses, so the income filter leaves nothing to list.
    model.setType("income");
    EXPECT_EQ(model.typeValue(), "income");
    ASSERT_TRUE(waitUntil([&] { return model.empty(); }));
    EXPECT_EQ(model.emptyMessage(), "No matching transactions this month.");
    model.setType("all");
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 2; }));

    const QString thisMonth = model.monthLabel();
    model.stepMonth(-1);
    // The label changes at once, while the rows follow after a new read; hence the wait on the
    // next line but not here.
    EXPECT_NE(model.monthLabel(), thisMonth);
    ASSERT_TRUE(waitUntil([&] { return model.empty(); }));
    EXPECT_EQ(model.emptyMessage(), "No transactions in " + model.monthLabel() + ". Click + to add one.");
    model.stepMonth(1);
    EXPECT_EQ(model.monthLabel(), thisMonth);
}

TEST_F(LedgerModelTest, TheUndoSequenceWritesOnlyWhenTheSnackClosesOtherThanByUndo) {
    struct Case {
        const char* what;
        std::function<void(LedgerModelTest&)> close;
        bool written;
    };
    // The four ways a snack can close, each run for a plain row and for a split: eight rounds.
    const std::vector<Case> cases{
        {"undo", [](LedgerModelTest& t) { t.snacks->act(); }, false},
        {"time out", [](LedgerModelTest& t) { t.timeout(); }, true},
        {"swiped away", [](LedgerModelTest& t) { t.snacks->swipe(); }, true},
        {"hidden by a newer message", [](LedgerModelTest& t) { t.snacks->show("Saved"); }, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (bool split : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (split ? " (split)" : ""));
            // Counting from 10 keeps the suffix at two digits, so the ids keep one length. The
            // first round uses row 10 and split 11, as `n` has moved on by the next line. Undone
            // rows stay listed, which is why rounds check their own ulid and not the row count.
            const std::string ulid = "01HT00000000000000000000" + std::to_string(10 + n++);
            const std::string splitUlid = "01HS00000000000000000000" + std::to_string(10 + n);
            add(ulid, 500, split ? std::optional<std::string>(splitUlid) : std::nullopt);
            ASSERT_TRUE(waitUntil([&] { return listed(ulid); }));
            // Requests add up over the rounds, so the count before the deletion is taken off later
            // to leave this round's own.
            const std::size_t deletes = server.requests("DELETE", "/splits/" + splitUlid).size();

            model.remove(QString::fromStdString(ulid));
            EXPECT_FALSE(listed(ulid));
            EXPECT_EQ(pending(), 1u);
            EXPECT_EQ(snacks->text(), split ? "Split deleted for everyone in it" : "Transaction deleted");
            EXPECT_EQ(snacks->actionLabel(), "Undo");

            c.close(*this);
            // Undo and a finished write both bring the count to zero. The checks below read the
            // database and the server without waiting, so a deletion must stay pending until its
            // write is done.
            ASSERT_TRUE(waitUntil([&] { return pending() == 0; }));
            if (!split) {
                EXPECT_EQ(softDeleted(ulid), c.written);
                EXPECT_EQ(listed(ulid), !c.written);
            } else {
                EXPECT_EQ(server.requests("DELETE", "/splits/" + splitUlid).size() - deletes, c.written ? 1u : 0u);
                // The split's clean rows go once the server has deleted it.
                EXPECT_EQ(stored(ulid).has_value(), !c.written);
            }
            EXPECT_TRUE(waitUntil([&] { return listed(ulid) == !c.written; }));
            // The newer message "Saved" is still up after its round; it is swiped away so the next
            // round starts with no snack.
            if (snacks->showing()) snacks->swipe();
        }
    }
}

TEST_F(LedgerModelTest, ASecondSwipeCommitsTheFirstAndOffersUndoForItselfOnly) {
    add("01HT0000000000000000000001", 100);
    add("01HT0000000000000000000002", 200);
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 2; }));
    model.remove("01HT0000000000000000000001");
    // The second snack takes the place of the first, which thereby closes without Undo, and so the
    // first deletion is written.
    model.remove("01HT0000000000000000000002");
    ASSERT_TRUE(waitUntil([&] { return softDeleted("01HT0000000000000000000001"); }));
    EXPECT_EQ(model.rowCount(), 0);
    // Undo now belongs to the second row alone: one row returns and the first stays deleted.
    snacks->act();
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 1; }));
    EXPECT_TRUE(listed("01HT0000000000000000000002"));
    EXPECT_FALSE(softDeleted("01HT0000000000000000000002"));
}

TEST_F(LedgerModelTest, AFailedSplitDeletionBringsTheRowBackWithItsReason) {
    struct Case {
        Reply reply;
        QString message;
    };
    // No connection, an error with a message, and a validation error. In the last the field's own
    // text is shown rather than the general "Invalid."
    const std::vector<Case> cases{
        {Reply::drop(), "Deleting a split needs a connection."},
        {Reply::json(500, {{"message", "Server error."}}), "Server error."},
        {Reply::json(422, {{"message", "Invalid."}, {"errors", {{"split", {"Already settled."}}}}}), "Already settled."},
    };
    add("01HT0000000000000000000001", 100, std::string("01HS0000000000000000000001"));
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 1; }));
    // One row serves all three rounds, because each failure puts it back in the list.
    for (const Case& c : cases) {
        server.script("DELETE", "/splits/.*", c.reply);
        model.remove("01HT0000000000000000000001");
        EXPECT_EQ(model.rowCount(), 0);
        timeout();
        ASSERT_TRUE(waitUntil([&] { return snacks->text() == c.message; })) << snacks->text().toStdString();
        // The reason comes without an action: the row is already back, so there is nothing to
        // undo.
        EXPECT_EQ(snacks->actionLabel(), "");
        EXPECT_TRUE(waitUntil([&] { return model.rowCount() == 1; }));
        EXPECT_TRUE(stored("01HT0000000000000000000001").has_value());
    }
}

TEST_F(LedgerModelTest, AnAnnouncedDeletionIsWrittenWhenThePaneClosesFirst) {
    add("01HT0000000000000000000001", 100);
    add("01HT0000000000000000000002", 200);
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 2; }));

    // The snack host goes first.
    model.remove("01HT0000000000000000000001");
    // Destroying the host with its snack still up counts as a close other than Undo, so the
    // deletion must be written.
    snacks.reset();
    ASSERT_TRUE(waitUntil([&] { return softDeleted("01HT0000000000000000000001"); }));

    // The scope goes while the snack is still up.
    snacks = std::make_unique<SnackHost>();
    snacks->setTimer(std::make_unique<ManualTimer>(&timeout));
    model.setSnackHost(snacks.get());
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 1; }));
    model.remove("01HT0000000000000000000002");
    // The deletion is still pending here. Its write has to reach the fixture's database although
    // the scope is being disposed.
    scope->dispose();
    EXPECT_TRUE(waitUntil([&] { return softDeleted("01HT0000000000000000000002"); }));
    // Its snack closing later writes nothing twice and touches nothing gone.
    snacks->swipe();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(LedgerModelTest, WideRowsSelectIntoTheDetailPaneNarrowRowsOpenTheForm) {
    add("01HT0000000000000000000001", 100);
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 1; }));
    model.setWide(true);
    model.activate("01HT0000000000000000000001");
    EXPECT_EQ(model.selectedUlid(), "01HT0000000000000000000001");
    // The selection is set at once, but the detail is read afterwards and needs a wait.
    ASSERT_TRUE(waitUntil([&] { return !model.detail().isEmpty(); }));
    EXPECT_EQ(model.detail().value("amount").toString(), "\u2212$1.00");
    EXPECT_TRUE(model.data(model.index(0), LedgerModel::SelectedRole).toBool());

    // Another month hides the row; the pane keeps it.
    model.stepMonth(-1);
    ASSERT_TRUE(waitUntil([&] { return model.empty(); }));
    EXPECT_EQ(model.detail().value("ulid").toString(), "01HT0000000000000000000001");

    // Once deleted, the pane falls back to nothing selected.
    model.stepMonth(1);
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 1; }));
    model.remove("01HT0000000000000000000001");
    timeout();
    EXPECT_TRUE(waitUntil([&] { return model.detail().isEmpty(); }));
    // The selected ulid is kept after the deletion, so an empty `detail()` is what tells that
    // nothing is shown, not an empty selection.
    EXPECT_EQ(model.selectedUlid(), "01HT0000000000000000000001");

    model.setWide(false);
    add("01HT0000000000000000000003", 100);
    // The first row is deleted by now, so the count of one is the new row.
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 1; }));
    model.activate("01HT0000000000000000000003");
    EXPECT_EQ(app.location(), "/tx/01HT0000000000000000000003");
}

}  // namespace
