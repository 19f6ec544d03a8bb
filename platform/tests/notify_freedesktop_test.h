/*
 * Answers the org.freedesktop.Notifications interface through Qt slots and keeps what it was
 * asked. Notify and CloseNotification each append one record in arrival order, which a test reads
 * back through calls(). One mutex guards the records and the id counter, so a call may arrive on
 * one thread while the test reads on another.
 */
#pragma once
// A recording freedesktop notification server for the notification tests.

#include <mutex>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

namespace notifytest {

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
        // A non-zero replacesId is answered unchanged, whether or not it was handed out before,
        // and uses up no number: replacesId 0, 7, 0 on a fresh server gives 1, 7, 2.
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

}  // namespace notifytest
