#pragma once
// Desktop notifications shown at a set time, one per id. On Windows these are toasts that
// the system keeps; on Linux the freedesktop notification service shows them and this
// process keeps the waiting ones (they do not outlive it).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <qcoro/qcorotask.h>

namespace platform::notify {

using Micros = std::chrono::sys_time<std::chrono::microseconds>;

struct AppIdentity {
    std::string appName;      // shown as the sender
    std::string appId;        // the application user model id (Windows)
    std::string activatorId;  // the COM activator GUID (Windows)
};

// A call the service refused: a time already passed, or no service at all.
struct NotifyError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Notification {
    std::int32_t id = 0;
    Micros at{};  // UTC instant at which it shows
    std::string title;
    std::optional<std::string> body;
    std::string launchArgument;  // given back on activation where the platform supports it
};

class NotificationService {
public:
    virtual ~NotificationService() = default;
    // Sets the service up; false when notifications cannot be shown.
    virtual QCoro::Task<bool> init(AppIdentity identity) = 0;
    // Shows `n` at its time, replacing what waits or shows under its id. Throws
    // NotifyError when the time has already passed.
    virtual QCoro::Task<> schedule(Notification n) = 0;
    // Drops the waiting notification or closes the shown one; an unknown id is harmless.
    virtual QCoro::Task<> cancel(std::int32_t id) = 0;
    // Every notification of this app.
    virtual QCoro::Task<> cancelAll() = 0;
    // Calls `appeared` each time the system's notification service comes (a desktop
    // session can start it after this program), for as long as the handle is kept. A
    // platform whose service is always there never calls it.
    virtual std::shared_ptr<void> watchAppearance(std::function<void()> appeared) {
        (void)appeared;
        return nullptr;
    }
};

// The one service of this process (the platform's implementation), made on first use
// on the UI thread.
std::shared_ptr<NotificationService> processNotificationService();

}  // namespace platform::notify
