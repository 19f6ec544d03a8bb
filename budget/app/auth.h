#pragma once
// The budget app's sign-in: the server calls with their tokens (AuthRepository) and the
// sign-in state the router, the sync runner and the image cache follow (AuthNotifier).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QtCore/QObject>
#include <qcoro/qcorotask.h>

#include "budget/app/embed_config.h"
#include "budget/data/auth/token_store.h"
#include "budget/data/remote/api_client.h"

namespace budget {

class AppDatabase;
class BudgetPrefs;
class SettingsNotifier;

inline constexpr char kAccountCreatedMessage[] = "Account created. Please sign in.";
inline constexpr char kAccountDeletedMessage[] = "Your Zavrik Budget data has been deleted.";

class AuthRepository {
public:
    AuthRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<TokenStore> tokens);

    // The login text is trimmed, the password sent as typed. Throws ApiException.
    QCoro::Task<StoredSession> login(std::string login, std::string password);
    // Name, username and e-mail trimmed. An answer without tokens throws ApiException 201
    // with the server's message or "Account created. Please sign in.".
    QCoro::Task<StoredSession> registerAccount(std::string email, std::string name, std::string password,
                                               std::string username);
    // The stored session, if any, keeps its tokens and gets the new user.
    QCoro::Task<AuthUser> updateCurrency(std::string code);
    // Never fails on the server call; the store is cleared in every case.
    QCoro::Task<> logout();
    // The server's message or the default; a failure leaves the store and propagates.
    QCoro::Task<std::string> deleteAccount();
    QCoro::Task<std::optional<StoredSession>> restore();

private:
    std::shared_ptr<ApiClient> _api;
    std::shared_ptr<TokenStore> _tokens;
};

enum class AuthStatus { unknown, signedOut, signedIn };

struct AuthState {
    AuthStatus status = AuthStatus::unknown;
    std::optional<AuthUser> user;  // only when signed in

    static AuthState unknown() { return {}; }
    static AuthState signedOut() { return {AuthStatus::signedOut, std::nullopt}; }
    static AuthState signedIn(AuthUser user) { return {AuthStatus::signedIn, std::move(user)}; }
    bool operator==(const AuthState&) const = default;
};

// Emits `changed` on every new state (also when only the user changed): the router
// re-checks its redirect on it.
class AuthNotifier : public QObject {
    Q_OBJECT

public:
    // What the notifier reaches lazily through the scope.
    struct Deps {
        std::function<AuthRepository&()> repository;
        std::function<SettingsNotifier&()> settings;
        std::function<AppDatabase&()> database;
        std::function<BudgetPrefs&()> prefs;
        // Before a wipe: stops any sync run and waits for it; afterwards new runs may start.
        std::function<QCoro::Task<>()> stopSync;
        std::function<void()> resumeSync;
    };

    AuthNotifier(EmbedConfig config, Deps deps, QObject* parent = nullptr);
    ~AuthNotifier() override;

    const AuthState& state() const { return _state; }
    bool signedIn() const { return _state.status == AuthStatus::signedIn; }

    QCoro::Task<> restore();
    QCoro::Task<> login(std::string login, std::string password);
    QCoro::Task<> registerAccount(std::string email, std::string name, std::string password, std::string username);
    QCoro::Task<> reconnect();
    QCoro::Task<> logout();
    QCoro::Task<std::string> deleteAccount();
    QCoro::Task<> changeCurrency(std::string code);
    void sessionExpired();
    void sessionHealthy();

Q_SIGNALS:
    void changed();

private:
    void _set(AuthState state);
    QCoro::Task<> _adoptCurrency(AuthUser user);
    void _adoptServerCurrency(const AuthUser& user);
    QCoro::Task<> _wipe(bool allPrefs);

    EmbedConfig _config;
    Deps _deps;
    AuthState _state;
    bool _expiryReported = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace budget
