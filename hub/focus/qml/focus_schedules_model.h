#pragma once
// The Schedules page: one row per schedule (name, the line of days, times, lists and
// strict, its switch and lock) kept row by row; and the side-sheet editor of one schedule,
// its form, the check before saving and the schedule it sends.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtQml/QQmlComponent>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include "hub/focus/focus_models.h"
#include "hub/src/ui/keyed_rows.h"
#include "kit/qml/kit_request.h"

namespace hub {
class Hub;
}
Q_MOC_INCLUDE("hub/src/hub/qml/hub.h")

namespace focus {

class FocusController;

// The end is not after the start: the times compare as their "HH:mm" texts.
bool endsNextDay(const std::string& start, const std::string& end);
// "Weekdays · 22:00–06:00 (next day) · Social, News · Strict"; empty parts are left out.
QString scheduleLine(const FocusSchedule& schedule, const std::vector<FocusList>& lists);

inline const QString kLockedScheduleText = QStringLiteral("Its strict session is running. You can change it when it ends.");

// The editor's form while its sheet is open.
class ScheduleEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the schedules page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    // "Mon" to "Sun"; chip i stands for weekday i + 1.
    Q_PROPERTY(QStringList dayNames READ dayNames CONSTANT)
    Q_PROPERTY(QVariantList selectedDays READ selectedDays NOTIFY changed)
    Q_PROPERTY(QString startTime READ startTime NOTIFY changed)
    Q_PROPERTY(QString endTime READ endTime NOTIFY changed)
    Q_PROPERTY(QString zoneLine READ zoneLine NOTIFY changed)
    // One map per list of the controller: "id" and "name"; replaced only when they change,
    // so the chips (and the focused one) outlive a change of selection.
    Q_PROPERTY(QVariantList lists READ lists NOTIFY listsChanged)
    Q_PROPERTY(QStringList selectedListIds READ selectedListIds NOTIFY changed)
    Q_PROPERTY(bool strict READ strict WRITE setStrict NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // A save or delete is under way: a second press sends nothing.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    // `schedule` is the one being changed, none for a new one in `zone`.
    ScheduleEditorModel(hub::Hub* hub, std::optional<FocusSchedule> schedule, std::string zone,
                        QObject* parent = nullptr);

    QString title() const;
    bool isNew() const { return !_existing; }
    QString name() const { return _name; }
    void setName(const QString& name);
    QStringList dayNames() const;
    QVariantList selectedDays() const;
    QString startTime() const { return QString::fromStdString(_start); }
    QString endTime() const { return QString::fromStdString(_end); }
    QString zoneLine() const;
    QVariantList lists() const { return _lists; }
    QStringList selectedListIds() const;
    bool strict() const { return _strict; }
    void setStrict(bool strict);
    QString error() const { return _error; }
    bool busy() const { return _busy; }

    // A trimmed name, a weekday and a list.
    bool valid() const;
    // What Save sends.
    FocusSchedule schedule() const;

    Q_INVOKABLE void toggleDay(int day);
    Q_INVOKABLE void toggleList(const QString& id);
    // Questions for the time picker, opened at the current value; an answer replaces it.
    Q_INVOKABLE kit::TimeRequest* askStart();
    Q_INVOKABLE kit::TimeRequest* askEnd();
    Q_INVOKABLE void setStartTime(const QString& time);
    Q_INVOKABLE void setEndTime(const QString& time);
    Q_INVOKABLE void save();
    Q_INVOKABLE void remove();

signals:
    void changed();
    void listsChanged();
    // Saved or deleted: the sheet closes.
    void closed();

private:
    kit::TimeRequest* _ask(bool start);
    void _updateLists();
    void _answer(QCoro::Task<std::optional<std::string>> work);
    // After an edit: an error the edit may have mended goes.
    void _edited();

    QPointer<hub::Hub> _hub;
    std::optional<FocusSchedule> _existing;
    QString _name;
    std::set<int> _days;
    std::string _start;
    std::string _end;
    std::set<std::string> _listIds;
    bool _strict = false;
    std::string _zone;
    QString _error;
    // The error is the form's own check, which holds until the form is valid.
    bool _formError = false;
    bool _busy = false;
    QVariantList _lists;
};

struct FocusScheduleRow {
    std::string key;  // the schedule's id
    QString name;
    QString line;
    bool enabled = false;
    bool locked = false;
    bool operator==(const FocusScheduleRow&) const = default;
};

class FocusSchedulesModel : public hub::KeyedRows<FocusScheduleRow> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(hub::Hub* hub READ hub WRITE setHub NOTIFY hubChanged)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The form of the open editor sheet; null while none is open.
    Q_PROPERTY(focus::ScheduleEditorModel* editor READ editor NOTIFY editorChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, LineRole, EnabledRole, LockedRole, SwitchableRole };
    using ZoneSource = std::function<std::string()>;

    explicit FocusSchedulesModel(QObject* parent = nullptr);

    hub::Hub* hub() const;
    void setHub(hub::Hub* hub);
    // Where a new schedule's time zone comes from; the PC's zone unless set.
    void setZoneSource(ZoneSource source) { _zone = std::move(source); }

    bool canCreate() const;
    QString emptyText() const;
    int count() const { return rowCount(); }
    ScheduleEditorModel* editor() const { return _editor.data(); }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Opens the editor sheet made from `body` over `context`: for a new schedule when `id`
    // is empty, else for that one.
    Q_INVOKABLE void edit(QQuickItem* context, const QString& id, QQmlComponent* body);
    // A tap on a row: the notice when its strict session runs, else the editor.
    Q_INVOKABLE void open(QQuickItem* context, const QString& id, QQmlComponent* body);
    Q_INVOKABLE void toggle(QQuickItem* context, const QString& id, bool enabled);

signals:
    void hubChanged();
    void changed();
    void editorChanged();

private:
    FocusController* _controller() const;
    void _update();
    bool _locked(const std::string& id) const;

    QPointer<hub::Hub> _hub;
    ZoneSource _zone;
    QPointer<ScheduleEditorModel> _editor;
};

}  // namespace focus
