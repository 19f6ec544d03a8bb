#pragma once
// Task rows as the task tiles show them (the list page's sections and the reminders tab):
// tick, title, meta line and its colour, flag, upload mark, assignees and tint.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QString>

#include "notes/core/notes_theme.h"
#include "notes/data/tables.h"
#include "platform/sql/date_time.h"

namespace notes {

struct TaskTileEntry {
    TaskRow task;
    bool perUser = false;
    bool canEdit = false;
    std::optional<std::string> subtitle;
    std::optional<Argb> tint;  // none: the theme's primary colour
    QString section;           // the reminders' group title
    bool sectionDanger = false;

    bool operator==(const TaskTileEntry&) const = default;
};

class TaskTilesModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        UlidRole = Qt::UserRole + 1,
        TitleRole,
        DoneRole,
        CheckEnabledRole,
        MetaRole,
        AlarmingRole,
        HasReminderRole,
        FlagRole,
        DirtyRole,
        AssigneesRole,
        TintRole,
        SectionRole,
        SectionDangerRole,
    };
    using Clock = std::function<platform::sql::Micros()>;

    explicit TaskTilesModel(Clock clock, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    // Same rows in the same order update in place: rows that left are removed, new ones
    // inserted, and only rows whose entry changed are announced as changed, so the views
    // keep their delegates. A new order of the kept rows is a reset.
    void setEntries(std::vector<TaskTileEntry> entries);
    const std::vector<TaskTileEntry>& entries() const { return _entries; }
    const TaskTileEntry* find(const std::string& ulid) const;
    // The row of `ulid`, or -1.
    int rowOf(const std::string& ulid) const;

    // One row at a time, for a change shown before the stored rows arrive: each is told to
    // the views as that one step.
    void removeAt(int row);
    void insertAt(int row, TaskTileEntry entry);
    void replaceAt(int row, TaskTileEntry entry);

signals:
    void countChanged();

private:
    Clock _clock;
    std::vector<TaskTileEntry> _entries;
};

}  // namespace notes
