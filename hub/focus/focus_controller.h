#pragma once
// The one state holder behind the Focus pages and Home's Focus line. It reaches Focus data
// through the local blocking service when that answers on the pipe, else directly on the
// focus cloud (lists and schedules only); runs every user operation through one runner that
// reloads afterwards and turns failures into one short message; polls the service's status
// while a Focus page is open; and signs the service in with the workspace account.
//
// Operations answer a message for the user, or none when all went well. Results that arrive
// after `reset` (sign-out) or `dispose` are dropped.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <qcoro/qcorotask.h>

#include "hub/focus/cloud_focus_backend.h"
#include "hub/focus/focus_models.h"
#include "hub/focus/focus_transport.h"
#include "hub/focus/service_focus_backend.h"
#include "hub/focus/service_sign_in.h"

namespace platform::pipe {
class PipeTransport;
}

namespace hub {
class FocusApi;
class SessionManager;
}  // namespace hub

namespace focus {

enum class FocusMode { checking, service, cloud };

struct FocusControllerOptions {
    // The status poll while a Focus page is open.
    std::chrono::milliseconds pollInterval{5000};
    // Redraws of a running session's countdown.
    std::chrono::milliseconds sessionTickInterval{1000};
    // Wall clock for the reload note and the countdown; the system clock when empty.
    FocusClock clock;
};

class FocusController : public QObject {
    Q_OBJECT

public:
    // `pipe` reaches the local service; `serviceDeviceUlid` is the service's own device id
    // ("device.serviceUlid"). Nothing is sent until `refresh`.
    FocusController(std::shared_ptr<hub::FocusApi> api, std::shared_ptr<FocusTransport> pipe,
                    std::string serviceDeviceUlid, hub::SessionManager& session, FocusControllerOptions options = {},
                    QObject* parent = nullptr);
    ~FocusController() override;

    // The workspace's controller: the pipe named by the session's configuration with the
    // standard deadline, and a focus cloud client that sends `deviceUlid` ("device.ulid").
    // `transport` reaches the pipe; the system's when null.
    static std::unique_ptr<FocusController> forSession(
        hub::SessionManager& session, std::string deviceUlid, std::string serviceDeviceUlid,
        FocusControllerOptions options = {}, std::shared_ptr<platform::pipe::PipeTransport> transport = nullptr,
        QObject* parent = nullptr);

    FocusMode mode() const { return _mode; }
    const FocusStatus& status() const { return _status; }
    const std::vector<FocusList>& lists() const { return _lists; }
    const std::vector<FocusSchedule>& schedules() const { return _schedules; }
    // The service's own sign-in.
    const std::optional<ServiceAccount>& account() const { return _account; }
    // Why the last refresh failed.
    const std::optional<std::string>& error() const { return _error; }
    const std::vector<FocusSession>& history() const { return _history; }
    const std::vector<TopBlocked>& topBlocked() const { return _topBlocked; }
    bool historyLoaded() const { return _historyLoaded; }
    const std::optional<std::vector<FocusPreset>>& presets() const { return _presets; }
    // None until loaded.
    const std::optional<std::vector<FocusDevice>>& devices() const { return _devices; }
    const std::optional<FocusPlan>& billingPlan() const { return _billingPlan; }
    const std::optional<std::string>& devicesError() const { return _devicesError; }
    const std::optional<Timestamp>& reloadNoteUntil() const { return _reloadNoteUntil; }
    const std::string& serviceDeviceUlid() const { return _serviceDeviceUlid; }

    ServicePlan plan() const;
    bool showReloadNote() const;
    // The workspace's and the service's device ids.
    std::set<std::string> thisPcDeviceUlids() const;
    bool isPolling() const { return _pollTimer.isActive(); }
    bool isSessionTicking() const { return _sessionTimer.isActive(); }
    Timestamp now() const;

    QCoro::Task<> refresh();
    QCoro::Task<std::optional<std::string>> start(std::vector<std::string> listIds, int minutes, bool strict);
    QCoro::Task<std::optional<std::string>> stop(std::string sessionId);
    QCoro::Task<std::optional<std::string>> createList(std::string name);
    QCoro::Task<std::optional<std::string>> renameList(std::string listId, std::string name);
    QCoro::Task<std::optional<std::string>> deleteList(std::string listId);
    QCoro::Task<std::optional<std::string>> addItem(std::string listId, std::string pattern);
    QCoro::Task<std::optional<std::string>> removeItem(std::string listId, std::string itemId);
    QCoro::Task<std::optional<std::string>> saveSchedule(FocusSchedule schedule);
    QCoro::Task<std::optional<std::string>> toggleSchedule(std::string scheduleId, bool enabled);
    QCoro::Task<std::optional<std::string>> deleteSchedule(std::string scheduleId);
    QCoro::Task<std::optional<std::string>> importPreset(std::string key);
    QCoro::Task<std::optional<std::string>> syncNow();
    QCoro::Task<std::optional<std::string>> loadPresets();
    QCoro::Task<> loadHistory();
    // Only while Focus is signed in.
    QCoro::Task<> loadAccount();
    QCoro::Task<std::optional<std::string>> revokeDevice(std::string deviceUlid);
    QCoro::Task<std::optional<std::string>> signServiceIn(std::string password, bool force);
    // After a workspace sign-in: shares it with a present service; none when there is none.
    QCoro::Task<std::optional<ShareResult>> afterSignIn(std::string login, std::string password);

    void dismissReloadNote();
    // (Re)starts the status poll; the Focus frame runs it while it is shown.
    void startPolling();
    void stopPolling();
    // Back to the state after construction, without telling the service anything.
    void reset();
    // No notification after this.
    void dispose();

signals:
    void changed();
    // While the poll runs and the service reports focusing: time to redraw the countdown.
    void sessionTick();

private:
    QCoro::Task<std::optional<std::string>> _run(QCoro::Task<> operation);
    QCoro::Task<> _reloadAfterOperation();
    QCoro::Task<bool> _readTables(int generation);
    QCoro::Task<> _syncAndReadAccount();
    QCoro::Task<> _tick();
    FocusBackend& _backend();
    void _setStatus(FocusStatus status);
    void _changed();
    void _updateSessionTick();
    std::string _userEmail() const;

    QPointer<hub::SessionManager> _session;
    std::shared_ptr<FocusTransport> _pipe;
    std::shared_ptr<hub::FocusApi> _api;
    std::string _serviceDeviceUlid;
    std::shared_ptr<ServiceFocusBackend> _service;
    std::shared_ptr<CloudFocusBackend> _cloud;
    std::shared_ptr<FocusCloudAccount> _cloudAccount;
    FocusClock _clock;

    FocusMode _mode = FocusMode::checking;
    FocusStatus _status;
    std::vector<FocusList> _lists;
    std::vector<FocusSchedule> _schedules;
    std::optional<ServiceAccount> _account;
    std::optional<std::string> _error;
    std::vector<FocusSession> _history;
    std::vector<TopBlocked> _topBlocked;
    bool _historyLoaded = false;
    std::optional<std::vector<FocusPreset>> _presets;
    std::optional<std::vector<FocusDevice>> _devices;
    std::optional<FocusPlan> _billingPlan;
    std::optional<std::string> _devicesError;
    std::optional<Timestamp> _reloadNoteUntil;
    std::set<std::string> _seenSessionIds;
    std::optional<bool> _wasFocusing;
    QTimer _pollTimer;
    QTimer _sessionTimer;
    bool _disposed = false;
    // Raised by reset and dispose: work started before drops its results.
    int _generation = 0;
};

}  // namespace focus
