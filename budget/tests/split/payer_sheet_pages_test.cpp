// The payer sheet in the pane: one person answers at once, several people answer their
// payments once they add up, a reason keeps several payers out, and dismissing answers none.
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QPointer>
#include <gtest/gtest.h>

#include "budget/core/formatting.h"
#include "budget/domain/split_evaluation.h"
#include "budget/qml/payer_sheet_model.h"
#include "budget/tests/split/split_pane_support.h"

namespace {

using budget::OrderedMap;
using budget::PayerResult;
using budget::SplitPerson;
using testkit::waitUntil;

class PayerSheetPages : public ::testing::Test, public splittest::SplitPane {
protected:
    void SetUp() override { load(420); }

    // Opens the sheet; `answer` is set when it completes.
    void open(OrderedMap<std::string, int64_t> payers, std::string paidBy, int64_t total,
              std::optional<std::string> blocked = std::nullopt) {
        // Clears the result of an earlier open, which would otherwise end the next wait for an
        // answer at once.
        answer.reset();
        // The lambda captures nothing and takes everything as parameters: those are copied into
        // the coroutine frame, while captures would die with the temporary lambda at the first
        // suspension.
        platform::async::detach(
            [](QPointer<QObject> context, std::vector<SplitPerson> who, OrderedMap<std::string, int64_t> paid,
               std::string by, std::optional<std::string> why, int64_t amount,
               std::optional<std::optional<PayerResult>>* out) -> QCoro::Task<> {
                QCoro::Task<std::optional<PayerResult>> asking =
                    budget::showPayerSheet(context.data(), "EUR", std::move(paid), std::move(who), std::move(by),
                                           std::move(why), amount);
                std::optional<PayerResult> result = co_await asking;
                *out = std::move(result);
            }(paneItem(), people, std::move(payers), std::move(paidBy), std::move(blocked), total, &answer),
            "payer sheet");
        ASSERT_TRUE(waitUntil([&] { return shown("payer-sheet"); }));
    }
    // Searches the row's descendants for the tick by class name. Only the prefix is compared,
    // because QML adds a generated suffix to the class names of its types. A missing row or tick
    // also gives false, so a test expecting false should first know that the row is shown.
    bool checked(const char* key) const {
        QQuickItem* row = shownItem(QStringLiteral("split-payer-") + key);
        if (!row) return false;
        for (QQuickItem* tick : row->findChildren<QQuickItem*>()) {
            if (QByteArray(tick->metaObject()->className()).startsWith("TickMark"))
                return tick->property("checked").toBool();
        }
        return false;
    }
    QString line() const { return textOf("split-paid-line"); }
    bool doneEnabled() const { return shownItem("split-paid-done") && shownItem("split-paid-done")->isEnabled(); }

    std::vector<SplitPerson> people = {{"A", "You", true}, {"B", "Ben", false}};
    // Two layers tell three states apart: an empty outer optional means the sheet is still open,
    // an empty inner one means it was dismissed, and a value is the answer.
    std::optional<std::optional<PayerResult>> answer;
};

TEST_F(PayerSheetPages, OnePersonModeMarksThePayerAndATapAnswersAtOnce) {
    open({{"A", 1000}}, "A", 1000);
    ASSERT_TRUE(shown("split-payer-A"));
    EXPECT_FALSE(shown("split-paid-A"));
    EXPECT_TRUE(checked("A"));
    EXPECT_FALSE(checked("B"));
    EXPECT_FALSE(shown("split-payer-several-why"));
    click("split-payer-B");
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    // A single payer comes back as the person's key with an empty payment map; several payers come
    // back the other way round, as a map with no key.
    EXPECT_EQ(**answer, (PayerResult{{}, std::string("B")}));
}

TEST_F(PayerSheetPages, SeveralPayersAddUpBeforeDoneAnswersTheirPayments) {
    open({}, "A", 1250);
    click("split-payer-several");
    ASSERT_TRUE(waitUntil([&] { return shown("split-paid-A"); }));
    EXPECT_FALSE(shown("split-payer-A"));
    EXPECT_FALSE(doneEnabled());
    // The expected text is built with the same formatter the sheet's line has to agree with, here
    // for no amounts typed against a total of 1250.
    EXPECT_EQ(line(), QString::fromStdString(budget::amountsLine({}, 1250, "EUR", std::string("Enter the amount first."),
                                                                  " paid")));

    typeInto("split-paid-A", "5");
    ASSERT_TRUE(waitUntil([&] { return shown("split-paid-fill"); }));
    // The typed "5" counts as 500 minor units. The text "x" stands where the earlier call passed
    // the missing-amount hint, so a match also shows that the hint plays no part once there is a
    // total.
    EXPECT_EQ(line(),
              QString::fromStdString(budget::amountsLine({500}, 1250, "EUR", std::string("x"), " paid")));
    EXPECT_FALSE(doneEnabled());
    // Filling puts the rest into the field still empty: 1250 - 500 = 750, shown as "7.50". With
    // nothing left over, Done becomes enabled and the fill button goes away.
    click("split-paid-fill");
    ASSERT_TRUE(waitUntil([&] { return textOf("split-paid-B") == "7.50"; }));
    ASSERT_TRUE(waitUntil([&] { return doneEnabled(); }));
    EXPECT_FALSE(shown("split-paid-fill"));

    // "One person" keeps what was typed.
    click("split-paid-one");
    ASSERT_TRUE(waitUntil([&] { return shown("split-payer-A"); }));
    click("split-payer-several");
    ASSERT_TRUE(waitUntil([&] { return textOf("split-paid-A") == "5" && textOf("split-paid-B") == "7.50"; }));

    click("split-paid-done");
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, (PayerResult{{{"A", 500}, {"B", 750}}, std::nullopt}));
}

// Several mode need not give a several-payer answer: when one payment covers the whole total, the
// result collapses to the same form a tap in one-person mode gives.
TEST_F(PayerSheetPages, OnePaymentCoveringTheTotalAnswersThatPersonAlone) {
    // Opened with two payers: several mode, their amounts in the fields.
    open({{"A", 600}, {"B", 650}}, "A", 1250);
    ASSERT_TRUE(waitUntil([&] { return shown("split-paid-A"); }));
    EXPECT_EQ(textOf("split-paid-A"), "6");
    EXPECT_EQ(textOf("split-paid-B"), "6.50");
    EXPECT_TRUE(doneEnabled());
    replaceText("split-paid-A", "12.50");
    replaceText("split-paid-B", "");
    ASSERT_TRUE(waitUntil([&] { return textOf("split-paid-B").isEmpty(); }));
    // The emptied field adds no entry to the amounts, so the list holds 1250 alone and not 1250
    // and 0.
    EXPECT_EQ(line(), QString::fromStdString(budget::amountsLine({1250}, 1250, "EUR", std::nullopt, " paid")));
    ASSERT_TRUE(waitUntil([&] { return doneEnabled(); }));
    click("split-paid-done");
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, (PayerResult{{}, std::string("A")}));
}

TEST_F(PayerSheetPages, WithoutATotalDoneStaysDisabled) {
    // Two entries open the sheet in several mode even though both amounts are zero, so the mode
    // follows the number of payers and not their sums.
    open({{"A", 0}, {"B", 0}}, "A", 0);
    ASSERT_TRUE(waitUntil([&] { return shown("split-paid-A"); }));
    EXPECT_EQ(line(), "Enter the amount first.");
    EXPECT_FALSE(doneEnabled());
    EXPECT_FALSE(shown("split-paid-fill"));
    // Typing an amount does not help: with a total of 0 there is nothing to add up to, so the hint
    // stays and Done remains disabled.
    replaceText("split-paid-A", "3");
    ASSERT_TRUE(waitUntil([&] { return textOf("split-paid-A") == "3"; }));
    EXPECT_EQ(line(), "Enter the amount first.");
    EXPECT_FALSE(doneEnabled());
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->has_value());  // dismissed: none
}

TEST_F(PayerSheetPages, ABlockedReasonKeepsOnePersonModeAndExplainsWhy) {
    const std::string why = "One person pays when you just list it.";
    // Two payers would normally open several mode, as in the tests above; the reason passed here
    // overrides that.
    open({{"A", 500}, {"B", 500}}, "A", 1000, why);
    ASSERT_TRUE(shown("split-payer-A"));
    EXPECT_FALSE(shown("split-paid-A"));
    // Two payers: nobody carries the check mark.
    EXPECT_FALSE(checked("A"));
    EXPECT_FALSE(checked("B"));
    ASSERT_TRUE(shown("split-payer-several-why"));
    EXPECT_EQ(textOf("split-payer-several-why").toStdString(), why);
    click("split-payer-several");
    // Nothing is expected to change, so there is no condition to wait for. Handling the pending
    // events gives a wrong mode switch the chance to show before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown("split-payer-A"));
    EXPECT_FALSE(shown("split-paid-A"));
    EXPECT_FALSE(answer.has_value());
}

TEST_F(PayerSheetPages, SeveralPeopleNeedsTwoPeople) {
    // Must come before open(), which copies the people into the sheet's coroutine.
    people = {{"A", "You", true}};
    open({}, "A", 1000);
    click("split-payer-several");
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown("split-paid-A"));
    // With no payments recorded, the tick falls to the paidBy person.
    EXPECT_TRUE(checked("A"));
}

}  // namespace
