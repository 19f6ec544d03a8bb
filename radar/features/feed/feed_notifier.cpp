#include "radar/features/feed/feed_notifier.h"

#include <algorithm>
#include <unordered_set>

#include <QtCore/QPointer>

#include "platform/async/detach.h"
#include "radar/features/feed/feeds.h"

namespace radar {

namespace {

FeedFilter otherFilter(FeedFilter filter) {
    return filter == FeedFilter::all ? FeedFilter::newOnly : FeedFilter::all;
}

}  // namespace

FeedNotifier::FeedNotifier(FeedList list, Feeds& feeds) : FeedNotifier(list, FeedFilter::all, feeds) {}

FeedNotifier::FeedNotifier(FeedList list, FeedFilter filter, Feeds& feeds)
    : _list(list), _filter(filter), _feeds(feeds) {}

void FeedNotifier::_setState(FeedState state) {
    _state = std::move(state);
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
            if (generation == _generation) platform::async::detach(refresh(), "radar feed reload");
        },
        Qt::QueuedConnection);

    FeedState seeded;
    if (cachedFeed) {
        seeded.items = std::move(cachedFeed->items);
        seeded.nextCursor = std::move(cachedFeed->nextCursor);
        seeded.updatedAt = cachedFeed->savedAt;
    }
    seeded.loading = true;
    _setState(std::move(seeded));
}

QCoro::Task<> FeedNotifier::refresh() {
    QPointer<FeedNotifier> self(this);
    const unsigned generation = _generation;
    auto& api = _feeds.api();
    _setState(_state.copyWith({}, {}, false, true));

    std::optional<FeedPage> page;
    std::optional<ApiException> failure;
    try {
        page = co_await api.feed(_list, _filter);
    } catch (const ApiException& error) {
        failure = error;
    } catch (...) {
        // Not an answer failure: let it through, but do not leave the list spinning.
        if (self && generation == _generation) _setState(_state.copyWith({}, {}, false, false));
        throw;
    }
    if (!self || generation != _generation) co_return;  // a rebuild owns the list now
    if (failure) {
        _setState(_state.copyWith({}, {}, false, false, {}, failure));
        co_return;
    }

    const Timestamp now = _feeds.now();
    FeedState loaded;
    loaded.items = page->items;
    loaded.nextCursor = page->nextCursor;
    loaded.updatedAt = now;
    loaded.counts = page->counts ? page->counts : _state.counts;
    _setState(std::move(loaded));
    if (cached()) co_await _feeds.cache().write(_list, std::move(page->items), page->nextCursor, now);
}

QCoro::Task<> FeedNotifier::loadMore() {
    if (!_state.nextCursor || _state.loadingMore || _state.loading) co_return;
    QPointer<FeedNotifier> self(this);
    const unsigned generation = _generation;
    auto& api = _feeds.api();
    const std::string cursor = *_state.nextCursor;
    _setState(_state.copyWith({}, {}, false, {}, true));

    std::optional<FeedPage> page;
    std::optional<ApiException> failure;
    try {
        page = co_await api.feed(_list, _filter, cursor);
    } catch (const ApiException& error) {
        failure = error;
    } catch (...) {
        if (self && generation == _generation) _setState(_state.copyWith({}, {}, false, {}, false));
        throw;
    }
    if (!self || generation != _generation) co_return;
    if (failure) {
        _setState(_state.copyWith({}, {}, false, {}, false, failure));
        co_return;
    }

    std::unordered_set<std::string> shown;
    for (const auto& item : _state.items) shown.insert(item.ulid);
    std::vector<Item> items = _state.items;
    for (auto& item : page->items) {
        if (!shown.count(item.ulid)) items.push_back(std::move(item));
    }
    _setState(_state.copyWith(std::move(items), page->nextCursor, !page->nextCursor, {}, false, {}, true));
    co_await _persist();
}

int FeedNotifier::_indexOf(const std::string& ulid) const {
    const auto& items = _state.items;
    const auto it = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.ulid == ulid; });
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void FeedNotifier::_place(const Item& item, int index) {
    std::vector<Item> items;
    items.reserve(_state.items.size() + 1);
    for (const auto& existing : _state.items) {
        if (existing.ulid != item.ulid) items.push_back(existing);
    }
    if (listOf(item.status) == _list) {
        const int at = std::clamp(index, 0, static_cast<int>(items.size()));
        items.insert(items.begin() + at, item);
    }
    _setState(_state.copyWith(std::move(items)));
}

QCoro::Task<SwipeOutcome> FeedNotifier::_act(Item before, Item after, Call call, std::string message) {
    QPointer<FeedNotifier> self(this);
    const unsigned generation = _generation;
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
    const std::string ulid = item.ulid;
    return _act(std::move(item), std::move(after), [api, ulid] { return api->acknowledge(ulid); }, "Acknowledged");
}

QCoro::Task<SwipeOutcome> FeedNotifier::snooze(Item item, int hours, std::string label) {
    Item after = item.copyWith(ItemStatus::snoozed, _feeds.now() + std::chrono::hours(hours));
    RadarApi* api = &_feeds.api();
    const std::string ulid = item.ulid;
    return _act(std::move(item), std::move(after), [api, ulid, hours] { return api->snooze(ulid, hours); },
                "Snoozed for " + label);
}

QCoro::Task<> FeedNotifier::undo(SwipeOutcome outcome) {
    QPointer<FeedNotifier> self(this);
    auto& api = _feeds.api();
    _place(outcome.item, outcome.index);

    std::optional<ApiException> failure;
    try {
        co_await api.reopen(outcome.item.ulid);
        if (!self) co_return;
        co_await _persist();
        if (!self) co_return;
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
    const Timestamp savedAt = _state.updatedAt.value_or(_feeds.now());
    co_await _feeds.cache().write(_list, _state.items, _state.nextCursor, savedAt);
}

void FeedNotifier::markSeenLocally(const std::string& ulid) {
    const bool unreadHere = std::any_of(_state.items.begin(), _state.items.end(),
                                        [&](const Item& i) { return i.ulid == ulid && i.unread; });
    if (!unreadHere) return;
    std::vector<Item> items = _state.items;
    for (auto& item : items) {
        if (item.ulid == ulid) item.unread = false;
    }
    _setState(_state.copyWith(std::move(items)));
}

}  // namespace radar
