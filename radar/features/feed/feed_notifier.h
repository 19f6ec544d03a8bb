#pragma once
// The state of one feed list under one filter: seeded from the feed cache, reloaded from
// the server, paged, and changed optimistically by the item actions.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QtCore/QObject>
#include <qcoro/qcorotask.h>

#include "radar/features/feed/feed_state.h"

namespace radar {

class Feeds;

class FeedNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool initialLoading READ initialLoading NOTIFY changed)

public:
    // Made by Feeds, which owns it and runs build() at once.
    FeedNotifier(FeedList list, Feeds& feeds);

    const FeedState& state() const { return _state; }
    // Every state change gets a new number, unique across notifiers; `lastEdit` says how
    // the change from `previousRevision` to `revision` moved the items.
    std::uint64_t revision() const { return _revision; }
    std::uint64_t previousRevision() const { return _previousRevision; }
    const FeedEdit& lastEdit() const { return _lastEdit; }
    FeedList list() const { return _list; }
    FeedFilter filter() const { return _filter; }
    // Only the whole-list view reads and writes the cache.
    bool cached() const { return _filter == FeedFilter::all; }

    bool loading() const { return _state.loading; }
    bool loadingMore() const { return _state.loadingMore; }
    bool initialLoading() const { return _state.initialLoading(); }

    // Starts over: cached items (if any) at once, then a reload right after this returns.
    // Answers of earlier builds that arrive later are dropped.
    void build();

    // Reloads the first page; a failure is kept in the state, never thrown.
    QCoro::Task<> refresh();
    // Appends the next page without items already shown; a failure is kept in the state.
    QCoro::Task<> loadMore();

    // Change the list at once; on ApiException restore it exactly and throw.
    QCoro::Task<SwipeOutcome> acknowledge(Item item);
    QCoro::Task<SwipeOutcome> snooze(Item item, int hours, std::string label);
    // Reopens the item at its old place; on ApiException reloads the list and throws.
    QCoro::Task<> undo(SwipeOutcome outcome);

    // Clears the unread flag of one item here, without a server call or cache write.
    void markSeenLocally(const std::string& ulid);

signals:
    void changed();

protected:
    FeedNotifier(FeedList list, FeedFilter filter, Feeds& feeds);

private:
    using Call = std::function<QCoro::Task<std::optional<Item>>()>;

    void _setState(FeedState state, FeedEdit edit = FeedEdit::whole());
    // Sets the given loading flags and error, leaving the items as they are.
    void _setFlags(std::optional<bool> loading, std::optional<bool> loadingMore,
                   std::optional<ApiException> error = std::nullopt);
    // Announces a change already made to the state.
    void _changed(FeedEdit edit);
    int _indexOf(const std::string& ulid) const;
    void _place(const Item& item, int index);
    QCoro::Task<SwipeOutcome> _act(Item before, Item after, Call call, std::string message);
    QCoro::Task<> _persist();

    FeedList _list;
    FeedFilter _filter;
    Feeds& _feeds;
    FeedState _state;
    unsigned _generation = 0;
    std::uint64_t _revision;
    std::uint64_t _previousRevision = 0;
    FeedEdit _lastEdit;
};

// The same list, new items only; never cached.
class NewFeedNotifier : public FeedNotifier {
    Q_OBJECT

public:
    NewFeedNotifier(FeedList list, Feeds& feeds) : FeedNotifier(list, FeedFilter::newOnly, feeds) {}
};

}  // namespace radar
