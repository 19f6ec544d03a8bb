#pragma once
// The Shared tab: the notes and task lists friends share with the user, from the local
// database only, and the way to the friends page with the number of incoming requests.

#include <functional>
#include <memory>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include "platform/sql/date_time.h"

namespace notes {

class Router;
class Scope;

class SharedScreenModel : public QObject {
    Q_OBJECT
    // Tile roles of TaskListTile and NoteTile, never selected.
    Q_PROPERTY(QVariantList lists READ lists NOTIFY changed)
    Q_PROPERTY(QVariantList notes READ notes NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // Incoming friend requests: the Friends button's badge.
    Q_PROPERTY(int requests READ requests NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    using Clock = std::function<platform::sql::Micros()>;

    SharedScreenModel(Scope& scope, Router* router, Clock clock = {}, QObject* parent = nullptr);
    ~SharedScreenModel() override;

    QVariantList lists() const;
    QVariantList notes() const;
    bool empty() const;
    int requests() const;
    bool refreshing() const { return _refreshing; }

    Q_INVOKABLE void openFriends();
    Q_INVOKABLE void openNote(const QString& ulid);
    Q_INVOKABLE void openList(const QString& ulid);
    Q_INVOKABLE void refresh();

signals:
    void changed();
    void refreshingChanged();

private:
    Scope* _scope;
    Router* _router;
    Clock _clock;
    bool _refreshing = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace notes
