// The lifetime sweep of the budget pane: every repository and screen-model action that
// waits is held at each of its waits while the pane closes or the account signs out
// there, and every screen's action also while the pane closes and opens again (a new
// scope behind the same screens); once it resumes it starts nothing more (no database
// job, no request) and nothing crashes. Adding an action is one row.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "budget/core/ulid.h"
#include "budget/features/shared/split_choice.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/categories_model.h"
#include "budget/qml/folios_model.h"
#include "budget/qml/friend_detail_model.h"
#include "budget/qml/friend_sheets_model.h"
#include "budget/qml/group_detail_model.h"
#include "budget/qml/group_form_model.h"
#include "budget/qml/members_model.h"
#include "budget/qml/settle_up_sheet_model.h"
#include "budget/qml/shared_expense_form_model.h"
#include "budget/qml/ledger_state.h"
#include "budget/qml/sheet_host.h"
#include "budget/qml/snack_host.h"
#include "budget/qml/transaction_form_model.h"
#include "kit/qml/kit_request.h"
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

// How a held action is cut off. `PaneSubject::end()` carries the ending out: closing disposes and
// frees the scope, signing out also wipes the database, and reopening puts a new scope behind the
// same screens while the old one stays in memory. `sweep()` picks the endings for each row.
enum class Ending { closePane, signOut, reopenPane };

// Ben's place in the trip once he has joined.
constexpr char kBenMember[] = "01HMBEN0000000000000000001";

// Drops a task's result so that it fits `PaneSubject::Action`, which returns a plain `Task<>`. The
// task is taken by value, so this coroutine's frame owns it until it has finished.
template <class T>
QCoro::Task<> discard(QCoro::Task<T> task) {
    co_await std::move(task);
}

// A signed-in pane's scope over the fake budget server, with a folio in use, a spare one,
// a category, a transaction, a local shared group and a split row to act on.
class PaneSubject : public testkit::SweepSubject, public ScopeFixture {
public:
    using Action = std::function<QCoro::Task<>(PaneSubject&)>;

    // Builds everything an action may touch before a gate is watching, so none of these waits
    // belong to the action. The steps depend on one another: signing in comes before the scope,
    // the folio and category before the transaction that names them, and the group before its
    // member and expense.
    PaneSubject(Ending ending, Action action) : _ending(ending), _action(std::move(action)) {
        // The zone is set for the whole process, not for this object, so the destructor has to put
        // it back to null.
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
        // Written straight to the database, past the repository. The `budgettest::` prefix is
        // needed because the member string `txn` hides the function of that name here.
        runTask(db->upsertTransaction(budgettest::txn(splitRow, folio)));
        group = runTask(scope->sharedRepository().createGroup("split", "Trip"), 30s);
        // `createGroup` returns only the group's ulid, so my own member id is read back from the
        // store. `expenseInput()` uses it as payer and as the only member, so this line must come
        // before `saveExpense`.
        member = runTask(scope->sharedStore().sharedGroupByUlid(group))->myMemberUlid;
        expense = runTask(scope->sharedRepository().saveExpense(group, expenseInput()));
    }
    // The hooks come off first, so teardown no longer runs through a gate. Then the models and the
    // form go before the app they were given, and the app before the scope it points to.
    ~PaneSubject() override {
        unwatch();
        models.clear();
        form.reset();
        snacks.reset();
        app.reset();
        scope.reset();
        retired.reset();
        platform::sql::setLocalZone(nullptr);
    }

    // From here on, database jobs and server requests pass through the gate, which can hold one of
    // them. Whatever a prepare step needs must therefore be finished before this call.
    void watch(testkit::WaitGate& gate) override {
        platform::sql::setJobHook(db->connection(), gate.databaseHook());
        testkit::setRequestGate(server.http(), gate.serverHook());
    }
    // Queues a read whose only work is to call `reached`, so the sweep learns when the connection
    // has got that far. The dummy 0 is thrown away by `discard()`, and `detach()` lets the read
    // run with no caller waiting for it.
    void queueMark(std::function<void()> reached) override {
        platform::async::detach(discard(db->connection().read(
                                    [](SQLite::Database&, const std::function<void()>& mark) {
                                        mark();
                                        return 0;
                                    },
                                    std::move(reached))),
                                "the sweep's mark");
    }
    // Empty hooks take the gate out again. The destructor calls this too, so it has to work when
    // no gate was ever set or when it has already run.
    void unwatch() override {
        platform::sql::setJobHook(db->connection(), {});
        testkit::setRequestGate(server.http(), {});
    }
    // The action is only called here, so it sees the scope and the screens as `prepare` and
    // `settle()` left them. A subject built with an empty action must not be started: calling an
    // empty std::function throws.
    QCoro::Task<> start() override { return _action(*this); }

    // As the pane does: the screens let go of the scope, which is disposed and freed; a
    // sign-out then wipes the database. Opened again, the same screens get a new scope:
    // what the action began on is still gone.
    int end() override {
        // Set before anything is taken apart. The loops in `until()`, `saveForm()` and
        // `confirmSheet()` test it first, so a condition that reads the scope is not run once the
        // scope has gone.
        ended = true;
        // Rows that only call repositories, and the ledger rows, never make an app, hence the
        // check. Where there is one, it lets go of the scope before the scope is disposed.
        if (app) app->setScope(nullptr);
        scope->dispose();
        // Opened again, the old scope is kept (disposed) rather than freed, so an action
        // that still reaches it shows as the changes it makes, not as undefined behaviour.
        if (_ending == Ending::reopenPane) retired = std::move(scope);
        // Frees the scope for a closed pane or a sign-out. For a reopened pane the pointer was
        // moved into `retired` just above, so this does nothing.
        scope.reset();
        if (_ending == Ending::reopenPane) {
            // The new scope works on the same database and server, so a late write by the old
            // action would land where the sweep can see it.
            scope = makeScope();
            if (app) app->setScope(scope.get());
            // Signed in, as a pane opens: anything the old action does on it is seen.
            runTask(scope->auth().restore());
        }
        // The result tells how many jobs this call leaves queued: none for a closed or reopened
        // pane, one for a sign-out, which is the wipe below.
        if (_ending != Ending::signOut) return 0;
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

    // 12.50 shared equally between "me" and one friend. The friend's id has to be the same in
    // `parts` and in `friends`, and no part carries a value of its own.
    SplitRequest splitRequest() const {
        SplitRequest r;
        r.amountMinor = 1250;
        r.occurredOn = berlinAt(date::year{2025} / 3 / 14);
        r.mode = "equal";
        r.parts = {{"me", std::nullopt}, {"01HP0000000000000000000001", std::nullopt}};
        r.friends = {"01HP0000000000000000000001"};
        return r;
    }

    // The pane's screens, as the pane shows them.
    BudgetAppModel& screens() {
        // Made on first use, so a row that never asks for screens has no app. The scope is handed
        // over only here; after that, `end()` is what changes it.
        if (!app) {
            app = std::make_unique<BudgetAppModel>();
            app->setScope(scope.get());
        }
        return *app;
    }

    // Takes ownership of a model made with `new` and returns it for setup. Models stay alive
    // through `end()`, as screens outlive the scope in the pane, and are freed by the destructor.
    template <class M>
    M* keep(M* model) {
        models.emplace_back(model);
        return model;
    }

    // Ben as a friend, for a split with him.
    std::optional<SplitChoice> splitWithBen() {
        runTask(scope->sharedRepository().addFriend("ben@example.com"), 30s);
        // The friend's arrival in the live list is awaited separately, because the callers read
        // that list and not the call's result.
        EXPECT_TRUE(waitUntil([&] { return !scope->friends().get().empty(); }));
        // EXPECT_TRUE does not leave the function, so the list is tested again before `front()` is
        // read. Without a friend the caller gets nullopt.
        if (scope->friends().get().empty()) return std::nullopt;
        return buildSplitChoice({scope->friends().get().front().ulid()}, scope->friends().get(),
                                scope->sharedGroups().get(), {});
    }

    // Ben as an active member of the trip, on the server and then in the store through the
    // group's own refresh (an invitation alone makes no member until it is accepted).
    void benJoinsTheTrip() {
        // Ben is added to a copy of the server's state, which is then loaded back. The app has no
        // part in that, so its store learns of him only through the refresh further down.
        auto state = server.saveState();
        for (auto& saved : state["groups"]) {
            // Letter case is ignored, so the group is found even if the server spells its ulid
            // differently from the app.
            if (QString::fromStdString(saved["row"].value("ulid", "")).compare(QString::fromStdString(group),
                                                                               Qt::CaseInsensitive) == 0) {
                saved["members"].push_back({{"ulid", kBenMember}, {"user", kBen}, {"role", "member"}, {"status", "active"}});
            }
        }
        server.loadState(state);
        runTask(scope->sharedRepository().refreshGroup(group), 30s);
        EXPECT_TRUE(waitUntil([&] {
            const auto bundle = scope->sharedGroup(group).get();
            return bundle && bundle->member(kBenMember) && bundle->member(kBenMember)->status == "active";
        })) << "Ben never became a member of the trip";
    }

    // The lists that opening the screens woke are read before the action starts, so its
    // waits are its own and the same every run.
    void settle() {
        // Results delivered by one round can wake further reads, so a single round trip is not
        // enough. Each pass waits behind the jobs already queued and then handles the events they
        // caused.
        for (int i = 0; i < 3; ++i) {
            runTask(db->connection().read([](SQLite::Database&) { return 0; }));
            testkit::drainEvents();
        }
    }

    // A screen action runs detached: it has ended once `finished` holds, or, once the pane
    // closed, when two database round trips found nothing more queued behind it.
    QCoro::Task<> until(std::function<bool()> finished) {
        while (!ended && !finished()) co_await QCoro::sleepFor(5ms);
        // An action that finished while the pane was open adds no reads of its own, so an
        // uninterrupted run shows only the action's waits.
        if (!ended) co_return;
        // The first round trip lets a job that was already queued finish and its continuation run;
        // the second waits behind whatever that continuation queued.
        for (int i = 0; i < 2; ++i) {
            // The task gets a name before it is awaited, which keeps the lambda temporary out of
            // the co_await expression.
            QCoro::Task<int> round = db->connection().read([](SQLite::Database&) { return 0; });
            co_await round;
        }
    }

    // Answers the sheet the action asks with, yes.
    QCoro::Task<> confirmSheet() {
        while (!ended && !screens().sheets()->top()) co_await QCoro::sleepFor(5ms);
        // The loop also ends when the pane closes with no sheet open, so `top()` is asked again
        // and may be null.
        if (kit::SheetRequest* asked = screens().sheets()->top()) asked->finish(true);
    }

    // The transaction form on this pane, ready to save.
    TransactionFormModel& openForm(const std::string& ulid = {}) {
        // Called for its effect: it makes `app`, which `setApp()` needs below.
        screens();
        form = std::make_unique<TransactionFormModel>();
        // The flag is what tells a save or delete that went through from one that failed, since
        // the form stops saving in both cases.
        QObject::connect(form.get(), &TransactionFormModel::closed, [this](bool) { formClosed = true; });
        form->setApp(app.get());
        form->setUlid(QString::fromStdString(ulid));
        form->start();
        // The fields are filled in only after the form is ready and the folios are listed, so that
        // loading an existing row does not overwrite them and the picked folio is known.
        EXPECT_TRUE(waitUntil([&] { return form->ready() && !scope->accounts().get().empty(); }));
        form->setAmountText("12.50");
        form->pickFolio(QString::fromStdString(folio));
        form->pickCategory(QString::fromStdString(category));
        return *form;
    }

    // The form's save runs detached: it has ended once the form saved or failed, or, once
    // the pane closed, when two database round trips found nothing more queued behind it.
    QCoro::Task<> saveForm() {
        // `save()` returns before the work is done, so the loop polls `saving()` every 5 ms.
        // Whether it succeeded is left to the caller, as in `saveSplitInForm()`.
        form->save();
        while (form->saving() && !ended) co_await QCoro::sleepFor(5ms);
        if (!ended) co_return;
        for (int i = 0; i < 2; ++i) {
            QCoro::Task<int> round = db->connection().read([](SQLite::Database&) { return 0; });
            co_await round;
        }
    }

    // Replaced when the pane reopens, so a condition reads it through the subject each time
    // instead of keeping a pointer to it.
    std::unique_ptr<Scope> scope;
    // The scope a closed pane had, once the pane opened again.
    std::unique_ptr<Scope> retired;
    std::unique_ptr<BudgetAppModel> app;
    // Null until a row's prepare step makes it; `snackShown()` allows for that.
    std::unique_ptr<SnackHost> snacks;
    std::unique_ptr<TransactionFormModel> form;
    std::vector<std::unique_ptr<QObject>> models;
    // Points at an object owned by `models`. Actions cast it back with an unchecked static_cast,
    // so the type an action names must be the one its own prepare step stored here.
    QObject* model = nullptr;
    // The row a ledger action deletes, read from the repository in the prepare step.
    std::optional<TransactionRow> row;
    std::string folio, spare, category, txn, splitRow, group, member, expense;
    // What a row acts on (a member, a payment).
    std::string subject;
    // Set by `end()` and never cleared. It stays true after a reopening as well: it means the
    // scope the action began on is gone, not that no pane is open.
    bool ended = false;
    bool formClosed = false;

private:
    Ending _ending;
    Action _action;
};

// One action to sweep. Giving a `prepare` also adds an ending: such a row is run with the pane
// closed and opened again, too.
struct Row {
    const char* name;
    PaneSubject::Action action;
    // Runs before the action is started (outside the count): opens a form.
    std::function<void(PaneSubject&)> prepare = {};
};

// The screens' actions, each until it has ended.
QCoro::Task<> deleteInForm(PaneSubject* s) {
    // This only asks. The delete starts once `confirmSheet()` has answered the sheet.
    s->form->confirmDelete();
    co_await s->confirmSheet();
    // An idle form is not proof of an end, because `saving()` is also false before the delete has
    // begun. So the form must have closed, or be idle with an error to show.
    std::function<bool()> ended = [s] { return s->formClosed || (!s->form->saving() && !s->form->error().isEmpty()); };
    co_await s->until(std::move(ended));
    // Only an uninterrupted run must succeed; one cut off by the pane's ending has no fixed
    // outcome.
    if (!s->ended) EXPECT_TRUE(s->formClosed) << "the delete failed: " << s->form->error().toStdString();
}

// A split save that nothing ends closes the form as saved.
QCoro::Task<> saveSplitInForm(PaneSubject* s) {
    co_await s->saveForm();
    if (!s->ended) EXPECT_TRUE(s->formClosed) << "the split was not saved: " << s->form->error().toStdString();
}

// The deletion runs in two steps: `remove()` puts the ulid among the pending ones and shows the
// snack, and the closing snack lets the deletion be written. The action is over when the ulid has
// left the pending set.
QCoro::Task<> deleteInLedger(PaneSubject* s) {
    Scope* scope = s->scope.get();
    // A copy of the ulid, so the condition below does not depend on what `row` holds later.
    const std::string ulid = s->row->ulid;
    LedgerState::of(*scope).remove(*s->row, s->snacks.get());
    // The snack goes without Undo: the deletion is written.
    s->snacks->swipe();
    // Named: GCC 12 destroys a lambda temporary in a co_await expression twice.
    std::function<bool()> written = [s, ulid] { return LedgerState::of(*s->scope).pending()->count(ulid) == 0; };
    // The condition reads `s->scope`, which is null after some endings. `until()` tests `ended`
    // first, so the condition is not called then.
    co_await s->until(std::move(written));
}

// Fits any editor with `save()` and `saving()`. Idle means the save has ended, well or badly;
// these rows do not check which.
template <class Editor>
QCoro::Task<> saveIn(PaneSubject* s) {
    auto* editor = static_cast<Editor*>(s->model);
    editor->save();
    std::function<bool()> saved = [editor] { return !editor->saving(); };
    co_await s->until(std::move(saved));
}

// The folio form on the card, renamed.
FolioEditorModel* openFolio(PaneSubject& s) {
    auto* m = s.keep(new FolioEditorModel);
    m->setApp(&s.screens());
    // The ulid is set again on every try, because the model can leave it empty until the folios
    // have been loaded.
    EXPECT_TRUE(waitUntil([&] {
        m->setUlid(QString::fromStdString(s.folio));
        return !m->ulid().isEmpty();
    }));
    // Changed after the folio is in the form, so the save has a new name to store.
    m->setName("Card 2");
    s.model = m;
    return m;
}

// Tells whether the category's archived flag is the one asked for. A category missing from the
// list counts as archived: a wait for `true` ends whether the list flags the row or drops it,
// while a wait for `false` goes on until the row is really there.
bool hasCategory(PaneSubject* s, const std::string& ulid, bool archived) {
    for (const CategoryRow& row : s->scope->categories().get()) {
        if (row.ulid == ulid) return row.archived == archived;
    }
    return archived;
}

// The QML engine the screens' confirmation sheets are made in (they are never shown). One
// sweep's rows share it; it goes with the sweep, while the application still runs.
std::unique_ptr<QQmlEngine>& sheetEngineSlot() {
    static std::unique_ptr<QQmlEngine> engine;
    return engine;
}

// Made on first use and again after a sweep has reset the slot, so sweeps that ask no question
// through `inPane()` never pay for an engine.
QQmlEngine& sheetEngine() {
    auto& engine = sheetEngineSlot();
    if (!engine) {
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
    }
    return *engine;
}

// The text is added to the row's name, so a failure tells which ending caused it. The return after
// the switch covers only a value outside the enum.
const char* endingName(Ending ending) {
    switch (ending) {
        case Ending::closePane: return ", pane closed";
        case Ending::signOut: return ", signed out";
        case Ending::reopenPane: return ", pane closed and opened again";
    }
    return "";
}

// Runs every row once per ending. The sweep is given a factory instead of a subject, so each run
// can start from a new pane with the same data in it.
void sweep(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        // A screen outlives the pane's scope; a repository call lives only on its own.
        std::vector<Ending> endings{Ending::closePane, Ending::signOut};
        if (row.prepare) endings.push_back(Ending::reopenPane);
        for (const Ending ending : endings) {
            const std::string name = std::string(row.name) + endingName(ending);
            testkit::sweepAction(name, [&row, ending]() -> std::unique_ptr<testkit::SweepSubject> {
                auto subject = std::make_unique<PaneSubject>(ending, row.action);
                // The order counts: `prepare` opens the screens, and `settle()` then waits out the
                // reads they woke, so those are not mistaken for the action's own.
                if (row.prepare) row.prepare(*subject);
                subject->settle();
                return subject;
            });
        }
    }
    // Comes after the last subject has been destroyed, because models set up by `inPane()` refer
    // to this engine's root context.
    sheetEngineSlot().reset();
}

// These rows have no prepare step, so each runs with two endings: nine rows make eighteen sweeps.
// Calls that return a value are wrapped in `discard()`, the others are returned as they are.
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
    // One day after the transaction the constructor made, so the update row moves the date as well
    // as the amount and the note.
    const DateTime day = berlinAt(date::year{2025} / 3 / 15);
    sweep({
        {"transaction check",
         [](PaneSubject& s) {
             return s.scope->transactionRepository().checkCreate(s.folio, 100, s.category, TxnType::expense);
         }},
        {"transaction create",
         [day](PaneSubject& s) {
             // Carries one item of 3.00 within the 7.00 expense, so the item's write is part of
             // the held action too.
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

// Repository calls made straight on the scope, as in the two tests above. The split delete names
// an id that the constructor does not create, whereas the shared expense delete acts on the one it
// saved.
TEST(LifetimeSweep, BudgetSplitAndSharedRepositories) {
    sweep({
        {"split save replacing a row",
         [](PaneSubject& s) {
             // The second argument is the plain transaction the constructor wrote, which this
             // split is to replace.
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

// With a prepare step, each row runs with all three endings. An empty ulid opens the form for a
// new expense, and `s.txn` opens it on the stored one.
TEST(LifetimeSweep, BudgetTransactionForm) {
    sweep({
        {"transaction form: save a new expense", [](PaneSubject& s) { return s.saveForm(); },
         [](PaneSubject& s) { s.openForm(); }},
        {"transaction form: save an edit", [](PaneSubject& s) { return s.saveForm(); },
         [](PaneSubject& s) { s.openForm(s.txn); }},
    });
}

TEST(LifetimeSweep, BudgetTransactionFormSplitAndDelete) {
    sweep({
        {"transaction form: save a new split", [](PaneSubject& s) { return saveSplitInForm(&s); },
         [](PaneSubject& s) {
             s.connection->set(true);
             s.openForm();
             // Set after `openForm()`, which makes the form. The check that follows catches a
             // missing friend, since `splitWithBen()` then gives nullopt and the form would save
             // an ordinary expense.
             s.form->setSplit(s.splitWithBen());
             EXPECT_TRUE(s.form->hasSplit());
         }},
        {"transaction form: delete after its question", [](PaneSubject& s) { return deleteInForm(&s); },
         [](PaneSubject& s) { s.openForm(s.txn); }},
    });
}

// These rows make no app: the ledger's state is reached through the scope, and the snack host
// stands alone. This is the case in which `end()` finds `app` null in spite of a prepare step.
TEST(LifetimeSweep, BudgetLedgerDeleteOnceTheUndoSnackCloses) {
    sweep({
        {"ledger: delete a row",
         [](PaneSubject& s) { return deleteInLedger(&s); },
         [](PaneSubject& s) {
             s.snacks = std::make_unique<SnackHost>();
             s.row = runTask(s.scope->transactionRepository().find(s.txn));
         }},
        {"ledger: delete a split's row",
         [](PaneSubject& s) { return deleteInLedger(&s); },
         [](PaneSubject& s) {
             s.snacks = std::make_unique<SnackHost>();
             s.row = runTask(s.scope->transactionRepository().find(s.splitRow));
             // Only the copy held in `row` is marked as part of a split; the stored row stays as
             // it was. `remove()` goes by the copy it is given.
             s.row->splitUlid = "01HS0000000000000000000002";
         }},
    });
}

// The editors are done when they stop saving. The list screens have no such state here, so their
// rows wait for the scope's live lists to show the change, or for the model's signal.
TEST(LifetimeSweep, BudgetFolioAndCategoryScreens) {
    sweep({
        {"folio form: create", [](PaneSubject& s) { return saveIn<FolioEditorModel>(&s); },
         [](PaneSubject& s) {
             auto* m = s.keep(new FolioEditorModel);
             m->setApp(&s.screens());
             m->setName("Savings");
             s.model = m;
         }},
        {"folio form: rename", [](PaneSubject& s) { return saveIn<FolioEditorModel>(&s); },
         [](PaneSubject& s) { openFolio(s); }},
        {"folio form: rename and stop tracking", [](PaneSubject& s) { return saveIn<FolioEditorModel>(&s); },
         [](PaneSubject& s) { openFolio(s)->setTracked(false); }},
        {"folios: delete",
         [](PaneSubject& s) {
             static_cast<FoliosModel*>(s.model)->remove(QString::fromStdString(s.spare));
             // `until()` takes its condition by value, so it lives in the coroutine's frame after
             // this lambda has returned. The captured reference is to the subject, which outlives
             // the action.
             return s.until([&s] {
                 for (const AccountRow& row : s.scope->accounts().get()) {
                     if (row.ulid == s.spare) return false;
                 }
                 return true;
             });
         },
         [](PaneSubject& s) {
             auto* m = s.keep(new FoliosModel);
             m->setApp(&s.screens());
             // The spare folio has to be listed before the action starts. With a list still empty,
             // the action's test for its absence would hold at once and nothing would be waited
             // for.
             EXPECT_TRUE(waitUntil([&] {
                 for (const AccountRow& row : s.scope->accounts().get()) {
                     if (row.ulid == s.spare) return true;
                 }
                 return false;
             }));
             s.model = m;
         }},
        {"folios: count a folio's rows for its actions",
         [](PaneSubject& s) {
             auto* m = static_cast<FoliosModel*>(s.model);
             // Shared with the connected slot, because this lambda has returned long before the
             // model answers the tap.
             auto asked = std::make_shared<bool>(false);
             QObject::connect(m, &FoliosModel::actions, [asked](const QVariantMap&) { *asked = true; });
             m->tap(QString::fromStdString(s.folio));
             return s.until([asked] { return *asked; });
         },
         [](PaneSubject& s) {
             auto* m = s.keep(new FoliosModel);
             m->setApp(&s.screens());
             EXPECT_TRUE(waitUntil([&] { return !s.scope->accounts().get().empty(); }));
             s.model = m;
         }},
        {"category form: create", [](PaneSubject& s) { return saveIn<CategoryEditorModel>(&s); },
         [](PaneSubject& s) {
             auto* m = s.keep(new CategoryEditorModel);
             m->setApp(&s.screens());
             m->setName("Rent");
             s.model = m;
         }},
        {"category form: edit", [](PaneSubject& s) { return saveIn<CategoryEditorModel>(&s); },
         [](PaneSubject& s) {
             auto* m = s.keep(new CategoryEditorModel);
             m->setApp(&s.screens());
             // Gives the form the category's present values by hand; the new name set afterwards
             // is what there is to save.
             m->setExisting({{"ulid", QString::fromStdString(s.category)},
                             {"name", "Food"},
                             {"kind", "expense"},
                             {"color", "#888888"},
                             {"icon", "x"}});
             m->setName("Meals");
             s.model = m;
         }},
        {"categories: archive",
         [](PaneSubject& s) {
             static_cast<CategoriesModel*>(s.model)->act("archive", QString::fromStdString(s.category));
             return s.until([&s] { return hasCategory(&s, s.category, true); });
         },
         [](PaneSubject& s) {
             auto* m = s.keep(new CategoriesModel);
             m->setApp(&s.screens());
             // Asks for the category as an active one. Asking for `true` would already hold for an
             // empty list and prove nothing about loading.
             EXPECT_TRUE(waitUntil([&] { return hasCategory(&s, s.category, false); }));
             s.model = m;
         }},
        {"categories: delete",
         [](PaneSubject& s) {
             static_cast<CategoriesModel*>(s.model)->act("delete", QString::fromStdString(s.category));
             // The row itself must leave the list here. `hasCategory()` with `true` would not do,
             // as a row that was merely archived would satisfy it.
             return s.until([&s] {
                 for (const CategoryRow& row : s.scope->categories().get()) {
                     if (row.ulid == s.category) return false;
                 }
                 return true;
             });
         },
         [](PaneSubject& s) {
             auto* m = s.keep(new CategoriesModel);
             m->setApp(&s.screens());
             EXPECT_TRUE(waitUntil([&] { return hasCategory(&s, s.category, false); }));
             s.model = m;
         }},
    });
}

// A shared screen opened on the trip, once it shows it.
template <class Screen>
Screen* openOnTrip(PaneSubject& s) {
    s.connection->set(true);
    auto* m = s.keep(new Screen);
    m->setApp(&s.screens());
    // A host that an earlier step made is kept, so a screen and the checks on its snacks use the
    // same one.
    if (!s.snacks) s.snacks = std::make_unique<SnackHost>();
    // `if constexpr` drops the call at compile time for the expense form, which therefore need not
    // have a `setSnackHost()`.
    if constexpr (!std::is_same_v<Screen, SharedExpenseFormModel>) m->setSnackHost(s.snacks.get());
    m->setGroupUlid(QString::fromStdString(s.group));
    m->start();
    // The group is set before `start()`, and waiting for "ready" keeps the loading out of the
    // action's waits. If it never comes, the status it stopped at is printed.
    EXPECT_TRUE(waitUntil([m] { return m->status() == QLatin1String("ready"); })) << m->status().toStdString();
    s.model = m;
    return m;
}

// Starts `act` on the open screen and waits until it has stopped saving. That alone does not tell
// success from failure, so the `closed` signal is recorded, and an uninterrupted run must have
// sent it.
template <class Screen>
QCoro::Task<> runUntilIdle(PaneSubject* s, std::function<void(Screen*)> act) {
    auto* m = static_cast<Screen*>(s->model);
    auto closed = std::make_shared<bool>(false);
    // Connected before `act` runs, so a screen that closes straight away is not missed.
    QObject::connect(m, &Screen::closed, [closed] { *closed = true; });
    act(m);
    std::function<bool()> idle = [m] { return !m->saving(); };
    co_await s->until(std::move(idle));
    if (!s->ended) EXPECT_TRUE(*closed) << "the save did not go through";
}

// Waits until the model is no longer busy, whether or not the invitation went through; no result
// is checked.
QCoro::Task<> inviteBen(PaneSubject* s) {
    auto* m = static_cast<MembersModel*>(s->model);
    m->setInviteText("ben@example.com");
    m->invite();
    std::function<bool()> idle = [m] { return !m->busy(); };
    co_await s->until(std::move(idle));
}

TEST(LifetimeSweep, BudgetSharedScreens) {
    sweep({
        {"shared expense form: save",
         [](PaneSubject& s) {
             return runUntilIdle<SharedExpenseFormModel>(&s, [](SharedExpenseFormModel* m) {
                 m->setAmountText("10");
                 m->save();
             });
         },
         [](PaneSubject& s) { openOnTrip<SharedExpenseFormModel>(s); }},
        {"group form: rename",
         [](PaneSubject& s) {
             return runUntilIdle<GroupFormModel>(&s, [](GroupFormModel* m) {
                 m->setName("Trip 2");
                 m->save();
             });
         },
         [](PaneSubject& s) { openOnTrip<GroupFormModel>(s); }},
        {"members: invite", [](PaneSubject& s) { return inviteBen(&s); },
         [](PaneSubject& s) { openOnTrip<MembersModel>(s); }},
    });
}

// A screen model as it sits in the pane: its questions open in the pane's sheets.
template <class M>
M* inPane(PaneSubject& s, M* m) {
    // A model made in C++ has no QML context. It is given one here, together with the `budgetApp`
    // property that leads to the pane's sheets, so a screen that asks a question needs this before
    // its action starts.
    QQmlEngine::setContextForObject(m, sheetEngine().rootContext());
    m->setProperty("budgetApp", QVariant::fromValue<QObject*>(&s.screens()));
    return m;
}

// Answers the screen's question yes. A question that never comes fails the row instead of
// waiting for ever.
QCoro::Task<> answerYes(PaneSubject* s) {
    // 4000 tries of 5 ms make a limit of about 20 seconds. The pane closing ends the wait early,
    // and that is not a failure.
    for (int i = 0; i < 4000 && !s->ended && !s->screens().sheets()->top(); ++i) co_await QCoro::sleepFor(5ms);
    if (kit::SheetRequest* asked = s->screens().sheets()->top()) {
        asked->finish(true);
    } else if (!s->ended) {
        ADD_FAILURE() << "the action asked nothing";
    }
}

// A snack said something: the action ended with a message.
bool snackShown(PaneSubject* s) { return s->snacks && !s->snacks->text().isEmpty(); }

// Ends when the form closes or shows an error. The flag is shared with the slot, and the signal is
// connected before the question is asked, so an early close is still seen.
QCoro::Task<> deleteSharedExpense(PaneSubject* s) {
    auto* m = static_cast<SharedExpenseFormModel*>(s->model);
    auto closed = std::make_shared<bool>(false);
    QObject::connect(m, &SharedExpenseFormModel::closed, [closed](bool) { *closed = true; });
    m->confirmDelete();
    co_await answerYes(s);
    std::function<bool()> ended = [m, closed] { return *closed || !m->error().isEmpty(); };
    co_await s->until(std::move(ended));
    if (!s->ended) EXPECT_TRUE(*closed) << m->error().toStdString();
}

QCoro::Task<> removePayment(PaneSubject* s) {
    auto* m = static_cast<GroupDetailModel*>(s->model);
    auto failed = std::make_shared<bool>(false);
    QObject::connect(m, &GroupDetailModel::failed, [failed](const QString&) { *failed = true; });
    m->removeSettlement(QString::fromStdString(s->subject));
    co_await answerYes(s);
    // Success is read from the data, when the payment is no longer in the group's bundle, and a
    // `failed` signal ends the wait as well.
    std::function<bool()> ended = [s, failed] {
        if (*failed) return true;
        const auto bundle = s->scope->sharedGroup(s->group).get();
        // A group that is not loaded counts as unfinished, so its absence is not taken for a
        // removed payment.
        if (!bundle) return false;
        for (const SharedSettlementRow& row : bundle->settlements) {
            if (row.ulid == s->subject) return false;
        }
        return true;
    };
    co_await s->until(std::move(ended));
}

QCoro::Task<> removeFriend(PaneSubject* s) {
    auto* m = static_cast<FriendDetailModel*>(s->model);
    m->remove();
    co_await answerYes(s);
    // Ben is the only friend the prepare step adds, so an empty list means he is gone. A snack
    // ends the wait too.
    std::function<bool()> ended = [s] { return s->scope->friends().get().empty() || snackShown(s); };
    co_await s->until(std::move(ended));
}

TEST(LifetimeSweep, BudgetSharedScreensMore) {
    sweep({
        {"shared expense form: delete after its question", [](PaneSubject& s) { return deleteSharedExpense(&s); },
         [](PaneSubject& s) {
             s.connection->set(true);
             // Set up by hand because `openOnTrip()` has no place for an expense, and both ulids
             // must be set before `start()`.
             auto* m = inPane(s, s.keep(new SharedExpenseFormModel));
             m->setApp(&s.screens());
             m->setGroupUlid(QString::fromStdString(s.group));
             m->setExpenseUlid(QString::fromStdString(s.expense));
             m->start();
             EXPECT_TRUE(waitUntil([m] { return m->status() == QLatin1String("ready"); }));
             // The form's other lists (the folios) are read before the action starts.
             for (int i = 0; i < 2; ++i) runTask(s.db->connection().read([](SQLite::Database&) { return 0; }));
             s.model = m;
         }},
        {"group form: create",
         [](PaneSubject& s) {
             return runUntilIdle<GroupFormModel>(&s, [](GroupFormModel* m) {
                 m->setName("Flat");
                 m->save();
             });
         },
         [](PaneSubject& s) {
             s.connection->set(true);
             s.snacks = std::make_unique<SnackHost>();
             // No group ulid is given, so saving makes a new group instead of renaming the trip.
             auto* m = s.keep(new GroupFormModel);
             m->setApp(&s.screens());
             m->setSnackHost(s.snacks.get());
             m->setWide(true);
             m->start();
             EXPECT_TRUE(waitUntil([m] { return m->status() == QLatin1String("ready"); }));
             s.model = m;
         }},
        {"group page: remove a payment after its question", [](PaneSubject& s) { return removePayment(&s); },
         [](PaneSubject& s) {
             // The payment is made before the action, and its ulid is kept in `subject`.
             // `removePayment()` uses it both to ask for the removal and to see when the payment
             // has gone.
             s.subject = runTask(s.scope->sharedRepository().addSettlement(
                 s.group, 300, s.member, "01HM0000000000000000000009", std::nullopt, "", berlinAt(date::year{2025} / 3 / 14)));
             auto* m = inPane(s, s.keep(new GroupDetailModel));
             m->setApp(&s.screens());
             m->setGroupUlid(QString::fromStdString(s.group));
             // The page's lists are read before the action starts.
             for (int i = 0; i < 2; ++i) runTask(s.db->connection().read([](SQLite::Database&) { return 0; }));
             s.model = m;
         }},
    });
}

TEST(LifetimeSweep, BudgetFriendScreens) {
    sweep({
        {"friends: add a friend",
         [](PaneSubject& s) {
             auto* m = static_cast<AddFriendSheetModel*>(s.model);
             m->send();
             std::function<bool()> idle = [m] { return !m->busy(); };
             return s.until(std::move(idle));
         },
         [](PaneSubject& s) {
             s.connection->set(true);
             s.snacks = std::make_unique<SnackHost>();
             auto* m = s.keep(new AddFriendSheetModel(&s.screens(), s.snacks.get(), nullptr));
             m->setHandle("ben@example.com");
             s.model = m;
         }},
        {"friend page: remove after its question", [](PaneSubject& s) { return removeFriend(&s); },
         [](PaneSubject& s) {
             // Called only to make Ben a friend and wait for him to be listed; the split choice it
             // returns is not used. The friend's ulid below is read from that list.
             s.splitWithBen();
             s.snacks = std::make_unique<SnackHost>();
             auto* m = inPane(s, s.keep(new FriendDetailModel));
             m->setApp(&s.screens());
             m->setSnackHost(s.snacks.get());
             m->setFriendUlid(QString::fromStdString(s.scope->friends().get().front().ulid()));
             s.model = m;
         }},
    });
}

// Whether the store still holds Ben as an active member of the trip. A copy of the bundle
// is read each time, so nothing of it is kept past this call.
bool benActiveInTrip(PaneSubject* s) {
    const auto bundle = s->scope->sharedGroup(s->group).get();
    // `ben` points into `bundle`, so the copy must stay a named local until the status has been
    // read.
    const SharedMemberRow* ben = bundle ? bundle->member(kBenMember) : nullptr;
    return ben && ben->status == "active";
}

QCoro::Task<> removeBen(PaneSubject* s) {
    static_cast<MembersModel*>(s->model)->remove(QString::fromLatin1(kBenMember));
    co_await answerYes(s);
    // Looks for an active Ben, not for any entry, so he counts as removed whether his row goes or
    // only its status changes.
    std::function<bool()> ended = [s] { return snackShown(s) || !benActiveInTrip(s); };
    co_await s->until(std::move(ended));
    if (!s->ended) {
        // In an uninterrupted run a snack means that the removal failed, and its text becomes the
        // failure message.
        EXPECT_FALSE(snackShown(s)) << s->snacks->text().toStdString();
    }
}

QCoro::Task<> leaveTrip(PaneSubject* s) {
    static_cast<MembersModel*>(s->model)->leave();
    co_await answerYes(s);
    // Leaving is seen by the whole group disappearing from the store, unlike the removal of
    // another member, after which the group is still there.
    std::function<bool()> ended = [s] { return snackShown(s) || !s->scope->sharedGroup(s->group).get(); };
    co_await s->until(std::move(ended));
    if (!s->ended) {
        EXPECT_FALSE(snackShown(s)) << s->snacks->text().toStdString();
    }
}

// A group that is not there counts as zero payments, so the comparison in `settleUpInTrip()` needs
// no case of its own for it.
std::size_t tripSettlements(PaneSubject* s) {
    const auto& bundle = s->scope->sharedGroup(s->group).get();
    return bundle ? bundle->settlements.size() : 0;
}

QCoro::Task<> settleUpInTrip(PaneSubject* s) {
    auto* m = static_cast<SettleUpSheetModel*>(s->model);
    // Counted before the save. The new payment's ulid is not known, so success shows only as a
    // higher count, such as 0 becoming 1.
    const std::size_t before = tripSettlements(s);
    m->save();
    std::function<bool()> ended = [s, m, before] { return !m->error().isEmpty() || tripSettlements(s) > before; };
    co_await s->until(std::move(ended));
    if (!s->ended) {
        EXPECT_TRUE(m->error().isEmpty()) << m->error().toStdString();
    }
}

QCoro::Task<> settleWithBen(PaneSubject* s) {
    auto* m = static_cast<FriendSettleSheetModel*>(s->model);
    m->save();
    // A settle-up that went through keeps the sheet busy until it closes; its snack says so.
    std::function<bool()> ended = [s, m] { return !m->busy() || snackShown(s); };
    co_await s->until(std::move(ended));
    if (!s->ended) {
        // The exact text is compared because a sheet that has stopped being busy may just as well
        // have failed; its error is printed then.
        EXPECT_EQ(s->snacks->text().toStdString(), "Settled up") << m->error().toStdString();
    }
}

TEST(LifetimeSweep, BudgetMembersAndSettleUps) {
    sweep({
        {"members: remove Ben after its question", [](PaneSubject& s) { return removeBen(&s); },
         [](PaneSubject& s) {
             // Ben joins before the screen opens, so the bundle it loads can already hold him. The
             // wait below makes sure of that, since `remove()` acts on his member id.
             s.benJoinsTheTrip();
             auto* m = inPane(s, openOnTrip<MembersModel>(s));
             EXPECT_TRUE(waitUntil([m] { return m->bundle() && m->bundle()->member(kBenMember); }));
         }},
        {"members: leave the trip after its question", [](PaneSubject& s) { return leaveTrip(&s); },
         [](PaneSubject& s) {
             s.benJoinsTheTrip();
             inPane(s, openOnTrip<MembersModel>(s));
         }},
        {"settle-up sheet: Ben pays me", [](PaneSubject& s) { return settleUpInTrip(&s); },
         [](PaneSubject& s) {
             s.benJoinsTheTrip();
             const auto bundle = s.scope->sharedGroup(s.group).get();
             if (!bundle) return;
             // The debt says that Ben owes me 5.00, so the sheet should begin with Ben as the
             // payer, which the next line checks.
             auto* m = s.keep(new SettleUpSheetModel(*bundle, Debt{kBenMember, s.member, 500}, &s.screens(), nullptr));
             EXPECT_EQ(m->from().toStdString(), kBenMember);
             s.model = m;
         }},
        {"friend settle sheet: Ben pays me", [](PaneSubject& s) { return settleWithBen(&s); },
         [](PaneSubject& s) {
             s.connection->set(true);
             s.splitWithBen();
             if (s.scope->friends().get().empty()) return;
             // A copy, because the live list is replaced when the dinner is saved while `ben` is
             // still being read.
             const FriendView ben = s.scope->friends().get().front();
             // A dinner I paid for both of us: Ben owes me half.
             SharedExpenseInput dinner;
             dinner.amountMinor = 1000;
             dinner.occurredOn = berlinAt(date::year{2025} / 3 / 14);
             dinner.paidBy = ben.group().group.myMemberUlid;
             dinner.members = {ben.group().group.myMemberUlid, ben.friendRow().ulid};
             runTask(s.scope->sharedRepository().saveExpense(ben.ulid(), dinner));
             // The sheet is built from the friend as listed at that moment, so the new balance
             // must have arrived first; a settled friend would leave nothing to pay.
             EXPECT_TRUE(waitUntil([&] { return !s.scope->friends().get().empty() && !s.scope->friends().get().front().settled(); }));
             s.snacks = std::make_unique<SnackHost>();
             auto* m = s.keep(new FriendSettleSheetModel(s.scope->friends().get().front(), &s.screens(), s.snacks.get(), nullptr));
             EXPECT_EQ(m->direction().toStdString(), "Ben pays you");
             // The lists the dinner changed are read again before the action starts.
             for (int i = 0; i < 2; ++i) runTask(s.db->connection().read([](SQLite::Database&) { return 0; }));
             s.model = m;
         }},
    });
}

// A rename that also stops tracking is the user's one save: the pane closing while it
// waits for the database stores both changes or neither, never the name alone.
TEST(LifetimeSweep, AFolioRenamedAndUntrackedAsThePaneClosesIsStoredWhole) {
    // The action is empty because this test calls `save()` on the model itself and never starts
    // the subject.
    PaneSubject s(Ending::closePane, {});
    FolioEditorModel* m = openFolio(s);
    m->setTracked(false);
    testkit::WaitGate gate;
    s.watch(gate);
    // Watched and armed before `save()`, so the save's wait on the database is caught and not
    // already over.
    gate.arm(1);
    m->save();
    ASSERT_TRUE(gate.waitHeld(20s));
    // The pane closes while the save is still held, and only then does the gate let go, so the
    // rest of the save runs without its scope.
    s.end();
    gate.release();
    // The subject still owns the model, so it can be asked after the scope has been freed. Its
    // save must also come to an end and not stay busy.
    ASSERT_TRUE(waitUntil([m] { return !m->saving(); }));
    s.unwatch();
    // Read from the database directly, as the scope and its lists are gone, and only after the
    // hooks are off, so the read does not meet the gate.
    const auto row = runTask(s.db->accountByUlid(s.folio));
    ASSERT_TRUE(row);
    // The save had already reached its wait when the pane closed, so of the two permitted outcomes
    // this one expects both changes to be stored.
    EXPECT_EQ(row->name, "Card 2");
    EXPECT_FALSE(row->tracked);
}

}  // namespace
