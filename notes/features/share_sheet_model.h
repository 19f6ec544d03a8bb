#pragma once
// The share sheet of one note or task list: who has access (a copy taken when the sheet
// opens, changed only by its own successful calls), the accepted friends who could get
// it, the permission for new shares, and the share and stop-sharing calls.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include "notes/data/tables.h"
#include "notes/domain/participant.h"

namespace notes {

class Notices;
class Router;
class Scope;

enum class ShareSubject { note, taskList };

class ShareSheetModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString permission READ permission WRITE setPermission NOTIFY changed)
    Q_PROPERTY(QString busyUser READ busyUser NOTIFY changed)
    // {userUlid, name, initials, label} per participant.
    Q_PROPERTY(QVariantList participants READ participants NOTIFY changed)
    // {userUlid, name, initials, username} per candidate ("@" already joined).
    Q_PROPERTY(QVariantList candidates READ candidates NOTIFY changed)
    Q_PROPERTY(bool noFriends READ noFriends NOTIFY changed)
    Q_PROPERTY(QString friendsFooter READ friendsFooter NOTIFY changed)
    Q_PROPERTY(bool open READ isOpen NOTIFY closed)

public:
    ShareSheetModel(Scope& scope, Notices& notices, Router* router, ShareSubject subject, std::string ulid,
                    QString title, std::vector<Participant> current, QObject* parent = nullptr);
    ~ShareSheetModel() override;

    QString heading() const { return _heading; }
    QString permission() const { return _permission; }
    void setPermission(const QString& permission);
    QString busyUser() const { return _busy ? QString::fromStdString(*_busy) : QString(); }
    QVariantList participants() const;
    QVariantList candidates() const;
    bool noFriends() const;
    QString friendsFooter() const;
    bool isOpen() const { return _open; }
    const std::vector<Participant>& current() const { return _current; }

    Q_INVOKABLE void share(const QString& userUlid);
    Q_INVOKABLE void unshare(const QString& userUlid);
    // The "Add friends" row: closes the sheet and opens the friends page.
    Q_INVOKABLE void addFriends();
    // The sheet went away: later answers change nothing.
    Q_INVOKABLE void close();

    QCoro::Task<> shareNow(std::string userUlid);
    QCoro::Task<> unshareNow(std::string userUlid);

signals:
    void changed();
    void closed();

private:
    std::vector<const FriendRow*> _candidates() const;

    Scope* _scope;
    Notices* _notices;
    Router* _router;
    ShareSubject _subject;
    std::string _ulid;
    QString _heading;
    std::vector<Participant> _current;
    QString _permission = QStringLiteral("write");
    std::optional<std::string> _busy;
    bool _open = true;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace notes
