#pragma once
// The task form sheet: a new task with details, or an existing task to view, edit or
// delete. The form keeps its own copies of the task's values from the moment it opens.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include "notes/features/task_sheets.h"
#include "platform/sql/date_time.h"

namespace notes {

class Scope;

class TaskFormModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(bool canEdit READ canEdit CONSTANT)
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)
    Q_PROPERTY(QString saveLabel READ saveLabel CONSTANT)
    Q_PROPERTY(QString initialTitle READ initialTitle CONSTANT)
    Q_PROPERTY(QString initialNotes READ initialNotes CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString dueText READ dueText NOTIFY changed)
    Q_PROPERTY(QString reminderText READ reminderText NOTIFY changed)
    Q_PROPERTY(bool hasDue READ hasDue NOTIFY changed)
    Q_PROPERTY(bool hasReminder READ hasReminder NOTIFY changed)
    Q_PROPERTY(int leadIndex READ leadIndex NOTIFY changed)
    Q_PROPERTY(QStringList leadLabels READ leadLabels CONSTANT)
    Q_PROPERTY(int priority READ priority NOTIFY changed)
    Q_PROPERTY(QStringList priorityLabels READ priorityLabels CONSTANT)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    Q_PROPERTY(bool canDelete READ canDelete CONSTANT)
    Q_PROPERTY(bool open READ isOpen NOTIFY closed)

public:
    using Clock = std::function<platform::sql::Micros()>;

    TaskFormModel(Scope& scope, TaskFormRequest request, Clock clock = {}, QObject* parent = nullptr);
    ~TaskFormModel() override;

    bool isNew() const { return !_request.existing; }
    bool canEdit() const { return _request.canEdit; }
    QString heading() const;
    QString cancelLabel() const;
    QString saveLabel() const;
    QString initialTitle() const;
    QString initialNotes() const;
    QString error() const { return _error; }
    QString dueText() const;
    QString reminderText() const;
    bool hasDue() const { return _due.has_value(); }
    bool hasReminder() const { return _reminder.has_value(); }
    int leadIndex() const;
    QStringList leadLabels() const;
    int priority() const { return static_cast<int>(_priority); }
    QStringList priorityLabels() const;
    QString footer() const;
    bool canDelete() const { return _request.existing && _request.canEdit; }
    bool isOpen() const { return _open; }

    const std::optional<platform::sql::Micros>& due() const { return _due; }
    const std::optional<platform::sql::Micros>& reminder() const { return _reminder; }
    std::int64_t lead() const { return _lead; }

    Q_INVOKABLE void setTitle(const QString& text) { _title = text; }
    Q_INVOKABLE void setNotes(const QString& text) { _notes = text; }
    Q_INVOKABLE void setLeadIndex(int index);
    Q_INVOKABLE void setPriority(int priority);
    Q_INVOKABLE void clearDue();
    Q_INVOKABLE void clearReminder();

    // Where the pickers open for "due" or "reminder": year, month (1-12), day, hour,
    // minute, and the selectable range firstYear (1 January) to lastYear (1 January only).
    // A start outside the range opens on its nearest end.
    Q_INVOKABLE QVariantMap pickerStart(const QString& which) const;
    // The due day picked: that day at 09:00.
    Q_INVOKABLE void pickDue(int year, int month, int day);
    // The reminder picked: the day at the time; without a time (time picker cancelled)
    // at the starting value's hour and minute.
    Q_INVOKABLE void pickReminder(int year, int month, int day, int hour, int minute);
    Q_INVOKABLE void pickReminderDay(int year, int month, int day);

    // Saves and closes, or sets "What needs doing?" and stays open.
    Q_INVOKABLE void save();
    QCoro::Task<> saveNow();
    // "Delete task": no confirmation.
    Q_INVOKABLE void remove();
    QCoro::Task<> removeNow();
    // Cancel, Close, Escape or a tap outside: closes without saving.
    Q_INVOKABLE void dismiss() { _close(); }

signals:
    void changed();
    void closed();

private:
    void _close();
    platform::sql::Micros _now() const;

    Scope* _scope;
    TaskFormRequest _request;
    Clock _clock;
    bool _open = true;
    QString _title;
    QString _notes;
    std::optional<platform::sql::Micros> _due;
    std::optional<platform::sql::Micros> _reminder;
    std::int64_t _lead = 0;
    std::int64_t _priority = 0;
    QString _error;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace notes
