#pragma once
// Home: the greeting for the current hour and one tile per visible app, each with its
// needs-sign-in badge and its glance line. The notes and budget lines follow live counts of
// the workspace's own databases; the day they cover is fixed when Home is made. The Focus
// line follows the hub's focus controller.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include "hub/src/ui/qml/workspace_app_list.h"
#ifndef Q_MOC_RUN
#include "hub/src/data/glance.h"
#endif

namespace hub {

class Hub;

class HomeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(hub::Hub* hub READ hub WRITE setHub NOTIFY hubChanged)
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed)
    Q_PROPERTY(hub::WorkspaceAppList* apps READ apps CONSTANT)
    // The radar embed controller whose critical count Radar's line shows; none: the tagline.
    Q_PROPERTY(QObject* radar READ radar WRITE setRadar NOTIFY radarChanged)
    // The sync line over notes and budget, and the palette role of its dot.
    Q_PROPERTY(QString syncText READ syncText NOTIFY syncChanged)
    Q_PROPERTY(QString syncColour READ syncColour NOTIFY syncChanged)

public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // Whether times of day go on the 24-hour clock; asked at every update of the lines.
    using ClockFormat = std::function<bool()>;

    explicit HomeModel(QObject* parent = nullptr);
    // `clock` gives the local hour of the greeting and the day of the glance lines.
    HomeModel(Hub* hub, Clock clock, QObject* parent = nullptr);
    ~HomeModel() override;

    Hub* hub() const { return _hub; }
    void setHub(Hub* hub);
    // The system's choice unless set.
    void setClockFormat(ClockFormat uses24HourClock);

    // Worked out at every read, from the clock's local hour.
    QString greeting() const;
    WorkspaceAppList* apps() { return &_apps; }
    QObject* radar() const { return _radar; }
    void setRadar(QObject* radar);
    QString syncText() const;
    QString syncColour() const;
    // The currency of the budget line.
    const std::string& currency() const { return _currency; }

signals:
    void hubChanged();
    void changed();
    void radarChanged();
    void syncChanged();

private:
    void _hubChanged();
    void _watchSpending();
    void _refreshApps();

    Clock _clock;
    ClockFormat _uses24HourClock;
    QPointer<Hub> _hub;
    QPointer<QObject> _radar;
    WorkspaceAppList _apps;
    std::unique_ptr<Glance> _glance;
    platform::sql::Watch<std::int64_t> _tasksWatch;
    platform::sql::Watch<std::int64_t> _spentWatch;
    std::optional<std::int64_t> _tasksDue;
    std::optional<std::int64_t> _spentToday;
    // Set when the app's database cannot be used (true: made by a newer version).
    std::optional<bool> _notesUnusable;
    std::optional<bool> _budgetUnusable;
    std::string _currency;
};

}  // namespace hub
