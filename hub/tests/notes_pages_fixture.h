/*
 * Brings the window to a signed-in state with a fixed clock, time zone and autosave delay, and
 * gives the tests short ways to write rows, open pages and read back what was stored. Rows go in
 * either through the repositories, as the signed-in user, or directly into the database when a
 * test needs another owner, permission or completion mode. SetUp leaves the window closed, so a
 * test writes its rows first and then calls openNotes() or openTasks(). The clock, zone and delay
 * are process-wide, and TearDown puts them back.
 */
#pragma once
// The workspace's own notes and tasks pages signed in over the real notes database, with
// rows written straight into it; shared by their tests and their pictures.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtQuick/QQuickItem>
#include <SQLiteCpp/Database.h>
#include <date/tz.h>
#include <gtest/gtest.h>

#include "hub/src/ui/page_time.h"
#include "hub/src/ui/qml/notes_page_model.h"
#include "hub/src/ui/qml/shell_model.h"
#include "hub/src/ui/qml/tasks_page_model.h"
#include "hub/tests/workspace_fixture.h"
#include "notes/domain/note_body.h"
#include "platform/sql/date_time.h"

namespace {

using hub::HubApp;
using platform::sql::DateTime;
using platform::sql::Micros;
using workspace_test::WorkspaceFixture;
using namespace std::chrono_literals;

// The signed-in user. Rows made through the repositories carry this id and name, and tests compare
// owner and last editor with them.
constexpr const char* kUserUlid = "01HZX8Q2V3K4M5N6P7R8S9T0AB";
constexpr const char* kUserName = "Ana Lima";

// The parts are read as UTC, not as local time: at(2026, 6, 20, 13) is 09:00 in New York, which is
// four hours behind in summer.
Micros at(int y, unsigned m, unsigned d, int hour = 0, int minute = 0) {
    return Micros{date::sys_days{date::year{y} / m / d}.time_since_epoch() + std::chrono::hours(hour) +
                  std::chrono::minutes(minute)};
}

// Mid-June 2026 in New York, whose clocks go forward on 8 March and back on 1 November.
const Micros kNow = at(2026, 6, 15, 16, 0);

class NotesPages : public WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        platform::sql::setLocalZone(date::locate_zone("America/New_York"));
        // The pages take "now" from here: 16:00 UTC, noon in New York, so today is 15 June on
        // either reckoning.
        hub::setPageClock([] { return kNow; });
        // Long enough that a save is surely still pending when the test acts.
        hub::NoteEditorModel::setAutosaveDelay(60s);
        // Signed in through the window once; the next start has the stored user and no
        // notes app running (that one would take the section), which it never starts.
        // Rows are written before the window shows again.
        showWindow();
        signInThroughPage();
        // The window goes first and the app behind it second; openHub() then starts again from
        // what the first run stored.
        qml.reset();
        hub.reset();
        hub = openHub();
        // The tests need the workspace's own pages; a running notes app would take their place.
        ASSERT_EQ(hub->notesEmbed(), nullptr);
    }
    void TearDown() override {
        // The base comes down while the test's clock and zone still hold; afterwards the shared
        // settings return to their defaults for the next test.
        WorkspaceFixture::TearDown();
        hub::NoteEditorModel::setAutosaveDelay(600ms);
        hub::setPageClock({});
        platform::sql::setLocalZone(nullptr);
    }

    // These go through hub on each call, so they follow the new instance made in SetUp; a
    // reference must not be kept across a restart.
    notes::NoteRepository& noteRepo() { return hub->data().noteRepo(); }
    notes::TaskListRepository& listRepo() { return hub->data().taskListRepo(); }
    notes::TaskRepository& taskRepo() { return hub->data().taskRepo(); }

    // A failed ASSERT inside a helper ends the helper only, and the test body goes on after it.
    void openNotes() {
        showWindow();
        ctrl(Qt::Key_1);
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("notes.new"); }));
    }
    void openTasks() {
        openNotes();
        click("notes.tabs.tasks");
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("tasks.newList"); }));
    }

    hub::NotesPageModel* notesPage() const { return object<hub::NotesPageModel>("notes.model"); }
    hub::TasksPageModel* tasksPage() const { return object<hub::TasksPageModel>("tasks.model"); }
    // Null until the notes page exists, so waiting code checks it before using it.
    hub::NoteEditorModel* editor() const { return notesPage() ? notesPage()->editor() : nullptr; }

    // Returns the new note's ulid. The note belongs to the signed-in user.
    std::string ownNote(std::string title, std::string text = {}) {
        notes::NewNote note;
        note.title = std::move(title);
        note.body.text = std::move(text);
        return testkit::runTask(noteRepo().create(kUserName, kUserUlid, std::move(note)));
    }
    // A note someone else owns, shared with the user with `permission`.
    std::string sharedNote(std::string ulid, std::string permission, std::optional<std::string> ownerName) {
        // Written as a row because create() would make the user its owner. An empty ownerName
        // stands for an owner whose name is not known.
        notes::NotesCompanion row = notes::NotesCompanion::insert(ulid, DateTime::utc(kNow), DateTime::utc(kNow));
        // The body is one checklist of four items, a to d, with b ticked. Tests address them as
        // cl-block-item-count, so "cl-0-2-4" is c.
        row.set(&notes::NoteRow::title, std::optional<std::string>("Trip"))
            .set(&notes::NoteRow::permission, std::move(permission))
            .set(&notes::NoteRow::ownerUlid, std::optional<std::string>("01HZX8Q2V3K4M5N6P7R8S9T0ZZ"))
            .set(&notes::NoteRow::ownerName, std::move(ownerName))
            .set(&notes::NoteRow::body,
                 std::string(R"([{"type":"checklist","items":[{"text":"a","done":false},{"text":"b","done":true},)"
                             R"({"text":"c","done":false},{"text":"d","done":false}]}])"));
        testkit::runTask(hub->data().notesDb().upsertNote(std::move(row)));
        return ulid;
    }
    // Reads the stored row, which may lag behind the editor; it is empty once the note is purged.
    std::optional<notes::NoteRow> note(const std::string& ulid) { return testkit::runTask(noteRepo().find(ulid)); }

    void openNote(const std::string& ulid) {
        const QString tile = QString::fromStdString("note.tile." + ulid);
        ASSERT_TRUE(testkit::waitUntil([&] { return shown(tile); }));
        nextFrame();
        click(tile);
        // The editor may still hold the previous note, so both the ulid and the finished load are
        // awaited.
        ASSERT_TRUE(testkit::waitUntil(
            [&] { return editor() && editor()->ulid().toStdString() == ulid && editor()->loaded(); }));
        nextFrame();
    }
    // The toast may not exist yet, so it is looked up before its text is read.
    bool toastSays(const QString& text) { return find("toast.text") && textOf("toast.text") == text; }
};

class TasksPage : public NotesPages {
protected:
    // Written as a row so that the permission and completion mode can be chosen freely.
    std::string list(std::string ulid, std::string title, std::string permission, std::string mode) {
        notes::TaskListsCompanion row =
            notes::TaskListsCompanion::insert(ulid, std::move(title), DateTime::utc(kNow), DateTime::utc(kNow));
        row.set(&notes::TaskListRow::permission, std::move(permission))
            .set(&notes::TaskListRow::completionMode, std::move(mode));
        testkit::runTask(hub->data().notesDb().upsertTaskList(std::move(row)));
        return ulid;
    }
    std::string task(const std::string& listUlid, std::string title) {
        return testkit::runTask(taskRepo().create(kUserName, kUserUlid, listUlid, std::move(title)));
    }
    std::optional<notes::TaskRow> taskRow(const std::string& ulid) {
        return testkit::runTask(hub->data().notesDb().taskByUlid(ulid));
    }
    hub::TaskPaneModel* pane() const { return tasksPage() ? tasksPage()->pane() : nullptr; }
    // Builds item names such as "task.", ulid, ".box".
    QString key(const std::string& prefix, const std::string& ulid, const char* suffix = "") {
        return QString::fromStdString(prefix + ulid + suffix);
    }
    void waitRow(const std::string& ulid) {
        ASSERT_TRUE(testkit::waitUntil([&] { return shown(key("task.", ulid)); }));
        nextFrame();
    }
};

}  // namespace
