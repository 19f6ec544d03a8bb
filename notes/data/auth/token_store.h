#pragma once
// Who is signed in to the notes app and with which tokens. Standalone the store is the
// secure store; inside the workspace the workspace supplies one over its own session.

#include <optional>
#include <stdexcept>
#include <string>

#include <qcoro/qcorotask.h>

#include "platform/http/request.h"

namespace notes {

using Json = platform::http::Json;

// A stored or received user whose JSON cannot be read.
struct AuthUserFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct AuthUser {
    std::string ulid;
    std::string name;
    std::string username;
    std::string email;
    std::optional<std::string> avatarUrl;
    std::optional<std::string> timezone;
    bool isDiscoverable = true;
    bool isAdmin = false;

    // A missing or null key takes its default; "ulid" must be a text, and any present
    // value of the wrong kind throws AuthUserFormatError.
    static AuthUser fromJson(const Json& json);
    // All eight keys, in a fixed order, none values as null.
    Json toJson() const;

    bool operator==(const AuthUser&) const = default;
};

struct StoredSession {
    std::string accessToken;
    std::string refreshToken;
    AuthUser user;

    // Only the given parts are replaced.
    StoredSession copyWith(std::optional<std::string> newAccessToken, std::optional<std::string> newRefreshToken = {},
                           std::optional<AuthUser> newUser = {}) const;

    bool operator==(const StoredSession&) const = default;
};

class TokenStore {
public:
    virtual ~TokenStore() = default;

    virtual QCoro::Task<std::optional<StoredSession>> read() = 0;
    virtual QCoro::Task<> write(StoredSession session) = 0;
    virtual QCoro::Task<> clear() = 0;
};

}  // namespace notes
