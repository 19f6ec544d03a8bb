#pragma once
// When the notes app syncs, and what the last pass came to: passes start 2 s after the
// dirty count changes to a new positive value, on the periodic timer when embedded, when
// the network comes back, when the user signs in, and when asked. One pass at a time.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>

#include "platform/async/shared.h"
#include "platform/async/tick_backoff.h"
#include "platform/sql/watch.h"
#endif

#include "notes/data/auth/auth_notifier.h"
#include "notes/data/sync/sync_service.h"

namespace platform::connectivity {
class Connectivity;
}

namespace notes {

class AppDatabase;

enum class SyncStatus { idle, syncing, offline, error };

struct SyncState {
    SyncStatus status = SyncStatus::idle;
    std::optional<DateTime> lastSyncedAt;
    std::int64_t pending = 0;
    std::optional<std::string> message;
    std::vector<std::string> rejected;
    // Rows the server holds that this device cannot show, as the last pass counted them.
    int unshown = 0;

    // Arguments not given keep their value; `clearMessage` drops the message and wins
    // over a given one.
    SyncState copyWith(std::optional<SyncStatus> status = std::nullopt,
                       std::optional<DateTime> lastSyncedAt = std::nullopt, std::optional<std::int64_t> pending = std::nullopt,
                       std::optional<std::string> message = std::nullopt,
                       std::optional<std::vector<std::string>> rejected = std::nullopt, bool clearMessage = false) const;
};

inline constexpr const char* kSessionExpiredMessage = "Session expired. Please sign in again.";

class SyncNotifier : public QObject {
    Q_OBJECT

public:
    struct Inputs {
        std::shared_ptr<AppDatabase> database;
        AuthNotifier* auth = nullptr;
        platform::connectivity::Connectivity* connectivity = nullptr;
        // Read when a pass starts.
        std::function<std::shared_ptr<SyncService>()> service;
        // Only when embedded.
        std::optional<std::chrono::milliseconds> periodic;
        std::chrono::milliseconds debounce{2000};
    };

    explicit SyncNotifier(Inputs inputs, QObject* parent = nullptr);
    ~SyncNotifier() override;

    const SyncState& state() const { return _state; }

    // The running pass's report, or a new pass's; none when no pass ran or it failed.
    QCoro::Task<std::optional<SyncReport>> syncNow();
    bool isSyncing() const { return _inFlight.valid() && !_inFlight.isDone(); }
    // A pass is due when the debounce ends.
    bool hasPendingSync() const { return _debounce.isActive(); }
    bool hasPeriodicSync() const { return _periodic.isActive(); }
    // The periodic timer's tick: a pass, unless failed passes hold the timer back.
    void periodicTick();
    // Stops the timers and listeners; a pass in flight stops at its next step and its
    // outcome is dropped.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<std::optional<SyncReport>> _run();
    // The stored cursor's time as the last sync, unless a pass or a reset came first.
    void _onStoredCursor(std::uint64_t epoch, const std::optional<std::string>& cursor);
    QCoro::Task<std::optional<SyncReport>> _runAfter(platform::async::Shared<std::optional<SyncReport>> stopped);
    void _scheduleSoon();
    void _setState(SyncState next);
    void _reset();
    void _onDirtyCount(std::int64_t count);
    void _onAuth(const AuthState& previous);
    void _onConnectivity();

    Inputs _inputs;
    SyncState _state;
    QTimer _debounce;
    QTimer _periodic;
    platform::async::TickBackoff _backoff;
    platform::async::Shared<std::optional<SyncReport>> _inFlight;
    std::optional<platform::sql::Watch<std::int64_t>> _dirtyWatch;
    // The one read of the stored cursor; dropping it drops its answer.
    std::optional<platform::sql::Watch<std::optional<std::string>>> _cursorRead;
    std::optional<std::int64_t> _lastCount;
    std::optional<bool> _lastOnline;
    // Moves on at every reset and at disposal: a pass of an older epoch drops its outcome.
    std::uint64_t _epoch = 0;
    std::uint64_t _inFlightEpoch = 0;  // the epoch the running pass was started or joined in
    bool _disposed = false;
};

}  // namespace notes
