#pragma once
// Signing the local blocking service in with the workspace's account: a second focus login
// on the service's own device id, handed to the service over the pipe. The pipe refuses a
// server that fails its checks before writing anything, so such a peer reads as no service
// and never receives a token.

#include <memory>
#include <optional>
#include <string>

#include <QtCore/QPointer>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "hub/focus/focus_models.h"
#include "hub/focus/service_focus_backend.h"

namespace hub {
class SessionManager;
struct LoginGrant;
}  // namespace hub

namespace focus {

enum class ServicePlan {
    absent,        // no service answers (or the controller is not in service mode)
    signIn,        // the service is not signed in
    same,          // signed in with the workspace user's e-mail
    otherAccount,  // signed in with another e-mail
};

struct ShareResult {
    std::optional<std::string> email;    // what the service is, or stays, signed in with, as far as known
    std::optional<std::string> message;  // for the user; none on success or when nothing had to be done

    bool operator==(const ShareResult&) const = default;
};

// E-mails compare trimmed and without regard to case.
ServicePlan planServiceSignIn(const std::optional<ServiceAccount>& account, const std::string& email);

// The service's own sign-in; none when the service cannot be reached. A refusal passes through.
QCoro::Task<std::optional<ServiceAccount>> serviceAccount(std::shared_ptr<ServiceFocusBackend> backend);

// The "account.set_session" params for a grant, keys in the order the service reads them.
nlohmann::ordered_json serviceSession(const hub::LoginGrant& grant, const std::string& userEmail,
                                      const std::string& serviceDeviceUlid);

// Signs the service in when it is not signed in, or, with `force`, when it is signed in with
// another account. `login` is what the focus server knows the user by. Every outcome is a
// ShareResult; a grant that does not reach the service is logged out again. Only a refusal
// while reading the service's account passes through.
QCoro::Task<ShareResult> shareSignInWithService(std::string login, std::string password,
                                                std::shared_ptr<ServiceFocusBackend> backend,
                                                std::string serviceDeviceUlid, QPointer<hub::SessionManager> session,
                                                bool force = false);

}  // namespace focus
