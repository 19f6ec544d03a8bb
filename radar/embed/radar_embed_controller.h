#pragma once
// The workspace's handle on the embedded Radar app: owns its container, hands it the
// workspace's session, turns Radar's sign-in events into the workspace's two callbacks,
// keeps the critical count for Home and refreshes Needs action while it runs.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <qcoro/qcorotask.h>

#include "platform/async/shared.h"
#include "platform/http/interceptor.h"
#include "radar/app/radar_container.h"
#include "radar/features/feed/feed_state.h"

namespace radar {

// Lets a host callback through once until reset.
class OnceGate {
public:
    explicit OnceGate(std::function<void()> callback) : _callback(std::move(callback)) {}
    void fire() {
        if (_fired) return;
        _fired = true;
        if (_callback) _callback();
    }
    void reset() { _fired = false; }
    bool fired() const { return _fired; }

private:
    std::function<void()> _callback;
    bool _fired = false;
};

// Stands last in the embedded client's chain: a success re-opens the needs-sign-in gate;
// a no-access answer or a 401 without a session ends Radar's sign-in.
class EmbedInterceptor : public platform::http::Interceptor {
public:
    EmbedInterceptor(RadarContainer& container, std::shared_ptr<OnceGate> needsSignIn);

    QCoro::Task<platform::http::Response> onResponse(platform::http::Response response) override;
    QCoro::Task<std::optional<platform::http::Response>> onError(platform::http::HttpError error) override;

private:
    QPointer<RadarContainer> _container;
    std::shared_ptr<OnceGate> _needsSignIn;
};

// None before the list was ever loaded; else the critical items loaded so far.
std::optional<int> criticalCountOf(const FeedState& state);

class RadarEmbedController : public QObject {
    Q_OBJECT
    // A number, or undefined while there is nothing to count yet.
    Q_PROPERTY(QVariant criticalCount READ criticalCountValue NOTIFY criticalCountChanged)
    Q_PROPERTY(bool signedIn READ isSignedIn NOTIFY signedInChanged)

public:
    using ApiFactory = std::function<std::unique_ptr<ApiClient>()>;

    // `cache`: where the feed cache is kept (the workspace's data folder); none: `preferences`.
    RadarEmbedController(ApiFactory apiFactory, std::function<void()> onNeedsSignIn, std::function<void()> onNoAccess,
                         platform::prefs::Prefs& preferences, std::shared_ptr<TokenStore> tokenStore,
                         platform::prefs::Prefs* cache = nullptr, QObject* parent = nullptr);
    ~RadarEmbedController() override;

    static constexpr std::chrono::seconds kRefreshEvery{300};

    // The start-up runs once; every caller awaits the same run.
    QCoro::Task<> start();
    Q_INVOKABLE void startDetached();
    QCoro::Task<> refresh();
    bool isSignedIn() const;
    // Qt::ApplicationActive counts as a return to the foreground.
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    // Deferred while a pane shows this controller.
    Q_INVOKABLE void dispose();

    std::optional<int> criticalCount() const { return _criticalCount; }
    QVariant criticalCountValue() const { return _criticalCount ? QVariant(*_criticalCount) : QVariant(); }

    RadarContainer* container() const { return _container.get(); }
    bool attached() const { return _attached; }
    bool disposed() const { return _disposed; }
    bool disposePending() const { return _disposePending; }
    const QTimer* timer() const { return _timer.get(); }

    // Only the pane calls these.
    Q_INVOKABLE void attach();
    Q_INVOKABLE void detach();

signals:
    void criticalCountChanged();
    void signedInChanged();
    // The deferred or immediate disposal has finished; the owner may delete the object.
    void released();

private:
    QCoro::Task<> _startUp();
    void _setCriticalCount(std::optional<int> count);

    std::shared_ptr<OnceGate> _needsSignInGate;
    std::shared_ptr<OnceGate> _noAccessGate;
    // Shared with a start-up in flight, so a dispose during the restore cannot pull it away.
    std::shared_ptr<RadarContainer> _container;
    std::optional<int> _criticalCount;
    std::vector<QMetaObject::Connection> _subscriptions;
    std::unique_ptr<QTimer> _timer;
    std::optional<platform::async::Shared<void>> _started;
    QMetaObject::Connection _lifecycle;
    bool _attached = false;
    bool _disposePending = false;
    bool _disposed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace radar
