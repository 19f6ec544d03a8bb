/*
 * Builds the services and live data of an app instance lazily: an accessor makes its object on the
 * first call, gets what that needs through other accessors, and keeps the result for later calls.
 * Rows flow from the database through the repositories into watched lists, and from some of these
 * into derived states, such as the open counts, that recompute on a changed signal. Callbacks
 * handed to shared services carry a weak reference to the alive flag and check it before they
 * touch the scope. dispose() clears that flag, then drops the sync, the reminder coordinator and
 * the sign-in, in that order.
 */
#include "notes/scope.h"

#include "notes/core/link_opener.h"
#include "notes/data/activity_repository.h"
#include "notes/data/app_database.h"
#include "notes/data/friend_repository.h"
#include "notes/data/note_repository.h"
#include "notes/data/reminders/local_notification_scheduler.h"
#include "notes/data/reminders/reminder_coordinator.h"
#include "notes/data/task_list_repository.h"
#include "notes/data/task_repository.h"
#include "notes/data/auth/auth_notifier.h"
#include "notes/data/auth/auth_repository.h"
#include "notes/data/auth/secure_token_store.h"
#include "notes/data/remote/api_client.h"
#include "notes/data/remote/attachments_api.h"
#include "notes/data/remote/social_api.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/data/sync/sync_service.h"
#include "platform/async/detach.h"
#include "platform/connectivity/connectivity.h"
#include "platform/notify/notification_service.h"
#include "platform/prefs/prefs.h"

namespace notes {

Scope::Scope(Inputs inputs) : _inputs(std::move(inputs)) {}

Scope::~Scope() { dispose(); }

// Runs its body once: the destructor calls it too, and returns at once if the host already
// disposed the scope. Both flags change before anything is torn down, so a callback that fires
// during the teardown already finds the scope disposed.
void Scope::dispose() {
    if (_disposed) return;
    _disposed = true;
    *_alive = false;
    // The sync first: it listens to the sign-in state.
    if (_sync) _sync->dispose();
    _sync.reset();
    // Notifications already handed over stay; the coordinator stops replanning.
    _reminderCoordinator.reset();
    // Goes after the sync notifier, which was given a raw pointer to this object.
    _auth.reset();
    // Nothing can store them any more.
    _keptNotes.clear();
}

// The qualifier reaches the free function; without it the name would find this member, which takes
// no argument. The same holds for prefsPrefix(), taskListByUlid(), openCounts() and
// unacknowledgedCount() below.
bool Scope::isEmbedded() const { return notes::isEmbedded(_inputs.embedConfig); }

std::string Scope::prefsPrefix() const { return notes::prefsPrefix(_inputs.embedConfig); }

// authRepository(), auth(), syncService() and settings() come through here when they first build
// their objects, so without preferences those calls throw as well.
platform::prefs::Prefs& Scope::preferences() const {
    if (!_inputs.preferences) throw MissingPreferences();
    return *_inputs.preferences;
}

// A prefix of "a." gives "a.sync.last_pulled_at". auth() and syncService() both take the key from
// here, so they mean the same entry.
std::string Scope::lastPulledAtKey() const { return prefsPrefix() + "sync.last_pulled_at"; }

// A default made here is stored back into the inputs, so later callers share that one database
// just as if the host had passed it. connectivity() and linkOpener() do the same.
const std::shared_ptr<AppDatabase>& Scope::database() {
    if (!_inputs.database) _inputs.database = std::make_shared<AppDatabase>();
    return _inputs.database;
}

const std::shared_ptr<TokenStore>& Scope::tokenStore() {
    if (!_tokenStore) _tokenStore = _inputs.tokenStore ? _inputs.tokenStore : std::make_shared<SecureTokenStore>();
    return _tokenStore;
}

const std::shared_ptr<ApiClient>& Scope::apiClient() {
    if (!_apiClient) {
        // The host's factory is asked once and its client is used as it comes; the sign-out on an
        // expired session below is wired only into the default client.
        if (_inputs.apiClientFactory) {
            _apiClient = _inputs.apiClientFactory();
        } else {
            // The client is shared and can outlive the scope. Its callback then either fails to
            // lock the flag or reads false from it, and leaves `this` alone.
            std::weak_ptr<bool> alive = _alive;
            _apiClient = std::make_shared<ApiClient>(
                [this, alive] {
                    if (auto a = alive.lock(); a && *a) auth().sessionExpired();
                },
                tokenStore());
        }
    }
    return _apiClient;
}

const std::shared_ptr<AuthRepository>& Scope::authRepository() {
    if (!_authRepository)
        _authRepository = std::make_shared<AuthRepository>(apiClient(), tokenStore(), &preferences(), prefsPrefix());
    return _authRepository;
}

AuthNotifier& Scope::auth() {
    if (!_auth) {
        AuthNotifier::Inputs in;
        // Passed as a function, so this step does not build the repository and the API client,
        // whose expiry callback itself calls auth().
        in.repository = [this] { return authRepository(); };
        in.embedConfig = _inputs.embedConfig;
        in.database = database();
        in.preferences = &preferences();
        in.cursorKey = lastPulledAtKey();
        _auth = std::make_unique<AuthNotifier>(std::move(in));
    }
    return *_auth;
}

std::string Scope::meUlid() { return auth().meUlid(); }

platform::connectivity::Connectivity& Scope::connectivity() {
    if (!_inputs.connectivity) _inputs.connectivity = std::make_shared<platform::connectivity::SystemConnectivity>();
    return *_inputs.connectivity;
}

// The service is shared, so a pass in flight can outlive the scope. For that reason the callbacks
// hold the database by shared_ptr and ask the alive flag before they use the preferences or the
// scope. In order they read the cursor, store it, name the signed-in user and tell whether the
// scope still lives.
const std::shared_ptr<SyncService>& Scope::syncService() {
    if (!_syncService) {
        platform::prefs::Prefs* prefs = &preferences();
        const std::string key = lastPulledAtKey();
        std::weak_ptr<bool> alive = _alive;
        _syncService = std::make_shared<SyncService>(
            database(), apiClient(),
            // The cursor lives in the database it is about; a file from before this still
            // has it in the preferences, taken over once.
            [db = database(), prefs, key, alive]() -> QCoro::Task<std::optional<std::string>> {
                // A cursor already in the database wins, and the preferences are not looked at.
                std::optional<std::string> cursor = co_await db->syncValue(AppDatabase::kCursorKey);
                if (cursor) co_return cursor;
                // This value marks a database whose cursor is still in the preferences. Without it
                // there is nothing to take over, and the answer is no cursor.
                const auto inPreferences = co_await db->syncValue(AppDatabase::kCursorInPreferences);
                // Locked only after the awaits, because the scope can be disposed while they are
                // suspended, and the host promises the preferences only for the scope's life. No
                // await stands between this check and the last use of prefs.
                const auto a = alive.lock();
                if (!inPreferences || !a || !*a) co_return cursor;
                cursor = prefs->getString(key);
                prefs->remove(key);
                if (cursor) co_await db->setSyncValue(AppDatabase::kCursorKey, cursor);
                // Cleared even when the preferences held no cursor, so that the takeover is not
                // tried again.
                co_await db->setSyncValue(AppDatabase::kCursorInPreferences, std::nullopt);
                co_return cursor;
            },
            [db = database()](std::string cursor) -> QCoro::Task<> {
                co_await db->setSyncValue(AppDatabase::kCursorKey, std::move(cursor));
            },
            [this, alive] {
                const auto a = alive.lock();
                // After disposal the answer is the same empty string as with nobody signed in, and
                // auth() is not built again.
                return a && *a ? meUlid() : std::string();
            },
            [alive] {
                const auto a = alive.lock();
                return a && *a;
            });
    }
    return _syncService;
}

SyncNotifier& Scope::sync() {
    // dispose() has reset the pointer, so a later call lands here. The notifier made in this
    // branch is kept, which makes the next test false: a disposed scope does not build the sign-in
    // or the service again for the sync.
    if (!_sync && _disposed) {
        // Asked after disposal (work that outlived the scope): one that never syncs, with
        // no timer and nothing it listens to.
        _sync = std::make_unique<SyncNotifier>(SyncNotifier::Inputs{});
        _sync->dispose();
    }
    if (!_sync) {
        SyncNotifier::Inputs in;
        in.database = database();
        // These two are raw pointers into objects the scope holds, so they must stay valid until
        // the notifier is disposed.
        in.auth = &auth();
        in.connectivity = &connectivity();
        // Asked for through a function, so the service and its API client are not built by this
        // line.
        in.service = [this] { return syncService(); };
        // An interval of zero or less leaves periodic as it was; one of 30 seconds is passed on.
        if (_inputs.embedConfig && _inputs.embedConfig->syncInterval.count() > 0)
            in.periodic = _inputs.embedConfig->syncInterval;
        in.debounce = _inputs.syncDebounce;
        _sync = std::make_unique<SyncNotifier>(std::move(in));
    }
    return *_sync;
}

SocialApi& Scope::socialApi() {
    if (!_socialApi) _socialApi = std::make_unique<SocialApi>(apiClient());
    return *_socialApi;
}

AttachmentsApi& Scope::attachmentsApi() {
    if (!_attachmentsApi) _attachmentsApi = std::make_unique<AttachmentsApi>(apiClient());
    return *_attachmentsApi;
}

// The repositories are built on a plain reference to the database. _inputs is the first member of
// the class and so is destroyed last, which keeps the database there for as long as they are; keep
// it declared ahead of them.
NoteRepository& Scope::noteRepository() {
    if (!_noteRepository) _noteRepository = std::make_unique<NoteRepository>(*database());
    return *_noteRepository;
}

TaskRepository& Scope::taskRepository() {
    if (!_taskRepository) _taskRepository = std::make_unique<TaskRepository>(*database());
    return *_taskRepository;
}

TaskListRepository& Scope::taskListRepository() {
    if (!_taskListRepository) _taskListRepository = std::make_unique<TaskListRepository>(*database());
    return *_taskListRepository;
}

ActivityRepository& Scope::activityRepository() {
    if (!_activityRepository) _activityRepository = std::make_unique<ActivityRepository>(*database());
    return *_activityRepository;
}

FriendRepository& Scope::friendRepository() {
    if (!_friendRepository) _friendRepository = std::make_unique<FriendRepository>(*database());
    return *_friendRepository;
}

State<NotesFilter>& Scope::notesFilter() {
    if (!_notesFilter) _notesFilter = std::make_unique<State<NotesFilter>>();
    return *_notesFilter;
}

Live<std::vector<NoteRow>>& Scope::notes() {
    if (!_notes) {
        State<NotesFilter>& filter = notesFilter();
        NoteRepository& repository = noteRepository();
        _notes = std::make_unique<WatchedLive<std::vector<NoteRow>>>([&filter, &repository](auto onRows, auto onError) {
            // The filter is read inside the subscribe function, not when the list is made, so each
            // resubscription uses the values of that moment.
            const NotesFilter& f = filter.value();
            std::optional<std::string> query;
            // An empty search text is passed as no query at all, while "milk" goes through as it
            // is.
            if (!f.query.empty()) query = f.query;
            return repository.watch(f.archived, std::move(query), std::move(onRows), std::move(onError));
        });
        auto* live = _notes.get();
        // The list is the context object of the connection, so Qt drops the connection when the
        // list is destroyed.
        QObject::connect(&filter, &Observable::changed, live, [live] { live->resubscribe(); });
    }
    return *_notes;
}

Live<std::optional<NoteRow>>& Scope::note(const std::string& ulid) {
    // A ULID not seen before gets an empty slot, filled just below; the same ULID later returns
    // the same object. The slot owns its object on the heap, so references given out earlier stay
    // valid when the map grows and rehashes.
    auto& slot = _note[ulid];
    if (!slot) {
        NoteRepository& repository = noteRepository();
        // The ULID is captured by value, since the function is kept with the list and can run
        // after the caller's string is gone.
        slot = std::make_unique<WatchedLive<std::optional<NoteRow>>>([&repository, ulid](auto onRow, auto onError) {
            return repository.watchOne(ulid, std::move(onRow), std::move(onError));
        });
    }
    return *slot;
}

Live<std::vector<NoteRow>>& Scope::sharedNotes() {
    if (!_sharedNotes) {
        NoteRepository& repository = noteRepository();
        _sharedNotes = std::make_unique<WatchedLive<std::vector<NoteRow>>>([&repository](auto onRows, auto onError) {
            return repository.watchSharedWithMe(std::move(onRows), std::move(onError));
        });
    }
    return *_sharedNotes;
}

Live<std::vector<TaskListRow>>& Scope::taskLists() {
    if (!_taskLists) {
        TaskListRepository& repository = taskListRepository();
        _taskLists = std::make_unique<WatchedLive<std::vector<TaskListRow>>>([&repository](auto onRows, auto onError) {
            return repository.watch(std::move(onRows), std::move(onError));
        });
    }
    return *_taskLists;
}

Live<std::optional<TaskListRow>>& Scope::taskList(const std::string& ulid) {
    // One slot for each list, kept the way note() keeps its slots.
    auto& slot = _taskList[ulid];
    if (!slot) {
        TaskListRepository& repository = taskListRepository();
        slot = std::make_unique<WatchedLive<std::optional<TaskListRow>>>([&repository, ulid](auto onRow, auto onError) {
            return repository.watchOne(ulid, std::move(onRow), std::move(onError));
        });
    }
    return *slot;
}

State<TaskListMap>& Scope::taskListByUlid() {
    if (!_taskListByUlid) {
        Live<std::vector<TaskListRow>>& lists = taskLists();
        // Starts from the rows present now, because a change signalled before the connection below
        // would not come again. After that the map is rebuilt whole on each change of the lists,
        // so a list that is gone leaves no entry behind.
        _taskListByUlid = std::make_unique<State<TaskListMap>>(notes::taskListByUlid(lists.data()));
        auto* map = _taskListByUlid.get();
        QObject::connect(&lists, &Observable::changed, map,
                         [map, &lists] { map->set(notes::taskListByUlid(lists.data())); });
    }
    return *_taskListByUlid;
}

Live<std::vector<TaskListRow>>& Scope::sharedTaskLists() {
    if (!_sharedTaskLists) {
        TaskListRepository& repository = taskListRepository();
        _sharedTaskLists = std::make_unique<WatchedLive<std::vector<TaskListRow>>>(
            [&repository](auto onRows, auto onError) {
                return repository.watchSharedWithMe(std::move(onRows), std::move(onError));
            });
    }
    return *_sharedTaskLists;
}

Live<std::vector<TaskRow>>& Scope::tasksInList(const std::string& ulid) {
    // Keyed by the list's ULID, not by a task's.
    auto& slot = _tasksInList[ulid];
    if (!slot) {
        TaskRepository& repository = taskRepository();
        slot = std::make_unique<WatchedLive<std::vector<TaskRow>>>([&repository, ulid](auto onRows, auto onError) {
            return repository.watchIn(ulid, std::move(onRows), std::move(onError));
        });
    }
    return *slot;
}

Live<std::vector<TaskRow>>& Scope::allTasks() {
    if (!_allTasks) {
        TaskRepository& repository = taskRepository();
        _allTasks = std::make_unique<WatchedLive<std::vector<TaskRow>>>([&repository](auto onRows, auto onError) {
            return repository.watchAll(std::move(onRows), std::move(onError));
        });
    }
    return *_allTasks;
}

State<OpenCounts>& Scope::openCounts() {
    if (!_openCounts) {
        Live<std::vector<TaskRow>>& tasks = allTasks();
        State<TaskListMap>& lists = taskListByUlid();
        // Computed once here for the data already present, then again whenever either source
        // changes.
        _openCounts = std::make_unique<State<OpenCounts>>(notes::openCounts(tasks.data(), lists.value()));
        auto* counts = _openCounts.get();
        // Captures plain references to the two sources. The counts are the context of both
        // connections and are declared after the sources in the class, so they are destroyed first
        // and take the connections with them; keep that order of members.
        const auto recompute = [counts, &tasks, &lists] { counts->set(notes::openCounts(tasks.data(), lists.value())); };
        QObject::connect(&tasks, &Observable::changed, counts, recompute);
        QObject::connect(&lists, &Observable::changed, counts, recompute);
    }
    return *_openCounts;
}

Live<std::vector<TaskRow>>& Scope::reminders() {
    if (!_reminders) {
        TaskRepository& repository = taskRepository();
        _reminders = std::make_unique<WatchedLive<std::vector<TaskRow>>>([&repository](auto onRows, auto onError) {
            return repository.watchReminders(std::move(onRows), std::move(onError));
        });
    }
    return *_reminders;
}

Live<std::vector<ActivityRow>>& Scope::activities() {
    if (!_activities) {
        ActivityRepository& repository = activityRepository();
        _activities = std::make_unique<WatchedLive<std::vector<ActivityRow>>>([&repository](auto onRows, auto onError) {
            return repository.watch(std::move(onRows), std::move(onError));
        });
    }
    return *_activities;
}

State<int>& Scope::unacknowledgedCount() {
    if (!_unacknowledgedCount) {
        Live<std::vector<ActivityRow>>& feed = activities();
        AuthNotifier& signIn = auth();
        _unacknowledgedCount = std::make_unique<State<int>>(notes::unacknowledgedCount(feed.data(), signIn.meUlid()));
        auto* count = _unacknowledgedCount.get();
        // Both sources matter: the same activity rows can give another count once a different user
        // is signed in.
        const auto recompute = [count, &feed, &signIn] {
            count->set(notes::unacknowledgedCount(feed.data(), signIn.meUlid()));
        };
        QObject::connect(&feed, &Observable::changed, count, recompute);
        QObject::connect(&signIn, &AuthNotifier::changed, count, recompute);
    }
    return *_unacknowledgedCount;
}

Live<std::vector<FriendRow>>& Scope::friends() {
    if (!_friends) {
        FriendRepository& repository = friendRepository();
        _friends = std::make_unique<WatchedLive<std::vector<FriendRow>>>([&repository](auto onRows, auto onError) {
            return repository.watch(std::move(onRows), std::move(onError));
        });
    }
    return *_friends;
}

Live<std::vector<FriendRow>>& Scope::acceptedFriends() {
    if (!_acceptedFriends) {
        FriendRepository& repository = friendRepository();
        _acceptedFriends = std::make_unique<WatchedLive<std::vector<FriendRow>>>([&repository](auto onRows, auto onError) {
            return repository.watchAccepted(std::move(onRows), std::move(onError));
        });
    }
    return *_acceptedFriends;
}

SettingsNotifier& Scope::settings() {
    if (!_settings) _settings = std::make_unique<SettingsNotifier>(preferences(), prefsPrefix());
    return *_settings;
}

State<std::optional<std::string>>& Scope::selectedNote() {
    if (!_selectedNote) _selectedNote = std::make_unique<State<std::optional<std::string>>>();
    return *_selectedNote;
}

State<std::optional<std::string>>& Scope::selectedTaskList() {
    if (!_selectedTaskList) _selectedTaskList = std::make_unique<State<std::optional<std::string>>>();
    return *_selectedTaskList;
}

const LinkOpener& Scope::linkOpener() {
    // An empty function counts as not given.
    if (!_inputs.linkOpener) _inputs.linkOpener = makeLinkOpener();
    return _inputs.linkOpener;
}

const std::shared_ptr<ReminderScheduler>& Scope::reminderScheduler() {
    if (!_reminderScheduler) {
        _reminderScheduler = _inputs.reminderScheduler
                                 ? _inputs.reminderScheduler
                                 : std::make_shared<LocalNotificationScheduler>(
                                       platform::notify::processNotificationService());
    }
    return _reminderScheduler;
}

// The coordinator is stored before the signals are connected, because _replanReminders() does
// nothing while there is none. Reading the tasks, lists and settings here also builds them if
// nobody has asked for them yet.
ReminderCoordinator& Scope::reminderCoordinator() {
    if (!_reminderCoordinator) {
        _reminderCoordinator = std::make_unique<ReminderCoordinator>(reminderScheduler(), _inputs.clock);
        // The coordinator is the scope's own: it cannot call back after the scope is gone.
        _reminderCoordinator->setOnUnavailable([this] {
            if (!_disposed) remindersUnavailable().set(true);
        });
        // Undoes what the callback above set, then plans from the current rows instead of waiting
        // for the next change.
        _reminderCoordinator->setOnAvailable([this] {
            if (_disposed) return;
            remindersUnavailable().set(false);
            _replanReminders();
        });
        Live<std::vector<TaskRow>>& tasks = reminders();
        State<TaskListMap>& lists = taskListByUlid();
        SettingsNotifier& switches = settings();
        // Sender and context are the same object, so these connections last as long as the sender
        // and can still fire after dispose(). _replanReminders() checks for that and returns.
        QObject::connect(&tasks, &Observable::changed, &tasks, [this] { _replanReminders(); });
        QObject::connect(&lists, &Observable::changed, &lists, [this] { _replanReminders(); });
        QObject::connect(&switches, &SettingsNotifier::changed, &switches, [this, &switches](const Settings& previous) {
            // The signal hands over the settings as they were before the change. One that leaves
            // remindersEnabled as it was, whatever else it altered, plans nothing.
            if (previous.remindersEnabled != switches.state().remindersEnabled) _replanReminders();
        });
    }
    return *_reminderCoordinator;
}

State<bool>& Scope::remindersUnavailable() {
    if (!_remindersUnavailable) _remindersUnavailable = std::make_unique<State<bool>>(false);
    return *_remindersUnavailable;
}

// Passes the coordinator the full set of candidates each time, not just what changed, so a trigger
// needs to carry no details.
void Scope::_replanReminders() {
    if (_disposed || !_reminderCoordinator) return;
    const auto& tasks = reminders().data();
    // Rows not loaded yet differ from an empty list: here nothing is planned, while an empty list
    // goes on and reaches apply() with no candidates.
    if (!tasks) return;
    const TaskListMap& lists = taskListByUlid().value();
    std::vector<ReminderCandidate> candidates;
    candidates.reserve(tasks->size());
    for (const TaskRow& task : *tasks) {
        const auto it = lists.find(task.taskListUlid);
        // A task whose list is not in the map still becomes a candidate, with a null list.
        candidates.push_back(toReminderCandidate(task, it == lists.end() ? nullptr : &it->second));
    }
    // Called with the switch off as well: the coordinator gets the flag and an update is not just
    // skipped. The work runs detached, so the candidates are moved into the call and do not depend
    // on this function's locals.
    platform::async::detach(_reminderCoordinator->apply(std::move(candidates), settings().state().remindersEnabled),
                            "plan the reminders");
}

// Without a coordinator, never asked for or dropped by dispose(), this goes straight to the
// scheduler. Asking reminderCoordinator() instead would build one together with its watches, only
// to cancel.
QCoro::Task<> Scope::clearReminders() {
    if (_reminderCoordinator) {
        co_await _reminderCoordinator->clear();
        co_return;
    }
    // A copy of the shared_ptr, not a reference to the member: it lives in the coroutine and keeps
    // the scheduler alive across the await even if the scope goes meanwhile.
    const std::shared_ptr<ReminderScheduler> scheduler = reminderScheduler();
    co_await scheduler->cancelAll();
}

}  // namespace notes
