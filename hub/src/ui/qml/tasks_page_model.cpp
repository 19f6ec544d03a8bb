/*
 * Backs the Tasks page: the task lists, a pane for the selected list and a sheet for editing one
 * task. Data comes in through watches: the page watches the lists and _follow() keeps a pane on
 * the selected one, while the pane watches that list's tasks and splits them into open and done.
 * Edits go out as detached coroutines to the repositories, and the rows here change only when a
 * watch answers. A failed edit ends in the page's notice signal, whereas a failed watch puts its
 * model in the "error" state. Panes and sheets can be deleted while a coroutine waits, so the
 * coroutines check guarded pointers afterwards.
 */
#include "tasks_page_model.h"

#include <exception>
#include <utility>

#include "hub/focus/qml/focus_report.h"
#include "hub/src/hub/qml/hub.h"
#include "hub/src/ui/page_time.h"
#include "hub/src/ui/qml/page_support.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace hub {

namespace {

using platform::qtext;

}  // namespace

// In a per-user list each user has their own tick: a task someone else finished stays open here
// until this user ticks it. In other lists one completion time counts for everybody.
bool taskDone(const notes::TaskRow& task, bool perUserList) {
    return perUserList ? task.completedByMe : task.completedAt.has_value();
}

bool taskOverdue(const notes::TaskRow& task, bool perUserList, platform::sql::Micros now) {
    // A task the user has done is never late, whatever the others did.
    return task.dueAt && !taskDone(task, perUserList) && task.isOverdue(now);
}

// ---- TaskListsModel

QVariant TaskListsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& row = _items[static_cast<std::size_t>(index.row())].row;
    switch (role) {
        case UlidRole: return qtext(row.ulid);
        case TitleRole: return qtext(row.title);
        // Seen from this user's side: true for a list owned by someone else, false for the user's
        // own list even if others can see it.
        case SharedRole: return !row.isOwner();
        default: return {};
    }
}

QHash<int, QByteArray> TaskListsModel::roleNames() const {
    return {{UlidRole, "ulid"}, {TitleRole, "title"}, {SharedRole, "shared"}};
}

void TaskListsModel::show(const std::vector<notes::TaskListRow>& rows) {
    std::vector<TaskListEntry> next;
    next.reserve(rows.size());
    for (const auto& row : rows) next.push_back({row.ulid, row});
    apply(std::move(next));
}

// ---- TaskRowsModel

QVariant TaskRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // Done, due and overdue were worked out when TaskPaneModel::_show() built the entry; nothing
    // is computed here.
    const TaskEntry& entry = _items[static_cast<std::size_t>(index.row())];
    switch (role) {
        case UlidRole: return qtext(entry.key);
        case TitleRole: return qtext(entry.row.title);
        case DoneRole: return entry.done;
        case DueRole: return entry.due;
        case OverdueRole: return entry.overdue;
        default: return {};
    }
}

QHash<int, QByteArray> TaskRowsModel::roleNames() const {
    return {{UlidRole, "ulid"}, {TitleRole, "title"}, {DoneRole, "done"}, {DueRole, "due"}, {OverdueRole, "overdue"}};
}

// The pointer leads into _items and holds only until the rows are next replaced, so callers copy
// what they need before they wait for anything.
const notes::TaskRow* TaskRowsModel::find(const std::string& ulid) const {
    for (const auto& entry : _items)
        if (entry.key == ulid) return &entry.row;
    return nullptr;
}

// ---- TaskSheetModel

TaskSheetModel::TaskSheetModel(TaskPaneModel& pane, notes::TaskRow task)
    : QObject(&pane), _pane(&pane), _ulid(task.ulid), _title(qtext(task.title)),
      _notes(task.notes ? qtext(*task.notes) : QString()) {
    // The sheet edits its own copies of title, notes and due time, so a row that changes meanwhile
    // does not overwrite what was typed.
    if (task.dueAt) _due = task.dueAt->instant();
}

void TaskSheetModel::setTitle(const QString& title) {
    if (_title == title) return;
    _title = title;
    emit changed();
}

void TaskSheetModel::setNotes(const QString& notes) {
    if (_notes == notes) return;
    _notes = notes;
    emit changed();
}

std::optional<date::year_month_day> TaskSheetModel::dueDay() const {
    if (!_due) return std::nullopt;
    return localDay(*_due);
}

QString TaskSheetModel::dueLabel() const {
    if (!_due) return QStringLiteral("Add a due date");
    return QStringLiteral("Due ") + qtext(monthDayYear(*dueDay()));
}

kit::DateRequest* TaskSheetModel::askDue() {
    const auto today = localDay(pageNow());
    const int year = static_cast<int>(today.year());
    const QDate initial = qdate(_due ? *dueDay() : today);
    // The picker runs from 1 January two years back to 1 January five years ahead: in 2024 that is
    // 2022-01-01 to 2029-01-01. The sheet is the request's parent, so an unanswered request goes
    // with it.
    auto* request = new kit::DateRequest(QDate(year - 2, 1, 1), QDate(year + 5, 1, 1), initial, this);
    connect(request, &kit::KitRequest::finished, this, [this, request] {
        const auto& answer = request->answer();
        // A request finished without a date leaves the due time as it was.
        if (answer && answer->canConvert<QDate>()) setDueDay(answer->toDate());
        // Deleted later, because this runs inside the request's own signal.
        request->deleteLater();
    });
    return request;
}

void TaskSheetModel::setDueDay(const QDate& day) {
    if (!day.isValid()) return;
    const date::year_month_day ymd{date::year{day.year()}, date::month{static_cast<unsigned>(day.month())},
                                   date::day{static_cast<unsigned>(day.day())}};
    // Only the day is taken from the picker, so an earlier time of day on the task is replaced,
    // even when the same day is picked again.
    _due = nineInTheMorning(ymd);
    emit changed();
}

void TaskSheetModel::clearDue() {
    if (!_due) return;
    _due.reset();
    emit changed();
}

void TaskSheetModel::save() {
    // _busy is shared with deleteTask(), so a save and a delete of the same sheet never overlap. A
    // blank title is ignored without a message.
    if (_busy || _title.trimmed().isEmpty() || !_pane || !_pane->canEdit()) return;
    platform::async::detach(_save(), "task save");
}

QCoro::Task<> TaskSheetModel::_save() {
    QPointer<TaskSheetModel> self(this);
    QPointer<TaskPaneModel> pane = _pane;
    Hub* hub = pane ? pane->hub() : nullptr;
    if (!hub) co_return;
    _busy = true;
    notes::TaskEdit edit;
    edit.title = _title.toStdString();
    edit.notes = _notes.toStdString();
    if (_due) edit.dueAt = platform::sql::DateTime::utc(*_due);
    // With no due date `dueAt` stays unset, and this flag states that the date is to be removed.
    // Notes made only of spaces are cleared in the same way.
    edit.clearDue = !_due.has_value();
    edit.clearNotes = _notes.trimmed().isEmpty();
    try {
        co_await hub->data().taskRepo().update(_ulid, std::move(edit));
    } catch (...) {
        // The sheet stays open with what was typed.
        if (self) _busy = false;
        if (pane) pane->reportFailure(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    _busy = false;
    // The sheet only announces that it is finished; TaskPaneModel::closeSheet() is what deletes
    // it.
    emit closed();
}

void TaskSheetModel::deleteTask() {
    if (_busy || !_pane || !_pane->canEdit()) return;
    platform::async::detach(_delete(), "task delete");
}

// Follows the same course as _save(): a failure keeps the sheet open and usable, success closes
// it. Edits typed but not saved are dropped.
QCoro::Task<> TaskSheetModel::_delete() {
    QPointer<TaskSheetModel> self(this);
    QPointer<TaskPaneModel> pane = _pane;
    Hub* hub = pane ? pane->hub() : nullptr;
    if (!hub) co_return;
    _busy = true;
    try {
        co_await hub->data().taskRepo().softDelete(_ulid);
    } catch (...) {
        if (self) _busy = false;
        if (pane) pane->reportFailure(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    _busy = false;
    emit closed();
}

// ---- TaskPaneModel

TaskPaneModel::TaskPaneModel(TasksPageModel& page, notes::TaskListRow list)
    : QObject(&page), _page(&page), _list(std::move(list)) {
    _watch();
}

TaskPaneModel::~TaskPaneModel() = default;

Hub* TaskPaneModel::hub() const { return _page ? _page->hub() : nullptr; }

void TaskPaneModel::reportFailure(std::exception_ptr error) {
    if (_page) _page->reportFailure(std::move(error));
}

// Meant for a new row of the same list. The watch stays on the ulid it was started with, so
// another list needs a new pane, which _follow() makes.
void TaskPaneModel::setList(notes::TaskListRow list) {
    if (list == _list) return;
    const bool perUserChanged = list.isPerUser() != _list.isPerUser();
    _list = std::move(list);
    emit listChanged();
    // The per-user setting decides which tasks count as done, so the rows already held are split
    // again without waiting for the watch.
    if (perUserChanged) _show();
}

void TaskPaneModel::_watch() {
    Hub* owner = hub();
    if (!owner) return;
    // The callbacks capture `this` unguarded, so the watch must not outlive the pane that holds
    // it.
    _watchRows = owner->data().taskRepo().watchIn(
        _list.ulid,
        [this](const std::vector<notes::TaskRow>& rows) {
            // Kept so that _show() can run again when the list's settings change but its tasks do
            // not.
            _rows = rows;
            _answered = true;
            _error.clear();
            _show();
        },
        [this](std::exception_ptr error) {
            _error = messageOf(std::move(error));
            emit tasksChanged();
        });
}

void TaskPaneModel::retry() {
    _error.clear();
    _answered = false;
    // Announced before watching again, so the pane shows "loading" first, however quickly the
    // answer comes.
    emit tasksChanged();
    _watch();
}

void TaskPaneModel::_show() {
    const bool perUser = _list.isPerUser();
    // One time is used for the whole pass, so all rows are judged overdue against the same moment.
    const auto now = pageNow();
    std::vector<TaskEntry> open;
    std::vector<TaskEntry> done;
    // Each group keeps the order of the watch: rows A (open), B (done), C (open) become A, C and
    // B.
    for (const auto& row : _rows) {
        TaskEntry entry{row.ulid, row, taskDone(row, perUser), taskOverdue(row, perUser, now), {}};
        if (row.dueAt) entry.due = qtext(monthDay(row.dueAt->instant()));
        (entry.done ? done : open).push_back(std::move(entry));
    }
    _open.show(std::move(open));
    _done.show(std::move(done));
    emit tasksChanged();
}

// An error outranks everything, including rows that arrived earlier. "empty" means no tasks at
// all: a list with only completed tasks is in state "rows".
QString TaskPaneModel::state() const {
    if (!_error.isEmpty()) return QStringLiteral("error");
    if (!_answered) return QStringLiteral("loading");
    return _rows.empty() ? QStringLiteral("empty") : QStringLiteral("rows");
}

void TaskPaneModel::setCompletedShown(bool shown) {
    if (_completedShown == shown) return;
    _completedShown = shown;
    emit completedShownChanged();
}

void TaskPaneModel::addTask(const QString& text) {
    const QString title = text.trimmed();
    // A second add is dropped while the first is still being written.
    if (title.isEmpty() || !canEdit() || _adding) return;
    platform::async::detach(_add(title.toStdString()), "quick add");
}

QCoro::Task<> TaskPaneModel::_add(std::string title) {
    QPointer<TaskPaneModel> self(this);
    Hub* owner = hub();
    const auto user = owner ? owner->session().user() : std::nullopt;
    if (!user) co_return;
    // Set only once a user is known, so the early return above cannot leave adding blocked.
    _adding = true;
    try {
        co_await owner->data().taskRepo().create(user->displayName(), user->ulid, _list.ulid, std::move(title));
    } catch (...) {
        if (!self) co_return;
        _adding = false;
        reportFailure(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    _adding = false;
    // Emitted on success only, so a listener can tell a stored task from a failed one.
    emit added();
}

// Shared runner for edits that need nothing but their failure reported. The action is taken by
// value, which keeps the values captured in its lambda alive until the coroutine ends.
QCoro::Task<> TaskPaneModel::_run(std::function<QCoro::Task<>(Hub&)> action) {
    QPointer<TaskPaneModel> self(this);
    // The page is held on its own because choosing another list deletes the pane, and a failure
    // should still reach the user then.
    QPointer<TasksPageModel> page = _page;
    QPointer<Hub> owner = hub();
    if (!owner) co_return;
    try {
        co_await action(*owner);
    } catch (...) {
        if (page) page->reportFailure(std::current_exception());
    }
}

void TaskPaneModel::setDone(const QString& ulid, bool done) {
    // Ticking has its own permission, apart from canEdit() for changing tasks and isOwner() for
    // renaming or deleting the list.
    if (!canTick()) return;
    Hub* owner = hub();
    const auto user = owner ? owner->session().user() : std::nullopt;
    if (!user) return;
    // Everything the edit needs is copied now, so it does not depend on the pane or the session
    // later. `perUser` is the list's setting at the moment of the tick.
    platform::async::detach(_run([ulid = ulid.toStdString(), done, name = user->displayName(), userUlid = user->ulid,
                                  perUser = _list.isPerUser()](Hub& hub) {
                                return hub.data().taskRepo().setCompleted(ulid, done, name, userUlid, perUser);
                            }),
                            "task tick");
}

void TaskPaneModel::rename(const QString& text) {
    const QString title = text.trimmed();
    if (title.isEmpty() || !isOwner()) return;
    platform::async::detach(_run([ulid = _list.ulid, title = title.toStdString()](Hub& hub) {
                                return hub.data().taskListRepo().update(ulid, title);
                            }),
                            "list rename");
}

void TaskPaneModel::deleteList() {
    if (!isOwner()) return;
    // The pane stays until the lists watch answers without this list; _follow() then moves to the
    // first one left, or to none.
    platform::async::detach(
        _run([ulid = _list.ulid](Hub& hub) { return hub.data().taskListRepo().softDelete(ulid); }), "list delete");
}

// Gives null when editing is not allowed or the task is in neither group. One sheet exists at a
// time: an open one is closed first, and its unsaved text is lost.
TaskSheetModel* TaskPaneModel::openSheet(const QString& ulid) {
    if (!canEdit()) return nullptr;
    const std::string key = ulid.toStdString();
    const notes::TaskRow* task = _open.find(key);
    if (!task) task = _done.find(key);
    if (!task) return nullptr;
    closeSheet();
    _sheet = new TaskSheetModel(*this, *task);
    emit sheetChanged();
    return _sheet;
}

void TaskPaneModel::askDelete(const QString& ulid, QQuickItem* context) {
    if (!canEdit()) return;
    const std::string key = ulid.toStdString();
    const notes::TaskRow* task = _open.find(key);
    if (!task) task = _done.find(key);
    if (!task) return;
    // Key and title are passed as copies, since the row may be replaced while the question is up.
    platform::async::detach(_askDelete(key, QString::fromStdString(task->title), context), "task delete");
}

QCoro::Task<> TaskPaneModel::_askDelete(std::string ulid, QString title, QPointer<QQuickItem> context) {
    QPointer<TaskPaneModel> self(this);
    // Each task is made before its co_await: GCC 12 destroys temporaries inside one twice.
    auto asking = focus::askConfirm(context, QStringLiteral("Delete task?"), std::move(title), QStringLiteral("Delete"),
                                    QStringLiteral("task.delete.confirm"));
    const bool confirmed = co_await std::move(asking);
    // The right to edit is checked again because the list's row may have changed while the user
    // was deciding.
    if (!confirmed || !self || !self->canEdit()) co_return;
    auto deleting = self->_run([ulid](Hub& hub) { return hub.data().taskRepo().softDelete(ulid); });
    co_await std::move(deleting);
}

void TaskPaneModel::closeSheet() {
    if (!_sheet) return;
    TaskSheetModel* old = _sheet;
    // Cleared before the signal so that its handlers already read null. The old sheet is deleted
    // later, as this call may come from one of its own signals.
    _sheet = nullptr;
    emit sheetChanged();
    old->deleteLater();
}

// ---- TasksPageModel

TasksPageModel::TasksPageModel(QObject* parent) : QObject(parent) {}

TasksPageModel::~TasksPageModel() = default;

void TasksPageModel::setHub(Hub* hub) {
    if (_hub == hub) return;
    if (_hub) disconnect(_hub, nullptr, this, nullptr);
    _hub = hub;
    if (_hub) connect(_hub, &Hub::changed, this, &TasksPageModel::sessionChanged);
    emit hubChanged();
    // Emitted by hand, because the values that depend on the session change with the hub even
    // though the new hub has signalled nothing.
    emit sessionChanged();
    _watch();
}

bool TasksPageModel::needsSignIn() const {
    return _hub && _hub->session().state(HubApp::notes) == AppAuthState::needsSignIn;
}

bool TasksPageModel::canWrite() const { return _hub && _hub->session().user().has_value(); }

void TasksPageModel::_watch() {
    if (!_hub) {
        _watchLists.stop();
        return;
    }
    _watchLists = _hub->data().taskListRepo().watch(
        [this](const std::vector<notes::TaskListRow>& rows) {
            // Taken before the new rows go in, since state() depends on the row count. Going from
            // one list to three stays "rows" and emits nothing, while going from none to one
            // changes "empty" to "rows".
            const QString before = state();
            _lists.show(rows);
            _answered = true;
            _error.clear();
            // Has to follow _lists.show(), because the selection is looked up in the new rows.
            _follow();
            if (state() != before) emit stateChanged();
        },
        [this](std::exception_ptr error) {
            _error = messageOf(std::move(error));
            emit stateChanged();
        });
}

void TasksPageModel::retry() {
    _error.clear();
    _answered = false;
    emit stateChanged();
    _watch();
}

QString TasksPageModel::state() const {
    if (!_error.isEmpty()) return QStringLiteral("error");
    if (!_answered) return QStringLiteral("loading");
    return _lists.rowCount() == 0 ? QStringLiteral("empty") : QStringLiteral("rows");
}

// Falls back to the first list when the remembered one is not there. With lists A, B, C and B
// remembered the index is 1; if B disappears it is 0, and if B returns it is 1 again, because the
// fallback does not overwrite _remembered.
int TasksPageModel::selectedIndex() const {
    const auto& items = _lists.items();
    if (items.empty()) return -1;
    const std::string remembered = _remembered.toStdString();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].key == remembered) return static_cast<int>(i);
    return 0;
}

QString TasksPageModel::selected() const {
    const int index = selectedIndex();
    return index < 0 ? QString() : qtext(_lists.items()[static_cast<std::size_t>(index)].key);
}

void TasksPageModel::select(const QString& ulid) {
    // The ulid is stored even if no such list is here yet; it takes effect when the watch brings
    // that list.
    _remembered = ulid;
    _follow();
}

void TasksPageModel::selectIndex(int index) {
    const auto& items = _lists.items();
    // An index out of range, such as -1 for no choice, leaves the selection as it is.
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return;
    select(qtext(items[static_cast<std::size_t>(index)].key));
}

// Keeps the pane on the selected list: a new pane for another list, the same one for a
// changed row of the same list.
void TasksPageModel::_follow() {
    const int index = selectedIndex();
    if (index < 0) {
        if (_pane) {
            TaskPaneModel* old = _pane;
            _pane = nullptr;
            emit paneChanged();
            old->deleteLater();
        }
        return;
    }
    const auto& row = _lists.items()[static_cast<std::size_t>(index)].row;
    // Keeping the pane also keeps its open sheet, its tasks and whether completed ones are shown.
    if (_pane && _pane->list().ulid == row.ulid) {
        _pane->setList(row);
        return;
    }
    TaskPaneModel* old = _pane;
    _pane = new TaskPaneModel(*this, row);
    emit paneChanged();
    // The old pane goes only after paneChanged, so its users can move to the new one first.
    if (old) old->deleteLater();
}

void TasksPageModel::createList(const QString& text) {
    if (text.trimmed().isEmpty() || !canWrite()) return;
    platform::async::detach(_create(text.toStdString()), "new list");
}

QCoro::Task<> TasksPageModel::_create(std::string title) {
    QPointer<TasksPageModel> self(this);
    QPointer<Hub> hub = _hub;
    const auto user = hub ? hub->session().user() : std::nullopt;
    if (!user) co_return;
    std::string ulid;
    try {
        ulid = co_await hub->data().taskListRepo().create(user->displayName(), user->ulid, std::move(title));
    } catch (...) {
        if (self) reportFailure(std::current_exception());
        co_return;
    }
    // The new list may not have reached the watch yet; select() remembers it, and the next answer
    // moves the pane there.
    if (self) select(qtext(ulid));
}

// Only sends a notice: the state of the page and the rows on show stay as they are.
void TasksPageModel::reportFailure(std::exception_ptr error) { emit notice(messageOf(std::move(error))); }

}  // namespace hub
