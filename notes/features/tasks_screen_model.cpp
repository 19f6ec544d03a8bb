/*
 * Presents the scope's live task lists as rows for a view and turns taps back into a selection or
 * a pushed page. The constructor subscribes to three observables: a change of the lists goes
 * through `_rebuild`, while open counts and the selection are read from the scope inside `data`,
 * so their changes only announce the roles that depend on them. `_wide` decides both whether a
 * selection shows at all and what `open` does.
 */
#include "notes/features/tasks_screen_model.h"

#include <QtGui/QColor>
#include <QtCore/QStringList>

#include "notes/data/sync/sync_notifier.h"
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

}  // namespace

TasksScreenModel::TasksScreenModel(Scope& scope, Router* router, OpenListSheet openListSheet, QObject* parent)
    : QAbstractListModel(parent), _scope(&scope), _router(router), _openListSheet(std::move(openListSheet)) {
    connect(&scope.taskLists(), &Observable::changed, this, [this] { _rebuild(); });
    // The counts are not copied into the rows, so it is enough to have the views read again. The
    // guard keeps the last index from becoming row -1 when there are no rows.
    connect(&scope.openCounts(), &Observable::changed, this, [this] {
        if (!_rows.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {MetaRole, OpenCountRole});
    });
    connect(&scope.selectedTaskList(), &Observable::changed, this, [this] {
        if (!_rows.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
        Q_EMIT selectionChanged();
    });
    _rebuild();
}

TasksScreenModel::~TasksScreenModel() = default;

int TasksScreenModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant TasksScreenModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TaskListRow& list = _rows[static_cast<std::size_t>(index.row())];
    const auto& counts = _scope->openCounts().value();
    const auto found = counts.find(list.ulid);
    // A list without an entry in the counts falls back to a default OpenCount, so the roles below
    // still have a value to read.
    const OpenCount count = found == counts.end() ? OpenCount{} : found->second;
    switch (role) {
        case UlidRole: return qtext(list.ulid);
        case TitleRole: return qtext(list.title);
        // `_rebuild` groups the rows by this same ownership test, so each section title covers one
        // unbroken run of rows.
        case SectionRole: return list.isOwner() ? QStringLiteral("My lists") : QStringLiteral("Shared with me");
        case TintRole: return QColor::fromRgba(listTint(list.color));
        case PerUserRole: return list.isPerUser();
        case MetaRole: return qtext(listMeta(list, count));
        case OpenCountRole: return count.open;
        case FacesRole: {
            QStringList names;
            for (const auto& p : list.shares()) names << qtext(p.name);
            return names;
        }
        // On a narrow pane no row is selected, even while the scope still holds a selection.
        case SelectedRole: return _wide && _scope->selectedTaskList().value() == list.ulid;
        default: return {};
    }
}

QHash<int, QByteArray> TasksScreenModel::roleNames() const {
    return {{UlidRole, "ulid"}, {TitleRole, "title"},     {SectionRole, "section"},     {TintRole, "tint"},
            {PerUserRole, "perUser"}, {MetaRole, "meta"}, {OpenCountRole, "openCount"}, {FacesRole, "faces"},
            {SelectedRole, "selected"}};
}

bool TasksScreenModel::loading() const { return _scope->taskLists().status() == LiveStatus::loading; }

QString TasksScreenModel::errorText() const {
    auto& live = _scope->taskLists();
    // The qualifier is needed: inside this class a plain errorText would name this method and not
    // the free function.
    return live.status() == LiveStatus::error ? notes::errorText(live.error()) : QString();
}

void TasksScreenModel::setWide(bool wide) {
    if (wide == _wide) return;
    _wide = wide;
    // The scope's selection itself stays as it is; only its visibility depends on the width, so
    // the rows and `selection` must be read again.
    if (!_rows.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
    Q_EMIT wideChanged();
    Q_EMIT selectionChanged();
}

QString TasksScreenModel::selection() const {
    const auto& s = _scope->selectedTaskList().value();
    return _wide && s ? qtext(*s) : QString();
}

void TasksScreenModel::_rebuild() {
    auto& live = _scope->taskLists();
    // True only in the data state, so `empty` stays false while loading or after an error, even
    // with no rows.
    _loaded = live.status() == LiveStatus::data;
    std::vector<TaskListRow> next;
    // An error shows no rows, while a load that still has data at hand goes on showing them.
    if (live.status() != LiveStatus::error && live.data()) {
        // Two passes keep the given order within each group: shared A, own B, shared C, own D
        // become B, D, A, C.
        for (const auto& l : *live.data())
            if (l.isOwner()) next.push_back(l);
        for (const auto& l : *live.data())
            if (!l.isOwner()) next.push_back(l);
    }
    // The sizes are compared first because std::equal reads as many rows from `_rows` as `next`
    // has. Ownership is part of the shape since a change of it changes the row's section.
    const bool sameShape = next.size() == _rows.size() &&
                           std::equal(next.begin(), next.end(), _rows.begin(), [](const auto& a, const auto& b) {
                               return a.ulid == b.ulid && a.isOwner() == b.isOwner();
                           });
    if (sameShape) {
        _rows = std::move(next);
        if (!_rows.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    } else {
        beginResetModel();
        _rows = std::move(next);
        endResetModel();
    }
    // Sent even when the rows are the same, as loading, errorText and empty follow the live status
    // as well.
    Q_EMIT changed();
}

void TasksScreenModel::open(const QString& ulid) {
    if (_wide) {
        _scope->selectedTaskList().set(ulid.toStdString());
    } else if (_router) {
        _router->pushTo("/list/" + ulid.toStdString());
    }
}

void TasksScreenModel::closePane() { _scope->selectedTaskList().set(std::nullopt); }

void TasksScreenModel::newList() {
    if (_openListSheet) platform::async::detach(_openListSheet(std::nullopt), "open the list sheet");
}

void TasksScreenModel::refresh() { platform::async::detach(_scope->sync().syncNow(), "sync notes"); }

void TasksScreenModel::openSettings() {
    if (_router) _router->pushTo("/settings");
}

}  // namespace notes
