#pragma once
// The members page's state: the live group's people by status, the invite field and its
// footer, and the server actions (invite, remove, leave, delete) behind their
// confirmations. The server decides who may do what; hidden buttons only tidy the page.

#include <optional>
#include <string>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "budget/features/shared/group_form.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/snack_host.h"

namespace budget {

class Scope;

class MembersModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(budget::SnackHost* snackHost READ snackHost WRITE setSnackHost NOTIFY changed)
    Q_PROPERTY(QString groupUlid READ groupUlid WRITE setGroupUlid NOTIFY changed)

    // "loading" until the store answers, then "ready", or "missing" without the group.
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY changed)
    Q_PROPERTY(QString inviteText READ inviteText WRITE setInviteText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString inviteFooter READ inviteFooter NOTIFY changed)
    // Rows: [{ulid, name, title, subtitle, removable, removeTip}], in the bundle's order.
    Q_PROPERTY(QVariantList active READ active NOTIFY changed)
    Q_PROPERTY(QVariantList invited READ invited NOTIFY changed)
    Q_PROPERTY(QVariantList left READ left NOTIFY changed)

public:
    explicit MembersModel(QObject* parent = nullptr);
    ~MembersModel() override;

    Q_INVOKABLE void start();

    BudgetAppModel* app() const { return _app; }
    void setApp(BudgetAppModel* app);
    SnackHost* snackHost() const { return _snackHost; }
    void setSnackHost(SnackHost* host);
    QString groupUlid() const { return _groupUlid; }
    void setGroupUlid(const QString& ulid);

    QString status() const;
    bool isOwner() const { return _bundle && _bundle->iAmOwner(); }
    QString inviteText() const { return _inviteText; }
    void setInviteText(const QString& text);
    bool busy() const { return _busy; }
    QString inviteFooter() const;
    QVariantList active() const;
    QVariantList invited() const;
    QVariantList left() const;

    Q_INVOKABLE void invite();
    Q_INVOKABLE void remove(const QString& memberUlid);
    Q_INVOKABLE void leave();
    Q_INVOKABLE void deleteGroup();

    // For tests.
    const std::optional<SharedGroupBundle>& bundle() const { return _bundle; }
    const std::optional<std::string>& lastInvited() const { return _lastInvited; }

signals:
    void changed();

private:
    friend struct MembersTasks;

    Scope* _scope() const;
    bool _alive() const { return !_gone && _scope() != nullptr; }
    void _connect();
    void _groupArrived();
    QVariantList _rows(const std::vector<SharedMemberRow>& members) const;
    void _leaveOrDelete(bool deleting);

    QPointer<BudgetAppModel> _app;
    QPointer<SnackHost> _snackHost;
    QMetaObject::Connection _groupConnection;
    QString _groupUlid;
    bool _started = false;
    bool _gone = false;
    std::optional<SharedGroupBundle> _bundle;
    bool _known = false;  // the store has answered for the group
    QString _inviteText;
    bool _busy = false;
    std::optional<std::string> _lastInvited;
};

}  // namespace budget
