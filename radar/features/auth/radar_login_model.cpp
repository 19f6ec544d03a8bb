/*
 * Carries out the sign-in page's submit and words its outcome. submit() checks the input, marks
 * the model busy, awaits the login and turns a failure into one message; the page follows through
 * changed(). A successful login only clears the error and busy state here.
 */
#include "radar/features/auth/radar_login_model.h"

#include <regex>

#include "platform/async/detach.h"
#include "radar/app/auth_notifier.h"
#include "radar/core/api_exception.h"

#ifndef ZAVRIK_IDENTITY_URL
#error "ZAVRIK_IDENTITY_URL must be defined by the build"
#endif

namespace radar {

namespace {

// Text of blanks alone gives an empty string, which submit() rejects. For "  ann " first is 2 and
// last is 4, so three characters are kept.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string identitySiteOrigin() { return ZAVRIK_IDENTITY_URL; }

std::string forgotPasswordLine(const std::string& origin) {
    // Anchored at the start, so only a leading scheme is removed; static, so the pattern is
    // compiled once.
    static const std::regex scheme("^https?://");
    return "Forgot your password? Reset it at " + std::regex_replace(origin, scheme, "");
}

RadarLoginModel::RadarLoginModel(AuthNotifier& auth, std::string identityOrigin, QObject* parent)
    : QObject(parent), _auth(&auth), _origin(std::move(identityOrigin)) {}

QCoro::Task<> RadarLoginModel::submit(std::string login, std::string password) {
    if (_busy) co_return;
    // The page or the notifier can be destroyed during the login, so both are tracked by pointers
    // local to the coroutine.
    QPointer<RadarLoginModel> self(this);
    QPointer<AuthNotifier> auth = _auth;
    login = trimmed(login);
    if (login.empty() || password.empty()) {
        _error = "Enter your email or username and your password.";
        emit changed();
        co_return;
    }
    if (!auth) co_return;
    _busy = true;
    _error.reset();
    emit changed();
    std::optional<std::string> failure;
    try {
        co_await auth->login(std::move(login), std::move(password));
    } catch (const ApiException& error) {
        if (error.statusCode() == 401 || error.statusCode() == 422) {
            failure = "Those details did not match a Zavrik ID account.";
        } else if (!error.statusCode()) {
            // Chosen when the exception carries no status code, which is taken as having had no
            // answer from the server.
            failure = "No connection. Try again when you are online.";
        } else {
            failure = error.firstError();
        }
    } catch (const std::exception& error) {
        failure = std::string("Could not sign in. ") + error.what();
    }
    // No member may be touched past this point if the page has closed.
    if (!self) co_return;
    // After a success `failure` is empty, so this also leaves no message standing.
    _error = std::move(failure);
    _busy = false;
    emit changed();
}

void RadarLoginModel::signIn(const QString& login, const QString& password) {
    platform::async::detach(submit(login.toStdString(), password.toStdString()), "radar sign-in");
}

void RadarLoginModel::backToSignIn() {
    if (_auth) _auth->backToSignIn();
}

}  // namespace radar
