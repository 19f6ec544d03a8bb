/*
 * Starts the built program as a child process with its data and per-user folders inside a test's
 * folder, and stops it again when the object goes out of scope. The constructor starts it at once;
 * a test then calls waitHoldingFolder before relying on it. Error output is gathered through a
 * signal, so it grows only while events are being processed.
 */
#pragma once
// The real program started from the build tree on a data folder of its own, offscreen.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>

#include "testkit/run_task.h"

namespace {

// The real program on a data folder of its own, with every per-user folder in the test's.
class RealProgram {
public:
    RealProgram(const QString& root, const QString& dataDir) : _dataDir(dataDir) {
        QDir().mkpath(root + QStringLiteral("/runtime"));
        // A runtime folder has to belong to its user alone, mode 0700, and Qt complains about one
        // that others can enter. It must exist before its permissions can be set.
        QFile::setPermissions(root + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Starts from the test's own environment, so search paths and the like carry over and only
        // the entries below differ.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZAVRIKHUB_DATA_DIR"), dataDir);
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/xdg-data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/xdg-config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/xdg-cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        _process.setProcessEnvironment(env);
        QObject::connect(&_process, &QProcess::readyReadStandardError,
                         [this] { _stderr += _process.readAllStandardError(); });
        _process.start(QStringLiteral(ZAVRIK_HOST_PATH), {});
    }

    ~RealProgram() {
        if (_process.state() != QProcess::NotRunning) {
            // Asks first, giving the program up to 10 seconds to close its files, and kills it
            // only after that. The last wait lets the process object end with no running child.
            _process.terminate();
            if (!_process.waitForFinished(10000)) _process.kill();
            _process.waitForFinished(5000);
        }
    }

    // Running and holding its folder.
    bool waitHoldingFolder() {
        return testkit::waitUntil(
                   [&] {
                       // An early exit also ends the wait, so a program that fails to start does
                       // not cost the full 60 seconds. The Running check afterwards tells the two
                       // endings apart.
                       return _process.state() == QProcess::NotRunning ||
                              QFile::exists(_dataDir + QStringLiteral("/workspace.lock"));
                   },
                   std::chrono::seconds(60)) &&
               _process.state() == QProcess::Running;
    }

    QProcess& process() { return _process; }
    const QByteArray& stderrText() const { return _stderr; }

private:
    QString _dataDir;
    QProcess _process;
    QByteArray _stderr;
};

}  // namespace
