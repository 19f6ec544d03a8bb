#pragma once
// Reminders through the process's notification service. The service is set up once; after
// a failed set-up every call does nothing until the service comes, when the next call sets
// it up again. Errors of the service are swallowed: a reminder that cannot be shown is not
// worth a message.

#include <memory>

#include "notes/data/reminders/reminder_scheduler.h"
#include "platform/async/shared.h"
#include "platform/notify/notification_service.h"

namespace notes {

class LocalNotificationScheduler : public ReminderScheduler {
public:
    static constexpr const char* appName = "Zavrik Workspace";
    static constexpr const char* appId = "Tarnwick.ZavrikWorkspace";
    static constexpr const char* activatorId = "de2c9dd2-102e-4a8f-99e2-5b3345311f67";

    explicit LocalNotificationScheduler(std::shared_ptr<platform::notify::NotificationService> plugin);

    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<> schedule(PlannedReminder reminder) override;
    QCoro::Task<> cancel(std::int32_t id) override;
    QCoro::Task<> cancelAll() override;
    void setOnAvailable(std::function<void()> available) override { _onAvailable = std::move(available); }

    bool initialized() const { return _initialized; }
    bool failed() const { return _failed; }

private:
    QCoro::Task<bool> _init();
    QCoro::Task<bool> _setUp();
    void _serviceAppeared();

    std::shared_ptr<platform::notify::NotificationService> _plugin;
    bool _initialized = false;
    bool _failed = false;
    // The set-up in flight, which every caller awaits.
    std::optional<platform::async::Shared<bool>> _setUpRun;
    // Counts the service's arrivals: a set-up that began before the latest one does not
    // decide the flags.
    unsigned _arrivals = 0;
    std::function<void()> _onAvailable;
    std::shared_ptr<void> _appearance;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

public:
    ~LocalNotificationScheduler() override { *_alive = false; }
};

}  // namespace notes
