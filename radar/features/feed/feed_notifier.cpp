/*
 * Holds one feed list and changes it by cached seed, server reload, further pages and item
 * actions. Every change ends in `_changed`, which numbers it and records how the rows moved, so
 * that a list model can follow along. `build` raises the generation; coroutines remember it before
 * waiting and compare it afterwards, so loads begun before a rebuild do not overwrite the new
 * list. Actions alter the list before the server replies, and a failure then restores or reloads
 * it. The cache is touched only for the unfiltered view.
 */
#include "radar/features/feed/feed_notifier.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include <QtCore/QPointer>

#include "platform/async/detach.h"
#include "radar/features/feed/feeds.h"

namespace radar {

namespace {

// Shared by all notifiers, so a revision never names a change of another notifier.
std::uint64_t nextRevision() {
    // Numbers start at 1, leaving 0 free to mean that no revision is shown. The counter is not
    // atomic, so notifiers have to share one thread.
    static std::uint64_t last = 0;
    return ++last;
}

FeedFilter otherFilter(FeedFilter filter) {
    return filter == FeedFilter::all ? FeedFilter::newOnly : FeedFilter::all;
}

}  // namespace

FeedNotifier::FeedNotifier(FeedList list, Feeds& feeds) : FeedNotifier(list, FeedFilter::all, feeds) {}

FeedNotifier::FeedNotifier(FeedList list, FeedFilter filter, Feeds& feeds)
    : _list(list), _filter(filter), _feeds(feeds), _revision(nextRevision()) {}

void FeedNotifier::_setState(FeedState state, FeedEdit edit) {
    _state = std::move(state);
    _changed(std::move(edit));
}

// An absent argument leaves its field alone. An earlier error therefore stays visible while a
// retry runs, until a page arrives.
void FeedNotifier::_setFlags(std::optional<bool> loading, std::optional<bool> loadingMore,
                             std::optional<ApiException> error) {
    if (loading) _state.loading = *loading;
    if (loadingMore) _state.loadingMore = *loadingMore;
    if (error) _state.error = std::move(error);
    _changed(FeedEdit::unchanged());
}

void FeedNotifier::_changed(FeedEdit edit) {
    _previousRevision = _revision;
    _revision = nextRevision();
    _lastEdit = std::move(edit);
    // The signal comes last, because listeners read the state, both revisions and the edit from
    // inside it.
    emit changed();
}

void FeedNotifier::build() {
    const unsigned generation = ++_generation;
    std::optional<CachedFeed> cachedFeed;
    if (cached()) cachedFeed = _feeds.cache().read(_list);

    // The reload runs once the seeded state is in place; a later build cancels it.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            // Qt drops the queued call if `this` is destroyed first. After builds 1 and 2 in quick
            // succession both calls run, but only the second finds its number and reloads.
            if (generation == _generation) platform::async::detach(refresh(), "radar feed reload");
        },
        Qt::QueuedConnection);

    FeedState seeded;
    if (cachedFeed) {
        seeded.items = std::move(cachedFeed->items);
        seeded.nextCursor = std::move(cachedFeed->nextCursor);
        seeded.updatedAt = cachedFeed->savedAt;
    }
    // Set here and not left to `refresh`, so an empty cache shows initial loading at once. It also
    // keeps `loadMore` from using the cached cursor before the reload.
    seeded.loading = true;
    _setState(std::move(seeded));
}

QCoro::Task<> FeedNotifier::refresh() {
    QPointer<FeedNotifier> self(this);
    // A refresh reads the generation without raising it; only `build` makes running loads
    // obsolete.
    const unsigned generation = _generation;
    auto& api = _feeds.api();
    _setFlags(true, std::nullopt);

    std::optional<FeedPage> page;
    std::optional<ApiException> failure;
    try {
        page = co_await api.feed(_list, _filter);
    } catch (const ApiException& error) {
        failure = error;
    } catch (...) {
        // Not an answer failure: let it through, but do not leave the list spinning.
        if (self && generation == _generation) _setFlags(false, std::nullopt);
        throw;
    }
    if (!self || generation != _generation) co_return;  // a rebuild owns the list now
    if (failure) {
        // The items stay, so a failed reload still leaves the earlier list on screen.
        _setFlags(false, std::nullopt, failure);
        co_return;
    }

    const Timestamp now = _feeds.now();
    FeedState loaded;
    // Copied, not moved, because the cache write below still needs the page's items. The new state
    // starts with both loading flags off and no error.
    loaded.items = page->items;
    loaded.nextCursor = page->nextCursor;
    loaded.updatedAt = now;
    // A page without counts keeps the ones already known.
    loaded.counts = page->counts ? page->counts : _state.counts;
    _setState(std::move(loaded));
    if (cached()) co_await _feeds.cache().write(_list, std::move(page->items), page->nextCursor, now);
}

QCoro::Task<> FeedNotifier::loadMore() {
    // Needs a next page and no load in progress, so repeated scroll events send one request.
    if (!_state.nextCursor || _state.loadingMore || _state.loading) co_return;
    QPointer<FeedNotifier> self(this);
    const unsigned generation = _generation;
    auto& api = _feeds.api();
    // The state can change during the request, so the cursor is copied.
    const std::string cursor = *_state.nextCursor;
    _setFlags(std::nullopt, true);

    std::optional<FeedPage> page;
    std::optional<ApiException> failure;
    try {
        page = co_await api.feed(_list, _filter, cursor);
    } catch (const ApiException& error) {
        failure = error;
    } catch (...) {
        if (self && generation == _generation) _setFlags(std::nullopt, false);
        throw;
    }
    if (!self || generation != _generation) co_return;
    if (failure) {
        _setFlags(std::nullopt, false, failure);
        co_return;
    }

    // The page goes on the end of the list in place: the rows above are neither copied nor compared.
    std::unordered_set<std::string_view> shown;
    shown.reserve(_state.items.size());
    for (const auto& item : _state.items) shown.insert(item.ulid);
    const int firstNew = static_cast<int>(_state.items.size());
    // New items are gathered apart because `shown` points into `_state.items`, and inserting there
    // may move the strings it views.
    std::vector<Item> fresh;
    for (auto& item : page->items) {
        if (!shown.count(item.ulid)) fresh.push_back(std::move(item));
    }
    _state.items.insert(_state.items.end(), std::make_move_iterator(fresh.begin()),
                        std::make_move_iterator(fresh.end()));
    if (page->nextCursor) {
        _state.nextCursor = page->nextCursor;
    } else {
        _state.nextCursor.reset();
    }
    _state.loadingMore = false;
    _state.error.reset();
    // With 20 items shown and a page of 20 that repeats 2 of them, `firstNew` is 20 and the list
    // grows to 38.
    _changed(FeedEdit::one(FeedEdit::Kind::append, firstNew));
    co_await _persist();
}

int FeedNotifier::_indexOf(const std::string& ulid) const {
    const auto& items = _state.items;
    const auto it = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.ulid == ulid; });
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// Removes any old copy of the item, then inserts it again only if its status belongs in this list.
// `index` is clamped after the removal, so -1 becomes 0 and 12 becomes 9 when 9 items remain.
void FeedNotifier::_place(const Item& item, int index) {
    auto& items = _state.items;
    const int old = _indexOf(item.ulid);
    if (old >= 0) items.erase(items.begin() + old);
    int at = -1;
    if (listOf(item.status) == _list) {
        at = std::clamp(index, 0, static_cast<int>(items.size()));
        items.insert(items.begin() + at, item);
    }

    std::vector<FeedEdit::Step> steps;
    // Same place before and after means only the fields changed. Otherwise the removal comes
    // first, as the insert row counts in the list without the old copy. An item neither found nor
    // placed gives no steps.
    if (old >= 0 && old == at) {
        steps.push_back({FeedEdit::Kind::change, at});
    } else {
        if (old >= 0) steps.push_back({FeedEdit::Kind::remove, old});
        if (at >= 0) steps.push_back({FeedEdit::Kind::insert, at});
    }
    _changed(FeedEdit{std::move(steps)});
}

// Common path of `acknowledge` and `snooze`: show `after`, call the server, then put the server's
// own version in its place if it sent one. `before` goes back in the outcome so that `undo` can
// restore it.
QCoro::Task<SwipeOutcome> FeedNotifier::_act(Item before, Item after, Call call, std::string message) {
    QPointer<FeedNotifier> self(this);
    const unsigned generation = _generation;
    // The whole list is copied before `_place` changes it, for the rollback on failure.
    const std::vector<Item> kept = _state.items;
    const int index = _indexOf(before.ulid);
    SwipeOutcome outcome{before, std::max(index, 0), std::move(message), before.status == ItemStatus::open};
    _place(after, index);

    std::optional<ApiException> failure;
    try {
        const auto reply = co_await call();
        if (!self) co_return outcome;
        if (reply) _place(*reply, index);
        co_await _persist();
        if (!self) co_return outcome;

        const FeedList finalList = listOf((reply ? *reply : after).status);
        // The destination list gained an item under both filters, and this list changed under its
        // other filter. This notifier already shows the result, so it is not invalidated.
        if (finalList != _list) {
            _feeds.invalidate(FeedFilter::all, finalList);
            _feeds.invalidate(FeedFilter::newOnly, finalList);
        }
        _feeds.invalidate(otherFilter(_filter), _list);
        co_return outcome;
    } catch (const ApiException& error) {
        failure = error;
    }
    // After a rebuild the list shows the server's truth; the old items would be stale.
    if (self && generation == _generation) _setState(_state.copyWith(kept));
    throw *failure;
}

QCoro::Task<SwipeOutcome> FeedNotifier::acknowledge(Item item) {
    Item after = item.copyWith(ItemStatus::acknowledged, std::nullopt, true);
    RadarApi* api = &_feeds.api();
    // Copied before `item` is moved into `_act`. The call holds the api pointer and the ulid, not
    // the notifier.
    const std::string ulid = item.ulid;
    return _act(std::move(item), std::move(after), [api, ulid] { return api->acknowledge(ulid); }, "Acknowledged");
}

QCoro::Task<SwipeOutcome> FeedNotifier::snooze(Item item, int hours, std::string label) {
    // The end time is computed locally for display until a reply replaces it; the server receives
    // the hours.
    Item after = item.copyWith(ItemStatus::snoozed, _feeds.now() + std::chrono::hours(hours));
    RadarApi* api = &_feeds.api();
    const std::string ulid = item.ulid;
    return _act(std::move(item), std::move(after), [api, ulid, hours] { return api->snooze(ulid, hours); },
                "Snoozed for " + label);
}

QCoro::Task<> FeedNotifier::undo(SwipeOutcome outcome) {
    QPointer<FeedNotifier> self(this);
    auto& api = _feeds.api();
    // `_place` clamps the old index, so a list that has become shorter takes the item at its end.
    _place(outcome.item, outcome.index);

    std::optional<ApiException> failure;
    try {
        co_await api.reopen(outcome.item.ulid);
        if (!self) co_return;
        co_await _persist();
        if (!self) co_return;
        // The reopened item belongs to the watching list, which other notifiers may be showing.
        if (_list != FeedList::watching) {
            _feeds.invalidate(FeedFilter::all, FeedList::watching);
            _feeds.invalidate(FeedFilter::newOnly, FeedList::watching);
        }
        co_return;
    } catch (const ApiException& error) {
        failure = error;
    }
    // Show the server's truth before telling the caller.
    if (self) co_await refresh();
    throw *failure;
}

QCoro::Task<> FeedNotifier::_persist() {
    if (!cached()) co_return;
    // Keeps the time of the last load, so a local action does not make old data look newly
    // fetched.
    const Timestamp savedAt = _state.updatedAt.value_or(_feeds.now());
    co_await _feeds.cache().write(_list, _state.items, _state.nextCursor, savedAt);
}

void FeedNotifier::markSeenLocally(const std::string& ulid) {
    const int row = _indexOf(ulid);
    // An unknown or already read item makes no new revision, so views have nothing to do.
    if (row < 0 || !_state.items[static_cast<std::size_t>(row)].unread) return;
    // The cache sees this flag only when a later action or page saves the list.
    _state.items[static_cast<std::size_t>(row)].unread = false;
    _changed(FeedEdit::one(FeedEdit::Kind::change, row));
}

}  // namespace radar
