#pragma once
// The sign-in page: the typed login and password, the busy flag and the message under
// the fields. One sign-in signs the user in to every app; on success the root view
// replaces the page, which stays busy until then.

#include <functional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtQuick/QQuickItem>
#include <QtQml/qqmlregistration.h>
// moc cannot parse the C++20 library headers that coroutines pull in.
#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

namespace hub {

class Hub;

class SignInModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(hub::Hub* hub READ hub WRITE setHub NOTIFY hubChanged)
    Q_PROPERTY(QString login READ login WRITE setLogin NOTIFY loginChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Empty when there is nothing to show.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // Why the page a link asked for did not open (no browser took it), with its address;
    // empty once a link opened.
    Q_PROPERTY(QString linkProblem READ linkProblem NOTIFY linkProblemChanged)

public:
    static constexpr const char* kEmptyFields = "Enter your email and password.";
    // When signing in fails on this PC itself (the sign-in cannot be saved).
    static constexpr const char* kSignInBroken = "Signing in failed on this PC. Try again.";

    using UrlOpener = std::function<bool(const QUrl&)>;

    explicit SignInModel(QObject* parent = nullptr);

    Hub* hub() const { return _hub; }
    void setHub(Hub* hub);
    QString login() const { return _login; }
    void setLogin(const QString& login);
    QString password() const { return _password; }
    void setPassword(const QString& password);
    bool busy() const { return _busy; }
    QString error() const { return _error; }
    QString linkProblem() const { return _linkProblem; }

    // Signs in with the trimmed login and the password as typed; with either empty it
    // only shows the message. Ignored while busy. When the account is not the one whose
    // unsynced changes this device holds, the sign-out question asks over `context`
    // (without one the sign-in stops there).
    Q_INVOKABLE void submit(QQuickItem* context = nullptr);
    // The identity site's "/register" and "/forgot-password" pages in the system browser.
    Q_INVOKABLE void openRegister();
    Q_INVOKABLE void openForgotPassword();

    // Replaces the system browser (tests).
    void setUrlOpener(UrlOpener opener) { _openUrl = std::move(opener); }

signals:
    void hubChanged();
    void loginChanged();
    void passwordChanged();
    void busyChanged();
    void errorChanged();
    void linkProblemChanged();

private:
    QCoro::Task<> _signIn(std::string login, std::string password, QPointer<QQuickItem> context);
    void _openIdentityPage(const char* path);
    void _setBusy(bool busy);
    void _setError(const QString& error);

    QPointer<Hub> _hub;
    QString _login;
    QString _password;
    bool _busy = false;
    QString _error;
    QString _linkProblem;
    UrlOpener _openUrl;
};

// Opens `url` in the system browser when its scheme is http or https; answers whether it
// was handed over.
bool openExternalUrl(const QUrl& url, const std::function<bool(const QUrl&)>& opener = {});

}  // namespace hub
