/*
 * Runs the ledger sync and then the shared sync, one run at a time, and publishes the result as
 * one SyncState. The timers, the dirty count, sign-in and the connection's return all lead to
 * syncNow(), which joins the run in flight or starts _run(). Two counters mark late answers as
 * stale: `_epoch`, raised by stop(), for runs, and `_resets`, raised at sign-in changes, for
 * cursor reads. Code that resumes after a wait checks the shared `_alive` flag before it touches a
 * member.
 */
#include "budget/app/sync.h"

#include "budget/data/remote/api_exception.h"
#include "budget/data/sync/wire.h"
#include "kit/sync/sync_wording.h"
#include "platform/async/detach.h"

namespace budget {

// An empty optional means "keep", so this cannot clear lastSyncedAt; resets assign a fresh
// SyncState instead. An empty `newRejected` vector is a given value and does clear the list.
SyncState SyncState::copyWith(std::optional<SyncStatus> newStatus, std::optional<DateTime> newLastSyncedAt,
                              std::optional<std::int64_t> newPending, std::optional<std::string> newMessage,
                              std::optional<std::vector<std::string>> newRejected, bool clearMessage) const {
    SyncState out = *this;
    if (newStatus) out.status = *newStatus;
    if (newLastSyncedAt) out.lastSyncedAt = newLastSyncedAt;
    if (newPending) out.pending = *newPending;
    if (clearMessage) {
        out.message.reset();
    } else if (newMessage) {
        out.message = std::move(newMessage);
    }
    if (newRejected) out.rejected = std::move(*newRejected);
    return out;
}

SyncNotifier::SyncNotifier(Deps deps, std::optional<std::chrono::milliseconds> interval, bool embedded,
                           std::chrono::milliseconds debounce, QObject* parent)
    : QObject(parent), _deps(std::move(deps)), _embedded(embedded) {
    _debounce.setSingleShot(true);
    _debounce.setInterval(debounce);
    connect(&_debounce, &QTimer::timeout, this, [this] {
        // A change made while a run is going may come after that run's push: run again
        // once it ends rather than join it.
        if (_inFlight.valid()) {
            _again = true;
            return;
        }
        syncNow();
    });
    if (interval) {
        _interval.setInterval(*interval);
        connect(&_interval, &QTimer::timeout, this, &SyncNotifier::intervalTick);
        _interval.start();
    }
    if (_deps.dirtyCount) {
        // Seeds the comparison in _onDirtyCount(): with 3 rows dirty at the start, a later signal
        // that still says 3 schedules nothing.
        if (const auto& count = _deps.dirtyCount->value()) _lastCount = *count;
        connect(_deps.dirtyCount, &LiveSignal::changed, this, &SyncNotifier::_onDirtyCount);
    }
    if (_deps.auth) {
        // Starting from the present status means that a session already signed in here does not
        // count as a sign-in and starts no run.
        _lastAuth = _deps.auth->state().status;
        connect(_deps.auth, &AuthNotifier::changed, this, &SyncNotifier::_onAuth);
    }
    if (_deps.connectivity) {
        _lastOnline = _deps.connectivity->online();
        connect(_deps.connectivity, &platform::connectivity::Connectivity::changed, this,
                &SyncNotifier::_onConnectivity);
    }
    _readStoredCursor();
}

void SyncNotifier::_readStoredCursor() {
    if (!_deps.storedCursor) return;
    // The listener holds a bare `this`, so the returned handle must not outlive the notifier.
    // `resets` is captured by value to show later which session the read belonged to.
    _cursorRead = _deps.storedCursor(
        [this, resets = _resets](std::optional<std::string> text) { _onStoredCursor(resets, std::move(text)); });
}

void SyncNotifier::_onStoredCursor(std::uint64_t resets, std::optional<std::string> text) {
    // A run or a sign-in change since then knows better.
    if (resets != _resets || _state.lastSyncedAt || !text) return;
    if (const auto instant = platform::sql::parseIso8601(*text)) {
        _set(_state.copyWith(std::nullopt, instant->toLocal()));
    }
}

// Suspended coroutines hold their own copy of the flag, so they can still read false from it once
// this object is gone.
SyncNotifier::~SyncNotifier() {
    *_alive = false;
    _cursorRead.reset();
}

void SyncNotifier::_set(SyncState state) {
    _state = std::move(state);
    Q_EMIT changed();
}

// Starting a running timer restarts it, so a burst of changes ends in one run, a full debounce
// after the last change.
void SyncNotifier::_scheduleSoon() { _debounce.start(); }

void SyncNotifier::intervalTick() {
    // Only the timer asks the backoff; the other triggers call syncNow() directly even after
    // failures.
    if (_backoff.tick()) syncNow();
}

void SyncNotifier::_onDirtyCount() {
    const auto& value = _deps.dirtyCount->value();
    if (!value) return;
    const std::int64_t count = *value;
    const std::int64_t previous = _lastCount;
    _lastCount = count;
    _set(_state.copyWith(std::nullopt, std::nullopt, count));
    // A fall counts as well: 5 to 3 schedules a run, while 5 to 0 or 3 to 3 does not.
    if (count > 0 && count != previous) _scheduleSoon();
}

void SyncNotifier::_onAuth() {
    const AuthStatus now = _deps.auth->state().status;
    const AuthStatus before = _lastAuth;
    _lastAuth = now;
    if (now == AuthStatus::signedIn) {
        if (before != AuthStatus::signedIn) {
            // Raised before the new read starts, so an answer to the earlier read no longer
            // matches while the new one does.
            ++_resets;
            _set(SyncState{});
            // The pane's session is restored after it was made: what the data holds as its
            // last sync is read again for it, not dropped with the read from before.
            _readStoredCursor();
            syncNow();
        }
        return;
    }
    // Reached for every status other than signedIn. The waiting debounce is dropped and the last
    // session's figures are cleared.
    _debounce.stop();
    ++_resets;
    _set(SyncState{});
}

void SyncNotifier::_onConnectivity() {
    const std::optional<bool> now = _deps.connectivity->online();
    const std::optional<bool> before = _lastOnline;
    if (now == before) return;
    _lastOnline = now;
    // Only a known false turning true starts a run; unknown turning true just updates
    // `_lastOnline`.
    if (now == true && before == false) {
        syncNow();
    } else if (now == false) {
        _set(_state.copyWith(SyncStatus::offline));
    }
}

QCoro::Task<std::optional<SyncReport>> SyncNotifier::syncNow() {
    if (!_inFlight.valid()) {
        platform::async::Shared<Outcome> run(_run(_epoch));
        // A run that ended at once (signed out, offline) is not kept as in flight.
        if (!run.isDone()) _inFlight = run;
        return run.get();
    }
    return _inFlight.get();
}

QCoro::Task<> SyncNotifier::stop() {
    auto alive = _alive;
    _held = true;
    // Raised before the cancel, so the run already finds itself stale however soon the cancel ends
    // it. `_held` is set first to keep new runs out during the wait.
    ++_epoch;
    _debounce.stop();
    if (!_inFlight.valid()) co_return;
    if (_deps.cancel) _deps.cancel();
    auto run = _inFlight;
    co_await run.get();
    if (*alive && _inFlight.valid() && _inFlight.isDone()) _inFlight = {};
}

// Starts nothing itself; the next trigger does. A debounce stopped by stop() stays stopped.
void SyncNotifier::resume() { _held = false; }

QCoro::Task<SyncNotifier::Outcome> SyncNotifier::_run(std::uint64_t epoch) {
    auto alive = _alive;
    // Its destructor runs on every way out of the coroutine, so `_inFlight` is released after an
    // early return or a failure too. While held, a remembered change is dropped instead of
    // restarting the debounce.
    struct Forget {
        SyncNotifier* self;
        std::shared_ptr<bool> alive;
        ~Forget() {
            if (!*alive) return;
            self->_inFlight = {};
            if (self->_again && !self->_held) self->_debounce.start();
            self->_again = false;
        }
    } forget{this, alive};

    if (_held || !_deps.auth || !_deps.auth->signedIn()) co_return std::nullopt;
    if (_deps.connectivity && _deps.connectivity->online() == false) {
        _set(_state.copyWith(SyncStatus::offline, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true));
        co_return std::nullopt;
    }
    _set(_state.copyWith(SyncStatus::syncing, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true));

    // Errors are kept as values: the state is changed outside the handlers, after the
    // checks that the scope and this run are still current.
    std::optional<ApiException> apiFailure;
    std::exception_ptr otherFailure;
    bool unreadableAnswer = false;
    bool cancelled = false;
    SyncReport report;
    std::vector<std::string> sharedMessages;
    try {
        // Copies in the coroutine frame keep the callables alive during the waits, even if the
        // notifier and its `_deps` are destroyed meanwhile.
        auto ledgerSync = _deps.ledgerSync;
        auto sharedSync = _deps.sharedSync;
        auto currency = _deps.currency;
        report = co_await ledgerSync(currency());
        if (!_current(this, alive, epoch)) co_return std::nullopt;
        try {
            const SharedSyncReport shared = co_await sharedSync();
            if (!_current(this, alive, epoch)) co_return std::nullopt;
            sharedMessages = shared.rejected;
            // The ledger runs again when the shared sync reports links, and this second report
            // replaces the first. The currency is asked for anew, as it may have changed during
            // the waits.
            if (shared.links > 0) {
                report = co_await ledgerSync(_deps.currency());
                if (!_current(this, alive, epoch)) co_return std::nullopt;
            }
        } catch (const ApiException& error) {
            // A 401 or a failure without a status fails the whole run through the outer handler.
            // Another status, such as 500, only adds a message, and the ledger's report still
            // counts as a success.
            if (!error.statusCode() || *error.statusCode() == 401) throw;
            sharedMessages = {"Shared: " + error.message()};
        }
    } catch (const SyncCancelled&) {
        cancelled = true;
    } catch (const ApiException& error) {
        apiFailure = error;
    } catch (const wire::FormatError&) {
        otherFailure = std::current_exception();
        unreadableAnswer = true;
    } catch (...) {
        otherFailure = std::current_exception();
    }
    // Must come before the backoff and state are touched: the handlers above may have been entered
    // after the notifier was destroyed. A cancelled run counts neither as failed nor as succeeded.
    if (cancelled || !_current(this, alive, epoch)) co_return std::nullopt;

    if (apiFailure || otherFailure) {
        _backoff.failed();
    } else {
        _backoff.succeeded();
    }
    if (apiFailure) {
        const auto& status = apiFailure->statusCode();
        // Called before the state is set, so that a reset by _onAuth() during this call cannot
        // wipe the message set below.
        if (status == 401 && _embedded && _deps.auth) _deps.auth->sessionExpired();
        const std::string message = status == 401 ? std::string(kSessionExpiredMessage) : apiFailure->message();
        // A failure without a status is shown as offline, one with a status as error.
        _set(_state.copyWith(status ? SyncStatus::error : SyncStatus::offline, std::nullopt, std::nullopt, message));
        co_return std::nullopt;
    }
    if (otherFailure) {
        _set(_state.copyWith(SyncStatus::error, std::nullopt, std::nullopt,
                             kit::syncFailureMessage(otherFailure, unreadableAnswer)));
        co_return std::nullopt;
    }

    std::vector<std::string> all = report.rejected;
    all.insert(all.end(), sharedMessages.begin(), sharedMessages.end());
    std::optional<std::string> message;
    // Two ledger rejections and one shared message give "3 change(s) need attention", with the
    // status still idle.
    if (!all.empty()) message = std::to_string(all.size()) + " change(s) need attention";
    SyncState next = _state.copyWith(SyncStatus::idle, report.finishedAt, std::nullopt, std::nullopt, all);
    // Assigned directly because copyWith() would take an empty message as "keep the old one".
    next.message = message;
    next.unshown = report.unshown;
    _set(std::move(next));
    if (_deps.auth) _deps.auth->sessionHealthy();
    co_return report;
}

}  // namespace budget
