#pragma once
// Radar's view of its tokens and user. Standalone it is the secure store; inside the
// workspace the workspace supplies its own implementation over its session.

#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "radar/core/json_read.h"

namespace radar {

struct AuthUser {
    std::string ulid;
    std::string name;
    std::string username;

    // "ulid" must be a text (FormatError otherwise); "name" and "username" are texts or
    // absent, an absent one reads as "".
    static AuthUser fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const AuthUser&) const = default;
};

struct StoredSession {
    std::string accessToken;
    std::string refreshToken;
    AuthUser user;

    // Both tokens replaced; the user only when one is given.
    StoredSession copyWith(std::string newAccessToken, std::string newRefreshToken,
                           std::optional<AuthUser> newUser = std::nullopt) const;

    bool operator==(const StoredSession&) const = default;
};

class TokenStore {
public:
    virtual ~TokenStore() = default;

    // The session to use at this moment, or none.
    virtual QCoro::Task<std::optional<StoredSession>> read() = 0;
    virtual QCoro::Task<> write(StoredSession session) = 0;
    virtual QCoro::Task<> clear() = 0;
};

}  // namespace radar
