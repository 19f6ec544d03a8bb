/*
 * Puts the app's label in the message and keeps the app.
 */
#include "hub/src/auth/sign_in_result.h"

namespace hub {

SignInRequired::SignInRequired(HubApp app)
    : std::runtime_error("Sign in to " + std::string(label(app)) + " again."), _app(app) {}

}  // namespace hub
