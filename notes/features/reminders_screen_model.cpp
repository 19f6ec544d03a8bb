/*
 * Turns the scope's live reminders, task lists and settings into tile entries, rebuilding the
 * whole set when one of them changes. The status getters read the scope afresh, so only the tiles
 * are stored here, and changed() makes views read both again. User actions look the task up in the
 * tiles, then start detached work that nobody here waits for.
 */
#include "notes/features/reminders_screen_model.h"

#include "notes/data/auth/auth_notifier.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/data/task_repository.h"
#include "notes/features/error_text.h"
#include "notes/features/router.h"
#include "notes/features/task_texts.h"
#include "notes/scope.h"
#include "platform/async/detach.h"

namespace notes {

// _tiles is built from _clock, so _clock must stay declared before it in the class.
RemindersScreenModel::RemindersScreenModel(Scope& scope, Router* router, OpenTaskForm openTaskForm,
                                           TaskTilesModel::Clock clock, QObject* parent)
    : QObject(parent), _scope(&scope), _router(router), _openTaskForm(std::move(openTaskForm)),
      _clock(clock ? std::move(clock) : TaskTilesModel::Clock(currentTime)), _tiles(_clock) {
    connect(&scope.reminders(), &Observable::changed, this, &RemindersScreenModel::rebuild);
    connect(&scope.taskListByUlid(), &Observable::changed, this, &RemindersScreenModel::rebuild);
    connect(&scope.settings(), &SettingsNotifier::changed, this, &RemindersScreenModel::rebuild);
    // This flag alters no tile, so the change is only passed on without a rebuild.
    connect(&scope.remindersUnavailable(), &Observable::changed, this, &RemindersScreenModel::changed);
    // The connections report later changes only; data that is already there needs this first
    // build.
    rebuild();
}

RemindersScreenModel::~RemindersScreenModel() = default;

bool RemindersScreenModel::loading() const { return _scope->reminders().status() == LiveStatus::loading; }

QString RemindersScreenModel::errorText() const {
    auto& live = _scope->reminders();
    return live.status() == LiveStatus::error ? notes::errorText(live.error()) : QString();
}

bool RemindersScreenModel::remindersOff() const {
    return _scope->reminders().status() == LiveStatus::data && !_scope->settings().state().remindersEnabled;
}

// Requires reminders to be enabled, so this and remindersOff() are never true together.
bool RemindersScreenModel::remindersUnavailable() const {
    return _scope->reminders().status() == LiveStatus::data && _scope->settings().state().remindersEnabled &&
           _scope->remindersUnavailable().value();
}

// False while loading or after an error, although the tiles are empty then too.
bool RemindersScreenModel::empty() const {
    return _scope->reminders().status() == LiveStatus::data && _tiles.count() == 0;
}

// Unless the status is data, the entries stay empty and old tiles are dropped.
void RemindersScreenModel::rebuild() {
    static const std::vector<TaskRow> none;
    auto& live = _scope->reminders();
    const auto& lists = _scope->taskListByUlid().value();
    std::vector<TaskTileEntry> entries;
    if (live.status() == LiveStatus::data) {
        const auto& tasks = live.dataOr(none);
        for (const auto& group : groupReminders(tasks, lists, _clock(), platform::sql::localZone())) {
            // The group holds pointers to task rows; each entry takes its own copy of the row.
            for (const TaskRow* task : group.tasks) {
                const auto list = lists.find(task->taskListUlid);
                TaskTileEntry e;
                e.task = *task;
                e.section = QString::fromStdString(group.title);
                e.sectionDanger = group.overdue;
                // A task whose list is not in the map still gets a tile, just without the list's
                // title, tint and rights.
                if (list != lists.end()) {
                    e.perUser = list->second.isPerUser();
                    e.canEdit = list->second.canEdit();
                    e.subtitle = list->second.title;
                    e.tint = noteTint(list->second.color);
                }
                entries.push_back(std::move(e));
            }
        }
    }
    _tiles.setEntries(std::move(entries));
    Q_EMIT changed();
}

// Does nothing for a task without a tile, or when its list is neither per-user nor editable.
// Without a user, name and ULID go out empty.
void RemindersScreenModel::toggle(const QString& taskUlid, bool done) {
    const TaskTileEntry* e = _tiles.find(taskUlid.toStdString());
    if (!e || !(e->perUser || e->canEdit)) return;
    const auto& user = _scope->auth().state().user;
    platform::async::detach(_scope->taskRepository().setCompleted(e->task.ulid, done, user ? user->name : std::string(),
                                                                   user ? user->ulid : std::string(), e->perUser),
                            "tick a task");
}

// Read-only tasks open as well; the request carries canEdit to the form.
void RemindersScreenModel::openTask(const QString& taskUlid) {
    const TaskTileEntry* e = _tiles.find(taskUlid.toStdString());
    if (!e || !_openTaskForm) return;
    platform::async::detach(_openTaskForm(TaskFormRequest{e->canEdit, e->task.taskListUlid, e->task, {}}),
                            "open a task");
}

void RemindersScreenModel::openSettings() {
    if (_router) _router->pushTo("/settings");
}

void RemindersScreenModel::refresh() { platform::async::detach(_scope->sync().syncNow(), "sync notes"); }

}  // namespace notes
