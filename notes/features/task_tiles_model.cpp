#include "notes/features/task_tiles_model.h"

#include <unordered_set>

#include <QtGui/QColor>

#include "notes/domain/assignee.h"
#include "notes/features/task_texts.h"

namespace notes {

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
    // Rows that stay keep their order: remove and insert around them, so views keep their
    // delegates (and a field's focus) and their scroll position.
    std::unordered_set<std::string> before, after;
    for (const auto& e : _entries) before.insert(e.task.ulid);
    for (const auto& e : next) after.insert(e.task.ulid);
    std::vector<std::string> keptBefore, keptAfter;
    for (const auto& e : _entries)
        if (after.count(e.task.ulid)) keptBefore.push_back(e.task.ulid);
    for (const auto& e : next)
        if (before.count(e.task.ulid)) keptAfter.push_back(e.task.ulid);
    const int oldCount = rowCount();
    if (keptBefore != keptAfter || before.size() != _entries.size() || after.size() != next.size()) {
        beginResetModel();
        _entries = std::move(next);
        endResetModel();
    } else {
        for (int i = rowCount() - 1; i >= 0; --i) {
            if (after.count(_entries[static_cast<std::size_t>(i)].task.ulid)) continue;
            beginRemoveRows({}, i, i);
            _entries.erase(_entries.begin() + i);
            endRemoveRows();
        }
        for (std::size_t j = 0; j < next.size(); ++j) {
            if (before.count(next[j].task.ulid)) continue;
            const int row = static_cast<int>(j);
            beginInsertRows({}, row, row);
            _entries.insert(_entries.begin() + row, next[j]);
            endInsertRows();
        }
        _entries = std::move(next);
        if (!_entries.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    }
    if (rowCount() != oldCount) Q_EMIT countChanged();
}

const TaskTileEntry* TaskTilesModel::find(const std::string& ulid) const {
    for (const auto& e : _entries)
        if (e.task.ulid == ulid) return &e;
    return nullptr;
}

}  // namespace notes
