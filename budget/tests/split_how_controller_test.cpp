/*
 * Drives the controller that holds the user's choices while a split is set up: the mode, the
 * included people, the items and one text field per person and mode. The tests change it through
 * its setters or by writing into a field, then look at its state and at how often it signalled a
 * change. Text belongs to the mode that was active when typed() returned the field, so a test has
 * to set the mode before it types or reads.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QPointer>
#include <gtest/gtest.h>

#include "budget/domain/split_how_controller.h"

using namespace budget;
using Texts = OrderedMap<std::string, std::string>;

namespace {

// Counts the controller's change notifications.
struct ChangeCounter {
    // The lambda keeps a pointer to this counter, so the counter has to stay where it was built
    // and still exist whenever the controller signals.
    explicit ChangeCounter(SplitHowController& controller) {
        QObject::connect(&controller, &SplitHowController::changed, [this] { ++count; });
    }
    // Reads and resets in one step, so each check counts only the changes since the previous one.
    int take() { return std::exchange(count, 0); }
    int count = 0;
};

// Writes into the current mode's field for the key, the way an input widget would, not through a
// setter of the controller.
void type(SplitHowController& c, const std::string& key, const std::string& text) { c.typed(key)->setText(text); }

}  // namespace

TEST(SplitHowController, StartsEqualWithNobodyAndNoItems) {
    SplitHowController controller;
    EXPECT_EQ(controller.mode(), "equal");
    EXPECT_TRUE(controller.included().empty());
    EXPECT_TRUE(controller.items().empty());
    EXPECT_EQ(controller.lastFocused(), std::nullopt);

    // A repeated key is dropped and the first position kept, so A, B, A becomes A, B.
    SplitHowController seeded({"A", "B", "A"}, "exact");
    EXPECT_EQ(seeded.mode(), "exact");
    EXPECT_EQ(seeded.included(), (std::vector<std::string>{"A", "B"}));
}

TEST(SplitHowController, EveryChangeNotifies) {
    SplitHowController controller({"A"});
    ChangeCounter changes(controller);

    controller.setMode("equal");
    EXPECT_EQ(changes.take(), 0);  // same mode: nothing happens
    controller.setMode("exact");
    EXPECT_EQ(changes.take(), 1);

    // One call with several people gives one notification, and the list is replaced rather than
    // extended, so the initial A is gone.
    controller.include({"B", "C", "B"});
    EXPECT_EQ(controller.included(), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(changes.take(), 1);
    controller.toggle("B");
    // A was dropped by include(), so this toggle adds it, at the end after C.
    controller.toggle("A");
    EXPECT_EQ(controller.included(), (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(changes.take(), 2);

    controller.setItems({SplitItemDraft{"01I", "Tea", 450, {"A"}}});
    controller.toggleItemPerson(0, "B");
    controller.toggleItemPerson(0, "A");
    EXPECT_EQ(controller.items().front().people, (std::vector<std::string>{"B"}));
    EXPECT_EQ(changes.take(), 3);
    // A bad index throws before anything is signalled; the next count would otherwise be 2 instead
    // of 1.
    EXPECT_THROW(controller.toggleItemPerson(5, "A"), std::out_of_range);

    // Typing in a field reaches the controller's listeners.
    type(controller, "A", "12");
    EXPECT_EQ(changes.take(), 1);
    // Writing the text that is already there is not a change.
    type(controller, "A", "12");
    EXPECT_EQ(changes.take(), 0);
}

TEST(SplitHowController, SharesStartAtOneOnlyWhileNothingWasTyped) {
    SplitHowController controller({"A", "B"});
    controller.setMode("shares");
    // Entering shares fills in "1" for the included A and B only; C is asked for but not included
    // and stays empty.
    EXPECT_EQ(controller.typedTexts({"A", "B", "C"}), (Texts{{"A", "1"}, {"B", "1"}, {"C", ""}}));

    type(controller, "A", "2");
    controller.setMode("percent");
    EXPECT_EQ(controller.typedTexts({"A", "B"}), (Texts{{"A", ""}, {"B", ""}}));  // typed text lives per mode
    type(controller, "A", "60");
    controller.toggle("C");
    controller.setMode("shares");
    // C was included after A had been typed, so the second entry into shares fills in nothing and
    // C stays empty.
    EXPECT_EQ(controller.typedTexts({"A", "B", "C"}), (Texts{{"A", "2"}, {"B", "1"}, {"C", ""}}));
    controller.setMode("percent");
    EXPECT_EQ(controller.typedTexts({"A"}), (Texts{{"A", "60"}}));

    // Fields that exist but hold only blanks count as nothing typed.
    SplitHowController blank({"A", "B"});
    blank.setMode("shares");
    type(blank, "A", "  ");
    type(blank, "B", "");
    blank.setMode("equal");
    blank.setMode("shares");
    EXPECT_EQ(blank.typedTexts({"A", "B"}), (Texts{{"A", "1"}, {"B", "1"}}));
}

TEST(SplitHowController, TypedTextsCreatesNoFieldsAndSetTypedWritesNumbers) {
    SplitHowController controller({"A"}, "percent");
    EXPECT_EQ(controller.typedTexts({"X"}), (Texts{{"X", ""}}));
    // Reading texts must leave no fields behind for keys that were merely asked about; an unknown
    // key just reads as empty.
    EXPECT_TRUE(controller.findChildren<SplitTypedField*>().empty());

    // Whole numbers lose their decimals, so 3.0 is written as "3", and no rounding noise or
    // grouping commas may appear.
    controller.setTyped({{"A", 3.0}, {"B", 2.5}, {"C", 33.33}, {"D", -1}});
    EXPECT_EQ(controller.typedTexts({"D", "C", "B", "A"}),
              (Texts{{"D", "-1"}, {"C", "33.33"}, {"B", "2.5"}, {"A", "3"}}));

    const std::vector<std::pair<double, std::string>> numbers = {
        {3.0, "3"}, {0, "0"}, {2.5, "2.5"}, {33.33, "33.33"}, {0.1, "0.1"}, {1234567.89, "1234567.89"}, {-0.5, "-0.5"}};
    for (const auto& [value, text] : numbers) EXPECT_EQ(typedNumberText(value), text);
}

TEST(SplitHowController, ItemSharesAreMajorUnits) {
    SplitHowController controller;
    // 1250 minor units become 12.5. The second draft has no id and an empty name, and both come
    // out as nullopt.
    controller.setItems({SplitItemDraft{"01I", "Tea", 1250, {"B", "A"}}, SplitItemDraft{{}, "", 5, {}}});
    EXPECT_EQ(controller.itemShares(), (std::vector<SplitItemShare>{
                                           {12.5, {"B", "A"}, "01I", "Tea"},
                                           {0.05, {}, std::nullopt, std::nullopt},
                                       }));
}

TEST(SplitHowController, FillTheRest) {
    struct Case {
        const char* name;
        std::string mode;
        int64_t total;
        Texts typed;
        std::optional<std::string> focused;
        // nullopt means there is nobody to fill, and fillTheRest() must then return false.
        std::optional<std::string> target;
        std::string filled;  // the target's text afterwards
    };
    const std::vector<std::string> keys = {"A", "B", "C"};
    // When short, the focused person is chosen if they have nothing yet, else the last person with
    // nothing, else the focused person grows: 3 + 2 + 1 leaves 4, so B goes from 2 to 6. When
    // over, only the focused person can shrink: 6 + 6 is 2 too much, so A drops to 4, but with 1
    // and 12 A would reach -2 and nobody is chosen.
    const std::vector<Case> cases = {
        {"short: the last person at zero", "exact", 1000, {{"A", "3"}}, std::nullopt, "C", "7"},
        {"short: the focused person at zero", "exact", 1000, {{"A", "3"}}, "B", "B", "7"},
        {"short: focused person has an amount, last zero wins", "exact", 1000, {{"A", "3"}, {"B", "2"}}, "A", "C",
         "5"},
        {"short: nobody at zero, focused person grows", "exact", 1000, {{"A", "3"}, {"B", "2"}, {"C", "1"}}, "B",
         "B", "6"},
        {"short: nobody at zero and nobody focused", "exact", 1000, {{"A", "3"}, {"B", "2"}, {"C", "1"}},
         std::nullopt, std::nullopt, ""},
        {"over: the focused person shrinks", "exact", 1000, {{"A", "6"}, {"B", "6"}}, "A", "A", "4"},
        {"over: shrinking would go below zero", "exact", 1000, {{"A", "1"}, {"B", "12"}}, "A", std::nullopt, ""},
        {"focused person outside the keys", "exact", 1000, {{"A", "6"}, {"B", "6"}}, "Z", std::nullopt, ""},
        {"cents and commas", "exact", 123456, {{"A", "1,000"}, {"B", "x"}}, std::nullopt, "C", "234.56"},
        {"already adds up", "exact", 1000, {{"A", "10"}}, "B", std::nullopt, ""},
        {"total of zero", "exact", 0, {{"A", "3"}}, std::nullopt, std::nullopt, ""},
        {"not exact mode", "percent", 1000, {{"A", "3"}}, std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SplitHowController controller(keys, c.mode);
        for (const auto& [key, text] : c.typed) type(controller, key, text);
        // Set after the typing, so the row's value is the one in force whatever the typing did.
        controller.setLastFocused(c.focused);

        // Asked before filling, because a filled split adds up and no longer has a target.
        EXPECT_EQ(controller.fillTarget(c.total, keys), c.target);
        EXPECT_EQ(controller.fillTheRest(c.total, keys), c.target.has_value());
        if (c.target) {
            EXPECT_EQ(controller.typedTexts({*c.target}).at(*c.target), c.filled);
            EXPECT_EQ(controller.fillTarget(c.total, keys), std::nullopt);  // now it adds up
        }
    }
}

TEST(SplitHowController, FlipSignTogglesLeadingMinusAndFocuses) {
    SplitHowController controller({"A"}, "adjust");
    const std::vector<std::pair<std::string, std::string>> flips = {
        {"12.5", "-12.5"}, {" -3 ", "3"}, {"", "-"}, {"-", ""}, {"--2", "-2"}};
    for (const auto& [before, after] : flips) {
        type(controller, "A", before);
        // Moves the cursor away from the end, so the check below proves that flipSign() puts it
        // there.
        controller.typed("A")->setCursor(0);
        controller.flipSign("A");
        EXPECT_EQ(controller.typed("A")->text(), after) << before;
        EXPECT_EQ(controller.typed("A")->cursor(), static_cast<int>(after.size()));
    }
    EXPECT_EQ(controller.lastFocused(), "A");
    controller.setMode("exact");
    EXPECT_EQ(controller.typed("A")->text(), "");  // only the adjust field was flipped
}

// Fields of both modes must go with the controller, not just those of the active mode. QPointer
// turns null when its object is destroyed, so this needs no access to freed memory.
TEST(SplitHowController, DestroyingReleasesItsFields) {
    auto controller = std::make_unique<SplitHowController>(std::vector<std::string>{"A"});
    QPointer<SplitTypedField> field = controller->typed("A");
    controller->setMode("exact");
    QPointer<SplitTypedField> other = controller->typed("A");
    EXPECT_NE(field.data(), other.data());
    controller.reset();
    EXPECT_TRUE(field.isNull());
    EXPECT_TRUE(other.isNull());
}
