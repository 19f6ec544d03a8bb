#pragma once
// The workspace's own tasks page: the rail of task lists with its selection, the pane of the
// selected list (quick add, open and completed tasks) and the edit sheet of one task. Reads
// and writes the notes database through the hub's task repositories; failures become a short
// notice (`notice`) and keep what the user typed.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QDate>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include "hub/src/ui/keyed_rows.h"
#include "kit/qml/kit_request.h"
#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>

#include "hub/src/ui/page_time.h"
#include "notes/data/task_list_repository.h"
#include "notes/data/task_repository.h"
#endif

namespace hub {

class Hub;

struct TaskListEntry {
    std::string key;
    notes::TaskListRow row;
    bool operator==(const TaskListEntry& other) const { return row == other.row; }
};

class TaskListsModel : public KeyedRows<TaskListEntry> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the tasks page")

public:
    enum Role { UlidRole = Qt::UserRole + 1, TitleRole, SharedRole };
    using KeyedRows::KeyedRows;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void show(const std::vector<notes::TaskListRow>& rows);
};

// A task as one row shows it.
struct TaskEntry {
    std::string key;
    notes::TaskRow row;
    bool done = false;
    bool overdue = false;
    QString due;
    bool operator==(const TaskEntry& other) const {
        return row == other.row && done == other.done && overdue == other.overdue && due == other.due;
    }
};

// Whether `task` counts as done on its list: the user's own tick on a per-user list, the
// completion time on any other.
bool taskDone(const notes::TaskRow& task, bool perUserList);
// Due before `now` and not done by the rule above.
bool taskOverdue(const notes::TaskRow& task, bool perUserList, platform::sql::Micros now);

class TaskRowsModel : public KeyedRows<TaskEntry> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the task pane")

public:
    enum Role { UlidRole = Qt::UserRole + 1, TitleRole, DoneRole, DueRole, OverdueRole };
    using KeyedRows::KeyedRows;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void show(std::vector<TaskEntry> rows) { apply(std::move(rows)); }
    const notes::TaskRow* find(const std::string& ulid) const;
};

class TaskPaneModel;

// The edit sheet of one task: its own copy of title, notes and due time while open.
class TaskSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the task pane")
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY changed)
    Q_PROPERTY(bool hasDue READ hasDue NOTIFY changed)
    // "Add a due date" or "Due Dec 14, 2026".
    Q_PROPERTY(QString dueLabel READ dueLabel NOTIFY changed)

public:
    TaskSheetModel(TaskPaneModel& pane, notes::TaskRow task);

    QString title() const { return _title; }
    void setTitle(const QString& title);
    QString notes() const { return _notes; }
    void setNotes(const QString& notes);
    bool hasDue() const { return _due.has_value(); }
    QString dueLabel() const;
    // The local day of the due time, if any.
    std::optional<date::year_month_day> dueDay() const;
    std::optional<platform::sql::Micros> due() const { return _due; }

    // The picker's question: 1 January two years back to 1 January five years on, starting
    // on the due day or today. A picked day sets the due time to 09:00 local that day.
    Q_INVOKABLE kit::DateRequest* askDue();
    Q_INVOKABLE void setDueDay(const QDate& day);
    Q_INVOKABLE void clearDue();
    // Nothing happens for a blank title. `closed` follows a write that worked.
    Q_INVOKABLE void save();
    Q_INVOKABLE void deleteTask();

signals:
    void changed();
    void closed();

private:
    QCoro::Task<> _save();
    QCoro::Task<> _delete();

    QPointer<TaskPaneModel> _pane;
    std::string _ulid;
    QString _title;
    QString _notes;
    std::optional<platform::sql::Micros> _due;
    bool _busy = false;
};

class TasksPageModel;

class TaskPaneModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the tasks page")
    Q_PROPERTY(QString ulid READ ulid CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY listChanged)
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY listChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY listChanged)
    // Check boxes write only where the user may: per-user lists or lists they may edit.
    Q_PROPERTY(bool canTick READ canTick NOTIFY listChanged)
    Q_PROPERTY(hub::TaskRowsModel* openTasks READ openTasks CONSTANT)
    Q_PROPERTY(hub::TaskRowsModel* doneTasks READ doneTasks CONSTANT)
    // "loading", "rows", "empty" or "error".
    Q_PROPERTY(QString state READ state NOTIFY tasksChanged)
    Q_PROPERTY(QString error READ error NOTIFY tasksChanged)
    Q_PROPERTY(int doneCount READ doneCount NOTIFY tasksChanged)
    // "Completed (n)".
    Q_PROPERTY(QString completedLabel READ completedLabel NOTIFY tasksChanged)
    Q_PROPERTY(bool completedShown READ completedShown WRITE setCompletedShown NOTIFY completedShownChanged)
    Q_PROPERTY(hub::TaskSheetModel* sheet READ sheet NOTIFY sheetChanged)

public:
    TaskPaneModel(TasksPageModel& page, notes::TaskListRow list);
    ~TaskPaneModel() override;

    QString ulid() const { return QString::fromStdString(_list.ulid); }
    QString title() const { return QString::fromStdString(_list.title); }
    bool isOwner() const { return _list.isOwner(); }
    bool canEdit() const { return _list.canEdit(); }
    bool canTick() const { return _list.isPerUser() || _list.canEdit(); }
    const notes::TaskListRow& list() const { return _list; }
    void setList(notes::TaskListRow list);

    TaskRowsModel* openTasks() { return &_open; }
    TaskRowsModel* doneTasks() { return &_done; }
    QString state() const;
    QString error() const { return _error; }
    int doneCount() const { return _done.rowCount(); }
    QString completedLabel() const { return QStringLiteral("Completed (%1)").arg(doneCount()); }
    bool completedShown() const { return _completedShown; }
    void setCompletedShown(bool shown);
    TaskSheetModel* sheet() const { return _sheet; }

    // Trims; blanks send nothing. `added` follows a write that worked.
    Q_INVOKABLE void addTask(const QString& text);
    Q_INVOKABLE void setDone(const QString& ulid, bool done);
    Q_INVOKABLE void rename(const QString& text);
    Q_INVOKABLE void deleteList();
    Q_INVOKABLE void retry();
    // The sheet of a task of this list (none on a read-only list).
    Q_INVOKABLE hub::TaskSheetModel* openSheet(const QString& ulid);
    Q_INVOKABLE void closeSheet();
    // Delete pressed on a row: asks first, over the window of `context`, since a stray key
    // must not delete. Lists the user may not edit are left alone.
    Q_INVOKABLE void askDelete(const QString& ulid, QQuickItem* context);

    Hub* hub() const;
    void reportFailure(std::exception_ptr error);

signals:
    void listChanged();
    void tasksChanged();
    void completedShownChanged();
    void sheetChanged();
    void added();

private:
    void _watch();
    void _show();
    QCoro::Task<> _add(std::string title);
    QCoro::Task<> _run(std::function<QCoro::Task<>(Hub&)> action);
    QCoro::Task<> _askDelete(std::string ulid, QString title, QPointer<QQuickItem> context);

    QPointer<TasksPageModel> _page;
    notes::TaskListRow _list;
    std::vector<notes::TaskRow> _rows;
    TaskRowsModel _open;
    TaskRowsModel _done;
    platform::sql::Watch<std::vector<notes::TaskRow>> _watchRows;
    bool _answered = false;
    QString _error;
    bool _completedShown = false;
    TaskSheetModel* _sheet = nullptr;
    bool _adding = false;
};

class TasksPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(hub::Hub* hub READ hub WRITE setHub NOTIFY hubChanged)
    Q_PROPERTY(hub::TaskListsModel* lists READ lists CONSTANT)
    // The shown list: the one picked last while it exists, else the first.
    Q_PROPERTY(QString selected READ selected NOTIFY paneChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY paneChanged)
    Q_PROPERTY(hub::TaskPaneModel* pane READ pane NOTIFY paneChanged)
    // "loading", "rows", "empty" or "error".
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY sessionChanged)
    Q_PROPERTY(bool canWrite READ canWrite NOTIFY sessionChanged)

public:
    explicit TasksPageModel(QObject* parent = nullptr);
    ~TasksPageModel() override;

    Hub* hub() const { return _hub; }
    void setHub(Hub* hub);
    TaskListsModel* lists() { return &_lists; }
    QString selected() const;
    int selectedIndex() const;
    TaskPaneModel* pane() const { return _pane; }
    QString state() const;
    QString error() const { return _error; }
    bool needsSignIn() const;
    bool canWrite() const;

    Q_INVOKABLE void select(const QString& ulid);
    // The list at `index` of the rail, as the keyboard moves there; nothing when out of range.
    Q_INVOKABLE void selectIndex(int index);
    // The answer of the new-list dialog: a blank one does nothing.
    Q_INVOKABLE void createList(const QString& text);
    Q_INVOKABLE void retry();

    void reportFailure(std::exception_ptr error);

signals:
    void hubChanged();
    void paneChanged();
    void stateChanged();
    void sessionChanged();
    void notice(const QString& text);

private:
    void _watch();
    void _follow();
    QCoro::Task<> _create(std::string title);

    QPointer<Hub> _hub;
    TaskListsModel _lists;
    QString _remembered;
    TaskPaneModel* _pane = nullptr;
    platform::sql::Watch<std::vector<notes::TaskListRow>> _watchLists;
    bool _answered = false;
    QString _error;
};

}  // namespace hub
