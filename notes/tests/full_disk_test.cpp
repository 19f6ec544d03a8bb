// Edits made while the data folder is full: each is shown as not saved and either stays on
// screen or is visibly refused, the database file stays whole, and once space is freed the
// edit is stored and nothing saved before has gone.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include "notes/data/task_repository.h"
#include "notes/data/tables.h"
#include "notes/data/task_list_repository.h"
#include "notes/features/note_editor_model.h"
#include "notes/features/notes_screen_model.h"
#include "notes/features/task_form_model.h"
#include "notes/features/task_list_sheet_model.h"
#include "notes/domain/note_body.h"
#include "notes/features/task_list_screen_model.h"
#include "screens_support.h"
#include "platform/sql/statements.h"
#include "testkit/full_folder.h"

namespace notestest {
namespace {

using notes::NoteEditorModel;
using notes::TaskListScreenModel;

struct NotesFullDisk : ScreensFixture {
    testkit::FullFolder folder{dir.path()};
    std::string file = dir.file("notes.sqlite");
    std::vector<QString> listErrors;

    NotesFullDisk() {
        // The same scope as the other screen tests, over a file in the limited folder.
        scope.reset();
        db = std::make_shared<notes::AppDatabase>(file);
        scope = std::make_unique<notes::Scope>(embeddedScopeInputs(*this, prefs, net));
        runTask(scope->auth().restore());
    }

    std::unique_ptr<NoteEditorModel> editor(std::optional<std::string> ulid) {
        NoteEditorModel::Options o;
        o.ulid = std::move(ulid);
        o.autosaveDelay = std::chrono::milliseconds(5);
        auto m = std::make_unique<NoteEditorModel>(*scope, &router, notices, std::move(o));
        EXPECT_TRUE(testkit::waitUntil([&] { return m->loaded(); }));
        return m;
    }

    std::unique_ptr<TaskListScreenModel> listScreen(const std::string& ulid) {
        TaskListScreenModel::Options o;
        o.ulid = ulid;
        o.showError = [this](QString text) { listErrors.push_back(std::move(text)); };
        auto m = std::make_unique<TaskListScreenModel>(*scope, &router, std::move(o));
        settle();
        return m;
    }

    void settle() {
        for (int i = 0; i < 2; ++i) {
            roundTrip(*db);
            testkit::drainEvents();
        }
    }

    // What a fresh connection finds in the file.
    std::string integrity() const {
        SQLite::Database look(file, SQLite::OPEN_READONLY);
        return look.execAndGet("PRAGMA integrity_check").getString();
    }
    std::vector<std::string> storedNoteTexts() const {
        SQLite::Database look(file, SQLite::OPEN_READONLY);
        std::vector<std::string> texts;
        for (const auto& row : platform::sql::query(look, notes::tables::notes,
                                                    "SELECT * FROM notes WHERE deleted_at IS NULL ORDER BY ulid"))
            texts.push_back(notes::joinNoteText(row.title, row.parsedBody().text));
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    std::vector<std::string> storedTaskTitles(const std::string& list) const {
        SQLite::Database look(file, SQLite::OPEN_READONLY);
        SQLite::Statement q(look, "SELECT title FROM tasks WHERE task_list_ulid = ?1 ORDER BY position, title");
        q.bind(1, list);
        std::vector<std::string> titles;
        while (q.executeStep()) titles.push_back(q.getColumn(0).getString());
        return titles;
    }
    static std::vector<std::string> titles(const notes::TaskTilesModel& tiles) {
        std::vector<std::string> out;
        for (const auto& e : tiles.entries()) out.push_back(e.task.title);
        return out;
    }
};

// The note editor, on a stored note and on a new one: the autosave and the leave both fail
// with a plain error, the page stays with the text, and after space is freed leaving
// stores it beside what was saved before.
TEST_F(NotesFullDisk, ANoteEditedInAFullFolderStaysInTheEditorAndIsStoredOnceSpaceIsFreed) {
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "a stored note" : "a new note");
        const std::string typed = stored ? "Plan\nfirst part\nsecond part" : "Fresh\ntyped while full";
        addNote("Other", "saved before");
        std::optional<std::string> ulid;
        if (stored) ulid = addNote("Plan", "first part");
        {
            router.pushTo(ulid ? "/note/" + *ulid : "/note");
            auto m = editor(ulid);
            const std::vector<std::string> before = storedNoteTexts();
            const std::string page = router.location();

            folder.fill();
            notices.hide();
            m->setText(QString::fromStdString(typed));
            ASSERT_TRUE(testkit::waitUntil([&] { return notices.visible() && notices.error(); }));
            EXPECT_EQ(notices.text(), "Could not save. database or disk is full");
            notices.hide();
            EXPECT_NO_THROW(runTask(m->leaveNow()));
            EXPECT_TRUE(notices.visible() && notices.error());
            EXPECT_EQ(notices.text(), "Could not save. database or disk is full");
            EXPECT_EQ(router.location(), page);  // not left: the text is still there to keep
            EXPECT_EQ(m->text().toStdString(), typed);
            EXPECT_EQ(integrity(), "ok");
            EXPECT_EQ(storedNoteTexts(), before);
            EXPECT_GT(folder.refusedWrites(), 0);

            folder.free();
            EXPECT_NO_THROW(runTask(m->leaveNow()));
            EXPECT_NE(router.location(), page);
        }
        settle();
        const std::vector<std::string> after = storedNoteTexts();
        EXPECT_NE(std::find(after.begin(), after.end(), typed), after.end());
        EXPECT_NE(std::find(after.begin(), after.end(), "Other\nsaved before"), after.end());
        EXPECT_EQ(integrity(), "ok");
    }
}

// An editor that goes away before its autosave (another note opened in the pane) saves on
// closing; when that save finds no space the loss is said, not only logged.
TEST_F(NotesFullDisk, AClosingSaveThatFindsNoSpaceIsShown) {
    const std::string ulid = addNote("Plan", "first part");
    {
        NoteEditorModel::Options o;
        o.ulid = ulid;
        o.autosaveDelay = std::chrono::hours(1);  // still waiting when the editor goes
        NoteEditorModel m(*scope, &router, notices, std::move(o));
        ASSERT_TRUE(testkit::waitUntil([&] { return m.loaded(); }));
        folder.fill();
        notices.hide();
        m.setText("Plan\nfirst part\ntyped last");
    }
    ASSERT_TRUE(testkit::waitUntil([&] { return notices.visible(); }));
    EXPECT_TRUE(notices.error());
    EXPECT_EQ(notices.text(), "Could not save. database or disk is full");
    EXPECT_EQ(integrity(), "ok");
}

// A task added or ticked while the folder is full is refused in sight: an error is shown and
// the list shows what is stored. After space is freed the same steps are stored.
TEST_F(NotesFullDisk, TasksAddedOrTickedInAFullFolderAreVisiblyRefused) {
    const std::string list = runTask(scope->taskListRepository().create("Anna", kAnna, "Groceries", {}));
    const std::string milk = runTask(scope->taskRepository().create("Anna", kAnna, list, "Milk", {}));
    auto screen = listScreen(list);

    folder.fill();
    screen->quickAdd("Bread");
    settle();
    ASSERT_EQ(listErrors.size(), 1u);
    EXPECT_EQ(listErrors[0], "Could not save. database or disk is full");
    EXPECT_EQ(titles(*screen->openTasks()), (std::vector<std::string>{"Milk"}));

    screen->toggle(QString::fromStdString(milk), true);
    settle();
    ASSERT_EQ(listErrors.size(), 2u);
    EXPECT_EQ(listErrors[1], "Could not save. database or disk is full");
    EXPECT_EQ(titles(*screen->openTasks()), (std::vector<std::string>{"Milk"}));
    EXPECT_TRUE(screen->doneTasks()->entries().empty());
    EXPECT_EQ(integrity(), "ok");
    EXPECT_EQ(storedTaskTitles(list), (std::vector<std::string>{"Milk"}));

    folder.free();
    screen->quickAdd("Bread");
    screen->toggle(QString::fromStdString(milk), true);
    settle();
    EXPECT_EQ(listErrors.size(), 2u);
    EXPECT_EQ(titles(*screen->openTasks()), (std::vector<std::string>{"Bread"}));
    EXPECT_EQ(storedTaskTitles(list), (std::vector<std::string>{"Milk", "Bread"}));
    EXPECT_EQ(integrity(), "ok");
}

// The task sheets and a pin from the notes list say, as the other actions do, that the
// change could not be saved; the sheets stay open with what was typed.
TEST_F(NotesFullDisk, TaskSheetsAndAPinThatFindNoSpaceSayTheyCouldNotSave) {
    const std::string list = runTask(scope->taskListRepository().create("Anna", kAnna, "Groceries", {}));
    const std::string note = addNote("Plans");
    notes::NotesScreenModel notesList(*scope, &router, notices);
    settle();
    ASSERT_GE(notesList.rowCount(), 1);

    folder.fill();
    notes::TaskFormModel task(*scope, notes::TaskFormRequest{true, list, std::nullopt, ""});
    task.setTitle("Bread");
    runTask(task.saveNow());
    EXPECT_TRUE(task.isOpen());
    EXPECT_EQ(task.error(), "Could not save. database or disk is full");

    notes::TaskListSheetModel sheet(*scope, &router, std::nullopt, false);
    sheet.setTitle("Weekend");
    runTask(sheet.saveNow());
    EXPECT_EQ(sheet.error(), "Could not save. database or disk is full");

    notesList.togglePin(QString::fromStdString(note));
    ASSERT_TRUE(testkit::waitUntil([&] { return notices.visible() && notices.error(); }));
    EXPECT_EQ(notices.text(), "Could not save. database or disk is full");
    EXPECT_EQ(integrity(), "ok");

    folder.free();
    runTask(task.saveNow());
    EXPECT_FALSE(task.isOpen());
    EXPECT_EQ(storedTaskTitles(list), (std::vector<std::string>{"Bread"}));
}

}  // namespace
}  // namespace notestest
