/*
 * Runs Radar inside a host application. The constructor builds a container around the host's token
 * store and preferences and adds an interceptor to its client. start() restores the session and
 * then either fires the needs-sign-in gate or follows the Needs action feed, which drives the
 * critical count and is refreshed by a timer and on each return to the foreground. The interceptor
 * and the container share that gate, so repeated failures reach the host once until a response
 * succeeds. dispose() undoes all this, but waits for detach() while a pane is attached.
 */
#include "radar/embed/radar_embed_controller.h"

#include <QtGui/QGuiApplication>

#include "platform/async/detach.h"
#include "radar/app/auth_notifier.h"
#include "radar/features/feed/feeds.h"

namespace radar {

EmbedInterceptor::EmbedInterceptor(RadarContainer& container, std::shared_ptr<OnceGate> needsSignIn)
    : _container(&container), _needsSignIn(std::move(needsSignIn)) {}

QCoro::Task<platform::http::Response> EmbedInterceptor::onResponse(platform::http::Response response) {
    _needsSignIn->reset();
    co_return response;
}

QCoro::Task<std::optional<platform::http::Response>> EmbedInterceptor::onError(platform::http::HttpError error) {
    // Errors from auth paths leave before the checks below, so a 401 from one of them does not end
    // the session here.
    if (!_container || isAuthPath(error.request().path)) co_return std::nullopt;
    if (isNoAccessAnswer(error)) {
        // Detached, so the failed request does not wait for the sign-out work.
        platform::async::detach(_container->auth().noAccess(), "radar no-access");
        co_return std::nullopt;
    }
    if (error.status() == 401) {
        auto tokens = _container->tokenStore();
        // The container can go away during this read, which is why the pointer is tested again
        // before its auth is used.
        const auto session = co_await tokens->read();
        // The store still holding a session means the refresh could not reach the server.
        if (!session && _container) _container->auth().sessionExpired();
    }
    co_return std::nullopt;
}

std::optional<int> criticalCountOf(const FeedState& state) {
    // An empty list with an update time counts as 0, while one without it gives none. Three items
    // of which two are critical give 2.
    if (state.items.empty() && !state.updatedAt) return std::nullopt;
    int count = 0;
    for (const auto& item : state.items) {
        if (item.level == Level::critical) ++count;
    }
    return count;
}

RadarEmbedController::RadarEmbedController(ApiFactory apiFactory, std::function<void()> onNeedsSignIn,
                                           std::function<void()> onNoAccess, platform::prefs::Prefs& preferences,
                                           std::shared_ptr<TokenStore> tokenStore, platform::prefs::Prefs* cache,
                                           QObject* parent)
    : QObject(parent),
      _needsSignInGate(std::make_shared<OnceGate>(std::move(onNeedsSignIn))),
      _noAccessGate(std::make_shared<OnceGate>(std::move(onNoAccess))) {
    RadarContainer::Overrides overrides;
    // The callbacks hold the gates by shared pointer and never touch the controller, so they stay
    // valid if the container outlives it.
    overrides.embedConfig = EmbedConfig{"radar.", [gate = _needsSignInGate] { gate->fire(); },
                                        [gate = _noAccessGate] { gate->fire(); }};
    overrides.preferences = &preferences;
    overrides.cache = cache;
    overrides.tokenStore = std::move(tokenStore);
    overrides.apiClient = [factory = std::move(apiFactory), gate = _needsSignInGate](RadarContainer& container) {
        auto client = factory();
        client->http().addInterceptor(std::make_shared<EmbedInterceptor>(container, gate));
        return client;
    };
    _container = std::make_shared<RadarContainer>(std::move(overrides));
    connect(&_container->auth(), &AuthNotifier::stateChanged, this, &RadarEmbedController::signedInChanged);
}

// Clearing the flag first stops a start-up that is still waiting for its restore, and keeps
// dispose() from emitting released().
RadarEmbedController::~RadarEmbedController() {
    *_alive = false;
    if (!_disposed) {
        // While attached, dispose() would only mark itself pending and return.
        _attached = false;
        dispose();
    }
}

QCoro::Task<> RadarEmbedController::start() {
    if (!_started) _started.emplace(_startUp());
    // The local copy keeps the shared run reachable even if the controller and its member go
    // during the await.
    auto started = *_started;
    co_await started.get();
}

void RadarEmbedController::startDetached() { platform::async::detach(start(), "radar start-up"); }

QCoro::Task<> RadarEmbedController::_startUp() {
    // Both are copied into the coroutine before the await, because `this` may be gone when it
    // resumes.
    auto alive = _alive;
    auto container = _container;
    co_await container->auth().restore();
    // The order matters: `_disposed` is a member and may be read only once `*alive` shows that the
    // controller still exists.
    if (!*alive || _disposed) co_return;
    if (!isSignedIn()) {
        _needsSignInGate->fire();
        co_return;
    }
    auto& feed = _container->feeds().feed(FeedList::needsAction);
    _subscriptions.push_back(connect(&feed, &FeedNotifier::changed, this, [this, &feed] {
        _setCriticalCount(criticalCountOf(feed.state()));
    }));
    // The feed may already hold items, and the connection reports only later changes.
    _setCriticalCount(criticalCountOf(feed.state()));
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        _lifecycle = connect(app, &QGuiApplication::applicationStateChanged, this,
                             &RadarEmbedController::didChangeAppLifecycleState);
    }
    _timer = std::make_unique<QTimer>();
    // 300 seconds become 300000 ms. The first timeout comes after a full interval, not at once.
    _timer->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kRefreshEvery));
    connect(_timer.get(), &QTimer::timeout, this,
            [this] { platform::async::detach(refresh(), "radar periodic refresh"); });
    _timer->start();
}

QCoro::Task<> RadarEmbedController::refresh() {
    if (_disposed || !isSignedIn()) co_return;
    co_await _container->feeds().feed(FeedList::needsAction).refresh();
}

bool RadarEmbedController::isSignedIn() const {
    return _container && _container->auth().status() == AuthStatus::signedIn;
}

void RadarEmbedController::didChangeAppLifecycleState(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive && _started) platform::async::detach(refresh(), "radar resume refresh");
}

void RadarEmbedController::dispose() {
    if (_disposed) return;
    if (_attached) {
        _disposePending = true;
        return;
    }
    // Set before the teardown, so a nested call returns at the top.
    _disposed = true;
    if (_timer) _timer->stop();
    _timer.reset();
    disconnect(_lifecycle);
    for (auto& subscription : _subscriptions) disconnect(subscription);
    _subscriptions.clear();
    // Released on the next turn of the loop: dispose() can be reached from a callback
    // that the container itself is still running.
    if (auto container = std::move(_container)) {
        if (QCoreApplication::instance()) {
            // The empty lambda exists for its captured pointer, which keeps the container alive
            // until the timer has run. Without an application object there is no loop to wait for,
            // and the local pointer lets go at the end of the block.
            QTimer::singleShot(0, QCoreApplication::instance(), [container] {});
        }
    }
    // Skipped from the destructor, where the owner must not be told to delete an object already
    // being destroyed.
    if (*_alive) emit released();
}

void RadarEmbedController::attach() { _attached = true; }

void RadarEmbedController::detach() {
    // Must come before dispose(), which would otherwise defer itself again.
    _attached = false;
    if (_disposePending) dispose();
}

void RadarEmbedController::_setCriticalCount(std::optional<int> count) {
    // None and 0 differ, so a first load that finds nothing critical still notifies.
    if (count == _criticalCount) return;
    _criticalCount = count;
    emit criticalCountChanged();
}

}  // namespace radar
