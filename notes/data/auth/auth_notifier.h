#pragma once
// The notes app's sign-in state, which the router, the sync and the screens follow.
// Standalone it signs in, registers and signs out; embedded it only restores from the
// host's token store and reports an expired session to the host.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QtCore/QObject>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include "notes/core/embed_config.h"
#include "notes/data/auth/token_store.h"

namespace platform::prefs {
class Prefs;
}

namespace notes {

class AppDatabase;
class AuthRepository;

enum class AuthStatus { unknown, signedOut, signedIn };

struct AuthState {
    AuthStatus status = AuthStatus::unknown;
    std::optional<AuthUser> user;  // present with signedIn
    bool operator==(const AuthState&) const = default;
};

class AuthNotifier : public QObject {
    Q_OBJECT

public:
    struct Inputs {
        std::function<std::shared_ptr<AuthRepository>()> repository;  // read at call time
        std::optional<EmbedConfig> embedConfig;
        std::shared_ptr<AppDatabase> database;
        platform::prefs::Prefs* preferences = nullptr;
        std::string cursorKey;  // the pull cursor's preference key
    };

    explicit AuthNotifier(Inputs inputs, QObject* parent = nullptr);

    const AuthState& state() const { return _state; }
    // The signed-in user's ulid, "" when there is none.
    std::string meUlid() const { return _state.user ? _state.user->ulid : std::string(); }
    bool isSignedIn() const { return _state.status == AuthStatus::signedIn; }

    // Asked, with their count, whether another account's unsynced changes that this sign-in
    // would clear may go; answers true to go on.
    using ConfirmDiscard = std::function<QCoro::Task<bool>(std::int64_t unsynced)>;

    QCoro::Task<> restore();
    // Failures propagate and leave the state as it was. With `confirmDiscard`, another
    // account's unsynced changes go only when it answers true; otherwise the new session
    // is signed out again and the state stays.
    QCoro::Task<> login(std::string login, std::string password, ConfirmDiscard confirmDiscard = {});
    QCoro::Task<> registerAccount(std::string email, std::string name, std::string password, std::string username,
                                  ConfirmDiscard confirmDiscard = {});
    // Embedded: nothing. Alone: server logout and tokens, the state (so passes stop), then
    // the database and the cursor.
    QCoro::Task<> logout();
    QCoro::Task<> updateProfile(bool isDiscoverable);
    // The server rejected the refresh token.
    void sessionExpired();

Q_SIGNALS:
    // After every change of the state; `previous` is what it was before.
    void changed(const notes::AuthState& previous);

private:
    void _set(AuthState next);

    // Before a session is announced: the database keeps one account's rows; another
    // account's are cleared first, its unsynced changes only as `confirmDiscard` answers
    // (asked when given). False when they stay: the session must not be announced.
    QCoro::Task<bool> _claimData(std::string userUlid, ConfirmDiscard confirmDiscard = {});
    // Announces `user`, or takes the session back when the data could not be claimed.
    QCoro::Task<> _signInAs(AuthUser user, ConfirmDiscard confirmDiscard);

    Inputs _inputs;
    AuthState _state;
};

}  // namespace notes
