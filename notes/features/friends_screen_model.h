#pragma once
// The friends page: incoming requests, friends and sent requests from the local friends
// table, the add field, and the four online actions (send, accept, decline, unfriend),
// one at a time under a single busy flag. Only the sync that follows an action changes
// the lists.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include "notes/data/tables.h"
#include "notes/features/online_action.h"

namespace notes {

class Notices;
class Scope;

// The friends table split as the page shows it, each group in the table's order; a row
// that fits no group is left out.
struct FriendGroups {
    std::vector<FriendRow> incoming;
    std::vector<FriendRow> friends;
    std::vector<FriendRow> outgoing;
};
FriendGroups groupFriends(const std::vector<FriendRow>& rows);

class FriendsScreenModel : public QObject {
    Q_OBJECT
    // Each {id, userUlid, name, initials, line}; `line` is the row's second line.
    Q_PROPERTY(QVariantList incoming READ incoming NOTIFY changed)
    Q_PROPERTY(QVariantList friends READ friends NOTIFY changed)
    Q_PROPERTY(QVariantList outgoing READ outgoing NOTIFY changed)
    Q_PROPERTY(QString friendsTitle READ friendsTitle NOTIFY changed)
    Q_PROPERTY(QString friendsFooter READ friendsFooter NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The add field's text, as typed.
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY draftChanged)

public:
    using Confirm = std::function<QCoro::Task<bool>(QString title, QString message, QString confirmLabel)>;

    FriendsScreenModel(Scope& scope, Notices& notices, Confirm confirm, QObject* parent = nullptr);
    ~FriendsScreenModel() override;

    QVariantList incoming() const;
    QVariantList friends() const;
    QVariantList outgoing() const;
    QString friendsTitle() const;
    QString friendsFooter() const;
    bool busy() const { return _busy; }
    QString draft() const { return _draft; }
    void setDraft(const QString& text);
    // The trimmed draft is not empty (the send button is shown).
    bool canSend() const { return !_draft.trimmed().isEmpty(); }

    // The send button and Enter: nothing while busy or with a blank draft.
    Q_INVOKABLE void send();
    Q_INVOKABLE void accept(qint64 id);
    Q_INVOKABLE void decline(qint64 id);
    // Asks first; only a confirmation makes the call.
    Q_INVOKABLE void unfriend(const QString& userUlid);

    QCoro::Task<> sendNow();
    QCoro::Task<> acceptNow(std::int64_t id);
    QCoro::Task<> declineNow(std::int64_t id);
    QCoro::Task<> unfriendNow(std::string userUlid);

signals:
    void changed();
    void busyChanged();
    void draftChanged();

private:
    QCoro::Task<bool> _run(OnlineAction action);
    const FriendRow* _find(std::int64_t id, const char* status, const char* direction) const;
    void _setBusy(bool busy);

    Scope* _scope;
    // False once the scope is disposed or gone (sign-out): _scope is not reached then.
    std::shared_ptr<const bool> _scopeAlive;
    Notices* _notices;
    Confirm _confirm;
    FriendGroups _groups;
    bool _busy = false;
    QString _draft;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace notes
