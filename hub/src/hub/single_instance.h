#pragma once
// One run per data folder. Two runs on one folder would each write "settings.json" and
// "vault.bin" whole from their own memory, and a sign-out in one would wipe the databases
// under the other. The first run holds a lock file in the folder and listens on a local
// socket in a user-private place named from the folder; a later start asks it to show
// its window and ends.

#include <filesystem>
#include <memory>

#include <QtCore/QLockFile>
#include <QtCore/QObject>
#include <QtCore/QString>

class QLocalServer;

namespace hub {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const std::filesystem::path& dataDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder's lock (a crashed run's stale lock is taken over) and starts
    // listening. False: a live run holds the folder.
    bool acquire();

    // For a start that lost the lock: asks the running one to raise and activate its
    // window, retrying while it may still be starting. True when the request was sent.
    bool askRunningToActivate(int timeoutMs = 3000);

    // The lock file inside the data folder, and the local socket's name for that folder.
    static QString lockPath(const std::filesystem::path& dataDir);
    static QString serverName(const std::filesystem::path& dataDir);

    // How paths compare: byte for byte here, and on Windows without case and with either
    // separator, so two spellings of one folder find one another.
    enum class PathRules { Posix, Windows };
    // The folder's part of the server name.
    static QString folderKey(const std::filesystem::path& dataDir, PathRules rules);

signals:
    // Another start on the same folder asked this run to show its window.
    void activationRequested();

private:
    void onConnection();

    QString _serverName;
    QLockFile _lock;
    std::unique_ptr<QLocalServer> _server;
};

}  // namespace hub
