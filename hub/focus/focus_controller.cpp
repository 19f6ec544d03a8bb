/*
 * Holds the Focus state and fills it from either the local service or the cloud. A refresh asks
 * the pipe whether the service is there and sets _mode; _backend() then picks the source for reads
 * and user operations, and _run carries an operation through to its message and the reload after
 * it. Status answers go through _setStatus, which also decides on the reload note, and changes are
 * announced through _changed, which keeps the countdown timer in step. A coroutine that stores an
 * answer after a wait first checks through a QPointer that the controller still exists and that
 * _generation is unchanged, since either can change while it is suspended.
 */
#include "hub/focus/focus_controller.h"

#include <utility>

#include <QtCore/QLoggingCategory>

#include "hub/focus/focus_errors.h"
#include "hub/focus/focus_pipe.h"
#include "hub/focus/focus_protocol.h"
#include "hub/src/apps/app_clients.h"
#include "hub/src/auth/session_manager.h"
#include "platform/async/detach.h"

Q_LOGGING_CATEGORY(lcFocusController, "zavrik.focus.controller")

namespace focus {

namespace {

constexpr const char* kPickList = "Pick at least one list.";
// The offline texts here are handed to apiMessage, which uses them for a failure that carries no
// status.
constexpr const char* kOfflineTryAgain = "You're offline. Try again when you're back.";
constexpr const char* kOfflineLoad = "You're offline. Lists and schedules will load when you're back.";
// Stands in for errors whose own words would not help the user; loadFailure writes the details to
// the log instead.
constexpr const char* kLoadFailed = "Lists and schedules couldn't load. Try again in a while.";
constexpr const char* kOfflineDevices = "You're offline. Devices load when you're back.";
constexpr const char* kThisPc = "This PC stays signed in. Sign out on this PC instead.";
constexpr const char* kSignInFirst = "Sign in first.";

// A running session that is already this old when first seen does not raise the reload note, so
// finding a long-running session at startup stays quiet.
constexpr std::chrono::seconds kFreshSession{30};
// How long the note stays up, counted from the status answer that raised it and not from the
// session's start.
constexpr std::chrono::seconds kReloadNote{12};

// Coroutines log through this: the logging macros do not compile inside them here.
void note(const std::string& text) { qCInfo(lcFocusController, "%s", text.c_str()); }

// A status means the server answered, so its own message is shown; without one the request got no
// answer and the caller's offline text fits the action that failed.
std::string apiMessage(const hub::FocusApiException& error, const char* offline) {
    return error.status() ? error.message() : std::string(offline);
}

// What a failed load shows: a message, or nothing when the service went away (the caller
// then falls back to the cloud).
struct LoadFailure {
    // Stays empty when unavailable is set, so the switch to the cloud also clears an older error
    // instead of showing a new one.
    std::optional<std::string> message;
    bool unavailable = false;
};

// Shared by refresh and _reloadAfterOperation, which call it inside a catch-all handler. It throws
// the exception again just to sort it by type; one not derived from std::exception would pass on
// to the caller.
LoadFailure loadFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const hub::FocusApiException& e) {
        // A 404's words are about the request, not about anything the user can act on.
        if (e.status() == 404) {
            note("loading failed: " + e.message());
            return {kLoadFailed, false};
        }
        return {apiMessage(e, kOfflineLoad), false};
    } catch (const FocusUnavailable&) {
        return {std::nullopt, true};
    } catch (const FocusServiceError& e) {
        return {e.message(), false};
    } catch (const std::exception& e) {
        note(std::string("loading failed: ") + e.what());
        return {kLoadFailed, false};
    }
}

}  // namespace

// The backends are built from the members _pipe and _api because the parameters have already been
// moved from. The clock is copied into the cloud backend before the last initializer moves it into
// _clock, so the declaration order of these members matters.
FocusController::FocusController(std::shared_ptr<hub::FocusApi> api, std::shared_ptr<FocusTransport> pipe,
                                 std::string serviceDeviceUlid, hub::SessionManager& session,
                                 FocusControllerOptions options, QObject* parent)
    : QObject(parent),
      _session(&session),
      _pipe(std::move(pipe)),
      _api(std::move(api)),
      _serviceDeviceUlid(std::move(serviceDeviceUlid)),
      _service(std::make_shared<ServiceFocusBackend>(_pipe)),
      _cloud(std::make_shared<CloudFocusBackend>(_api, options.clock)),
      _cloudAccount(std::make_shared<FocusCloudAccount>(_api)),
      _clock(std::move(options.clock)) {
    _pollTimer.setInterval(options.pollInterval);
    _sessionTimer.setInterval(options.sessionTickInterval);
    // A tick does not wait for the one before: a slow service is polled on schedule.
    connect(&_pollTimer, &QTimer::timeout, this, [this] { platform::async::detach(_tick(), "focus status poll"); });
    // This timer only forwards its timeout as a signal and sends nothing; _updateSessionTick
    // decides when it runs.
    connect(&_sessionTimer, &QTimer::timeout, this, &FocusController::sessionTick);
}

// Coroutines still waiting are not cancelled here. They find their QPointer null when they resume
// and return without touching members.
FocusController::~FocusController() {
    _pollTimer.stop();
    _sessionTimer.stop();
}

std::unique_ptr<FocusController> FocusController::forSession(
    hub::SessionManager& session, std::string deviceUlid, std::string serviceDeviceUlid, FocusControllerOptions options,
    std::shared_ptr<platform::pipe::PipeTransport> transport, QObject* parent) {
    // Without a transport the shorter constructor is used, so that FocusPipe picks its own; a null
    // one is not passed on.
    auto pipe = transport ? std::make_shared<FocusPipe>(session.config().focusPipe(), FocusPipe::defaultTimeout,
                                                        std::move(transport))
                          : std::make_shared<FocusPipe>(session.config().focusPipe(), FocusPipe::defaultTimeout);
    auto api = std::make_shared<hub::FocusApi>(session, session.config(), std::move(deviceUlid));
    return std::make_unique<FocusController>(std::move(api), std::move(pipe), std::move(serviceDeviceUlid), session,
                                             std::move(options), parent);
}

// ---- derived values -------------------------------------------------------------------

Timestamp FocusController::now() const {
    // An injected clock also drives the reload note and the freshness test, so tests can move both
    // without waiting. The system clock is cut to microseconds to fit Timestamp.
    if (_clock) return _clock();
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

std::string FocusController::_userEmail() const {
    // The session is held weakly; when it is gone, or nobody is signed in, the email is empty.
    if (!_session) return {};
    const auto user = _session->user();
    return user ? user->email : std::string();
}

ServicePlan FocusController::plan() const {
    // While the mode is still checking, or is cloud, there is no service account to compare,
    // whatever _account holds.
    if (_mode != FocusMode::service) return ServicePlan::absent;
    return planServiceSignIn(_account, _userEmail());
}

// Worked out from the clock at each call, and the end is exclusive: a note raised at 10:00:00
// shows until just before 10:00:12. No signal is sent at that moment.
bool FocusController::showReloadNote() const { return _reloadNoteUntil && now() < *_reloadNoteUntil; }

std::set<std::string> FocusController::thisPcDeviceUlids() const {
    // A set, so equal ids count once. revokeDevice refuses both.
    return {_api->deviceUlid(), _serviceDeviceUlid};
}

// The checking mode also goes to the cloud, so an operation started before the first refresh has
// answered is sent there.
FocusBackend& FocusController::_backend() {
    if (_mode == FocusMode::service) return *_service;
    return *_cloud;
}

// ---- refresh --------------------------------------------------------------------------

QCoro::Task<> FocusController::refresh() {
    // Without a signed-in user nothing is asked, changed or signalled.
    if (!_session || !_session->user()) co_return;
    QPointer<FocusController> self(this);
    const int generation = _generation;
    const auto current = [&] { return self && self->_generation == generation; };
    // Signals once before the first answer, with the state as it stands; the signal at the end
    // comes only if the work is still current.
    _changed();

    std::optional<std::string> failure;
    bool unavailable = false;
    try {
        auto probing = _pipe->present();
        const bool present = co_await std::move(probing);
        if (!current()) co_return;
        // Set afresh by each refresh. The status poll is idle outside service mode, so a service
        // that comes back is noticed only by a refresh.
        _mode = present ? FocusMode::service : FocusMode::cloud;

        if (_mode == FocusMode::service) {
            auto accountReading = serviceAccount(_service);
            auto account = co_await std::move(accountReading);
            if (!current()) co_return;
            _account = std::move(account);
            auto statusReading = _service->status();
            auto status = co_await std::move(statusReading);
            if (!current()) co_return;
            _setStatus(std::move(status));
        } else {
            // Drops what the service reported, so no session or sign-in of it lingers in cloud
            // mode. _seenSessionIds and _wasFocusing stay: if the service returns, a known session
            // is not new, and one that ended meanwhile still counts as an end.
            _account.reset();
            _status = FocusStatus();
        }

        const bool focusSignedIn = _session && _session->state(hub::HubApp::focus) == hub::AppAuthState::signedIn;
        // Cloud tables need the Focus sign-in. Without it the lists are emptied and no request is
        // made, and this is not treated as an error. Service mode reads its tables regardless of
        // that sign-in.
        if (_mode == FocusMode::cloud && !focusSignedIn) {
            _lists.clear();
            _schedules.clear();
        } else {
            auto reading = _readTables(generation);
            // False means that the controller was reset or destroyed during the read, so no member
            // may be touched after it.
            if (!co_await std::move(reading)) co_return;
        }
    } catch (...) {
        const LoadFailure why = loadFailure(std::current_exception());
        failure = why.message;
        unavailable = why.unavailable;
    }
    // Needed again here because a failure can also arrive after a reset or after the controller is
    // gone.
    if (!current()) co_return;
    // The service went while it was being read: what was read so far stays until the next refresh.
    if (unavailable) _mode = FocusMode::cloud;
    // A refresh that went well stores none here and so clears the error of an earlier one.
    _error = std::move(failure);
    _changed();
}

// Reads lists and schedules; answers false when a reset made the answers stale.
QCoro::Task<bool> FocusController::_readTables(int generation) {
    QPointer<FocusController> self(this);
    const auto current = [&] { return self && self->_generation == generation; };
    auto listReading = _backend().lists();
    auto lists = co_await std::move(listReading);
    if (!current()) co_return false;
    _lists = std::move(lists);
    auto scheduleReading = _backend().schedules();
    auto schedules = co_await std::move(scheduleReading);
    if (!current()) co_return false;
    _schedules = std::move(schedules);
    co_return true;
}

// ---- operations -----------------------------------------------------------------------

QCoro::Task<std::optional<std::string>> FocusController::_run(QCoro::Task<> operation) {
    // The task is taken by value and lives in this coroutine's frame while it runs. Exceptions
    // other than the four types below are not turned into a message and reach whoever awaits the
    // result.
    QPointer<FocusController> self(this);
    const int generation = _generation;
    std::optional<std::string> unavailable;
    try {
        co_await std::move(operation);
    } catch (const FocusServiceError& error) {
        co_return serviceErrorText(error);
    } catch (const PatternException& error) {
        // The cloud backend refuses a bad name or pattern with this exception, whose text is meant
        // for the user.
        co_return error.message();
    } catch (const hub::FocusApiException& error) {
        co_return apiMessage(error, kOfflineTryAgain);
    } catch (const FocusUnavailable& error) {
        // Only the text is kept here because C++ does not allow co_await inside a handler; the
        // refresh follows below.
        unavailable = error.message();
    }
    if (unavailable) {
        // The refresh probes the pipe again and may switch to the cloud. The failed operation is
        // not repeated there: the user gets the message and can try again.
        if (self && self->_generation == generation) {
            auto refreshing = self->refresh();
            co_await std::move(refreshing);
        }
        co_return unavailable;
    }
    // The operation went through: that is its answer, whatever the reload after it meets.
    if (self && self->_generation == generation) {
        auto reloading = self->_reloadAfterOperation();
        co_await std::move(reloading);
    }
    co_return std::nullopt;
}

// Lighter than refresh: it keeps the current mode, without probing the pipe, and does not read the
// service's account. The status is read first, so a session that was just started or stopped can
// raise the reload note.
QCoro::Task<> FocusController::_reloadAfterOperation() {
    QPointer<FocusController> self(this);
    const int generation = _generation;
    const auto current = [&] { return self && self->_generation == generation; };

    std::optional<std::string> failure;
    bool unavailable = false;
    try {
        if (_mode == FocusMode::service) {
            auto statusReading = _service->status();
            auto status = co_await std::move(statusReading);
            if (!current()) co_return;
            _setStatus(std::move(status));
        }
        auto reading = _readTables(generation);
        if (!co_await std::move(reading)) co_return;
    } catch (...) {
        const LoadFailure why = loadFailure(std::current_exception());
        failure = why.message;
        unavailable = why.unavailable;
    }
    if (!current()) co_return;
    // The service vanished between the operation and the reload. A full refresh finds the mode
    // anew and sets the error and signals itself, so nothing more is done here.
    if (unavailable) {
        auto refreshing = refresh();
        co_await std::move(refreshing);
        co_return;
    }
    _error = std::move(failure);
    _changed();
}

QCoro::Task<std::optional<std::string>> FocusController::start(std::vector<std::string> listIds, int minutes,
                                                               bool strict) {
    // Checked before the service is called, so an empty choice sends nothing.
    if (listIds.empty()) co_return std::string(kPickList);
    // Sessions belong to the service alone, so start, stop, importPreset and syncNow go to
    // _service whatever the mode is.
    auto operation = _service->startSession(std::move(listIds), minutes, strict);
    auto running = _run(std::move(operation));
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<std::string>> FocusController::stop(std::string sessionId) {
    return _run(_service->stopSession(std::move(sessionId)));
}

// This and the list and schedule operations below are plain functions that return _run's task. The
// backend is chosen at the moment of the call, so a mode change while the operation runs does not
// redirect it; the reload afterwards follows the mode of that time.
QCoro::Task<std::optional<std::string>> FocusController::createList(std::string name) {
    return _run(_backend().createList(std::move(name)));
}

QCoro::Task<std::optional<std::string>> FocusController::renameList(std::string listId, std::string name) {
    return _run(_backend().renameList(std::move(listId), std::move(name)));
}

QCoro::Task<std::optional<std::string>> FocusController::deleteList(std::string listId) {
    return _run(_backend().deleteList(std::move(listId)));
}

QCoro::Task<std::optional<std::string>> FocusController::addItem(std::string listId, std::string pattern) {
    return _run(_backend().addItem(std::move(listId), std::move(pattern)));
}

QCoro::Task<std::optional<std::string>> FocusController::removeItem(std::string listId, std::string itemId) {
    return _run(_backend().removeItem(std::move(listId), std::move(itemId)));
}

QCoro::Task<std::optional<std::string>> FocusController::saveSchedule(FocusSchedule schedule) {
    return _run(_backend().saveSchedule(std::move(schedule)));
}

QCoro::Task<std::optional<std::string>> FocusController::toggleSchedule(std::string scheduleId, bool enabled) {
    return _run(_backend().toggleSchedule(std::move(scheduleId), enabled));
}

QCoro::Task<std::optional<std::string>> FocusController::deleteSchedule(std::string scheduleId) {
    return _run(_backend().deleteSchedule(std::move(scheduleId)));
}

QCoro::Task<std::optional<std::string>> FocusController::importPreset(std::string key) {
    return _run(_service->importPreset(std::move(key)));
}

QCoro::Task<std::optional<std::string>> FocusController::syncNow() { return _run(_syncAndReadAccount()); }

// The reload in _run leaves the account alone, so it is read here, as part of the operation. If
// that read fails, the user sees a failure even though the sync itself went through.
QCoro::Task<> FocusController::_syncAndReadAccount() {
    QPointer<FocusController> self(this);
    const int generation = _generation;
    // The local copy keeps the backend alive over both waits, even if the controller is destroyed
    // meanwhile.
    auto service = _service;
    auto syncing = service->syncNow();
    co_await std::move(syncing);
    auto reading = service->account();
    auto account = co_await std::move(reading);
    if (self && self->_generation == generation) self->_account = std::move(account);
}

// Does not use _run because reading presets changes nothing that would need a reload. On failure
// the presets loaded earlier stay; an answer that comes after a reset is dropped but still
// reported as success.
QCoro::Task<std::optional<std::string>> FocusController::loadPresets() {
    QPointer<FocusController> self(this);
    const int generation = _generation;
    auto service = _service;
    std::optional<std::string> unavailable;
    try {
        auto reading = service->presets();
        auto presets = co_await std::move(reading);
        if (self && self->_generation == generation) {
            self->_presets = std::move(presets);
            self->_changed();
        }
        co_return std::nullopt;
    } catch (const FocusServiceError& error) {
        co_return error.message();
    } catch (const FocusUnavailable& error) {
        unavailable = error.message();
    }
    // An unreachable service calls for the same refresh as in _run, again outside the handler
    // because it has to be awaited.
    if (self && self->_generation == generation) {
        auto refreshing = self->refresh();
        co_await std::move(refreshing);
    }
    co_return unavailable;
}

QCoro::Task<> FocusController::loadHistory() {
    QPointer<FocusController> self(this);
    const int generation = _generation;
    const auto current = [&] { return self && self->_generation == generation; };

    if (_mode == FocusMode::service) {
        auto service = _service;
        bool unavailable = false;
        try {
            auto historyReading = service->history();
            auto history = co_await std::move(historyReading);
            if (!current()) co_return;
            // Stored before the ranking is asked for, so the history survives a failure of the
            // second read.
            _history = std::move(history);

            std::vector<TopBlocked> top;
            try {
                auto topReading = service->topBlocked();
                top = co_await std::move(topReading);
            } catch (const FocusServiceError&) {
                // A service that answers this request with an error costs only the ranking, which
                // becomes empty. Other failures go to the outer handlers and leave the previous
                // ranking in place.
                top.clear();
            }
            if (!current()) co_return;
            _topBlocked = std::move(top);
        } catch (const FocusUnavailable&) {
            unavailable = true;
        } catch (const std::exception& error) {
            note(std::string("history not loaded: ") + error.what());
        }
        if (!current()) co_return;
        if (unavailable) {
            auto refreshing = refresh();
            co_await std::move(refreshing);
            // The refresh waited too, so a reset may have come during it, and the flag below must
            // not be set on the cleared state.
            if (!current()) co_return;
        }
    } else {
        _history.clear();
        _topBlocked.clear();
    }
    // Means that an attempt has finished, not that it succeeded: it is also set after a logged
    // failure and in cloud mode, where the history is empty.
    _historyLoaded = true;
    _changed();
}

// Devices and plan are read one after the other and fail independently; one signal at the end
// covers both.
QCoro::Task<> FocusController::loadAccount() {
    if (!_session || _session->state(hub::HubApp::focus) != hub::AppAuthState::signedIn) co_return;
    QPointer<FocusController> self(this);
    const int generation = _generation;
    const auto current = [&] { return self && self->_generation == generation; };
    auto account = _cloudAccount;

    std::optional<std::vector<FocusDevice>> devices;
    std::optional<std::string> devicesError;
    try {
        auto reading = account->devices();
        devices = co_await std::move(reading);
    } catch (const hub::FocusApiException& error) {
        devicesError = apiMessage(error, kOfflineDevices);
    }
    if (!current()) co_return;
    // After a failure the devices known before stay, with the error beside them; a success
    // replaces them and clears the error.
    if (devices) _devices = std::move(devices);
    _devicesError = std::move(devicesError);

    std::optional<FocusPlan> plan;
    try {
        auto reading = account->plan();
        plan = co_await std::move(reading);
    } catch (const hub::FocusApiException&) {
        // Unlike the devices, a plan that cannot be read is not kept from before and sets no error
        // text: it becomes unknown.
        plan.reset();
    }
    if (!current()) co_return;
    _billingPlan = std::move(plan);
    _changed();
}

QCoro::Task<std::optional<std::string>> FocusController::revokeDevice(std::string deviceUlid) {
    // Compared with both ids of this PC before any request, since either one would sign out
    // something running here.
    if (thisPcDeviceUlids().count(deviceUlid) != 0) co_return std::string(kThisPc);
    QPointer<FocusController> self(this);
    auto account = _cloudAccount;
    std::optional<std::string> failure;
    try {
        auto revoking = account->revokeDevice(deviceUlid);
        co_await std::move(revoking);
    } catch (const hub::FocusApiException& error) {
        failure = apiMessage(error, kOfflineTryAgain);
    }
    if (failure) co_return failure;
    if (self) {
        // Reloads the devices rather than the lists, which is why _run is not used. A failure of
        // this reload shows in _devicesError, and the revocation still answers as done.
        auto reloading = self->loadAccount();
        co_await std::move(reloading);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<std::string>> FocusController::signServiceIn(std::string password, bool force) {
    const auto user = _session ? _session->user() : std::nullopt;
    if (!user) co_return std::string(kSignInFirst);
    QPointer<FocusController> self(this);
    auto sharing = shareSignInWithService(user->email, std::move(password), _service, _serviceDeviceUlid, _session,
                                          force);
    const ShareResult result = co_await std::move(sharing);
    if (self) {
        // Runs whether or not the sharing worked, so _account and the mode show what the service
        // reports now.
        auto refreshing = self->refresh();
        co_await std::move(refreshing);
    }
    co_return result.message;
}

// The password goes no further than the sharing call, which is made only if the service answers
// the probe. Force is false here; only signServiceIn lets the caller set it.
QCoro::Task<std::optional<ShareResult>> FocusController::afterSignIn(std::string login, std::string password) {
    QPointer<FocusController> self(this);
    auto pipe = _pipe;
    auto probing = pipe->present();
    const bool present = co_await std::move(probing);
    // The controller may be gone after the probe, and the lines below read its members, so this
    // check has to come first.
    if (!present || !self) co_return std::nullopt;
    auto sharing = shareSignInWithService(std::move(login), std::move(password), _service, _serviceDeviceUlid,
                                          _session, false);
    const ShareResult result = co_await std::move(sharing);
    if (self) {
        auto refreshing = self->refresh();
        co_await std::move(refreshing);
    }
    co_return result;
}

// ---- status and polling ---------------------------------------------------------------

void FocusController::_setStatus(FocusStatus status) {
    const Timestamp at = now();
    bool due = false;
    for (const auto& session : status.sessions) {
        // Ended sessions are skipped before the insert, so they neither raise the note nor enter
        // the seen ids.
        if (session.endedAt) continue;
        const bool firstSeen = _seenSessionIds.insert(session.id).second;
        // A session started at 10:00:00 and first seen at 10:00:20 is 20 seconds old, under the
        // 30, so the note runs until 10:00:32. First seen at 10:00:45 it raises nothing, and later
        // polls no longer count it as new.
        if (firstSeen && at - session.startedAt < kFreshSession) due = true;
    }
    // Compares with the previous status, so it must come before the assignment below. With no
    // previous status, after construction or a reset, nothing counts as an end.
    if (_wasFocusing.value_or(false) && !status.focusing) due = true;
    _wasFocusing = status.focusing;
    if (due && !status.extensionConnected) _reloadNoteUntil = at + kReloadNote;
    _status = std::move(status);
}

QCoro::Task<> FocusController::_tick() {
    // The poll timer keeps running in cloud mode, but its ticks end here without a request.
    if (_mode != FocusMode::service) co_return;
    QPointer<FocusController> self(this);
    const int generation = _generation;
    const auto current = [&] { return self && self->_generation == generation; };
    auto service = _service;
    bool unavailable = false;
    try {
        auto reading = service->status();
        auto status = co_await std::move(reading);
        if (!current()) co_return;
        _setStatus(std::move(status));
        _changed();
    } catch (const FocusUnavailable&) {
        unavailable = true;
    } catch (const std::exception& error) {
        // One failed poll is only logged: the last status stays and _error is untouched, so a
        // brief fault does not disturb the page.
        note(std::string("status poll failed: ") + error.what());
    }
    if (unavailable && current()) {
        auto refreshing = refresh();
        co_await std::move(refreshing);
    }
}

void FocusController::dismissReloadNote() {
    // The session stays among the seen ids, so its start does not bring the note back; the end of
    // focusing still can.
    _reloadNoteUntil.reset();
    _changed();
}

void FocusController::startPolling() {
    if (_disposed) return;
    // Starting a running QTimer begins its interval again, and the first poll comes only after a
    // full interval. Whoever needs data at once calls refresh.
    _pollTimer.start();
    _updateSessionTick();
}

void FocusController::stopPolling() {
    _pollTimer.stop();
    _updateSessionTick();
}

void FocusController::_updateSessionTick() {
    const bool wanted = !_disposed && _pollTimer.isActive() && _mode == FocusMode::service && _status.focusing;
    // Started only when idle: this runs at each change, and a restart would push the next
    // countdown tick back every time.
    if (wanted && !_sessionTimer.isActive()) _sessionTimer.start();
    if (!wanted) _sessionTimer.stop();
}

void FocusController::_changed() {
    if (_disposed) return;
    // The timer is settled before the signal, so a slot that asks isSessionTicking gets the new
    // answer.
    _updateSessionTick();
    emit changed();
}

// ---- lifetime -------------------------------------------------------------------------

void FocusController::reset() {
    // Stops both timers, since the countdown needs the poll. Polling does not resume by itself;
    // startPolling has to be called again.
    stopPolling();
    // Requests already sent are not called back; their answers no longer match this number and are
    // dropped.
    ++_generation;
    _mode = FocusMode::checking;
    _status = FocusStatus();
    _lists.clear();
    _schedules.clear();
    _history.clear();
    _topBlocked.clear();
    _account.reset();
    _error.reset();
    _presets.reset();
    _devices.reset();
    _billingPlan.reset();
    _devicesError.reset();
    _reloadNoteUntil.reset();
    // Forgotten together with the seen ids, so the first status after the next sign-in is judged
    // without the earlier session's past.
    _wasFocusing.reset();
    _historyLoaded = false;
    _seenSessionIds.clear();
    _changed();
}

void FocusController::dispose() {
    // Nothing sets this back, so startPolling and _changed do nothing from here on. The state
    // itself is kept and can still be read.
    _disposed = true;
    ++_generation;
    _pollTimer.stop();
    _sessionTimer.stop();
}

}  // namespace focus
