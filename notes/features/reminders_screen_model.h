#pragma once
// The Reminders tab: every pending task with a reminder, "Overdue" first, then one group
// per day titled "Today", "Tomorrow" or the day; the reminders-off row when the user
// switched reminders off.

#include <memory>
#include <string>

#include <QtCore/QObject>
#include <QtCore/QString>

#include "notes/features/task_sheets.h"
#include "notes/features/task_tiles_model.h"

namespace notes {

class Router;
class Scope;

class RemindersScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool remindersOff READ remindersOff NOTIFY changed)
    Q_PROPERTY(bool remindersUnavailable READ remindersUnavailable NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(notes::TaskTilesModel* tiles READ tiles CONSTANT)

public:
    RemindersScreenModel(Scope& scope, Router* router, OpenTaskForm openTaskForm, TaskTilesModel::Clock clock = {},
                         QObject* parent = nullptr);
    ~RemindersScreenModel() override;

    bool loading() const;
    QString errorText() const;
    // Not shown while the tasks fail to load.
    bool remindersOff() const;
    // Reminders are on but this device could not set up their notifications.
    bool remindersUnavailable() const;
    bool empty() const;
    TaskTilesModel* tiles() { return &_tiles; }

    Q_INVOKABLE void toggle(const QString& taskUlid, bool done);
    Q_INVOKABLE void openTask(const QString& taskUlid);
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void refresh();
    // Splits again at the present moment.
    Q_INVOKABLE void rebuild();

signals:
    void changed();

private:
    Scope* _scope;
    Router* _router;
    OpenTaskForm _openTaskForm;
    TaskTilesModel::Clock _clock;
    TaskTilesModel _tiles;
};

}  // namespace notes
