#pragma once
// The Linux stand-in for scheduled toasts: the freedesktop notification service
// (org.freedesktop.Notifications on the session bus) shows a notification at once, so
// this object keeps the waiting ones (a NotificationQueue) and sends each at its time.
// Every D-Bus call is asynchronous.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>

#include "platform/notify/notification_queue.h"
#include "platform/notify/notification_service.h"

namespace platform::notify {

class FreedesktopNotifications : public QObject, public NotificationService {
    Q_OBJECT

public:
    struct Options {
        QDBusConnection connection = QDBusConnection::sessionBus();
        std::function<Micros()> clock;  // default: the system clock
        std::chrono::milliseconds maxArm = std::chrono::hours(1);
    };

    explicit FreedesktopNotifications(Options options, QObject* parent = nullptr);

    QCoro::Task<bool> init(AppIdentity identity) override;
    QCoro::Task<> schedule(Notification n) override;
    QCoro::Task<> cancel(std::int32_t id) override;
    QCoro::Task<> cancelAll() override;
    // Told when a process takes the service's name on the bus.
    std::shared_ptr<void> watchAppearance(std::function<void()> appeared) override;

    // How many wait to be shown.
    std::size_t waitingCount() const { return _queue.size(); }

private Q_SLOTS:
    void onNotificationClosed(uint serverId, uint reason);
    void onServiceRegistered();

private:
    QCoro::Task<> send(Notification n);
    QCoro::Task<> close(std::uint32_t serverId);

    Options _options;
    AppIdentity _identity;
    bool _bodyMarkup = false;
    bool _closedConnected = false;
    std::vector<std::weak_ptr<std::function<void()>>> _appearanceWatchers;
    NotificationQueue _queue;
    std::map<std::int32_t, std::uint32_t> _shown;  // our id -> the server's id
    std::map<std::int32_t, std::uint64_t> _sending;  // our id -> the send in flight
    std::uint64_t _sendCount = 0;
};

// "&", "<" and ">" as entities, for a server that reads markup in the body.
std::string escapeBodyMarkup(const std::string& text);

}  // namespace platform::notify
