#pragma once
// Windows reminders on the shell's balloon notifications. The shell shows a balloon only
// at once and keeps none, so this object keeps the waiting ones and shows each at its
// time; like the Linux ones they do not outlive the process. A balloon cannot be closed
// on its own: a shown one stays until the system or the next one takes it away.

#include <chrono>
#include <functional>
#include <memory>

#include "platform/notify/balloon_shell.h"
#include "platform/notify/notification_queue.h"
#include "platform/notify/notification_service.h"

namespace platform::notify {

class BalloonNotifications : public NotificationService {
public:
    struct Options {
        std::function<Micros()> clock;  // default: the system clock
        std::chrono::milliseconds maxArm = std::chrono::hours(1);
    };

    BalloonNotifications(std::unique_ptr<BalloonShell> shell, Options options);
    ~BalloonNotifications() override;

    QCoro::Task<bool> init(AppIdentity identity) override;
    QCoro::Task<> schedule(Notification n) override;
    QCoro::Task<> cancel(std::int32_t id) override;
    QCoro::Task<> cancelAll() override;

    std::size_t waitingCount() const { return _queue.size(); }

private:
    std::unique_ptr<BalloonShell> _shell;
    bool _ready = false;
    NotificationQueue _queue;
};

}  // namespace platform::notify
