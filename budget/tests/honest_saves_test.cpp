// Saves that tell the truth when the pane goes during a wait: nothing lost, nothing made
// twice, nothing called saved that was not. Plus figures from old stored rows or a scan
// that must never wrap into another number.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "budget/core/ulid.h"
#include "budget/domain/split_how_controller.h"
#include "budget/features/shared/shared_expense_form.h"
#include "budget/features/shared/split_choice.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/transaction_form_model.h"
#include "budget/tests/budget_app_support.h"
#include "budget/tests/shared/shared_fixtures.h"
#include "platform/sql/job_hook.h"
#include "testkit/request_gate.h"
#include "testkit/run_task.h"

namespace {

using namespace budget;
using namespace budgettest;
using namespace std::chrono_literals;
using testkit::runTask;
using testkit::waitUntil;

// Holds the first database job or request that `pick` chooses until release().
class Hold {
public:
    template <class T>
    std::function<void(const T&)> on(std::function<bool(const T&)> pick) {
        return [this, pick](const T& what) {
            if (pick(what)) stop();
        };
    }
    void stop() {
        std::unique_lock lock(_mutex);
        if (_used) return;
        _used = true;
        _held = true;
        _wake.wait(lock, [&] { return _released; });
    }
    bool held() {
        std::lock_guard lock(_mutex);
        return _held;
    }
    void release() {
        {
            std::lock_guard lock(_mutex);
            _released = true;
        }
        _wake.notify_all();
    }
    ~Hold() { release(); }

private:
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _used = false;
    bool _held = false;
    bool _released = false;
};

// A signed-in pane over the fake budget server with a folio, a category and Ben as a
// friend; the transaction form opens on it as the pane shows it.
class SplitPane : public ScopeFixture {
public:
    SplitPane() {
        platform::sql::setLocalZone(berlin());
        server.addAccount(person(kBen, "Ben"));
        signIn();
        connection->set(true);
        scope = makeScope();
        app = std::make_unique<BudgetAppModel>();
        app->setScope(scope.get());
        folio = runTask(scope->accountRepository().create("Card", "card", "USD", "\U0001F4B3", 0, true));
        category = runTask(scope->categoryRepository().create("Food", "expense", "#888888", "\U0001F354"));
        runTask(scope->auth().restore());
        runTask(scope->sharedRepository().addFriend("ben@example.com"), 30s);
        EXPECT_TRUE(waitUntil([&] { return withBen().has_value(); })) << "Ben never became a friend to split with";
    }
    ~SplitPane() {
        platform::sql::setJobHook(db->connection(), {});
        testkit::setRequestGate(server.http(), {});
        form.reset();
        app.reset();
        scope.reset();
        platform::sql::setLocalZone(nullptr);
    }

    std::optional<SplitChoice> withBen() {
        if (scope->friends().get().empty()) return std::nullopt;
        return buildSplitChoice({scope->friends().get().front().ulid()}, scope->friends().get(),
                                scope->sharedGroups().get(), {});
    }

    TransactionFormModel& openForm(const std::string& ulid = {}) {
        form = std::make_unique<TransactionFormModel>();
        closedSaved = false;
        QObject::connect(form.get(), &TransactionFormModel::closed, [this](bool saved) { closedSaved = saved; });
        form->setApp(app.get());
        form->setUlid(QString::fromStdString(ulid));
        form->start();
        EXPECT_TRUE(waitUntil([&] { return form->ready() && !scope->accounts().get().empty(); }));
        if (ulid.empty()) {
            form->setAmountText("12.50");
            form->pickFolio(QString::fromStdString(folio));
            form->pickCategory(QString::fromStdString(category));
        }
        return *form;
    }

    // Saves and waits until the save has ended, one way or the other.
    void saveAndWait() {
        form->save();
        ASSERT_TRUE(waitUntil([&] { return !form->saving(); }, 20s)) << "the save never ended";
    }

    // The pane closes and opens again: the form stays, a new scope stands behind it.
    void reopenPane() {
        app->setScope(nullptr);
        scope->dispose();
        scope.reset();
        scope = makeScope();
        app->setScope(scope.get());
        runTask(scope->auth().restore());
    }

    std::size_t splitsOnServer() {
        const auto state = server.saveState();
        std::size_t n = 0;
        for (const auto& user : state["users"]) {
            if (user.contains("splits")) n += user["splits"].size();
        }
        return n;
    }

    struct Plain {
        std::int64_t amountMinor = 0;
        bool dirty = false;
    };
    // The local ledger rows that are plain (not of a split) and not deleted.
    std::vector<Plain> plainRows() {
        return runTask(db->connection().read([](SQLite::Database& c) {
            std::vector<Plain> out;
            SQLite::Statement q(c, "SELECT amount_minor, dirty FROM transactions WHERE split_ulid IS NULL AND deleted_at IS NULL");
            while (q.executeStep()) out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getInt() != 0});
            return out;
        }));
    }

    // A split with Ben saved through the form, and its row in the local ledger as the next
    // pull would bring it; answers that row's ulid.
    std::string splitRowWithBen() {
        openForm();
        form->setSplit(withBen());
        saveAndWait();
        EXPECT_TRUE(closedSaved) << form->error().toStdString();
        std::string split;
        const auto state = server.saveState();
        for (const auto& user : state["users"]) {
            if (user.contains("splits") && !user["splits"].empty()) split = user["splits"].begin().key();
        }
        EXPECT_FALSE(split.empty());
        const std::string row = newUlid();
        runTask(db->upsertTransaction(
            budgettest::txn(row, folio).set(&TransactionRow::splitUlid, std::optional<std::string>(split))));
        return row;
    }

    std::unique_ptr<Scope> scope;
    std::unique_ptr<BudgetAppModel> app;
    std::unique_ptr<TransactionFormModel> form;
    std::string folio, category;
    bool closedSaved = false;
};

}  // namespace

// The pane closes and opens again while a split's removal waits: the form does not close
// as saved, the expense is kept as a plain row, and saving again on the new scope finishes
// the change with that same row.
TEST(HonestSaves, ASplitRemovalCutOffByAReopenedPaneIsNeitherCalledSavedNorLost) {
    SplitPane p;
    const std::string row = p.splitRowWithBen();
    ASSERT_EQ(p.splitsOnServer(), 1u);
    p.openForm(row);
    ASSERT_TRUE(waitUntil([&] { return p.form->hasSplit(); }, 20s)) << "the split never loaded";
    p.form->setSplit(std::nullopt);

    Hold hold;
    platform::sql::setJobHook(p.db->connection(), [&hold](bool) { hold.stop(); });
    p.form->save();
    ASSERT_TRUE(waitUntil([&] { return hold.held(); }, 20s));
    p.reopenPane();
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return !p.form->saving(); }, 20s));
    platform::sql::setJobHook(p.db->connection(), {});
    testkit::drainEvents();

    EXPECT_FALSE(p.closedSaved) << "the form closed as saved when its save had ended";
    // Whatever happened, the expense is somewhere: as the split or as the plain row.
    EXPECT_TRUE(p.splitsOnServer() == 1u || p.plainRows().size() == 1u);

    p.saveAndWait();
    EXPECT_TRUE(p.closedSaved) << p.form->error().toStdString();
    EXPECT_EQ(p.splitsOnServer(), 0u);
    const auto plain = p.plainRows();
    ASSERT_EQ(plain.size(), 1u) << "the expense is there once, as a plain row";
    EXPECT_EQ(plain.front().amountMinor, 1250);
}

// The pane closes while the split is being deleted on the server: the plain row is stored
// already, so the expense is not lost everywhere.
TEST(HonestSaves, ASplitTurnedPlainIsStoredBeforeTheSplitGoes) {
    SplitPane p;
    const std::string row = p.splitRowWithBen();
    p.openForm(row);
    ASSERT_TRUE(waitUntil([&] { return p.form->hasSplit(); }, 20s)) << "the split never loaded";
    p.form->setSplit(std::nullopt);

    Hold hold;
    testkit::setRequestGate(p.server.http(), [&hold](const testkit::RecordedRequest& request) {
        if (request.method == "DELETE") hold.stop();
    });
    p.form->save();
    ASSERT_TRUE(waitUntil([&] { return hold.held(); }, 20s)) << "the split was never deleted";
    p.app->setScope(nullptr);
    p.scope->dispose();
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return p.splitsOnServer() == 0u; }, 20s));
    testkit::setRequestGate(p.server.http(), {});
    for (int i = 0; i < 3; ++i) runTask(p.db->connection().read([](SQLite::Database&) { return 0; }));

    const auto plain = p.plainRows();
    ASSERT_EQ(plain.size(), 1u) << "the split is gone and no plain row took its place";
    EXPECT_EQ(plain.front().amountMinor, 1250);
    EXPECT_TRUE(plain.front().dirty) << "the plain row must reach the server";
}

// The server accepts a split that replaces a plain row, but the local removal of that row
// fails: the save is a success, and nothing is posted twice.
TEST(HonestSaves, ASplitTheServerAcceptedIsSavedWhenTheLocalStepFails) {
    SplitPane p;
    const std::string plain =
        runTask(p.scope->transactionRepository().create(p.folio, 1250, p.category, "USD", std::string("Lunch"),
                                                        berlinAt(date::year{2025} / 3 / 14), TxnType::expense));
    p.openForm(plain);
    p.form->setSplit(p.withBen());
    // The local ledger refuses to let the row go, as a full disk would.
    runTask(p.db->connection().write({"transactions"}, [](SQLite::Database& c) {
        c.exec("CREATE TEMP TRIGGER keep_rows BEFORE DELETE ON transactions BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    }));
    p.saveAndWait();
    EXPECT_TRUE(p.closedSaved) << "reported: " << p.form->error().toStdString();
    if (!p.closedSaved) p.saveAndWait();
    EXPECT_EQ(p.splitsOnServer(), 1u) << "the split was made more than once";
}

// A post whose answer was lost is tried again under the same id: the server keeps one split.
TEST(HonestSaves, APostedSplitTriedAgainUnderItsIdIsNotMadeTwice) {
    SplitPane p;
    auto choice = p.withBen();
    ASSERT_TRUE(choice);
    const SplitRequest request = choice->request(p.folio, 1250, p.category, std::nullopt,
                                                 berlinAt(date::year{2025} / 3 / 14), std::nullopt);
    const std::string id = newUlid();
    const auto first = runTask(p.scope->splitRepository().save(request, std::nullopt, std::nullopt, id));
    SplitRequest changed = request;
    changed.amountMinor = 2000;
    const auto again = runTask(p.scope->splitRepository().save(changed, std::nullopt, std::nullopt, id));
    EXPECT_EQ(p.splitsOnServer(), 1u);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->amountMinor, 2000) << "the retry brings the one split to what was sent last";
}

// Payers of an old stored row whose sum leaves 64 bits: never taken as adding up.
TEST(HonestSaves, StoredPayersBeyondRangeNeverAddUp) {
    const SharedGroupBundle trip = budget::testing::groupBundle(
        "T1", "trip", "ME",
        {budget::testing::memberRow("ANN", "Ann"), budget::testing::memberRow("BEN", "Ben"),
         budget::testing::memberRow("ME", "Me")},
        "EUR", "Lisbon");
    SplitHowController how;
    SharedExpenseForm form{how};
    ASSERT_TRUE(form.load(trip, std::nullopt));
    // Their true sum is 2^64 + 1000: wrapped, it would read as exactly 10.00.
    form.payers = decodePayers(std::string(
        R"({"ANN": 6148914691236517539, "BEN": 6148914691236517539, "ME": 6148914691236517538})"));
    ASSERT_EQ(form.payers.size(), 3u);
    form.amountText = "10";
    const SharedSavePlan plan = form.plan(trip, {});
    EXPECT_FALSE(plan.input);
    EXPECT_EQ(plan.error, "What everyone paid must add up to €10.00.");
    const SharedFormSummary summary = form.summary(trip, 1000);
    EXPECT_TRUE(summary.problem);
    EXPECT_EQ(summary.detail, "paid Out of range of €10.00");
    EXPECT_NE(payersLeft(1000, form.payers), 0);
}

// A scanned amount no amount can be shows as out of range, not as a wrapped figure.
TEST(HonestSaves, AScannedAmountBeyondRangeShowsAsOutOfRange) {
    ReceiptScanResult scan;
    scan.draft.total = 1e300;
    scan.draft.items.push_back({"Caviar", 1e300});
    scan.draft.items.push_back({"Bread", 2.5});
    ReceiptReviewModel review(scan, "USD", {}, std::nullopt);
    EXPECT_EQ(review.amount().toStdString(), "Out of range");
    ASSERT_EQ(review.items()->count(), 2);
    EXPECT_EQ(review.items()->items()[0].amount.toStdString(), "Out of range");
    EXPECT_EQ(review.items()->items()[1].amount.toStdString(), "2.50");
    // The largest amount there is still reads as itself.
    ReceiptScanResult largest;
    largest.draft.total = 999999999.99;
    EXPECT_EQ(ReceiptReviewModel(largest, "USD", {}, std::nullopt).amount().toStdString(), "999999999.99");
}
