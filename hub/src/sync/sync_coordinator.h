#pragma once
// How the notes and budget data stand with their servers, for the workspace pages, and
// the sync of each app while its embedded controller is not there to run it: a timer,
// the apps' counts of unsynchronised rows and sync-now requests start the runs. An app
// whose controller is attached (delegated) is mirrored instead, and sync-now requests go
// to it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>

#include "platform/async/shared.h"
#include "platform/async/tick_backoff.h"
#include "platform/sql/date_time.h"
#include "platform/sql/watch.h"
#endif

#include "hub/src/auth/hub_app.h"
#include "hub/src/config/hub_config.h"
#include "kit/sync/sync_wording.h"

namespace notes {
class ApiClient;
class SyncService;
}  // namespace notes
namespace budget {
class ApiClient;
class SyncService;
}  // namespace budget

namespace hub {

class HubData;
class KvStore;
class SessionManager;

// `unavailable`: the app's database cannot be read, so neither its last sync nor what
// waits in it can be told.
enum class SyncStatus { idle, syncing, offline, error, needsSignIn, unavailable };

struct AppSyncState {
    SyncStatus status = SyncStatus::idle;
    std::optional<platform::sql::DateTime> lastSyncedAt;
    std::int64_t pending = 0;
    std::vector<std::string> rejected;
    std::optional<std::string> message;
    // Rows the server holds that the app cannot show, as its last pass counted them.
    std::int64_t unshown = 0;

    // Values not given stay; `clearMessage` drops the message and wins over a given one.
    AppSyncState copyWith(std::optional<SyncStatus> status = std::nullopt,
                          std::optional<platform::sql::DateTime> lastSyncedAt = std::nullopt,
                          std::optional<std::int64_t> pending = std::nullopt,
                          std::optional<std::vector<std::string>> rejected = std::nullopt,
                          std::optional<std::string> message = std::nullopt, bool clearMessage = false) const;
    bool operator==(const AppSyncState&) const = default;
};

// An embedded app's own sync, as the coordinator sees it.
class EmbeddedSync {
public:
    virtual ~EmbeddedSync() = default;
    // Calls `listener` on every change of the app's own sync state until the connection
    // is dropped or `context` goes.
    virtual QMetaObject::Connection listen(QObject* context, std::function<void()> listener) = 0;
    virtual AppSyncState current() const = 0;
    // Completes when the app's run ends.
    virtual QCoro::Task<> syncNow() = 0;
};

// An app's status by its position in the app's own list: idle, syncing, offline, and
// every later one as error.
SyncStatus statusAt(int position);

// "1 change couldn't be saved", "2 changes couldn't be saved".
std::string rejectedMessage(std::size_t count);

// The whole message of an app whose database this build cannot use.
std::string unavailableMessage(bool newerVersion);

inline constexpr const char* kOfflineSyncMessage = "You're offline. Changes are saved on this PC.";
inline constexpr const char* kSyncFailedMessage = kit::kSyncFailedMessage;

// The product's values; tests shorten the intervals and replace the clients.
struct SyncCoordinatorOptions {
    std::chrono::milliseconds tick = std::chrono::seconds(60);
    std::chrono::milliseconds debounce = std::chrono::milliseconds(1500);
    // Default: the workspace clients over the session.
    std::function<std::shared_ptr<notes::ApiClient>()> notesClient;
    std::function<std::shared_ptr<budget::ApiClient>()> budgetClient;
};

class SyncCoordinator : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kNotesLastSyncedAt = "sync.notes.lastSyncedAt";
    static constexpr const char* kBudgetLastSyncedAt = "sync.budget.lastSyncedAt";
    static constexpr const char* kNotesCursor = "sync.notes.lastPulledAt";

    using Options = SyncCoordinatorOptions;

    // Builds the clients and both sync services and seeds each state's last-sync time
    // from the settings. Starts nothing.
    SyncCoordinator(HubConfig config, HubData& data, KvStore& settings, SessionManager& session, Options options = {},
                    QObject* parent = nullptr);
    ~SyncCoordinator() override;

    AppSyncState state(HubApp app) const;
    // Rows not yet synchronised, over both apps.
    std::int64_t pending() const;
    bool isSyncing() const;
    // The labels of the apps whose data cannot be read, notes first.
    std::vector<std::string> unavailableApps() const;
    // None while the app's data can be read; else whether a newer version made it.
    std::optional<bool> unreadableData(HubApp app) const;
    // "budget.currency", else the vault user's currency, else "USD".
    std::string currency() const;

    // Timer and dirty-count watches of the apps that are not delegated (rebuilt).
    void start();
    // Timers and watches off; the states stay.
    void stop();
    // One run in flight and at most one queued behind it: every request made during a
    // run completes with the one follow-up run. Never fails.
    QCoro::Task<> syncNow();
    void attach(HubApp app, std::shared_ptr<EmbeddedSync> sync);
    void detach(HubApp app);
    bool isDelegated(HubApp app) const;
    // Stops, detaches both apps, removes every "sync." setting and forgets both states.
    // A run still going writes nothing more.
    void reset();
    // Ends the coordinator's runs for good before the data goes: from here on no run in
    // flight writes a row, a cursor or a state, and the budget requests are aborted.
    // Completes when the budget run has let go.
    QCoro::Task<> cancelRuns();
    void dispose();

    // The dirty-count handler: keeps `pending` and arms the debounce when the count
    // moves to a new positive value.
    void onDirtyCount(HubApp app, std::int64_t count);

    // The intervals in use (tests read them).
    bool running() const { return _tick.isActive(); }
    bool debouncing() const { return _debounce.isActive(); }

signals:
    void changed();

private:
    // `ticked`: a run of the timer, which leaves out the apps that failed runs hold back.
    QCoro::Task<> _run(bool includeDelegated, bool ticked = false);
    QCoro::Task<> _queuedRun();
    // The app's own run, or the one in flight for it.
    platform::async::Shared<void> _ownRun(HubApp app);
    QCoro::Task<> _one(HubApp app);
    QCoro::Task<> _delegated(std::shared_ptr<EmbeddedSync> sync);
    // Reads what each database holds as its last pull, which the app's own pane shows as its
    // last sync; a database that cannot be read marks its app unavailable.
    void _readStoredSyncs();
    void _storedSync(HubApp app, const std::optional<std::string>& cursor);
    void _unreadable(HubApp app, std::exception_ptr error);
    // An app whose data cannot be read shows as unavailable, whatever its sync or its pane
    // says; every state goes through here.
    AppSyncState _shown(HubApp app, AppSyncState next) const;
    void _set(HubApp app, AppSyncState state);
    bool _current(std::uint64_t epoch) const { return !_disposed && epoch == _epoch; }

    HubConfig _config;
    HubData* _data;
    KvStore* _settings;
    QPointer<SessionManager> _session;
    Options _options;
    std::shared_ptr<notes::ApiClient> _notesClient;
    std::shared_ptr<budget::ApiClient> _budgetClient;
    std::unique_ptr<notes::SyncService> _notesSync;
    std::unique_ptr<budget::SyncService> _budgetSync;
    std::map<HubApp, AppSyncState> _states;
    std::map<HubApp, std::shared_ptr<EmbeddedSync>> _adapters;
    std::map<HubApp, QMetaObject::Connection> _listeners;
    std::vector<platform::sql::Watch<std::int64_t>> _counts;
    std::vector<platform::sql::Watch<std::optional<std::string>>> _storedReads;
    // Apps whose data cannot be read; true when a newer version made it.
    std::map<HubApp, bool> _unavailable;
    QTimer _tick;
    std::map<HubApp, platform::async::TickBackoff> _backoff;
    QTimer _debounce;
    platform::async::Shared<void> _inFlight;
    platform::async::Shared<void> _queued;
    std::map<HubApp, platform::async::Shared<void>> _appRuns;
    // The epoch each app's run started in; its cursor is written only while it is current.
    std::map<HubApp, std::uint64_t> _runEpoch;
    // Moves on at every reset and cancel: a run of an older epoch drops its outcome.
    std::uint64_t _epoch = 0;
    bool _disposed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace hub
