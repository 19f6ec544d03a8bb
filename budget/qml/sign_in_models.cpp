/*
 * Runs the two account forms: each submit checks the input locally, marks the form busy, starts a
 * detached coroutine on the auth notifier and puts the outcome into the form's texts. The form may
 * be destroyed during the call, so the coroutine holds a shared flag that the destructor clears,
 * and reads it before it touches the form again. Errors from the server and other exceptions
 * become different texts. Every change ends in one signal that the views follow.
 */
#include "budget/qml/sign_in_models.h"

#include "budget/app/env.h"
#include "budget/app/scope.h"
#include "platform/async/detach.h"

namespace budget {

namespace {

// Used for the login identifier, so blanks around a pasted name are not sent.
std::string trimmedOf(const QString& text) { return text.trimmed().toStdString(); }

// Both forms' "Privacy policy".
void openPrivacyPage(const BudgetAppModel* app) {
    Scope* scope = BudgetAppModel::liveScope(app);
    // Without a live scope there is no link opener, so the tap does nothing.
    if (!scope) return;
    LinkOpener opener = scope->linkOpener();
    platform::async::detach(opener(Env::siteUrl("/privacy")), "privacy link");
}

}  // namespace

LoginModel::LoginModel(QObject* parent) : QObject(parent) {}

QString LoginModel::resetNote() const {
    return QStringLiteral("Forgot your password? Reset it at ") + QString::fromStdString(Env::identityHost());
}

void LoginModel::openPrivacy() const { openPrivacyPage(_app); }

void LoginModel::togglePassword() {
    _passwordHidden = !_passwordHidden;
    emit changed();
}

void LoginModel::submit(const QString& identifier, const QString& password) {
    // One call at a time: a second tap during the wait would otherwise start another sign-in.
    if (_busy) return;
    // Only the identifier is trimmed for the check. A password of blanks counts as filled in,
    // since blanks can be part of it.
    if (identifier.trimmed().isEmpty() || password.isEmpty()) {
        _error = QStringLiteral("Enter your email or username and your password.");
        emit changed();
        return;
    }
    Scope* scope = _app ? _app->scope() : nullptr;
    if (!scope || scope->disposed()) return;
    _busy = true;
    // The last attempt's error goes before the wait, so it is not shown beside the busy state.
    _error.clear();
    emit changed();
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine frame, while captures would die with the lambda object at the first
    // suspension.
    auto run = [](LoginModel* self, std::shared_ptr<bool> alive, AuthNotifier* auth, std::string id,
                  std::string secret) -> QCoro::Task<> {
        QString failure;
        try {
            co_await auth->login(std::move(id), std::move(secret));
        } catch (const ApiException& e) {
            // 401 gets a fixed text about wrong details; other statuses show the server's own
            // first error.
            failure = e.statusCode() == 401 ? QStringLiteral("Those details did not match a Zavrik ID account.")
                                            : QString::fromStdString(e.firstError());
        } catch (const std::exception& e) {
            failure = QStringLiteral("Could not sign in. ") + QString::fromUtf8(e.what());
        }
        // The flag must be read before self, which may be a deleted object by now. The shared
        // pointer keeps the flag itself alive.
        if (!*alive) co_return;
        // On success the failure is still empty, so this line also leaves the form without an
        // error.
        self->_error = failure;
        self->_busy = false;
        emit self->changed();
    };
    platform::async::detach(run(this, _alive, &scope->auth(), trimmedOf(identifier), password.toStdString()), "budget sign-in");
}

RegisterModel::RegisterModel(QObject* parent) : QObject(parent) {}

void RegisterModel::openPrivacy() const { openPrivacyPage(_app); }

// Looks through the fields in their stored order and skips those without messages, so a later
// entry with the same key can still answer.
QString RegisterModel::fieldError(const QString& key) const {
    const std::string wanted = key.toStdString();
    for (const auto& [field, messages] : _fields) {
        if (field == wanted && !messages.empty()) return QString::fromStdString(messages.front());
    }
    return {};
}

QVariantMap RegisterModel::fieldErrors() const {
    QVariantMap out;
    // Messages under other keys do not get into this map.
    for (const char* key : {"name", "username", "email", "password"}) {
        const QString message = fieldError(QString::fromLatin1(key));
        if (!message.isEmpty()) out.insert(QString::fromLatin1(key), message);
    }
    return out;
}

void RegisterModel::submit(const QString& name, const QString& username, const QString& email, const QString& password) {
    if (_busy) return;
    // Both are cleared first, so the checks below start from an empty list and a corrected field
    // loses its old message.
    _error.clear();
    _fields.clear();
    if (name.trimmed().isEmpty()) _fields.push_back({"name", {"Enter your name."}});
    // The length is taken after trimming: " ab " counts as 2 and is turned down, "abc" passes.
    if (username.trimmed().size() < 3) _fields.push_back({"username", {"At least 3 characters."}});
    if (!email.contains(QLatin1Char('@'))) _fields.push_back({"email", {"Enter a valid email."}});
    if (password.size() < 8) _fields.push_back({"password", {"At least 8 characters."}});
    Scope* scope = _app ? _app->scope() : nullptr;
    // All four checks have run by now, so one submit shows every local problem together. The
    // signal is sent on this way out too, because the old messages were cleared.
    if (!_fields.empty() || !scope || scope->disposed()) {
        emit changed();
        return;
    }
    _busy = true;
    emit changed();
    auto run = [](RegisterModel* self, std::shared_ptr<bool> alive, AuthNotifier* auth, std::string email,
                  std::string name, std::string secret, std::string username) -> QCoro::Task<> {
        // The exception is copied out of its handler, so one check of the flag covers all outcomes
        // before the form is touched.
        std::optional<ApiException> refused;
        QString failure;
        try {
            co_await auth->registerAccount(std::move(email), std::move(name), std::move(secret), std::move(username));
        } catch (const ApiException& e) {
            refused = e;
        } catch (const std::exception& e) {
            failure = QStringLiteral("Could not create the account. ") + QString::fromUtf8(e.what());
        }
        if (!*alive) co_return;
        if (refused) {
            self->_fields = refused->errors();
            // With messages on single fields the general text stays empty; without them the
            // server's message takes its place.
            self->_error = refused->errors().empty() ? QString::fromStdString(refused->message()) : QString();
            // 201 is HTTP's "Created": although it arrives as an exception, the message is also
            // shown in the snack bar and the app moves on to the login page.
            if (refused->statusCode() == 201) {
                if (self->_snacks) self->_snacks->show(QString::fromStdString(refused->message()));
                if (self->_app) self->_app->go(QStringLiteral("/login"));
            }
        } else {
            self->_error = failure;
        }
        self->_busy = false;
        emit self->changed();
    };
    // Four of the arguments are plain strings, so a swapped pair would still compile. The order is
    // email, name, password, username.
    platform::async::detach(run(this, _alive, &scope->auth(), email.toStdString(), name.toStdString(),
                                password.toStdString(), username.toStdString()),
                            "budget register");
}

}  // namespace budget
