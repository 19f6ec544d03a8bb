#pragma once
// A D-Bus daemon of the test's own, so tests never touch the user's session or system bus.
// Kept apart from the fake server: moc cannot read the raw string of its configuration.

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include "testkit/temp_dir.h"

namespace testkit {

// A bus daemon of our own with a configuration that activates nothing, so "no service"
// cannot start a real service (a notification daemon, say) that happens to be installed.
class PrivateBus {
public:
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) return;
        const QString config = _dir.qpath() + QStringLiteral("/bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        file.close();
        _process.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                QStringLiteral("--print-address")});
        if (!_process.waitForStarted(10000)) return;
        while (!_process.canReadLine() && _process.waitForReadyRead(10000)) {
        }
        _address = QString::fromUtf8(_process.readLine()).trimmed();
    }
    ~PrivateBus() {
        _process.terminate();
        if (!_process.waitForFinished(5000)) _process.kill();
        _process.waitForFinished(5000);
    }
    const QString& address() const { return _address; }

private:
    testkit::TempDir _dir;
    QProcess _process;
    QString _address;
};

}  // namespace testkit
