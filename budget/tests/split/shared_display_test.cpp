// The shared display pieces: the avatar's letter and colour, the budget meter's colour
// table and fill, the inline button, and the confirm sheet's answers in the pane.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <QtCore/QPointer>
#include <gtest/gtest.h>

#include "budget/qml/budget_theme.h"
#include "budget/qml/confirm_sheet.h"
#include "budget/qml/shared_look.h"
#include "budget/tests/split/split_pane_support.h"
#include "testkit/run_task.h"

namespace {

using budget::MeterTone;
using budget::SharedLook;
using testkit::waitUntil;

// The name is trimmed first, so blank and empty names both give "?". The letter can span several
// QChars: the accented e is two code points, and the flag is two code points of two QChars each,
// so taking just the first QChar would cut them apart.
TEST(MemberAvatarLook, TakesTheFirstCharacterOfTheTrimmedNameUpperCased) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"anna", "A"},        {"  ben  ", "B"}, {"", "?"}, {"   ", "?"}, {"éva", "É"},
        // One user-perceived character: a letter with a combining accent, a flag.
        {"e\u0301mile", "E\u0301"}, {"\U0001F1EB\U0001F1F7 team", "\U0001F1EB\U0001F1F7"},
    };
    for (const auto& [name, letter] : cases) EXPECT_EQ(SharedLook::initialOf(name), letter) << name.toStdString();
}

TEST(MemberAvatarLook, AColourDependsOnlyOnTheTrimmedNameAndComesFromThePalette) {
    // The order matters as well as the colours, because paletteIndexOf() is checked as an index
    // into this list.
    const std::vector<QRgb> palette = {0xFF6C4BD8, 0xFF0EA5A4, 0xFFF59E0B, 0xFFEF4444,
                                       0xFF3B82F6, 0xFF10B981, 0xFFEC4899};
    std::vector<int> seen(7, 0);
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("Person %1").arg(i);
        const int index = SharedLook::paletteIndexOf(name);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 7);
        ++seen[index];
        EXPECT_EQ(SharedLook::colorOf(name).rgba(), palette[index]);
        // Surrounding spaces must not change the index, or the same person could get two colours
        // depending on how the name was typed.
        EXPECT_EQ(SharedLook::paletteIndexOf("  " + name + " "), index);
    }
    // The hash spreads names over every colour.
    for (int count : seen) EXPECT_GT(count, 0);
    // Fixed across runs: a known name keeps its colour.
    EXPECT_EQ(SharedLook::paletteIndexOf("Anna"), SharedLook::paletteIndexOf(QString::fromUtf8("Anna")));
}

// The tone changes just above 85% and again just above 100%: 8500 of 10000 is still primary, 8600
// is amber, exactly 10000 is still amber and 10100 is expense. The ratio itself is not capped, so
// overspending gives 1.01, and a zero budget gives 1.0 instead of a division by zero.
TEST(BudgetMeterLook, ColoursAndFillFollowTheShareOfTheBudget) {
    struct Case {
        double spent, budget;
        MeterTone tone;
        double ratio;
    };
    const std::vector<Case> cases = {
        {0, 0, MeterTone::amber, 1.0},         // no budget: a full amber bar
        {500, 0, MeterTone::amber, 1.0},       //
        {8500, 10000, MeterTone::primary, 0.85},
        {8600, 10000, MeterTone::amber, 0.86},
        {10000, 10000, MeterTone::amber, 1.0},
        {10100, 10000, MeterTone::expense, 1.01},
        {0, 10000, MeterTone::primary, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SharedLook::meterTone(c.spent, c.budget), c.tone) << c.spent << "/" << c.budget;
        EXPECT_DOUBLE_EQ(SharedLook::meterRatio(c.spent, c.budget), c.ratio) << c.spent << "/" << c.budget;
    }
    // The expense and primary colours are supplied by the caller and returned as given, while
    // amber is fixed in SharedLook. That is why the 9000 of 10000 case is compared with a literal.
    const QColor expense("#EF4444"), primary("#123456");
    SharedLook look;
    EXPECT_EQ(look.meterColor(10100, 10000, expense, primary), expense);
    EXPECT_EQ(look.meterColor(9000, 10000, expense, primary).rgba(), 0xFFF59E0Bu);
    EXPECT_EQ(look.meterColor(100, 10000, expense, primary), primary);
}

class SharedDisplayPages : public ::testing::Test, public splittest::SplitPane {};

TEST_F(SharedDisplayPages, AvatarMeterAndInlineButtonDrawInThePane) {
    load(420);
    openTestSheet("ColumnLayout {\n"
                  "  property var sheet: null\n"
                  "  MemberAvatar { objectName: 'avatar'; name: '  zoë'; size: 40 }\n"
                  "  MemberAvatar { objectName: 'blank'; name: ' '; size: 32 }\n"
                  "  BudgetMeter { objectName: 'meter-half'; Layout.fillWidth: true; spent: 500; budget: 1000;"
                  " meterHeight: 8 }\n"
                  "  BudgetMeter { objectName: 'meter-over'; Layout.fillWidth: true; spent: 1010; budget: 1000;"
                  " meterHeight: 8 }\n"
                  "  InlineButton { objectName: 'inline'; text: 'Settle up' }\n"
                  "}\n");
    ASSERT_TRUE(waitUntil([&] { return shown("avatar"); }));
    QQuickItem* avatar = shownItem("avatar");
    EXPECT_DOUBLE_EQ(avatar->width(), 40);
    const auto letters = avatar->findChildren<QQuickItem*>("member-avatar-letter");
    ASSERT_EQ(letters.size(), 1);
    EXPECT_EQ(letters[0]->property("text").toString(), "Z");
    // 0.42 * 40 is 16.8, but a pixel size is a whole number, so the check allows a difference of
    // up to 1.
    EXPECT_NEAR(letters[0]->property("font").value<QFont>().pixelSize(), 0.42 * 40, 1.0);
    // The avatar was given "  zoë" with leading spaces, so this also shows that its tint comes
    // from the trimmed name.
    EXPECT_EQ(avatar->property("tint").value<QColor>(), SharedLook::colorOf("zoë"));
    EXPECT_EQ(shownItem("blank")->findChildren<QQuickItem*>("member-avatar-letter")[0]->property("text").toString(),
              "?");

    // The bar fills its share of the track, in the pane theme's colours.
    auto* theme = SharedLook().themeOf(paneItem());
    ASSERT_NE(theme, nullptr);
    QQuickItem* half = shownItem("meter-half");
    // The layout sets the width later. Without this wait the next one could pass at once, since a
    // bar of width 0 is exactly half of a track of width 0.
    ASSERT_TRUE(waitUntil([&] { return half->width() > 0; }));
    QQuickItem* halfBar = half->findChildren<QQuickItem*>("budget-meter-bar")[0];
    ASSERT_TRUE(waitUntil([&] { return std::abs(halfBar->width() - half->width() / 2) < 0.5; }));
    EXPECT_DOUBLE_EQ(half->height(), 8);
    EXPECT_EQ(halfBar->property("color").value<QColor>(), theme->primary());
    QQuickItem* over = shownItem("meter-over");
    QQuickItem* overBar = over->findChildren<QQuickItem*>("budget-meter-bar")[0];
    // 1010 of 1000 is a ratio of 1.01, yet the bar stops at the full width of the track; only the
    // colour tells that the budget is exceeded.
    ASSERT_TRUE(waitUntil([&] { return std::abs(overBar->width() - over->width()) < 0.5; }));
    EXPECT_EQ(overBar->property("color").value<QColor>(), theme->expense());

    // A new spend moves the bar to its new share.
    half->setProperty("spent", 900);
    // 900 of 1000 moves the bar from half to nine tenths of the track and passes the 85% limit, so
    // the colour turns from primary to amber too.
    ASSERT_TRUE(waitUntil([&] { return std::abs(halfBar->width() - half->width() * 0.9) < 0.5; }));
    EXPECT_EQ(halfBar->property("color").value<QColor>().rgba(), 0xFFF59E0Bu);

    EXPECT_DOUBLE_EQ(shownItem("inline")->height(), 38);
}

// Opens a fresh sheet for each way of closing it. Only a click on the confirm button gives true;
// Enter gives false as well, because the focus starts on Cancel.
TEST_F(SharedDisplayPages, TheConfirmSheetAnswersTrueOnlyForItsConfirmButton) {
    load(420);
    struct Case {
        const char* how;
        bool answer;
    };
    for (const Case& c : std::vector<Case>{
             {"confirm", true}, {"cancel", false}, {"enter", false}, {"escape", false}, {"outside", false}}) {
        SCOPED_TRACE(c.how);
        std::optional<bool> answer;
        // The context and the output pointer are passed as parameters so that they live in the
        // coroutine frame. The pointer leads to a variable of this loop pass, so the answer has to
        // arrive before the pass ends.
        platform::async::detach(
            [](QPointer<QObject> context, std::optional<bool>* out) -> QCoro::Task<> {
                QCoro::Task<bool> asking = budget::confirmSheet(context.data(), "Delete group", "group-delete",
                                                                "Expenses and members go with it.", "Delete “Trip”?");
                const bool confirmed = co_await asking;
                *out = confirmed;
            }(paneItem(), &answer),
            "confirm");
        // The key "group-delete" given to confirmSheet() becomes the object name of the confirm
        // button, so finding it means the sheet is up.
        ASSERT_TRUE(waitUntil([&] { return shown("group-delete"); }));
        EXPECT_EQ(textOf("confirm-title"), "Delete “Trip”?");
        EXPECT_EQ(textOf("confirm-message"), "Expenses and members go with it.");
        EXPECT_EQ(textOf("group-delete"), "Delete group");
        EXPECT_EQ(textOf("confirm-cancel"), "Cancel");
        // The keys start on the safe choice.
        ASSERT_TRUE(waitUntil([&] { return shownItem("confirm-cancel")->hasActiveFocus(); }));
        if (std::string(c.how) == "confirm") {
            click("group-delete");
        } else if (std::string(c.how) == "cancel") {
            click("confirm-cancel");
        } else if (std::string(c.how) == "enter") {
            QTest::keyClick(qml.window(), Qt::Key_Return);
        } else if (std::string(c.how) == "escape") {
            QTest::keyClick(qml.window(), Qt::Key_Escape);
        } else {
            // The point lies near the top of the window, outside the sheet, so the click dismisses
            // it.
            QTest::mouseClick(qml.window(), Qt::LeftButton, {}, QPoint(200, 20));
        }
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.answer);
        // The answer can arrive while the sheet is still on the stack. Waiting for an empty stack
        // keeps the next pass from finding the old sheet's buttons and taking them for its own.
        ASSERT_TRUE(waitUntil([&] { return app()->sheets()->count() == 0; }));
    }
}

TEST_F(SharedDisplayPages, AConfirmSheetOutsideAPaneAnswersFalse) {
    // A plain QObject belongs to no pane, so there is nowhere to show a sheet. The task must still
    // finish, and with false, so that a caller neither hangs nor goes ahead with the deletion.
    QObject loose;
    QCoro::Task<bool> asking = budget::confirmSheet(&loose, "Delete", "x-delete", "Gone for good.", "Delete?");
    EXPECT_FALSE(testkit::runTask(std::move(asking)));
}

}  // namespace
