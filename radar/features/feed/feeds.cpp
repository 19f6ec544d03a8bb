/*
 * Hands out feed notifiers by list and filter from one array indexed by slot(). feed() and
 * newFeed() go through family(), which makes a missing notifier, while invalidate() and
 * refreshAllFeeds() go through existing(), which does not. Each list's chosen filter is kept apart
 * from the notifiers: changing it only emits filterChanged.
 */
#include "radar/features/feed/feeds.h"

namespace radar {

namespace {

constexpr FeedList kLists[] = {FeedList::needsAction, FeedList::watching, FeedList::resolved};

Timestamp systemNow() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

}  // namespace

// An empty clock is replaced here, so now() can call _clock without a check.
Feeds::Feeds(RadarApi& api, FeedCache& cache, Clock clock, QObject* parent)
    : QObject(parent), _api(api), _cache(cache), _clock(clock ? std::move(clock) : Clock(systemNow)) {}

Feeds::~Feeds() = default;

std::size_t Feeds::slot(FeedFilter filter, FeedList list) {
    // Each list takes two neighbouring slots, whole list first: list value 1 gives 2 and 3.
    // Another FeedList value would need larger _notifiers and _filters arrays.
    return static_cast<std::size_t>(list) * 2 + (filter == FeedFilter::all ? 0 : 1);
}

FeedNotifier& Feeds::feed(FeedList list) { return family(FeedFilter::all, list); }

NewFeedNotifier& Feeds::newFeed(FeedList list) {
    // The downcast holds because family() puts nothing but a NewFeedNotifier in a new-only slot.
    return static_cast<NewFeedNotifier&>(family(FeedFilter::newOnly, list));
}

FeedNotifier& Feeds::family(FeedFilter filter, FeedList list) {
    auto& notifier = _notifiers[slot(filter, list)];
    if (!notifier) {
        if (filter == FeedFilter::all) {
            notifier = std::make_unique<FeedNotifier>(list, *this);
        } else {
            notifier = std::make_unique<NewFeedNotifier>(list, *this);
        }
        // Built after it is stored, so a call back into Feeds during build() finds this notifier
        // instead of making a second one.
        notifier->build();
    }
    return *notifier;
}

FeedNotifier* Feeds::existing(FeedFilter filter, FeedList list) const { return _notifiers[slot(filter, list)].get(); }

void Feeds::invalidate(FeedFilter filter, FeedList list) {
    if (auto* notifier = existing(filter, list)) notifier->build();
}

void Feeds::refreshAllFeeds() {
    for (FeedList list : kLists) {
        invalidate(FeedFilter::all, list);
        invalidate(FeedFilter::newOnly, list);
    }
}

FeedFilter Feeds::filter(FeedList list) const { return _filters[static_cast<std::size_t>(list)]; }

void Feeds::setFilter(FeedList list, FeedFilter filter) {
    auto& current = _filters[static_cast<std::size_t>(list)];
    if (current == filter) return;
    current = filter;
    emit filterChanged();
}

}  // namespace radar
