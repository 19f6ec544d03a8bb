#pragma once
// The feed notifiers of one Radar app: one per list and filter, made on first use and
// kept until the Feeds object goes, plus the filter each list's view shows.

#include <array>
#include <functional>
#include <memory>

#include <QtCore/QObject>

#include "radar/data/feed_cache.h"
#include "radar/data/radar_api.h"
#include "radar/features/feed/feed_notifier.h"

namespace radar {

class Feeds : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<Timestamp()>;

    // `api` and `cache` must outlive this object. Without a clock it uses the system's.
    Feeds(RadarApi& api, FeedCache& cache, Clock clock = {}, QObject* parent = nullptr);
    ~Feeds() override;

    // The whole-list notifier of `list` (made and built on first use).
    FeedNotifier& feed(FeedList list);
    // The new-only notifier of `list` (made and built on first use).
    NewFeedNotifier& newFeed(FeedList list);
    FeedNotifier& family(FeedFilter filter, FeedList list);
    // None when that notifier was never made.
    FeedNotifier* existing(FeedFilter filter, FeedList list) const;

    // Rebuilds the notifier when it exists; never makes one.
    void invalidate(FeedFilter filter, FeedList list);
    // Both filters of every list, in list order; only notifiers that exist.
    void refreshAllFeeds();

    // The filter the view of `list` shows; starts at all.
    FeedFilter filter(FeedList list) const;
    void setFilter(FeedList list, FeedFilter filter);

    RadarApi& api() const { return _api; }
    FeedCache& cache() const { return _cache; }
    Timestamp now() const { return _clock(); }

signals:
    void filterChanged();

private:
    static std::size_t slot(FeedFilter filter, FeedList list);

    RadarApi& _api;
    FeedCache& _cache;
    Clock _clock;
    std::array<std::unique_ptr<FeedNotifier>, 6> _notifiers;
    std::array<FeedFilter, 3> _filters{FeedFilter::all, FeedFilter::all, FeedFilter::all};
};

}  // namespace radar
