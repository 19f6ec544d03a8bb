#pragma once
// One notes app instance: what the host hands in (embedding settings, preferences,
// database, token store, API-client factory) and the services made from it on first use.
// Standalone, missing inputs get their defaults; the preferences have none.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <map>
#include <unordered_map>
#include <vector>

#include <qcoro/qcorotask.h>

#include "notes/core/embed_config.h"
#include "notes/data/pending_edits.h"
#include "notes/data/providers.h"
#include "notes/data/settings.h"

namespace platform::prefs {
class Prefs;
}
namespace platform::connectivity {
class Connectivity;
}
namespace platform::notify {
class NotificationService;
}

namespace notes {

class AppDatabase;
class ApiClient;
class AttachmentsApi;
class AuthNotifier;
class AuthRepository;
class ActivityRepository;
class FriendRepository;
class NoteRepository;
class NoteSaver;
class ReminderCoordinator;
class ReminderScheduler;
class TaskListRepository;
class TaskRepository;
class SocialApi;
class SyncNotifier;
class SyncService;
class TokenStore;

// Opens a link outside the app; answers whether the platform opened it.
using LinkOpener = std::function<QCoro::Task<bool>(std::string uri)>;

// Reading the preferences of a scope that was given none.
struct MissingPreferences : std::logic_error {
    MissingPreferences() : std::logic_error("sharedPreferencesProvider must be overridden") {}
};

class Scope {
public:
    struct Inputs {
        std::optional<EmbedConfig> embedConfig;
        // Required; the host keeps it alive longer than the scope.
        platform::prefs::Prefs* preferences = nullptr;
        // Default: the standalone database file.
        std::shared_ptr<AppDatabase> database;
        // Default: the secure store.
        std::shared_ptr<TokenStore> tokenStore;
        // Default: a plain client on the built-in address whose expired session signs out.
        std::function<std::shared_ptr<ApiClient>()> apiClientFactory;
        // Default: the platform's reachability.
        std::shared_ptr<platform::connectivity::Connectivity> connectivity;
        // Wait after a change of the dirty count before a pass.
        std::chrono::milliseconds syncDebounce{2000};
        // Default: the browser, for http and https links only.
        LinkOpener linkOpener;
        // Default: the process's desktop notifications.
        std::shared_ptr<ReminderScheduler> reminderScheduler;
        // "Now" of the reminder planning; default: the system clock.
        std::function<platform::sql::Micros()> clock;
    };

    explicit Scope(Inputs inputs);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    const std::optional<EmbedConfig>& embedConfig() const { return _inputs.embedConfig; }
    bool isEmbedded() const;
    std::string prefsPrefix() const;
    // Throws MissingPreferences without an input.
    platform::prefs::Prefs& preferences() const;
    // Where the sync keeps its pull cursor.
    std::string lastPulledAtKey() const;

    const std::shared_ptr<AppDatabase>& database();
    const std::shared_ptr<TokenStore>& tokenStore();
    const std::shared_ptr<ApiClient>& apiClient();
    const std::shared_ptr<AuthRepository>& authRepository();
    AuthNotifier& auth();
    // The signed-in user's ulid at this moment, "" without one.
    std::string meUlid();
    platform::connectivity::Connectivity& connectivity();
    const std::shared_ptr<SyncService>& syncService();
    SyncNotifier& sync();
    SocialApi& socialApi();
    AttachmentsApi& attachmentsApi();

    // Repositories over the database.
    NoteRepository& noteRepository();
    TaskRepository& taskRepository();
    TaskListRepository& taskListRepository();
    ActivityRepository& activityRepository();
    FriendRepository& friendRepository();

    // Live state, each made on first read and kept for the scope's life.
    State<NotesFilter>& notesFilter();
    // The notes of the filter; subscribes anew on every change of the filter.
    Live<std::vector<NoteRow>>& notes();
    Live<std::optional<NoteRow>>& note(const std::string& ulid);
    Live<std::vector<NoteRow>>& sharedNotes();
    Live<std::vector<TaskListRow>>& taskLists();
    Live<std::optional<TaskListRow>>& taskList(const std::string& ulid);
    // The latest lists by ULID; empty while there are none.
    State<TaskListMap>& taskListByUlid();
    Live<std::vector<TaskListRow>>& sharedTaskLists();
    Live<std::vector<TaskRow>>& tasksInList(const std::string& ulid);
    Live<std::vector<TaskRow>>& allTasks();
    State<OpenCounts>& openCounts();
    Live<std::vector<TaskRow>>& reminders();
    Live<std::vector<ActivityRow>>& activities();
    // The Activity tab's badge.
    State<int>& unacknowledgedCount();
    Live<std::vector<FriendRow>>& friends();
    Live<std::vector<FriendRow>>& acceptedFriends();

    SettingsNotifier& settings();

    // The wide layouts' selections: a note's ULID or "new:<n>"; a list's ULID. None at start.
    State<std::optional<std::string>>& selectedNote();
    State<std::optional<std::string>>& selectedTaskList();
    // The notes a "new:<n>" selection's editor has stored, by that selection: a pane made
    // again (the section left and opened) shows the note, not another empty editor.
    std::unordered_map<std::string, std::string>& paneNewNotes() { return _paneNewNotes; }
    // A list just made in the list sheet: its page, once open, puts the caret in its
    // "New task" line, where the user's next typing goes.
    std::string& listToFill() { return _listToFill; }

    const LinkOpener& linkOpener();

    const std::shared_ptr<ReminderScheduler>& reminderScheduler();
    // Made on first read; from then on it replans on every change of the reminder tasks,
    // of the lists and of the reminders switch.
    ReminderCoordinator& reminderCoordinator();
    // True once the reminder notifications could not be set up on this device.
    State<bool>& remindersUnavailable();
    // Cancels every reminder notification of the app (reminders switched off, signing
    // out); the workspace calls it when the account signs out, before dispose().
    QCoro::Task<> clearReminders();

    // The open editors' edits not stored yet.
    PendingEdits& pendingEdits() { return _pendingEdits; }
    // Notes whose editor went while what it held could not be stored (a full disk), by note:
    // kept with what was typed, and tried again, until stored or opened again.
    std::map<std::string, std::shared_ptr<NoteSaver>>& keptNotes() { return _keptNotes; }

    // Stops the sync and drops the services; a pass in flight stops at its next step.
    // A sync() asked for afterwards never syncs.
    void dispose();
    bool isDisposed() const { return _disposed; }
    // False from disposal on; outlives the scope, for work that may finish after it.
    std::shared_ptr<const bool> alive() const { return _alive; }

private:
    Inputs _inputs;
    bool _disposed = false;
    // Answers false once the scope is gone or disposed; shared with callbacks.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    PendingEdits _pendingEdits;
    std::map<std::string, std::shared_ptr<NoteSaver>> _keptNotes;
    std::shared_ptr<TokenStore> _tokenStore;
    std::shared_ptr<ApiClient> _apiClient;
    std::shared_ptr<AuthRepository> _authRepository;
    std::unique_ptr<AuthNotifier> _auth;
    std::shared_ptr<SyncService> _syncService;
    std::unique_ptr<SyncNotifier> _sync;
    std::unique_ptr<SocialApi> _socialApi;
    std::unique_ptr<AttachmentsApi> _attachmentsApi;

    void _replanReminders();

    std::unique_ptr<NoteRepository> _noteRepository;
    std::unique_ptr<TaskRepository> _taskRepository;
    std::unique_ptr<TaskListRepository> _taskListRepository;
    std::unique_ptr<ActivityRepository> _activityRepository;
    std::unique_ptr<FriendRepository> _friendRepository;
    std::unique_ptr<State<NotesFilter>> _notesFilter;
    std::unique_ptr<WatchedLive<std::vector<NoteRow>>> _notes;
    std::unordered_map<std::string, std::unique_ptr<WatchedLive<std::optional<NoteRow>>>> _note;
    std::unique_ptr<WatchedLive<std::vector<NoteRow>>> _sharedNotes;
    std::unique_ptr<WatchedLive<std::vector<TaskListRow>>> _taskLists;
    std::unordered_map<std::string, std::unique_ptr<WatchedLive<std::optional<TaskListRow>>>> _taskList;
    std::unique_ptr<State<TaskListMap>> _taskListByUlid;
    std::unique_ptr<WatchedLive<std::vector<TaskListRow>>> _sharedTaskLists;
    std::unordered_map<std::string, std::unique_ptr<WatchedLive<std::vector<TaskRow>>>> _tasksInList;
    std::unique_ptr<WatchedLive<std::vector<TaskRow>>> _allTasks;
    std::unique_ptr<State<OpenCounts>> _openCounts;
    std::unique_ptr<WatchedLive<std::vector<TaskRow>>> _reminders;
    std::unique_ptr<WatchedLive<std::vector<ActivityRow>>> _activities;
    std::unique_ptr<State<int>> _unacknowledgedCount;
    std::unique_ptr<WatchedLive<std::vector<FriendRow>>> _friends;
    std::unique_ptr<WatchedLive<std::vector<FriendRow>>> _acceptedFriends;
    std::unique_ptr<SettingsNotifier> _settings;
    std::unique_ptr<State<std::optional<std::string>>> _selectedNote;
    std::unique_ptr<State<std::optional<std::string>>> _selectedTaskList;
    std::unordered_map<std::string, std::string> _paneNewNotes;
    std::string _listToFill;
    std::shared_ptr<ReminderScheduler> _reminderScheduler;
    std::unique_ptr<ReminderCoordinator> _reminderCoordinator;
    std::unique_ptr<State<bool>> _remindersUnavailable;
};

}  // namespace notes
