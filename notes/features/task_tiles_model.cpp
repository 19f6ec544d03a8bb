#include "notes/features/task_tiles_model.h"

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
    const bool sameShape = next.size() == _entries.size() &&
                           std::equal(next.begin(), next.end(), _entries.begin(), [](const auto& a, const auto& b) {
                               return a.task.ulid == b.task.ulid && a.section == b.section;
                           });
    if (sameShape) {
        _entries = std::move(next);
        if (!_entries.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    beginResetModel();
    _entries = std::move(next);
    endResetModel();
    Q_EMIT countChanged();
}

const TaskTileEntry* TaskTilesModel::find(const std::string& ulid) const {
    for (const auto& e : _entries)
        if (e.task.ulid == ulid) return &e;
    return nullptr;
}

}  // namespace notes
