// The group settle-up, add-friend and friend settle-up sheets in the budget pane, offscreen
// against the fake budget server: what each opens with, its checks, what it writes or
// sends, and how a failure leaves it. Any QML warning fails a test.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QDate>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "budget/features/shared/run_online.h"
#include "budget/features/shared/settle_up.h"
#include "budget/qml/friend_sheets_model.h"
#include "budget/qml/settle_up_sheet_model.h"
#include "budget/qml/shared_sheets.h"
#include "budget/tests/budget_pane_support.h"
#include "platform/async/detach.h"
#include "testkit/run_task.h"

namespace {

using testkit::runTask;
using testkit::waitUntil;

// The pane, the fake server, the connection and the window helpers come from the base fixture.
// Each test first sets up the server, then calls `load`, and only then makes groups, folios or
// friends, because those helpers work through the pane's scope. A sheet is opened with `start`,
// driven by clicks and keys, and awaited with `waitClosed`.
class SharedSheetsPages : public ::testing::Test, public budgettest::PaneFixture {
protected:
    // Ben needs an account on the server before a test can add him as a friend by his address. The
    // connection starts online, and a test that needs it offline switches it off itself.
    SharedSheetsPages() {
        server.addAccount(budgettest::person(budgettest::kBen, "Ben"));
        connection->set(true);
    }

    // Signing in comes before the pane is loaded. The tests use the widths 1100 and 420, the
    // narrow one together with the dark theme.
    void load(int width, bool dark = false) {
        signIn();
        loadSignedIn(width, dark);
    }

    // This dereferences the pane's scope, so it may be used only after `load`.
    budget::Scope& scope() const { return *pane->scope(); }
    QObject* context() const { return qml.object(QStringLiteral("pane")); }

    // Starts a sheet function; `closed` turns true when it completes.
    void start(QCoro::Task<> showing) {
        // Each start gets a new flag. A sheet that was opened earlier holds its own flag and
        // cannot mark this one as closed.
        closed = std::make_shared<bool>(false);
        // The task and the flag are passed to the lambda as parameters and not captured. A
        // coroutine keeps its parameters in its own frame, whereas captures belong to the lambda
        // object, which is gone at the end of this statement while the coroutine may still be
        // suspended.
        platform::async::detach(
            [](QCoro::Task<> task, std::shared_ptr<bool> done) -> QCoro::Task<> {
                co_await std::move(task);
                *done = true;
            }(std::move(showing), closed),
            "sheet under test");
    }
    // Waits for both signs of closing: the sheet's function has returned and its item is no longer
    // shown. A failed assertion here leaves only this helper, so the test carries on with its next
    // line.
    void waitClosed(const QString& sheet) {
        ASSERT_TRUE(waitUntil([&] { return *closed && !shown(sheet); })) << sheet.toStdString() << " stayed open";
    }

    template <class Model>
    Model* modelOf(const QString& sheet) const {
        // The result is null while the sheet is not shown, and also when its model is of another
        // type. Tests poll until it is not null before they use the model.
        QQuickItem* item = shownItem(sheet);
        return item ? qobject_cast<Model*>(item->property("model").value<QObject*>()) : nullptr;
    }

    // A trip in euros with me, Ann, Ben and Olga (who left), in the local store alone.
    budget::SharedGroupBundle trip() {
        auto row = budget::tables::sharedGroups.companion()
                       .set(&budget::SharedGroupRow::ulid, std::string(kGroup))
                       .set(&budget::SharedGroupRow::kind, std::string("trip"))
                       .set(&budget::SharedGroupRow::name, std::string("Lisbon"))
                       .set(&budget::SharedGroupRow::currency, std::string("EUR"))
                       .set(&budget::SharedGroupRow::myMemberUlid, std::string(kMe))
                       .set(&budget::SharedGroupRow::updatedAt, budget::localNow());
        // The group row is written first and its members after it. The bundle is then read back
        // from the store, so the sheet is given what the store holds and not the values typed
        // here.
        runTask(scope().sharedStore().upsertSharedGroup(row));
        auto member = [](const char* ulid, const char* name, const char* status) {
            return budget::tables::sharedMembers.companion()
                .set(&budget::SharedMemberRow::ulid, std::string(ulid))
                .set(&budget::SharedMemberRow::groupUlid, std::string(kGroup))
                .set(&budget::SharedMemberRow::status, std::string(status))
                .set(&budget::SharedMemberRow::name, std::string(name))
                .set(&budget::SharedMemberRow::isMe, std::string(ulid) == kMe);
        };
        runTask(scope().sharedStore().replaceSharedMembers(
            kGroup, {member(kMe, "Me", "active"), member(kAnn, "Ann", "active"), member(kOld, "Olga", "left"),
                     member(kBenMember, "Ben", "active")}));
        const auto bundle = runTask(scope().sharedStore().loadSharedGroup(kGroup));
        EXPECT_TRUE(bundle);
        // If the group cannot be loaded, the expectation above reports it and an empty bundle is
        // returned, so an empty optional is never dereferenced.
        return bundle ? *bundle : budget::SharedGroupBundle{};
    }
    // Reads the store anew on each call, so it shows what a sheet has just written. A group that
    // cannot be loaded also gives an empty list.
    std::vector<budget::SharedSettlementRow> settlements() {
        const auto bundle = runTask(scope().sharedStore().loadSharedGroup(kGroup));
        return bundle ? bundle->settlements : std::vector<budget::SharedSettlementRow>{};
    }
    std::string folio(std::string name, std::string currency) {
        const std::string ulid = runTask(scope().accountRepository().create(std::move(name), "card", std::move(currency),
                                                                             "\U0001F4B5", 0, true));
        // Creating the account finishes before the scope's account list is sure to show it.
        // Waiting for the id to appear means that a sheet opened next can offer the folio.
        EXPECT_TRUE(waitUntil([&] {
            for (const auto& row : scope().accounts().get())
                if (row.ulid == ulid) return true;
            return false;
        }));
        return ulid;
    }
    void exec(const std::string& sql) {
        // The statement goes through the app's own database connection, named as a write to the
        // settlements table. The SQL is passed as an argument because the lambda captures nothing.
        runTask(db->connection().write({"shared_settlements"},
                                       [](SQLite::Database& c, const std::string& s) { c.exec(s); }, sql));
    }
    // Works through real clicks and keys, as a user would. Typing alone would add to the text
    // already there, such as an amount filled in on opening, so everything is selected and deleted
    // first.
    void replaceText(const QString& field, const char* text) {
        click(field);
        QTest::keyClick(qml.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(qml.window(), Qt::Key_Delete);
        typeText(text);
    }
    // An empty label means that the chip is not shown.
    QString chipLabel(const std::string& name) const {
        QQuickItem* chip = shownItem(QString::fromStdString(name));
        return chip ? chip->property("label").toString() : QString();
    }

    // Ben as a friend who owes me 12.50 in the pair group's currency (USD here).
    budget::FriendView benOwingMe() {
        // The friend request goes through the server and may take longer than a local call, so it
        // gets a limit of 30 seconds.
        runTask(scope().sharedRepository().addFriend("ben@example.com"), std::chrono::seconds(30));
        EXPECT_TRUE(waitUntil([&] { return !scope().friends().get().empty(); }));
        if (scope().friends().get().empty()) return scope().friends().get().front();
        const budget::FriendView first = scope().friends().get().front();
        const budget::SharedGroupBundle& pair = first.group();
        std::string ben;
        // The pair group has the two of us as members, so the one that is not me is Ben.
        for (const auto& m : pair.members)
            if (m.ulid != pair.group.myMemberUlid) ben = m.ulid;
        budget::SharedExpenseInput input;
        input.amountMinor = 1250;
        input.occurredOn = budget::localNow();
        input.paidBy = pair.group.myMemberUlid;
        input.exact = budget::PersonMinor{{ben, 1250}};
        runTask(scope().sharedRepository().saveExpense(pair.group.ulid, input));
        // The friends list follows the saved expense with a delay. Without this wait, the view
        // returned below could still be the settled one.
        EXPECT_TRUE(waitUntil([&] {
            return !scope().friends().get().empty() && !scope().friends().get().front().settled();
        }));
        // Read again on purpose: `first` is a copy taken before the expense existed and would
        // still show no debt.
        return scope().friends().get().front();
    }
    std::vector<testkit::RecordedRequest> settleCalls() const {
        return server.requests("POST", "/shared/friends/.*/settle");
    }

    // It has a value from the start, so it can be read even before a sheet has been started.
    std::shared_ptr<bool> closed = std::make_shared<bool>(false);

    static constexpr char kGroup[] = "01HGROUP000000000000000001";
    static constexpr char kMe[] = "01HMEMBERME000000000000001";
    static constexpr char kAnn[] = "01HMEMBERANN00000000000001";
    static constexpr char kOld[] = "01HMEMBEROLD00000000000001";
    static constexpr char kBenMember[] = "01HMEMBERBEN00000000000001";
};

TEST_F(SharedSheetsPages, ADebtIOweOpensWithMeAsPayerAndSavesThroughAFolio) {
    // The server offers no shared endpoints in this test, and the group and the payment are both
    // checked in the local store. It is set before `load` so that it holds from the pane's first
    // requests.
    server.setSharedEndpoints(false);
    load(1100);
    const budget::SharedGroupBundle group = trip();
    const std::string cash = folio("Cash", "EUR");
    const std::string card = folio("Card", "USD");

    // My debt is second in the list, after one between Ann and Ben. The sheet must still open with
    // mine, from me to Ann for 1250, and not simply with the first.
    start(budget::showSettleUp(context(), group, {{kAnn, kBenMember, 300}, {kMe, kAnn, 1250}}));
    ASSERT_TRUE(waitUntil([&] { return modelOf<budget::SettleUpSheetModel>("settle-up-sheet") != nullptr; }));
    auto* sheet = modelOf<budget::SettleUpSheetModel>("settle-up-sheet");
    EXPECT_EQ(sheet->from(), kMe);
    EXPECT_EQ(sheet->to(), kAnn);
    ASSERT_TRUE(waitUntil([&] { return shown(QString("chip-settle-from-") + kMe); }));
    EXPECT_EQ(chipLabel(std::string("chip-settle-from-") + kMe), "You");
    EXPECT_EQ(textOf("settle-amount"), "12.50");
    // Olga has left the group, so she is not offered as a payer.
    EXPECT_FALSE(shown(QString("chip-settle-from-") + kOld));

    click("settle-record");
    ASSERT_TRUE(waitUntil([&] { return sheet->recordOn(); }));
    EXPECT_EQ(sheet->folioLabel(), "From folio");
    EXPECT_TRUE(waitUntil([&] { return shown(QString::fromStdString("chip-settle-folio-" + cash)); }));
    // The group is in euros, so the folio in dollars is not offered.
    EXPECT_FALSE(shown(QString::fromStdString("chip-settle-folio-" + card)));
    click("settle-note");
    typeText("Dinner");

    click("settle-save");
    waitClosed("settle-up-sheet");
    const auto rows = settlements();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].fromMemberUlid, kMe);
    EXPECT_EQ(rows[0].toMemberUlid, kAnn);
    EXPECT_EQ(rows[0].amountMinor, 1250);
    // No folio chip was clicked. Turning the switch on was enough to take the one folio in the
    // group's currency.
    EXPECT_EQ(rows[0].pendingLedgerAccountUlid, std::optional<std::string>(cash));
    EXPECT_EQ(rows[0].note, std::optional<std::string>("Dinner"));
}

TEST_F(SharedSheetsPages, ADebtBetweenOthersOffersNoFolio) {
    server.setSharedEndpoints(false);
    load(420, true);
    const budget::SharedGroupBundle group = trip();
    folio("Cash", "EUR");

    start(budget::showSettleUp(context(), group, {{kAnn, kBenMember, 500}}));
    ASSERT_TRUE(waitUntil([&] { return modelOf<budget::SettleUpSheetModel>("settle-up-sheet") != nullptr; }));
    auto* sheet = modelOf<budget::SettleUpSheetModel>("settle-up-sheet");
    EXPECT_EQ(sheet->from(), kAnn);
    EXPECT_EQ(sheet->to(), kBenMember);
    // Whole amounts open without decimals, so 500 reads "5", where 1250 reads "12.50".
    EXPECT_EQ(textOf("settle-amount"), "5");
    ASSERT_TRUE(waitUntil([&] { return shown(QString("chip-settle-to-") + kBenMember); }));
    EXPECT_FALSE(shown("settle-record"));

    // From the amount, Tab moves among the sheet's own controls to the save button.
    QQuickItem* sheetItem = shownItem("settle-up-sheet");
    // The sheet takes the focus some time after it appears. A Tab pressed before that would start
    // from a control behind it.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* focused = qml.window()->activeFocusItem();
        return focused && (focused == sheetItem || sheetItem->isAncestorOf(focused));
    })) << "the sheet never took the focus";
    bool reachedSave = false;
    // The limit of 40 ends the loop when the focus goes round without reaching the save button, so
    // the test fails instead of running for ever.
    for (int tab = 0; tab < 40 && !reachedSave; ++tab) {
        QTest::keyClick(qml.window(), Qt::Key_Tab);
        QQuickItem* focused = qml.window()->activeFocusItem();
        // An item is not its own ancestor, so the focus has to be on a control inside the sheet
        // and not on the sheet item itself.
        ASSERT_TRUE(focused && sheetItem->isAncestorOf(focused))
            << "Tab " << tab << " left the sheet for " << (focused ? focused->objectName().toStdString() : "nothing");
        reachedSave = focused->objectName() == "settle-save";
    }
    EXPECT_TRUE(reachedSave);

    click("settle-save");
    waitClosed("settle-up-sheet");
    const auto rows = settlements();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].fromMemberUlid, kAnn);
    EXPECT_EQ(rows[0].toMemberUlid, kBenMember);
    EXPECT_FALSE(rows[0].pendingLedgerAccountUlid);
}

// Enter in the amount records the payment, as the sheet's button does.
TEST_F(SharedSheetsPages, EnterInTheAmountRecordsThePayment) {
    server.setSharedEndpoints(false);
    load(1100);
    const budget::SharedGroupBundle group = trip();
    start(budget::showSettleUp(context(), group, {{kAnn, kBenMember, 500}}));
    // Nothing is clicked here: the amount field takes the focus by itself on opening. Key events
    // go to whatever has the focus, so Return may be sent only after that.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* focused = qml.window()->activeFocusItem();
        return focused && focused->objectName() == "settle-amount";
    }));
    QTest::keyClick(qml.window(), Qt::Key_Return);
    waitClosed("settle-up-sheet");
    const auto rows = settlements();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].amountMinor, 500);
}

// The sheet is never reopened between the steps. Each one mends what the last message complained
// of, which shows that the people are checked before the amount and the amount before anything is
// written.
TEST_F(SharedSheetsPages, ErrorsComeInOrderAndAFailedWriteKeepsWhatWasTyped) {
    server.setSharedEndpoints(false);
    load(1100);
    const budget::SharedGroupBundle group = trip();

    // With no debts to suggest, the sheet still puts me as the payer, but leaves the payee and the
    // amount open.
    start(budget::showSettleUp(context(), group, {}));
    ASSERT_TRUE(waitUntil([&] { return modelOf<budget::SettleUpSheetModel>("settle-up-sheet") != nullptr; }));
    auto* sheet = modelOf<budget::SettleUpSheetModel>("settle-up-sheet");
    EXPECT_EQ(sheet->from(), kMe);
    EXPECT_EQ(textOf("settle-amount"), "");

    click("settle-save");
    ASSERT_TRUE(waitUntil([&] { return shown("settle-error"); }));
    EXPECT_EQ(textOf("settle-error"), budget::kSettlePeopleError);
    // Paying myself gets the same message as having no payee.
    click(QString("chip-settle-to-") + kMe);
    click("settle-save");
    ASSERT_TRUE(waitUntil([&] { return sheet->error() == budget::kSettlePeopleError; }));
    click(QString("chip-settle-to-") + kAnn);
    click("settle-save");
    ASSERT_TRUE(waitUntil([&] { return textOf("settle-error") == budget::kSettleAmountError; }));
    // A zero is refused with the same message as an empty amount.
    replaceText("settle-amount", "0");
    click("settle-save");
    EXPECT_EQ(sheet->error(), budget::kSettleAmountError);

    // The device's store refuses the row.
    exec("CREATE TRIGGER refuse_settlements BEFORE INSERT ON shared_settlements "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // The amount is valid now, so the save passes the sheet's own checks and reaches the store,
    // where the trigger aborts the insert.
    replaceText("settle-amount", "7.5");
    click("settle-save");
    ASSERT_TRUE(waitUntil([&] { return textOf("settle-error") == budget::kSettleWriteFailed; }));
    EXPECT_TRUE(shown("settle-up-sheet"));
    // The failed write must not complete the sheet's function, or its caller would go on as if the
    // sheet were done.
    EXPECT_FALSE(*closed);
    EXPECT_EQ(textOf("settle-amount"), "7.5");
    EXPECT_EQ(sheet->to(), kAnn);
    EXPECT_TRUE(settlements().empty());

    // With the trigger gone, a second click saves without anything being typed again. Exactly one
    // row of 750 shows that the failed attempt left nothing behind.
    exec("DROP TRIGGER refuse_settlements");
    click("settle-save");
    waitClosed("settle-up-sheet");
    ASSERT_EQ(settlements().size(), 1u);
    EXPECT_EQ(settlements()[0].amountMinor, 750);
}

TEST_F(SharedSheetsPages, AddingAFriendSendsTheTrimmedHandleOnce) {
    load(1100);
    start(budget::showAddFriend(context()));
    ASSERT_TRUE(waitUntil([&] { return modelOf<budget::AddFriendSheetModel>("add-friend-sheet") != nullptr; }));
    auto* sheet = modelOf<budget::AddFriendSheetModel>("add-friend-sheet");

    // The field takes the focus on open; nothing goes for blank text.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* focused = qml.window()->activeFocusItem();
        return focused && focused->objectName() == "friend-handle";
    }));
    typeText("   ");
    click("friend-send");
    // Sending sets busy at once, as the next step shows, so a model that is not busy right after
    // the click has started no request.
    EXPECT_FALSE(sheet->busy());

    // An unknown person, sent with Return: the server's word, and the text stays for correction.
    replaceText("friend-handle", "nobody@example.com");
    QTest::keyClick(qml.window(), Qt::Key_Return);
    EXPECT_TRUE(sheet->busy());
    ASSERT_TRUE(waitUntil([&] { return snacks()->text() == "We couldn't find that person."; }));
    EXPECT_TRUE(waitUntil([&] { return !sheet->busy(); }));
    EXPECT_TRUE(shown("add-friend-sheet"));
    EXPECT_EQ(textOf("friend-handle"), "nobody@example.com");
    EXPECT_TRUE(shownItem("friend-send")->property("enabled").toBool());

    // Offline: nothing reaches the server and busy clears.
    connection->set(false);
    // The request for the unknown person is still on record and would otherwise be counted as sent
    // while offline.
    server.clearRequests();
    click("friend-send");
    ASSERT_TRUE(waitUntil([&] { return snacks()->text() == budget::kOfflineActionMessage; }));
    EXPECT_TRUE(waitUntil([&] { return !sheet->busy(); }));
    EXPECT_TRUE(server.requests("POST", "/shared/friends").empty());
    connection->set(true);

    // A second tap while the first request runs does nothing.
    replaceText("friend-handle", "  ben@example.com  ");
    // Calls the model directly, because the disabled button would swallow a second click. This way
    // the model's own guard is what stops the second request.
    sheet->send();
    EXPECT_TRUE(sheet->busy());
    EXPECT_FALSE(shownItem("friend-send")->property("enabled").toBool());
    sheet->send();
    waitClosed("add-friend-sheet");
    const auto sent = server.requests("POST", "/shared/friends");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(sent[0].body), nlohmann::json({{"handle", "ben@example.com"}}));
    EXPECT_EQ(snacks()->text(), "Request sent. If they don't use Zavrik Budget yet, they'll get an email.");
    // The sheet closes once the request has gone through, and the friends list may follow a little
    // later, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return !scope().friends().get().empty(); }));
    EXPECT_EQ(scope().friends().get().front().friendRow().name, "Ben");
}

TEST_F(SharedSheetsPages, FriendSettleBodiesCarryOnlyWhatDiffersFromTheFullBalance) {
    load(1100);
    const budget::FriendView ben = benOwingMe();
    ASSERT_FALSE(ben.settled());
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    const std::string path = "/shared/friends/" + ben.ulid() + "/settle";

    // Checks inside the sheet; with no folio in dollars the switch cannot be turned on.
    start(budget::showFriendSettle(context(), ben));
    ASSERT_TRUE(waitUntil([&] { return modelOf<budget::FriendSettleSheetModel>("friend-settle-sheet") != nullptr; }));
    auto* sheet = modelOf<budget::FriendSettleSheetModel>("friend-settle-sheet");
    EXPECT_EQ(textOf("friend-settle-direction"), "Ben pays you");
    EXPECT_EQ(textOf("friend-settle-amount"), "12.50");
    EXPECT_EQ(sheet->amountHint(), "Amount (USD)");
    ASSERT_TRUE(waitUntil([&] { return shown("friend-settle-record"); }));
    // Ben's balance is in dollars and no dollar folio exists yet. The switch is shown but cannot
    // be used.
    EXPECT_FALSE(shownItem("friend-settle-record")->property("enabled").toBool());
    // 13.00 is above the balance of 12.50, so the sheet itself refuses it and no request goes out.
    replaceText("friend-settle-amount", "13");
    click("friend-settle-save");
    ASSERT_TRUE(waitUntil([&] { return shown("friend-settle-error"); }));
    EXPECT_EQ(textOf("friend-settle-error"), "That is more than the $12.50 balance.");
    EXPECT_TRUE(settleCalls().empty());
    // Escape closes the sheet and lets its function complete, still without a request.
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    waitClosed("friend-settle-sheet");
    EXPECT_TRUE(settleCalls().empty());

    // This folio is made only now, because the checks above depend on there being none in dollars.
    const std::string dollars = folio("Wallet", "USD");
    // The body is compared as a whole, so a field too many fails a case just as a missing one
    // does.
    struct Case {
        const char* name;
        const char* typed;  // null: the amount as it opens
        bool record;
        nlohmann::json body;
    };
    // An untouched amount is left out of the body, which stands for the full balance. A different
    // one, 12.49 against 12.50, is sent as text. The folio is named only when the record switch is
    // on.
    const std::vector<Case> cases = {
        {"the full balance", nullptr, false, {{"currency", "USD"}, {"occurred_on", today}}},
        {"a cent less", "12.49", false, {{"amount", "12.49"}, {"currency", "USD"}, {"occurred_on", today}}},
        {"into a folio",
         nullptr,
         true,
         {{"currency", "USD"}, {"occurred_on", today}, {"ledger_account", dollars}}},
    };
    // Each case opens the sheet from the same view of Ben, read before the first settle, so the
    // balance handed over is 12.50 every time.
    for (const auto& c : cases) {
        // A sync already running (the pane's own, on a slow machine) would be joined rather
        // than started, and its pulls may come before the requests are cleared.
        ASSERT_TRUE(waitUntil([&] { return !scope().sync().running(); })) << c.name;
        server.clearRequests();
        start(budget::showFriendSettle(context(), ben));
        ASSERT_TRUE(waitUntil([&] { return shown("friend-settle-sheet"); })) << c.name;
        if (c.typed) replaceText("friend-settle-amount", c.typed);
        if (c.record) {
            click("friend-settle-record");
            ASSERT_TRUE(waitUntil([&] { return shown(QString::fromStdString("chip-friend-settle-folio-" + dollars)); }))
                << c.name;
        }
        click("friend-settle-save");
        waitClosed("friend-settle-sheet");
        const auto sent = settleCalls();
        ASSERT_EQ(sent.size(), 1u) << c.name;
        // The server records the full path, including the API prefix that the path built above
        // leaves out.
        EXPECT_EQ(sent[0].path, "/api/v1" + path) << c.name;
        EXPECT_EQ(nlohmann::json::parse(sent[0].body), c.body) << c.name;
        EXPECT_EQ(snacks()->text(), "Settled up") << c.name;
        // Only a settle into a folio starts the ledger sync that brings its entry.
        if (c.record) {
            EXPECT_TRUE(waitUntil([&] { return !server.requests("GET", "/accounts").empty(); })) << c.name;
        } else {
            EXPECT_TRUE(server.requests("GET", "/accounts").empty()) << c.name;
        }
    }
}

// The refusal comes from the server and not from the sheet: 4 is below the balance of 12.50, so
// the sheet's own check passes and the request is sent.
TEST_F(SharedSheetsPages, ARefusedFriendSettleStaysOpenAsTyped) {
    load(420, true);
    const budget::FriendView ben = benOwingMe();
    testkit::Reply refused;
    refused.status = 422;
    // The body has a general message and one for the amount field. The one shown to the user has
    // to be the field's, "Too late to settle.", and not "Nope".
    refused.body = R"({"message":"Nope","errors":{"amount":["Too late to settle."]}})";
    // The scripted reply has to be in place before the save is clicked. It is set after
    // `benOwingMe`, whose own requests need the normal server.
    server.script("POST", "/shared/friends/.*/settle", refused);
    start(budget::showFriendSettle(context(), ben));
    ASSERT_TRUE(waitUntil([&] { return modelOf<budget::FriendSettleSheetModel>("friend-settle-sheet") != nullptr; }));
    auto* sheet = modelOf<budget::FriendSettleSheetModel>("friend-settle-sheet");
    replaceText("friend-settle-amount", "4");
    click("friend-settle-save");
    ASSERT_TRUE(waitUntil([&] { return snacks()->text() == "Too late to settle."; }));
    // Busy has to clear after the refusal, otherwise the sheet would stay open with no way to send
    // again.
    EXPECT_TRUE(waitUntil([&] { return !sheet->busy(); }));
    EXPECT_TRUE(shown("friend-settle-sheet"));
    EXPECT_FALSE(*closed);
    EXPECT_EQ(textOf("friend-settle-amount"), "4");
}

}  // namespace
