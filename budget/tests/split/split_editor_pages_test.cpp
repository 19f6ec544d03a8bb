// The split editor in the pane, driven through its SplitEditorModel over a controller the
// test owns as a screen would: segments and the more-ways sheet, person rows per mode, the
// items group, the hint line and "Fill the rest", and solo and household choices.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QPointer>
#include <gtest/gtest.h>

#include "budget/core/formatting.h"
#include "budget/domain/split_evaluation.h"
#include "budget/qml/split_editor_model.h"
#include "budget/tests/split/split_pane_support.h"

namespace {

using budget::SplitEditorInputs;
using budget::SplitEditorModel;
using budget::SplitHowController;
using budget::SplitPerson;
using testkit::waitUntil;

// Expected texts go through the same formatter with the same currency, so a failing comparison
// points at the amount and not at how it is laid out.
QString editorMoney(int64_t minor) { return QString::fromStdString(budget::moneyAbs(minor, "EUR")); }

// Plays the screen that owns the editor. The fields below are the owner's state, setUp pushes them
// into the model, and the model answers through its changed signal and the two callbacks, which
// push the state again. A test sets its fields before openEditor, because the first push happens
// there.
class SplitEditorPages : public ::testing::Test, public splittest::SplitPane {
protected:
    // Opens the editor in a sheet; the owner's state is rebuilt on every controller change.
    void openEditor(std::vector<std::string> included, std::string mode = "equal") {
        load(420);
        how = std::make_unique<SplitHowController>(std::move(included), std::move(mode));
        model = new SplitEditorModel(paneItem());
        // The model is also the context object, so the connection ends with it. Each change counts
        // one rebuild and hands the current fields back to the model.
        QObject::connect(model, &SplitEditorModel::changed, model, [this] { ++ownerRebuilds; setUp(); });
        // Fills the model before the sheet is created, so the editor's first layout already has
        // its segments and people.
        setUp();
        // The body takes the model from its sheet instead of capturing it. Passing the model to
        // openTestSheet also makes it the parent of the QML component.
        openTestSheet("Item {\n  id: body\n  property var sheet: null\n  implicitHeight: editor.implicitHeight + 24\n"
                      "  SplitHowEditor { id: editor; x: 16; width: parent.width - 32;"
                      " model: PaneSheets.modelOf(body.sheet) }\n}\n",
                      model);
        ASSERT_TRUE(waitUntil([&] { return shown("split-how"); }));
    }

    // Not gtest's SetUp: the framework never runs it. It copies the owner's fields into fresh
    // inputs, so a changed field reaches the editor only with the next call.
    void setUp() {
        SplitEditorInputs in;
        in.household = household;
        in.soloLabel = soloLabel;
        in.soloSelected = soloSelected;
        in.funderLabel = funderLabel;
        in.funderSelected = funderSelected;
        // Logs the call, stores the choice and pushes the state again, since the model shows what
        // the owner passes in. The funder choice is left alone; a test that wants one to replace
        // the other clears it itself.
        in.onSolo = [this](bool on) {
            calls.push_back(on ? "solo on" : "solo off");
            soloSelected = on;
            setUp();
        };
        in.onFunder = [this](bool on) {
            calls.push_back(on ? "funder on" : "funder off");
            funderSelected = on;
            setUp();
        };
        model->setUp(how.get(), people, total, "EUR", std::move(in));
    }

    QStringList segmentLabels() const {
        QStringList out;
        for (const QVariant& segment : model->segments()) out << segment.toMap().value("label").toString();
        return out;
    }
    QString inputText(const char* key) const { return textOf(QStringLiteral("split-input-") + key); }

    std::vector<SplitPerson> people = {{"A", "You", true}, {"B", "Ben", false}, {"C", "Cleo", false}};
    // In minor units: 1000 is 10.00 EUR, so a typed "3" covers 300 of it and leaves 700.
    int64_t total = 1000;
    bool household = false;
    // Without a label the choice is not offered; its text is also the label of the segment or row.
    std::optional<std::string> soloLabel;
    bool soloSelected = false;
    std::optional<std::string> funderLabel;
    bool funderSelected = false;
    // The callbacks in the order they came, so a test can check that one was not called as well as
    // that it was.
    std::vector<std::string> calls;
    int ownerRebuilds = 0;
    std::unique_ptr<SplitHowController> how;
    // The pane item is the parent and deletes the model. The QPointer does not own it and turns
    // null once it is gone.
    QPointer<SplitEditorModel> model;
};

TEST_F(SplitEditorPages, EqualRowsTickPeopleAndPreviewTheirShares) {
    openEditor({"A", "C"});
    EXPECT_EQ(segmentLabels(), (QStringList{"Equally", "Amounts", "Percent", "Shares", "More"}));
    EXPECT_EQ(model->selectedSegment(), "equal");
    EXPECT_EQ(textOf("split-hint"), "Split equally between 2.");
    // Two ticked people halve the total: 1000 / 2 = 500 each.
    EXPECT_EQ(textOf("split-preview-A"), editorMoney(500));
    EXPECT_EQ(textOf("split-preview-C"), editorMoney(500));
    EXPECT_FALSE(shown("split-preview-B"));  // not ticked
    EXPECT_FALSE(shown("split-fill-rest"));
    EXPECT_FALSE(shown("split-household"));

    click("split-person-B");
    ASSERT_TRUE(waitUntil([&] { return how->isIncluded("B"); }));
    EXPECT_EQ(textOf("split-hint"), "Split equally between 3.");
    // 1000 / 3 is 333 with one cent over, and the odd cent goes to A, the smallest key.
    EXPECT_EQ(textOf("split-preview-A"), editorMoney(334));
    EXPECT_EQ(textOf("split-preview-B"), editorMoney(333));
    EXPECT_GT(ownerRebuilds, 0);

    // Nobody ticked: the hint says so in the expense colour.
    click("split-person-A");
    click("split-person-B");
    click("split-person-C");
    // Waits for the controller after the third click, because the hint changes only when the last
    // tick is gone.
    ASSERT_TRUE(waitUntil([&] { return how->included().empty(); }));
    EXPECT_EQ(textOf("split-hint"), "Pick at least one person.");
    EXPECT_FALSE(model->hintOk());
}

TEST_F(SplitEditorPages, ExactAmountsAreTypedPerPersonAndFillTheRestCompletesThem) {
    openEditor({"A", "B", "C"});
    click("segment-Amounts");
    ASSERT_TRUE(waitUntil([&] { return how->mode() == "exact"; }));
    // The controller changes mode first and the rows follow, so the field needs its own wait
    // before it is read or typed into.
    ASSERT_TRUE(waitUntil([&] { return shown("split-input-A"); }));
    EXPECT_FALSE(shown("split-person-A"));  // no tick in this mode
    EXPECT_EQ(model->inputPrefix(), QString::fromStdString(budget::currencySymbol("EUR") + " "));
    EXPECT_EQ(shownItem("split-input-A")->property("placeholderText").toString(), "0");

    typeInto("split-input-A", "3");
    ASSERT_TRUE(waitUntil([&] { return how->typedTexts({"A"}).at("A") == "3"; }));
    EXPECT_EQ(how->lastFocused(), std::optional<std::string>("A"));
    // The expected line comes from the domain function, given just the one amount typed so far:
    // 300 of 1000.
    EXPECT_EQ(textOf("split-hint"),
              QString::fromStdString(budget::amountsLine({300}, 1000, "EUR", std::nullopt)));
    EXPECT_FALSE(model->hintOk());
    // Money is left and C is the last person at 0; a filter keeps a third decimal out.
    typeInto("split-input-B", "1.255");
    // The keys arrive one at a time, so the last 5 is refused while the "1.25" before it stays.
    ASSERT_TRUE(waitUntil([&] { return inputText("B") == "1.25"; }));
    EXPECT_EQ(how->typedTexts({"B"}).at("B"), "1.25");
    ASSERT_TRUE(shown("split-fill-rest"));
    click("split-fill-rest");
    // The rest is 1000 - 300 - 125 = 575, written into C's field as the text "5.75".
    ASSERT_TRUE(waitUntil([&] { return inputText("C") == "5.75"; }));
    EXPECT_EQ(how->typedTexts({"C"}).at("C"), "5.75");
    EXPECT_TRUE(model->hintOk());
    EXPECT_EQ(textOf("split-hint"),
              QString::fromStdString(budget::amountsLine({300, 125, 575}, 1000, "EUR", std::nullopt)));
    EXPECT_FALSE(shown("split-fill-rest"));  // it adds up

    // Typed text lives per mode: percent shows its own, empty fields, and back again.
    click("segment-Percent");
    ASSERT_TRUE(waitUntil([&] { return how->mode() == "percent"; }));
    // Waiting for the field to be empty matters: until the rows follow the new mode it may still
    // show the "3" typed as an amount.
    ASSERT_TRUE(waitUntil([&] { return shown("split-input-A") && inputText("A").isEmpty(); }));
    EXPECT_EQ(model->inputSuffix(), " %");
    EXPECT_EQ(textOf("split-hint"), "100% left");
    click("segment-Amounts");
    ASSERT_TRUE(waitUntil([&] { return inputText("A") == "3" && inputText("C") == "5.75"; }));
}

TEST_F(SplitEditorPages, SharesStartAtOneAndPreviewTheWeightedSplit) {
    openEditor({"A", "B"});
    click("segment-Shares");
    ASSERT_TRUE(waitUntil([&] { return how->mode() == "shares"; }));
    // Ticked people start with a weight of 1 and C, who is not ticked, has an empty field. That
    // makes 2 shares, and A's preview is 1000 * 1 / 2 = 500.
    ASSERT_TRUE(waitUntil([&] { return inputText("A") == "1" && inputText("B") == "1"; }));
    EXPECT_EQ(inputText("C"), "");
    EXPECT_EQ(model->inputSuffix(), " ×");
    EXPECT_EQ(textOf("split-hint"), "2 shares in total.");
    EXPECT_EQ(textOf("split-preview-A"), editorMoney(500));
    EXPECT_FALSE(shown("split-preview-C"));
}

TEST_F(SplitEditorPages, MoreOpensItsSheetAndAdjustFlipsSignsForTickedPeople) {
    openEditor({"A", "B"});
    click("segment-More");
    ASSERT_TRUE(waitUntil([&] { return shown("split-more-adjust"); }));
    EXPECT_FALSE(shown("split-more-items"));          // no items
    EXPECT_FALSE(shown("split-more-percent"));       // not a household
    EXPECT_FALSE(shown("split-more-solo"));          // no solo label
    click("split-more-adjust");
    ASSERT_TRUE(waitUntil([&] { return how->mode() == "adjust"; }));
    // Choosing a row must also close the more-ways sheet. Waiting for that keeps it from lying
    // over the fields that are used next.
    ASSERT_TRUE(waitUntil([&] { return app()->sheets()->count() == 1; }));  // only the editor's
    EXPECT_EQ(model->selectedSegment(), "more");
    // The last segment takes the name of the way chosen behind it, so from here on it is clicked
    // as "segment-Adjust" and no longer as "segment-More".
    EXPECT_EQ(segmentLabels().last(), "Adjust");
    ASSERT_TRUE(waitUntil([&] { return shown("split-input-A"); }));
    EXPECT_EQ(shownItem("split-input-A")->property("placeholderText").toString(), "+0");

    typeInto("split-input-A", "2");
    ASSERT_TRUE(waitUntil([&] { return how->typedTexts({"A"}).at("A") == "2"; }));
    click("split-sign-A");
    // The sign button rewrites the field's text, and the controller holds the same "-2", so the
    // sign is part of the typed text and not a separate flag.
    ASSERT_TRUE(waitUntil([&] { return inputText("A") == "-2"; }));
    EXPECT_EQ(how->typedTexts({"A"}).at("A"), "-2");
    // A minus may be typed in this mode.
    typeInto("split-input-B", "-1");
    ASSERT_TRUE(waitUntil([&] { return how->typedTexts({"B"}).at("B") == "-1"; }));
    EXPECT_EQ(textOf("split-hint"), "Split equally, then adjusted.");

    // C is not ticked: input and sign are disabled until the tick at the start.
    EXPECT_FALSE(shownItem("split-input-C")->isEnabled());
    EXPECT_FALSE(shownItem("split-sign-C")->isEnabled());
    click("split-person-C");
    ASSERT_TRUE(waitUntil([&] { return how->isIncluded("C"); }));
    // The tick reaches the controller before the field is enabled, hence the second wait.
    ASSERT_TRUE(waitUntil([&] { return shownItem("split-input-C")->isEnabled(); }));
    EXPECT_TRUE(shownItem("split-sign-C")->isEnabled());

    // Tapping "more" while it is selected opens the sheet again, with adjust as current.
    click("segment-Adjust");
    ASSERT_TRUE(waitUntil([&] { return shown("split-more-adjust"); }));
    const QVariantList rows = model->moreRows();
    // Adjust is the one row left here: the test has no items, no household and no solo label.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].toMap().value("current").toBool());
    // Escape closes the top sheet only. The editor's own sheet stays and the mode is unchanged.
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return app()->sheets()->count() == 1; }));
    EXPECT_EQ(how->mode(), "adjust");
}

TEST_F(SplitEditorPages, ItemsAskWhoHadWhatAndShareTheRest) {
    openEditor({"A"});
    // The items go straight into the controller. They take 600 + 200 of 1000 and leave a rest of
    // 200; the second has neither a name nor people, to check the fallback title and the hint.
    how->setItems({{std::nullopt, "Pizza", 600, {"A", "B"}}, {std::nullopt, "", 200, {}}});
    click("segment-More");
    click("split-more-items");
    ASSERT_TRUE(waitUntil([&] { return how->mode() == "items"; }));
    ASSERT_TRUE(waitUntil([&] { return shown("split-item-1"); }));
    EXPECT_EQ(model->peopleHeader(), "The rest is shared by");
    const QVariantList items = model->items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toMap().value("title").toString(), "Pizza");
    // An item without a name is titled by its position, counted from 1.
    EXPECT_EQ(items[1].toMap().value("title").toString(), "Item 2");
    EXPECT_EQ(items[1].toMap().value("amount").toString(), editorMoney(200));
    EXPECT_EQ(textOf("split-hint"), "Pick who had each item.");
    EXPECT_TRUE(shownItem("split-item-0-B")->property("selected").toBool());
    EXPECT_FALSE(shownItem("split-item-0-C")->property("selected").toBool());

    click("split-item-1-C");
    ASSERT_TRUE(waitUntil([&] { return how->items()[1].people == std::vector<std::string>{"C"}; }));
    ASSERT_TRUE(waitUntil([&] {
        // Only A was ticked, yet the rest is split between 3: B and C join because they had an
        // item. The rest is 1000 - 600 - 200 = 200.
        return textOf("split-hint") == "Rest " + editorMoney(200) + " split between 3.";
    }));
    // Pizza 300 + 300, C's item 200, the rest 200 among A, B and C (A and B take the odd cents).
    EXPECT_EQ(textOf("split-preview-A"), editorMoney(367));
    EXPECT_EQ(textOf("split-preview-B"), editorMoney(367));
    EXPECT_EQ(textOf("split-preview-C"), editorMoney(266));
    // B was already picked for the pizza, so the same click takes B off again.
    click("split-item-0-B");
    ASSERT_TRUE(waitUntil([&] { return how->items()[0].people == std::vector<std::string>{"A"}; }));
}

TEST_F(SplitEditorPages, AHouseholdOffersSoloAndFunderAndTellsItCountsInTheBudget) {
    household = true;
    soloLabel = "Just list it";
    funderLabel = "You cover it";
    openEditor({"A", "B"}, "adjust");
    // In a household the solo choice takes the first segment and Percent moves into the more-ways
    // sheet. The editor opens in adjust mode, so the last segment reads "Adjust".
    EXPECT_EQ(segmentLabels(), (QStringList{"Just list it", "Equally", "Amounts", "Shares", "Adjust"}));
    EXPECT_EQ(model->selectedSegment(), "more");
    ASSERT_TRUE(shown("split-household"));
    EXPECT_EQ(textOf("split-household"), "Counts in the household budget either way.");

    click("segment-Adjust");
    ASSERT_TRUE(waitUntil([&] { return shown("split-more-funder"); }));
    EXPECT_TRUE(shown("split-more-percent"));
    EXPECT_FALSE(shown("split-more-solo"));
    EXPECT_FALSE(shown("split-more-items"));
    click("split-more-funder");
    ASSERT_TRUE(waitUntil([&] { return funderSelected; }));
    // With the funder selected nothing is left to divide, so the people and the hint go while the
    // household note stays.
    ASSERT_TRUE(waitUntil([&] { return !shown("split-people"); }));
    EXPECT_EQ(segmentLabels().last(), "You cover it");
    EXPECT_FALSE(shown("split-hint"));
    EXPECT_TRUE(shown("split-household"));

    // Solo replaces the funder (the owner decides that); a mode turns both off first.
    funderSelected = false;
    click("segment-Just list it");
    ASSERT_TRUE(waitUntil([&] { return soloSelected; }));
    EXPECT_EQ(model->selectedSegment(), "solo");
    EXPECT_EQ(segmentLabels().last(), "More");
    EXPECT_FALSE(shown("split-solo-hint"));  // a household lists it without the hint
    // Drops the earlier funder and solo calls, so the list below holds just what the Amounts click
    // causes.
    calls.clear();
    click("segment-Amounts");
    ASSERT_TRUE(waitUntil([&] { return how->mode() == "exact"; }));
    // The funder is already off, so it gets no call; only the selected choice is turned off.
    EXPECT_EQ(calls, (std::vector<std::string>{"solo off"}));
    EXPECT_FALSE(soloSelected);
    ASSERT_TRUE(waitUntil([&] { return shown("split-people"); }));
}

TEST_F(SplitEditorPages, ATripWithSoloSelectedHidesThePeopleBehindItsHint) {
    soloLabel = "Only mine";
    soloSelected = true;
    openEditor({"A", "B"});
    // Outside a household solo has no segment of its own. It sits behind the last one, which then
    // carries its label.
    EXPECT_EQ(model->selectedSegment(), "more");
    EXPECT_EQ(segmentLabels().last(), "Only mine");
    ASSERT_TRUE(shown("split-solo-hint"));
    EXPECT_EQ(textOf("split-solo-hint"), "Listed in the group and counts in its spending. Nobody owes anything.");
    EXPECT_FALSE(shown("split-people"));
    EXPECT_FALSE(shown("split-hint"));

    click("segment-Only mine");
    ASSERT_TRUE(waitUntil([&] { return shown("split-more-solo"); }));
    EXPECT_TRUE(model->moreRows().last().toMap().value("current").toBool());
    calls.clear();
    click("segment-Amounts");  // the sheet is still open: it takes the tap as outside
    ASSERT_TRUE(waitUntil([&] { return app()->sheets()->count() == 1; }));
    // The first tap only closed the sheet, so a second one is needed to reach the segment.
    click("segment-Amounts");
    ASSERT_TRUE(waitUntil([&] { return how->mode() == "exact"; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"solo off"}));
    ASSERT_TRUE(waitUntil([&] { return shown("split-people"); }));
}

}  // namespace
