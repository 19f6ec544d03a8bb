#pragma once
// The sign-in and registration pages of the app running alone: the typed texts, the
// local checks, the busy state and the messages under the fields and the buttons.

#include <memory>
#include <string>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include "notes/core/env.h"
#include "notes/data/auth/auth_notifier.h"

namespace notes {

class Router;
class Scope;

class LoginScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString login READ login WRITE setLogin NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The password is hidden while true.
    Q_PROPERTY(bool obscure READ obscure NOTIFY changed)
    Q_PROPERTY(QString eyeTooltip READ eyeTooltip NOTIFY changed)
    // The message under the fields; empty when none.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString resetLine READ resetLine CONSTANT)

public:
    LoginScreenModel(Scope& scope, Router* router, Env env = {}, QObject* parent = nullptr);
    ~LoginScreenModel() override;

    QString login() const { return _login; }
    void setLogin(const QString& text);
    QString password() const { return _password; }
    void setPassword(const QString& text);
    bool busy() const { return _busy; }
    bool obscure() const { return _obscure; }
    QString eyeTooltip() const;
    QString error() const { return _error; }
    QString resetLine() const;

    Q_INVOKABLE void toggleObscure();
    // Does nothing while a sign-in runs.
    Q_INVOKABLE void submit();
    // Asks before another account's unsynced changes go (none: they go without a word).
    void setConfirmDiscard(AuthNotifier::ConfirmDiscard confirm) { _confirmDiscard = std::move(confirm); }
    Q_INVOKABLE void goRegister();

    QCoro::Task<> submitNow();

signals:
    void changed();

private:
    Scope* _scope;
    QPointer<Router> _router;
    Env _env;
    QString _login;
    QString _password;
    bool _busy = false;
    bool _obscure = true;
    QString _error;
    AuthNotifier::ConfirmDiscard _confirmDiscard;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class RegisterScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // The first message for each field of the form; empty when none.
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)

public:
    RegisterScreenModel(Scope& scope, Router* router, QObject* parent = nullptr);
    ~RegisterScreenModel() override;

    QString name() const { return _name; }
    void setName(const QString& text);
    QString username() const { return _username; }
    void setUsername(const QString& text);
    QString email() const { return _email; }
    void setEmail(const QString& text);
    QString password() const { return _password; }
    void setPassword(const QString& text);
    bool busy() const { return _busy; }
    QString error() const { return _error; }
    QString nameError() const { return fieldError("name"); }
    QString usernameError() const { return fieldError("username"); }
    QString emailError() const { return fieldError("email"); }
    QString passwordError() const { return fieldError("password"); }
    QString fieldError(const std::string& field) const;

    // The local checks, one message per failing field in form order.
    static std::vector<std::pair<std::string, std::vector<std::string>>> check(const QString& name,
                                                                             const QString& username,
                                                                             const QString& email,
                                                                             const QString& password);

    // Does nothing while a registration runs.
    Q_INVOKABLE void submit();
    // Asks before another account's unsynced changes go (none: they go without a word).
    void setConfirmDiscard(AuthNotifier::ConfirmDiscard confirm) { _confirmDiscard = std::move(confirm); }
    Q_INVOKABLE void goLogin();

    QCoro::Task<> submitNow();

signals:
    void changed();

private:
    Scope* _scope;
    QPointer<Router> _router;
    QString _name;
    QString _username;
    QString _email;
    QString _password;
    bool _busy = false;
    QString _error;
    std::vector<std::pair<std::string, std::vector<std::string>>> _fieldErrors;
    AuthNotifier::ConfirmDiscard _confirmDiscard;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace notes
