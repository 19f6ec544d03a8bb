#pragma once
// The self-updater: checks the update manifest shortly after start and then on a fixed
// interval, stages a verified installer when a newer release includes this PC in its
// rollout, and starts it on request. A change notifier for the pages.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <qcoro/qcorotask.h>

#include "hub/src/platform/device_info.h"
#include "hub/src/update/installer_file.h"
#include "hub/src/update/update_release.h"
#include "platform/http/http_client.h"

namespace hub {

class KvStore;

struct UpdaterOptions {
    // "https://host[:port]"; the manifest is its "/updates/latest.json".
    std::string updateSite;
    std::string currentVersion = kAppVersion;
    std::chrono::milliseconds firstDelay = std::chrono::seconds(20);
    std::chrono::milliseconds interval = std::chrono::hours(3);
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(10);
    std::chrono::milliseconds receiveTimeout = std::chrono::seconds(300);
};

class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(UpdateState state READ state NOTIFY changed)
    Q_PROPERTY(QString releaseVersion READ releaseVersion NOTIFY changed)
    Q_PROPERTY(QDateTime lastChecked READ lastChecked NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)

public:
    enum class UpdateState { Idle, Checking, Downloading, Ready };
    Q_ENUM(UpdateState)

    static constexpr const char* bucketKey = "update.bucket";
    static constexpr const char* manifestPath = "/updates/latest.json";
    // A download whose manifest names no size stops past this many bytes.
    static constexpr std::uint64_t kMaxInstallerBytes = 1ull << 30;

    // `downloadDir` must be private to the user (see ensurePrivateFolder); `settings`
    // must outlive the updater. Without a transport the updater's client makes its own.
    Updater(std::filesystem::path downloadDir, KvStore& settings, UpdaterOptions options,
            InstallerLauncher launcher = launchInstallerAndExit,
            std::shared_ptr<platform::http::Transport> transport = nullptr, QObject* parent = nullptr);
    ~Updater() override;

    // (Re)starts the first-check timer and the periodic timer, both counted from now.
    void start();
    void stop();
    // Answers whether an installer is ready. A call while another check runs answers at
    // once instead of checking again.
    QCoro::Task<bool> check();
    // Re-verifies the staged installer and hands it, still open, to the launch step.
    // False when nothing is staged or the file was damaged (it is then dropped). Errors
    // of the launch step reach the caller.
    bool installAndRestart();
    // This PC's rollout bucket, 0..99, drawn once and kept in the settings.
    int bucket();
    // No notifications after this; the timers stop.
    void dispose();

    UpdateState state() const { return _state; }
    const std::optional<UpdateRelease>& release() const { return _release; }
    const std::optional<std::filesystem::path>& installerPath() const { return _installerPath; }
    QDateTime lastChecked() const { return _lastChecked; }
    QString releaseVersion() const;
    QString statusText() const;

signals:
    void changed();

private:
    QCoro::Task<bool> _check(bool wasReady);
    QCoro::Task<std::filesystem::path> _download(UpdateRelease release);
    void _forget();
    void _setState(UpdateState state);
    void _notify();

    std::filesystem::path _downloadDir;
    KvStore& _settings;
    UpdaterOptions _options;
    std::string _manifestUrl;
    InstallerLauncher _launcher;
    platform::http::HttpClient _http;

    UpdateState _state = UpdateState::Idle;
    std::optional<UpdateRelease> _release;
    std::optional<std::filesystem::path> _installerPath;
    QDateTime _lastChecked;

    QTimer _firstTimer;
    QTimer _periodicTimer;
    bool _busy = false;
    bool _disposed = false;
    // The last check ended with nothing newer to take (not with a failure).
    bool _upToDate = false;
};

using UpdateState = Updater::UpdateState;

}  // namespace hub
