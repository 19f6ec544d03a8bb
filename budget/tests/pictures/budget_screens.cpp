// Pictures of the budget pane's screens over seeded rows, wide and narrow, light and dark.
#include <chrono>
#include <string>
#include <tuple>

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "budget/qml/budget_app_model.h"
#include "budget/tests/budget_pane_support.h"
#include "testkit/pictures.h"
#include "testkit/run_task.h"

namespace {

using platform::sql::DateTime;
using testkit::runTask;
using testkit::waitUntil;

// Dark or light, and the pane's width.
class BudgetPictures : public ::testing::TestWithParam<std::tuple<bool, int>>, public budgettest::PaneFixture {
protected:
    BudgetPictures() { connection->set(true); }

    bool dark() const { return std::get<0>(GetParam()); }
    int width() const { return std::get<1>(GetParam()); }
    // The widths in use, 1000 and 420, fall on either side of 840. The suite's name generator
    // repeats this limit, so both need the same change.
    bool wide() const { return width() >= 840; }

    // Saves budget-<screen>-<wide|narrow>-<light|dark>.png once pages and sheets have moved in.
    void save(const QString& screen) {
        // The callers' waits end as soon as an item is shown, which can be before its movement is
        // over. This fixed pause keeps running the event loop so that the picture shows the
        // resting state.
        QTest::qWait(700);
        const QString name = QStringLiteral("budget-%1-%2-%3.png")
                                 .arg(screen, wide() ? "wide" : "narrow", dark() ? "dark" : "light");
        const QImage image = qml.window()->grabWindow();
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        // The pane alone: the window is wider than either pane.
        const int paneWidth = qRound(width() * image.devicePixelRatio());
        ASSERT_TRUE(image.copy(0, 0, paneWidth, image.height()).save(testkit::pictureDir().filePath(name), "PNG"))
            << name.toStdString();
    }
    void open(const QString& location, const QString& shownName) {
        // Waits for an item of the new screen by name, because the pane needs turns of the event
        // loop before the screen is there.
        app()->go(location);
        ASSERT_TRUE(waitUntil([&] { return shown(shownName); })) << location.toStdString();
    }
    // A form or page over the current one, pictured and closed again.
    void saveOver(const QString& location, const QString& shownName, const QString& screen) {
        // Pushes rather than goes, so the page below stays on the stack and pop() brings it back
        // for the next step.
        app()->push(location);
        ASSERT_TRUE(waitUntil([&] { return shown(shownName); })) << location.toStdString();
        save(screen);
        ASSERT_TRUE(app()->pop());
        // Without this wait the form could still be on its way out when the next picture is taken.
        ASSERT_TRUE(waitUntil([&] { return !shown(shownName); })) << location.toStdString();
    }

    // Runs the repository's coroutine to its end and gives back the new folio's key, which spend()
    // takes as `from`. The currency is fixed to USD, and the icon comes before the start amount in
    // the repository's call but last here.
    std::string folio(std::string name, std::string type, std::int64_t start, bool tracked, std::string icon) {
        return runTask(pane->scope()->accountRepository().create(std::move(name), std::move(type), "USD",
                                                                 std::move(icon), start, tracked));
    }
    // Gives back the key that spend() takes as `cat`.
    std::string category(std::string name, std::string kind, std::string colour, std::string icon) {
        return runTask(pane->scope()->categoryRepository().create(std::move(name), std::move(kind), std::move(colour),
                                                                  std::move(icon)));
    }
    // The amount is passed as a positive number for income too; the type alone tells the two
    // apart.
    void spend(const std::string& from, std::int64_t amount, const std::string& cat, std::string note,
               budget::TxnType type = budget::TxnType::expense, std::chrono::hours ago = std::chrono::hours(0)) {
        // Rows are dated back from the moment of the run, not from a fixed date, so the dates in
        // the pictures differ from run to run. The cast brings the system clock's own resolution
        // to microseconds.
        const auto at = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now() - ago);
        runTask(pane->scope()->transactionRepository().create(from, amount, cat, "USD", std::move(note),
                                                              DateTime::local(at), type));
    }
    // A month of folios, categories and spending, and two shared groups; gives the trip's key.
    std::string seed() {
        // Folios and categories come first because the spending rows below refer to them by the
        // keys returned here.
        const std::string card = folio("Card", "card", 254000, true, "\U0001F4B3");
        const std::string cash = folio("Cash", "cash", 4000, true, "\U0001F4B5");
        folio("Savings", "savings", 1200000, false, "\U0001F3E6");
        const std::string food = category("Groceries", "expense", "#4CAF50", "\U0001F6D2");
        const std::string cafe = category("Eating out", "expense", "#FF9800", "\U0001F35C");
        const std::string home = category("Rent", "expense", "#3F51B5", "\U0001F3E0");
        const std::string pay = category("Salary", "income", "#009688", "\U0001F4BC");
        spend(card, 320000, pay, "December pay", budget::TxnType::income, std::chrono::hours(30));
        spend(card, 120000, home, "Rent", budget::TxnType::expense, std::chrono::hours(28));
        spend(card, 4215, food, "Market", budget::TxnType::expense, std::chrono::hours(5));
        spend(cash, 1480, cafe, "Lunch");
        spend(card, 2650, cafe, "Dinner with Ben");
        runTask(pane->scope()->sharedRepository().createGroup("household", "Home", "USD", 80000));
        return runTask(pane->scope()->sharedRepository().createGroup("trip", "Lisbon", "EUR"));
    }
};

// The only test here that loads the pane without signIn(), and so the one that sees the signed-out
// screen.
TEST_P(BudgetPictures, SignedOut) {
    loadPane(width(), dark());
    ASSERT_TRUE(waitUntil([&] { return shown("signed-out"); }));
    save("signed-out");
}

// Walks one seeded pane through its screens in sequence. Each step starts from the screen the last
// one left, so moving a step can change what lies below a pushed form.
TEST_P(BudgetPictures, Screens) {
    signIn();
    loadSignedIn(width(), dark());
    // A fatal assertion inside a helper ends only that helper. This check stops the test before it
    // uses a pane that did not load.
    ASSERT_FALSE(HasFatalFailure());
    // Escape closes sheets only in the active window.
    qml.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(qml.window()));
    const QString trip = QString::fromStdString(seed());

    open("/dashboard", "month-card");
    save("dashboard");

    saveOver("/tx", "tx-form", "transaction-form");

    open("/transactions", "ledger-list");
    save("ledger");
    open("/reports", "reports-chart");
    save("reports");
    open("/accounts", "folios-in-your-folios");
    save("folios");
    // The sheet is opened by a click and has no location of its own here, so saveOver() does not
    // fit: Escape closes it instead of pop().
    click("folio-add");
    ASSERT_TRUE(waitUntil([&] { return shown("folio-save"); }));
    save("folio-sheet");
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    // The sheet has to be gone before the next screen is opened and pictured.
    ASSERT_TRUE(waitUntil([&] { return !shown("folio-save"); }));

    open("/shared", "shared-screen");
    save("shared");
    // The item's name ends in the group's key, so this picks the trip and not the household group.
    // The two forms after it are then pushed over the group's detail page.
    click("shared-group-" + trip);
    ASSERT_TRUE(waitUntil([&] { return shown("group-detail"); }));
    save("shared-group");
    saveOver("/group/" + trip + "/expense", "shared-expense-form", "shared-expense-form");
    saveOver("/group/new", "group-form", "group-form");

    open("/settings", "settings-categories");
    save("settings");
    open("/settings/categories", "categories-live");
    save("categories");
    open("/settings/ai", "ai-save");
    save("ai-settings");
    open("/settings/help", "help");
    save("help");
    open("/settings/help/ledger", "help-page");
    save("help-page");
}

// Two themes by two widths run each test four times. With 15 pictures from Screens and one from
// SignedOut, a full run writes 64 files.
INSTANTIATE_TEST_SUITE_P(Looks, BudgetPictures, ::testing::Combine(::testing::Bool(), ::testing::Values(1000, 420)),
                         [](const auto& info) {
                             // Gives DarkWide, DarkNarrow, LightWide and LightNarrow. Test names
                             // have to be unique and made of letters and digits, so a second width
                             // on the same side of 840 would clash, here and in the picture's file
                             // name.
                             return std::string(std::get<0>(info.param) ? "Dark" : "Light") +
                                    (std::get<1>(info.param) >= 840 ? "Wide" : "Narrow");
                         });

}  // namespace
