/*
 * Answers the org.freedesktop.Notifications calls on a bus, records each Notify and
 * CloseNotification, and gives tests copies of that record. The wrapper class keeps the recorder
 * on a second thread, whose event loop takes the D-Bus calls while the test thread reads, so a
 * mutex guards the shared list. Set-up and tear-down are posted to that thread and block the
 * caller, so registration has succeeded or failed by the time the constructor returns.
 */
#pragma once
// A recording freedesktop notification server for the tests of desktop notifications,
// on a bus of the test's own (private_bus.h).

#include <memory>
#include <mutex>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QThread>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>

namespace testkit {

// The calls the fake received, as the test reads them.
struct Received {
    QString method;
    QString appName;
    uint replacesId = 0;
    QString summary;
    QString body;
    uint id = 0;  // the id answered, or the one closed
};

class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit FakeNotificationServer(bool markup) : _markup(markup) {}

    // Copies the list under the lock, since a D-Bus call may be appending to it while the test
    // reads.
    std::vector<Received> calls() const {
        std::lock_guard lock(_mutex);
        return _calls;
    }

public Q_SLOTS:
    QStringList GetCapabilities() {
        QStringList caps{QStringLiteral("body")};
        if (_markup) caps << QStringLiteral("body-markup");
        return caps;
    }
    uint Notify(const QString& appName, uint replacesId, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        std::lock_guard lock(_mutex);
        // A replacement keeps the id it names and leaves the counter alone. Calls with replacesId
        // 0, 1 and 0 answer 1, 1 and 2. The counter starts at 1 because 0 means "replaces
        // nothing".
        const uint id = replacesId ? replacesId : _next++;
        _calls.push_back({QStringLiteral("Notify"), appName, replacesId, summary, body, id});
        return id;
    }
    void CloseNotification(uint id) {
        std::lock_guard lock(_mutex);
        _calls.push_back({QStringLiteral("CloseNotification"), {}, 0, {}, {}, id});
    }

private:
    bool _markup;
    mutable std::mutex _mutex;
    std::vector<Received> _calls;
    uint _next = 1;
};


// The fake server, living on its own thread with its own connection to the bus.
class NotificationServerThread {
public:
    NotificationServerThread(const QString& address, bool markup = false) {
        _thread.start();
        _server = new FakeNotificationServer(markup);
        _server->moveToThread(&_thread);
        // The thread must already run, because a blocking queued call waits for its event loop.
        // For the same reason this object must not be made or destroyed on that thread.
        QMetaObject::invokeMethod(
            _server,
            [this, address] {
                _connection = std::make_unique<QDBusConnection>(
                    QDBusConnection::connectToBus(address, QStringLiteral("fake-notifications")));
                // The object is exported before the name is claimed, so a client that sees the
                // service also finds its methods. A failed export skips the claim and leaves
                // registered() false.
                _registered = _connection->registerObject(QStringLiteral("/org/freedesktop/Notifications"), _server,
                                                          QDBusConnection::ExportAllSlots) &&
                              _connection->registerService(QStringLiteral("org.freedesktop.Notifications"));
            },
            Qt::BlockingQueuedConnection);
    }
    ~NotificationServerThread() {
        // The connection and the recorder are taken down on the thread that uses them, while its
        // event loop still runs; only then may the thread quit. Calls must be read before this, as
        // the record goes with the recorder.
        QMetaObject::invokeMethod(
            _server,
            [this] {
                _connection->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
                _connection.reset();
                QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
                delete _server;
            },
            Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }
    bool registered() const { return _registered; }
    std::vector<Received> calls() const { return _server->calls(); }
    std::vector<Received> notifies() const {
        std::vector<Received> out;
        for (const auto& c : calls())
            if (c.method == QLatin1String("Notify")) out.push_back(c);
        return out;
    }

private:
    QThread _thread;
    FakeNotificationServer* _server = nullptr;
    std::unique_ptr<QDBusConnection> _connection;
    bool _registered = false;
};

}  // namespace testkit
