#pragma once
// The Activity tab: the latest activity entries, newest first, each as a card (who, what,
// on what, when, and the acknowledgement line with its pill or button), and the
// acknowledge action, which only writes locally; the sync sends it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QString>

#include "notes/data/tables.h"

namespace date {
class time_zone;
}

namespace notes {

class Router;
class Scope;

// One card's texts, as shown.
struct ActivityCardTexts {
    QString who;          // "You", the actor's name or "Someone"
    QString avatarName;   // the actor's name, "?" without one
    QString verb;
    QString title;        // empty without one
    bool success = false; // the success accent ("task.completed"), else the primary one
    QString icon;         // "note", "list", "task-done" or "task"
    QString when;
    bool acknowledgeable = false;
    QString ackText;      // the count line
    // At the end of the count line: "pill", "button" or "" (the user's own item).
    QString ackAction;
    QString pillText;
};
ActivityCardTexts activityCardTexts(const ActivityRow& row, const std::string& meUlid, Micros now,
                                    const date::time_zone* zone);

class ActivityScreenModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // A pull's sync runs.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    enum Role {
        UlidRole = Qt::UserRole + 1,
        WhoRole,
        AvatarRole,
        VerbRole,
        TitleRole,
        SuccessRole,
        IconRole,
        WhenRole,
        AcknowledgeableRole,
        AckTextRole,
        AckActionRole,
        PillTextRole,
    };
    using Clock = std::function<Micros()>;

    ActivityScreenModel(Scope& scope, Router* router, Clock clock = {}, const date::time_zone* zone = nullptr,
                        QObject* parent = nullptr);
    ~ActivityScreenModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool loading() const;
    QString errorText() const;
    bool empty() const;
    bool refreshing() const { return _refreshing; }

    Q_INVOKABLE void acknowledge(const QString& ulid);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openSettings();

signals:
    void changed();
    void refreshingChanged();

private:
    void _rebuild();

    Scope* _scope;
    Router* _router;
    Clock _clock;
    const date::time_zone* _zone;
    std::vector<ActivityRow> _rows;
    std::string _me;
    bool _refreshing = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace notes
