#pragma once
// The budget app's view of its tokens and user. Standalone it is the secure store;
// inside the workspace the workspace supplies its own implementation over its session.

#include <optional>
#include <stdexcept>
#include <string>

#include <qcoro/qcorotask.h>

#include "platform/http/request.h"

namespace budget {

// A value that a strict field cannot accept; the whole read fails.
struct AuthFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct AuthUser {
    std::string ulid;
    std::string name;
    std::string username;
    std::string email;
    std::optional<std::string> defaultCurrency;
    bool isAdmin = false;

    // "ulid" must be a text; the others may be absent or null and then take their
    // defaults. A present value of the wrong type is an AuthFormatError too.
    static AuthUser fromJson(const platform::http::Json& json);
    // All six keys in a fixed order; an absent currency as null.
    platform::http::Json toJson() const;

    bool operator==(const AuthUser&) const = default;
};

struct StoredSession {
    std::string accessToken;
    std::string refreshToken;
    AuthUser user;

    // Each value not given keeps its current one.
    StoredSession copyWith(std::optional<std::string> newAccessToken = std::nullopt,
                           std::optional<std::string> newRefreshToken = std::nullopt,
                           std::optional<AuthUser> newUser = std::nullopt) const;

    bool operator==(const StoredSession&) const = default;
};

class TokenStore {
public:
    virtual ~TokenStore() = default;

    virtual QCoro::Task<std::optional<StoredSession>> read() = 0;
    virtual QCoro::Task<> write(StoredSession session) = 0;
    virtual QCoro::Task<> clear() = 0;
};

}  // namespace budget
