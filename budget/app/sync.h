#pragma once
// The budget sync runner: when to sync (its timer, new dirty rows, sign-in, the
// connection's return, anyone's syncNow) and how the last run went.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <qcoro/qcorotask.h>

#include "budget/app/auth.h"
#include "budget/app/live.h"
#include "budget/data/sync/shared_sync_service.h"
#include "budget/data/sync/sync_service.h"
#include "platform/async/shared.h"
#include "platform/async/tick_backoff.h"
#include "platform/connectivity/connectivity.h"

namespace budget {

// The workspace maps these by position onto its own statuses.
enum class SyncStatus { idle, syncing, offline, error };

inline constexpr char kSessionExpiredMessage[] = "Session expired. Please sign in again.";

struct SyncState {
    SyncStatus status = SyncStatus::idle;
    std::optional<DateTime> lastSyncedAt;
    std::int64_t pending = 0;
    std::optional<std::string> message;
    std::vector<std::string> rejected;
    // Rows the server holds that this device cannot show, as the last run counted them.
    std::int64_t unshown = 0;

    // Each given value replaces its field; a message not given stays unless `clearMessage`.
    SyncState copyWith(std::optional<SyncStatus> newStatus = std::nullopt,
                       std::optional<DateTime> newLastSyncedAt = std::nullopt,
                       std::optional<std::int64_t> newPending = std::nullopt,
                       std::optional<std::string> newMessage = std::nullopt,
                       std::optional<std::vector<std::string>> newRejected = std::nullopt,
                       bool clearMessage = false) const;
    bool operator==(const SyncState&) const = default;
};

class SyncNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDebounce{std::chrono::seconds(2)};

    struct Deps {
        AuthNotifier* auth = nullptr;
        // None: always unknown, so runs go ahead.
        platform::connectivity::Connectivity* connectivity = nullptr;
        Live<std::int64_t>* dirtyCount = nullptr;
        std::function<QCoro::Task<SyncReport>(std::string currency)> ledgerSync;
        std::function<QCoro::Task<SharedSyncReport>()> sharedSync;
        // Aborts the requests of both services.
        std::function<void()> cancel;
        std::function<std::string()> currency;
        // Starts reading the stored ledger cursor text, which the first state shows as the
        // last sync, and answers the read: dropping it drops the answer, so nothing waits
        // for the read once the notifier is gone.
        using CursorListener = std::function<void(std::optional<std::string>)>;
        std::function<std::shared_ptr<void>(CursorListener)> storedCursor;
    };

    SyncNotifier(Deps deps, std::optional<std::chrono::milliseconds> interval, bool embedded,
                 std::chrono::milliseconds debounce = kDebounce, QObject* parent = nullptr);
    ~SyncNotifier() override;

    const SyncState& state() const { return _state; }

    // Joins the run in flight or starts one; the ledger's report, or none when the run
    // did not sync or failed. Never fails.
    QCoro::Task<std::optional<SyncReport>> syncNow();

    // Cancels the run in flight and waits for it; until resume() no run starts and the
    // cancelled run's outcome is dropped.
    QCoro::Task<> stop();
    void resume();

    bool debouncePending() const { return _debounce.isActive(); }
    bool intervalRunning() const { return _interval.isActive(); }
    // The interval timer's tick: a run, unless failed runs hold the timer back.
    void intervalTick();
    bool running() const { return _inFlight.valid(); }

Q_SIGNALS:
    void changed();

private:
    using Outcome = std::optional<SyncReport>;
    void _set(SyncState state);
    void _scheduleSoon();
    void _onDirtyCount();
    void _onAuth();
    void _onConnectivity();
    QCoro::Task<Outcome> _run(std::uint64_t epoch);
    void _readStoredCursor();
    void _onStoredCursor(std::uint64_t resets, std::optional<std::string> text);
    // Static: after a wait the notifier may be gone, and even a member call on it is then
    // undefined; nothing of it is read before `alive` says it is still there.
    static bool _current(const SyncNotifier* self, const std::shared_ptr<bool>& alive, std::uint64_t epoch) {
        return *alive && epoch == self->_epoch;
    }

    Deps _deps;
    bool _embedded;
    SyncState _state;
    QTimer _debounce;
    QTimer _interval;
    platform::async::TickBackoff _backoff;
    platform::async::Shared<Outcome> _inFlight;
    std::int64_t _lastCount = 0;
    AuthStatus _lastAuth = AuthStatus::unknown;
    std::optional<bool> _lastOnline;
    bool _held = false;
    // A change came while a run was going: the debounce starts again when it ends.
    bool _again = false;
    std::uint64_t _epoch = 0;
    // Counts the resets at sign-in changes: a cursor read from before one is stale.
    std::uint64_t _resets = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::shared_ptr<void> _cursorRead;
};

}  // namespace budget
