#include "platform/notify/notification_service.h"

#if defined(_WIN32)
#include "platform/notify/balloon_notifications.h"
#include "platform/win32/shell_balloon.h"
#else
#include "platform/notify/freedesktop_notifications.h"
#endif

namespace platform::notify {

std::shared_ptr<NotificationService> processNotificationService() {
    // Kept to the end of the process: the notes app's schedulers come and go, the
    // notifications they handed over stay.
#if defined(_WIN32)
    static auto* service = new std::shared_ptr<NotificationService>(std::make_shared<BalloonNotifications>(
        std::make_unique<win32::ShellBalloon>(), BalloonNotifications::Options{}));
#else
    static auto* service = new std::shared_ptr<NotificationService>(
        std::make_shared<FreedesktopNotifications>(FreedesktopNotifications::Options{}));
#endif
    return *service;
}

}  // namespace platform::notify
