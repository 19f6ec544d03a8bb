// The lifetime sweep of the budget pane: every repository and screen-model action that
// waits is held at each of its waits while the pane closes or the account signs out
// there; once it resumes it starts nothing more (no database job, no request) and
// nothing crashes. Adding an action is one row.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "budget/core/ulid.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/transaction_form_model.h"
#include "budget/tests/budget_app_support.h"
#include "platform/async/detach.h"
#include "platform/sql/job_hook.h"
#include "testkit/lifetime_sweep.h"
#include "testkit/request_gate.h"
#include "testkit/run_task.h"

namespace {

using namespace budget;
using namespace budgettest;
using namespace std::chrono_literals;
using testkit::runTask;
using testkit::waitUntil;

enum class Ending { closePane, signOut };

template <class T>
QCoro::Task<> discard(QCoro::Task<T> task) {
    co_await std::move(task);
}

// A signed-in pane's scope over the fake budget server, with a folio in use, a spare one,
// a category, a transaction, a local shared group and a split row to act on.
class PaneSubject : public testkit::SweepSubject, public ScopeFixture {
public:
    using Action = std::function<QCoro::Task<>(PaneSubject&)>;

    PaneSubject(Ending ending, Action action) : _ending(ending), _action(std::move(action)) {
        platform::sql::setLocalZone(berlin());
        server.addAccount(person(kBen, "Ben"));
        signIn();
        scope = makeScope();
        folio = runTask(scope->accountRepository().create("Card", "card", "USD", "\U0001F4B3", 0, true));
        spare = runTask(scope->accountRepository().create("Spare", "cash", "USD", "\U0001F4B5", 0, true));
        category = runTask(scope->categoryRepository().create("Food", "expense", "#888888", "\U0001F354"));
        txn = runTask(scope->transactionRepository().create(folio, 500, category, "USD", std::string("Lunch"),
                                                            berlinAt(date::year{2025} / 3 / 14), TxnType::expense));
        splitRow = newUlid();
        runTask(db->upsertTransaction(budgettest::txn(splitRow, folio)));
        group = runTask(scope->sharedRepository().createGroup("split", "Trip"), 30s);
        member = runTask(scope->sharedStore().sharedGroupByUlid(group))->myMemberUlid;
        expense = runTask(scope->sharedRepository().saveExpense(group, expenseInput()));
    }
    ~PaneSubject() override {
        unwatch();
        form.reset();
        app.reset();
        scope.reset();
        platform::sql::setLocalZone(nullptr);
    }

    void watch(testkit::WaitGate& gate) override {
        platform::sql::setJobHook(db->connection(), gate.databaseHook());
        testkit::setRequestGate(server.http(), gate.serverHook());
    }
    void unwatch() override {
        platform::sql::setJobHook(db->connection(), {});
        testkit::setRequestGate(server.http(), {});
    }
    QCoro::Task<> start() override { return _action(*this); }

    // As the pane does: the screens let go of the scope, which is disposed and freed; a
    // sign-out then wipes the database.
    int end() override {
        ended = true;
        if (app) app->setScope(nullptr);
        scope->dispose();
        scope.reset();
        if (_ending == Ending::closePane) return 0;
        platform::async::detach(db->clearAll(), "the sign-out's wipe");
        return 1;
    }

    SharedExpenseInput expenseInput() const {
        SharedExpenseInput input;
        input.amountMinor = 1000;
        input.occurredOn = berlinAt(date::year{2025} / 3 / 14);
        input.paidBy = member;
        input.members = {member};
        return input;
    }

    SplitRequest splitRequest() const {
        SplitRequest r;
        r.amountMinor = 1250;
        r.occurredOn = berlinAt(date::year{2025} / 3 / 14);
        r.mode = "equal";
        r.parts = {{"me", std::nullopt}, {"01HP0000000000000000000001", std::nullopt}};
        r.friends = {"01HP0000000000000000000001"};
        return r;
    }

    // The transaction form on this pane, ready to save.
    TransactionFormModel& openForm(const std::string& ulid = {}) {
        app = std::make_unique<BudgetAppModel>();
        app->setScope(scope.get());
        form = std::make_unique<TransactionFormModel>();
        form->setApp(app.get());
        form->setUlid(QString::fromStdString(ulid));
        form->start();
        EXPECT_TRUE(waitUntil([&] { return form->ready() && !scope->accounts().get().empty(); }));
        form->setAmountText("12.50");
        form->pickFolio(QString::fromStdString(folio));
        form->pickCategory(QString::fromStdString(category));
        return *form;
    }

    // The form's save runs detached: it has ended once the form saved or failed, or, once
    // the pane closed, when two database round trips found nothing more queued behind it.
    QCoro::Task<> saveForm() {
        form->save();
        while (form->saving() && !ended) co_await QCoro::sleepFor(5ms);
        if (!ended) co_return;
        for (int i = 0; i < 2; ++i) {
            QCoro::Task<int> round = db->connection().read([](SQLite::Database&) { return 0; });
            co_await round;
        }
    }

    std::unique_ptr<Scope> scope;
    std::unique_ptr<BudgetAppModel> app;
    std::unique_ptr<TransactionFormModel> form;
    std::string folio, spare, category, txn, splitRow, group, member, expense;
    bool ended = false;

private:
    Ending _ending;
    Action _action;
};

struct Row {
    const char* name;
    PaneSubject::Action action;
    // Runs before the action is started (outside the count): opens a form.
    std::function<void(PaneSubject&)> prepare = {};
};

void sweep(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        for (const Ending ending : {Ending::closePane, Ending::signOut}) {
            const std::string name =
                std::string(row.name) + (ending == Ending::closePane ? ", pane closed" : ", signed out");
            testkit::sweepAction(name, [&row, ending]() -> std::unique_ptr<testkit::SweepSubject> {
                auto subject = std::make_unique<PaneSubject>(ending, row.action);
                if (row.prepare) row.prepare(*subject);
                return subject;
            });
        }
    }
}

TEST(LifetimeSweep, BudgetFolioAndCategoryRepositories) {
    sweep({
        {"folio create",
         [](PaneSubject& s) {
             return discard(s.scope->accountRepository().create("Cash", "cash", "USD", "\U0001F4B5", 0, true));
         }},
        {"folio update", [](PaneSubject& s) { return s.scope->accountRepository().update(s.folio, "Card 2", "x", 100); }},
        {"folio tracked", [](PaneSubject& s) { return s.scope->accountRepository().setTracked(s.folio, false); }},
        {"folio delete", [](PaneSubject& s) { return s.scope->accountRepository().softDelete(s.spare); }},
        {"folio use count", [](PaneSubject& s) { return discard(s.scope->accountRepository().transactionCount(s.folio)); }},
        {"category create",
         [](PaneSubject& s) { return discard(s.scope->categoryRepository().create("Rent", "expense", "#111111", "x")); }},
        {"category update",
         [](PaneSubject& s) { return s.scope->categoryRepository().update(s.category, "Meals", "expense", "#222222", "y"); }},
        {"category delete", [](PaneSubject& s) { return s.scope->categoryRepository().softDelete(s.category); }},
        {"category archive", [](PaneSubject& s) { return s.scope->categoryRepository().setArchived(s.category, true); }},
    });
}

TEST(LifetimeSweep, BudgetTransactionRepository) {
    const DateTime day = berlinAt(date::year{2025} / 3 / 15);
    sweep({
        {"transaction check",
         [](PaneSubject& s) {
             return s.scope->transactionRepository().checkCreate(s.folio, 100, s.category, TxnType::expense);
         }},
        {"transaction create",
         [day](PaneSubject& s) {
             return discard(s.scope->transactionRepository().create(s.folio, 700, s.category, "USD", std::nullopt, day,
                                                                    TxnType::expense, std::nullopt,
                                                                    {SubItemInput{std::nullopt, "Soup", 300}}));
         }},
        {"transaction update",
         [day](PaneSubject& s) {
             return s.scope->transactionRepository().update(s.txn, s.folio, 900, s.category, std::nullopt,
                                                            std::string("Dinner"), day, TxnType::expense);
         }},
        {"transaction attach image",
         [](PaneSubject& s) { return s.scope->transactionRepository().attachImage(s.txn, "/tmp/receipt.jpg"); }},
        {"transaction remove image", [](PaneSubject& s) { return s.scope->transactionRepository().removeImage(s.txn); }},
        {"transaction delete", [](PaneSubject& s) { return s.scope->transactionRepository().softDelete(s.txn); }},
        {"transaction find", [](PaneSubject& s) { return discard(s.scope->transactionRepository().find(s.txn)); }},
        {"transaction items", [](PaneSubject& s) { return discard(s.scope->transactionRepository().items(s.txn)); }},
    });
}

TEST(LifetimeSweep, BudgetSplitAndSharedRepositories) {
    sweep({
        {"split save replacing a row",
         [](PaneSubject& s) {
             return discard(s.scope->splitRepository().save(s.splitRequest(), s.splitRow));
         }},
        {"split delete", [](PaneSubject& s) { return s.scope->splitRepository().remove("01HS0000000000000000000001"); }},
        {"shared expense save",
         [](PaneSubject& s) {
             return discard(s.scope->sharedRepository().saveExpense(s.group, s.expenseInput()));
         }},
        {"shared expense delete", [](PaneSubject& s) { return s.scope->sharedRepository().deleteExpense(s.expense); }},
        {"shared group create",
         [](PaneSubject& s) { return discard(s.scope->sharedRepository().createGroup("split", "Flat")); }},
        {"shared group rename",
         [](PaneSubject& s) { return s.scope->sharedRepository().updateGroup(s.group, std::string("Trip 2")); }},
        {"shared group delete", [](PaneSubject& s) { return s.scope->sharedRepository().deleteGroup(s.group); }},
    });
}

TEST(LifetimeSweep, BudgetTransactionForm) {
    sweep({
        {"transaction form: save a new expense", [](PaneSubject& s) { return s.saveForm(); },
         [](PaneSubject& s) { s.openForm(); }},
        {"transaction form: save an edit", [](PaneSubject& s) { return s.saveForm(); },
         [](PaneSubject& s) { s.openForm(s.txn); }},
    });
}

}  // namespace
