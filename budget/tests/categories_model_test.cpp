// The Categories screen's state over a real scope: live and archived lists, the row
// actions, and the editor's name checks, saves and write failures.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "budget/features/categories/category_choices.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/categories_model.h"
#include "budget/tests/budget_app_support.h"
#include "testkit/run_task.h"

namespace {

using budget::CategoriesModel;
using budget::CategoryEditorModel;
using budget::CategoryRow;
using testkit::runTask;
using testkit::waitUntil;

TEST(CategoryChoices, NamesAreTrimmedAndCheckedByCharacters) {
    // The cleaned name is expected even when there is an error: 61 letters come back whole beside
    // the length message, and are not cut to 60.
    struct Case {
        std::string typed;
        std::string name;
        std::optional<std::string> error;
    };
    const std::string sixty(60, 'a');
    std::string emojiSixty;
    // Each of these emoji takes four bytes in UTF-8, so the string is 240 bytes long; a limit
    // taken from std::string::size would refuse it.
    for (int i = 0; i < 60; ++i) emojiSixty += "\U0001F354";
    const std::vector<Case> cases{
        {"  Pets ", "Pets", std::nullopt},
        {"", "", "Give the category a name."},
        {"   \t", "", "Give the category a name."},
        {sixty, sixty, std::nullopt},
        {" " + sixty + " ", sixty, std::nullopt},
        {sixty + "b", sixty + "b", "Keep the name under 60 characters."},
        // Sixty emoji are sixty characters, though each is two UTF-16 units.
        {emojiSixty, emojiSixty, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto checked = budget::checkCategoryName(c.typed);
        EXPECT_EQ(checked.name, c.name) << c.typed;
        EXPECT_EQ(checked.error, c.error) << c.typed;
    }
}

TEST(CategoryChoices, KindsAndTheDeleteTitleReadAsWritten) {
    EXPECT_EQ(budget::categoryKindLabel("income"), "Income");
    EXPECT_EQ(budget::categoryKindLabel("both"), "Expense and income");
    EXPECT_EQ(budget::categoryKindLabel("expense"), "Expense");
    // A kind outside the known three falls back to the expense label.
    EXPECT_EQ(budget::categoryKindLabel("other"), "Expense");
    EXPECT_EQ(budget::categoryDeleteTitle("Pets"), "Delete \"Pets\"?");
    // The expected icon includes U+FE0F, the selector that asks for the emoji form, so an entry
    // holding U+2708 alone would fail.
    EXPECT_EQ(budget::kCategoryIcons[12], std::string("\u2708\uFE0F"));
}

// Each test gets a signed-in scope, an app model holding it, and a list model and an editor
// attached to that app. The tests act on one model and wait for the other to follow.
class CategoriesModelTest : public ::testing::Test, public budgettest::ScopeFixture {
protected:
    void SetUp() override {
        // Sign-in comes before the scope is made, and the app has its scope before the two models
        // are attached to it.
        signIn();
        scope = makeScope();
        app.setScope(scope.get());
        model.setApp(&app);
        editor.setApp(&app);
    }
    void TearDown() override {
        // The list model lets go of the app before the scope is disposed, so it is not left
        // attached to a closed scope.
        model.setApp(nullptr);
        if (scope) scope->dispose();
    }

    std::vector<std::string> names(const budget::CategoryList* list) const {
        std::vector<std::string> out;
        for (const CategoryRow& row : list->rows()) out.push_back(row.name);
        return out;
    }

    // Declared first and so destroyed last: the editor, the list model and the app are gone before
    // the scope they worked on.
    std::unique_ptr<budget::Scope> scope;
    budget::BudgetAppModel app;
    CategoriesModel model;
    CategoryEditorModel editor;
};

TEST_F(CategoriesModelTest, TheEditorChecksSavesAndCloses) {
    // An empty list says nothing until loading has ended, so the count is checked after this wait.
    ASSERT_TRUE(waitUntil([&] { return !model.loading(); }));
    EXPECT_EQ(model.live()->count(), 0);
    EXPECT_EQ(editor.title(), "New category");
    EXPECT_EQ(editor.saveLabel(), "Create category");
    EXPECT_EQ(editor.kind(), "expense");
    EXPECT_EQ(editor.color(), "#E5544B");
    EXPECT_EQ(editor.icon(), QString::fromUtf8("\U0001F6D2"));

    int closed = 0;
    // The done signal is what closes the editor, so counting it shows both that it came and how
    // often.
    QObject::connect(&editor, &CategoryEditorModel::done, [&] { ++closed; });
    editor.setName("   ");
    // A blank name is refused inside save itself: the error is there on return and no write has
    // begun, so nothing has to be waited for.
    editor.save();
    EXPECT_EQ(editor.error(), "Give the category a name.");
    EXPECT_FALSE(editor.saving());

    editor.setName("  Pets  ");
    editor.setKind("both");
    editor.save();
    // Here save returns with the write still running, and the message from the refused attempt is
    // already cleared.
    EXPECT_TRUE(editor.saving());
    EXPECT_EQ(editor.error(), "");
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    EXPECT_FALSE(editor.saving());
    // A separate wait, because done reports the end of the write and not that the list has picked
    // up the new row.
    ASSERT_TRUE(waitUntil([&] { return model.live()->count() == 1; }));
    const CategoryRow made = model.live()->rows()[0];
    EXPECT_EQ(made.name, "Pets");
    EXPECT_EQ(made.kind, "both");
    // No colour was set, so the row must carry the editor's default.
    EXPECT_EQ(made.color, "#E5544B");

    // Editing starts from the row and writes all four.
    CategoryEditorModel edit;
    edit.setApp(&app);
    // The values come from the list model's own entry for the row, looked up by the ulid the save
    // produced.
    edit.setExisting(model.category(QString::fromStdString(made.ulid)));
    EXPECT_EQ(edit.title(), "Edit category");
    EXPECT_EQ(edit.saveLabel(), "Save");
    EXPECT_EQ(edit.name(), "Pets");
    EXPECT_EQ(edit.kind(), "both");
    edit.setName("Animals");
    edit.setColor("#3C9D63");
    int editClosed = 0;
    QObject::connect(&edit, &CategoryEditorModel::done, [&] { ++editClosed; });
    edit.save();
    ASSERT_TRUE(waitUntil([&] { return editClosed == 1; }));
    // Comparing the whole list also shows that the save changed the row in place: a second
    // category would make two names.
    ASSERT_TRUE(waitUntil([&] { return names(model.live()) == std::vector<std::string>{"Animals"}; }));
    EXPECT_EQ(model.live()->rows()[0].color, "#3C9D63");
}

TEST_F(CategoriesModelTest, AFailedWriteKeepsTheEditorOpenWithOneLine) {
    ASSERT_TRUE(waitUntil([&] { return !model.loading(); }));
    CategoryEditorModel edit;
    edit.setApp(&app);
    // A category that is not there: the update is refused.
    edit.setExisting({{"ulid", "01HC0000000000000000000404"}, {"name", "Gone"}, {"kind", "expense"},
                      {"color", "#E5544B"}, {"icon", "x"}});
    int closed = 0;
    QObject::connect(&edit, &CategoryEditorModel::done, [&] { ++closed; });
    edit.save();
    // Saving ends on failure too, so this wait covers the refused write; waiting for done would
    // run into the time limit.
    ASSERT_TRUE(waitUntil([&] { return !edit.saving(); }));
    EXPECT_EQ(edit.error(), "Could not save the category. Try again.");
    // No done signal was sent, which is what keeps the editor open with the typed values.
    EXPECT_EQ(closed, 0);
}

TEST_F(CategoriesModelTest, ArchivingMovesARowBetweenTheGroupsAndDeletingRemovesIt) {
    // Created through the repository and not the editor, so the wait below also shows that the
    // list follows writes made elsewhere in the scope.
    const std::string food = runTask(scope->categoryRepository().create("Food", "expense", "#E5544B", "x"));
    const std::string pets = runTask(scope->categoryRepository().create("Pets", "expense", "#E5544B", "y"));
    ASSERT_TRUE(waitUntil([&] { return model.live()->count() == 2; }));

    model.act("archive", QString::fromStdString(food));
    ASSERT_TRUE(waitUntil([&] { return model.archived()->count() == 1; }));
    // Checked with no wait of its own, so the row must have left the live list by the time it
    // shows in the archived one.
    EXPECT_EQ(names(model.live()), std::vector<std::string>{"Pets"});
    EXPECT_TRUE(model.archived()->data(model.archived()->index(0), budget::CategoryList::ArchivedRole).toBool());

    // Every category archived: the live list is empty, the archived group still shows.
    model.act("archive", QString::fromStdString(pets));
    // Both counts are in one condition, so the wait ends when the two groups agree.
    ASSERT_TRUE(waitUntil([&] { return model.archived()->count() == 2 && model.live()->count() == 0; }));

    model.act("unarchive", QString::fromStdString(pets));
    ASSERT_TRUE(waitUntil([&] { return model.live()->count() == 1; }));
    // Food is still archived here, so this deletes from the archived group; the last check shows
    // that the live row is untouched.
    model.act("delete", QString::fromStdString(food));
    ASSERT_TRUE(waitUntil([&] { return model.archived()->count() == 0; }));
    EXPECT_EQ(names(model.live()), std::vector<std::string>{"Pets"});
}

}  // namespace
