/*
 * Brings the scheduler from the plan in force to the newest one, one operation at a time. apply(),
 * clear() and _serviceAppeared() each await a Turn, work on _lastPlan and then release() the turn
 * to the next in line. Each coroutine holds its own copy of the _alive pointer, so after an await
 * it can tell whether the coordinator still exists before it touches a member.
 */
#include "notes/data/reminders/reminder_coordinator.h"

#include "platform/async/detach.h"

namespace notes {

// Awaiting a Turn waits until no other apply or clear runs; release() hands over to the
// next in line.
struct ReminderCoordinator::Turn {
    ReminderCoordinator* owner;
    bool await_ready() {
        // A free turn is taken without suspending; otherwise await_suspend queues the caller, and
        // release() serves the queue in order of arrival.
        if (owner->_busy) return false;
        owner->_busy = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> h) { owner->_waiting.push_back(h); }
    void await_resume() const noexcept {}
};

ReminderCoordinator::ReminderCoordinator(std::shared_ptr<ReminderScheduler> scheduler, Clock clock)
    : _scheduler(std::move(scheduler)), _clock(std::move(clock)) {
    if (!_clock) _clock = [] { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); };
    // The scheduler is shared; this coordinator lets go of it on destruction.
    if (_scheduler)
        _scheduler->setOnAvailable([this] { platform::async::detach(_serviceAppeared(), "plan reminders again"); });
    // A QCoro task starts running at once, so this takes the turn before any apply can ask for it.
    platform::async::detach(clear(), "cancel earlier reminders");
}

ReminderCoordinator::~ReminderCoordinator() {
    *_alive = false;
    if (_scheduler) _scheduler->setOnAvailable({});
    // Waiters never resume: their frames end with the tasks that own them.
    _waiting.clear();
}

ReminderCoordinator::Turn ReminderCoordinator::turn() { return Turn{this}; }

void ReminderCoordinator::release() {
    if (_waiting.empty()) {
        _busy = false;
        return;
    }
    // Still busy: the turn passes straight to the next waiter.
    const auto next = _waiting.front();
    // Removed before resuming, because the resumed coroutine may run through to its own release()
    // inside this call. For the same reason nothing here touches a member after resume().
    _waiting.pop_front();
    next.resume();
}

QCoro::Task<> ReminderCoordinator::apply(std::vector<ReminderCandidate> candidates, bool enabled) {
    const std::shared_ptr<bool> alive = _alive;
    Turn t = turn();
    co_await t;
    // The failure is held until the turn is released. Thrown straight away, it would leave _busy
    // set and the waiters stuck.
    std::exception_ptr error;
    try {
        co_await _apply(std::move(candidates), enabled);
    } catch (...) {
        error = std::current_exception();
    }
    if (*alive) release();
    if (error) std::rethrow_exception(error);
}

QCoro::Task<> ReminderCoordinator::clear() {
    const std::shared_ptr<bool> alive = _alive;
    Turn t = turn();
    co_await t;
    std::exception_ptr error;
    try {
        co_await _clear();
    } catch (...) {
        error = std::current_exception();
    }
    if (*alive) release();
    if (error) std::rethrow_exception(error);
}

QCoro::Task<> ReminderCoordinator::_serviceAppeared() {
    const std::shared_ptr<bool> alive = _alive;
    Turn t = turn();
    co_await t;
    // Nothing reached the service before it came, whatever the plan says.
    _lastPlan.clear();
    _permissionAsked = false;
    _unavailable = false;
    release();
    // The turn is released first, so an apply started by the callback does not wait for this one.
    // The flag is read after release(), since a waiter resumed there may have led to the
    // coordinator's destruction.
    if (*alive && _onAvailable) _onAvailable();
}

QCoro::Task<> ReminderCoordinator::_apply(std::vector<ReminderCandidate> candidates, bool enabled) {
    const std::shared_ptr<bool> alive = _alive;
    std::vector<PlannedReminder> next;
    // With reminders disabled next stays empty, so the diff is taken against an empty plan and no
    // permission is asked.
    if (enabled) next = ReminderPlanner::plan(candidates, _clock());
    ReminderDiff diff = ReminderPlanner::diff(_lastPlan, next);
    if (diff.cancel.empty() && diff.schedule.empty()) co_return;
    // A local copy keeps the scheduler alive across the awaits even if the coordinator goes.
    const std::shared_ptr<ReminderScheduler> scheduler = _scheduler;
    if (!next.empty() && !_permissionAsked) {
        _permissionAsked = true;
        const bool allowed = co_await scheduler->requestPermission();
        if (!*alive) co_return;
        if (!allowed) {
            // Nothing was handed over, so the next apply must compare against an empty plan.
            _lastPlan.clear();
            _unavailable = true;
            if (_onUnavailable) _onUnavailable();
            co_return;
        }
    }
    // Cancels go first: if an id were in both lists, the opposite order would remove the
    // notification just scheduled.
    for (const std::int32_t id : diff.cancel) {
        co_await scheduler->cancel(id);
        if (!*alive) co_return;
    }
    for (PlannedReminder& r : diff.schedule) {
        co_await scheduler->schedule(std::move(r));
        if (!*alive) co_return;
    }
    // Recorded only after the calls have completed. If one throws, the old plan stays and the next
    // apply works out the difference again.
    _lastPlan = std::move(next);
}

QCoro::Task<> ReminderCoordinator::_clear() {
    const std::shared_ptr<bool> alive = _alive;
    const std::shared_ptr<ReminderScheduler> scheduler = _scheduler;
    co_await scheduler->cancelAll();
    if (*alive) _lastPlan.clear();
}

}  // namespace notes
