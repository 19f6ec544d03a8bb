#pragma once
// The state of one feed page (Needs action, Watching or Resolved): its rows, filter,
// status line and empty texts, and the flows started from it: swipe actions with their
// undo, and marking everything as seen.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include "radar/features/feed/feed_list_model.h"
#include "radar/features/feed/feed_state.h"

namespace radar {

class FeedNotifier;
class Feeds;
class RadarApi;
class RadarContainer;
class RadarNotices;

class FeedPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pane model")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool swipeable READ swipeable CONSTANT)
    // Whether a right swipe lets the card leave (Needs action) or keeps it (Watching).
    Q_PROPERTY(bool cardsLeave READ cardsLeave CONSTANT)
    Q_PROPERTY(radar::FeedListModel* items READ items CONSTANT)
    Q_PROPERTY(int filter READ filter NOTIFY changed)
    Q_PROPERTY(QString newLabel READ newLabel NOTIFY changed)
    Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool initialLoading READ initialLoading NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // The mark-all sheet's texts while it is asked.
    Q_PROPERTY(bool markAllNothing READ markAllNothing NOTIFY markAllChanged)
    Q_PROPERTY(QString markAllTitle READ markAllTitle NOTIFY markAllChanged)
    Q_PROPERTY(QString markAllText READ markAllText NOTIFY markAllChanged)

public:
    FeedPageModel(RadarContainer& container, RadarNotices& notices, FeedList list, QObject* parent = nullptr);
    ~FeedPageModel() override;

    QString title() const;
    bool swipeable() const { return _list != FeedList::resolved; }
    bool cardsLeave() const { return _list == FeedList::needsAction; }
    FeedListModel* items() { return &_items; }
    int filter() const;
    QString newLabel() const { return _newLabel; }
    QString statusIcon() const { return _statusIcon; }
    QString statusText() const { return _statusText; }
    bool initialLoading() const;
    bool loading() const;
    bool loadingMore() const;
    bool empty() const;
    QString emptyIcon() const { return _emptyIcon; }
    QString emptyTitle() const { return _emptyTitle; }
    QString emptyText() const { return _emptyText; }
    bool markAllNothing() const { return _markAllNothing; }
    QString markAllTitle() const { return _markAllTitle; }
    QString markAllText() const { return _markAllText; }

    // 0 all, 1 new only; stored per list in the container.
    Q_INVOKABLE void setFilter(int filter);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void acknowledge(const QString& ulid);
    Q_INVOKABLE void snooze(const QString& ulid, int hours, const QString& label);
    Q_INVOKABLE void markEverythingSeen();
    // The mark-all sheet's answer: true only for "Mark as seen".
    Q_INVOKABLE void answerMarkAll(bool confirmed);

    // The flows, awaitable by tests.
    QCoro::Task<> act(std::string ulid, std::optional<std::pair<int, std::string>> snoozeChoice);
    QCoro::Task<> markAll();

signals:
    void changed();
    void markAllChanged();
    // Show the mark-all sheet; it answers through answerMarkAll.
    void markAllSheetRequested();

private:
    FeedNotifier& _current() const;
    void _follow();
    void _update();
    QCoro::Task<> _markAllSeen();
    QCoro::Task<> _undoMarkAll(std::string batch);

    RadarContainer& _container;
    Feeds& _feeds;
    QPointer<RadarNotices> _notices;
    FeedList _list;
    FeedListModel _items;
    QMetaObject::Connection _currentConnection;
    QMetaObject::Connection _allConnection;
    QPointer<FeedNotifier> _followed;
    QString _newLabel = QStringLiteral("New");
    QString _statusIcon;
    QString _statusText;
    QString _emptyIcon;
    QString _emptyTitle;
    QString _emptyText;
    bool _markAllNothing = false;
    // Set while the sheet is out, so only an answer to a shown sheet marks anything.
    bool _markAllAsked = false;
    QString _markAllTitle;
    QString _markAllText;
};

}  // namespace radar
