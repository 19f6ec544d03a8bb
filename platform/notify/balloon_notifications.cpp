/*
 * Keeps the waiting reminders in a queue and hands each due batch to the shell, one balloon per
 * reminder. init() has to succeed before schedule() accepts anything, while cancel() and
 * cancelAll() reach only reminders that still wait.
 */
#include "platform/notify/balloon_notifications.h"

#include <utility>

#include <QtCore/QLoggingCategory>

namespace platform::notify {

namespace {
Q_LOGGING_CATEGORY(lcBalloons, "platform.notify")
}

BalloonNotifications::BalloonNotifications(std::unique_ptr<BalloonShell> shell, Options options)
    : _shell(std::move(shell)), _queue(std::move(options.clock), options.maxArm, [this](std::vector<Notification> due) {
          for (const Notification& n : due) {
              if (!_shell->show(n.title, n.body.value_or("")))
                  qCWarning(lcBalloons, "the shell did not show a reminder");
          }
      }) {}

BalloonNotifications::~BalloonNotifications() {
    if (_ready) _shell->remove();
}

QCoro::Task<bool> BalloonNotifications::init(AppIdentity identity) {
    // A repeated init() adds no second icon, but one that failed before tries again.
    if (!_ready) _ready = _shell->add(identity.appName);
    co_return _ready;
}

QCoro::Task<> BalloonNotifications::schedule(Notification n) {
    if (!_ready) throw NotifyError("the notification area is not set up");
    _queue.add(std::move(n));
    co_return;
}

QCoro::Task<> BalloonNotifications::cancel(std::int32_t id) {
    _queue.remove(id);
    co_return;
}

QCoro::Task<> BalloonNotifications::cancelAll() {
    _queue.clear();
    co_return;
}

}  // namespace platform::notify
