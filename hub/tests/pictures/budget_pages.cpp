// Pictures of the workspace's budget page and its sheet, light and dark.
#include <QtCore/QDir>

#include "hub/tests/budget_pages_fixture.h"
#include "testkit/pictures.h"

namespace {

// Saves four pictures per theme mode: the empty page, the filled page, a new entry's sheet and a
// sheet showing an error. A picture that cannot be saved ends the test.
TEST_F(BudgetPages, SavesPictures) {
    const QDir dir = testkit::pictureDir();
    const std::vector<hub::ThemeMode> modes{hub::ThemeMode::light, hub::ThemeMode::dark};
    auto name = [](hub::ThemeMode mode) { return mode == hub::ThemeMode::light ? QString("light") : QString("dark"); };

    // The page is opened and photographed before any data is added, because the empty state cannot
    // be had again afterwards.
    openBudget();
    for (const auto mode : modes) {
        hub->setThemeMode(mode);
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-budget-empty-" + name(mode) + ".png")));
    }

    const std::string card = folio("Card", 254000, true, "USD", "💳");
    const std::string savings = folio("Savings", 1200000, true, "USD", "🏦");
    folio("Euro account", 45000, true, "EUR", "💶");
    const std::string cash = folio("Cash", 0, false, "USD", "💵");
    const std::string shared = folio("Shared", 0, true, "USD", "👥");
    // The filled page is not ready until its shared part shows, which the wait below checks.
    makeShared(shared);
    const std::string food = category("Groceries", "expense", "🛒");
    const std::string cafe = category("Eating out", "expense", "🍜");
    const std::string pay = category("Salary", "income", "💼");
    spend(shared, 1250, food);
    spend(card, 320000, pay, utcAtHour(2026, 12, 1, 16), "USD", TxnType::income);
    const std::string lunch = spend(card, 1480, cafe);
    spend(cash, 4215, food, utcAtHour(2026, 12, 14, 16));
    spend(card, 50000, std::nullopt, utcAtHour(2026, 12, 14, 16), "USD", TxnType::transfer, savings);
    spend(card, 2300, food, utcAtHour(2026, 12, 12, 16), "EUR");
    // Six rows match the six entries made above; the transfer between two accounts counts as one.
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("budget.shared") && page()->recent()->rowCount() == 6; }));
    for (const auto mode : modes) {
        hub->setThemeMode(mode);
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-budget-page-" + name(mode) + ".png")));
        openSheet();
        type("12.50");
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-budget-sheet-new-" + name(mode) + ".png")));
        // The sheet must be fully closed before the next one opens or the mode changes, otherwise
        // it would be in the wrong picture.
        QTest::keyClick(window(), Qt::Key_Escape);
        waitClosed();
        settle();
        openSheet(lunch);
        // The entry is filed under an expense category, so saving it as income is expected to
        // fail, which brings up the error to be pictured. Escape then drops the change, leaving
        // the entry as it was for the second mode.
        sheet()->setType("income");
        saveAndWaitError();
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-budget-sheet-error-" + name(mode) + ".png")));
        QTest::keyClick(window(), Qt::Key_Escape);
        waitClosed();
        settle();
    }
}

}  // namespace
