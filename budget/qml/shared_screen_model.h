#pragma once
// The Shared tab's state: group invitations, the groups with their lines, the friends
// section with its requests, the selection shown in the right pane on wide windows, and
// the answers to invitations, which go to the server.

#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "budget/features/shared/run_online.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/snack_host.h"

namespace budget {

class Scope;

// The pane's way to run a server action: its connection and its snack bar.
OnlineRun paneOnlineRun(Scope* scope, SnackHost* snacks);

class SharedRepository;

// A server action on the shared repository of `app`'s scope as it is when the action starts,
// after the connection check: a pane closed during that wait is never touched (the action
// fails with SyncCancelled instead).
std::function<QCoro::Task<>()> sharedAction(QPointer<BudgetAppModel> app,
                                            std::function<QCoro::Task<>(SharedRepository&)> act);

class SharedScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(budget::SnackHost* snackHost READ snackHost WRITE setSnackHost NOTIFY changed)
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY changed)

    // The groups are still loading and none is known yet.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // [{ulid, name, emoji, household, summary, meter, spent, budget, myLine, hasMyLine, myTone, selected}]
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    // Group invitations: [{ulid, name, subtitle}]
    Q_PROPERTY(QVariantList invites READ invites NOTIFY changed)
    Q_PROPERTY(QString invitesHeading READ invitesHeading NOTIFY changed)
    // Friend requests: [{ulid, name, avatar}]
    Q_PROPERTY(QVariantList requests READ requests NOTIFY changed)
    // [{ulid, name, line, tone}]
    Q_PROPERTY(QVariantList friends READ friends NOTIFY changed)
    // The right pane's group; empty for "No group selected".
    Q_PROPERTY(QString paneUlid READ paneUlid NOTIFY changed)
    Q_PROPERTY(QString selection READ selection NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)

public:
    explicit SharedScreenModel(QObject* parent = nullptr);
    ~SharedScreenModel() override;

    BudgetAppModel* app() const { return _app; }
    void setApp(BudgetAppModel* app);
    SnackHost* snackHost() const { return _snacks; }
    void setSnackHost(SnackHost* host);
    bool wide() const { return _wide; }
    void setWide(bool wide);

    bool loading() const { return _loading; }
    QVariantList groups() const { return _groups; }
    QVariantList invites() const { return _invites; }
    QString invitesHeading() const { return _invitesHeading; }
    QVariantList requests() const { return _requests; }
    QVariantList friends() const { return _friends; }
    QString paneUlid() const { return _paneUlid; }
    QString selection() const { return _selection; }
    bool refreshing() const { return _refreshing; }

    // A group row's tap: the right pane on wide windows, the group's page on narrow ones.
    Q_INVOKABLE void open(const QString& ulid);
    Q_INVOKABLE void newGroup();
    // `shownName`: the group's name on the row, for an invitation that has left the store.
    Q_INVOKABLE void accept(const QString& inviteUlid, const QString& shownName = QString());
    Q_INVOKABLE void decline(const QString& inviteUlid);
    Q_INVOKABLE void acceptFriend(const QString& inviteUlid);
    Q_INVOKABLE void declineFriend(const QString& inviteUlid);
    Q_INVOKABLE void openFriend(const QString& pairUlid);
    Q_INVOKABLE void addFriend();
    Q_INVOKABLE void help();
    // Pull to refresh: a sync; `refreshing` clears when it ends.
    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    friend struct SharedScreenTasks;

    Scope* _scope() const;
    void _connect();
    void _rebuild();
    void _answer(const QString& inviteUlid, bool accept, std::optional<std::string> done);

    QPointer<BudgetAppModel> _app;
    QPointer<SnackHost> _snacks;
    std::vector<QMetaObject::Connection> _connections;
    bool _wide = false;

    bool _loading = true;
    QVariantList _groups;
    QVariantList _invites;
    QString _invitesHeading;
    QVariantList _requests;
    QVariantList _friends;
    QString _paneUlid;
    QString _selection;
    bool _refreshing = false;
};

}  // namespace budget
