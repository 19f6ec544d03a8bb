#pragma once
// Keeps the desktop notifications in step with the reminder tasks: every change gives a
// full plan, and only its difference from the plan in force reaches the scheduler.
// Applies and clears run one after another, each against the plan the previous one left,
// so an older plan never overwrites a newer one.

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "notes/data/reminders/reminder_scheduler.h"

namespace notes {

class ReminderCoordinator {
public:
    using Clock = std::function<Micros()>;

    // Starts by cancelling every notification of the app: what an earlier run or an
    // earlier account left behind must not fire. The first apply waits for that.
    explicit ReminderCoordinator(std::shared_ptr<ReminderScheduler> scheduler, Clock clock = {});
    ~ReminderCoordinator();
    ReminderCoordinator(const ReminderCoordinator&) = delete;
    ReminderCoordinator& operator=(const ReminderCoordinator&) = delete;

    // Completes when the scheduler has been updated (after earlier applies and clears).
    QCoro::Task<> apply(std::vector<ReminderCandidate> candidates, bool enabled);
    // Cancels every notification of the app and forgets the plan.
    QCoro::Task<> clear();

    const std::vector<PlannedReminder>& lastPlan() const { return _lastPlan; }
    bool permissionAsked() const { return _permissionAsked; }
    // The scheduler refused its set-up: no reminder can fire until the notification service
    // comes. Told to the callback, so the screens can say so instead of staying silent.
    bool unavailable() const { return _unavailable; }
    void setOnUnavailable(std::function<void()> callback) { _onUnavailable = std::move(callback); }
    // The service came: the plan is forgotten and permission is asked again, so the owner's
    // next apply hands every waiting reminder over. Told to the callback after that reset.
    void setOnAvailable(std::function<void()> callback) { _onAvailable = std::move(callback); }
    // Nothing queued or running.
    bool idle() const { return !_busy; }

private:
    struct Turn;
    Turn turn();
    void release();
    QCoro::Task<> _apply(std::vector<ReminderCandidate> candidates, bool enabled);
    QCoro::Task<> _clear();
    QCoro::Task<> _serviceAppeared();

    std::shared_ptr<ReminderScheduler> _scheduler;
    Clock _clock;
    std::vector<PlannedReminder> _lastPlan;
    bool _permissionAsked = false;
    bool _unavailable = false;
    std::function<void()> _onUnavailable;
    std::function<void()> _onAvailable;
    bool _busy = false;
    std::deque<std::coroutine_handle<>> _waiting;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace notes
