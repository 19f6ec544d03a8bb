#pragma once
// The budget settings page: who is signed in, the sync row, the currency, the theme
// choice, the links, and the sign-out and account-deletion steps. It keeps no state of
// its own beyond the open step; everything shown follows the scope's live values.

#include <cstdint>
#include <functional>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QQmlComponent>
#include <QtQml/qqmlregistration.h>

#include "budget/core/local_date.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/snack_host.h"

namespace budget {

class SettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app READ app WRITE setApp NOTIFY appChanged)
    // Where outcomes of the deletion are told; taken when the deletion starts.
    Q_PROPERTY(budget::SnackHost* snackHost READ snackHost WRITE setSnackHost NOTIFY appChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString accountName READ accountName NOTIFY changed)
    Q_PROPERTY(QString accountSubtitle READ accountSubtitle NOTIFY changed)
    Q_PROPERTY(QString syncIcon READ syncIcon NOTIFY changed)
    // "income", "primary", "muted", "expense".
    Q_PROPERTY(QString syncColour READ syncColour NOTIFY changed)
    Q_PROPERTY(QString syncTitle READ syncTitle NOTIFY changed)
    Q_PROPERTY(QString syncSubtitle READ syncSubtitle NOTIFY changed)
    Q_PROPERTY(bool canSync READ canSync NOTIFY changed)
    Q_PROPERTY(QString syncFooter READ syncFooter NOTIFY changed)
    Q_PROPERTY(QString currency READ currency NOTIFY changed)
    // 0 automatic, 1 light, 2 dark.
    Q_PROPERTY(int themeMode READ themeMode NOTIFY changed)
    Q_PROPERTY(bool showAppearance READ showAppearance NOTIFY changed)
    Q_PROPERTY(bool showAccount READ showAccount NOTIFY changed)
    // The open sign-out dialog's text and button, for the pending count it started with.
    Q_PROPERTY(QString signOutText READ signOutText NOTIFY stepChanged)
    Q_PROPERTY(QString signOutAction READ signOutAction NOTIFY stepChanged)
    Q_PROPERTY(QString deleteText READ deleteText CONSTANT)

public:
    explicit SettingsModel(QObject* parent = nullptr);
    ~SettingsModel() override;

    BudgetAppModel* app() const { return _app; }
    void setApp(BudgetAppModel* app);
    SnackHost* snackHost() const { return _snackHost; }
    void setSnackHost(SnackHost* host);
    void setClock(std::function<TimePoint()> now, const date::time_zone* zone);

    bool signedIn() const;
    QString initials() const;
    QString accountName() const;
    QString accountSubtitle() const;
    QString syncIcon() const;
    QString syncColour() const;
    QString syncTitle() const;
    QString syncSubtitle() const;
    bool canSync() const;
    QString syncFooter() const;
    QString currency() const;
    int themeMode() const;
    bool showAppearance() const;
    bool showAccount() const;
    QString signOutText() const;
    QString signOutAction() const;
    QString deleteText() const;

    Q_INVOKABLE void syncNow();
    Q_INVOKABLE void setThemeMode(int mode);
    // "zavrik-id", "privacy" or "terms"; a link that cannot be opened does nothing.
    Q_INVOKABLE void openLink(const QString& which);
    // Opens `sheet` (the currency picker) and applies a code other than the current one.
    Q_INVOKABLE void pickCurrency(QQmlComponent* sheet);
    // Opens `dialog` for the pending count of now; its confirming answer signs out.
    Q_INVOKABLE void signOut(QQmlComponent* dialog);
    // Takes the messenger, then asks with `first` and, while the page still lives, with
    // `second`; only both confirmations delete.
    Q_INVOKABLE void deleteAccount(QQmlComponent* first, QQmlComponent* second);

signals:
    void appChanged();
    void changed();
    void stepChanged();

private:
    friend struct SettingsTasks;
    void _connect();
    Scope* _scope() const;

    QPointer<BudgetAppModel> _app;
    QPointer<SnackHost> _snackHost;
    std::function<TimePoint()> _now;
    const date::time_zone* _zone = nullptr;
    std::int64_t _signOutPending = 0;
    std::vector<QMetaObject::Connection> _connections;
};

}  // namespace budget
