#pragma once
// The notes app's session and profile calls, with the result kept in the token store.
// Every failure arrives as ApiException.

#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "notes/data/auth/token_store.h"

namespace platform::prefs {
class Prefs;
}

namespace notes {

class ApiClient;

inline constexpr const char* kAccountCreatedMessage = "Account created. Please sign in.";

class AuthRepository {
public:
    // `preferences` (optional) keeps the discoverability the server last confirmed, under
    // `prefsPrefix` + kDiscoverableKey, because a host's token store may not keep it.
    AuthRepository(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<TokenStore> tokenStore,
                   platform::prefs::Prefs* preferences = nullptr, std::string prefsPrefix = {});

    static constexpr const char* kDiscoverableKey = "profile.is_discoverable";

    QCoro::Task<StoredSession> login(std::string login, std::string password);
    // Without tokens in the answer the account exists but needs a sign-in: ApiException
    // with status 201 and the server's message or kAccountCreatedMessage.
    QCoro::Task<StoredSession> registerAccount(std::string email, std::string name, std::string password,
                                               std::string username);
    QCoro::Task<std::optional<StoredSession>> restore();
    // The server is told when it can be reached; the tokens go in every case.
    QCoro::Task<> logout();
    QCoro::Task<AuthUser> updateProfile(bool isDiscoverable);

    const std::shared_ptr<ApiClient>& apiClient() const { return _apiClient; }
    const std::shared_ptr<TokenStore>& tokenStore() const { return _tokenStore; }

private:
    std::shared_ptr<ApiClient> _apiClient;
    std::shared_ptr<TokenStore> _tokenStore;
    platform::prefs::Prefs* _preferences;
    std::string _prefsPrefix;
};

}  // namespace notes
