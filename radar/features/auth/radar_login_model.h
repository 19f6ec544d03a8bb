#pragma once
// The standalone sign-in page's state: the submit with its checks and messages, and the
// line that points to the identity site for a forgotten password.

#include <optional>
#include <string>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

namespace radar {

class AuthNotifier;

// The identity web site's origin of this build (a build setting).
std::string identitySiteOrigin();
// "Forgot your password? Reset it at " + `origin` without its "http(s)://".
std::string forgotPasswordLine(const std::string& origin);

class RadarLoginModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString forgotLine READ forgotLine CONSTANT)

public:
    // `auth` must outlive the calls this model starts.
    explicit RadarLoginModel(AuthNotifier& auth, std::string identityOrigin = identitySiteOrigin(),
                             QObject* parent = nullptr);

    bool busy() const { return _busy; }
    QString error() const { return QString::fromStdString(_error.value_or(std::string())); }
    QString forgotLine() const { return QString::fromStdString(forgotPasswordLine(_origin)); }

    // Signs in with the login trimmed and the password exactly as typed; ignored while busy.
    QCoro::Task<> submit(std::string login, std::string password);
    Q_INVOKABLE void signIn(const QString& login, const QString& password);
    Q_INVOKABLE void backToSignIn();

signals:
    void changed();

private:
    QPointer<AuthNotifier> _auth;
    std::string _origin;
    bool _busy = false;
    std::optional<std::string> _error;
};

}  // namespace radar
