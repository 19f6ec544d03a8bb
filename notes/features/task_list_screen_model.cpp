/*
 * Presents one task list as an open and a completed section, with its header, menu and actions.
 * Changes of the list or its tasks lead to _readList and _readTasks, which copy the list and
 * rebuild both sections. A tick is shown before it is stored: toggle records it in _shownTicks,
 * _showTick moves the row and _writeTick writes it. The record lies over the stored rows until
 * fresh rows arrive after the write, or is dropped when the write fails. Coroutines check a shared
 * alive flag before touching the model after a wait.
 */
#include "notes/features/task_list_screen_model.h"

#include "notes/core/formatting.h"
#include "notes/data/auth/auth_notifier.h"
#include "notes/data/task_list_repository.h"
#include "notes/data/task_repository.h"
#include "notes/domain/participant.h"
#include "notes/features/error_text.h"
#include "notes/features/router.h"
#include "notes/features/task_texts.h"
#include "notes/scope.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace notes {

namespace {

using platform::qtext;

// A write the list showed (a task added, a tick) that the database refused.
void showWriteFailure(const TaskListScreenModel::Options& options, const std::exception_ptr& failure) {
    if (options.showError) options.showError(saveFailedText(failure));
}

// The row as the repository's tick writes it: in a per-user list only the user's own
// tick (everyone's completion time is the server's), otherwise the completion for all.
TaskRow taskRowTicked(TaskRow task, bool done, const std::string& name, const std::string& me, const DateTime& at,
                      bool perUser) {
    task.completedByMe = done;
    task.pendingCompletion = done ? "complete" : "reopen";
    if (perUser) {
        // Once this user reopens the task it is no longer done by everyone, so the shared time
        // goes; a tick leaves that time as it was.
        if (!done) task.completedAt.reset();
    } else if (done) {
        task.completedAt = at;
        task.completedByUlid = me;
        task.completedByName = name;
    } else {
        // Time, ulid and name are set and cleared together, so a reopened task names nobody as the
        // one who completed it.
        task.completedAt.reset();
        task.completedByUlid.reset();
        task.completedByName.reset();
    }
    task.dirty = true;
    return task;
}

// The key comes back through runMore when the item is chosen, so a new item needs a branch there
// with the same key.
QVariantMap menuItem(const char* key, const char* label, const char* subtitle, const char* icon, bool danger,
                     int group) {
    return {{"key", key},   {"label", label},   {"subtitle", subtitle},
            {"icon", icon}, {"danger", danger}, {"group", group}};
}

}  // namespace

// The sections take their clock from _options because the parameter has already been moved from.
// Members are initialised in the order of their declaration, so _options must stay declared ahead
// of _open and _done.
TaskListScreenModel::TaskListScreenModel(Scope& scope, Router* router, Options options, QObject* parent)
    : QObject(parent), _scope(&scope), _router(router), _options(std::move(options)),
      _open(_options.clock ? _options.clock : TaskTilesModel::Clock(currentTime)),
      _done(_options.clock ? _options.clock : TaskTilesModel::Clock(currentTime)) {
    // The tasks are read again too, because each entry carries the list's per-user mode, edit
    // right and tint.
    connect(&scope.taskList(_options.ulid), &Observable::changed, this, [this] {
        _readList();
        _readTasks();
    });
    connect(&scope.tasksInList(_options.ulid), &Observable::changed, this, [this] {
        // Rows read after a tick's write have it: from here on they decide. A failed read
        // keeps the last rows, so it settles nothing.
        if (_scope->tasksInList(_options.ulid).status() == LiveStatus::data)
            std::erase_if(_shownTicks, [](const auto& tick) { return tick.second.written; });
        // Ticks whose write still runs remain in the map, so this rebuild lays them over the older
        // stored rows.
        _readTasks();
    });
    // The signals report only later changes, so what is already loaded is read here. The list goes
    // first, since _readTasks takes rights and tint from it.
    _readList();
    _readTasks();
}

TaskListScreenModel::~TaskListScreenModel() { *_alive = false; }

bool TaskListScreenModel::takeStartTyping() {
    // The request to start typing works once: a match clears it, and the next call returns false.
    // The test for an empty ulid keeps it from matching when no list is waiting.
    if (_options.ulid.empty() || _scope->listToFill() != _options.ulid) return false;
    _scope->listToFill().clear();
    return true;
}

void TaskListScreenModel::_readList() {
    // There may be no data, or data that holds no list; either way _list ends up empty, and the
    // actions that need it return early.
    const auto& data = _scope->taskList(_options.ulid).data();
    // A trashed list is no longer there for this screen.
    if (data && *data && !(*data)->deletedAt)
        _list = **data;
    else
        _list.reset();
    Q_EMIT changed();
}

void TaskListScreenModel::_readTasks() {
    static const std::vector<TaskRow> none;
    const auto& tasks = _scope->tasksInList(_options.ulid).dataOr(none);
    const bool perUser = this->perUser();
    const bool edit = canEdit();
    const std::optional<Argb> tint = _list ? std::optional<Argb>(listTint(_list->color)) : std::nullopt;
    std::vector<TaskTileEntry> open, done;
    _doneCount = 0;
    for (const auto& stored : tasks) {
        // With no ticks pending the search is skipped for each row.
        const auto shown = _shownTicks.empty() ? _shownTicks.end() : _shownTicks.find(stored.ulid);
        TaskTileEntry e{shown == _shownTicks.end()
                            ? stored
                            : taskRowTicked(stored, shown->second.done, shown->second.name, shown->second.userUlid,
                                            shown->second.at, perUser),
                        perUser, edit, std::nullopt, tint, {}, false};
        // Judged with the tick laid over the stored row, so the task lands in the section where
        // the user put it, even before the write ends.
        const bool isDone = isTaskDone(e.task, perUser);
        _doneCount += isDone ? 1 : 0;
        (isDone ? done : open).push_back(std::move(e));
    }
    _open.setEntries(std::move(open));
    // Hiding empties the section but not the count above, so completedTitle still has its number.
    _done.setEntries(_showCompleted ? std::move(done) : std::vector<TaskTileEntry>{});
    // Counts both sections: a list whose tasks are all completed and hidden does not get the empty
    // hint.
    _taskCount = static_cast<int>(tasks.size());
    Q_EMIT changed();
}

QString TaskListScreenModel::title() const { return _list ? qtext(_list->title) : QString(); }

QColor TaskListScreenModel::tint() const {
    return QColor::fromRgba(_list ? listTint(_list->color) : kDefaultListColor);
}

bool TaskListScreenModel::headerShown() const { return _list && (!_list->shares().empty() || !_list->isOwner()); }

QStringList TaskListScreenModel::headerFaces() const {
    QStringList names;
    if (!_list) return names;
    if (!_list->isOwner()) names << qtext(_list->ownerName && !_list->ownerName->empty() ? *_list->ownerName : "Owner");
    for (const auto& p : _list->shares()) names << qtext(p.name);
    return names;
}

QString TaskListScreenModel::headerText() const {
    if (!_list) return {};
    if (_list->isOwner()) {
        QStringList names;
        for (const auto& p : _list->shares()) names << qtext(p.name);
        return QStringLiteral("Shared with ") + names.join(QStringLiteral(", "));
    }
    // A missing and an empty owner name are treated alike. Any permission other than "read" is
    // worded as editing.
    const QString owner = _list->ownerName && !_list->ownerName->empty() ? qtext(*_list->ownerName) : QStringLiteral("a friend");
    return QStringLiteral("Shared by ") + owner + QStringLiteral(" \u00B7 ") +
           (_list->permission == "read" ? QStringLiteral("view only") : QStringLiteral("you can edit"));
}

QString TaskListScreenModel::emptyHint() const {
    if (!_list || _taskCount > 0) return {};
    return canEdit() ? QStringLiteral("Type a task and press Enter. Keep typing to add the next one.")
                     : QStringLiteral("Nothing here yet.");
}

QString TaskListScreenModel::completedTitle() const {
    return _doneCount > 0 ? QStringLiteral("%1 completed").arg(_doneCount) : QString();
}

QString TaskListScreenModel::completedAction() const {
    return _showCompleted ? QStringLiteral("Hide") : QStringLiteral("Show");
}

QVariantList TaskListScreenModel::moreItems() const {
    QVariantList items;
    if (!_list) return items;
    // The rights here decide only what is offered; runMore and deleteList test them again, since
    // the list can change while the menu is open.
    if (_list->canEdit())
        items << menuItem("edit", "List info", "Name, colour and how tasks get done", "edit", false, 0);
    items << (_showCompleted ? menuItem("toggle-done", "Hide completed", "", "eye-off", false, 0)
                             : menuItem("toggle-done", "Show completed", "", "eye", false, 0));
    if (_list->isOwner()) items << menuItem("delete", "Move list to trash", "", "delete", true, 1);
    return items;
}

// Returns name and ulid as copies that a coroutine can keep across a wait; both are empty without
// a user.
std::pair<std::string, std::string> TaskListScreenModel::_me() const {
    const auto& user = _scope->auth().state().user;
    return user ? std::pair{user->name, user->ulid} : std::pair{std::string(), std::string()};
}

// True means that there was a title and the work was handed on, not that the task is stored; a
// refused write is reported later through showError.
bool TaskListScreenModel::quickAdd(const QString& text) {
    const std::string title = text.trimmed().toStdString();
    if (title.empty()) return false;
    platform::async::detach(quickAddNow(title), "add a task");
    return true;
}

// The title comes by value, so the coroutine owns it after quickAdd has returned.
QCoro::Task<> TaskListScreenModel::quickAddNow(std::string title) {
    if (!canEdit()) co_return;
    auto alive = _alive;
    const auto me = _me();
    const std::string list = _options.ulid;
    std::exception_ptr failure;
    try {
        auto write = _scope->taskRepository().create(me.first, me.second, list, std::move(title));
        co_await write;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // The line was cleared as the task went in: the refusal is said, not left unseen.
    if (*alive) showWriteFailure(_options, failure);
    // Passed on even when the model is gone, so whoever runs the coroutine learns of the failure.
    std::rethrow_exception(failure);
}

void TaskListScreenModel::toggle(const QString& taskUlid, bool done) {
    if (!_list) return;
    const bool perUser = _list->isPerUser();
    // A viewer ticks only their own copy, and only in a per-user list.
    if (!perUser && !_list->canEdit()) return;
    const auto [name, me] = _me();
    const std::string task = taskUlid.toStdString();
    const Micros now = _options.clock ? _options.clock() : currentTime();
    // A second tick of the same task overwrites the first. Say the tick has generation 7 and the
    // untick 8: when write 7 ends, _tickWritten finds 8 and leaves the entry alone.
    ShownTick& tick = _shownTicks[task];
    // The entry must exist before the write starts, because _tickWritten looks it up. Its last
    // value, written, is false, so fresh rows do not remove the tick yet.
    tick = ShownTick{done, name, me, DateTime::local(now), ++_tickGeneration, false};
    _showTick(task, tick);
    platform::async::detach(_writeTick(task, done, name, me, perUser, tick.generation), "tick a task");
}

void TaskListScreenModel::_showTick(const std::string& taskUlid, const ShownTick& tick) {
    const bool perUser = this->perUser();
    TaskTilesModel* from = &_open;
    int row = _open.rowOf(taskUlid);
    if (row < 0) {
        from = &_done;
        row = _done.rowOf(taskUlid);
    }
    // Not on screen (a hidden completed task): the rows are built again with the tick.
    if (row < 0) {
        _readTasks();
        return;
    }
    // A copy, because removeAt below takes the original out of its section.
    TaskTileEntry entry = from->entries()[static_cast<std::size_t>(row)];
    const bool wasDone = isTaskDone(entry.task, perUser);
    entry.task = taskRowTicked(std::move(entry.task), tick.done, tick.name, tick.userUlid, tick.at, perUser);
    const bool isDone = isTaskDone(entry.task, perUser);
    // The tick changed fields but not the section, so the row is replaced where it stands and the
    // count stays.
    if (isDone == wasDone) {
        from->replaceAt(row, std::move(entry));
        return;
    }
    // Only the ticked row moves, so a tick in a long list costs one row, not the list.
    from->removeAt(row);
    _doneCount += isDone ? 1 : -1;
    TaskTilesModel& to = isDone ? _done : _open;
    // A task completed while that section is hidden is only counted; toggleCompleted builds its
    // row when the section is shown.
    if (!isDone || _showCompleted) to.insertAt(_storedRowIn(to, taskUlid), std::move(entry));
    Q_EMIT changed();
}

int TaskListScreenModel::_storedRowIn(const TaskTilesModel& section, const std::string& taskUlid) const {
    // A section holds stored rows in their stored order: the row goes after the section's
    // rows that come before it there.
    static const std::vector<TaskRow> none;
    // Walks the stored rows and the section in step. With A, B, C, D stored and A, D in the
    // section, C gets position 1: A matches, B does not, and the walk stops at C. A task that is
    // not among the stored rows goes after the last match.
    const auto& rows = section.entries();
    std::size_t before = 0;
    for (const auto& stored : _scope->tasksInList(_options.ulid).dataOr(none)) {
        if (stored.ulid == taskUlid) break;
        if (before < rows.size() && rows[before].task.ulid == stored.ulid) ++before;
    }
    return static_cast<int>(before);
}

// The texts come by value because toggle's locals are gone while the write still runs.
QCoro::Task<> TaskListScreenModel::_writeTick(std::string taskUlid, bool done, std::string name, std::string me,
                                              bool perUser, std::uint64_t generation) {
    auto alive = _alive;
    std::exception_ptr failure;
    try {
        // The ulid is not moved away like the names, since _tickWritten needs it after the wait.
        auto write = _scope->taskRepository().setCompleted(taskUlid, done, std::move(name), std::move(me), perUser);
        co_await write;
    } catch (...) {
        failure = std::current_exception();
    }
    // Settled ahead of the message, so a refused tick is already taken back on screen when the
    // error is said.
    if (*alive) _tickWritten(taskUlid, generation, !failure);
    if (!failure) co_return;
    if (*alive) showWriteFailure(_options, failure);
    // Also logged where detached ticks are reported.
    std::rethrow_exception(failure);
}

void TaskListScreenModel::_tickWritten(const std::string& taskUlid, std::uint64_t generation, bool stored) {
    const auto tick = _shownTicks.find(taskUlid);
    // A later tick of the same task is shown now: its own write settles it.
    if (tick == _shownTicks.end() || tick->second.generation != generation) return;
    if (stored) {
        // The entry is only marked, not erased: the stored rows at hand may be older than the
        // write, and without the tick a rebuild would show the old state. The next successful read
        // removes it.
        tick->second.written = true;
        return;
    }
    // Nothing may stay shown that was not stored.
    _shownTicks.erase(tick);
    _readTasks();
}

void TaskListScreenModel::openTask(const QString& taskUlid) {
    if (!_options.openTaskForm || !_list) return;
    // The form gets the row as shown, with a pending tick laid over it. While completed tasks are
    // hidden, _done is empty and they are not found.
    const TaskTileEntry* e = _open.find(taskUlid.toStdString());
    if (!e) e = _done.find(taskUlid.toStdString());
    if (!e) return;
    platform::async::detach(_options.openTaskForm(TaskFormRequest{_list->canEdit(), _options.ulid, e->task, {}}),
                            "open a task");
}

void TaskListScreenModel::addWithDetails(const QString& text) {
    if (!_options.openTaskForm) return;
    auto alive = _alive;
    auto open = _options.openTaskForm;
    TaskFormRequest request{true, _options.ulid, std::nullopt, text.toStdString()};
    // The lambda captures nothing and takes all it needs as parameters: those are copied into the
    // coroutine's frame, while captures would die with the lambda object at the end of this
    // statement.
    platform::async::detach(
        [](TaskListScreenModel* self, std::shared_ptr<bool> alive, OpenTaskForm open,
           TaskFormRequest request) -> QCoro::Task<> {
            co_await open(std::move(request));
            // Sent when the form's coroutine has ended, whether or not a task was saved; an
            // exception from it skips the signal.
            if (*alive) Q_EMIT self->clearQuickAdd();
        }(this, alive, std::move(open), std::move(request)),
        "add a task with details");
}

void TaskListScreenModel::toggleCompleted() {
    _showCompleted = !_showCompleted;
    _readTasks();
}

void TaskListScreenModel::runMore(const QString& key) {
    if (!_list) return;
    if (key == QLatin1String("edit")) {
        if (_list->canEdit() && _options.openListSheet)
            platform::async::detach(_options.openListSheet(_list), "edit the list");
    } else if (key == QLatin1String("toggle-done")) {
        toggleCompleted();
    } else if (key == QLatin1String("delete")) {
        platform::async::detach(deleteList(), "move the list to the trash");
    }
}

QCoro::Task<> TaskListScreenModel::deleteList() {
    // Without a way to ask, nothing is trashed.
    if (!_list || !_list->isOwner() || !_options.confirm) co_return;
    auto alive = _alive;
    const QString title = QStringLiteral("Move \"") + qtext(_list->title) + QStringLiteral("\" to the trash?");
    const QString message =
        QStringLiteral("The list and its tasks are removed from every device, and from everyone it is shared with.");
    const QString label = QStringLiteral("Move to trash");
    // Taken before the question, while the scope is sure to exist; afterwards the scope may be
    // gone although this model is not, and _scope could not be followed to find out.
    const std::shared_ptr<const bool> scopeAlive = _scope->alive();
    const bool confirmed = co_await _options.confirm(title, message, label);
    // Signed out while the question was open: nothing is trashed.
    if (!confirmed || !*alive || !*scopeAlive) co_return;
    co_await _scope->taskListRepository().softDelete(_options.ulid);
    if (!*alive) co_return;
    // In a pane there is no page of its own to leave, so the host is told through onClose;
    // otherwise the page is popped. The trashing has succeeded by then, as a failure would have
    // left the coroutine above.
    if (_options.inPane) {
        if (_options.onClose) _options.onClose();
    } else if (_router) {
        _router->pop();
    }
}

void TaskListScreenModel::share() {
    if (_list && _list->isOwner() && _options.openListShare) _options.openListShare(*_list);
}

void TaskListScreenModel::back() {
    // Popping from a pane would remove the page that holds it, so nothing happens there.
    if (_router && !_options.inPane) _router->pop();
}

}  // namespace notes
