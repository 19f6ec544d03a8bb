// Parts of the budget pages, offscreen against the fake budget server: the folio sheet's
// opening balance, the sync button on the ledger and folios pages, and receipt images in
// ledger rows, the wide detail pane and the viewer over the whole pane. Any QML warning
// fails a test.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "budget/qml/budget_app_model.h"
#include "budget/tests/budget_pane_support.h"
#include "testkit/focus_walk.h"
#include "testkit/run_task.h"

namespace {

using platform::sql::DateTime;
using testkit::runTask;
using testkit::waitUntil;

class BudgetPageParts : public ::testing::Test, public budgettest::PaneFixture {
protected:
    std::string folio(std::string name) {
        return runTask(pane->scope()->accountRepository().create(std::move(name), "card", "USD", "\U0001F4B3", 0, true));
    }
    // An expense whose receipt photo waits to upload.
    std::string spendWithPhoto(const std::string& from) {
        const std::string photo = dir.file("receipt.png");
        QImage image(60, 90, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(QString::fromStdString(photo)));
        const std::string cat = runTask(pane->scope()->categoryRepository().create("Food", "expense", "#888888", "\U0001F354"));
        const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        return runTask(pane->scope()->transactionRepository().create(from, 1250, cat, "USD", std::string("Lunch"),
                                                                     DateTime::local(now), budget::TxnType::expense,
                                                                     std::nullopt, {}, photo));
    }
    QQuickItem* inside(const QString& parent, const QString& name) const {
        QQuickItem* root = shownItem(parent);
        return root ? root->findChild<QQuickItem*>(name) : nullptr;
    }
    QString tooltipOfSync() const {
        QQuickItem* button = shownItem("sync-status");
        QObject* look = button ? button->property("model").value<QObject*>() : nullptr;
        return look ? look->property("tooltip").toString() : QString();
    }
};

TEST_F(BudgetPageParts, TheOpeningBalanceTakesNoSignAndNothingUnreadable) {
    signIn();
    loadSignedIn(1000);
    click("nav-tab-accounts");
    click("folio-add");
    ASSERT_TRUE(waitUntil([&] { return shown("folio-save"); }));
    click("folio-name");
    typeText("Savings");
    click("folio-opening");
    ASSERT_TRUE(waitUntil([&] { return shownItem("folio-opening")->hasActiveFocus(); }));
    // A minus, letters and a third decimal are refused as they are typed.
    typeText("-12a.505");
    EXPECT_EQ(textOf("folio-opening"), "12.50");
    QTest::keyClick(qml.window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(qml.window(), Qt::Key_Backspace);
    // A pasted amount with a thousands separator reads as the amount it says.
    QGuiApplication::clipboard()->setText(QStringLiteral("1,234.50"));
    QTest::keyClick(qml.window(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(textOf("folio-opening"), "1234.50");
    click("folio-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("folio-save"); }));
    std::optional<std::int64_t> opening;
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& row : pane->scope()->accounts().get())
            if (row.name == "Savings") opening = row.startingBalanceMinor;
        return opening.has_value();
    }));
    EXPECT_EQ(opening, 123450);
}

TEST_F(BudgetPageParts, TheLedgerAndFoliosPagesShowTheSyncState) {
    signIn();
    loadSignedIn(1000);
    connection->set(false);
    app()->syncNow();
    const QString offline = QString::fromUtf8("Offline \u2014 changes are saved on this device");
    click("nav-tab-transactions");
    ASSERT_TRUE(waitUntil([&] { return shown("ledger") && tooltipOfSync() == offline; })) << tooltipOfSync().toStdString();
    click("nav-tab-accounts");
    ASSERT_TRUE(waitUntil([&] { return shown("folios") && tooltipOfSync() == offline; })) << tooltipOfSync().toStdString();
    EXPECT_TRUE(inside("folios", "sync-status"));
}

TEST_F(BudgetPageParts, AReceiptShowsInItsRowAndTheDetailPaneAndOpensOverTheWholePane) {
    signIn();
    loadSignedIn(1000);
    const std::string lunch = spendWithPhoto(folio("Card"));
    const QString row = QString::fromStdString("row-" + lunch);
    click("nav-tab-transactions");
    ASSERT_TRUE(waitUntil([&] { return inside(row, "receipt-thumb") != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return inside(row, "receipt-image") && inside(row, "receipt-image")->isVisible(); }));
    EXPECT_EQ(inside(row, "receipt-thumb")->width(), 40);

    // The wide detail pane: 120 under "Receipt".
    click(row);
    ASSERT_TRUE(waitUntil([&] { return shown("txn-detail-receipt"); }));
    EXPECT_EQ(shownItem("txn-detail-receipt")->width(), 120);

    // A tap on the thumbnail opens the viewer over the pane; Esc closes it.
    click("txn-detail-receipt");
    ASSERT_TRUE(waitUntil([&] { return shown("receipt-viewer"); }));
    EXPECT_EQ(app()->receipt().value("ulid").toString().toStdString(), lunch);
    EXPECT_EQ(shownItem("receipt-viewer")->width(), 1000);
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("receipt-viewer"); }));
    EXPECT_TRUE(app()->receipt().isEmpty());
    EXPECT_TRUE(shown("ledger"));

    // From the form's dialog the viewer is not held inside the dialog.
    app()->push(QString::fromStdString("/tx/" + lunch));
    ASSERT_TRUE(waitUntil([&] { return shown("form-dialog") && shown("image-thumb"); }));
    click("image-thumb");
    ASSERT_TRUE(waitUntil([&] { return shown("receipt-viewer"); }));
    EXPECT_EQ(shownItem("receipt-viewer")->width(), 1000);
    EXPECT_GT(shownItem("receipt-viewer")->width(), shownItem("form-dialog")->width());
    click("receipt-close");
    ASSERT_TRUE(waitUntil([&] { return !shown("receipt-viewer"); }));
    EXPECT_TRUE(shown("form-dialog"));
}

// A ledger row's receipt is a Tab stop of its own: the walk finds it with its focus mark,
// and Enter or Space opens the image as a tap does.
TEST_F(BudgetPageParts, ALedgerRowsReceiptOpensFromTheKeyboard) {
    signIn();
    loadSignedIn(1000);
    const std::string lunch = spendWithPhoto(folio("Card"));
    const QString row = QString::fromStdString("row-" + lunch);
    click("nav-tab-transactions");
    ASSERT_TRUE(waitUntil([&] { return inside(row, "receipt-thumb") != nullptr; }));
    const testkit::FocusWalk walk = testkit::walkTopLayer(qml.window());
    std::string faults;
    for (const auto& fault : walk.faults) faults += fault + "\n";
    EXPECT_TRUE(faults.empty()) << faults;
    EXPECT_TRUE(std::find(walk.stops.begin(), walk.stops.end(), inside(row, "receipt-thumb")) != walk.stops.end());
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        ASSERT_TRUE(tabTo("receipt-thumb"));
        QTest::keyClick(qml.window(), key);
        ASSERT_TRUE(waitUntil([&] { return shown("receipt-viewer"); })) << key;
        EXPECT_EQ(app()->receipt().value("ulid").toString().toStdString(), lunch);
        QTest::keyClick(qml.window(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !shown("receipt-viewer"); }));
    }
}

}  // namespace
