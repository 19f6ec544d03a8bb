#include "hub/src/hub/single_instance.h"

#include <algorithm>

#include <QtCore/QCryptographicHash>
#include <QtCore/QDebug>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#if defined(Q_OS_WIN)
#include "hub/src/hub/foreground_win32.h"
#endif

namespace hub {

namespace {

constexpr char kActivate[] = "activate\n";

#if defined(Q_OS_WIN)
constexpr SingleInstance::PathRules kPathRules = SingleInstance::PathRules::Windows;
#else
constexpr SingleInstance::PathRules kPathRules = SingleInstance::PathRules::Posix;
#endif

}  // namespace

QString SingleInstance::folderKey(const std::filesystem::path& dataDir, PathRules rules) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(dataDir, error);
    if (error) canonical = dataDir;
    const auto text = canonical.u8string();
    QByteArray bytes(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
    if (rules == PathRules::Windows) {
        // One separator, no trailing one (a drive's root keeps its own), one case.
        QString path = QString::fromUtf8(bytes);
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
        while (path.size() > 3 && path.endsWith(QLatin1Char('\\'))) path.chop(1);
        bytes = path.toUpper().toUtf8();
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(24));
}

SingleInstance::SingleInstance(const std::filesystem::path& dataDir, QObject* parent)
    : QObject(parent), _serverName(serverName(dataDir)), _lock(lockPath(dataDir)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockPath(const std::filesystem::path& dataDir) {
    return QDir(QString::fromStdU16String(dataDir.u16string())).filePath(QStringLiteral("workspace.lock"));
}

QString SingleInstance::serverName(const std::filesystem::path& dataDir) {
    const QString name = QStringLiteral("zavrik-workspace-") + folderKey(dataDir, kPathRules);
#if defined(Q_OS_WIN)
    // A pipe name; the server admits only this user.
    return name;
#else
    // A socket path in the per-user runtime folder (0700), not in the shared /tmp.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
#endif
}

bool SingleInstance::acquire() {
    if (!_lock.tryLock(0)) return false;
    _server = std::make_unique<QLocalServer>();
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the folder's lock, so a leftover socket is a crashed run's.
    QLocalServer::removeServer(_serverName);
    connect(_server.get(), &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    if (!_server->listen(_serverName)) {
        // The lock still keeps a second run out; it just cannot raise this window.
        qWarning().noquote() << "The workspace cannot listen for later starts:" << _server->errorString();
    }
    return true;
}

bool SingleInstance::askRunningToActivate(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(_serverName);
        if (socket.waitForConnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)))) {
#if defined(Q_OS_WIN)
            win32::allowPipeServerToComeForward(static_cast<std::intptr_t>(socket.socketDescriptor()));
#endif
            socket.write(kActivate);
            const bool sent = socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 100)));
            socket.disconnectFromServer();
            return sent;
        }
        // The running one may be between taking the lock and listening.
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
}

void SingleInstance::onConnection() {
    while (QLocalSocket* socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // One short request; anything else is dropped with the connection.
            const QByteArray line = socket->readAll();
            if (line.startsWith(QByteArrayLiteral("activate"))) emit activationRequested();
            socket->disconnectFromServer();
        });
    }
}

}  // namespace hub
