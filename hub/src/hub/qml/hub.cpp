#include "hub/src/hub/qml/hub.h"

#include <exception>
#include <map>
#include <system_error>
#include <utility>
#include <variant>

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtQml/QQmlEngine>

#include "hub/src/config/data_dir.h"
#include "hub/src/platform/device_ids.h"
#include "hub/src/update/download_folder.h"
#include "platform/async/detach.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

std::map<QQmlEngine*, QPointer<Hub>>& provided() {
    static std::map<QQmlEngine*, QPointer<Hub>> map;
    return map;
}

// The updater wants the site; the configuration names the manifest on it.
std::string updateSite(const HubConfig& config) {
    std::string url = config.updateManifestUrl();
    const std::string path = Updater::manifestPath;
    if (url.size() >= path.size() && url.compare(url.size() - path.size(), path.size(), path) == 0) {
        url.erase(url.size() - path.size());
    }
    return url;
}

}  // namespace

QCoro::Task<std::unique_ptr<Hub>> Hub::open(HubConfig config, HubOverrides overrides) {
    const fs::path dataDir = openDataDir(config);
    auto settings = std::make_unique<KvStore>(KvStore::open(dataDir / kSettingsFile));
    auto themes = std::make_unique<ThemeRepository>(*settings, config.notesApiBase());
    auto vault = std::make_unique<DpapiFileVault>(dataDir / kVaultFile, overrides.protector);
    auto data = HubData::open(dataDir);
    // A cached document of any age beats the shipped one: it is the server's latest word.
    auto cached = themes->cached();
    HubTokens tokens = cached ? std::move(*cached) : ThemeRepository::defaultTokens();
    auto prefs = std::make_unique<platform::prefs::Prefs>(
        overrides.prefsFile ? *overrides.prefsFile : platform::prefs::Prefs::defaultFile());

    UpdaterOptions updaterOptions;
    updaterOptions.updateSite = updateSite(config);
    updaterOptions.currentVersion = kAppVersion;
    auto updater = std::make_unique<Updater>(overrides.updateDir ? *overrides.updateDir : defaultUpdateDir(),
                                             *settings, std::move(updaterOptions), std::move(overrides.launcher));

    auto hub = std::make_unique<Hub>(std::move(config), std::move(data), dataDir, std::move(settings), std::move(prefs),
                                     std::move(themes), std::move(tokens), std::move(updater), std::move(vault),
                                     std::move(overrides.session), nullptr, std::move(overrides.focus),
                                     std::move(overrides.focusPipeTransport));
    co_return hub;
}

Hub::Hub(HubConfig config, std::unique_ptr<HubData> data, fs::path dataDir, std::unique_ptr<KvStore> settings,
         std::unique_ptr<platform::prefs::Prefs> prefs, std::unique_ptr<ThemeRepository> themes, HubTokens tokens,
         std::unique_ptr<Updater> updater, std::unique_ptr<DpapiFileVault> vault, SessionOptions sessionOptions,
         QObject* parent, focus::FocusControllerOptions focusOptions,
         std::shared_ptr<platform::pipe::PipeTransport> focusPipeTransport)
    : QObject(parent),
      _config(std::move(config)),
      _data(std::move(data)),
      _dataDir(std::move(dataDir)),
      _settings(std::move(settings)),
      _prefs(std::move(prefs)),
      _themes(std::move(themes)),
      _updater(std::move(updater)),
      _tokens(std::move(tokens)),
      _themeMode(readThemeMode(*_settings)),
      _theme(_tokens, _themeMode) {
    const DeviceIds ids = ensureDeviceIds(*_settings);
    _serviceDeviceUlid = ids.service;
    _deviceInfo = DeviceInfo::forThisPc(ids.device);
    _session = std::make_unique<SessionManager>(_config, _deviceInfo, std::move(vault), std::move(sessionOptions));
    connect(_session.get(), &SessionManager::changed, this, &Hub::_sessionChanged);
    _focus = focus::FocusController::forSession(*_session, ids.device, ids.service, std::move(focusOptions),
                                                std::move(focusPipeTransport));
}

Hub::~Hub() = default;

Hub* Hub::create(QQmlEngine* engine, QJSEngine*) {
    auto& map = provided();
    const auto it = map.find(engine);
    if (it == map.end() || !it->second) {
        qWarning() << "No hub was provided to this QML engine";
        return nullptr;
    }
    QJSEngine::setObjectOwnership(it->second, QJSEngine::CppOwnership);
    return it->second;
}

void Hub::provide(QQmlEngine* engine, Hub* hub) {
    auto& map = provided();
    if (map.find(engine) == map.end()) {
        QObject::connect(engine, &QObject::destroyed, engine, [engine] { provided().erase(engine); });
    }
    map[engine] = hub;
    HubTheme::provide(engine, &hub->theme());
}

QCoro::Task<> Hub::boot() {
    // Starting the embedded apps, the coordinator and Focus for a stored user joins here
    // once those services exist.
    if (_session->isSignedIn()) platform::async::detach(_focus->refresh(), "focus refresh");
    platform::async::detach(refreshTheme(), "theme refresh");
    _updater->start();
    co_return;
}

QCoro::Task<> Hub::refreshTheme() {
    QPointer<Hub> self(this);
    HubTokens tokens = co_await _themes->load();
    if (!self || _disposed) co_return;
    if (tokens != _tokens) emit themeAboutToChange();
    _tokens = std::move(tokens);
    _theme.setTokens(_tokens);
    _notify();
}

void Hub::setThemeMode(ThemeMode mode) {
    if (mode != _themeMode && !_disposed) emit themeAboutToChange();
    _themeMode = mode;
    storeThemeMode(*_settings, mode);
    _theme.setMode(mode);
    _notify();
}

QCoro::Task<SignInResult> Hub::signIn(std::string identifier, std::string password) {
    QPointer<Hub> self(this);
    SignInResult result = co_await _session->signIn(identifier, password);
    if (!self) co_return result;
    const auto* ok = std::get_if<SignInOk>(&result);
    if (!ok) co_return result;
    if (ok->user.currency) _settings->set(kCurrencyKey, *ok->user.currency);
    // The local blocking service shares the sign-in; its refusal must not turn a
    // successful sign-in into a failed one.
    try {
        co_await _focus->afterSignIn(std::move(identifier), std::move(password));
        if (!self) co_return result;
        if (_focus->mode() != focus::FocusMode::service) co_await _focus->refresh();
    } catch (const std::exception& error) {
        qWarning("focus after sign-in failed: %s", error.what());
    }
    co_return result;
}

QCoro::Task<SignInResult> Hub::reconnect(HubApp app, std::string password) {
    QPointer<Hub> self(this);
    SignInResult result = co_await _session->reconnect(app, std::move(password));
    if (!self || !std::holds_alternative<SignInOk>(result)) co_return result;
    // Resuming the notes and budget apps and syncing join here once those services exist.
    // Focus is reloaded before the caller hears back, so its pages show the reconnected
    // state at once; a failed reload is Focus's own error, not the reconnect's.
    if (app == HubApp::focus) {
        try {
            co_await _focus->refresh();
        } catch (const std::exception& error) {
            qWarning("focus refresh after reconnect failed: %s", error.what());
        }
    }
    co_return result;
}

QCoro::Task<> Hub::signOut() {
    QPointer<Hub> self(this);
    _stopApps();
    _focus->reset();
    co_await _session->signOut();
    if (!self) co_return;
    co_await _data->wipe();
    if (!self) co_return;
    _settings->removeWhere([](const std::string& key) { return key.rfind("sync.", 0) == 0; });
    _settings->set(kCurrencyKey, std::nullopt);
    _notify();
}

void Hub::dispose() {
    disconnect(_session.get(), nullptr, this, nullptr);
    _focus->dispose();
    _updater->dispose();
    _session->dispose();
    _disposed = true;
}

Glance& Hub::glance() {
    if (!_glance) _glance = std::make_unique<Glance>(*_data);
    return *_glance;
}

fs::path Hub::receiptOutboxDir() const { return _dataDir / "budget" / "receipt_outbox"; }

bool Hub::signedIn() const { return _session->isSignedIn(); }

bool Hub::radarVisible() const { return _session->isSignedIn() && _session->visible(HubApp::radar); }

QString Hub::themeModeName() const {
    switch (_themeMode) {
        case ThemeMode::light:
            return QStringLiteral("light");
        case ThemeMode::dark:
            return QStringLiteral("dark");
        case ThemeMode::system:
            break;
    }
    return QStringLiteral("system");
}

QString Hub::dataDirText() const { return QString::fromStdU16String(_dataDir.u16string()); }

void Hub::_sessionChanged() { _notify(); }

void Hub::_stopApps() {
    _removePrefs("notes.");
    _removePrefs("budget.");
    _removePrefs("radar.");
    std::error_code error;
    fs::remove_all(receiptOutboxDir(), error);
    if (error) qWarning().noquote() << "Could not delete the receipt outbox:" << QString::fromStdString(error.message());
}

void Hub::_removePrefs(const std::string& prefix) {
    try {
        _prefs->removeWithPrefix(prefix);
    } catch (const std::exception& error) {
        // Removed from memory all the same; the file catches up with the next change.
        qWarning().noquote() << "Could not write the preferences:" << error.what();
    }
}

void Hub::_notify() {
    if (!_disposed) emit changed();
}

}  // namespace hub
