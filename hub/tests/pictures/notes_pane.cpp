// Pictures of the notes app in the workspace's section, light and dark.
#include <QtCore/QDir>

#include "hub/tests/notes_pane_fixture.h"
#include "testkit/pictures.h"

namespace {

// Adds two notes through the notes section, opens the first in the editor and saves that one
// screen in both themes. The theme changes while the note stays open, so nothing is reopened
// between the pictures.
TEST_F(NotesSection, SavesPictures) {
    const QDir dir = testkit::pictureDir();
    openNotes();
    const std::string first = addNote("Groceries", "milk, eggs");
    addNote("Trip to the coast", "Book the ferry");
    // The card appears some time after the note is added, so it cannot be clicked at once.
    ASSERT_TRUE(testkit::waitUntil([&] { return shown(QString::fromStdString("note-card-" + first)); }));
    click(QString::fromStdString("note-card-" + first));
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("note-title"); }));
    for (const auto mode : {hub::ThemeMode::light, hub::ThemeMode::dark}) {
        hub->setThemeMode(mode);
        settle();
        const QString name = mode == hub::ThemeMode::light ? "light" : "dark";
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-notes-section-" + name + ".png")));
    }
}

}  // namespace
