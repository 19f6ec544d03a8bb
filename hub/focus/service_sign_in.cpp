/*
 * Gives the local service a login of its own for the user of the workspace.
 * shareSignInWithService() reads the service's account, lets planServiceSignIn() decide, gets an
 * extra grant from the session, checks whose it is and sends it as the map made by
 * serviceSession(). The session is held by a QPointer and may go during any wait, so it is tested
 * again before each use.
 */
#include "hub/focus/service_sign_in.h"

#include <QtCore/QString>

#include "hub/focus/focus_errors.h"
#include "hub/src/auth/session_manager.h"

namespace focus {

namespace {

std::string folded(const std::string& email) {
    return QString::fromStdString(email).trimmed().toLower().toStdString();
}

}  // namespace

ServicePlan planServiceSignIn(const std::optional<ServiceAccount>& account, const std::string& email) {
    // The tests build on each other: the account must exist before its fields are read, and an
    // e-mail counts only while the service is signed in.
    if (!account) return ServicePlan::absent;
    if (!account->signedIn) return ServicePlan::signIn;
    return folded(account->email.value_or("")) == folded(email) ? ServicePlan::same : ServicePlan::otherAccount;
}

QCoro::Task<std::optional<ServiceAccount>> serviceAccount(std::shared_ptr<ServiceFocusBackend> backend) {
    try {
        auto reading = backend->account();
        co_return co_await std::move(reading);
    } catch (const FocusUnavailable&) {
        // None becomes ServicePlan::absent, so a service that is not running ends the sharing
        // without a message.
        co_return std::nullopt;
    }
}

nlohmann::ordered_json serviceSession(const hub::LoginGrant& grant, const std::string& userEmail,
                                      const std::string& serviceDeviceUlid) {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    // Copied as it stands; without a ulid the key is still sent, as null.
    const auto ulid = grant.user.find("ulid");
    map["user_ulid"] = ulid != grant.user.end() ? *ulid : nlohmann::json();
    const auto email = grant.user.find("email");
    // The result is a string whatever the grant holds, which the caller relies on when it reads
    // the e-mail back out of the map.
    map["email"] = email != grant.user.end() && email->is_string() ? email->get<std::string>() : userEmail;
    // The device id named in the grant wins over the one that was asked for.
    map["device_ulid"] = grant.deviceUlid.value_or(serviceDeviceUlid);
    map["access_token"] = grant.accessToken;
    map["refresh_token"] = grant.refreshToken;
    map["expires_in"] = grant.expiresIn ? nlohmann::ordered_json(*grant.expiresIn) : nlohmann::ordered_json();
    return map;
}

QCoro::Task<ShareResult> shareSignInWithService(std::string login, std::string password,
                                                std::shared_ptr<ServiceFocusBackend> backend,
                                                std::string serviceDeviceUlid, QPointer<hub::SessionManager> session,
                                                bool force) {
    // A copy taken before the first wait: the later checks compare with this user even when the
    // session changes or goes meanwhile.
    const auto user = session ? session->user() : std::nullopt;
    if (!user) co_return ShareResult{std::nullopt, "Not signed in."};

    auto reading = serviceAccount(backend);
    const std::optional<ServiceAccount> account = co_await std::move(reading);
    const std::optional<std::string> accountEmail = account ? account->email : std::nullopt;
    const ServicePlan plan = planServiceSignIn(account, user->email);
    // Past this point the service is signed out, or signed in with another account and `force` is
    // set. Without `force` the result carries the other account's e-mail and no message.
    if (plan == ServicePlan::absent || plan == ServicePlan::same || (plan == ServicePlan::otherAccount && !force))
        co_return ShareResult{accountEmail, std::nullopt};

    if (!session) co_return ShareResult{accountEmail, "Couldn't sign Zavrik Focus in. Try again."};
    // Login and password are moved away and cannot be used again below; the device id is copied,
    // as the map needs it too.
    auto granting = session->extraGrant(std::move(login), std::move(password), serviceDeviceUlid);
    const std::optional<hub::LoginGrant> grant = co_await std::move(granting);
    if (!grant) co_return ShareResult{accountEmail, "Couldn't sign Zavrik Focus in. Try again."};

    // The typed login may belong to someone else than the workspace's user; such a grant must not
    // reach the service, so it is revoked instead.
    if (grant->userUlid() != user->ulid) {
        if (session) {
            auto revoking = session->revokeGrant(grant->refreshToken);
            co_await std::move(revoking);
        }
        co_return ShareResult{accountEmail, "That is a different account."};
    }

    nlohmann::ordered_json map = serviceSession(*grant, user->email, serviceDeviceUlid);
    // Read before the map is moved into the request.
    const std::string sentEmail = map["email"].get<std::string>();
    // A flag, because co_await is not allowed inside a catch block: the revoking has to wait until
    // the handler is left.
    bool handedOver = false;
    try {
        auto sending = backend->setSession(std::move(map));
        co_await std::move(sending);
        handedOver = true;
    } catch (const std::exception&) {
        // Whatever went wrong, the service may not hold the grant: it is logged out below.
    }
    if (!handedOver) {
        if (session) {
            auto revoking = session->revokeGrant(grant->refreshToken);
            co_await std::move(revoking);
        }
        co_return ShareResult{accountEmail, "Couldn't reach Zavrik Focus on this PC."};
    }
    co_return ShareResult{sentEmail, std::nullopt};
}

}  // namespace focus
