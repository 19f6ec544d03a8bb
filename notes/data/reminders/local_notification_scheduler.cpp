/*
 * Passes reminders to the notification service behind a set-up that runs on first use. Permission
 * requests, scheduling and cancelling all await _init(), which joins the set-up in flight or
 * starts one. The outcome lands in _initialized or _failed, and the service's appearance clears a
 * failure so that the next call tries again.
 */
#include "notes/data/reminders/local_notification_scheduler.h"

#include <exception>

#include <QtCore/QLoggingCategory>

namespace notes {

namespace {
Q_LOGGING_CATEGORY(lcReminders, "notes.reminders")
}

LocalNotificationScheduler::LocalNotificationScheduler(std::shared_ptr<platform::notify::NotificationService> plugin)
    : _plugin(std::move(plugin)) {
    // The handle is this scheduler's own: once it goes, the service calls nothing here.
    if (_plugin) _appearance = _plugin->watchAppearance([this] { _serviceAppeared(); });
}

void LocalNotificationScheduler::_serviceAppeared() {
    // Once set up, a later appearance changes nothing and the listener is not told.
    if (_initialized) return;
    ++_arrivals;
    _failed = false;
    _setUpRun.reset();
    // Called last because the listener may call straight back in and must find the failure cleared
    // and the old run gone.
    if (_onAvailable) _onAvailable();
}

QCoro::Task<bool> LocalNotificationScheduler::_init() {
    if (_initialized) co_return true;
    if (_failed) co_return false;
    if (!_setUpRun) _setUpRun.emplace(_setUp());
    // A copy, because _serviceAppeared() may reset _setUpRun while this call is suspended.
    const platform::async::Shared<bool> run = *_setUpRun;
    const std::shared_ptr<bool> alive = _alive;
    const bool ok = co_await run.get();
    // False once the scheduler is gone, so callers return before they touch _plugin.
    co_return ok && *alive;
}

QCoro::Task<bool> LocalNotificationScheduler::_setUp() {
    const std::shared_ptr<bool> alive = _alive;
    // If the service appears during the await, the count moves from, say, 0 to 1. This run then
    // still answers its own callers but leaves both flags to the run that follows.
    const unsigned arrivals = _arrivals;
    bool ok = false;
    try {
        // Without a service ok stays false, which ends in _failed like a refused set-up.
        if (_plugin) {
            platform::notify::AppIdentity identity{appName, appId, activatorId};
            ok = co_await _plugin->init(std::move(identity));
        }
    } catch (const std::exception& e) {
        qCInfo(lcReminders, "notifications unavailable: %s", e.what());
        ok = false;
    }
    // Checked before any member is read, since the object may have been destroyed during the
    // await.
    if (!*alive) co_return false;
    if (arrivals != _arrivals) co_return ok;
    if (ok) _initialized = true;
    else _failed = true;
    co_return ok;
}

QCoro::Task<bool> LocalNotificationScheduler::requestPermission() { co_return co_await _init(); }

QCoro::Task<> LocalNotificationScheduler::schedule(PlannedReminder reminder) {
    if (!co_await _init()) co_return;
    try {
        platform::notify::Notification n;
        n.id = reminder.id;
        n.at = reminder.fireAt.instant();  // the instant alone matters
        n.title = std::move(reminder.title);
        n.body = std::move(reminder.body);
        n.launchArgument = std::move(reminder.taskUlid);
        co_await _plugin->schedule(std::move(n));
    } catch (const std::exception& e) {
        qCInfo(lcReminders, "a reminder was not scheduled: %s", e.what());
    }
}

QCoro::Task<> LocalNotificationScheduler::cancel(std::int32_t id) {
    if (!co_await _init()) co_return;
    try {
        co_await _plugin->cancel(id);
    } catch (const std::exception& e) {
        qCInfo(lcReminders, "a reminder was not cancelled: %s", e.what());
    }
}

QCoro::Task<> LocalNotificationScheduler::cancelAll() {
    if (!co_await _init()) co_return;
    try {
        co_await _plugin->cancelAll();
    } catch (const std::exception& e) {
        qCInfo(lcReminders, "reminders were not cancelled: %s", e.what());
    }
}

}  // namespace notes
