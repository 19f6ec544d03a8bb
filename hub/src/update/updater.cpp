/*
 * Looks for a newer release in a manifest, stages its verified installer in a private folder and
 * later hands it to the launch step. Timers and callers enter through check, which admits one run
 * at a time and turns failures into a state; _check judges the offer and _download fetches and
 * verifies the file. The release and the installer path are set and dropped together, and
 * installAndRestart relies on both. A coroutine may outlive the updater, so after a wait it tests
 * a QPointer before touching members. The busy flag is a plain bool, so calls belong on one
 * thread.
 */
#include "hub/src/update/updater.h"

#include <charconv>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include "hub/src/storage/kv_store.h"
#include "hub/src/update/download_folder.h"
#include "platform/async/detach.h"
#include "platform/json/json_reader.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

// Paths go to Qt as UTF-8 whatever the system's narrow code page is.
std::string utf8(const fs::path& path) { return QString::fromStdU16String(path.u16string()).toStdString(); }

// The whole text must be a number: "42x", an empty string or an overflowing value gives none.
std::optional<long long> parseInteger(const std::string& text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Lower-case hexadecimal SHA-256 of the open file, read as a stream from its start.
std::string sha256Hex(InstallerFile& file) {
    // sodium_init may be called again and then returns 1, so just a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    file.rewind();
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        const std::size_t got = file.read(buffer.data(), buffer.size());
        if (got == 0) break;
        crypto_hash_sha256_update(&state, buffer.data(), got);
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    // Two characters for each of the 32 digest bytes and one for the closing zero, 65 in all.
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// Why the downloaded file may not be staged, or none when it may.
std::optional<std::string> rejectDownload(const fs::path& part, const UpdateRelease& release) {
    // Besides returning a reason this can throw, when the part is not a plain file of this user;
    // the caller cleans up the same way for both.
    auto file = InstallerFile::open(part);
    // The size goes first because it spares hashing a file of the wrong length. A negative size is
    // refused before the cast, which would turn -1 into a huge unsigned number.
    if (release.size && (*release.size < 0 || file->size() != static_cast<std::uint64_t>(*release.size))) {
        return "size mismatch";
    }
    if (sha256Hex(*file) != release.sha256) return "sha256 mismatch";
    return std::nullopt;
}

}  // namespace

Updater::Updater(fs::path downloadDir, KvStore& settings, UpdaterOptions options, InstallerLauncher launcher,
                 std::shared_ptr<platform::http::Transport> transport, QObject* parent)
    : QObject(parent),
      _downloadDir(std::move(downloadDir)),
      _settings(settings),
      _options(std::move(options)),
      _launcher(std::move(launcher)),
      _http(
          [this] {
              // Reads _options, which is initialised by then because it is declared above _http in
              // the class; that order must stay.
              platform::http::BaseOptions base;
              base.connectTimeout = _options.connectTimeout;
              base.receiveTimeout = _options.receiveTimeout;
              return base;
          }(),
          std::move(transport)) {
    std::string site = _options.updateSite;
    while (!site.empty() && site.back() == '/') site.pop_back();
    _manifestUrl = site + manifestPath;

    _firstTimer.setSingleShot(true);
    // Nobody awaits a check begun by a timer, so its task is detached. When both timers fire close
    // together, the busy flag turns the second check away.
    const auto runCheck = [this] { platform::async::detach(check(), "update check"); };
    connect(&_firstTimer, &QTimer::timeout, this, runCheck);
    connect(&_periodicTimer, &QTimer::timeout, this, runCheck);
}

Updater::~Updater() = default;

void Updater::start() {
    stop();
    _firstTimer.start(_options.firstDelay);
    _periodicTimer.start(_options.interval);
}

void Updater::stop() {
    _firstTimer.stop();
    _periodicTimer.stop();
}

// A check already under way is not cancelled: it runs on and may still change the state, but
// without a signal.
void Updater::dispose() {
    _disposed = true;
    stop();
}

int Updater::bucket() {
    if (const auto stored = _settings.getString(bucketKey)) {
        // A stored value that is no integer or lies outside 0..99 is treated like a missing one
        // and overwritten by a new draw.
        if (const auto value = parseInteger(*stored); value && *value >= 0 && *value <= 99) {
            return static_cast<int>(*value);
        }
    }
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    const int drawn = static_cast<int>(randombytes_uniform(100));
    _settings.set(bucketKey, std::to_string(drawn));
    return drawn;
}

QCoro::Task<bool> Updater::check() {
    // While a check runs over a staged installer the state stays Ready until a download begins, so
    // a second caller gets true up to then and false during the download.
    if (_busy) co_return _state == UpdateState::Ready;
    _busy = true;
    QPointer<Updater> self(this);
    const bool wasReady = _state == UpdateState::Ready;
    // Ready is not replaced by Checking, so the staged installer can still be started while the
    // manifest is fetched.
    if (!wasReady) _setState(UpdateState::Checking);

    bool ready = false;
    // Only a check that ends with "nothing newer" may say so.
    _upToDate = false;
    try {
        ready = co_await _check(wasReady);
    } catch (const std::exception& error) {
        // The updater may have been destroyed during the wait; from here on no member may be
        // touched then, _busy included.
        if (!self) co_return false;
        qWarning().noquote() << "Update check failed:" << error.what();
        // A staged installer survives any failure, a failed download of a newer one too.
        _setState(wasReady ? UpdateState::Ready : UpdateState::Idle);
        ready = wasReady;
    }
    if (!self) co_return false;
    _busy = false;
    co_return ready;
}

QCoro::Task<bool> Updater::_check(bool wasReady) {
    QPointer<Updater> self(this);
    const QUrl manifest(QString::fromStdString(_manifestUrl));
    if (manifest.scheme() != QLatin1String("https") || manifest.host().isEmpty()) {
        throw std::runtime_error("the update site is not an https address");
    }
    platform::http::Request request("GET", _manifestUrl);
    request.headers.set("Cache-Control", "no-cache");
    request.responseType = platform::http::ResponseType::Bytes;
    request.redirects = platform::http::RedirectPolicy::NotLessSafe;
    const platform::http::Response answer = co_await _http.fetch(std::move(request));
    if (!self) co_return false;
    // Moves once an answer has arrived, before it is judged: an unreadable manifest still updates
    // the time, a fetch that throws does not.
    _lastChecked = QDateTime::currentDateTime();

    const auto document = platform::json::read(answer.body);
    if (document.is_discarded()) throw std::runtime_error("the manifest is not readable JSON");
    const auto offer = UpdateRelease::tryParse(document, manifest.host().toStdString());
    // A rollout of 25 takes buckets 0 to 24, 100 takes all of them and 0 none. The bucket is asked
    // last, so none is drawn or stored before a newer version is offered.
    if (offer && compareVersions(offer->version, _options.currentVersion) > 0 && bucket() < offer->rollout) {
        // The same version with another digest is a new offer and is downloaded again.
        if (wasReady && _release && _release->version == offer->version && _release->sha256 == offer->sha256) {
            _notify();  // the state stays; the time of the last answer moved
            co_return true;
        }
        _setState(UpdateState::Downloading);
        fs::path staged = co_await _download(*offer);
        if (!self) co_return false;
        // Set after the download has succeeded, so a throw on the way leaves the earlier release
        // and path in place.
        _release = offer;
        _installerPath = std::move(staged);
        _setState(UpdateState::Ready);
        co_return true;
    }
    // When the entry is withdrawn, no longer parses or its rollout no longer reaches this PC, an
    // installer staged earlier is deleted as well.
    if (wasReady) _forget();
    // Must precede the state change, whose signal lets listeners read the status text.
    _upToDate = true;
    _setState(UpdateState::Idle);
    co_return false;
}

// The release is taken by value, so the coroutine has its own copy across the wait.
QCoro::Task<fs::path> Updater::_download(UpdateRelease release) {
    QPointer<Updater> self(this);
    const fs::path folder = _downloadDir;
    ensurePrivateFolder(folder);
    const fs::path target = folder / ("Zavrik-Workspace-Setup-" + release.version + "-x64.exe");
    std::error_code ignored;

    // symlink_status looks at the link itself, so even a dangling link counts as present; open
    // then refuses it and the download goes ahead.
    if (fs::exists(fs::symlink_status(target, ignored))) {
        try {
            auto present = InstallerFile::open(target);
            if (sha256Hex(*present) == release.sha256) co_return target;
        } catch (const std::exception&) {
            // Not usable as it is (a link, someone else's, unreadable): download anew.
        }
    }

    fs::path part = target;
    part += ".part";
    // createExclusive fails when the name is taken, so what an interrupted download left behind
    // has to go first.
    fs::remove(part, ignored);
    createExclusive(part);
    try {
        platform::http::Request request("GET", release.url);
        request.responseType = platform::http::ResponseType::Bytes;
        request.downloadTo = utf8(part);
        // Stops as soon as the bytes pass the announced size (or the installer bound).
        request.maxAnswerBytes = release.size && *release.size >= 0 ? static_cast<std::uint64_t>(*release.size)
                                                                    : kMaxInstallerBytes;
        request.redirects = platform::http::RedirectPolicy::NotLessSafe;
        co_await _http.fetch(std::move(request));
    } catch (...) {
        fs::remove(part, ignored);
        throw;
    }
    // Without the updater nobody would take the file over; the cleanup uses locals, which the
    // coroutine frame still holds.
    if (!self) {
        fs::remove(part, ignored);
        co_return fs::path{};
    }

    try {
        // The check's file is closed before the part is removed or renamed.
        if (const auto reason = rejectDownload(part, release)) throw std::runtime_error(*reason);
        // Called without an error code, the removal and the rename throw on failure and so reach
        // the cleanup below.
        fs::remove(target);
        fs::rename(part, target);
    } catch (...) {
        fs::remove(part, ignored);
        throw;
    }

    // Only the new installer stays; single deletions may fail without harm.
    for (fs::directory_iterator it(folder, ignored), end; !ignored && it != end; it.increment(ignored)) {
        if (it->path() == target) continue;
        std::error_code typeError;
        // Directories stay. The type is that of the entry itself, so a link to a directory is
        // removed as a link and its target is untouched.
        if (it->symlink_status(typeError).type() == fs::file_type::directory) continue;
        std::error_code removeError;
        fs::remove(it->path(), removeError);
    }
    co_return target;
}

bool Updater::installAndRestart() {
    if (_state != UpdateState::Ready || !_release || !_installerPath) return false;
    std::unique_ptr<InstallerFile> file;
    try {
        // Opened and hashed again because the file may have changed or vanished since it was
        // staged, perhaps hours ago.
        file = InstallerFile::open(*_installerPath);
        if (sha256Hex(*file) != _release->sha256) {
            qWarning() << "The staged installer no longer matches its digest";
            file.reset();
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "The staged installer cannot be checked:" << error.what();
        file.reset();
    }
    if (!file) {
        _forget();
        _setState(UpdateState::Idle);
        return false;
    }
    // The launch step gets the very file just checked, still open.
    _launcher(*file);
    // The default launcher ends the process and does not get here. If a launcher throws, the state
    // stays Ready and the installer stays staged for another try.
    return true;
}

void Updater::_forget() {
    // exchange leaves the member empty, whereas an optional that was moved from would still claim
    // to hold a path.
    const auto staged = std::exchange(_installerPath, std::nullopt);
    _release.reset();
    if (staged) {
        std::error_code ignored;
        fs::remove(*staged, ignored);
    }
}

void Updater::_setState(UpdateState state) {
    // Setting the same state again is silent, which is why _check calls _notify itself when just
    // the time has moved.
    if (_state == state) return;
    _state = state;
    _notify();
}

void Updater::_notify() {
    if (!_disposed) emit changed();
}

QString Updater::releaseVersion() const {
    return _release ? QString::fromStdString(_release->version) : QString();
}

QString Updater::statusText() const {
    switch (_state) {
    case UpdateState::Idle:
        return _upToDate ? QStringLiteral("You're up to date.") : QStringLiteral("Updates install themselves.");
    case UpdateState::Checking:
        return QStringLiteral("Checking for updates…");
    case UpdateState::Downloading:
        return QStringLiteral("Downloading an update…");
    case UpdateState::Ready:
        return QStringLiteral("Version ") + releaseVersion() + QStringLiteral(" is ready. Restart to update.");
    }
    return {};
}

}  // namespace hub
