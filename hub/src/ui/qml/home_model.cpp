/*
 * Turns the hub's session, theme, focus and sync state and two live counts into what Home shows.
 * setHub connects the signals and starts the counts; whatever arrives later is stored or read
 * afresh, and _refreshApps builds the whole tile list from it again. The greeting and the sync
 * line are not kept: they are worked out at each read, and the signals only tell QML to read
 * again. The counts, their failure marks and the currency belong to one hub, so setHub clears them
 * together before it takes the next.
 */
#include "hub/src/ui/qml/home_model.h"

#include <exception>

#include <QtCore/QDateTime>
#include <QtCore/QDebug>

#include "hub/src/hub/qml/hub.h"
#include "hub/src/ui/home_texts.h"
#include "hub/src/ui/time_of_day.h"
#include "platform/sql/open_check.h"
#include "radar/embed/radar_embed_controller.h"

namespace hub {

namespace {

// Logs why a figure could not be counted; answers, for a database this build cannot use,
// whether it was made by a newer version.
std::optional<bool> logGlanceError(const char* what, std::exception_ptr error) {
    // An exception_ptr shows its type only when rethrown. The answer has three cases: true for a
    // database made by a newer version, false for one unusable for another reason, and nothing for
    // other failures, after which the callers leave the tile as it was.
    try {
        std::rethrow_exception(error);
    } catch (const platform::sql::UnusableDatabase& e) {
        // The database itself logged which file and why.
        return e.reason() == platform::sql::UnusableDatabase::Reason::newerVersion;
    } catch (const std::exception& e) {
        qWarning("%s could not be counted: %s", what, e.what());
    } catch (...) {
        qWarning("%s could not be counted", what);
    }
    return std::nullopt;
}

// Qt gives the time in the system's zone: 22:30 UTC in a zone two hours ahead is 00:30, so the
// answer is 0.
int localHour(std::chrono::system_clock::time_point at) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms).time().hour();
}

}  // namespace

HomeModel::HomeModel(QObject* parent) : HomeModel(nullptr, {}, parent) {}

// An empty clock falls back to the system's. The members are in place before setHub fills the tile
// list; with a null hub it returns at once and the list stays as constructed.
HomeModel::HomeModel(Hub* hub, Clock clock, QObject* parent)
    : QObject(parent),
      _clock(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })),
      _uses24HourClock(systemUses24HourClock),
      _apps(this) {
    setHub(hub);
}

HomeModel::~HomeModel() = default;

// An empty function brings the system's choice back.
void HomeModel::setClockFormat(ClockFormat uses24HourClock) {
    _uses24HourClock = uses24HourClock ? std::move(uses24HourClock) : ClockFormat(systemUses24HourClock);
    _refreshApps();
}

void HomeModel::setRadar(QObject* radar) {
    if (_radar == radar) return;
    if (_radar) disconnect(_radar, nullptr, this, nullptr);
    _radar = radar;
    // An object of another type is still kept as the property's value, but it gives no count and
    // no updates.
    if (auto* controller = qobject_cast<radar::RadarEmbedController*>(radar)) {
        connect(controller, &radar::RadarEmbedController::criticalCountChanged, this, &HomeModel::_refreshApps);
    }
    _refreshApps();
    emit radarChanged();
}

void HomeModel::setHub(Hub* hub) {
    if (_hub == hub) return;
    // Theme, focus and sync send their own signals, so each is disconnected by itself; one left
    // connected would let the former hub go on driving this Home.
    if (_hub) {
        disconnect(_hub, nullptr, this, nullptr);
        disconnect(&_hub->theme(), nullptr, this, nullptr);
        disconnect(&_hub->focus(), nullptr, this, nullptr);
        disconnect(&_hub->sync(), nullptr, this, nullptr);
    }
    // Both watches were started from the old Glance, so they stop before it is reset.
    _tasksWatch.stop();
    _spentWatch.stop();
    _glance.reset();
    _tasksDue.reset();
    _spentToday.reset();
    _notesUnusable.reset();
    _budgetUnusable.reset();
    _currency.clear();
    _hub = hub;
    if (_hub) {
        connect(_hub, &Hub::changed, this, &HomeModel::_hubChanged);
        connect(&_hub->theme(), &HubTheme::changed, this, &HomeModel::_refreshApps);
        connect(&_hub->focus(), &focus::FocusController::changed, this, &HomeModel::_refreshApps);
        connect(&_hub->sync(), &SyncCoordinator::changed, this, &HomeModel::syncChanged);
        _glance = std::make_unique<Glance>(_hub->data(), _clock);
        QPointer<HomeModel> self(this);
        _tasksWatch = _glance->tasksDue(
            [self](const std::int64_t& count) {
                if (!self) return;
                self->_tasksDue = count;
                self->_refreshApps();
            },
            [self](std::exception_ptr error) {
                // A plain failure is only logged and the line keeps its last figure; an unusable
                // database replaces the figure with its own line.
                const auto unusable = logGlanceError("Tasks due", error);
                if (!self || !unusable) return;
                self->_notesUnusable = unusable;
                self->_refreshApps();
            });
    }
    emit hubChanged();
    // Called directly, because setting a hub does not itself send Hub::changed. It starts the
    // spending count or, for a null hub, empties the tile list.
    _hubChanged();
}

QString HomeModel::greeting() const {
    const auto user = _hub ? _hub->session().user() : std::nullopt;
    return QString::fromStdString(hub::greeting(localHour(_clock()), user));
}

namespace {
// Text and colour both come from this one line, so the dot agrees with the words. Without a hub
// both are those of a default SyncLine.
SyncLine currentSyncLine(Hub* hub) {
    if (!hub) return {};
    const SyncCoordinator& sync = hub->sync();
    return syncLine(sync.state(HubApp::notes).status, sync.state(HubApp::budget).status, sync.isSyncing(),
                    sync.pending(), sync.unavailableApps());
}
}  // namespace

QString HomeModel::syncText() const { return QString::fromStdString(currentSyncLine(_hub).text); }

QString HomeModel::syncColour() const { return QString::fromStdString(currentSyncLine(_hub).colour); }

void HomeModel::_hubChanged() {
    // The currency is settled first, since the budget line built next is written with it.
    _watchSpending();
    _refreshApps();
    emit changed();
    emit syncChanged();
}

void HomeModel::_watchSpending() {
    if (!_hub || !_glance) return;
    const std::string currency =
        workspaceCurrency(_hub->settings().getString(Hub::kCurrencyKey), _hub->session().user());
    // Hub::changed also comes for other reasons, so a running count in the same currency is left
    // alone. On a new currency the sum is cleared before the count restarts: a stored 1250 would
    // otherwise appear for a moment as 1250 of the new currency.
    if (currency == _currency && _spentWatch.active()) return;
    _currency = currency;
    _spentToday.reset();
    QPointer<HomeModel> self(this);
    _spentWatch = _glance->spentToday(
        currency,
        [self](const std::int64_t& sum) {
            if (!self) return;
            self->_spentToday = sum;
            self->_refreshApps();
        },
        [self](std::exception_ptr error) {
            const auto unusable = logGlanceError("Money spent today", error);
            if (!self || !unusable) return;
            self->_budgetUnusable = unusable;
            self->_refreshApps();
        });
}

void HomeModel::_refreshApps() {
    std::vector<WorkspaceAppList::Entry> entries;
    if (_hub) {
        const SessionManager& session = _hub->session();
        const HubPalette& palette = _hub->theme().data().palette;
        for (WorkspaceApp app : visibleApps(session)) {
            std::string glance;
            switch (app) {
                case WorkspaceApp::notes:
                    // The mark of an unusable database wins over a count and holds until the hub
                    // is replaced; the budget line follows the same rule.
                    glance = _notesUnusable ? unavailableLine(*_notesUnusable) : tasksDueLine(_tasksDue);
                    break;
                case WorkspaceApp::budget:
                    glance = _budgetUnusable ? unavailableLine(*_budgetUnusable) : spentTodayLine(_spentToday, _currency);
                    break;
                case WorkspaceApp::focus:
                    glance = focusLine(_hub->focus().status(), _uses24HourClock());
                    break;
                case WorkspaceApp::radar: {
                    // Stays empty both without an embed controller and while the controller has no
                    // count; a count of 0 is passed on as 0.
                    std::optional<std::int64_t> count;
                    if (auto* controller = qobject_cast<radar::RadarEmbedController*>(_radar.data())) {
                        if (auto critical = controller->criticalCount()) count = *critical;
                    }
                    glance = criticalLine(count);
                    break;
                }
            }
            const Color c = tint(app, palette);
            entries.push_back({app, session.state(hubApp(app)) == AppAuthState::needsSignIn,
                               QString::fromStdString(glance), QColor(c.red, c.green, c.blue, c.alpha)});
        }
    }
    _apps.setEntries(std::move(entries));
}

}  // namespace hub
