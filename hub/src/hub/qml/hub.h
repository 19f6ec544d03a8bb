#pragma once
// The workspace root: made once by `open` before the first frame and kept for the whole
// run. It owns the workspace's services and is the one object every page observes: the
// QML singleton `Hub` of the Zavrik.Hub module, which tells its listeners (`changed`) on
// every session change, theme change and sign-out.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include "hub/focus/focus_controller.h"
#include "hub/src/auth/session_manager.h"
#include "hub/src/auth/sign_in_result.h"
#include "hub/src/config/hub_config.h"
#include "hub/src/data/glance.h"
#include "hub/src/data/hub_data.h"
#include "hub/src/platform/device_info.h"
#include "hub/src/storage/dpapi_file_vault.h"
#include "hub/src/storage/kv_store.h"
#include "hub/src/sync/sync_coordinator.h"
#include "hub/src/theme/hub_tokens.h"
#include "hub/src/theme/qml/hub_theme.h"
#include "hub/src/theme/theme_mode.h"
#include "hub/src/theme/theme_repository.h"
#include "hub/src/update/installer_file.h"
#include "hub/src/update/updater.h"
#include "platform/prefs/prefs.h"
#include "platform/protect/data_protector.h"

class QQmlEngine;
class QJSEngine;

namespace notes {
class NotesEmbedController;
class ReminderScheduler;
}  // namespace notes
namespace budget {
class BudgetEmbedController;
class SharedPreferencesBudgetPrefs;
}  // namespace budget
namespace radar {
class RadarEmbedController;
}  // namespace radar
namespace platform::connectivity {
class Connectivity;
}

namespace hub {

// What the embedded apps and the sync run with; the defaults are the product's.
struct HubAppOptions {
    SyncCoordinator::Options sync;
    // Longest wait for the final sync before a sign-out.
    std::chrono::milliseconds finalSyncBound = std::chrono::seconds(15);
    // The notes app's reminders; default: the desktop's notifications.
    std::shared_ptr<notes::ReminderScheduler> reminderScheduler;
    // The notes app's view of the network; default: the platform's.
    std::shared_ptr<platform::connectivity::Connectivity> connectivity;
    // The notes app's own timer.
    std::chrono::milliseconds notesSyncInterval = std::chrono::seconds(60);
    // The controllers follow the application's foreground state.
    bool followApplicationState = true;
};

// What the entry leaves at the product's defaults and tests replace.
struct HubOverrides {
    // The shared preferences file; else "shared_preferences.json" in the data folder.
    std::optional<std::filesystem::path> prefsFile;
    // The updater's download folder; else the user's private folder under the temp folder.
    std::optional<std::filesystem::path> updateDir;
    // Seals the vault; else the current user's data protection.
    std::shared_ptr<platform::protect::DataProtector> protector;
    SessionOptions session;
    InstallerLauncher launcher = launchInstallerAndExit;
    HubAppOptions apps;
    // The focus controller's poll, countdown and clock, and how it reaches the pipe (the
    // system's transport when null).
    focus::FocusControllerOptions focus;
    std::shared_ptr<platform::pipe::PipeTransport> focusPipeTransport;
};

class Hub : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The vault holds a user.
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(bool radarVisible READ radarVisible NOTIFY changed)
    // "system", "light" or "dark".
    Q_PROPERTY(QString themeMode READ themeModeName NOTIFY changed)
    Q_PROPERTY(QString dataDir READ dataDirText CONSTANT)
    // The sync coordinator (one state per app).
    Q_PROPERTY(QObject* sync READ syncObject CONSTANT)
    // The embedded apps' controllers; null while they do not run.
    Q_PROPERTY(QObject* notesEmbed READ notesEmbedObject NOTIFY changed)
    Q_PROPERTY(QObject* budgetEmbed READ budgetEmbedObject NOTIFY changed)
    Q_PROPERTY(QObject* radarEmbed READ radarEmbedObject NOTIFY changed)

public:
    static constexpr const char* kSettingsFile = "settings.json";
    static constexpr const char* kVaultFile = "vault.bin";
    static constexpr const char* kPrefsFile = "shared_preferences.json";
    static constexpr const char* kCurrencyKey = "budget.currency";
    // Set while an account's data is being removed from this device (from the moment a
    // sign-out is decided until nothing of the account is left); whatever stops the
    // removal, the next start or sign-in finishes it before anything shows.
    static constexpr const char* kWipeMarkKey = "data.wipeUnfinished";

    // Opens the data directory (created with its parents; the file system's error when it
    // cannot be), the settings, the vault, both databases, the theme tokens, the
    // preferences and the updater, and builds the hub over them. Before it answers, a
    // sign-out cut short is finished, and a stored user's files hold no other account's data.
    static QCoro::Task<std::unique_ptr<Hub>> open(HubConfig config, HubOverrides overrides = {});

    // Makes the device identifiers, reads the vault into the session and the theme mode
    // from the settings. `themes` and `updater` work over `settings`.
    Hub(HubConfig config, std::unique_ptr<HubData> data, std::filesystem::path dataDir,
        std::unique_ptr<KvStore> settings,
        std::unique_ptr<platform::prefs::Prefs> prefs, std::unique_ptr<ThemeRepository> themes, HubTokens tokens,
        std::unique_ptr<Updater> updater, std::unique_ptr<DpapiFileVault> vault, SessionOptions sessionOptions = {},
        HubAppOptions appOptions = {}, QObject* parent = nullptr, focus::FocusControllerOptions focusOptions = {},
        std::shared_ptr<platform::pipe::PipeTransport> focusPipeTransport = nullptr);
    ~Hub() override;
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;

    // The engine's singleton: the hub given to `provide` for that engine (null without one).
    static Hub* create(QQmlEngine* engine, QJSEngine*);
    // Makes `hub` (which outlives the engine's use of it) and its theme the singletons
    // `Hub` and `HubTheme` of `engine`; call before the engine loads a page.
    static void provide(QQmlEngine* engine, Hub* hub);

    // Start-up work after the first frame; nobody awaits it. Never fails.
    QCoro::Task<> boot();
    // Reloads the tokens (cache, server, stale cache, default) and applies them.
    QCoro::Task<> refreshTheme();
    void setThemeMode(ThemeMode mode);
    // Asked, with the count of unsynced changes, whether they may go; answers true to go on.
    using ConfirmDiscard = std::function<QCoro::Task<bool>(std::int64_t unsynced)>;

    // Signs in to every app; a failure comes back as SignInFailed and changes nothing here.
    // This device's data of another account is cleared first; with unsynced changes in it
    // only when `confirmDiscard` answers true (none declines), else the sign-in is declined.
    QCoro::Task<SignInResult> signIn(std::string identifier, std::string password,
                                     ConfirmDiscard confirmDiscard = {});
    // Signs one app in again for the stored user; on success that app resumes.
    QCoro::Task<SignInResult> reconnect(HubApp app, std::string password);
    // Rows of both databases not yet sent to their servers, after the notes editors have
    // stored what they hold.
    QCoro::Task<std::int64_t> unsyncedCount();
    // Stores what the open panes hold unsaved (an open note's typing its editor has not
    // written yet); completes once it is in the databases, and rethrows a failure.
    QCoro::Task<> storePendingEdits();
    // With changes waiting: one final sync of both apps (bounded), then the count of
    // changes still unsynced. Zero means signing out loses nothing.
    QCoro::Task<std::int64_t> syncBeforeSignOut();
    // Signs out at the servers and clears this user's rows, settings, preferences and
    // files, unless unsynced changes would go without `discardUnsynced`: then nothing
    // changes. Answers the count of unsynced changes found.
    QCoro::Task<std::int64_t> signOut(bool discardUnsynced = false);
    // The budget pane's first frame, and its disposal: budget syncing goes to the pane
    // and back to the coordinator.
    Q_INVOKABLE void budgetShown();
    Q_INVOKABLE void budgetHidden();
    // The budget app's preferences (prefix "budget."); a new one on every read.
    std::shared_ptr<budget::SharedPreferencesBudgetPrefs> budgetPrefs();
    // Stops the updater and the session and stops notifying.
    void dispose();

    const HubConfig& config() const { return _config; }
    KvStore& settings() { return *_settings; }
    HubData& data() { return *_data; }
    // Made on first use.
    Glance& glance();
    SessionManager& session() { return *_session; }
    ThemeRepository& themes() { return *_themes; }
    Updater& updater() { return *_updater; }
    focus::FocusController& focus() { return *_focus; }
    platform::prefs::Prefs& prefs() { return *_prefs; }
    SyncCoordinator& sync() { return *_sync; }
    notes::NotesEmbedController* notesEmbed() const { return _notesEmbed.get(); }
    budget::BudgetEmbedController* budgetEmbed() const { return _budgetEmbed.get(); }
    radar::RadarEmbedController* radarEmbed() const { return _radarEmbed.get(); }
    const std::filesystem::path& dataDirPath() const { return _dataDir; }
    const DeviceInfo& deviceInfo() const { return _deviceInfo; }
    const std::string& serviceDeviceUlid() const { return _serviceDeviceUlid; }
    const HubTokens& tokens() const { return _tokens; }
    ThemeMode themeMode() const { return _themeMode; }
    HubTheme& theme() { return _theme; }
    // dataDir/budget/receipt_outbox.
    std::filesystem::path receiptOutboxDir() const;

    bool signedIn() const;
    bool radarVisible() const;
    QString themeModeName() const;
    QString dataDirText() const;
    QObject* syncObject() const;
    QObject* notesEmbedObject() const;
    QObject* budgetEmbedObject() const;
    QObject* radarEmbedObject() const;

signals:
    void changed();
    // The theme mode or tokens are about to change; the window still shows the old look.
    void themeAboutToChange();

private:
    void _sessionChanged();
    // Makes the notes and budget controllers (once while signed in) and starts notes.
    QCoro::Task<> _startApps();
    // Disposes the controllers; their preferences and files go.
    void _stopApps();
    // Before `user` is stored: the data of another account goes, unsynced changes only
    // when confirmed (a sign-out cut short was confirmed already). False leaves everything
    // as it was.
    QCoro::Task<bool> _takeOverData(HubUser user, ConfirmDiscard confirmDiscard);
    // At open, before the first frame: a marked wipe is finished; a stored user's files
    // that hold another account's data are cleared, and the rest named for the user.
    QCoro::Task<> _settleData();
    // The rest of a sign-out that a stop cut short: the session ends, the data goes.
    QCoro::Task<> _finishSignOut();
    // Removes everything of the account whose data this device holds: both databases'
    // rows, the sync settings, the apps' preferences and files, the currency; under the
    // wipe mark, which goes last.
    QCoro::Task<> _clearAccountData();
    bool _wipeMarked() const;
    void _setWipeMark(bool set);
    // The apps' preferences and the receipt outbox.
    void _removeAppFiles();
    // Radar's controller follows Radar's sign-in state.
    void _syncRadar();
    void _stopRadar();
    void _removePrefs(platform::prefs::Prefs& store, const std::string& prefix);
    void _notify();

    HubConfig _config;
    std::unique_ptr<HubData> _data;
    std::unique_ptr<Glance> _glance;
    std::filesystem::path _dataDir;
    std::unique_ptr<KvStore> _settings;
    std::unique_ptr<platform::prefs::Prefs> _prefs;
    std::unique_ptr<ThemeRepository> _themes;
    std::unique_ptr<Updater> _updater;
    std::string _serviceDeviceUlid;
    DeviceInfo _deviceInfo;
    std::unique_ptr<SessionManager> _session;
    std::unique_ptr<focus::FocusController> _focus;
    HubAppOptions _appOptions;
    std::unique_ptr<SyncCoordinator> _sync;
    std::unique_ptr<budget::BudgetEmbedController> _budgetEmbed;
    std::unique_ptr<notes::NotesEmbedController> _notesEmbed;
    std::unique_ptr<radar::RadarEmbedController> _radarEmbed;
    HubTokens _tokens;
    ThemeMode _themeMode = ThemeMode::system;
    HubTheme _theme;
    bool _disposed = false;
};

}  // namespace hub
