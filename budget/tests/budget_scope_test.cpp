// The budget scope: standalone defaults, the host's replacements, making services on
// first use, live and derived values, and dispose().

#include <memory>
#include <string>

#include <QtCore/QScopeGuard>
#include <gtest/gtest.h>

#include "budget/app/scope.h"
#include "budget/data/auth/secure_token_store.h"
#include "budget/tests/budget_app_support.h"

using namespace budget;
using namespace budgettest;
using namespace std::chrono_literals;

namespace {

class ScopeTest : public ::testing::Test, public ScopeFixture {};

TEST_F(ScopeTest, StandaloneDefaults) {
    {
        // Building a scope without replacements succeeds; the error comes when the preferences are
        // first asked for. The try block is there to compare the message too.
        Scope bare;
        try {
            bare.budgetPrefs();
            FAIL() << "preferences read without a store";
        } catch (const UnimplementedError& error) {
            EXPECT_STREQ(error.what(), "sharedPreferencesProvider must be overridden");
        }
    }

    // The secure store must not reach the real user folders.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir.path()));
    // Runs on every way out, including the early return of a failed ASSERT. It is declared before
    // the scopes below, so they are destroyed while the redirected folder is still set.
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", oldData); });

    Scope::Overrides tokensOnly;
    tokensOnly.tokenStore = tokens;
    Scope scope(tokensOnly, options());
    EXPECT_FALSE(scope.embedConfig().embedded);
    EXPECT_FALSE(scope.embedConfig().hostOwnsTheme);
    EXPECT_FALSE(scope.embedConfig().syncInterval);

    auto prefs = std::dynamic_pointer_cast<SharedPreferencesBudgetPrefs>(scope.budgetPrefs());
    // The cast gives null if the scope chose another implementation, so the test has to stop here
    // before calling prefix() through it.
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->prefix(), "");
    EXPECT_EQ(&scope.sharedPreferences(), prefsStore.get());
    EXPECT_EQ(scope.tokenStore(), tokens);
    EXPECT_EQ(scope.apiClient()->tokenStore(), tokens);
    EXPECT_EQ(scope.apiClient()->http().options().baseUrl, ApiClient::defaultBaseUrl());

    // Its own database file in the documents folder.
    testkit::runTask(scope.accountRepository().create("Cash", "cash", "USD", "c", 0, true));
    // Creating the account above is what makes the scope open its database; a file appears because
    // of that first use.
    EXPECT_TRUE(std::filesystem::exists(dir.file(kDatabaseFileName)));

    // The client's dead-session callback signs the standalone app out.
    signIn();
    testkit::runTask(scope.auth().restore());
    // Without a proven signed-in state, the signedOut check below could pass without any change
    // having taken place.
    ASSERT_TRUE(scope.auth().signedIn());
    // The first pair of parentheses fetches the callback, the second runs it. The state is read
    // straight afterwards, so signing out must take effect within the call.
    scope.apiClient()->onDeadSession()();
    EXPECT_EQ(scope.auth().state().status, AuthStatus::signedOut);

    // No token store is given this time, so the scope makes its own. That is the reason for
    // redirecting the data folder above.
    Scope secure(Scope::Overrides{}, options());
    EXPECT_TRUE(std::dynamic_pointer_cast<SecureTokenStore>(secure.tokenStore()));
}

TEST_F(ScopeTest, EachReplacementIsUsed) {
    auto o = overrides();
    // Keeps handles to the replacements so that the checks below can compare identity: the scope
    // has to hand out these very objects, not equal ones.
    auto prefs = o.budgetPrefs;
    auto client = o.apiClient;
    Scope scope(o, options());
    EXPECT_TRUE(scope.embedConfig().embedded);
    EXPECT_TRUE(scope.embedConfig().hostOwnsTheme);
    EXPECT_EQ(&scope.database(), db.get());
    EXPECT_EQ(scope.budgetPrefs(), prefs);
    EXPECT_EQ(scope.tokenStore(), tokens);
    EXPECT_EQ(scope.apiClient(), client);

    // The workspace's prefix applies to every key the app writes.
    scope.settings().setCurrency("NOK");
    // Lets pending work run before the store is read. The key arrives as budget.currency because
    // the given preferences put their prefix in front.
    testkit::drainEvents();
    EXPECT_EQ(prefsStore->getString("budget.currency"), "NOK");

    // A given database is not closed with the scope.
    scope.dispose();
    EXPECT_NO_THROW(testkit::runTask(db->allAccounts()));
}

TEST_F(ScopeTest, NothingIsMadeBeforeFirstUseAndAnUnusedRunnerSendsNothing) {
    // Stores a session first. For a signed-out user, silence towards the server would prove
    // little.
    signIn();
    auto scope = makeScope();
    // The made...() calls report whether a service exists without creating it, so asking does not
    // disturb the result.
    EXPECT_FALSE(scope->madeApiClient());
    EXPECT_FALSE(scope->madeDatabase());
    scope->settings();
    scope->txnFilter();
    EXPECT_FALSE(scope->madeApiClient());
    EXPECT_FALSE(scope->madeDatabase());
    testkit::runTask(scope->auth().restore());
    EXPECT_TRUE(scope->auth().signedIn());
    // Signing in does not create the sync runner; the scope makes it when sync() is called, as the
    // last test does.
    EXPECT_FALSE(scope->madeSync());
    // Gives queued work a chance to run, so that a request started by accident would reach the
    // server and show up in the list below.
    testkit::drainEvents();
    scope->dispose();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ScopeTest, DerivedValuesAreEmptyFirstAndFollowWrites) {
    auto scope = makeScope();
    // References are taken before anything is written, and the same objects are read to the end.
    // They have to update in place.
    auto& balances = scope->balances();
    auto& inFolios = scope->inFolios();
    auto& summary = scope->reportSummary();
    auto& shared = scope->sharedBalance();
    auto& items = scope->itemsByTransaction();
    // Before the first results arrive.
    EXPECT_FALSE(balances.ready());
    EXPECT_TRUE(balances.get().empty());
    EXPECT_EQ(inFolios.get(), 0);
    EXPECT_EQ(summary.get(), ReportSummary{});
    EXPECT_EQ(shared.get(), std::nullopt);

    ASSERT_TRUE(testkit::waitUntil([&] { return balances.ready() && summary.ready() && items.ready(); }));
    // Empty again, but now as a loaded result: ready() is what tells this apart from the empty
    // value seen before.
    EXPECT_TRUE(balances.get().empty());

    const std::string cash = testkit::runTask(scope->accountRepository().create("Cash", "cash", "EUR", "c", 1000, true));

    const std::string food = testkit::runTask(scope->categoryRepository().create("Food", "expense", "#E5544B", "f"));
    // The two items, 100 and 150, add up to the transaction's 250.
    const std::string txn = testkit::runTask(scope->transactionRepository().create(
        cash, 250, food, "EUR", std::string("Lunch"), localNow(), TxnType::expense, std::nullopt,
        {{std::nullopt, "Soup", 100}, {std::nullopt, "Bread", 150}}));
    // 1000 minus 250 leaves 750. Presence is tested before at(), which throws for a missing key,
    // and both look at one copy of the map. Each derived value gets its own wait, as they need not
    // update together.
    ASSERT_TRUE(testkit::waitUntil([&] { const auto b = balances.get(); return b.count(cash) == 1 && b.at(cash) == 750; }));
    ASSERT_TRUE(testkit::waitUntil([&] { return summary.get().spent == 250; }));
    EXPECT_EQ(inFolios.get(), 750);
    EXPECT_EQ(scope->accountByUlid().get().count(cash), 1u);
    ASSERT_TRUE(testkit::waitUntil([&] { return items.get().count(txn) == 1; }));
    ASSERT_EQ(items.get().at(txn).size(), 2u);
    EXPECT_EQ(items.get().at(txn)[0].name, "Soup");
}

TEST_F(ScopeTest, LedgerListFollowsFilterAndRange) {
    auto scope = makeScope();
    const std::string cash = testkit::runTask(scope->accountRepository().create("Cash", "cash", "EUR", "c", 0, true));
    const std::string food = testkit::runTask(scope->categoryRepository().create("Food", "expense", "#E5544B", "f"));
    testkit::runTask(scope->transactionRepository().create(cash, 100, food, "EUR", std::string("Rent"),
                                                          localNow(), TxnType::expense));
    const std::string pay = testkit::runTask(scope->categoryRepository().create("Pay", "income", "#22AA55", "p"));
    testkit::runTask(scope->transactionRepository().create(cash, 900, pay, "EUR", std::string("Salary"),
                                                          localNow(), TxnType::income));
    auto& list = scope->transactions();
    ASSERT_TRUE(testkit::waitUntil([&] { return list.get().size() == 2; }));

    // An empty query filters nothing.
    scope->txnFilter().set(scope->txnFilter().get().copyWith(std::nullopt, std::string("")));
    ASSERT_TRUE(testkit::waitUntil([&] { return list.get().size() == 2; }));
    // The lower-case query has to find the note "Rent", so matching ignores case.
    scope->txnFilter().set(scope->txnFilter().get().copyWith(std::nullopt, std::string("rent")));
    ASSERT_TRUE(testkit::waitUntil([&] { return list.get().size() == 1; }));
    EXPECT_EQ(list.get()[0].note, "Rent");
    scope->txnFilter().set(TxnFilter{TxnType::income, ""});
    // The list had one entry before this change too, so its size alone could pass on the old
    // result. The new filter also drops the query "rent", which would exclude the salary.
    ASSERT_TRUE(testkit::waitUntil([&] { return list.get().size() == 1 && list.get()[0].note == "Salary"; }));

    // A month without transactions.
    const DateRange current = scope->dateRange().get();
    // 40 days is longer than any month, so the date falls into an earlier one: from 1 March 2025
    // it goes back to 20 January. The income filter is still set and would show the salary if the
    // range were ignored.
    scope->dateRange().set(DateRange::month(current.from - std::chrono::hours(24 * 40)));
    ASSERT_TRUE(testkit::waitUntil([&] { return list.get().empty(); }));
}

TEST_F(ScopeTest, StateValuesAndFamilies) {
    auto scope = makeScope();
    auto& selected = scope->selectedSharedGroup();
    EXPECT_TRUE(selected.ready());
    EXPECT_EQ(selected.get(), std::nullopt);
    int changes = 0;
    QObject::connect(&selected, &LiveSignal::changed, [&] { ++changes; });
    selected.set(std::string("01HGROUP00000000000000000A"));
    // Checked without waiting, so set() has to emit its signal before it returns.
    EXPECT_EQ(changes, 1);

    // One entry per key, kept until the scope ends.
    auto& group = scope->sharedGroup("01HGROUP00000000000000000A");
    EXPECT_EQ(&group, &scope->sharedGroup("01HGROUP00000000000000000A"));
    EXPECT_NE(&group, &scope->sharedGroup("01HGROUP00000000000000000B"));
    ASSERT_TRUE(testkit::waitUntil([&] { return group.ready(); }));
    // Ready and still empty means that the lookup finished and found no such group.
    EXPECT_EQ(group.get(), std::nullopt);
    ASSERT_TRUE(testkit::waitUntil([&] { return scope->sharedGroups().ready(); }));
    EXPECT_TRUE(scope->sharedGroups().get().empty());
}

TEST_F(ScopeTest, DisposeStopsTimersAndWatchesAndRunsHooksOnce) {
    // Set before makeScope(), so that the scope is built with the short interval.
    interval = 50ms;
    signIn();
    auto scope = makeScope();
    testkit::runTask(scope->auth().restore());
    auto& sync = scope->sync();
    // Opens a watch on the database, giving dispose() something to stop besides the timer.
    scope->accounts();
    // The interval timer runs while the scope lives.
    ASSERT_TRUE(testkit::waitUntil([&] { return server.requests().size() >= 3; }, 20s));
    // Waits for an idle moment, so that dispose() does not meet a run in progress.
    ASSERT_TRUE(testkit::waitUntil([&] { return !sync.running(); }, 20s));
    int hooks = 0;
    scope->addDisposer([&] { ++hooks; });
    scope->dispose();
    scope->dispose();
    EXPECT_EQ(hooks, 1);
    EXPECT_TRUE(scope->disposed());
    EXPECT_THROW(scope->accounts(), std::logic_error);

    // Taken after dispose() as the baseline for the comparison at the end. The fixture's database
    // is still open, so the write below works without the scope.
    const auto sent = server.requests().size();
    // Several periods of the old timer pass, and the database still changes.
    testkit::runTask(AccountRepository(*db).create("Late", "cash", "EUR", "c", 0, true));
    // 300 ms covers six periods of 50 ms. An event loop is needed because a Qt timer fires only
    // while events are processed; just sleeping would hide one that was still active.
    QEventLoop loop;
    QTimer::singleShot(300ms, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(server.requests().size(), sent);
}

}  // namespace
