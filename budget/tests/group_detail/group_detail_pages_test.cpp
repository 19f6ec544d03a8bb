// A shared group's page in the budget pane, offscreen: a household month (empty, without a
// budget, over it), a trip whole and by month, removing a payment, where an expense tap
// goes, pull to refresh and a group that is not there. Any QML warning fails a test.
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include "budget/core/local_date.h"
#include "budget/features/shared/group_detail.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/group_detail_model.h"
#include "budget/tests/budget_pane_support.h"
#include "testkit/run_task.h"

namespace {

using platform::sql::DateTime;
using testkit::runTask;
using testkit::waitUntil;

// Runs the page against rows written straight into the local store, all under one group. A test
// calls load() first, because store() is reached through the loaded pane, then writes its rows and
// calls open(). Dates are taken from the clock, so expected month names have to be computed and
// not written out.
class GroupDetailPages : public ::testing::Test, public budgettest::PaneFixture {
protected:
    GroupDetailPages() {
        // The groups live in the local store alone: without shared endpoints the pane's
        // sync keeps them.
        server.setSharedEndpoints(false);
    }

    void load(int width, bool dark = false) {
        signIn();
        loadSignedIn(width, dark);
    }

    // Looks the model up afresh at each call and gives null while no group page is shown, or if
    // its model is of another type. Tests use the result unchecked only after open() has waited
    // for it.
    budget::GroupDetailModel* detail() const {
        QQuickItem* view = shownItem("group-detail");
        return view ? qobject_cast<budget::GroupDetailModel*>(view->property("model").value<QObject*>()) : nullptr;
    }

    budget::SharedStore& store() { return pane->scope()->sharedStore(); }

    // Stores the group with me as owner, together with its members. No budget means the group has
    // no monthly limit, which is also how the trips are set up.
    void group(const std::string& kind, std::optional<std::int64_t> budget = std::nullopt,
               std::string name = "Flat 4B", bool withAnn = true) {
        auto row = budget::tables::sharedGroups.companion()
                       .set(&budget::SharedGroupRow::ulid, std::string(kGroup))
                       .set(&budget::SharedGroupRow::kind, kind)
                       .set(&budget::SharedGroupRow::name, std::move(name))
                       .set(&budget::SharedGroupRow::currency, std::string("EUR"))
                       .set(&budget::SharedGroupRow::monthlyBudgetMinor, budget)
                       .set(&budget::SharedGroupRow::myMemberUlid, std::string(kMe))
                       .set(&budget::SharedGroupRow::myRole, std::string("owner"))
                       .set(&budget::SharedGroupRow::updatedAt, budget::localNow());
        runTask(store().upsertSharedGroup(row));
        auto member = [](const char* ulid, const char* name, const char* status, bool me) {
            return budget::tables::sharedMembers.companion()
                .set(&budget::SharedMemberRow::ulid, std::string(ulid))
                .set(&budget::SharedMemberRow::groupUlid, std::string(kGroup))
                .set(&budget::SharedMemberRow::status, std::string(status))
                .set(&budget::SharedMemberRow::name, std::string(name))
                .set(&budget::SharedMemberRow::isMe, me);
        };
        std::vector<budget::SharedMembersCompanion> members = {member(kMe, "Me", "active", true)};
        if (withAnn) members.push_back(member(kAnn, "Ann", "active", false));
        // Ben is the member who doesn't count as active. Beside Ann he has left the group; without
        // her he is only invited, which leaves me as the sole active member and brings up the
        // invite nudge.
        members.push_back(member(kBen, "Ben", withAnn ? "left" : "invited", false));
        runTask(store().replaceSharedMembers(kGroup, members));
    }

    void expense(const std::string& ulid, const std::string& paidBy, std::int64_t amount, DateTime on,
                 std::optional<std::string> note, std::optional<std::string> split = std::nullopt) {
        auto row = budget::tables::sharedExpenses.companion()
                       .set(&budget::SharedExpenseRow::ulid, ulid)
                       .set(&budget::SharedExpenseRow::groupUlid, std::string(kGroup))
                       .set(&budget::SharedExpenseRow::paidByMemberUlid, paidBy)
                       .set(&budget::SharedExpenseRow::amountMinor, amount)
                       .set(&budget::SharedExpenseRow::occurredOn, on)
                       .set(&budget::SharedExpenseRow::note, std::move(note))
                       .set(&budget::SharedExpenseRow::splitMode, std::string("equal"))
                       .set(&budget::SharedExpenseRow::splitUlid, std::move(split))
                       .set(&budget::SharedExpenseRow::dirty, false)
                       .set(&budget::SharedExpenseRow::updatedAt, budget::localNow());
        runTask(store().upsertSharedExpense(row));
        // Ann's share is the remainder and not a second half, so the shares add up to the amount
        // even when it is odd: 4201 would give 2100 and 2101.
        runTask(store().replaceShares(ulid, {{kMe, amount / 2}, {kAnn, amount - amount / 2}}));
    }

    void settlement(const std::string& ulid, std::int64_t amount, DateTime on) {
        auto row = budget::tables::sharedSettlements.companion()
                       .set(&budget::SharedSettlementRow::ulid, ulid)
                       .set(&budget::SharedSettlementRow::groupUlid, std::string(kGroup))
                       .set(&budget::SharedSettlementRow::fromMemberUlid, std::string(kAnn))
                       .set(&budget::SharedSettlementRow::toMemberUlid, std::string(kMe))
                       .set(&budget::SharedSettlementRow::amountMinor, amount)
                       .set(&budget::SharedSettlementRow::occurredOn, on)
                       .set(&budget::SharedSettlementRow::dirty, false)
                       .set(&budget::SharedSettlementRow::updatedAt, budget::localNow());
        runTask(store().upsertSharedSettlement(row));
    }

    // Waits until the model has left "loading", which covers a group that is found as well as one
    // that is missing. A failed ASSERT returns from this helper alone; the test that called it
    // goes on.
    void open(const std::string& ulid = kGroup) {
        app()->push(QString::fromStdString("/shared/" + ulid));
        ASSERT_TRUE(waitUntil([&] { return detail() && detail()->status() != "loading"; }));
    }

    // Steps back in blocks of 24 hours from the present instant, so across a clock change the
    // local hour can differ.
    static DateTime daysAgo(int days) {
        return DateTime::local(budget::localNow().instant() - std::chrono::hours(24) * days);
    }
    // Counts in calendar months from today's local date: 0 is the current month, 1 the next and -1
    // the one before.
    static QString monthText(int offset = 0) {
        const budget::YearMonth now = budget::YearMonth::of(budget::localDate(budget::localNow().instant()));
        return QString::fromStdString(budget::yearMonthLabel(now.add(offset)));
    }

    static constexpr char kGroup[] = "01HGROUP000000000000000001";
    static constexpr char kMe[] = "01HMEMBERME000000000000001";
    static constexpr char kAnn[] = "01HMEMBERANN00000000000001";
    static constexpr char kBen[] = "01HMEMBERBEN00000000000001";
};

TEST_F(GroupDetailPages, AHouseholdMonthAgainstItsBudget) {
    load(420);
    // The budget is 100.00 and the expense 125.50, so the month is 25.50 over. Ann paid and half
    // is mine, which makes my debt 62.75.
    group("household", 10000);
    expense("01HEXP00000000000000000001", kAnn, 12550, DateTime::local(budget::localNow().instant()), "Groceries");
    open();
    EXPECT_EQ(textOf("large-title"), "Flat 4B");
    EXPECT_TRUE(shown("group-detail-back"));
    EXPECT_TRUE(shown("sync-status"));
    EXPECT_TRUE(shown("shared-edit-group"));
    // A household shows the month hero with its month label from the start. The trip hero and its
    // choice of period belong to the other kind of group.
    EXPECT_TRUE(shown("shared-month-hero"));
    EXPECT_FALSE(shown("shared-trip-hero"));
    EXPECT_FALSE(shown("shared-trip-period"));
    EXPECT_EQ(textOf("month-label"), monthText());
    EXPECT_EQ(textOf("shared-total"), "€125.50");
    EXPECT_EQ(textOf("shared-budget-of"), "  of €100.00");
    EXPECT_EQ(textOf("shared-left"), "€25.50 over budget");
    EXPECT_TRUE(shown("shared-meter"));
    EXPECT_EQ(textOf("shared-my-line"), "You owe Ann €62.75");
    EXPECT_TRUE(shown("shared-settle"));
    EXPECT_TRUE(shown("shared-by-category"));
    EXPECT_TRUE(shown(QString("shared-spent-by-") + kAnn));
    EXPECT_TRUE(shown("shared-expense-01HEXP00000000000000000001"));
    EXPECT_FALSE(shown("shared-invite-nudge"));

    // The next month is empty: its budget meter at zero, no breakdowns, the balance kept.
    click("month-next");
    ASSERT_TRUE(waitUntil([&] { return textOf("month-label") == monthText(1); }));
    EXPECT_EQ(textOf("shared-total"), "€0.00");
    EXPECT_EQ(textOf("shared-left"), "€100.00 left");
    EXPECT_TRUE(shown("shared-meter"));
    EXPECT_FALSE(shown("shared-by-category"));
    EXPECT_FALSE(shown("shared-spent-by"));
    EXPECT_TRUE(shown("shared-days-empty"));
    EXPECT_EQ(detail()->emptyTitle(), "Nothing spent in " + monthText(1));
    // The debt comes from the group's whole history and not from the month on show, so an empty
    // month doesn't clear it.
    EXPECT_EQ(textOf("shared-my-line"), "You owe Ann €62.75");

    // The month survives a data change; the page follows the store.
    runTask(store().upsertSharedGroup(budget::tables::sharedGroups.companion()
                                          .set(&budget::SharedGroupRow::ulid, std::string(kGroup))
                                          .set(&budget::SharedGroupRow::kind, std::string("household"))
                                          .set(&budget::SharedGroupRow::name, std::string("Flat 4B"))
                                          .set(&budget::SharedGroupRow::currency, std::string("EUR"))
                                          .set(&budget::SharedGroupRow::monthlyBudgetMinor, std::optional<std::int64_t>())
                                          .set(&budget::SharedGroupRow::myMemberUlid, std::string(kMe))
                                          .set(&budget::SharedGroupRow::myRole, std::string("member"))
                                          .set(&budget::SharedGroupRow::updatedAt, budget::localNow())));
    // This text appears once the page has taken in the changed row, so the checks below it don't
    // look at the old state. The same write turned my role from owner to member, which takes the
    // edit button away.
    ASSERT_TRUE(waitUntil([&] { return shown("shared-no-budget"); }));
    EXPECT_EQ(textOf("shared-no-budget"), "No monthly budget set");
    EXPECT_FALSE(shown("shared-meter"));
    EXPECT_FALSE(shown("shared-left"));
    EXPECT_FALSE(shown("shared-edit-group"));
    EXPECT_EQ(textOf("month-label"), monthText(1));
}

// Nobody has spent anything, so there is no debt and no settle button, and the full 500.00 is
// left.
TEST_F(GroupDetailPages, AHouseholdInDarkWithOnlyMeAndAnInvite) {
    load(420, true);
    group("household", 50000, "Home", false);
    open();
    EXPECT_EQ(textOf("shared-left"), "€500.00 left");
    ASSERT_TRUE(shown("shared-invite-nudge"));
    // The wording is read from the nudge's own title property, not through textOf.
    EXPECT_EQ(shownItem("shared-invite-nudge")->property("title").toString(), "Waiting for your invite");
    EXPECT_EQ(textOf("shared-my-line"), "All settled up");
    EXPECT_FALSE(shown("shared-settle"));
    click("shared-invite-nudge");
    ASSERT_TRUE(waitUntil([&] { return location() == QString("/group/") + kGroup + "/members"; }))
        << location().toStdString();
}

TEST_F(GroupDetailPages, ATripWholeAndByMonthOnAWideWindow) {
    load(1000);
    group("trip", std::nullopt, "Lisbon");
    expense("01HEXP00000000000000000001", kMe, 9000, daysAgo(0), "Dinner");
    // Two months in a row have at most 62 days, so 70 days ago lies outside the current month on
    // whatever day the test runs.
    expense("01HEXP00000000000000000002", kAnn, 3000, daysAgo(70), "Tickets");
    settlement("01HSET00000000000000000001", 1000, daysAgo(100));
    open();
    EXPECT_TRUE(shown("shared-trip-hero"));
    EXPECT_FALSE(shown("shared-month-pill"));
    EXPECT_EQ(textOf("shared-trip-title"), "Spent as a group");
    EXPECT_EQ(textOf("shared-trip-total"), "€120.00");
    EXPECT_EQ(textOf("shared-trip-mine"), "You paid €90.00 · your share €60.00");
    EXPECT_TRUE(shown("shared-expense-01HEXP00000000000000000002"));
    EXPECT_TRUE(shown("shared-settlement-01HSET00000000000000000001"));

    click("segment-By month");
    // The pill with the month is there only in by-month mode, so its arrival shows that the switch
    // has taken effect before the totals are read.
    ASSERT_TRUE(waitUntil([&] { return shown("shared-month-pill"); }));
    EXPECT_EQ(textOf("shared-trip-title"), "Spent as a group in " + monthText());
    EXPECT_EQ(textOf("shared-trip-total"), "€90.00");
    EXPECT_FALSE(shown("shared-expense-01HEXP00000000000000000002"));
    // Every payment stays listed by month.
    EXPECT_TRUE(shown("shared-settlement-01HSET00000000000000000001"));

    // Leaving by-month mode keeps the month for the next time.
    click("month-previous");
    // The month has to be moved off the current one first; otherwise a page that forgot it and
    // fell back to today would pass as well.
    ASSERT_TRUE(waitUntil([&] { return textOf("month-label") == monthText(-1); }));
    click("segment-Whole trip");
    ASSERT_TRUE(waitUntil([&] { return !shown("shared-month-pill"); }));
    click("segment-By month");
    ASSERT_TRUE(waitUntil([&] { return textOf("month-label") == monthText(-1); }));

    // In the Shared tab's pane there is neither a back nor a sync button.
    EXPECT_TRUE(shown("group-detail-back"));
    EXPECT_TRUE(shown("sync-status"));
    // Set directly on the page, in place of opening it inside the Shared tab. The two buttons must
    // go while the members button stays.
    shownItem("group-detail")->setProperty("inPane", true);
    ASSERT_TRUE(waitUntil([&] { return !shown("group-detail-back"); }));
    EXPECT_FALSE(shown("sync-status"));
    EXPECT_TRUE(shown("shared-members"));

    // Pull to refresh: the page's ring turns until the sync it started has ended.
    QQuickItem* page = shownItem("group-detail-page");
    ASSERT_TRUE(page);
    // The spy has to exist before the refresh starts, or a signal sent early would be missed and
    // the wait below would time out.
    QSignalSpy refreshed(detail(), &budget::GroupDetailModel::refreshed);
    // A pull sets this flag itself; here it is set by hand before the page's refresh is called.
    // invokeMethod returns false if the page has no such method, so a renamed one fails at once.
    page->setProperty("refreshing", true);
    ASSERT_TRUE(QMetaObject::invokeMethod(page, "refresh"));
    EXPECT_TRUE(shown("refresh-indicator"));
    ASSERT_TRUE(waitUntil([&] { return refreshed.count() == 1; }));
    // By the time refreshed has been sent, the flag must be down again and the ring gone.
    EXPECT_FALSE(page->property("refreshing").toBool());
    EXPECT_FALSE(shown("refresh-indicator"));
}

TEST_F(GroupDetailPages, ATripInDark) {
    load(420, true);
    group("trip", std::nullopt, "Lisbon");
    expense("01HEXP00000000000000000001", kAnn, 4200, daysAgo(1), std::nullopt);
    settlement("01HSET00000000000000000001", 1000, daysAgo(0));
    open();
    EXPECT_EQ(textOf("shared-my-line"), "You owe Ann €31.00");
}

TEST_F(GroupDetailPages, RemovingAPaymentAsksAndMarksItDeleted) {
    load(1000);
    group("trip");
    expense("01HEXP00000000000000000001", kMe, 2000, daysAgo(0), "Taxi");
    settlement("01HSET00000000000000000001", 1000, daysAgo(0));
    open();
    EXPECT_EQ(textOf("shared-my-line"), "All settled up");
    const QString row = "shared-settlement-01HSET00000000000000000001";

    // Cancelling keeps it.
    click(row);
    ASSERT_TRUE(waitUntil([&] { return shown("shared-settlement-delete"); }));
    // Escape closes the question without an answer, which has to count as no.
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("shared-settlement-delete"); }));
    EXPECT_TRUE(runTask(store().sharedSettlementByUlid("01HSET00000000000000000001")).has_value());
    EXPECT_TRUE(shown(row));

    click(row);
    ASSERT_TRUE(waitUntil([&] { return shown("shared-settlement-delete"); }));
    click("shared-settlement-delete");
    ASSERT_TRUE(waitUntil([&] { return !shown(row); }));
    // Removal doesn't erase the row. It stays in the store with a deletion time and is marked
    // dirty, while the page no longer lists it.
    const auto stored = runTask(store().sharedSettlementByUlid("01HSET00000000000000000001"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->deletedAt.has_value());
    EXPECT_TRUE(stored->dirty);
    // The balance line has a wait of its own, since it need not change at the same moment as the
    // row disappears.
    ASSERT_TRUE(waitUntil([&] { return textOf("shared-my-line") == "Ann owes you €10.00"; }))
        << textOf("shared-my-line").toStdString();
}

// Ann paid 20.00 and half of it is mine. The form opens with that debt filled in, written as a
// plain "10", and saving it untouched must bring the balance to zero.
TEST_F(GroupDetailPages, SettleUpRecordsMyDebtAndThePageFollows) {
    load(1000);
    group("trip");
    expense("01HEXP00000000000000000001", kAnn, 2000, daysAgo(0), "Taxi");
    open();
    EXPECT_EQ(textOf("shared-my-line"), "You owe Ann €10.00");

    click("shared-settle");
    ASSERT_TRUE(waitUntil([&] { return shown("settle-save"); }));
    EXPECT_EQ(textOf("settle-amount"), "10");
    click("settle-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("settle-save"); }));
    // The form closing doesn't prove that the page has reloaded, so the new balance is waited for
    // separately. With nothing left to pay, the settle button goes too.
    ASSERT_TRUE(waitUntil([&] { return textOf("shared-my-line") == "All settled up"; }))
        << textOf("shared-my-line").toStdString();
    EXPECT_FALSE(shown("shared-settle"));
}

TEST_F(GroupDetailPages, AFailedRemovalSaysSoAndKeepsThePayment) {
    load(1000);
    group("trip");
    settlement("01HSET00000000000000000001", 1000, daysAgo(0));
    open();
    // The trigger makes SQLite refuse updates to the payments table, and a removal is such an
    // update. It is created after the payment is stored and the page is open, so that setup isn't
    // hit by it. ABORT undoes the failed statement, which leaves the row as it was.
    runTask(db->connection().write(
        {"shared_settlements"}, [](SQLite::Database& c, const std::string& s) { c.exec(s); },
        std::string("CREATE TRIGGER refuse_removal BEFORE UPDATE ON shared_settlements "
                    "BEGIN SELECT RAISE(ABORT, 'disk'); END")));
    click("shared-settlement-01HSET00000000000000000001");
    ASSERT_TRUE(waitUntil([&] { return shown("shared-settlement-delete"); }));
    click("shared-settlement-delete");
    // The message is the sign that the attempt is over. Looking for the row any earlier would
    // prove nothing, as it is on the page before the removal too.
    ASSERT_TRUE(waitUntil([&] { return snacks()->text() == "Couldn't remove this payment. Please try again."; }))
        << snacks()->text().toStdString();
    EXPECT_TRUE(shown("shared-settlement-01HSET00000000000000000001"));
    const auto stored = runTask(store().sharedSettlementByUlid("01HSET00000000000000000001"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->deletedAt.has_value());
}

// Three expenses cover the ways a tap can go: no split ulid, one that a ledger transaction shares,
// and one that no transaction has. The first and the last must both open the expense form.
TEST_F(GroupDetailPages, AnExpenseTapOpensItsLedgerTransactionOrTheForm) {
    load(1000);
    group("trip");
    const std::string plain = "01HEXP00000000000000000001";
    const std::string linked = "01HEXP00000000000000000002";
    const std::string orphan = "01HEXP00000000000000000003";
    expense(plain, kMe, 1000, daysAgo(0), "Plain");
    expense(linked, kMe, 2000, daysAgo(0), "Linked", "01HSPLIT000000000000000001");
    expense(orphan, kMe, 3000, daysAgo(0), "Orphan", "01HSPLIT000000000000000002");
    // The transaction below needs an account to belong to; create gives back the ulid used for it.
    const std::string folio =
        runTask(pane->scope()->accountRepository().create("Cash", "cash", "EUR", "\U0001F4B5", 0, true));
    // The shared split ulid is what joins this transaction to the linked expense. Its amount,
    // 10.00, is my half of the 20.00.
    runTask(pane->scope()->database().upsertTransaction(
        budget::tables::transactions.companion()
            .set(&budget::TransactionRow::ulid, std::string("01HTXN0000000000000000001"))
            .set(&budget::TransactionRow::accountUlid, folio)
            .set(&budget::TransactionRow::type, std::string("expense"))
            .set(&budget::TransactionRow::amountMinor, std::int64_t{1000})
            .set(&budget::TransactionRow::currency, std::string("EUR"))
            .set(&budget::TransactionRow::occurredOn, budget::localNow())
            .set(&budget::TransactionRow::splitUlid, std::optional<std::string>("01HSPLIT000000000000000001"))
            .set(&budget::TransactionRow::updatedAt, budget::localNow())));
    open();

    const std::map<std::string, QString> routes = {
        {plain, QString("/group/") + kGroup + "/expense/" + QString::fromStdString(plain)},
        {linked, QStringLiteral("/tx/01HTXN0000000000000000001")},
        {orphan, QString("/group/") + kGroup + "/expense/" + QString::fromStdString(orphan)},
    };
    // Taken once the page is open, so that after each pop the test can tell it is back where it
    // started.
    const QString home = location();
    for (const auto& [ulid, route] : routes) {
        SCOPED_TRACE(ulid);
        click(QString::fromStdString("shared-expense-" + ulid));
        ASSERT_TRUE(waitUntil([&] { return location() == route; })) << location().toStdString();
        app()->pop();
        // The next tap needs the group page on screen again, so the location alone is not enough
        // to go on.
        ASSERT_TRUE(waitUntil([&] { return location() == home && shown("group-detail"); }));
    }
    // The route for a new expense is the form's route without an expense ulid at the end.
    click("shared-add-expense");
    ASSERT_TRUE(waitUntil([&] { return location() == QString("/group/") + kGroup + "/expense"; }));
}

TEST_F(GroupDetailPages, AGroupThatIsNotThereSaysSo) {
    load(420);
    // No row was stored under this ulid. open() still returns normally, because "missing" ends the
    // loading as "ready" does.
    open("01HGROUPGONE00000000000001");
    EXPECT_EQ(detail()->status(), "missing");
    EXPECT_TRUE(shown("group-detail-missing"));
    EXPECT_TRUE(shown("group-detail-back"));
    EXPECT_FALSE(shown("shared-add-expense"));
    EXPECT_FALSE(shown("shared-members"));

    // A group removed while shown goes the same way.
    app()->pop();
    group("trip");
    open();
    EXPECT_EQ(detail()->status(), "ready");
    // The group is purged behind the page's back, with no tap involved, so the page can only learn
    // of it from the store.
    runTask(store().purgeSharedGroup(kGroup));
    ASSERT_TRUE(waitUntil([&] { return shown("group-detail-missing"); }));
    // The back button must still work on a page whose group is gone, or the user would be stuck
    // there.
    click("group-detail-back");
    ASSERT_TRUE(waitUntil([&] { return !shown("group-detail"); }));
}

}  // namespace
