// The split sheet in the pane, opened from the transaction form: whom to split with, the
// summary and the notes under it, "Done" and a dismissal.
#include "budget/core/formatting.h"
#include "budget/tests/split_sheet/split_pane_support.h"

namespace {

using namespace splitsheettest;

// Looks up the sheet's model through the form afresh on each call, so the helpers can be polled
// inside waitUntil and follow the sheet as it opens and closes.
class SplitSheetPages : public SplitPaneTest {
protected:
    // Null when there is no form or no "split-sheet" on screen. The tests wait for a non-null
    // result after clicking "tx-split", since the sheet may not be up when the click returns.
    budget::SplitSheetModel* sheet() const {
        budget::TransactionFormModel* f = form();
        return f && shown("split-sheet") ? f->splitModel() : nullptr;
    }
    // A closed sheet or an unknown key gives an empty map, whose values read as empty text and
    // false. Because of that, selected() cannot tell a missing row from one that is not picked.
    QVariantMap row(const QString& key) const {
        if (!sheet()) return {};
        for (const QVariant& value : sheet()->withRows()) {
            const QVariantMap map = value.toMap();
            if (map.value("key").toString() == key) return map;
        }
        return {};
    }
    bool selected(const std::string& key) const { return row(QString::fromStdString(key)).value("selected").toBool(); }
};

TEST_F(SplitSheetPages, WithNobodyToSplitWithOnlyNotSplitIsOfferedAndDoneAnswersNotSplit) {
    signIn();
    load(420);
    auto* f = openForm("/tx");
    ASSERT_TRUE(f);
    click("tx-split");
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    EXPECT_EQ(textOf("split-total"), "Enter the amount first.");
    // The two rows are "split-with-me", already selected, and the "split-with-empty" placeholder
    // looked up below.
    ASSERT_EQ(sheet()->withRows().size(), 2);
    EXPECT_TRUE(selected("split-with-me"));
    EXPECT_EQ(row("split-with-empty").value("title").toString(), "No friends or groups yet");
    EXPECT_FALSE(shown("split-summary"));
    // Not splitting needs no total, so "Done" is on even though the sheet still asks for the
    // amount.
    EXPECT_TRUE(sheet()->doneEnabled());
    click("split-done");
    ASSERT_TRUE(waitUntil([&] { return !shown("split-sheet"); }));
    EXPECT_FALSE(f->hasSplit());
}

TEST_F(SplitSheetPages, PicksAFriendOrAGroupAndDoneGivesTheFormItsSplit) {
    signIn();
    connection->set(true);
    load(1000);
    const std::string pair = befriendBen();
    const std::string krabi = trip("Krabi");
    const std::string currency = scope().currency();
    auto* f = openForm("/tx");
    ASSERT_TRUE(f);
    f->setAmountText("30");
    click("tx-split");
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    // The typed "30" is held in minor units, hence 3000 here.
    EXPECT_EQ(textOf("split-total").toStdString(), budget::moneyAbs(3000, currency) + " in total");
    EXPECT_EQ(row(QString::fromStdString("split-friend-" + pair)).value("title").toString(), "Ben");
    EXPECT_EQ(row(QString::fromStdString("split-group-" + krabi)).value("subtitle").toString(), "Just you so far");

    // A friend: the summary, the editor and Ben's currency decide "Done".
    click(QString::fromStdString("split-friend-" + pair));
    ASSERT_TRUE(waitUntil([&] { return shown("split-summary"); }));
    EXPECT_TRUE(selected("split-friend-" + pair));
    EXPECT_FALSE(selected("split-with-me"));
    EXPECT_TRUE(shown("split-editor"));
    // The pair's currency is read from the sheet, not assumed. If it differs from the ledger's,
    // the note must name both and "Done" stays off; if it matches, there is no note and "Done" is
    // on.
    const std::string friendCurrency = sheet()->choice()->currency;
    if (friendCurrency != currency) {
        EXPECT_EQ(textOf("split-currency").toStdString(), "This uses " + friendCurrency + ", and your ledger uses " +
                                                              currency + ". Add it from the Shared tab instead.");
        EXPECT_FALSE(sheet()->doneEnabled());
    } else {
        EXPECT_FALSE(shown("split-currency"));
        EXPECT_TRUE(sheet()->doneEnabled());
    }

    // A group drops the friend; tapping it again falls back to not split.
    click(QString::fromStdString("split-group-" + krabi));
    ASSERT_TRUE(waitUntil([&] { return selected("split-group-" + krabi); }));
    EXPECT_FALSE(selected("split-friend-" + pair));
    click(QString::fromStdString("split-group-" + krabi));
    ASSERT_TRUE(waitUntil([&] { return selected("split-with-me"); }));
    EXPECT_FALSE(shown("split-summary"));

    // The tap before this one cleared the group, so it is picked again to have a split to hand
    // over.
    click(QString::fromStdString("split-group-" + krabi));
    ASSERT_TRUE(waitUntil([&] { return selected("split-group-" + krabi); }));
    EXPECT_EQ(textOf("split-summary-payer"), sheet()->summaryPayer());
    EXPECT_TRUE(sheet()->doneEnabled());
    EXPECT_FALSE(shown("split-owe-hint"));
    click("split-done");
    ASSERT_TRUE(waitUntil([&] { return !shown("split-sheet"); }));
    // The form takes the choice once "Done" has closed the sheet; the subtitle and the group's
    // ulid show that the trip arrived, not just any split.
    ASSERT_TRUE(f->hasSplit());
    EXPECT_EQ(f->splitSubtitle(), "With Krabi");
    EXPECT_EQ(f->split()->groupUlid, krabi);

    // A dismissal changes nothing.
    click("tx-split");
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    // A reopened sheet starts from the split the form holds, not from "not split".
    EXPECT_TRUE(selected("split-group-" + krabi));
    // The choice is changed before the dismissal so that there is something to discard; otherwise
    // the last check would hold even if the sheet wrote its choice straight through.
    click("split-with-me");
    ASSERT_TRUE(waitUntil([&] { return selected("split-with-me"); }));
    app()->sheets()->dismissTop();
    ASSERT_TRUE(waitUntil([&] { return !shown("split-sheet"); }));
    EXPECT_TRUE(f->hasSplit());
}

TEST_F(SplitSheetPages, WithoutAnAmountASplitCannotBeDoneButNotSplitCan) {
    signIn();
    load(420);
    const std::string krabi = trip("Krabi");
    auto* f = openForm("/tx");
    ASSERT_TRUE(f);
    click("tx-split");
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    click(QString::fromStdString("split-group-" + krabi));
    ASSERT_TRUE(waitUntil([&] { return selected("split-group-" + krabi); }));
    EXPECT_FALSE(sheet()->doneEnabled());
    // The model and the button on screen are checked separately, so a binding that ignores
    // doneEnabled would fail here.
    EXPECT_FALSE(shownItem("split-done")->isEnabled());
    click("split-with-me");
    ASSERT_TRUE(waitUntil([&] { return sheet()->doneEnabled(); }));
}

}  // namespace

namespace {

TEST_F(SplitSheetPages, HowSplittingWorksOpensHelpAboveTheSheetAndEscGoesBackToIt) {
    signIn();
    load(420);
    auto* f = openForm("/tx");
    ASSERT_TRUE(f);
    f->setAmountText("12");
    click("tx-split");
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    // Kept to compare by address later: the same model must still be there after help closes, not
    // a new sheet opened in its place.
    budget::SplitSheetModel* opened = sheet();
    click("split-help");
    ASSERT_TRUE(waitUntil([&] { return shown("help-page"); }));
    EXPECT_EQ(location(), "/settings/help/split");
    EXPECT_TRUE(app()->pageOverSheets());
    // Help is a page over the sheets and not a second sheet, so the count stays at one while
    // pageOverSheets() is true.
    EXPECT_EQ(app()->sheets()->count(), 1);
    // The help page is drawn above the sheet: its back button takes the click.
    click("help-back");
    ASSERT_TRUE(waitUntil([&] { return !shown("help-page"); }));
    EXPECT_EQ(app()->sheets()->count(), 1);
    EXPECT_EQ(sheet(), opened);

    // Esc closes the page, not the sheet under it.
    click("split-help");
    ASSERT_TRUE(waitUntil([&] { return shown("help-page"); }));
    // The key goes to the window and not to an item, so the pane itself decides whether the page
    // or the sheet closes.
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("help-page"); }));
    EXPECT_EQ(app()->sheets()->count(), 1);
    EXPECT_EQ(sheet(), opened);
    EXPECT_EQ(f, form());
    EXPECT_FALSE(app()->pageOverSheets());
}

}  // namespace
