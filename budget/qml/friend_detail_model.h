#pragma once
// The friend page's state: the friend's balance across everything we share, where it comes
// from, the pair's own activity, and settling up, splitting and removing the friend.

#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "budget/features/shared/friends.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/snack_host.h"

namespace budget {

class Scope;

class FriendDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(budget::SnackHost* snackHost READ snackHost WRITE setSnackHost NOTIFY changed)
    // The pair group's ulid from the route.
    Q_PROPERTY(QString friendUlid READ friendUlid WRITE setFriendUlid NOTIFY changed)

    // "loading", "missing" or "ready".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QString balanceLine READ balanceLine NOTIFY changed)
    // -1 expense colour, 0 muted, 1 income colour.
    Q_PROPERTY(int balanceTone READ balanceTone NOTIFY changed)
    Q_PROPERTY(QStringList currencyLines READ currencyLines NOTIFY changed)
    Q_PROPERTY(QString heroCaption READ heroCaption NOTIFY changed)
    Q_PROPERTY(bool canSettle READ canSettle NOTIFY changed)
    Q_PROPERTY(bool canSplit READ canSplit NOTIFY changed)
    // "Where it comes from": [{key, groupUlid, title, value, tappable}]
    Q_PROPERTY(QVariantList parts READ parts NOTIFY changed)
    // The newest activity: [{key, title, subtitle, amount}]
    Q_PROPERTY(QVariantList activity READ activity NOTIFY changed)
    Q_PROPERTY(QString removeTitle READ removeTitle NOTIFY changed)
    Q_PROPERTY(bool removeEnabled READ removeEnabled NOTIFY changed)
    Q_PROPERTY(QString removeFooter READ removeFooter NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)

public:
    explicit FriendDetailModel(QObject* parent = nullptr);
    ~FriendDetailModel() override;

    BudgetAppModel* app() const { return _app; }
    void setApp(BudgetAppModel* app);
    SnackHost* snackHost() const { return _snacks; }
    void setSnackHost(SnackHost* host);
    QString friendUlid() const { return _friendUlid; }
    void setFriendUlid(const QString& ulid);

    QString status() const;
    QString name() const;
    QString caption() const;
    QString balanceLine() const;
    int balanceTone() const;
    QStringList currencyLines() const;
    QString heroCaption() const;
    bool canSettle() const;
    bool canSplit() const;
    QVariantList parts() const;
    QVariantList activity() const;
    QString removeTitle() const;
    bool removeEnabled() const;
    QString removeFooter() const;
    bool refreshing() const { return _refreshing; }

    Q_INVOKABLE void settle();
    Q_INVOKABLE void split();
    Q_INVOKABLE void openPart(const QString& groupUlid);
    // Asks first; removes through the server and closes the page when that worked.
    Q_INVOKABLE void remove();
    Q_INVOKABLE void help();
    Q_INVOKABLE void back();
    Q_INVOKABLE void refresh();

    const std::optional<FriendView>& view() const { return _view; }

signals:
    void changed();

private:
    friend struct FriendDetailTasks;

    Scope* _scope() const;
    void _connect();
    void _rebuild();
    std::string _currency() const;

    QPointer<BudgetAppModel> _app;
    QPointer<SnackHost> _snacks;
    std::vector<QMetaObject::Connection> _connections;
    QString _friendUlid;
    bool _groupsKnown = false;
    std::optional<FriendView> _view;
    bool _refreshing = false;
    bool _removing = false;
};

}  // namespace budget
