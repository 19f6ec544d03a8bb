/*
 * Keeps the draft behind the list sheet and writes it through the task list repository. The
 * setters change only local fields and emit changed(), and nothing is stored until saveNow() runs,
 * which save() starts detached. That coroutine takes the create or the update branch by whether a
 * row was passed in, then closes the sheet, or leaves it open with an error text. closed() goes
 * out once per sheet, because _open only turns from true to false.
 */
#include "notes/features/task_list_sheet_model.h"

#include "notes/data/auth/auth_notifier.h"
#include "notes/data/task_list_repository.h"
#include "notes/features/router.h"
#include "notes/features/error_text.h"
#include "notes/features/task_texts.h"
#include "notes/scope.h"
#include "platform/async/detach.h"

namespace notes {

TaskListSheetModel::TaskListSheetModel(Scope& scope, Router* router, std::optional<TaskListRow> existing, bool wide,
                                       QObject* parent)
    : QObject(parent), _scope(&scope), _router(router), _existing(std::move(existing)), _wide(wide) {
    if (_existing) {
        _title = QString::fromStdString(_existing->title);
        _color = QString::fromStdString(_existing->color);
        _mode = QString::fromStdString(_existing->completionMode);
    }
}

// The alive flag is cleared first, so a saveNow() that resumes later leaves the members alone. A
// sheet destroyed while still open emits closed() here, so listeners get the signal on this path
// too.
TaskListSheetModel::~TaskListSheetModel() {
    *_alive = false;
    if (_open) {
        _open = false;
        Q_EMIT closed();
    }
}

QString TaskListSheetModel::heading() const { return creating() ? QStringLiteral("New list") : QStringLiteral("List info"); }
QString TaskListSheetModel::saveLabel() const { return creating() ? QStringLiteral("Create") : QStringLiteral("Save"); }
QString TaskListSheetModel::initialTitle() const { return _existing ? QString::fromStdString(_existing->title) : QString(); }
QColor TaskListSheetModel::tint() const { return QColor::fromRgba(listTint(_color.toStdString())); }

QString TaskListSheetModel::caption() const {
    return perUser() ? QStringLiteral("Chore-chart style: everyone has their own checkbox.")
                     : QStringLiteral("Grocery-list style: one tick completes the task for everyone.");
}

void TaskListSheetModel::setColor(const QString& key) {
    if (key == _color) return;
    _color = key;
    Q_EMIT changed();
}

void TaskListSheetModel::setMode(const QString& mode) {
    // A user who may not change the mode is ignored here as well, whatever the page lets through.
    if (!modeEnabled() || mode == _mode) return;
    if (mode != QLatin1String("any") && mode != QLatin1String("per_user")) return;
    _mode = mode;
    Q_EMIT changed();
}

void TaskListSheetModel::save() { platform::async::detach(saveNow(), "save a list"); }

QCoro::Task<> TaskListSheetModel::saveNow() {
    if (!_open) co_return;
    // "  Food " is saved as "Food", and a title made only of spaces counts as missing.
    const std::string title = _title.trimmed().toStdString();
    if (title.empty()) {
        _error = QStringLiteral("Give the list a name.");
        Q_EMIT changed();
        co_return;
    }
    // The coroutine keeps its own copy of the flag, so it can still be read after a co_await
    // during which this object was destroyed. It has to be tested before any member is used.
    auto alive = _alive;
    Scope* scope = _scope;
    // The scope may go during the write (sign-out): it is reached again only while it lives.
    const std::shared_ptr<const bool> scopeAlive = scope->alive();
    try {
        if (!_existing) {
            const auto& user = scope->auth().state().user;
            NewTaskList options;
            options.color = _color.toStdString();
            options.completionMode = _mode.toStdString();
            // Locals, not temporaries, in the awaited call (GCC 12 coroutines).
            const std::string ownerName = user ? user->name : std::string();
            const std::string ownerUlid = user ? user->ulid : std::string();
            const std::string ulid = co_await scope->taskListRepository().create(ownerName, ownerUlid, title, options);
            // The list already exists at this point: dismissing the sheet during the write skips
            // the selection and the navigation but does not undo the creation.
            if (!*alive || !_open) co_return;
            if (*scopeAlive) {
                // Set before the list is selected or its page pushed, so that code reacting to
                // either already finds the ulid.
                scope->listToFill() = ulid;
                if (_wide) scope->selectedTaskList().set(ulid);
            }
            _close();
            if (!_wide && _router) _router->pushTo("/list/" + ulid);
        } else {
            TaskListChange change;
            change.color = _color.toStdString();
            // Only the owner decides how the list's tasks get done.
            if (_existing->isOwner()) change.completionMode = _mode.toStdString();
            co_await scope->taskListRepository().update(_existing->ulid, title, change);
            if (*alive) _close();
        }
    } catch (const std::exception&) {
        // The sheet stays open; what went wrong shows under the name.
        if (!*alive) co_return;
        // current_exception() has to be called inside the handler, while the exception is still
        // being handled.
        _error = saveFailedText(std::current_exception());
        Q_EMIT changed();
    }
}

void TaskListSheetModel::_close() {
    if (!_open) return;
    _open = false;
    Q_EMIT closed();
}

}  // namespace notes
