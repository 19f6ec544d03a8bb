#include "notes/features/task_tiles_model.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>

#include <QtGui/QColor>

#include "notes/domain/assignee.h"
#include "notes/features/task_texts.h"

namespace notes {

namespace {

// Whether two entries of the same task draw the same tile: what `data` reads and nothing
// else (a new version number or edit time is not worth a delegate update).
bool taskTileDrawsAlike(const TaskTileEntry& a, const TaskTileEntry& b) {
    const TaskRow& x = a.task;
    const TaskRow& y = b.task;
    return a.perUser == b.perUser && a.canEdit == b.canEdit && a.subtitle == b.subtitle && a.tint == b.tint &&
           a.section == b.section && a.sectionDanger == b.sectionDanger && x.ulid == y.ulid && x.title == y.title &&
           x.dueAt == y.dueAt && x.reminderAt == y.reminderAt && x.priority == y.priority &&
           x.completedAt.has_value() == y.completedAt.has_value() && x.completedByName == y.completedByName &&
           x.completedByMe == y.completedByMe && x.assigneesJson == y.assigneesJson &&
           x.userCompletionsJson == y.userCompletionsJson && x.dirty == y.dirty;
}

}  // namespace

TaskTilesModel::TaskTilesModel(Clock clock, QObject* parent) : QAbstractListModel(parent), _clock(std::move(clock)) {}

int TaskTilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_entries.size());
}

QVariant TaskTilesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TaskTileEntry& e = _entries[static_cast<std::size_t>(index.row())];
    const TaskRow& t = e.task;
    switch (role) {
        case UlidRole: return QString::fromStdString(t.ulid);
        case TitleRole: return QString::fromStdString(t.title);
        case DoneRole: return isTaskDone(t, e.perUser);
        case CheckEnabledRole: return e.perUser || e.canEdit;
        case MetaRole: return QString::fromStdString(taskMeta(t, e.perUser, e.subtitle, _clock(), platform::sql::localZone()));
        case AlarmingRole: return taskMetaAlarming(t, e.perUser, _clock());
        case HasReminderRole: return t.reminderAt.has_value();
        case FlagRole: return QString::fromStdString(priorityFlag(t.priority));
        case DirtyRole: return t.dirty;
        case AssigneesRole: {
            QStringList names;
            for (const auto& a : t.assignees()) names << QString::fromStdString(a.name);
            return names;
        }
        case TintRole: return e.tint ? QColor::fromRgba(*e.tint) : QColor(Qt::transparent);
        case SectionRole: return e.section;
        case SectionDangerRole: return e.sectionDanger;
        default: return {};
    }
}

QHash<int, QByteArray> TaskTilesModel::roleNames() const {
    return {{UlidRole, "ulid"},         {TitleRole, "title"},       {DoneRole, "done"},
            {CheckEnabledRole, "checkEnabled"}, {MetaRole, "meta"}, {AlarmingRole, "alarming"},
            {HasReminderRole, "hasReminder"},   {FlagRole, "flag"}, {DirtyRole, "dirty"},
            {AssigneesRole, "assignees"},       {TintRole, "tint"}, {SectionRole, "section"},
            {SectionDangerRole, "sectionDanger"}};
}

void TaskTilesModel::setEntries(std::vector<TaskTileEntry> next) {
    // Rows that stay keep their order: remove and insert around them and tell the views only
    // about the rows that changed, so views keep their delegates (and a field's focus) and
    // their scroll position, and a tick in a long list costs a row, not the list.
    const std::size_t oldSize = _entries.size();
    std::vector<int> nextRowOfOld(oldSize, -1);
    std::vector<int> oldRowOfNext(next.size(), -1);
    bool sameOrder = true;
    {
        std::unordered_map<std::string_view, int> oldRows;
        oldRows.reserve(oldSize);
        for (std::size_t i = 0; i < oldSize; ++i)
            if (!oldRows.emplace(_entries[i].task.ulid, static_cast<int>(i)).second) sameOrder = false;
        int lastKept = -1;
        for (std::size_t j = 0; sameOrder && j < next.size(); ++j) {
            const auto found = oldRows.find(next[j].task.ulid);
            if (found == oldRows.end()) continue;
            // A row that went backwards (or came twice) means a new order.
            if (found->second <= lastKept) sameOrder = false;
            lastKept = found->second;
            nextRowOfOld[static_cast<std::size_t>(found->second)] = static_cast<int>(j);
            oldRowOfNext[j] = found->second;
        }
    }
    const int oldCount = rowCount();
    if (!sameOrder) {
        beginResetModel();
        _entries = std::move(next);
        endResetModel();
        if (rowCount() != oldCount) Q_EMIT countChanged();
        return;
    }
    // Removed rows, in runs from the end so the earlier rows keep their numbers.
    for (int last = static_cast<int>(oldSize) - 1; last >= 0;) {
        if (nextRowOfOld[static_cast<std::size_t>(last)] >= 0) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && nextRowOfOld[static_cast<std::size_t>(first - 1)] < 0) --first;
        beginRemoveRows({}, first, last);
        _entries.erase(_entries.begin() + first, _entries.begin() + last + 1);
        endRemoveRows();
        last = first - 1;
    }
    // The kept rows now stand in the new order; new rows go in between, in runs.
    std::vector<int> changed;
    for (std::size_t j = 0; j < next.size();) {
        if (oldRowOfNext[j] >= 0) {
            TaskTileEntry& kept = _entries[j];
            // The stored row is always taken (a task opened from here shows what is stored);
            // the views hear only of what they draw.
            if (!(kept == next[j])) {
                const bool drawnAlike = taskTileDrawsAlike(kept, next[j]);
                kept = std::move(next[j]);
                if (!drawnAlike) changed.push_back(static_cast<int>(j));
            }
            ++j;
            continue;
        }
        std::size_t end = j;
        while (end < next.size() && oldRowOfNext[end] < 0) ++end;
        beginInsertRows({}, static_cast<int>(j), static_cast<int>(end) - 1);
        _entries.insert(_entries.begin() + static_cast<std::ptrdiff_t>(j), std::make_move_iterator(next.begin() + j),
                        std::make_move_iterator(next.begin() + end));
        endInsertRows();
        j = end;
    }
    for (std::size_t k = 0; k < changed.size();) {
        std::size_t end = k + 1;
        while (end < changed.size() && changed[end] == changed[end - 1] + 1) ++end;
        Q_EMIT dataChanged(index(changed[k]), index(changed[end - 1]));
        k = end;
    }
    // The meta line and its colour read the clock: they are read again on every change.
    if (!_entries.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {MetaRole, AlarmingRole});
    if (rowCount() != oldCount) Q_EMIT countChanged();
}

const TaskTileEntry* TaskTilesModel::find(const std::string& ulid) const {
    const int row = rowOf(ulid);
    return row < 0 ? nullptr : &_entries[static_cast<std::size_t>(row)];
}

int TaskTilesModel::rowOf(const std::string& ulid) const {
    for (std::size_t i = 0; i < _entries.size(); ++i)
        if (_entries[i].task.ulid == ulid) return static_cast<int>(i);
    return -1;
}

void TaskTilesModel::removeAt(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    _entries.erase(_entries.begin() + row);
    endRemoveRows();
    Q_EMIT countChanged();
}

void TaskTilesModel::insertAt(int row, TaskTileEntry entry) {
    row = std::clamp(row, 0, rowCount());
    beginInsertRows({}, row, row);
    _entries.insert(_entries.begin() + row, std::move(entry));
    endInsertRows();
    Q_EMIT countChanged();
}

void TaskTilesModel::replaceAt(int row, TaskTileEntry entry) {
    if (row < 0 || row >= rowCount()) return;
    TaskTileEntry& kept = _entries[static_cast<std::size_t>(row)];
    const bool drawnAlike = taskTileDrawsAlike(kept, entry);
    kept = std::move(entry);
    if (!drawnAlike) Q_EMIT dataChanged(index(row), index(row));
}

}  // namespace notes
