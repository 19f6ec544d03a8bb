#pragma once
// The standalone sign-in and account creation forms: local checks, the calls through the
// auth notifier and the texts they show. Leaving the form after success is the router's
// work (it follows the sign-in state).

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "budget/data/remote/api_exception.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/snack_host.h"

namespace budget {

class LoginModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app MEMBER _app NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool passwordHidden READ passwordHidden NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // "Forgot your password? Reset it at " and the identity site's host name.
    Q_PROPERTY(QString resetNote READ resetNote CONSTANT)

public:
    explicit LoginModel(QObject* parent = nullptr);
    QString resetNote() const;

    bool busy() const { return _busy; }
    bool passwordHidden() const { return _passwordHidden; }
    QString error() const { return _error; }

    Q_INVOKABLE void togglePassword();
    // Does nothing while a call is running.
    Q_INVOKABLE void submit(const QString& identifier, const QString& password);
    // The budget web site's privacy page, in the browser.
    Q_INVOKABLE void openPrivacy() const;

signals:
    void changed();

private:
    QPointer<BudgetAppModel> _app;
    bool _busy = false;
    bool _passwordHidden = true;
    QString _error;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

public:
    ~LoginModel() override { *_alive = false; }
};

class RegisterModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app MEMBER _app NOTIFY changed)
    Q_PROPERTY(budget::SnackHost* snackHost MEMBER _snacks NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // Field key → its first message, for "name", "username", "email" and "password".
    Q_PROPERTY(QVariantMap fieldErrors READ fieldErrors NOTIFY changed)

public:
    explicit RegisterModel(QObject* parent = nullptr);
    ~RegisterModel() override { *_alive = false; }

    bool busy() const { return _busy; }
    QString error() const { return _error; }
    QVariantMap fieldErrors() const;
    // The first message listed for `key`, or empty.
    Q_INVOKABLE QString fieldError(const QString& key) const;

    Q_INVOKABLE void submit(const QString& name, const QString& username, const QString& email,
                            const QString& password);
    Q_INVOKABLE void openPrivacy() const;

signals:
    void changed();

private:
    QPointer<BudgetAppModel> _app;
    QPointer<SnackHost> _snacks;
    bool _busy = false;
    QString _error;
    FieldErrors _fields;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace budget
