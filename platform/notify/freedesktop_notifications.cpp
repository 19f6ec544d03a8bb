/*
 * Shows reminders through the desktop's notification service over D-Bus. They wait in a queue, and
 * each due one is sent by its own detached coroutine. The id the server answers with is kept, so
 * that a later send can replace the notification and a cancel can close it. Two maps keyed by the
 * reminder's id carry this: _sending for calls still out, _shown for what the server confirmed.
 * init() sets the app name and the body format that the sends use.
 */
#include "platform/notify/freedesktop_notifications.h"

#include <utility>
#include <vector>

#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusServiceWatcher>
#include <qcoro/qcorodbuspendingcall.h>

#include "platform/async/detach.h"

namespace platform::notify {

namespace {
Q_LOGGING_CATEGORY(lcNotify, "platform.notify")

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage call(const QString& method) { return QDBusMessage::createMethodCall(kService, kPath, kInterface, method); }
}  // namespace

// Each input character is looked at once, so the ampersand of an entity written to the output is
// not escaped again.
std::string escapeBodyMarkup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

FreedesktopNotifications::FreedesktopNotifications(Options options, QObject* parent)
    : QObject(parent),
      _options(std::move(options)),
      _queue(_options.clock, _options.maxArm, [this](std::vector<Notification> due) {
          for (Notification& n : due) platform::async::detach(send(std::move(n)), "show a notification");
      }) {
    // The desktop session may start its notification service after this program.
    auto* watcher = new QDBusServiceWatcher(kService, _options.connection, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &FreedesktopNotifications::onServiceRegistered);
}

std::shared_ptr<void> FreedesktopNotifications::watchAppearance(std::function<void()> appeared) {
    auto handle = std::make_shared<std::function<void()>>(std::move(appeared));
    // Only a weak reference is kept: the caller's handle decides how long the callback lives, and
    // dropping it ends the watch.
    _appearanceWatchers.push_back(handle);
    return handle;
}

void FreedesktopNotifications::onServiceRegistered() {
    qCInfo(lcNotify, "the notification service came");
    std::erase_if(_appearanceWatchers, [](const auto& w) { return w.expired(); });
    // A watcher may drop its handle, or add another, while being told.
    const auto watchers = _appearanceWatchers;
    // The lock keeps a callback alive while it runs, even if it drops its own handle.
    for (const auto& weak : watchers)
        if (const auto appeared = weak.lock()) (*appeared)();
}

QCoro::Task<bool> FreedesktopNotifications::init(AppIdentity identity) {
    // The object may be destroyed while the call is out, so this is checked after the wait, before
    // any member is touched.
    QPointer<FreedesktopNotifications> self(this);
    _identity = std::move(identity);
    if (!_options.connection.isConnected()) co_return false;
    const QDBusMessage reply = co_await _options.connection.asyncCall(call(QStringLiteral("GetCapabilities")));
    if (!self) co_return false;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcNotify, "no notification service: %s", qPrintable(reply.errorMessage()));
        co_return false;
    }
    _bodyMarkup = reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
    // Calling init() again asks for the capabilities anew but does not connect the signal twice.
    if (!_closedConnected)
        _closedConnected = _options.connection.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"),
                                                       this, SLOT(onNotificationClosed(uint, uint)));
    co_return true;
}

QCoro::Task<> FreedesktopNotifications::schedule(Notification n) {
    _queue.add(std::move(n));
    co_return;
}

QCoro::Task<> FreedesktopNotifications::cancel(std::int32_t id) {
    _queue.remove(id);
    // Without its entry, a send still waiting for its answer knows it was cancelled and closes
    // what the server showed.
    _sending.erase(id);
    const auto shown = _shown.find(id);
    if (shown == _shown.end()) co_return;
    const std::uint32_t serverId = shown->second;
    // Erased before the wait, since the iterator may not stay valid across it.
    _shown.erase(shown);
    co_await close(serverId);
}

QCoro::Task<> FreedesktopNotifications::cancelAll() {
    _queue.clear();
    _sending.clear();
    // Other sends and closed signals may change _shown while this loop waits, so it walks a copy
    // of its own.
    const auto shown = std::exchange(_shown, {});
    for (const auto& [id, serverId] : shown) co_await close(serverId);
}

void FreedesktopNotifications::onNotificationClosed(uint serverId, uint) {
    for (auto it = _shown.begin(); it != _shown.end();) {
        if (it->second == serverId) it = _shown.erase(it);
        else ++it;
    }
}

QCoro::Task<> FreedesktopNotifications::send(Notification n) {
    QPointer<FreedesktopNotifications> self(this);
    const std::int32_t id = n.id;
    // Tells this send from a later one of the same id. If id 9 goes out as number 5 and again as 6
    // before the first answer, that answer finds 6 in _sending and is not recorded.
    const std::uint64_t sendNumber = ++_sendCount;
    _sending[id] = sendNumber;
    const auto shown = _shown.find(id);
    const uint replaces = shown == _shown.end() ? 0u : shown->second;
    QString body = QString::fromStdString(n.body.value_or(""));
    if (_bodyMarkup) body = QString::fromStdString(escapeBodyMarkup(n.body.value_or("")));
    QDBusMessage message = call(QStringLiteral("Notify"));
    // The Notify method fixes the order and types of these arguments; -1 leaves the time-out to
    // the server.
    message << QString::fromStdString(_identity.appName) << replaces << QString() << QString::fromStdString(n.title)
            << body << QStringList() << QVariantMap() << int(-1);
    const QDBusMessage reply = co_await _options.connection.asyncCall(message);
    if (!self) co_return;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(lcNotify, "could not show a notification: %s", qPrintable(reply.errorMessage()));
        co_return;
    }
    const std::uint32_t serverId = reply.arguments().constFirst().toUInt();
    const auto current = _sending.find(id);
    if (current == _sending.end() || current->second != sendNumber) {
        // Cancelled, or sent again, while the call was out: this one must not stay. A send
        // that went out before this id came back could not replace it, so close it here.
        co_await close(serverId);
        co_return;
    }
    // From here on cancel() finds the notification in _shown instead.
    _sending.erase(current);
    _shown[id] = serverId;
}

QCoro::Task<> FreedesktopNotifications::close(std::uint32_t serverId) {
    QDBusMessage message = call(QStringLiteral("CloseNotification"));
    message << serverId;
    // No member is used after this wait, so it needs no check that the object still lives.
    const QDBusMessage reply = co_await _options.connection.asyncCall(message);
    if (reply.type() == QDBusMessage::ErrorMessage)
        qCInfo(lcNotify, "could not close a notification: %s", qPrintable(reply.errorMessage()));
}

}  // namespace platform::notify
