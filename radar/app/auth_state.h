#pragma once
// Radar's sign-in state.

#include <optional>

#include "radar/core/token_store.h"

namespace radar {

enum class AuthStatus { unknown, signedOut, signedIn, noAccess };

struct AuthState {
    AuthStatus status = AuthStatus::unknown;
    std::optional<AuthUser> user;  // only with signedIn

    bool operator==(const AuthState&) const = default;
};

}  // namespace radar
