#pragma once
// One task list: its title in its tint, the share header, the open tasks with the
// quick-add line, the completed ones behind "Hide"/"Show", ticks by the list's mode, the
// more menu by permission, sharing and moving the list to the trash.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtGui/QColor>

#include "notes/features/task_sheets.h"
#include "notes/features/task_tiles_model.h"

namespace notes {

class Router;
class Scope;

class TaskListScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QColor tint READ tint NOTIFY changed)
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY changed)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    Q_PROPERTY(bool perUser READ perUser NOTIFY changed)
    Q_PROPERTY(bool headerShown READ headerShown NOTIFY changed)
    Q_PROPERTY(QStringList headerFaces READ headerFaces NOTIFY changed)
    Q_PROPERTY(QString headerText READ headerText NOTIFY changed)
    Q_PROPERTY(QString emptyHint READ emptyHint NOTIFY changed)
    Q_PROPERTY(bool showCompleted READ showCompleted NOTIFY changed)
    Q_PROPERTY(QString completedTitle READ completedTitle NOTIFY changed)
    Q_PROPERTY(QString completedAction READ completedAction NOTIFY changed)
    Q_PROPERTY(QVariantList moreItems READ moreItems NOTIFY changed)
    Q_PROPERTY(notes::TaskTilesModel* openTasks READ openTasks CONSTANT)
    Q_PROPERTY(notes::TaskTilesModel* doneTasks READ doneTasks CONSTANT)

public:
    struct Options {
        std::string ulid;
        bool inPane = false;
        std::function<void()> onClose;
        ConfirmAction confirm;
        OpenTaskForm openTaskForm;
        OpenListSheet openListSheet;
        OpenListShare openListShare;
        TaskTilesModel::Clock clock;
        // Shows a write that failed (the pane's error notice).
        std::function<void(QString)> showError;
    };

    TaskListScreenModel(Scope& scope, Router* router, Options options, QObject* parent = nullptr);
    ~TaskListScreenModel() override;

    bool found() const { return _list.has_value(); }
    bool canGoBack() const { return !_options.inPane; }
    QString title() const;
    QColor tint() const;
    bool isOwner() const { return _list && _list->isOwner(); }
    bool canEdit() const { return _list && _list->canEdit(); }
    bool perUser() const { return _list && _list->isPerUser(); }
    bool headerShown() const;
    QStringList headerFaces() const;
    QString headerText() const;
    QString emptyHint() const;
    bool showCompleted() const { return _showCompleted; }
    QString completedTitle() const;
    QString completedAction() const;
    QVariantList moreItems() const;
    TaskTilesModel* openTasks() { return &_open; }
    TaskTilesModel* doneTasks() { return &_done; }
    const std::optional<TaskListRow>& list() const { return _list; }

    // The quick-add line's Enter: adds a task and answers true (the field keeps its focus),
    // or answers false for a blank text (the field lets go of the focus).
    Q_INVOKABLE bool quickAdd(const QString& text);
    QCoro::Task<> quickAddNow(std::string title);
    // A tick shows at once, then is written; the stored rows decide once they are read
    // again after the write, and a write that fails puts the row back as stored.
    Q_INVOKABLE void toggle(const QString& taskUlid, bool done);
    Q_INVOKABLE void openTask(const QString& taskUlid);
    // "Add with details": the form with the field's text; `clearQuickAdd` once it closes.
    Q_INVOKABLE void addWithDetails(const QString& text);
    Q_INVOKABLE void toggleCompleted();
    // The more menu's answer: "edit", "toggle-done" or "delete".
    Q_INVOKABLE void runMore(const QString& key);
    QCoro::Task<> deleteList();
    Q_INVOKABLE void share();
    Q_INVOKABLE void back();
    // True once, for the page of a list just made in the list sheet: the quick-add line
    // takes the caret.
    Q_INVOKABLE bool takeStartTyping();

signals:
    void changed();
    void clearQuickAdd();

private:
    // A tick shown before the stored rows have it.
    struct ShownTick {
        bool done = false;
        std::string name;
        std::string userUlid;
        DateTime at;
        std::uint64_t generation = 0;
        bool written = false;  // the next read of the stored rows has it
    };

    void _readList();
    void _readTasks();
    void _showTick(const std::string& taskUlid, const ShownTick& tick);
    int _storedRowIn(const TaskTilesModel& section, const std::string& taskUlid) const;
    QCoro::Task<> _writeTick(std::string taskUlid, bool done, std::string name, std::string me, bool perUser,
                             std::uint64_t generation);
    void _tickWritten(const std::string& taskUlid, std::uint64_t generation, bool stored);
    std::pair<std::string, std::string> _me() const;

    Scope* _scope;
    Router* _router;
    Options _options;
    std::optional<TaskListRow> _list;
    bool _showCompleted = true;
    int _doneCount = 0;
    int _taskCount = 0;
    TaskTilesModel _open;
    TaskTilesModel _done;
    std::unordered_map<std::string, ShownTick> _shownTicks;
    std::uint64_t _tickGeneration = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace notes
