#pragma once
// What a sign-in or reconnect answers, and the errors of the session's token calls.

#include <stdexcept>
#include <string>
#include <variant>

#include "hub/src/auth/hub_app.h"
#include "hub/src/auth/hub_user.h"

namespace hub {

// `declined`: the user chose not to go on; its message is empty.
enum class SignInFailure { invalid, unreachable, mismatch, declined };

struct SignInOk {
    HubUser user;
};

struct SignInFailed {
    SignInFailure failure;
    std::string message;  // shown to the user as it is
};

using SignInResult = std::variant<SignInOk, SignInFailed>;

// The app has no tokens, its refresh was refused, or the answer came after a sign-in or
// sign-out had replaced the session.
class SignInRequired : public std::runtime_error {
public:
    explicit SignInRequired(HubApp app);
    HubApp app() const { return _app; }

private:
    HubApp _app;
};

// The servers took the sign-in but its tokens could not be stored in the data folder;
// nothing was kept and the grants were logged out. The message names the folder.
class SignInNotStored : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server could not be reached or answered something unusable; nothing was changed.
class HubUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace hub
