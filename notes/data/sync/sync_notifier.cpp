/*
 * Timers, sign-in, connectivity and the dirty count all lead to syncNow, which starts a pass,
 * joins the running one or queues a new one behind it. _run does the pass: it checks that syncing
 * is possible, awaits the service, then turns the report or failure into one new state. _epoch
 * links the parts: a reset or disposal raises it, and work begun under an older value drops its
 * result. Each state change goes through _setState, except the first offline status, set during
 * construction.
 */
#include "notes/data/sync/sync_notifier.h"

#include "notes/data/app_database.h"
#include "notes/data/remote/api_exception.h"
#include "kit/sync/sync_wording.h"
#include "platform/async/detach.h"
#include "platform/connectivity/connectivity.h"

namespace notes {

// An absent argument means "keep", so this cannot clear lastSyncedAt; _reset does that with a
// fresh state. The unshown count has no argument and is carried over by the copy.
SyncState SyncState::copyWith(std::optional<SyncStatus> newStatus, std::optional<DateTime> newLastSyncedAt,
                              std::optional<std::int64_t> newPending, std::optional<std::string> newMessage,
                              std::optional<std::vector<std::string>> newRejected, bool clearMessage) const {
    SyncState out = *this;
    if (newStatus) out.status = *newStatus;
    if (newLastSyncedAt) out.lastSyncedAt = newLastSyncedAt;
    if (newPending) out.pending = *newPending;
    if (newMessage) out.message = std::move(newMessage);
    if (newRejected) out.rejected = std::move(*newRejected);
    if (clearMessage) out.message.reset();
    return out;
}

SyncNotifier::SyncNotifier(Inputs inputs, QObject* parent) : QObject(parent), _inputs(std::move(inputs)) {
    if (_inputs.database) {
        // The epoch is captured when the read starts, so _onStoredCursor can tell an answer from
        // before a reset.
        _cursorRead.emplace(_inputs.database->readSyncValueOnce(
            AppDatabase::kCursorKey,
            [this, epoch = _epoch](const std::optional<std::string>& cursor) { _onStoredCursor(epoch, cursor); }));
    }

    _debounce.setSingleShot(true);
    _debounce.setInterval(_inputs.debounce);
    connect(&_debounce, &QTimer::timeout, this, [this] { platform::async::detach(syncNow(), "notes sync"); });
    if (_inputs.periodic) {
        _periodic.setInterval(*_inputs.periodic);
        connect(&_periodic, &QTimer::timeout, this, &SyncNotifier::periodicTick);
        _periodic.start();
    }

    if (_inputs.auth) connect(_inputs.auth, &AuthNotifier::changed, this, &SyncNotifier::_onAuth);
    if (_inputs.connectivity) {
        _lastOnline = _inputs.connectivity->online();
        // Only a definite false counts as offline; an unknown network leaves the status idle.
        if (_lastOnline == false) _state.status = SyncStatus::offline;
        connect(_inputs.connectivity, &platform::connectivity::Connectivity::changed, this,
                &SyncNotifier::_onConnectivity);
    }
    if (_inputs.database) {
        _dirtyWatch.emplace(_inputs.database->watchDirtyCount([this](std::int64_t n) { _onDirtyCount(n); }));
    }
}

SyncNotifier::~SyncNotifier() { dispose(); }

void SyncNotifier::_onStoredCursor(std::uint64_t epoch, const std::optional<std::string>& cursor) {
    // A pass or a reset since then knows better.
    if (_epoch != epoch || _state.lastSyncedAt || !cursor) return;
    if (const auto parsed = platform::sql::parseIso8601(*cursor)) _setState(_state.copyWith(std::nullopt, parsed->toLocal()));
}

// The flag makes a second call harmless, which matters because the destructor calls this again.
// The raised epoch stops a running pass, and dropping the two watches ends callbacks that hold
// this object's pointer.
void SyncNotifier::dispose() {
    if (_disposed) return;
    _disposed = true;
    ++_epoch;
    _debounce.stop();
    _periodic.stop();
    _dirtyWatch.reset();
    _cursorRead.reset();
    if (_inputs.auth) disconnect(_inputs.auth, nullptr, this, nullptr);
    if (_inputs.connectivity) disconnect(_inputs.connectivity, nullptr, this, nullptr);
}

void SyncNotifier::_setState(SyncState next) {
    _state = std::move(next);
    Q_EMIT changed();
}

void SyncNotifier::_reset() {
    // A pass still running belongs to the state before this one.
    ++_epoch;
    _setState(SyncState{});
}

void SyncNotifier::periodicTick() {
    if (_backoff.tick()) platform::async::detach(syncNow(), "notes sync");
}

void SyncNotifier::_scheduleSoon() {
    if (_disposed) return;
    // Starting an active timer restarts it, so a burst of edits leads to one pass, counted from
    // the last change.
    _debounce.start();
}

// The first count is compared with 0. Counts of 3, 3, 2 and 0 schedule a pass at the first 3 and
// at the 2; the others only update the pending number.
void SyncNotifier::_onDirtyCount(std::int64_t count) {
    const std::int64_t previous = _lastCount.value_or(0);
    _lastCount = count;
    _setState(_state.copyWith(std::nullopt, std::nullopt, count));
    if (count > 0 && count != previous) _scheduleSoon();
}

void SyncNotifier::_onAuth(const AuthState& previous) {
    const AuthState& now = _inputs.auth->state();
    if (now.status == AuthStatus::signedIn) {
        if (previous.status != AuthStatus::signedIn) {
            // The reset must come before syncNow: the raised epoch keeps the new session from
            // joining a pass left over from the old one.
            _reset();
            platform::async::detach(syncNow(), "notes sync");
        }
        return;
    }
    _debounce.stop();
    _reset();
}

void SyncNotifier::_onConnectivity() {
    const auto now = _inputs.connectivity->online();
    const auto previous = std::exchange(_lastOnline, now);
    // Only a change from offline to online starts a pass; going from unknown to online does not.
    if (now == true && previous == false) platform::async::detach(syncNow(), "notes sync");
    if (now == false) _setState(_state.copyWith(SyncStatus::offline));
}

// With a pass of epoch 4 running, signing out and in again makes the epoch 6. The next call queues
// a pass behind the old one and records 6, so further calls join the queued pass.
QCoro::Task<std::optional<SyncReport>> SyncNotifier::syncNow() {
    if (!isSyncing()) {
        _inFlight = platform::async::Shared<std::optional<SyncReport>>(_run());
    } else if (_inFlightEpoch != _epoch) {
        // The pass running was stopped by a sign-out or reset: joining it would run none
        // for the state now, so a new one follows it.
        _inFlight = platform::async::Shared<std::optional<SyncReport>>(_runAfter(_inFlight));
    }
    _inFlightEpoch = _epoch;
    return _inFlight.get();
}

// The old pass is taken by value because syncNow overwrites _inFlight with this very task. The
// notifier may be destroyed during the wait, hence the guarded pointer.
QCoro::Task<std::optional<SyncReport>> SyncNotifier::_runAfter(platform::async::Shared<std::optional<SyncReport>> stopped) {
    QPointer<SyncNotifier> self(this);
    try {
        co_await stopped.get();
    } catch (const std::exception&) {
        // Its own callers hear of it; this pass is for the state now.
    }
    if (!self) co_return std::nullopt;
    co_return co_await self->_run();
}

QCoro::Task<std::optional<SyncReport>> SyncNotifier::_run() {
    // Without a signed-in user the state is left untouched.
    if (_disposed || !_inputs.auth || !_inputs.auth->isSignedIn()) co_return std::nullopt;
    if (_inputs.connectivity && _inputs.connectivity->online() == false) {
        _setState(_state.copyWith(SyncStatus::offline, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true));
        co_return std::nullopt;
    }
    _setState(_state.copyWith(SyncStatus::syncing, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true));

    QPointer<SyncNotifier> self(this);
    const std::uint64_t epoch = _epoch;
    // Signed out, reset or disposed since the start: the pass stops and its outcome is dropped.
    const auto current = [self, epoch] {
        return self && !self->_disposed && self->_epoch == epoch && self->_inputs.auth->isSignedIn();
    };
    // The local pointer keeps the service alive until the pass ends.
    auto service = _inputs.service();

    std::optional<SyncReport> report;
    std::optional<ApiException> apiFailure;
    std::exception_ptr otherFailure;
    bool unreadableAnswer = false;
    // The handlers only record what happened, so the one check of current() below covers success
    // and failure alike before any member is touched. A cancelled pass returns at once and counts
    // neither way for the backoff.
    try {
        report = co_await service->sync(current);
    } catch (const SyncCancelled&) {
        co_return std::nullopt;
    } catch (const ApiException& e) {
        apiFailure = e;
    } catch (const SyncFormatError&) {
        otherFailure = std::current_exception();
        unreadableAnswer = true;
    } catch (const std::exception&) {
        otherFailure = std::current_exception();
    }
    if (!current()) co_return std::nullopt;

    if (apiFailure || otherFailure) _backoff.failed();
    if (apiFailure) {
        // A failure without a status code is shown as offline, and one with a code as an error. A
        // 401 gets the fixed session text instead of the exception's own message.
        const bool offline = !apiFailure->statusCode();
        _setState(_state.copyWith(offline ? SyncStatus::offline : SyncStatus::error, std::nullopt, std::nullopt,
                                  apiFailure->statusCode() == 401 ? std::string(kSessionExpiredMessage)
                                                                  : apiFailure->message()));
        co_return std::nullopt;
    }
    if (otherFailure) {
        _setState(_state.copyWith(SyncStatus::error, std::nullopt, std::nullopt,
                                  kit::syncFailureMessage(otherFailure, unreadableAnswer)));
        co_return std::nullopt;
    }
    _backoff.succeeded();
    // The pending count is kept, since the dirty watch maintains it. The old message is cleared
    // first, then set again if anything was rejected: two entries give "2 change(s) need
    // attention".
    SyncState next = _state.copyWith(SyncStatus::idle, report->finishedAt, std::nullopt, std::nullopt, report->rejected,
                                     true);
    next.unshown = report->unshown;
    if (!report->rejected.empty())
        next.message = std::to_string(report->rejected.size()) + " change(s) need attention";
    _setState(std::move(next));
    co_return report;
}

}  // namespace notes
