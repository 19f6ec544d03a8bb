#pragma once
// Changes Radar's sign-in state: restore, sign-in, device registration, sign-out, and
// the two ways a server can end the session (expired, no access).

#include <QtCore/QObject>
#include <qcoro/qcorotask.h>

#include "radar/app/auth_state.h"

namespace radar {

class RadarContainer;

class AuthNotifier : public QObject {
    Q_OBJECT

public:
    // `container` owns this notifier and reaches every service through it.
    explicit AuthNotifier(RadarContainer& container);

    const AuthState& state() const { return _state; }
    AuthStatus status() const { return _state.status; }

    // The stored session decides: signed in with its user, else signed out. A failing
    // token store passes its failure on.
    QCoro::Task<> restore();
    // A no-access refusal becomes the noAccess state; any other failure is passed on
    // with the state unchanged.
    QCoro::Task<> login(std::string login, std::string password);
    // Never fails; embedded it does nothing.
    QCoro::Task<> registerDevice();
    QCoro::Task<> logout();
    void sessionExpired();
    QCoro::Task<> noAccess();
    AuthState backToSignIn();

signals:
    // After every change of the state (never for a set to the same state).
    void stateChanged();

private:
    void _set(AuthState state);
    void _registerDetached();

    RadarContainer& _container;
    AuthState _state;
};

}  // namespace radar
