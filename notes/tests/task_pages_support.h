/*
 * Drives the task screens from tests: lists and tasks are created as Anna through the scope's
 * repositories, then read back through the scope or straight from the database while pages are
 * opened and keys sent.
 */
#pragma once
// The notes pane's task lists and tasks; shared by their tests and their pictures.


#include <QtCore/QPointer>
#include <QtGui/QFont>

#include <QtCore/QElapsedTimer>

#include "notes/core/formatting.h"
#include "notes/data/reminders/reminder_coordinator.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/data/task_list_repository.h"
#include "notes/data/task_repository.h"
#include "notes/features/router.h"
#include "pages_support.h"

namespace notestest {
namespace {

class TaskPages : public NotesPages {
protected:
    std::string newList(const std::string& title, const std::string& mode = "any") {
        notes::NewTaskList options;
        options.completionMode = mode;
        return runTask(scope().taskListRepository().create("Anna", kAnna, title, options));
    }
    std::string addTask(const std::string& list, const std::string& title, notes::NewTask options = {}) {
        return runTask(scope().taskRepository().create("Anna", kAnna, list, title, std::move(options)));
    }
    // The round trip and event drain come first so that pending work can land before the read.
    // Without data the result is empty, so check the size before indexing.
    std::vector<notes::TaskRow> tasksIn(const std::string& list) {
        roundTrip(*db);
        testkit::drainEvents();
        return scope().tasksInList(list).dataOr({});
    }
    // Completed tasks still count; only rows with deleted_at set drop out.
    int taskCount(const std::string& list) {
        return std::stoi(storedText(*db, "SELECT count(*) FROM tasks WHERE task_list_ulid = ?1 AND deleted_at IS NULL", list));
    }
    // A failed assertion returns from this helper only, and the calling test runs on.
    void openPage(const std::string& location) {
        auto* router = paneModel()->property("router").value<notes::Router*>();
        ASSERT_TRUE(router);
        router->pushTo(location);
    }
    bool focused(const QString& name) const {
        QQuickItem* found = shownItem(name);
        return found && found->hasActiveFocus();
    }
    void key(Qt::Key k) { QTest::keyClick(qml.window(), k); }
};

}  // namespace
}  // namespace notestest
