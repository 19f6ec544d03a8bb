/*
 * Derives the badge text from a feed notifier's state, once on construction and again on each
 * changed signal, and emits badgeChanged only when the text itself differs.
 */
#include "radar/features/home/home_shell_model.h"

#include "radar/app/radar_router.h"
#include "radar/features/feed/feed_notifier.h"

namespace radar {

HomeShellModel::HomeShellModel(FeedNotifier& needsAction, QObject* parent) : QObject(parent), _feed(&needsAction) {
    connect(&needsAction, &FeedNotifier::changed, this, &HomeShellModel::_update);
    _update();
}

void HomeShellModel::_update() {
    // The notifier is not owned; once it is destroyed the QPointer is null and the last badge
    // stays.
    if (!_feed) return;
    const auto& state = _feed->state();
    std::optional<std::int64_t> serverCount;
    if (state.counts) serverCount = state.counts->needsAction;
    Triple triple{state.items.size(), state.nextCursor.has_value(), serverCount};
    if (_triple == triple) return;
    _triple = triple;
    auto badge = needsActionBadge(std::get<0>(triple), std::get<1>(triple), std::get<2>(triple));
    if (badge == _badge) return;
    _badge = std::move(badge);
    emit badgeChanged();
}

}  // namespace radar
