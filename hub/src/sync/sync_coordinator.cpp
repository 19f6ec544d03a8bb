/*
 * Runs the sync of two apps and keeps one displayable state for each. A timer, a debounce fed by
 * counts of unsynchronised rows, and sync-now requests lead to a shared run, which starts one job
 * per app: its own sync service, or the attached adapter when there is one. An epoch counter and a
 * shared alive flag are tested after a wait, so a run that outlives a reset, a cancel or the
 * coordinator itself drops its outcome. A database found unreadable overrides whatever else is
 * known of its app.
 */
#include "hub/src/sync/sync_coordinator.h"

#include <exception>
#include <utility>

#include <QtCore/QDebug>

#include "budget/app/budget_prefs.h"
#include "budget/data/sync/sync_service.h"
#include "hub/src/apps/app_clients.h"
#include "hub/src/auth/session_manager.h"
#include "hub/src/data/hub_data.h"
#include "hub/src/storage/kv_store.h"
#include "notes/data/sync/sync_service.h"
#include "platform/async/detach.h"
#include "platform/http/api_exception.h"
#include "platform/sql/open_check.h"

namespace hub {

namespace {

// This order is also the order in which the jobs of a run start and in which unavailable apps are
// listed.
constexpr HubApp kSynced[] = {HubApp::notes, HubApp::budget};

// Absent and unparsable text both come out as none, so a spoilt setting reads as "never synced"
// and not as an error.
std::optional<platform::sql::DateTime> timeOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const auto parsed = platform::sql::parseIso8601(*text);
    if (!parsed) return std::nullopt;
    return parsed->toLocal();
}

}  // namespace

// None means "keep", so a last-sync time can be replaced here but not cleared. The unshown count
// has no parameter: it is carried over, and a caller that has a new one assigns it to the result.
AppSyncState AppSyncState::copyWith(std::optional<SyncStatus> newStatus,
                                    std::optional<platform::sql::DateTime> newLastSyncedAt,
                                    std::optional<std::int64_t> newPending,
                                    std::optional<std::vector<std::string>> newRejected,
                                    std::optional<std::string> newMessage, bool clearMessage) const {
    AppSyncState next = *this;
    if (newStatus) next.status = *newStatus;
    if (newLastSyncedAt) next.lastSyncedAt = newLastSyncedAt;
    if (newPending) next.pending = *newPending;
    if (newRejected) next.rejected = std::move(*newRejected);
    if (clearMessage) {
        next.message.reset();
    } else if (newMessage) {
        next.message = std::move(newMessage);
    }
    return next;
}

SyncStatus statusAt(int position) {
    switch (position) {
        case 0:
            return SyncStatus::idle;
        case 1:
            return SyncStatus::syncing;
        case 2:
            return SyncStatus::offline;
        default:
            return SyncStatus::error;
    }
}

std::string unavailableMessage(bool newerVersion) {
    return newerVersion ? "Unavailable: its data was made by a newer version." : "Unavailable: its data is damaged.";
}

std::string rejectedMessage(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " change" : " changes") + " couldn't be saved";
}

SyncCoordinator::SyncCoordinator(HubConfig config, HubData& data, KvStore& settings, SessionManager& session,
                                 Options options, QObject* parent)
    : QObject(parent),
      _config(std::move(config)),
      _data(&data),
      _settings(&settings),
      _session(&session),
      _options(std::move(options)) {
    _notesClient = _options.notesClient ? _options.notesClient()
                                        : std::make_shared<HubNotesApiClient>(session, _config);
    _budgetClient = _options.budgetClient ? _options.budgetClient()
                                          : std::make_shared<HubBudgetApiClient>(session, _config);

    // The callbacks below hold this flag themselves, so they can test it without touching `this`
    // once the coordinator is gone. Keep that test first in each of them.
    auto alive = _alive;
    // The notes service works over a database the hub owns; it never deletes it.
    std::shared_ptr<notes::AppDatabase> notesDb(std::shared_ptr<void>(), &data.notesDb());
    _notesSync = std::make_unique<notes::SyncService>(
        notesDb, _notesClient,
        [this, alive]() -> QCoro::Task<std::optional<std::string>> {
            std::optional<std::string> cursor;
            if (*alive) cursor = _settings->getString(kNotesCursor);
            co_return cursor;
        },
        [this, alive](std::string cursor) -> QCoro::Task<> {
            // The epoch in which the notes run began must still be current. Otherwise a pull that
            // ends after a reset would put back the very cursor the reset removed.
            if (*alive && _current(_runEpoch[HubApp::notes])) _settings->set(kNotesCursor, cursor);
            co_return;
        },
        [this, alive] {
            if (!*alive || !_session) return std::string();
            const auto user = _session->user();
            return user ? user->ulid : std::string();
        },
        [this, alive] { return *alive && _current(_runEpoch[HubApp::notes]); });
    // The ledger cursor is the one the budget pane uses: kept in the database it describes,
    // so a pull by either asks the other's only for what changed since.
    _budgetSync = std::make_unique<budget::SyncService>(
        nullptr, data.budgetDb(), _budgetClient,
        [this, alive]() -> QCoro::Task<std::optional<std::string>> {
            if (!*alive) co_return std::nullopt;
            co_return co_await _data->budgetDb().syncValue(budget::kLedgerCursorKey);
        },
        [this, alive](std::string cursor) -> QCoro::Task<> {
            if (!*alive || !_current(_runEpoch[HubApp::budget])) co_return;
            co_await _data->budgetDb().setSyncValue(budget::kLedgerCursorKey, std::move(cursor));
        });

    AppSyncState notesState;
    notesState.lastSyncedAt = timeOf(_settings->getString(kNotesLastSyncedAt));
    AppSyncState budgetState;
    budgetState.lastSyncedAt = timeOf(_settings->getString(kBudgetLastSyncedAt));
    _states[HubApp::notes] = notesState;
    _states[HubApp::budget] = budgetState;
    // Comes after the seeding above, because a stored time replaces the seeded one only when it is
    // later.
    _readStoredSyncs();

    _tick.setInterval(_options.tick);
    connect(&_tick, &QTimer::timeout, this, [this] {
        // A tick during a sync-now run is that run: it would only sync the same apps again.
        if (_inFlight.valid() && !_inFlight.isDone()) return;
        // Held as the run in flight, so a sync-now during it gets its follow-up run: an edit
        // made after this run's push began must not wait for the next tick.
        _inFlight = platform::async::Shared<void>(_run(false, true));
    });
    _debounce.setSingleShot(true);
    _debounce.setInterval(_options.debounce);
    connect(&_debounce, &QTimer::timeout, this, [this] { platform::async::detach(syncNow(), "sync after changes"); });
}

void SyncCoordinator::_readStoredSyncs() {
    auto alive = _alive;
    for (HubApp app : kSynced) {
        // A reset (a sign-out wipes the data) makes the value read before it stale.
        auto onValue = [this, alive, app, epoch = _epoch](const std::optional<std::string>& cursor) {
            if (*alive && _current(epoch)) _storedSync(app, cursor);
        };
        // Unlike a value, a failure counts in whatever epoch it arrives: the unavailable mark is
        // not something a reset clears.
        auto onError = [this, alive, app](std::exception_ptr error) {
            if (*alive) _unreadable(app, error);
        };
        _storedReads.push_back(
            app == HubApp::notes
                ? _data->notesDb().readSyncValueOnce(notes::AppDatabase::kCursorKey, onValue, onError)
                : _data->budgetDb().readSyncValueOnce(budget::kLedgerCursorKey, onValue, onError));
    }
}

void SyncCoordinator::_storedSync(HubApp app, const std::optional<std::string>& cursor) {
    // A mirrored pane has read the same value itself.
    if (isDelegated(app)) return;
    const auto stored = timeOf(cursor);
    if (!stored) return;
    const auto known = state(app).lastSyncedAt;
    // The shown time only moves forward: with 10:05 known, a stored 10:00 is ignored and a stored
    // 10:10 is taken. Instants are compared, so the local time zone plays no part.
    if (known && known->instant() >= stored->instant()) return;
    _set(app, state(app).copyWith(std::nullopt, stored));
}

// Rethrows the error to sort it by type. Only an unusable database marks the app unavailable;
// another failure costs just the stored time, and the app can still sync.
void SyncCoordinator::_unreadable(HubApp app, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const platform::sql::UnusableDatabase& e) {
        // The database logged which file and why.
        _unavailable[app] = e.reason() == platform::sql::UnusableDatabase::Reason::newerVersion;
        // Passing the state unchanged is enough: with the mark already set, _set lays the
        // unavailable status and message over it and signals the difference.
        _set(app, state(app));
    } catch (const std::exception& e) {
        qWarning("the last sync of %s could not be read: %s", std::string(label(app)).c_str(), e.what());
    } catch (...) {
    }
}

// Callbacks that share the flag see it fall first, so from then on they return without using a
// member.
SyncCoordinator::~SyncCoordinator() {
    *_alive = false;
    if (!_disposed) dispose();
}

AppSyncState SyncCoordinator::state(HubApp app) const {
    const auto it = _states.find(app);
    return it == _states.end() ? AppSyncState{} : it->second;
}

std::int64_t SyncCoordinator::pending() const {
    std::int64_t sum = 0;
    // An unavailable app adds nothing, since _shown sets its count to 0.
    for (const auto& [app, state] : _states) sum += state.pending;
    return sum;
}

bool SyncCoordinator::isSyncing() const {
    for (const auto& [app, state] : _states) {
        if (state.status == SyncStatus::syncing) return true;
    }
    return false;
}

std::vector<std::string> SyncCoordinator::unavailableApps() const {
    std::vector<std::string> labels;
    for (HubApp app : kSynced) {
        if (state(app).status == SyncStatus::unavailable) labels.emplace_back(label(app));
    }
    return labels;
}

std::optional<bool> SyncCoordinator::unreadableData(HubApp app) const {
    const auto found = _unavailable.find(app);
    if (found == _unavailable.end()) return std::nullopt;
    return found->second;
}

std::string SyncCoordinator::currency() const {
    if (auto stored = _settings->getString("budget.currency")) return *stored;
    if (_session) {
        if (const auto user = _session->user(); user && user->currency) return *user->currency;
    }
    return "USD";
}

void SyncCoordinator::start() {
    // A repeated start rebuilds the watches instead of doubling them. attach relies on this to
    // drop the watch of an app that has just become delegated.
    stop();
    if (_disposed) return;
    _tick.start();
    for (HubApp app : kSynced) {
        if (isDelegated(app)) continue;
        auto alive = _alive;
        auto onCount = [this, alive, app](const std::int64_t& count) {
            if (*alive) onDirtyCount(app, count);
        };
        auto onError = [](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                qWarning("the count of unsynchronised rows failed: %s", e.what());
            } catch (...) {
            }
        };
        _counts.push_back(app == HubApp::notes ? _data->notesDb().watchDirtyCount(onCount, onError)
                                               : _data->budgetDb().watchDirtyCount(onCount, onError));
    }
}

void SyncCoordinator::stop() {
    _tick.stop();
    _debounce.stop();
    for (auto& watch : _counts) watch.stop();
    _counts.clear();
}

void SyncCoordinator::onDirtyCount(HubApp app, std::int64_t count) {
    // Read before _set overwrites it, as the comparison below needs the old count.
    const std::int64_t previous = state(app).pending;
    _set(app, state(app).copyWith(std::nullopt, std::nullopt, count));
    if (count <= 0 || count == previous) return;
    // Going from 0 to 3 arms the timer, a second 3 does not, and 3 to 2 does again. Each arming
    // restarts the wait, so a burst of edits ends in one sync, by default 1500 ms after the last
    // change of the count.
    _debounce.start();
}

// Three calls in a row make two runs: the first call gets the run it starts, the second and third
// share the one queued behind it. They cannot join the first, which may already have pushed
// without their edit.
QCoro::Task<> SyncCoordinator::syncNow() {
    if (!_inFlight.valid() || _inFlight.isDone()) {
        _inFlight = platform::async::Shared<void>(_run(true));
        return _inFlight.get();
    }
    if (!_queued.valid() || _queued.isDone()) _queued = platform::async::Shared<void>(_queuedRun());
    return _queued.get();
}

QCoro::Task<> SyncCoordinator::_queuedRun() {
    auto alive = _alive;
    // A copy, because _inFlight may be given another run while this one is awaited.
    auto running = _inFlight;
    co_await running.get();
    if (!*alive) co_return;
    // Cleared before the follow-up starts. Otherwise a request made during that run would find
    // this task still going and join it, instead of queuing a run that sees its edit.
    _queued = {};
    co_await syncNow();
}

QCoro::Task<> SyncCoordinator::_run(bool includeDelegated, bool ticked) {
    auto alive = _alive;
    if (_disposed || !_session || !_session->isSignedIn()) co_return;
    // Started together, awaited together.
    std::vector<platform::async::Shared<void>> jobs;
    for (HubApp app : kSynced) {
        const auto adapter = _adapters.find(app);
        if (adapter == _adapters.end()) {
            // The backoff is asked on timer runs only, so a sync-now tries at once even after
            // failures. Holding one app back leaves the other to run as usual.
            if (ticked && !_backoff[app].tick()) continue;
            jobs.push_back(_ownRun(app));
        } else if (includeDelegated) {
            jobs.emplace_back(_delegated(adapter->second));
        }
    }
    for (auto& job : jobs) co_await job.get();
}

platform::async::Shared<void> SyncCoordinator::_ownRun(HubApp app) {
    auto& slot = _appRuns[app];
    // A tick or request during the app's run joins it: one app never syncs twice at once.
    if (!slot.valid() || slot.isDone()) slot = platform::async::Shared<void>(_one(app));
    return slot;
}

// The adapter is taken by value, so a detach during the wait cannot destroy it under its own
// running call.
QCoro::Task<> SyncCoordinator::_delegated(std::shared_ptr<EmbeddedSync> sync) {
    try {
        co_await sync->syncNow();
    } catch (const std::exception& error) {
        // The app reports its own failures through its state.
        qDebug("an embedded app's sync failed: %s", error.what());
    }
}

// Takes one app through a whole run: sign-in check, service call, then the outcome as state,
// settings and backoff. Start it through _ownRun, which keeps two runs of the same app from
// overlapping; the single epoch slot per app depends on that.
QCoro::Task<> SyncCoordinator::_one(HubApp app) {
    auto alive = _alive;
    const std::uint64_t epoch = _epoch;
    // Set before the service is called, since the cursor callbacks compare this value with the
    // current epoch.
    _runEpoch[app] = epoch;
    // Nothing can be pushed from or pulled into a database that cannot be read.
    if (_unavailable.contains(app)) co_return;
    // Signing in is judged for each app apart, so one may ask for it while the other syncs. The
    // last-sync time and the pending count stay in view.
    if (!_session || _session->state(app) != AppAuthState::signedIn) {
        _set(app, state(app).copyWith(SyncStatus::needsSignIn, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                      true));
        co_return;
    }
    _set(app, state(app).copyWith(SyncStatus::syncing, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true));

    std::vector<std::string> rejected;
    platform::sql::DateTime finishedAt;
    std::int64_t unshown = 0;
    bool ok = false;
    bool api = false;
    std::optional<int> statusCode;
    // Stands for failures that are not API errors; their own text goes to the debug log and not to
    // the page.
    std::string message = kSyncFailedMessage;
    try {
        if (app == HubApp::notes) {
            const notes::SyncReport report = co_await _notesSync->sync();
            rejected = report.rejected;
            finishedAt = report.finishedAt;
            unshown = report.unshown;
        } else {
            // The currency is looked up for each run, so a changed setting takes effect with the
            // next one.
            const budget::SyncReport report = co_await _budgetSync->sync(currency());
            rejected = report.rejected;
            finishedAt = report.finishedAt;
            unshown = report.unshown;
        }
        ok = true;
    } catch (const platform::http::ApiException& error) {
        api = true;
        statusCode = error.statusCode();
        message = error.message();
    } catch (const std::exception& error) {
        qDebug("sync of %s failed: %s", std::string(label(app)).c_str(), error.what());
    } catch (...) {
    }
    // Reset, cancelled or gone meanwhile: this run's outcome belongs to nobody.
    if (!*alive || !_current(epoch)) co_return;

    if (ok) {
        // Stored as UTC, while the state holds local time; timeOf makes the same conversion when
        // the text is read back.
        _settings->set(app == HubApp::notes ? kNotesLastSyncedAt : kBudgetLastSyncedAt,
                       platform::sql::encodeDateTime(finishedAt.toUtc()));
        // Rejected rows do not make the run a failure: with two of them the status is idle, the
        // time moves on and the message reads "2 changes couldn't be saved". The message is
        // assigned directly so that a run with none also clears the old one.
        AppSyncState next = state(app).copyWith(SyncStatus::idle, finishedAt.toLocal(), std::nullopt, rejected);
        next.message = rejected.empty() ? std::nullopt : std::optional<std::string>(rejectedMessage(rejected.size()));
        next.unshown = unshown;
        _set(app, std::move(next));
        _backoff[app].succeeded();
        co_return;
    }
    _backoff[app].failed();
    // An API error without a status code is taken as offline and a 401 as a lost sign-in. A 500
    // stays an error and shows the exception's own message.
    const bool offline = api && !statusCode;
    const bool refused = api && statusCode == 401;
    SyncStatus status = SyncStatus::error;
    // The session is asked again because it may have ended during the wait. This test comes before
    // the offline one, so a signed-out app asks for sign-in even when the request got no status
    // code.
    if (!_session || _session->state(app) != AppAuthState::signedIn || refused) {
        status = SyncStatus::needsSignIn;
        message = "Sign in to " + std::string(label(app)) + " again to sync.";
    } else if (offline) {
        status = SyncStatus::offline;
        message = kOfflineSyncMessage;
    }
    // The time, count and rejected list of earlier runs stay, so a failed run changes only the
    // status and the message.
    _set(app, state(app).copyWith(status, std::nullopt, std::nullopt, std::nullopt, message));
}

void SyncCoordinator::attach(HubApp app, std::shared_ptr<EmbeddedSync> sync) {
    // Drops the former adapter and its listener first, so attaching again never leaves two
    // listeners. A null adapter therefore acts as a plain detach.
    detach(app);
    if (!sync || _disposed) return;
    _adapters[app] = sync;
    std::weak_ptr<EmbeddedSync> weak = sync;
    // The listener holds the adapter weakly and checks that the app is still delegated, so a late
    // call after a detach changes nothing.
    _listeners[app] = sync->listen(this, [this, app, weak] {
        if (auto adapter = weak.lock(); adapter && isDelegated(app)) _set(app, adapter->current());
    });
    _set(app, sync->current());
    // Rebuilds the watches without this app's, as its controller now reports the pending count.
    // This also turns the timer on if it was off.
    start();
}

// The mirrored state stays as it last was. A running timer picks the app up again at its next
// tick, but its dirty-count watch returns only when start is called.
void SyncCoordinator::detach(HubApp app) {
    const auto listener = _listeners.find(app);
    if (listener != _listeners.end()) {
        disconnect(listener->second);
        _listeners.erase(listener);
    }
    _adapters.erase(app);
}

bool SyncCoordinator::isDelegated(HubApp app) const { return _adapters.find(app) != _adapters.end(); }

void SyncCoordinator::reset() {
    // Nothing below turns the timer or the watches on again: call start to have scheduled syncs
    // after a reset.
    stop();
    detach(HubApp::notes);
    detach(HubApp::budget);
    // From here a run in flight fails its epoch test, so it cannot bring back the "sync." entries
    // removed below.
    ++_epoch;
    _budgetSync->cancel();
    _settings->removeWhere([](const std::string& key) { return key.rfind("sync.", 0) == 0; });
    // Built through _shown, so an app marked unavailable stays so after the reset. Both states are
    // written straight to the map, which lets one signal cover the two.
    _states[HubApp::notes] = _shown(HubApp::notes, AppSyncState{});
    _states[HubApp::budget] = _shown(HubApp::budget, AppSyncState{});
    _backoff.clear();
    if (!_disposed) emit changed();
}

QCoro::Task<> SyncCoordinator::cancelRuns() {
    auto alive = _alive;
    ++_epoch;
    _budgetSync->cancel();
    // The notes pass checks the epoch before each request and write; the budget one is
    // aborted and must let go before its rows may be deleted.
    auto budgetRun = _appRuns[HubApp::budget];
    // The lookup makes an empty slot when the budget app has not run yet, hence the test: there is
    // then nothing to wait for.
    if (budgetRun.valid()) co_await budgetRun.get();
}

void SyncCoordinator::dispose() {
    if (_disposed) return;
    stop();
    detach(HubApp::notes);
    detach(HubApp::budget);
    // From here _current is false for every epoch, start returns without starting anything and
    // changed is no longer emitted. The states can still be read.
    _disposed = true;
    ++_epoch;
}

AppSyncState SyncCoordinator::_shown(HubApp app, AppSyncState next) const {
    if (const auto unavailable = _unavailable.find(app); unavailable != _unavailable.end()) {
        next.status = SyncStatus::unavailable;
        next.message = unavailableMessage(unavailable->second);
        // What waits in it is unknown, not none: the pages say so apart.
        next.pending = 0;
    }
    return next;
}

void SyncCoordinator::_set(HubApp app, AppSyncState next) {
    next = _shown(app, std::move(next));
    auto& slot = _states[app];
    // Compared after the override, so news that alters nothing visible sends no signal. The map is
    // updated before the signal, so a slot that calls state() sees the new value.
    if (slot == next) return;
    slot = std::move(next);
    if (!_disposed) emit changed();
}

}  // namespace hub
