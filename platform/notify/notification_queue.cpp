/*
 * Holds pending notifications by id and serves them all with one single-shot timer. Each change to
 * the map is followed by rearm, which aims the timer at the earliest entry. On timeout fireDue
 * takes out what is due and passes it to the callback as one batch, and rearm sets up the next
 * wait.
 */
#include "platform/notify/notification_queue.h"

#include <algorithm>
#include <utility>

namespace platform::notify {

NotificationQueue::NotificationQueue(std::function<Micros()> clock, std::chrono::milliseconds maxArm,
                                     std::function<void(std::vector<Notification>)> due)
    : _clock(std::move(clock)), _maxArm(maxArm), _due(std::move(due)) {
    _timer.setSingleShot(true);
    // With a one-hour cap and a notification 2.5 hours away, this runs after 1, 2 and 2.5 hours;
    // the first two times fireDue finds nothing due and rearm simply starts the next stretch.
    QObject::connect(&_timer, &QTimer::timeout, [this] {
        fireDue();
        rearm();
    });
}

Micros NotificationQueue::now() const {
    if (_clock) return _clock();
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

void NotificationQueue::add(Notification n) {
    if (n.at <= now()) throw NotifyError("the notification's time has passed");
    const std::int32_t id = n.id;
    _waiting[id] = std::move(n);
    rearm();
}

void NotificationQueue::remove(std::int32_t id) {
    _waiting.erase(id);
    rearm();
}

void NotificationQueue::clear() {
    _waiting.clear();
    rearm();
}

void NotificationQueue::rearm() {
    if (_waiting.empty()) {
        _timer.stop();
        return;
    }
    Micros earliest = _waiting.begin()->second.at;
    for (const auto& [id, n] : _waiting) earliest = std::min(earliest, n.at);
    // Rounded up so the timer does not aim before the due instant: 1.2 ms left becomes 2 ms. An
    // entry already overdue gives a negative wait, which the clamp turns into 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(earliest - now());
    _timer.start(std::clamp(wait, std::chrono::milliseconds(0), _maxArm));
}

void NotificationQueue::fireDue() {
    const Micros t = now();
    std::vector<Notification> due;
    for (auto it = _waiting.begin(); it != _waiting.end();) {
        if (it->second.at <= t) {
            due.push_back(std::move(it->second));
            it = _waiting.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(), [](const Notification& a, const Notification& b) { return a.at < b.at; });
    // The due entries have already left the map, so a callback that adds or removes notifications
    // cannot disturb the loop above.
    if (!due.empty()) _due(std::move(due));
}

}  // namespace platform::notify
