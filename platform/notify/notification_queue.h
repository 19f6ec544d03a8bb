#pragma once
// The waiting notifications of a service whose system shows a notification only at once:
// this process keeps them and hands each over at its time. One timer serves the earliest,
// armed at most `maxArm` ahead and checked against the wall clock, because long timer
// intervals overflow and drift across suspend.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include <QtCore/QTimer>

#include "platform/notify/notification_service.h"

namespace platform::notify {

class NotificationQueue {
public:
    // `due` gets the notifications whose time came, earliest first.
    NotificationQueue(std::function<Micros()> clock, std::chrono::milliseconds maxArm,
                      std::function<void(std::vector<Notification>)> due);

    // Keeps `n` until its time, replacing what waits under its id. Throws NotifyError
    // when the time has already passed.
    void add(Notification n);
    void remove(std::int32_t id);
    void clear();
    std::size_t size() const { return _waiting.size(); }
    Micros now() const;

private:
    void rearm();
    void fireDue();

    std::function<Micros()> _clock;
    std::chrono::milliseconds _maxArm;
    std::function<void(std::vector<Notification>)> _due;
    QTimer _timer;
    std::map<std::int32_t, Notification> _waiting;
};

}  // namespace platform::notify
