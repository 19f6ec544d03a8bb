// The workspace's own budget page and transaction sheet in the real window, over the real
// budget database, while the budget app is not running.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtQuick/QQuickItem>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <date/tz.h>
#include <gtest/gtest.h>

#include "hub/src/ui/page_time.h"
#include "hub/src/ui/qml/budget_page_model.h"
#include "hub/src/ui/qml/shell_model.h"
#include "hub/tests/budget_pages_fixture.h"
#include "hub/tests/fake_app_sync.h"
#include "hub/tests/workspace_fixture.h"
#include "platform/sql/date_time.h"

namespace {

TEST_F(BudgetPages, BeforeBothQueriesAnswerOnlyTheHeaderThenTheEmptyStateWhoseSyncNowRunsOneSync) {
    // A second model, outside the window, shows the state before any answer: the month comes from
    // the clock and is there at once, while ready() has to wait for the database.
    hub::BudgetPageModel early;
    early.setHub(hub.get());
    EXPECT_FALSE(early.ready()) << "the queries answer on the database worker";
    EXPECT_EQ(early.monthLabel(), "December 2026");

    openBudget();
    EXPECT_EQ(textOf("budget.header.title"), "Budget");
    EXPECT_EQ(textOf("budget.header.subtitle"), "December 2026");
    EXPECT_TRUE(shown("budget.empty"));
    EXPECT_EQ(textOf("budget.empty.title"), "Your folios will appear here");
    EXPECT_EQ(textOf("budget.empty.message"),
              "They arrive with the first sync. Folios are set up in the Zavrik Budget app.");
    // With no folio there is nothing a transaction could be booked on, so Add is visible but
    // disabled.
    EXPECT_FALSE(item("budget.add")->isEnabled());
    EXPECT_FALSE(shown("budget.scroll"));

    auto counting = std::make_shared<hub_test::FakeAppSync>();
    hub->sync().attach(HubApp::budget, counting);
    click("budget.syncNow");
    ASSERT_TRUE(testkit::waitUntil([&] { return counting->calls == 1; }));
    ASSERT_TRUE(testkit::waitUntil([&] { return !hub->sync().isSyncing(); }));
    // Checked again after the sync has ended, since the first wait would also pass if a second run
    // followed.
    EXPECT_EQ(counting->calls, 1);

    // The first folio arrives: the page shows it without being opened again.
    const std::string card = folio("Card", 12000);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown(key("budget.folio.", card)); }));
    EXPECT_FALSE(shown("budget.empty"));
    EXPECT_TRUE(item("budget.add")->isEnabled());
}

TEST_F(BudgetPages, OneFolioHasNoTotalTwoDoAndPaymentTagsAloneAskForAFolioWithABalance) {
    const std::string card = folio("Card", 12000);
    openBudget();
    EXPECT_EQ(textOf(key("budget.folio.", card, ".label")), "Card");
    EXPECT_EQ(textOf(key("budget.folio.", card, ".amount")), "$120.00");
    EXPECT_FALSE(shown("budget.inFolios"));
    EXPECT_FALSE(shown("budget.noBalance"));
    EXPECT_EQ(textOf("budget.paymentTags"),
              "Payment tags like Cash have no balance. Spending from them only counts in Spent.");

    // The second folio brings the total: 12000 + 5000 = 17000, shown as $170.00.
    const std::string savings = folio("Savings", 5000);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("budget.inFolios"); }));
    EXPECT_EQ(textOf("budget.inFolios.label"), "In your folios");
    EXPECT_EQ(textOf("budget.inFolios.amount"), "$170.00");

    // Untracking turns both folios into payment tags. They still exist, so the page must ask for a
    // folio with a balance and not fall back to the empty state.
    testkit::runTask(hub->data().accountRepo().setTracked(card, false));
    testkit::runTask(hub->data().accountRepo().setTracked(savings, false));
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("budget.noBalance"); }));
    EXPECT_EQ(textOf("budget.noBalance"),
              "Add a folio that keeps a balance, like Savings or Card, in the Zavrik Budget app to see what is in it "
              "here.");
    EXPECT_FALSE(shown(key("budget.folio.", card)));
    EXPECT_FALSE(shown("budget.inFolios"));
}

TEST_F(BudgetPages, TheSharedCardShowsOnlyANonZeroBalanceAndOwingWithoutTheSign) {
    folio("Card");
    openBudget();
    EXPECT_FALSE(shown("budget.shared")) << "no shared folio";
    const std::string shared = folio("Shared");
    makeShared(shared);
    // Waits until the page has taken in the shared folio. Without this the next check would pass
    // simply because the page had not caught up, and would say nothing about a balance of 0.
    ASSERT_TRUE(testkit::waitUntil([&] { return page()->figures().shared.has_value(); }));
    EXPECT_FALSE(shown("budget.shared")) << "a balance of 0";
    // The folio started at 0, so this expense leaves it at -1250. The words carry the direction
    // and the amount is shown without a sign.
    spend(shared, 1250, category("Food", "expense"));
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("budget.shared"); }));
    EXPECT_EQ(textOf("budget.shared.amount"), "You owe $12.50");
    EXPECT_EQ(item("budget.shared.amount")->property("color").value<QColor>(), hub->theme().destructive());
}

// Ten euros and ten dollars spent: Spent is ten dollars and the euros get their own line;
// every line keeps its own currency.
TEST_F(BudgetPages, OtherCurrenciesStayOutOfSpentAndShowInTheirOwnLine) {
    const std::string card = folio("Card");
    const std::string food = category("Food", "expense", "🍔");
    const std::string dollars = spend(card, 1000, food);
    // Spent from a folio that is itself in dollars: the currency of the row, not of the folio,
    // decides which sum it joins.
    const std::string euros = spend(card, 1000, food, kPageNow, "EUR");
    openBudget();
    EXPECT_EQ(textOf("budget.spent"), "$10.00");
    EXPECT_EQ(textOf("budget.earned"), "$0.00");
    EXPECT_EQ(textOf("budget.otherCurrencies"), "Other currencies this month: €10.00 spent");
    EXPECT_EQ(textOf(key("budget.txn.", dollars, ".amount")), "−$10.00");
    EXPECT_EQ(textOf(key("budget.txn.", euros, ".amount")), "−€10.00");
}

// 61 rows this month on the day after New York's clocks went forward: 60 lines under
// "Today", "Yesterday" and weekday headers.
TEST_F(BudgetPages, SixtyOneTransactionsListSixtyUnderDayHeadersAfterAClockChange) {
    // Has to be set before the page opens, because the month and the day headers are worked out
    // from the clock.
    now = utcAtHour(2026, 3, 9, 15);
    const std::string card = folio("Card");
    const std::string savings = folio("Savings");
    const std::string food = category("Food", "expense", "🍔");
    const std::string pay = category("Salary", "income", "💼");
    const std::string moved = spend(card, 2000, std::nullopt, utcAtHour(2026, 3, 9, 15), "USD", TxnType::transfer, savings);
    const std::string earned = spend(card, 5000, pay, utcAtHour(2026, 3, 9, 15), "USD", TxnType::income);
    const std::string lunch = spend(card, 1250, food, utcAtHour(2026, 3, 8, 15));
    // i % 6 spreads 58 rows over 7 March back to 2 March. With the three rows above that makes 61
    // in the month, one more than the list holds.
    for (int i = 0; i < 58; ++i) spend(card, 100, food, utcAtHour(2026, 3, 7 - (i % 6), 15));
    spend(card, 999, food, utcAtHour(2026, 2, 28, 15));
    openBudget();
    EXPECT_EQ(textOf("budget.recent"), "Recent · March");
    ASSERT_EQ(page()->recent()->rowCount(), 60);
    // The transfer and the income share this day and either may come first, so the key is taken
    // from the figures and not assumed.
    EXPECT_EQ(textOf(key("budget.day.", page()->figures().recent[0].key)), "Today");
    EXPECT_EQ(textOf(key("budget.day.", lunch)), "Yesterday");
    // Two rows on the 9th and one on the 8th fill indexes 0 to 2, so index 3 opens the next older
    // day.
    EXPECT_EQ(page()->figures().recent[3].header, "Sat, Mar 7");

    EXPECT_EQ(textOf(key("budget.txn.", moved, ".title")), "Transfer to Savings");
    // A transfer neither adds nor takes away money overall, so it has no sign and uses the muted
    // colour.
    EXPECT_EQ(textOf(key("budget.txn.", moved, ".amount")), "$20.00");
    EXPECT_EQ(item(key("budget.txn.", moved, ".amount"))->property("color").value<QColor>(),
              hub->theme().mutedForeground());
    EXPECT_EQ(textOf(key("budget.txn.", earned, ".amount")), "+$50.00");
    EXPECT_EQ(item(key("budget.txn.", earned, ".amount"))->property("color").value<QColor>(), hub->theme().success());
    EXPECT_EQ(textOf(key("budget.txn.", lunch, ".amount")), "−$12.50");
    EXPECT_EQ(textOf(key("budget.txn.", lunch, ".subtitle")), "Card");

    // One more row changes the list by one row, not by a reset.
    QSignalSpy reset(page()->recent(), &QAbstractItemModel::modelReset);
    // Both spies start after the list has settled, so they count what the next row causes and
    // nothing from the first load. They also need recent() to stay the same model object.
    QSignalSpy inserted(page()->recent(), &QAbstractItemModel::rowsInserted);
    const std::string late = spend(card, 300, food, utcAtHour(2026, 3, 9, 15));
    ASSERT_TRUE(testkit::waitUntil([&] { return shown(key("budget.txn.", late)); }));
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(inserted.count(), 1);
    // The month now has 62 rows. The new line enters and one leaves at the end, so the count does
    // not move.
    EXPECT_EQ(page()->recent()->rowCount(), 60);
}

TEST_F(BudgetPages, WhileBudgetNeedsThePasswordOnlyTheReconnectCardShows) {
    folio("Card");
    openBudget();
    // The page was ready a moment ago; the mark alone has to take it back, hide Add and put the
    // reconnect card in place of the content.
    hub->session().markNeedsSignIn(HubApp::budget);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("budget.reconnect"); }));
    EXPECT_FALSE(shown("budget.add"));
    EXPECT_FALSE(shown("budget.scroll"));
    EXPECT_FALSE(page()->ready()) << "it reads nothing meanwhile";
}

// ---- the transaction sheet

TEST_F(BudgetPages, ANewSheetOpensOnExpenseTheFirstFolioAndTodayWithTheAmountFocused) {
    // Created before Savings, which makes it the first folio and so the one a new sheet starts
    // with.
    const std::string card = folio("Card");
    folio("Savings");
    openBudget();
    // Goes through the real button, unlike openSheet, so this also covers the way a user gets
    // there.
    click("budget.add");
    ASSERT_TRUE(testkit::waitUntil([&] { return sheet() && shown("txn.save"); }));
    nextFrame();
    EXPECT_EQ(textOf("sheet.title"), "Add transaction");
    EXPECT_EQ(sheet()->type(), "expense");
    EXPECT_EQ(sheet()->folio(), card);
    EXPECT_EQ(sheet()->dateLabel(), "Tue, Dec 15, 2026");
    EXPECT_EQ(textOf("txn.currency"), "USD");
    EXPECT_EQ(textOf("txn.account.label"), "Folio");
    EXPECT_TRUE(item("txn.amount")->hasActiveFocus());
    // A new transaction has no stored row yet, so there is nothing to delete.
    EXPECT_FALSE(shown("txn.delete"));

    // The date picker: 1 January 2000 up to a year from today, starting on the day.
    kit::DateRequest* request = sheet()->askDate();
    EXPECT_EQ(request->first(), QDate(2000, 1, 1));
    EXPECT_EQ(request->last(), QDate(2027, 12, 15));
    EXPECT_EQ(request->initial(), QDate(2026, 12, 15));
    // The answer goes back through the request into the sheet, which then shows the new day.
    request->pick(QDate(2026, 12, 1));
    EXPECT_EQ(sheet()->dateLabel(), "Tue, Dec 1, 2026");
}

TEST_F(BudgetPages, TypedAmountsSaveInMinorUnitsAndBadOnesAreRefusedWithNothingWritten) {
    const std::string card = folio("Card");
    const std::string food = category("Food", "expense");
    openBudget();
    struct Case {
        const char* typed;
        std::int64_t minor;
    };
    // The last two cases show the reading rules: "12.5" means 50 cents and not 5, giving 1250, and
    // " 1,234.56 " loses its outer blanks and its grouping comma to give 123456.
    for (const Case& c : {Case{"12", 1200}, Case{"12.5", 1250}, Case{" 1,234.56 ", 123456}}) {
        openSheet();
        // type sends keys to whatever has the focus, so a focus elsewhere would make the case test
        // nothing.
        ASSERT_TRUE(item("txn.amount")->hasActiveFocus()) << c.typed;
        type(c.typed);
        sheet()->pickCategory(QString::fromStdString(food));
        click("txn.save");
        waitClosed();
        const auto rows = allRows();
        ASSERT_FALSE(rows.empty());
        // Rows from earlier cases stay in the database, so the check looks for the amount anywhere
        // and does not rely on their order.
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.amountMinor == c.minor; }))
            << c.typed;
    }
    const std::size_t written = allRows().size();
    ASSERT_EQ(written, 3u);
    for (const char* bad : {"0", "-3", "abc", "", "   "}) {
        openSheet();
        // Set on the model, because an empty text cannot be typed.
        sheet()->setAmountText(bad);
        sheet()->pickCategory(QString::fromStdString(food));
        saveAndWaitError();
        EXPECT_EQ(textOf("txn.error"), "Enter an amount greater than zero.") << bad;
        EXPECT_TRUE(shown("txn.error"));
        // Closes the sheet without saving. The next case then starts with no message, which
        // saveAndWaitError needs in order to see the same text appear again.
        QTest::keyClick(window(), Qt::Key_Escape);
        waitClosed();
    }
    EXPECT_EQ(allRows().size(), written);
    (void)card;
}

TEST_F(BudgetPages, SwitchingTypeClearsTheCategoryAndTransfersPickBetweenTrackedFolios) {
    const std::string card = folio("Card");
    const std::string cash = folio("Cash", 0, false);
    const std::string savings = folio("Savings");
    const std::string food = category("Food", "expense");
    const std::string pay = category("Salary", "income");
    const std::string both = category("Refunds", "both");
    openBudget();
    openSheet();
    // Reduces the option maps to their stored values, so that the comparisons cover both which
    // entries are offered and their order.
    auto values = [](const QVariantList& options) {
        std::vector<std::string> out;
        for (const auto& option : options) out.push_back(option.toMap().value("value").toString().toStdString());
        return out;
    };
    EXPECT_EQ(values(sheet()->categoryOptions()), (std::vector<std::string>{food, both}));
    EXPECT_TRUE(shown("cat-expense"));
    sheet()->pickCategory(QString::fromStdString(food));
    // Provokes a refusal on purpose, so that there is a message for the change of type to clear.
    sheet()->setAmountText("");
    saveAndWaitError();
    ASSERT_FALSE(sheet()->error().isEmpty());

    click("txn.type.income");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("cat-income"); }));
    EXPECT_EQ(sheet()->category(), std::nullopt);
    EXPECT_EQ(sheet()->error(), "") << "a new type clears the message";
    EXPECT_EQ(values(sheet()->categoryOptions()), (std::vector<std::string>{pay, both}));
    EXPECT_EQ(sheet()->folio(), card) << "the folio stays";

    click("txn.type.transfer");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("txn.dest"); }));
    EXPECT_EQ(textOf("txn.account.label"), "From");
    EXPECT_EQ(textOf("txn.second.label"), "To");
    EXPECT_FALSE(shown("cat-income"));
    // Cash is missing because it is untracked. Card is offered although it is also the source;
    // choosing it is refused on save, not here.
    EXPECT_EQ(values(sheet()->destOptions()), (std::vector<std::string>{card, savings}));
    // The source list still holds Cash during a transfer, so the rule about tracked folios has to
    // be enforced again on save.
    EXPECT_EQ(values(sheet()->folioOptions()), (std::vector<std::string>{card, cash, savings}));
}

// Each refusal in the order the checks run, none of which writes anything.
TEST_F(BudgetPages, EveryRefusalSaysExactlyWhatIsWrongAndWritesNothing) {
    const std::string card = folio("Card");
    const std::string cash = folio("Cash", 0, false);
    const std::string food = category("Food", "expense");
    const std::string pay = category("Salary", "income");
    // The one row that may exist when the loop is done; the count of 1 below depends on it.
    const std::string gone = spend(card, 100, food);
    openBudget();
    struct Case {
        std::string message;
        // Each case gets a fresh sheet, already on expense with Card and today, and changes only
        // what leads to its message. "Pick a category." therefore needs no more than an amount.
        std::function<void(hub::TransactionSheetModel&)> setUp;
    };
    // The first case leaves both amount and folio wrong and expects the amount's message, which
    // pins down which check runs first. Each later case satisfies the checks before the one it is
    // after.
    const std::vector<Case> cases{
        {"Enter an amount greater than zero.", [](auto& s) { s.pickFolio(""); }},
        {"Pick a folio.", [](auto& s) { s.setAmountText("5"); s.pickFolio(""); }},
        {"Unknown folio.", [](auto& s) { s.setAmountText("5"); s.pickFolio("01HZX8Q2V3K4M5N6P7R8S9T0ZZ"); }},
        {"Pick a destination folio.", [](auto& s) { s.setAmountText("5"); s.setType("transfer"); }},
        {"Pick two different folios.",
         [&](auto& s) { s.setAmountText("5"); s.setType("transfer"); s.pickDest(QString::fromStdString(card)); }},
        {"Transfers are only allowed between tracked folios.",
         [&](auto& s) {
             s.setAmountText("5");
             s.setType("transfer");
             s.pickFolio(QString::fromStdString(cash));
             s.pickDest(QString::fromStdString(card));
         }},
        {"Pick a category.", [](auto& s) { s.setAmountText("5"); }},
        {"That category is expense-only.",
         [&](auto& s) { s.setAmountText("5"); s.setType("income"); s.pickCategory(QString::fromStdString(food)); }},
        {"That category is income-only.", [&](auto& s) { s.setAmountText("5"); s.pickCategory(QString::fromStdString(pay)); }},
        {"Income can only go into a tracked folio.",
         [&](auto& s) {
             s.setAmountText("5");
             s.setType("income");
             s.pickFolio(QString::fromStdString(cash));
             s.pickCategory(QString::fromStdString(pay));
         }},
    };
    for (const auto& c : cases) {
        openSheet();
        c.setUp(*sheet());
        saveAndWaitError();
        // A save that went through would have closed the sheet and left sheet() null, so the test
        // stops here with the message that was expected.
        ASSERT_NE(sheet(), nullptr) << c.message;
        EXPECT_EQ(textOf("txn.error"), QString::fromStdString(c.message));
        EXPECT_EQ(item("txn.error")->property("color").value<QColor>(), hub->theme().destructive());
        QTest::keyClick(window(), Qt::Key_Escape);
        waitClosed();
    }
    EXPECT_EQ(allRows().size(), 1u);

    // The transaction went away while its sheet was open.
    openSheet(gone);
    // Removes the row behind the open sheet. The values in the sheet are still valid, so the
    // refusal can come only from the attempt to update a row that is gone.
    testkit::runTask(hub->data().budgetDb().purgeTransaction(gone));
    saveAndWaitError();
    EXPECT_EQ(textOf("txn.error"), QString::fromStdString("Unknown transaction: " + gone));
    EXPECT_TRUE(shown("txn.save"));
    EXPECT_TRUE(allRows().empty());
}

TEST_F(BudgetPages, EditingKeepsAnArchivedCategoryTheStoredCurrencyAndTheLineItems) {
    const std::string card = folio("Card");
    const std::string food = category("Food", "expense");
    // A euro row in a dollar workspace with two items, 500 + 1500 = 2000, so that a save which
    // rebuilt the row from defaults would lose something visible.
    const std::string groceries = spend(card, 2000, food, kPageNow, "EUR", TxnType::expense, std::nullopt,
                                        {{std::nullopt, "Bread", 500}, {std::nullopt, "Cheese", 1500}});
    const auto before = testkit::runTask(txns().items(groceries));
    ASSERT_EQ(before.size(), 2u);
    // Archived after the row was stored: the row still points to it while the sheet no longer
    // offers it.
    testkit::runTask(hub->data().categoryRepo().setArchived(food, true));
    openBudget();
    openSheet(groceries);
    EXPECT_EQ(textOf("sheet.title"), "Transaction");
    EXPECT_EQ(textOf("txn.amount"), "20.00");
    EXPECT_EQ(textOf("txn.currency"), "EUR") << "the row's own currency";
    EXPECT_EQ(sheet()->categoryIndex(), -1) << "an archived category is not offered";
    EXPECT_FALSE(item("txn.amount")->hasActiveFocus());
    typeInto("txn.note", "  ");
    click("txn.amount");
    // The click may put the cursor anywhere in "20.00". End moves it behind the last digit,
    // Backspace leaves "20.0", and the 1 makes it "20.01", stored as 2001.
    QTest::keyClick(window(), Qt::Key_End);
    QTest::keyClick(window(), Qt::Key_Backspace);
    type("1");
    click("txn.save");
    waitClosed();
    const auto saved = row(groceries);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->amountMinor, 2001);
    // The sheet shows no selected category, yet a save must keep the stored one and neither clear
    // it nor refuse.
    EXPECT_EQ(saved->categoryUlid, std::optional<std::string>(food));
    EXPECT_EQ(saved->currency, "EUR");
    EXPECT_EQ(saved->note, std::nullopt) << "a blank note is none";
    // The items still add up to 2000 while the row now says 2001; an edit of the amount does not
    // touch them.
    EXPECT_EQ(testkit::runTask(txns().items(groceries)), before) << "the receipt's items stay";
}

TEST_F(BudgetPages, DeleteClosesAfterTheSoftDeleteAndAFailedReadLeavesTheSheetOpenWithANotice) {
    const std::string card = folio("Card");
    const std::string food = category("Food", "expense");
    const std::string first = spend(card, 700, food);
    const std::string second = spend(card, 800, food);
    openBudget();
    openSheet(first);
    click("txn.delete");
    waitClosed();
    // find no longer returns a row that is soft-deleted.
    EXPECT_EQ(row(first), std::nullopt);
    // The list reads again after the delete, so its line may outlast the sheet for a moment.
    ASSERT_TRUE(testkit::waitUntil([&] { return !find(key("budget.txn.", first)); }));

    // Any failure other than a refusal: a short notice, the sheet and its values stay.
    openSheet(second);
    auto& db = hub->data().budgetDb().connection();
    // With the table renamed the save runs into an SQLite error that names it, which is the word
    // the notice is checked for.
    testkit::runTask(db.write({"transaction_items"}, [](SQLite::Database& c) {
        c.exec("ALTER TABLE transaction_items RENAME TO items_away");
    }));
    sheet()->setAmountText("9");
    sheet()->save();
    ASSERT_TRUE(testkit::waitUntil([&] { return find("toast.text") && textOf("toast.text").contains("transaction_items"); }));
    EXPECT_TRUE(shown("txn.save"));
    EXPECT_EQ(textOf("txn.amount"), "9");
    // The failed save must not leave a half-done change: the stored amount is still 800, not the
    // 900 that was entered.
    EXPECT_EQ(row(second)->amountMinor, 800);
    testkit::runTask(db.write({"transaction_items"}, [](SQLite::Database& c) {
        c.exec("ALTER TABLE items_away RENAME TO transaction_items");
    }));
}

// A query that fails leaves no header over nothing: the page says why and reads again.
TEST_F(BudgetPages, AFailedReadShowsItsMessageAndTryAgainReadsAgain) {
    const std::string card = folio("Card");
    openBudget();
    ASSERT_TRUE(testkit::waitUntil([&] { return shown(key("budget.folio.", card)); }));
    auto& db = hub->data().budgetDb().connection();
    // The notice for transactions makes the open page run its query again, and this time the table
    // is not there.
    testkit::runTask(db.write({"transactions"}, [](SQLite::Database& c) {
        c.exec("ALTER TABLE transactions RENAME TO transactions_away");
    }));
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("budget.retry"); }));
    EXPECT_TRUE(textOf("budget.error").contains("transactions")) << textOf("budget.error").toStdString();
    EXPECT_FALSE(shown("budget.scroll"));
    EXPECT_FALSE(shown("budget.empty"));
    // Put back without a change notice: only the button brings the page back.
    testkit::runTask(db.read([](SQLite::Database& c) { c.exec("ALTER TABLE transactions_away RENAME TO transactions"); }));
    nextFrame();
    // If the page had recovered by itself, the click below would prove nothing about the button.
    ASSERT_TRUE(shown("budget.retry"));
    click("budget.retry");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown(key("budget.folio.", card)); }));
    EXPECT_FALSE(shown("budget.retry"));
}

TEST_F(BudgetPages, KeyboardWalksTheSheetRunsSaveWithEnterAndReachesEveryRecentLine) {
    const std::string card = folio("Card");
    const std::string food = category("Food", "expense");
    // Dated a day before the other rows, so its line is certain to come last in the list.
    const std::string older = spend(card, 700, food, utcAtHour(2026, 12, 14, 16));
    const std::string newer = spend(card, 800, food);
    openBudget();
    openSheet();
    ASSERT_TRUE(item("txn.amount")->hasActiveFocus());
    // Going back from the amount lands on the selected type. The walk starts there, so its first
    // Tab returns to the amount and each further one has to reach exactly the next stop.
    QTest::keyClick(window(), Qt::Key_Backtab);
    EXPECT_TRUE(item("txn.type.expense")->hasActiveFocus());
    for (const char* next : {"txn.amount", "txn.account", "cat-expense", "txn.date", "txn.note", "txn.save"}) {
        QTest::keyClick(window(), Qt::Key_Tab);
        EXPECT_TRUE(item(next)->hasActiveFocus()) << next;
    }
    click("txn.amount");
    type("7");
    // Return in the amount field must run the save. The refusal for the missing category shows
    // that it did, and the sheet stays open for the second try from the note field.
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(testkit::waitUntil([&] { return sheet()->error() == "Pick a category."; }));
    sheet()->pickCategory(QString::fromStdString(food));
    typeInto("txn.note", "tea");
    QTest::keyClick(window(), Qt::Key_Return);
    waitClosed();
    // Two rows were stored at the start and the sheet added one; the refused try added none.
    ASSERT_EQ(allRows().size(), 3u);

    // Escape drops what was typed.
    openSheet();
    type("5");
    QTest::keyClick(window(), Qt::Key_Escape);
    waitClosed();
    EXPECT_EQ(allRows().size(), 3u);

    // Tab from Add walks the recent lines; Enter opens the focused one.
    nextFrame();
    item("budget.add")->forceActiveFocus(Qt::TabFocusReason);
    std::vector<std::string> reached;
    // Other controls may take the focus before the first line does, so more than three Tabs are
    // allowed. The limit ends the loop if the lines are never reached.
    for (int i = 0; i < 10 && reached.size() < 3; ++i) {
        QTest::keyClick(window(), Qt::Key_Tab);
        for (const auto& line : page()->figures().recent)
            if (item(key("budget.txn.", line.key))->hasActiveFocus()) reached.push_back(line.key);
    }
    ASSERT_EQ(reached.size(), 3u);
    EXPECT_EQ(reached[2], older);
    // This row and the one saved from the sheet share a day, and their order is not fixed here, so
    // only the fact that it was reached is checked.
    EXPECT_NE(std::find(reached.begin(), reached.end(), newer), reached.end());
    // The focus rests on the third line, the older row stored as 700, so the sheet that opens
    // reads 7.00 and offers Delete.
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(testkit::waitUntil([&] { return sheet() && shown("txn.delete"); }));
    EXPECT_EQ(textOf("txn.amount"), "7.00");
}

}  // namespace
