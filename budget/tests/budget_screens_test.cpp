// The ledger, folios, categories and reports screens in the budget pane, offscreen against
// the fake budget server: swiping with Undo, a second swipe committing the first, a refused
// folio delete's snack, the editor's checks, and the empty and content states. Any QML
// warning fails a test.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <QtQuick/QQuickItem>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "budget/core/formatting.h"
#include "budget/core/local_date.h"
#include "budget/core/ulid.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/ledger_model.h"
#include "budget/qml/reports_model.h"
#include "budget/qml/snack_host.h"
#include "budget/tests/budget_pane_support.h"
#include "testkit/run_task.h"

namespace {

using platform::sql::DateTime;
using testkit::runTask;
using testkit::waitUntil;

class BudgetScreens : public ::testing::Test, public budgettest::PaneFixture {
protected:
    void load(int width, bool dark = false) { loadSignedIn(width, dark); }

    // A drag across most of the row's width, towards `dx`'s side.
    void swipe(const QString& name, int dx) {
        ASSERT_TRUE(waitUntil([&] { return shown(name); })) << name.toStdString();
        QQuickItem* target = shownItem(name);
        const QPoint start = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mousePress(qml.window(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 12; ++step) {
            QTest::mouseMove(qml.window(), start + QPoint(dx * step / 12, 0), 16);
        }
        QTest::mouseRelease(qml.window(), Qt::LeftButton, {}, start + QPoint(dx, 0), 16);
    }

    static QString dayKeyOfToday() {
        const auto day = budget::localDate(
            std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
        return QString::asprintf("%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                                 static_cast<unsigned>(day.day()));
    }

    std::string folio(std::string name, std::int64_t start = 0) {
        return runTask(pane->scope()->accountRepository().create(std::move(name), "card", "USD", "\U0001F4B3", start, true));
    }
    std::string spend(const std::string& from, std::int64_t amount, std::string note) {
        const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        const std::string cat = runTask(pane->scope()->categoryRepository().create(note, "expense", "#888888", "\U0001F354"));
        return runTask(pane->scope()->transactionRepository().create(from, amount, cat, "USD", std::move(note),
                                                                     DateTime::local(now), budget::TxnType::expense));
    }
    bool softDeleted(const std::string& ulid) {
        const auto row = runTask(db->connection().read(
            [](SQLite::Database& c, const std::string& u) { return budget::ledger::transactionByUlid(c, u); }, ulid));
        return row && row->deletedAt.has_value();
    }

    // A folio "Card" holding 12.50, on the folios tab; its card's name.
    QString cardOnTheFoliosTab(std::string& card) {
        card = folio("Card", 1250);
        click("nav-tab-accounts");
        const QString menu = QString::fromStdString("folio-menu-" + card);
        EXPECT_TRUE(waitUntil([&] { return shown(menu); }));
        return menu;
    }

    // Today's lunch and taxi, on the ledger opened by its tab button `tab`.
    struct TwoRows {
        std::string lunch, taxi;
        QString lunchRow, taxiRow;
    };
    TwoRows ledgerWithTwoRows(const QString& tab) {
        const std::string card = folio("Card");
        TwoRows rows{spend(card, 1250, "Lunch"), spend(card, 900, "Taxi"), {}, {}};
        rows.lunchRow = QString::fromStdString("row-" + rows.lunch);
        rows.taxiRow = QString::fromStdString("row-" + rows.taxi);
        click(tab);
        EXPECT_TRUE(waitUntil([&] { return shown(rows.lunchRow) && shown(rows.taxiRow); }));
        return rows;
    }
};

TEST_F(BudgetScreens, TheLedgerSwipesRightToLeftWithUndoAndASecondSwipeCommitsTheFirst) {
    signIn();
    load(600);
    const auto [lunch, taxi, lunchRow, taxiRow] = ledgerWithTwoRows("bar-tab-transactions");
    ASSERT_FALSE(HasFailure());
    // The day's header adds both rows, also when it was drawn before the second arrived.
    const QString dayTotal = "day-total-" + dayKeyOfToday();
    const std::string currency = pane->scope()->currency();
    ASSERT_TRUE(waitUntil([&] { return textOf(dayTotal) == QString::fromStdString("\u2212" + budget::moneyAbs(2150, currency)); }))
        << textOf(dayTotal).toStdString();

    // A swiped row leaves the day's total at once.
    swipe(lunchRow, -420);
    ASSERT_TRUE(waitUntil([&] { return textOf(dayTotal) == QString::fromStdString("\u2212" + budget::moneyAbs(900, currency)); }));
    click("snack-action");
    ASSERT_TRUE(waitUntil([&] { return shown(lunchRow); }));

    // Left to right does nothing.
    swipe(lunchRow, 400);
    QTest::qWait(50);
    EXPECT_TRUE(shown(lunchRow));
    EXPECT_FALSE(snacks()->showing());

    swipe(lunchRow, -420);
    ASSERT_TRUE(waitUntil([&] { return !shown(lunchRow); }));
    EXPECT_EQ(textOf("snack-text"), "Transaction deleted");
    // Readable on the bar: the app's page ink once made it invisible there.
    EXPECT_GE(testkit::contrastRatio(testkit::inkOf(qml.item("snack-action")), qml.item("snack")->property("color").value<QColor>()),
              4.5);
    click("snack-action");
    ASSERT_TRUE(waitUntil([&] { return shown(lunchRow); }));
    EXPECT_FALSE(softDeleted(lunch));

    swipe(lunchRow, -420);
    ASSERT_TRUE(waitUntil([&] { return !shown(lunchRow); }));
    swipe(taxiRow, -420);
    ASSERT_TRUE(waitUntil([&] { return softDeleted(lunch); }));
    ASSERT_TRUE(waitUntil([&] { return !shown(taxiRow); }));
    EXPECT_EQ(snacks()->text(), "Transaction deleted");
    click("snack-action");
    ASSERT_TRUE(waitUntil([&] { return shown(taxiRow); }));
    EXPECT_FALSE(shown(lunchRow));
    EXPECT_FALSE(softDeleted(taxi));
}

// The swipe's desktop twins: Delete on the row the keys are on, and its context menu. Either
// way the keys go on to the row that takes the deleted one's place, with the mark.
TEST_F(BudgetScreens, TheLedgerDeletesARowByTheDeleteKeyAndByItsContextMenu) {
    signIn();
    load(1000);
    const auto [lunch, taxi, lunchRow, taxiRow] = ledgerWithTwoRows("nav-tab-transactions");
    ASSERT_FALSE(HasFailure());
    const auto keysOn = [&](const QString& name) {
        QQuickItem* item = qml.window()->activeFocusItem();
        return item && item->objectName() == name && item->property("visualFocus").toBool();
    };

    ASSERT_TRUE(tabTo(lunchRow));
    QTest::keyClick(qml.window(), Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return !shown(lunchRow); }));
    EXPECT_EQ(textOf("snack-text"), "Transaction deleted");
    EXPECT_TRUE(waitUntil([&] { return keysOn(taxiRow); }));
    click("snack-action");
    ASSERT_TRUE(waitUntil([&] { return shown(lunchRow); }));
    EXPECT_FALSE(softDeleted(lunch));

    // A right click opens the row's menu; so does the menu key on the row with the keys.
    settleItem(taxiRow);
    QQuickItem* row = shownItem(taxiRow);
    const QPoint at = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    QTest::mouseClick(qml.window(), Qt::RightButton, {}, at);
    ASSERT_TRUE(waitUntil([&] { return shown("row-menu-delete"); }));
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("row-menu-delete"); }));
    EXPECT_TRUE(shown(taxiRow));
    ASSERT_TRUE(tabTo(taxiRow));
    QTest::keyClick(qml.window(), Qt::Key_Menu);
    click("row-menu-delete");
    ASSERT_TRUE(waitUntil([&] { return !shown(taxiRow); }));
    EXPECT_TRUE(shown(lunchRow));
    EXPECT_EQ(textOf("snack-text"), "Transaction deleted");
    EXPECT_TRUE(waitUntil([&] { return keysOn(lunchRow); }));
}

// A tab chosen from the keyboard keeps the keys, with its mark, while its page shows; Tab
// then goes on from it. Wide (the rail) and narrow (the bottom bar).
TEST_F(BudgetScreens, TheRailKeepsTheKeysOnTheTabTheyChose) {
    signIn();
    load(1000);
    for (const auto& [width, prefix] : {std::pair{1000, "nav-tab-"}, std::pair{600, "bar-tab-"}}) {
        SCOPED_TRACE(prefix);
        qml.root()->setProperty("paneWidth", width);
        for (const char* key : {"transactions", "shared", "reports", "accounts", "dashboard"}) {
            const QString name = QString::fromLatin1(prefix) + QString::fromLatin1(key);
            ASSERT_TRUE(tabTo(name)) << name.toStdString();
            QTest::keyClick(qml.window(), Qt::Key_Return);
            ASSERT_TRUE(waitUntil([&] { return shownItem(name) && shownItem(name)->property("selected").toBool(); }));
            // The page shown takes its scope's focus first; the tab takes it back.
            testkit::drainEvents();
            QQuickItem* focused = qml.window()->activeFocusItem();
            ASSERT_TRUE(focused) << name.toStdString();
            EXPECT_EQ(focused->objectName().toStdString(), name.toStdString());
            EXPECT_TRUE(focused->property("visualFocus").toBool()) << name.toStdString();
        }
    }
}

TEST_F(BudgetScreens, TheLedgerBuildsOnlyTheRowsOnScreen) {
    signIn();
    load(600);
    const std::string card = folio("Card");
    const std::string cat = runTask(pane->scope()->categoryRepository().create("Food", "expense", "#888888", "x"));
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    for (int i = 0; i < 80; ++i) {
        runTask(pane->scope()->transactionRepository().create(card, 100 + i, cat, "USD", std::nullopt,
                                                             DateTime::local(now), budget::TxnType::expense));
    }
    click("bar-tab-transactions");
    ASSERT_TRUE(waitUntil([&] {
        auto* ledger = shownItem("ledger") ? qobject_cast<budget::LedgerModel*>(shownItem("ledger")->property("model").value<QObject*>()) : nullptr;
        return ledger && ledger->rowCount() == 80 && ledger->builtRows() > 0;
    }));
    auto* ledger = qobject_cast<budget::LedgerModel*>(shownItem("ledger")->property("model").value<QObject*>());
    // An 800-high pane shows about ten rows of 64; the list keeps a small cache beyond them.
    EXPECT_LT(ledger->builtRows(), 30);
}

// The ledger makes delegates only for what its list shows: a month of 10,000 rows opens with
// a screenful of them, not one per row.
// A row stored before amounts were bounded can hold the smallest 64-bit number. Each figure
// that would take it in reads "Out of range" instead of a wrapped amount; the row stays stored.
TEST_F(BudgetScreens, FiguresWithAStoredAmountBeyondRangeReadOutOfRange) {
    signIn();
    load(1000);
    const std::string card = folio("Card", 1000);
    folio("Cash", 500);
    spend(card, 1250, "Lunch");
    const std::string broken = budget::newUlid();
    runTask(db->connection().write(
        {"transactions"},
        [](SQLite::Database& c, const std::string& ulid, const std::string& folioUlid,
           const platform::sql::DateTime& now) {
            SQLite::Statement insert(c,
                                     "INSERT INTO transactions (ulid, account_ulid, type, amount_minor, currency, "
                                     "occurred_on, has_image, updated_at, version, dirty) VALUES "
                                     "(?, ?, 'expense', ?, 'USD', ?, 0, ?, 1, 0)");
            insert.bind(1, ulid);
            insert.bind(2, folioUlid);
            insert.bind(3, std::numeric_limits<std::int64_t>::min());
            insert.bind(4, platform::sql::encodeDateTime(now));
            insert.bind(5, platform::sql::encodeDateTime(now));
            insert.exec();
        },
        broken, card, budget::localNow()));
    ASSERT_TRUE(waitUntil([&] { return pane->scope()->allTransactions().get().size() == 2u; }));
    const QString out = QStringLiteral("Out of range");

    ASSERT_TRUE(waitUntil([&] { return shown("month-spent-value") && textOf("month-spent-value") == out; }))
        << textOf("month-spent-value").toStdString();
    click("nav-tab-accounts");
    ASSERT_TRUE(waitUntil([&] { return textOf("folios-in-your-folios") == "In your folios: " + out; }))
        << textOf("folios-in-your-folios").toStdString();
    click("nav-tab-reports");
    ASSERT_TRUE(waitUntil([&] { return shown("reports-spent") && textOf("reports-spent") == out; }))
        << textOf("reports-spent").toStdString();
    EXPECT_EQ(textOf("reports-net"), out);
    EXPECT_EQ(textOf("reports-donut-amount"), out);
    click("nav-tab-transactions");
    const QString dayTotal = "day-total-" + dayKeyOfToday();
    ASSERT_TRUE(waitUntil([&] { return shown(dayTotal) && textOf(dayTotal) == out; })) << textOf(dayTotal).toStdString();

    const auto stored = runTask(db->connection().read(
        [](SQLite::Database& c, const std::string& u) { return budget::ledger::transactionByUlid(c, u); }, broken));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->amountMinor, std::numeric_limits<std::int64_t>::min());
}

TEST_F(BudgetScreens, AMonthOfTenThousandRowsOpensWithOnlyTheRowsOnScreen) {
    signIn();
    load(600);
    const std::string card = folio("Card");
    const std::string food =
        runTask(pane->scope()->categoryRepository().create("Food", "expense", "#888888", "\U0001F354"));
    const auto now = budget::localNow();
    const unsigned daysSoFar = static_cast<unsigned>(budget::localDate(now.instant()).day());
    runTask(db->connection().write(
        {"transactions"},
        [](SQLite::Database& c, const std::string& folioUlid, const std::string& categoryUlid,
           const platform::sql::DateTime& today, unsigned days) {
            SQLite::Transaction transaction(c);
            SQLite::Statement insert(c,
                                     "INSERT INTO transactions (ulid, account_ulid, category_ulid, type, amount_minor, "
                                     "currency, occurred_on, note, has_image, updated_at, version, dirty) VALUES "
                                     "(?, ?, ?, 'expense', ?, 'USD', ?, ?, 0, ?, 1, 1)");
            for (int i = 0; i < 10000; ++i) {
                const auto day = platform::sql::DateTime::local(today.instant() - std::chrono::hours(24 * (i % days)));
                insert.bind(1, budget::newUlid());
                insert.bind(2, folioUlid);
                insert.bind(3, categoryUlid);
                insert.bind(4, static_cast<int64_t>(100 + i));
                insert.bind(5, platform::sql::encodeDateTime(budget::dayStart(day)));
                insert.bind(6, "Shop " + std::to_string(i));
                insert.bind(7, platform::sql::encodeDateTime(today));
                insert.exec();
                insert.reset();
            }
            transaction.commit();
        },
        card, food, now, daysSoFar));
    click("bar-tab-transactions");
    ASSERT_TRUE(waitUntil([&] { return pane->scope()->allTransactions().get().size() == 10000u; }));
    // Every delegate the ledger made, shown or kept ready just off screen.
    const auto madeRows = [&] {
        int made = 0;
        std::vector<QQuickItem*> pending{qml.window()->contentItem()};
        while (!pending.empty()) {
            QQuickItem* item = pending.back();
            pending.pop_back();
            if (item->objectName().startsWith("row-")) ++made;
            for (QQuickItem* child : item->childItems()) pending.push_back(child);
        }
        return made;
    };
    ASSERT_TRUE(waitUntil([&] { return madeRows() > 0; }));
    nextFrame();
    EXPECT_LT(madeRows(), 100);
}

TEST_F(BudgetScreens, TheLedgerShowsItsEmptyStatesAndTheWideDetailPane) {
    signIn();
    load(1000);
    click("nav-tab-transactions");
    ASSERT_TRUE(waitUntil([&] { return shown("ledger-empty"); }));
    EXPECT_TRUE(shown("txn-detail-empty"));
    const std::string card = folio("Card");
    const std::string lunch = spend(card, 1250, "Lunch");
    const QString row = QString::fromStdString("row-" + lunch);
    ASSERT_TRUE(waitUntil([&] { return shown(row); }));
    click(row);
    ASSERT_TRUE(waitUntil([&] { return shown("txn-detail"); }));
    EXPECT_EQ(textOf("txn-detail-amount"),
              QString::fromStdString("\u2212" + budget::moneyAbs(1250, pane->scope()->currency())));

    // A search with no match: the "No results" state; the detail pane keeps its row.
    click("ledger-search");
    typeText("zz");
    ASSERT_TRUE(waitUntil([&] { return shown("ledger-empty"); }));
    EXPECT_EQ(pane->scope()->txnFilter().get().query, "zz");
    EXPECT_TRUE(shown("txn-detail"));
    click("ledger-search-clear");
    ASSERT_TRUE(waitUntil([&] { return shown(row); }));
    click("segment-Income");
    ASSERT_TRUE(waitUntil([&] { return shown("ledger-empty"); }));
    click("segment-All");
    ASSERT_TRUE(waitUntil([&] { return shown(row); }));
    click("txn-detail-edit");
    EXPECT_EQ(app()->location(), QString::fromStdString("/tx/" + lunch));
}

TEST_F(BudgetScreens, ARefusedFolioDeleteShowsItsSnack) {
    signIn();
    load(1000);
    std::string card;
    const QString menu = cardOnTheFoliosTab(card);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(textOf("folios-in-your-folios"),
              QString::fromStdString("In your folios: " + budget::money(1250, pane->scope()->currency())));
    click(menu);
    ASSERT_TRUE(waitUntil([&] { return shown("folio-delete-confirm"); }));
    EXPECT_EQ(textOf("folio-actions-message"), "It has no transactions, so you can delete it. Nothing else changes.");
    // A transaction arrives while the sheet is up.
    spend(card, 100, "Coffee");
    click("folio-delete-confirm");
    ASSERT_TRUE(waitUntil([&] { return snacks()->showing(); }));
    EXPECT_EQ(textOf("snack-text"), "This folio has 1 transaction, so it cannot be deleted.");
    EXPECT_TRUE(shown(menu));

    // Now it is counted: no delete button, "OK" closes.
    ASSERT_TRUE(waitUntil([&] { return !shown("folio-actions-dismiss"); }));
    click(menu);
    ASSERT_TRUE(waitUntil([&] { return textOf("folio-actions-dismiss") == "OK"; }));
    EXPECT_FALSE(shown("folio-delete-confirm"));
}

// Tab reaches what the pointer can click: a folio card, the editors' icon and colour swatches.
TEST_F(BudgetScreens, FolioCardsAndEditorSwatchesTakeTheKeyboard) {
    signIn();
    load(1000);
    std::string card;
    const QString menu = cardOnTheFoliosTab(card);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(tabTo(menu));
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown("folio-actions"); }));
    // The sheet opens with the keys on its first button, marked.
    EXPECT_TRUE(waitUntil([&] { return holdsKeys("folio-edit") && keysMarked(); }));
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("folio-actions"); }));

    click("folio-add");
    ASSERT_TRUE(waitUntil([&] { return shown("folio-editor"); }));
    QObject* folioEditor = shownItem("folio-editor")->property("model").value<QObject*>();
    ASSERT_TRUE(folioEditor);
    // The last choice of a list that is not the one chosen now.
    const auto another = [](const QStringList& list, const QString& now) {
        qsizetype at = list.size() - 1;
        while (at > 0 && list[at] == now) --at;
        return at;
    };
    const QStringList icons = folioEditor->property("iconChoices").toStringList();
    const qsizetype icon = another(icons, folioEditor->property("icon").toString());
    ASSERT_GT(icon, 0);
    ASSERT_TRUE(tabTo("folio-icon-" + QString::number(icon)));
    QTest::keyClick(qml.window(), Qt::Key_Space);
    EXPECT_EQ(folioEditor->property("icon").toString(), icons[icon]);
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("folio-editor"); }));

    app()->push("/settings/categories");
    click("category-add");
    ASSERT_TRUE(waitUntil([&] { return shown("category-editor"); }));
    QObject* categoryEditor = shownItem("category-editor")->property("model").value<QObject*>();
    ASSERT_TRUE(categoryEditor);
    const QStringList colours = categoryEditor->property("colors").toStringList();
    const qsizetype colour = another(colours, categoryEditor->property("color").toString().toUpper());
    ASSERT_GT(colour, 0);
    ASSERT_TRUE(tabTo("category-color-" + colours[colour]));
    QTest::keyClick(qml.window(), Qt::Key_Return);
    EXPECT_EQ(categoryEditor->property("color").toString().toUpper(), colours[colour]);
    const QStringList categoryIcons = categoryEditor->property("icons").toStringList();
    const qsizetype categoryIcon = another(categoryIcons, categoryEditor->property("icon").toString());
    ASSERT_GT(categoryIcon, 0);
    ASSERT_TRUE(tabTo("category-icon-" + QString::number(categoryIcon)));
    QTest::keyClick(qml.window(), Qt::Key_Space);
    EXPECT_EQ(categoryEditor->property("icon").toString(), categoryIcons[categoryIcon]);
}

TEST_F(BudgetScreens, TheCategoryEditorKeepsItsSheetOpenWithTheNameCheck) {
    signIn();
    load(1000);
    app()->push("/settings/categories");
    ASSERT_TRUE(waitUntil([&] { return shown("categories-empty"); }));
    click("category-add");
    ASSERT_TRUE(waitUntil([&] { return shown("category-save"); }));
    click("category-save");
    ASSERT_TRUE(waitUntil([&] { return shown("category-error"); }));
    EXPECT_EQ(textOf("category-error"), "Give the category a name.");
    click("category-name");
    typeText("Pets");
    click("category-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("category-save"); }));
    ASSERT_TRUE(waitUntil([&] { return !shown("categories-empty"); }));
}

// A destructive confirmation opens with the keys on the safe choice: Enter keeps the category.
TEST_F(BudgetScreens, TheCategoryDeleteDialogOpensOnCancel) {
    signIn();
    load(1000);
    const std::string pets =
        runTask(pane->scope()->categoryRepository().create("Pets", "expense", "#888888", "\U0001F436"));
    app()->push("/settings/categories");
    const QString menu = QString::fromStdString("category-menu-" + pets);
    ASSERT_TRUE(waitUntil([&] { return shown(menu); }));
    // The row menu's Delete asks this; opened as the menu does, without its animation.
    QMetaObject::invokeMethod(shownItem("categories"), "act", Q_ARG(QVariant, "delete"),
                              Q_ARG(QVariant, QString::fromStdString(pets)), Q_ARG(QVariant, "Pets"));
    ASSERT_TRUE(waitUntil([&] { return shown("category-delete-cancel") && shownItem("category-delete-cancel")->hasActiveFocus(); }));
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !shown("category-delete-cancel"); }));
    EXPECT_TRUE(shown(menu));
    const auto row = runTask(db->categoryByUlid(pets));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->deletedAt);
}

// The kind is the app's sliding segments, like every other choice, and the keys choose it.
TEST_F(BudgetScreens, TheCategoryKindIsSlidingSegments) {
    signIn();
    load(1000);
    app()->push("/settings/categories");
    click("category-add");
    ASSERT_TRUE(waitUntil([&] { return shown("category-kind"); }));
    QQuickItem* kind = shownItem("category-kind");
    EXPECT_EQ(kind->property("selected").toString(), "expense");
    QQuickItem* income = nullptr;
    for (QQuickItem* i : qml.shownItems(QStringLiteral("segment-Income")))
        if (kind->isAncestorOf(i)) income = i;
    ASSERT_TRUE(income);
    income->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(qml.window(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return kind->property("selected").toString() == "income"; }));
}

// Narrow, the add button floats over the lists: scrolled to their end, the last row (its
// figures at the right) stays clear of it, on Home and on the Ledger.
TEST_F(BudgetScreens, TheAddButtonLeavesTheLastRowClear) {
    signIn();
    load(420);
    const std::string card = folio("Card");
    std::vector<std::string> rows;
    for (int i = 0; i < 14; ++i) rows.push_back(spend(card, 1000 + i, "Item " + std::to_string(i)));
    const auto sceneRect = [](QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    const auto scrollToEnd = [&](QQuickItem* view) {
        const double end = view->property("originY").toDouble() + view->property("contentHeight").toDouble() +
                           view->property("bottomMargin").toDouble() - view->height();
        view->setProperty("contentY", std::max(end, view->property("originY").toDouble()));
        testkit::drainEvents();
    };

    // Home: the day's card of recent rows is last.
    const QString today = "recent-day-" + dayKeyOfToday();
    ASSERT_TRUE(waitUntil([&] { return shown(today); }));
    ASSERT_TRUE(waitUntil([&] { return shown("fab-add"); }));
    QQuickItem* flick = shownItem("large-title-flick");
    ASSERT_TRUE(flick);
    ASSERT_TRUE(waitUntil([&] { return flick->property("contentHeight").toDouble() > flick->height() + 200; }))
        << "Home fits; nothing scrolls";
    scrollToEnd(flick);
    EXPECT_LE(sceneRect(shownItem(today)).bottom(), sceneRect(shownItem("fab-add")).top())
        << "Home's last card runs under the add button";

    // The ledger: its lowest row.
    click("bar-tab-transactions");
    ASSERT_TRUE(waitUntil([&] {
        if (!shown("ledger-list")) return false;
        for (const auto& ulid : rows)
            if (shown(QString::fromStdString("row-" + ulid))) return true;
        return false;
    }));
    QQuickItem* list = shownItem("ledger-list");
    ASSERT_TRUE(list);
    scrollToEnd(list);
    QQuickItem* lowest = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        scrollToEnd(list);
        lowest = nullptr;
        for (const auto& ulid : rows)
            if (QQuickItem* row = shownItem(QString::fromStdString("row-" + ulid)))
                if (!lowest || sceneRect(row).bottom() > sceneRect(lowest).bottom()) lowest = row;
        return lowest && sceneRect(lowest).bottom() < sceneRect(list).bottom();
    }));
    EXPECT_LE(sceneRect(lowest).bottom(), sceneRect(shownItem("fab-add")).top())
        << "the ledger's last row runs under the add button";
}

TEST_F(BudgetScreens, ReportsShowTheEmptyTextsThenTheChartAndDonut) {
    signIn();
    load(1000);
    click("nav-tab-reports");
    ASSERT_TRUE(waitUntil([&] { return shown("reports-trend-empty"); }));
    EXPECT_TRUE(shown("reports-where-empty"));
    EXPECT_FALSE(shown("reports-chart"));
    const std::string card = folio("Card");
    spend(card, 1250, "Lunch");
    ASSERT_TRUE(waitUntil([&] { return shown("reports-chart") && shown("reports-donut"); }));
    EXPECT_EQ(textOf("reports-donut-label"), "Total");
    const std::string currency = pane->scope()->currency();
    EXPECT_EQ(textOf("reports-donut-amount"), QString::fromStdString(budget::money(1250, currency)));
    EXPECT_EQ(textOf("reports-net"), QString::fromStdString("\u2212" + budget::moneyAbs(1250, currency)));
}

// One currency on the summary, the budget's own: a currency that changes while Reports is
// open (another account's settings arriving) reaches Spent too, also while it stays zero.
TEST_F(BudgetScreens, ReportsShowEveryFigureInTheCurrencyTheBudgetHasNow) {
    signIn();
    load(1000);
    click("nav-tab-reports");
    ASSERT_TRUE(waitUntil([&] { return shown("reports-spent"); }));
    const std::string first = pane->scope()->currency();
    for (const std::string& currency : std::vector<std::string>{first, first == "EUR" ? "USD" : "EUR", first}) {
        SCOPED_TRACE(currency);
        pane->scope()->settings().setCurrency(currency);
        const std::string zero = budget::money(0, currency);
        ASSERT_TRUE(waitUntil([&] { return textOf("reports-earned").toStdString() == zero; }))
            << textOf("reports-earned").toStdString();
        nextFrame();
        EXPECT_EQ(textOf("reports-spent").toStdString(), zero);
        EXPECT_EQ(textOf("reports-net").toStdString(), budget::moneySigned(0, currency));
    }
}

// The tooltip follows the day within 10 px of the pointer, wherever the pointer is above the
// line; the selected slice reaches further out than the others.
TEST_F(BudgetScreens, ReportsTooltipFindsTheNearestDayAndTheSelectedSliceGrows) {
    signIn();
    load(1000);
    const std::string card = folio("Card");
    spend(card, 1250, "Lunch");
    click("nav-tab-reports");
    ASSERT_TRUE(waitUntil([&] { return shown("reports-chart") && shown("reports-donut") && shown("reports-day-label-1"); }));
    auto* reports = qobject_cast<budget::ReportsModel*>(shownItem("reports")->property("model").value<QObject*>());
    ASSERT_NE(reports, nullptr);

    // Day 1's label stands under its point; the pointer goes 5 px to its right (nearer to it
    // than to day 2), high above the line.
    settleItem("reports-day-label-1");
    QQuickItem* dayOne = shownItem("reports-day-label-1");
    QQuickItem* chart = shownItem("reports-chart");
    const QPointF under = dayOne->mapToScene(QPointF(dayOne->width() / 2, 0));
    const QPoint near(qRound(under.x() + 5), qRound(chart->mapToScene(QPointF(0, 12)).y()));
    QTest::mouseMove(qml.window(), near);
    ASSERT_TRUE(waitUntil([&] { return shown("reports-tip"); }));
    EXPECT_EQ(textOf("reports-tip-text"), reports->tooltip(0));
    QTest::mouseMove(qml.window(), QPoint(near.x(), qRound(chart->mapToScene(QPointF(0, chart->height() + 40)).y())));
    ASSERT_TRUE(waitUntil([&] { return !shown("reports-tip"); }));

    // One bucket: the full ring, 24 thick, and 30 once selected.
    settleItem("reports-donut");
    QQuickItem* donut = shownItem("reports-donut");
    const QPointF centre = donut->mapToScene(QPointF(donut->width() / 2, donut->height() / 2));
    const auto at = [&](double radius) { return QPoint(qRound(centre.x()), qRound(centre.y() - radius)); };
    QTest::mouseMove(qml.window(), at(89));
    nextFrame();
    EXPECT_EQ(reports->selected(), -1) << "beyond a plain slice";
    QTest::mouseMove(qml.window(), at(74));
    ASSERT_TRUE(waitUntil([&] { return reports->selected() == 0; }));
    EXPECT_EQ(textOf("reports-donut-label"), "\U0001F354 Lunch");
    QTest::mouseMove(qml.window(), at(89));
    nextFrame();
    EXPECT_EQ(reports->selected(), 0) << "within the selected slice";
    QTest::mouseMove(qml.window(), at(95));
    ASSERT_TRUE(waitUntil([&] { return reports->selected() == -1; }));
    EXPECT_EQ(textOf("reports-donut-label"), "Total");
}

// Reports and the ledger step the month they share with the same pill, whose arrows say
// what they do.
TEST_F(BudgetScreens, ReportsAndTheLedgerStepTheirMonthWithTheMonthPill) {
    signIn();
    load(1000);
    click("nav-tab-reports");
    ASSERT_TRUE(waitUntil([&] { return shown("reports-month"); }));
    EXPECT_EQ(shownItem("month-previous")->property("toolTip").toString(), "Previous month");
    EXPECT_EQ(shownItem("month-next")->property("toolTip").toString(), "Next month");
    const QString now = textOf("month-label");
    click("month-previous");
    ASSERT_TRUE(waitUntil([&] { return textOf("month-label") != now; }));
    const QString earlier = textOf("month-label");
    click("nav-tab-transactions");
    ASSERT_TRUE(waitUntil([&] { return shown("ledger-month"); }));
    EXPECT_EQ(textOf("month-label"), earlier);
    click("month-next");
    ASSERT_TRUE(waitUntil([&] { return textOf("month-label") == now; }));
}

TEST_F(BudgetScreens, AiSettingsShowALoadErrorWithRetryThenTheForm) {
    signIn();
    load(1000);
    server.scriptOnce("GET", "/ai/settings", testkit::Reply::json(500, {{"message", "Server error."}}));
    app()->push("/settings/ai");
    ASSERT_TRUE(waitUntil([&] { return shown("ai-retry"); }));
    EXPECT_EQ(textOf("ai-load-error"), "Server error.");
    click("ai-retry");
    ASSERT_TRUE(waitUntil([&] { return shown("ai-save"); }));
    EXPECT_FALSE(shown("ai-load-error"));
    EXPECT_FALSE(shown("ai-base-url"));
    EXPECT_TRUE(shown("ai-key"));
}

}  // namespace
