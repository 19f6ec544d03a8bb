#pragma once
// Signs in and out with the radar server and restores the stored session.

#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "radar/core/api_client.h"

namespace radar {

class AuthRepository {
public:
    // `client` must outlive the repository; the token store is shared.
    AuthRepository(ApiClient& client, std::shared_ptr<TokenStore> tokens);

    // Sends the login without surrounding blanks and the password as typed; stores and
    // gives the new session. Throws ApiException.
    QCoro::Task<StoredSession> login(std::string login, std::string password);
    // Tells the server (failures ignored) when a session is stored; always clears.
    QCoro::Task<> logout();
    QCoro::Task<std::optional<StoredSession>> restore();

private:
    ApiClient& _client;
    std::shared_ptr<TokenStore> _tokens;
};

}  // namespace radar
