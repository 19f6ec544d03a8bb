#include "hub/src/hub/qml/hub.h"

#include <exception>
#include <map>
#include <system_error>
#include <utility>
#include <variant>

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtQml/QQmlEngine>

#include <QtCore/QPromise>
#include <QtCore/QTimer>
#include <qcoro/qcorofuture.h>

#include "budget/app/budget_prefs.h"
#include "budget/embed/budget_embed_controller.h"
#include "hub/src/apps/app_clients.h"
#include "hub/src/config/data_dir.h"
#include "hub/src/sync/embedded_syncs.h"
#include "notes/data/app_database.h"
#include "notes/embed/notes_embed_controller.h"
#include "radar/data/feed_cache.h"
#include "radar/embed/radar_embed_controller.h"
#include "hub/src/platform/device_ids.h"
#include "hub/src/update/download_folder.h"
#include "platform/async/detach.h"
#include "platform/files/atomic_file.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

// Radar's keys inside the workspace, in the preferences and in its cache.
constexpr char kRadarPrefix[] = "radar.";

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

// The first count a database reports of its unsent rows; none when it cannot be read.
template <class Db>
QCoro::Task<std::optional<std::int64_t>> firstDirtyCount(Db& db) {
    auto promise = std::make_shared<QPromise<std::optional<std::int64_t>>>();
    QFuture<std::optional<std::int64_t>> future = promise->future();
    promise->start();
    auto settle = [promise](std::optional<std::int64_t> value) {
        if (promise->future().isFinished()) return;
        promise->addResult(value);
        promise->finish();
    };
    auto watch = db.watchDirtyCount([settle](const std::int64_t& count) { settle(count); },
                                    [settle](std::exception_ptr) { settle(std::nullopt); });
    const std::optional<std::int64_t> count = co_await future;
    watch.stop();
    co_return count;
}

// Awaits `task` for at most `bound`; it goes on by itself after that.
QCoro::Task<> within(QCoro::Task<> task, std::chrono::milliseconds bound) {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    auto finish = [promise] {
        if (!promise->future().isFinished()) promise->finish();
    };
    platform::async::detach(
        [](QCoro::Task<> t, std::function<void()> done) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (...) {
                done();
                throw;
            }
            done();
        }(std::move(task), finish),
        "bounded sync");
    QTimer::singleShot(bound, finish);
    co_await future;
}

// The apps' preferences of a data folder, in that folder. Earlier builds kept those of every
// folder in one file in the default place: a folder in use without a file of its own takes a
// copy of that one, once; the shared file stays as it is, for the default folder.
std::unique_ptr<platform::prefs::Prefs> openFolderPrefs(const fs::path& own, const fs::path& shared,
                                                        bool folderInUse) {
    std::error_code error;
    if (folderInUse && !fs::exists(own, error) && fs::exists(shared, error)) {
        try {
            if (auto text = platform::files::readIfExists(shared)) platform::files::writeAtomically(own, *text);
        } catch (const std::exception& failure) {
            // The folder's preferences (its last folio, its currency) start empty.
            qWarning().noquote() << "Could not take over the shared preferences:" << failure.what();
        }
    }
    const bool made = !fs::exists(own, error);
    auto prefs = std::make_unique<platform::prefs::Prefs>(own);
    // Written at once, so that a later open knows this folder had its own file from the start.
    if (made) {
        try {
            prefs->clear();
        } catch (const std::exception& failure) {
            qWarning().noquote() << "Could not write the preferences:" << failure.what();
        }
    }
    return prefs;
}

}  // namespace

QCoro::Task<std::unique_ptr<Hub>> Hub::open(HubConfig config, HubOverrides overrides) {
    const fs::path dataDir = openDataDir(config);
    // An earlier build made the settings of every folder it used.
    const bool folderInUse = fs::exists(dataDir / kSettingsFile);
    auto settings = std::make_unique<KvStore>(KvStore::open(dataDir / kSettingsFile));
    auto themes = std::make_unique<ThemeRepository>(*settings, config.notesApiBase());
    auto vault = std::make_unique<DpapiFileVault>(dataDir / kVaultFile, overrides.protector);
    auto data = HubData::open(dataDir);
    // A cached document of any age beats the shipped one: it is the server's latest word.
    auto cached = themes->cached();
    HubTokens tokens = cached ? std::move(*cached) : ThemeRepository::defaultTokens();
    // Two data folders never share the apps' preferences.
    auto prefs = overrides.prefsFile
                     ? std::make_unique<platform::prefs::Prefs>(*overrides.prefsFile)
                     : openFolderPrefs(dataDir / kPrefsFile, platform::prefs::Prefs::defaultFile(), folderInUse);
    // Such a folder's Radar cache is still in the preferences: taken over when its own file
    // is made. A new folder's cache starts empty.
    if (folderInUse && data->madeRadarCache()) {
        try {
            radar::FeedCache::move(*prefs, data->radarCache(), kRadarPrefix);
        } catch (const std::exception& error) {
            // A cache: the feed loads again.
            qWarning().noquote() << "Could not move the Radar cache:" << error.what();
        }
    }

    UpdaterOptions updaterOptions;
    updaterOptions.updateSite = updateSite(config);
    updaterOptions.currentVersion = kAppVersion;
    auto updater = std::make_unique<Updater>(overrides.updateDir ? *overrides.updateDir : defaultUpdateDir(),
                                             *settings, std::move(updaterOptions), std::move(overrides.launcher));

    auto hub = std::make_unique<Hub>(std::move(config), std::move(data), dataDir, std::move(settings), std::move(prefs),
                                     std::move(themes), std::move(tokens), std::move(updater), std::move(vault),
                                     std::move(overrides.session), std::move(overrides.apps), nullptr,
                                     std::move(overrides.focus), std::move(overrides.focusPipeTransport));
    co_await hub->_settleData();
    co_return hub;
}

Hub::Hub(HubConfig config, std::unique_ptr<HubData> data, fs::path dataDir, std::unique_ptr<KvStore> settings,
         std::unique_ptr<platform::prefs::Prefs> prefs, std::unique_ptr<ThemeRepository> themes, HubTokens tokens,
         std::unique_ptr<Updater> updater, std::unique_ptr<DpapiFileVault> vault, SessionOptions sessionOptions,
         HubAppOptions appOptions, QObject* parent, focus::FocusControllerOptions focusOptions,
         std::shared_ptr<platform::pipe::PipeTransport> focusPipeTransport)
    : QObject(parent),
      _config(std::move(config)),
      _data(std::move(data)),
      _dataDir(std::move(dataDir)),
      _settings(std::move(settings)),
      _prefs(std::move(prefs)),
      _themes(std::move(themes)),
      _updater(std::move(updater)),
      _appOptions(std::move(appOptions)),
      _tokens(std::move(tokens)),
      _themeMode(readThemeMode(*_settings)),
      _theme(_tokens, _themeMode) {
    const DeviceIds ids = ensureDeviceIds(*_settings);
    _serviceDeviceUlid = ids.service;
    _deviceInfo = DeviceInfo::forThisPc(ids.device);
    _session = std::make_unique<SessionManager>(_config, _deviceInfo, std::move(vault), std::move(sessionOptions));
    _sync = std::make_unique<SyncCoordinator>(_config, *_data, *_settings, *_session, _appOptions.sync);
    connect(_session.get(), &SessionManager::changed, this, &Hub::_sessionChanged);
    _focus = focus::FocusController::forSession(*_session, ids.device, ids.service, std::move(focusOptions),
                                                std::move(focusPipeTransport));
}

Hub::~Hub() {
    // The controllers go before the session and the databases they work over.
    disconnect(_session.get(), nullptr, this, nullptr);
    _radarEmbed.reset();
    _notesEmbed.reset();
    _budgetEmbed.reset();
    _sync.reset();
}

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
    QPointer<Hub> self(this);
    if (_session->isSignedIn()) {
        try {
            co_await _startApps();
        } catch (const std::exception& error) {
            qWarning("starting the apps failed: %s", error.what());
        }
        if (!self || _disposed) co_return;
        _sync->start();
        platform::async::detach(_sync->syncNow(), "sync at start");
        platform::async::detach(_focus->refresh(), "focus refresh");
    }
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

QCoro::Task<SignInResult> Hub::signIn(std::string identifier, std::string password, ConfirmDiscard confirmDiscard) {
    QPointer<Hub> self(this);
    // Named, not a temporary of the co_await: GCC 12 destroys those twice.
    SessionManager::AcceptUser accept = [self, confirmDiscard](HubUser user) -> QCoro::Task<bool> {
        if (!self) co_return false;
        co_return co_await self->_takeOverData(std::move(user), confirmDiscard);
    };
    SignInResult result = co_await _session->signIn(identifier, password, std::move(accept));
    if (!self) co_return result;
    const auto* ok = std::get_if<SignInOk>(&result);
    if (!ok) co_return result;
    if (ok->user.currency) _settings->set(kCurrencyKey, *ok->user.currency);
    try {
        co_await _startApps();
    } catch (const std::exception& error) {
        qWarning("starting the apps failed: %s", error.what());
    }
    if (!self || _disposed) co_return result;
    _sync->start();
    platform::async::detach(_sync->syncNow(), "sync after sign-in");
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
    // Focus is reloaded before the caller hears back, so its pages show the reconnected
    // state at once; a failed reload is Focus's own error, not the reconnect's.
    if (app == HubApp::focus) {
        try {
            co_await _focus->refresh();
        } catch (const std::exception& error) {
            qWarning("focus refresh after reconnect failed: %s", error.what());
        }
    } else if (app == HubApp::notes && _notesEmbed) {
        QPointer<notes::NotesEmbedController> notesEmbed(_notesEmbed.get());
        co_await notesEmbed->reconnected();
    } else if (app == HubApp::budget && _budgetEmbed && _budgetEmbed->container()) {
        QPointer<budget::BudgetEmbedController> budgetEmbed(_budgetEmbed.get());
        co_await budgetEmbed->reconnect();
    } else {
        platform::async::detach(_sync->syncNow(), "sync after reconnect");
    }
    co_return result;
}

QCoro::Task<std::int64_t> Hub::unsyncedCount() {
    QPointer<Hub> self(this);
    // An open note's edits still waiting for the editor's timer count too.
    co_await storePendingEdits();
    if (!self) co_return 0;
    const auto notesCount = co_await firstDirtyCount(_data->notesDb());
    if (!self) co_return 0;
    const auto budgetCount = co_await firstDirtyCount(_data->budgetDb());
    if (!notesCount || !budgetCount) throw std::runtime_error("The unsynced changes could not be counted.");
    co_return *notesCount + *budgetCount;
}

QCoro::Task<> Hub::storePendingEdits() {
    if (!_notesEmbed) co_return;
    QPointer<notes::NotesEmbedController> notesEmbed(_notesEmbed.get());
    co_await notesEmbed->storePendingEdits();
}

QCoro::Task<bool> Hub::_takeOverData(HubUser user, ConfirmDiscard confirmDiscard) {
    QPointer<Hub> self(this);
    if (_wipeMarked()) {
        // A sign-out cut short: its user agreed to lose what was left.
        co_await _clearAccountData();
        if (!self) co_return false;
    }
    // Each file names the account whose rows it holds: one wiped before the other may
    // still hold the old account's rows and cursors.
    const DataOwners owners = co_await _data->owners();
    if (!self) co_return false;
    const auto foreign = [&](const FileOwner& file, const FileOwner& other) {
        const Holding holding = holdingOf(file, other, user.ulid);
        return holding == Holding::other || holding == Holding::unknown;
    };
    if (foreign(owners.notes, owners.budget) || foreign(owners.budget, owners.notes)) {
        const std::int64_t unsynced = co_await unsyncedCount();
        if (!self) co_return false;
        if (unsynced > 0) {
            if (!confirmDiscard) co_return false;
            const bool discard = co_await confirmDiscard(unsynced);
            if (!self || !discard) co_return false;
        }
        // Rows, cursors and outbox of one account never reach another.
        co_await _clearAccountData();
        if (!self) co_return false;
    }
    if (owners.notes.named != user.ulid || owners.budget.named != user.ulid) co_await _data->claim(user.ulid);
    co_return true;
}

QCoro::Task<> Hub::_settleData() {
    QPointer<Hub> self(this);
    try {
        if (_wipeMarked()) {
            co_await _finishSignOut();
            co_return;
        }
        const auto user = _session->user();
        if (!user) co_return;
        const DataOwners owners = co_await _data->owners();
        if (!self) co_return;
        // Data that names no account is the stored user's: files of earlier builds.
        if (holdingOf(owners.notes, owners.budget, user->ulid) == Holding::other ||
            holdingOf(owners.budget, owners.notes, user->ulid) == Holding::other) {
            qWarning("this device held another account's data beside the signed-in one's; it was removed");
            co_await _clearAccountData();
            if (!self) co_return;
            co_await _data->claim(user->ulid);
        } else if (owners.notes.named != user->ulid || owners.budget.named != user->ulid) {
            co_await _data->claim(user->ulid);
        }
    } catch (const std::exception& error) {
        // The mark stays: the next sign-in finishes the wipe before it lets anyone in.
        qWarning("finishing the removal of an account's data failed: %s", error.what());
    }
}

QCoro::Task<> Hub::_finishSignOut() {
    QPointer<Hub> self(this);
    if (_session->isSignedIn()) {
        co_await _session->signOut();
        if (!self) co_return;
    }
    co_await _clearAccountData();
}

QCoro::Task<> Hub::_clearAccountData() {
    QPointer<Hub> self(this);
    _setWipeMark(true);
    co_await _data->wipe();
    if (!self) co_return;
    _removeAppFiles();
    _removePrefs(*_prefs, kRadarPrefix);
    _removePrefs(_data->radarCache(), kRadarPrefix);
    _sync->reset();
    _settings->set(kCurrencyKey, std::nullopt);
    _setWipeMark(false);
}

bool Hub::_wipeMarked() const { return _settings->getString(kWipeMarkKey).has_value(); }

void Hub::_setWipeMark(bool set) {
    if (_wipeMarked() == set) return;
    try {
        _settings->set(kWipeMarkKey, set ? std::optional<std::string>("1") : std::nullopt);
    } catch (const std::exception& error) {
        // Kept in memory for this run; each file's named account still guards the next one.
        qWarning("the wipe mark could not be stored: %s", error.what());
    }
}

QCoro::Task<std::int64_t> Hub::syncBeforeSignOut() {
    QPointer<Hub> self(this);
    const std::int64_t before = co_await unsyncedCount();
    if (!self || before == 0 || !_session->isSignedIn()) co_return before;
    co_await within(_sync->syncNow(), _appOptions.finalSyncBound);
    if (!self) co_return before;
    co_return co_await unsyncedCount();
}

QCoro::Task<std::int64_t> Hub::signOut(bool discardUnsynced) {
    QPointer<Hub> self(this);
    const std::int64_t unsynced = co_await unsyncedCount();
    if (!self) co_return unsynced;
    // Changes that never reached a server are not deleted without the user's word.
    if (unsynced > 0 && !discardUnsynced) co_return unsynced;

    // Decided: from here the sign-out ends with nothing of the account left, at the next
    // start or sign-in if something stops it now.
    _setWipeMark(true);
    _sync->stop();
    try {
        // Every run that could still write ends before the rows go: an answer arriving
        // after the wipe must not bring the old account's rows or cursors back.
        co_await _sync->cancelRuns();
        if (!self) co_return unsynced;
        if (_budgetEmbed) {
            QPointer<budget::BudgetEmbedController> budgetEmbed(_budgetEmbed.get());
            co_await budgetEmbed->cancelSync();
            if (!self) co_return unsynced;
        }
    } catch (...) {
        // Failed while the account still works here: it stays, and so does its data, also
        // what the user changes from now on.
        if (self) _setWipeMark(false);
        throw;
    }
    // The old account's reminders must not fire for the next one.
    if (_notesEmbed) {
        QPointer<notes::NotesEmbedController> notesEmbed(_notesEmbed.get());
        try {
            co_await notesEmbed->clearReminders();
        } catch (const std::exception& error) {
            qWarning("cancelling the reminders failed: %s", error.what());
        }
        if (!self) co_return unsynced;
    }
    _stopApps();
    _focus->reset();
    co_await _session->signOut();
    if (!self) co_return unsynced;
    co_await _clearAccountData();
    if (!self) co_return unsynced;
    _notify();
    co_return unsynced;
}

void Hub::budgetShown() {
    if (_budgetEmbed) _sync->attach(HubApp::budget, std::make_shared<BudgetSync>(*_budgetEmbed));
}

void Hub::budgetHidden() {
    _sync->detach(HubApp::budget);
    if (!_session->isSignedIn() || !_budgetEmbed) return;
    if (auto currency = _prefs->getString(std::string("budget.") + budget::kCurrencyKey)) {
        _settings->set(kCurrencyKey, *currency);
    }
    _sync->start();
}

std::shared_ptr<budget::SharedPreferencesBudgetPrefs> Hub::budgetPrefs() {
    return std::make_shared<budget::SharedPreferencesBudgetPrefs>(*_prefs, "budget.");
}

void Hub::dispose() {
    disconnect(_session.get(), nullptr, this, nullptr);
    _sync->dispose();
    _focus->dispose();
    if (_notesEmbed) _notesEmbed->dispose();
    if (_budgetEmbed) _budgetEmbed->dispose();
    if (_radarEmbed) _radarEmbed->dispose();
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

QObject* Hub::syncObject() const { return _sync.get(); }
QObject* Hub::notesEmbedObject() const { return _notesEmbed.get(); }
QObject* Hub::budgetEmbedObject() const { return _budgetEmbed.get(); }
QObject* Hub::radarEmbedObject() const { return _radarEmbed.get(); }

void Hub::_sessionChanged() {
    _syncRadar();
    _notify();
}

QCoro::Task<> Hub::_startApps() {
    if (!_session->isSignedIn() || _notesEmbed || _disposed) co_return;
    // Both are set before the first wait: a second call meanwhile finds them and leaves.
    _budgetEmbed = std::make_unique<budget::BudgetEmbedController>();
    QPointer<SessionManager> session(_session.get());
    const HubConfig* config = &_config;
    notes::NotesEmbedController::Options options;
    options.syncInterval = _appOptions.notesSyncInterval;
    options.connectivity = _appOptions.connectivity;
    options.reminderScheduler = _appOptions.reminderScheduler;
    options.followApplicationState = _appOptions.followApplicationState;
    _notesEmbed = std::make_unique<notes::NotesEmbedController>(
        [session, config]() -> std::shared_ptr<notes::ApiClient> {
            return std::make_shared<HubNotesApiClient>(*session, *config);
        },
        // The hub owns the database; the app only borrows it.
        std::shared_ptr<notes::AppDatabase>(std::shared_ptr<void>(), &_data->notesDb()),
        [session] {
            if (session) session->markNeedsSignIn(HubApp::notes);
        },
        *_prefs, std::make_shared<HubNotesTokenStore>(*_session), std::move(options));
    _sync->attach(HubApp::notes, std::make_shared<NotesSync>(*_notesEmbed));
    _syncRadar();
    _notify();
    QPointer<notes::NotesEmbedController> notesEmbed(_notesEmbed.get());
    co_await notesEmbed->start();
}

void Hub::_syncRadar() {
    if (!radarVisible()) {
        _stopRadar();
        return;
    }
    if (_radarEmbed || _disposed) return;
    QPointer<SessionManager> session(_session.get());
    const HubConfig* config = &_config;
    _radarEmbed = std::make_unique<radar::RadarEmbedController>(
        [session, config]() -> std::unique_ptr<radar::ApiClient> {
            return std::make_unique<HubRadarApiClient>(*session, *config);
        },
        [session] {
            if (session) session->markNeedsSignIn(HubApp::radar);
        },
        [session] {
            if (session) session->markNoAccess();
        },
        *_prefs, std::make_shared<HubRadarTokenStore>(*_session), &_data->radarCache());
    _radarEmbed->startDetached();
}

void Hub::_stopRadar() {
    if (auto* controller = _radarEmbed.release()) {
        controller->dispose();
        // A pane still showing it finishes the disposal when it goes.
        if (controller->disposed()) {
            controller->deleteLater();
        } else {
            controller->setParent(this);
            connect(controller, &radar::RadarEmbedController::released, controller, &QObject::deleteLater);
        }
    }
    _removePrefs(*_prefs, kRadarPrefix);
    _removePrefs(_data->radarCache(), kRadarPrefix);
}

void Hub::_stopApps() {
    _sync->detach(HubApp::notes);
    _sync->detach(HubApp::budget);
    if (_notesEmbed) _notesEmbed->dispose();
    _notesEmbed.reset();
    if (_budgetEmbed) _budgetEmbed->dispose();
    _budgetEmbed.reset();
    _stopRadar();
    _removeAppFiles();
}

void Hub::_removeAppFiles() {
    _removePrefs(*_prefs, "notes.");
    _removePrefs(*_prefs, "budget.");
    std::error_code error;
    fs::remove_all(receiptOutboxDir(), error);
    if (error) qWarning().noquote() << "Could not delete the receipt outbox:" << QString::fromStdString(error.message());
}

void Hub::_removePrefs(platform::prefs::Prefs& store, const std::string& prefix) {
    try {
        store.removeWithPrefix(prefix);
    } catch (const std::exception& error) {
        // Removed from memory all the same; the file catches up with the next change.
        qWarning().noquote() << "Could not write the preferences:" << error.what();
    }
}

void Hub::_notify() {
    if (!_disposed) emit changed();
}

}  // namespace hub
