/*
 * Runs a sign-in from the typed fields and opens the identity site's pages in a browser. submit()
 * checks the fields, sets the busy flag and passes copies to _signIn(), which waits for the hub
 * and turns a failure into a message. The busy flag keeps a second sign-in from starting, so each
 * failure must clear it again. Opening a page is a separate path with its own problem text.
 */
#include "hub/src/ui/qml/sign_in_model.h"

#include <exception>
#include <variant>

#include <QtCore/QDebug>
#include <QtGui/QDesktopServices>

#include "hub/src/hub/qml/hub.h"
#include "hub/src/ui/qml/page_dialogs.h"
#include "kit/qml/kit_dialog.h"
#include "platform/async/detach.h"

namespace hub {

// The scheme is checked before either opener is used, so a replaced opener sees only http and
// https addresses too. A relative address has an empty scheme and is refused, as is "file:".
bool openExternalUrl(const QUrl& url, const std::function<bool(const QUrl&)>& opener) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        qWarning() << "Not opening a link that is not http or https";
        return false;
    }
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

SignInModel::SignInModel(QObject* parent) : QObject(parent) {}

void SignInModel::setHub(Hub* hub) {
    if (_hub == hub) return;
    _hub = hub;
    emit hubChanged();
}

void SignInModel::setLogin(const QString& login) {
    if (_login == login) return;
    _login = login;
    emit loginChanged();
}

void SignInModel::setPassword(const QString& password) {
    if (_password == password) return;
    _password = password;
    emit passwordChanged();
}

void SignInModel::submit(QQuickItem* context) {
    if (_busy || !_hub) return;
    const QString login = _login.trimmed();
    if (login.isEmpty() || _password.isEmpty()) {
        _setError(QString::fromUtf8(kEmptyFields));
        return;
    }
    // Busy and no message, in one step.
    const bool hadError = !_error.isEmpty();
    // Cleared directly, with errorChanged held back until busy is set, so a handler of either
    // signal already sees both new values.
    _error.clear();
    _setBusy(true);
    if (hadError) emit errorChanged();
    platform::async::detach(_signIn(login.toStdString(), _password.toStdString(), context), "sign-in");
}

// Works on its own copies, so later typing does not affect a running sign-in. After the wait there
// are three cases: `result` is set when the hub answered, `notStored` when the sign-in could not
// be kept, and neither for another exception.
QCoro::Task<> SignInModel::_signIn(std::string login, std::string password, QPointer<QQuickItem> context) {
    QPointer<SignInModel> self(this);
    Hub* hub = _hub;
    std::optional<SignInResult> result;
    std::string broken;
    std::optional<std::string> notStored;
    // Another account's unsynced changes would go: the same question as at sign-out.
    auto confirmDiscard = [context](std::int64_t unsynced) -> QCoro::Task<bool> {
        if (!context) co_return false;
        const auto answer = co_await kit::openDialog(context, QStringLiteral("qrc:/Zavrik/Hub/SignOutDialog.qml"),
                                                     new SignOutPrompt(unsynced, nullptr));
        // Only a real `true` discards the changes; no answer, or one of another type, counts as
        // no.
        co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
    };
    try {
        result = co_await hub->signIn(std::move(login), std::move(password), confirmDiscard);
    } catch (const SignInNotStored& error) {
        // This text is shown to the user as it is, while the text of other exceptions only goes to
        // the log.
        notStored = error.what();
    } catch (const std::exception& error) {
        // The vault could not be written, or the like: the page must not stay busy.
        broken = error.what();
    }
    // The page is gone, or signed in: the root view shows the shell.
    if (!self) co_return;
    // Anything but SignInFailed counts as success and leaves busy set, so the form cannot be sent
    // again before the shell replaces it.
    if (result && !std::holds_alternative<SignInFailed>(*result)) co_return;
    if (!result && !notStored) qWarning("sign-in failed on this PC: %s", broken.c_str());
    _setBusy(false);
    _setError(result      ? QString::fromStdString(std::get<SignInFailed>(*result).message)
              : notStored ? QString::fromStdString(*notStored)
                          : QString::fromUtf8(kSignInBroken));
    // After a failure the login stays and the password has to be typed again. The setter is used
    // so that the bound field is told.
    setPassword(QString());
}

void SignInModel::openRegister() { _openIdentityPage("/register"); }

void SignInModel::openForgotPassword() { _openIdentityPage("/forgot-password"); }

void SignInModel::_openIdentityPage(const char* path) {
    if (!_hub) return;
    const QUrl url(QString::fromStdString(_hub->config().identityBase()) + QString::fromLatin1(path));
    // A page that opens gives an empty problem, which also clears the one left by an earlier link.
    // The same problem twice emits nothing.
    const QString problem = openExternalUrl(url, _openUrl)
                                ? QString()
                                : QStringLiteral("No browser opened the page. Open ") + url.toString() +
                                      QStringLiteral(" in a browser.");
    if (problem == _linkProblem) return;
    _linkProblem = problem;
    emit linkProblemChanged();
}

void SignInModel::_setBusy(bool busy) {
    if (_busy == busy) return;
    _busy = busy;
    emit busyChanged();
}

void SignInModel::_setError(const QString& error) {
    if (_error == error) return;
    _error = error;
    emit errorChanged();
}

}  // namespace hub
