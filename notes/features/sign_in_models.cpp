/*
 * Drives two forms, sign-in and account creation, for a Qt view bound to their properties. The
 * setters keep the typed text, and submit detaches the submitNow coroutine, which checks the
 * input, raises the busy flag, awaits the auth call and then publishes the outcome with one
 * changed signal. Failures derived from std::exception become text for the view instead of leaving
 * the coroutine. A shared flag, cleared by each destructor, tells a resumed coroutine whether its
 * model still exists.
 */
#include "notes/features/sign_in_models.h"

#include <QtCore/QRegularExpression>

#include "notes/data/auth/auth_notifier.h"
#include "notes/data/remote/api_exception.h"
#include "notes/features/router.h"
#include "notes/scope.h"
#include "platform/async/detach.h"

namespace notes {

namespace {

// The identity site's address without "http://" or "https://" at its start.
QString withoutScheme(const std::string& url) {
    QString text = QString::fromStdString(url);
    // Static, so the pattern is built once; the ^ keeps the same characters later in the text
    // untouched.
    static const QRegularExpression scheme(QStringLiteral("^https?://"));
    return text.remove(scheme);
}

}  // namespace

LoginScreenModel::LoginScreenModel(Scope& scope, Router* router, Env env, QObject* parent)
    : QObject(parent), _scope(&scope), _router(router), _env(std::move(env)) {}

// A running submitNow holds its own copy of the shared pointer, so the flag outlives the model and
// can still be read as false.
LoginScreenModel::~LoginScreenModel() { *_alive = false; }

void LoginScreenModel::setLogin(const QString& text) {
    // An equal text stops here, so a two-way binding cannot go round in circles through changed.
    if (text == _login) return;
    _login = text;
    Q_EMIT changed();
}

void LoginScreenModel::setPassword(const QString& text) {
    if (text == _password) return;
    _password = text;
    Q_EMIT changed();
}

QString LoginScreenModel::eyeTooltip() const {
    return _obscure ? QStringLiteral("Show password") : QStringLiteral("Hide password");
}

QString LoginScreenModel::resetLine() const {
    return QStringLiteral("Forgot your password? Reset it at ") + withoutScheme(_env.identityUrl);
}

void LoginScreenModel::toggleObscure() {
    _obscure = !_obscure;
    Q_EMIT changed();
}

void LoginScreenModel::submit() {
    // submitNow has the same guard because it is public and can be awaited without passing through
    // here.
    if (_busy) return;
    platform::async::detach(submitNow(), "sign in");
}

QCoro::Task<> LoginScreenModel::submitNow() {
    if (_busy) co_return;
    // Only the login is trimmed, since spaces can belong to a password. Both are copied before the
    // wait, so typing during the call does not alter what is sent.
    const std::string login = _login.trimmed().toStdString();
    const std::string password = _password.toStdString();
    if (login.empty() || password.empty()) {
        _error = QStringLiteral("Enter your email or username and your password.");
        Q_EMIT changed();
        co_return;
    }
    // Raised before the first co_await: a second submit that arrives while this one is suspended
    // then returns at the guard.
    _busy = true;
    _error.clear();
    Q_EMIT changed();
    auto alive = _alive;
    // Collected in a local because the model may be gone when the call ends; the members are
    // written only after the alive check.
    QString error;
    try {
        QCoro::Task<> signingIn = _scope->auth().login(login, password, _confirmDiscard);
        co_await std::move(signingIn);
    } catch (const ApiException& e) {
        error = e.statusCode() == 401 ? QStringLiteral("Those details did not match a Zavrik ID account.")
                                      : QString::fromStdString(e.firstError());
    } catch (const std::exception& e) {
        error = QStringLiteral("Could not sign in. ") + QString::fromUtf8(e.what());
    }
    // From here on members are touched, which needs a living model.
    if (!*alive) co_return;
    _busy = false;
    // After a success this is empty and so leaves no message; nothing here moves to another page.
    _error = error;
    Q_EMIT changed();
}

void LoginScreenModel::goRegister() {
    // The QPointer turns null when the router is destroyed, so a late click does nothing.
    if (!_busy && _router) _router->goTo("/register");
}

RegisterScreenModel::RegisterScreenModel(Scope& scope, Router* router, QObject* parent)
    : QObject(parent), _scope(&scope), _router(router) {}

RegisterScreenModel::~RegisterScreenModel() { *_alive = false; }

void RegisterScreenModel::setName(const QString& text) {
    if (text == _name) return;
    _name = text;
    Q_EMIT changed();
}

void RegisterScreenModel::setUsername(const QString& text) {
    if (text == _username) return;
    _username = text;
    Q_EMIT changed();
}

void RegisterScreenModel::setEmail(const QString& text) {
    if (text == _email) return;
    _email = text;
    Q_EMIT changed();
}

void RegisterScreenModel::setPassword(const QString& text) {
    if (text == _password) return;
    _password = text;
    Q_EMIT changed();
}

QString RegisterScreenModel::fieldError(const std::string& field) const {
    // Entries without messages are passed over: an empty "email" entry followed by one with a text
    // gives that text. An unknown field gives an empty string.
    for (const auto& [name, messages] : _fieldErrors)
        if (name == field && !messages.empty()) return QString::fromStdString(messages.front());
    return {};
}

std::vector<std::pair<std::string, std::vector<std::string>>> RegisterScreenModel::check(const QString& name,
                                                                                       const QString& username,
                                                                                       const QString& email,
                                                                                       const QString& password) {
    std::vector<std::pair<std::string, std::vector<std::string>>> errors;
    if (name.trimmed().isEmpty()) errors.push_back({"name", {"Enter your name."}});
    // Characters as the user sees them, not UTF-16 units.
    if (username.trimmed().toUcs4().size() < 3) errors.push_back({"username", {"At least 3 characters."}});
    // Only the @ is looked for; the server can still refuse the address with a 422, which lands
    // under the same field.
    if (!email.contains(QLatin1Char('@'))) errors.push_back({"email", {"Enter a valid email."}});
    // Code points are counted here too: seven plain letters and one emoji make 8, where size()
    // would give 9.
    if (password.toUcs4().size() < 8) errors.push_back({"password", {"At least 8 characters."}});
    return errors;
}

void RegisterScreenModel::submit() {
    if (_busy) return;
    platform::async::detach(submitNow(), "create an account");
}

QCoro::Task<> RegisterScreenModel::submitNow() {
    if (_busy) co_return;
    // Cleared ahead of the local checks, so an older server message does not stand beside their
    // results. When a check fails, busy is never raised and nothing is sent.
    _error.clear();
    _fieldErrors = check(_name, _username, _email, _password);
    if (!_fieldErrors.empty()) {
        Q_EMIT changed();
        co_return;
    }
    _busy = true;
    Q_EMIT changed();
    auto alive = _alive;
    QString error;
    std::vector<std::pair<std::string, std::vector<std::string>>> fieldErrors;
    try {
        QCoro::Task<> registering = _scope->auth().registerAccount(_email.toStdString(), _name.toStdString(),
                                                                   _password.toStdString(), _username.toStdString(),
                                                                   _confirmDiscard);
        co_await std::move(registering);
    } catch (const ApiException& e) {
        // A 422 can carry messages per field, which fieldError then hands to the form; any other
        // status goes to the general line.
        if (e.statusCode() == 422) {
            fieldErrors = e.errors();
            if (e.errors().empty()) {
                error = QString::fromStdString(e.message());
            } else {
                // Errors only for fields the form does not show would leave the page silent.
                bool shown = false;
                // Only a field with at least one message counts, as fieldError skips empty ones.
                // If the sole entry is for "terms", shown stays false and firstError fills the
                // general line.
                for (const auto& [field, messages] : e.errors())
                    if (!messages.empty() &&
                        (field == "name" || field == "username" || field == "email" || field == "password"))
                        shown = true;
                if (!shown) error = QString::fromStdString(e.firstError());
            }
        } else {
            error = QString::fromStdString(e.message());
        }
    } catch (const std::exception& e) {
        error = QStringLiteral("Could not create the account. ") + QString::fromUtf8(e.what());
    }
    if (!*alive) co_return;
    _busy = false;
    _error = error;
    // Both kinds of error are in place before the one signal, so the view reads them together.
    _fieldErrors = std::move(fieldErrors);
    Q_EMIT changed();
}

void RegisterScreenModel::goLogin() {
    if (!_busy && _router) _router->goTo("/login");
}

}  // namespace notes
