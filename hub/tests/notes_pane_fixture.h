#pragma once
// The notes app in the workspace's Notes section; shared by its tests and its pictures.

#include <optional>
#include <string>
#include <vector>

#include <QtCore/QPointer>
#include <gtest/gtest.h>

#include "hub/src/ui/qml/shell_model.h"
#include "hub/tests/workspace_fixture.h"
#include "notes/data/note_repository.h"
#include "notes/embed/notes_embed_controller.h"
#include "notes/features/router.h"
#include "notes/scope.h"

namespace {

using workspace_test::WorkspaceFixture;

class NotesSection : public WorkspaceFixture {
protected:
    // The notes app's start and first sync must not be cut off by the hub going.
    void TearDown() override {
        if (hub) testkit::waitUntil([&] { return !hub->sync().isSyncing(); });
        WorkspaceFixture::TearDown();
    }

    hub::ShellModel* shell() const { return object<hub::ShellModel>(QStringLiteral("shell.model")); }

    // Signed in, the Notes section open and the notes app's list shown in its pane.
    void openNotes() {
        showWindow();
        signInThroughPage();
        ASSERT_NE(hub->notesEmbed(), nullptr);
        ctrl(Qt::Key_1);
        ASSERT_EQ(shell()->sectionName(), "notes");
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("notes-pane") && shown("notes-list"); }));
    }

    // The titles of the notes in the database now.
    std::vector<std::string> liveNoteTitles() {
        std::optional<std::vector<std::string>> seen;
        auto watch = hub->data().notesDb().watchAllLiveNotes([&](const std::vector<notes::NoteRow>& rows) {
            seen.emplace();
            for (const auto& row : rows) seen->push_back(row.title.value_or(""));
        });
        EXPECT_TRUE(testkit::waitUntil([&] { return seen.has_value(); }));
        return seen.value_or(std::vector<std::string>{"(unread)"});
    }

    // A new note with `title` typed into its editor, whose own timer would store it only
    // after a minute.
    void typeNewNote(const char* title) {
        find("notes-pane")->property("model").value<QObject*>()->setProperty("autosaveDelay", 60000);
        click("new-note-fab");
        ASSERT_TRUE(testkit::waitUntil([&] {
            QQuickItem* field = find("note-title");
            return field && field->hasActiveFocus();
        }));
        type(title);
    }

    std::string addNote(std::string title, std::string text = {}) {
        notes::NewNote n;
        n.title = std::move(title);
        n.body.text = std::move(text);
        return testkit::runTask(hub->notesEmbed()->container().noteRepository().create("Ana", "", std::move(n)));
    }
};

}  // namespace
