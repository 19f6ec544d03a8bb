#include "radar/app/auth_notifier.h"

#include <QtCore/QPointer>

#include "platform/async/detach.h"
#include "radar/app/radar_container.h"

namespace radar {

namespace {
constexpr const char* kPushTokenKey = "push.registered_token";
}

AuthNotifier::AuthNotifier(RadarContainer& container) : _container(container) {}

void AuthNotifier::_set(AuthState state) {
    if (state == _state) return;
    _state = std::move(state);
    emit stateChanged();
}

void AuthNotifier::_registerDetached() { platform::async::detach(registerDevice(), "radar device registration"); }

QCoro::Task<> AuthNotifier::restore() {
    auto session = co_await _container.authRepository().restore();
    if (!session) {
        _set({AuthStatus::signedOut, std::nullopt});
        co_return;
    }
    _set({AuthStatus::signedIn, session->user});
    _registerDetached();
}

QCoro::Task<> AuthNotifier::login(std::string login, std::string password) {
    std::optional<StoredSession> session;
    try {
        session = co_await _container.authRepository().login(std::move(login), std::move(password));
    } catch (const ApiException& error) {
        if (!error.isNoAccess()) throw;
    }
    if (!session) {
        _set({AuthStatus::noAccess, std::nullopt});
        co_return;
    }
    _set({AuthStatus::signedIn, session->user});
    _registerDetached();
}

QCoro::Task<> AuthNotifier::registerDevice() {
    if (_container.isEmbedded()) co_return;
    try {
        auto token = co_await _container.pushService().token();
        if (!token) co_return;
        co_await _container.radarApi().registerDevice(*token);
        _container.sharedPreferences().setString(_container.prefsPrefix() + kPushTokenKey, *token);
    } catch (const std::exception&) {
        // Alerts still reach the account by other ways; nothing to tell the user.
    }
}

QCoro::Task<> AuthNotifier::logout() {
    auto& prefs = _container.sharedPreferences();
    const std::string key = _container.prefsPrefix() + kPushTokenKey;
    if (auto token = prefs.getString(key)) {
        try {
            co_await _container.radarApi().unregisterDevice(*token);
        } catch (const std::exception&) {
            // The server forgets stale devices by itself.
        }
        prefs.remove(key);
    }
    QPointer<AuthNotifier> self(this);
    co_await _container.authRepository().logout();
    // Clearing the workspace's tokens can end the embedded container.
    if (!self) co_return;
    co_await _container.feedCache().clear();
    _set({AuthStatus::signedOut, std::nullopt});
}

void AuthNotifier::sessionExpired() {
    if (_state.status == AuthStatus::signedIn) _set({AuthStatus::signedOut, std::nullopt});
    if (auto* config = _container.embedConfig(); config && config->onNeedsSignIn) config->onNeedsSignIn();
}

QCoro::Task<> AuthNotifier::noAccess() {
    if (_state.status == AuthStatus::noAccess) co_return;
    // The workspace may drop the whole container from its callback: keep what the
    // rest needs, and stop when this notifier went with it.
    QPointer<AuthNotifier> self(this);
    auto tokens = _container.tokenStore();
    _set({AuthStatus::noAccess, std::nullopt});
    // The workspace records the refusal before the tokens go, so it stays a refusal.
    if (auto* config = _container.embedConfig(); config && config->onNoAccess) config->onNoAccess();
    co_await tokens->clear();
    if (!self) co_return;
    co_await _container.feedCache().clear();
}

AuthState AuthNotifier::backToSignIn() {
    _set({AuthStatus::signedOut, std::nullopt});
    return _state;
}

}  // namespace radar
