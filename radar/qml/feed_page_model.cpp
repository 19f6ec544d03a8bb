/*
 * Turns one feed list's state into texts and flags for QML, and runs the actions started from its
 * page. A change in a followed notifier leads to _update, which refills the rows, recomputes the
 * cached strings and emits changed. The chosen filter is kept in Feeds, so the notifier in use is
 * looked up again at each read. Actions run as detached coroutines that hold QPointers across
 * their awaits, because the page or the notices may be destroyed before the answer arrives.
 * Marking everything takes two steps: a preview that opens the sheet, then the answer that does
 * the marking.
 */
#include "feed_page_model.h"

#include <utility>

#include "platform/async/detach.h"
#include "radar/app/radar_container.h"
#include "radar/features/feed/feed_notifier.h"
#include "radar/features/feed/feed_texts.h"
#include "radar/features/feed/feeds.h"
#include "radar_notices.h"

namespace radar {

FeedPageModel::FeedPageModel(RadarContainer& container, RadarNotices& notices, FeedList list, QObject* parent)
    : QObject(parent),
      _container(container),
      _feeds(container.feeds()),
      _notices(&notices),
      _list(list),
      _items([&container] { return container.now(); }) {
    // The New count comes from the All feed when the New feed has none, so it stays loaded.
    _allConnection = connect(&_feeds.feed(_list), &FeedNotifier::changed, this, &FeedPageModel::_update);
    // Ends in an _update, so the rows and texts are filled before any signal arrives.
    _follow();
}

// QObject's own destructor would cut these connections only after the members are gone, so a
// signal in between would run _update on destroyed strings and rows.
FeedPageModel::~FeedPageModel() {
    disconnect(_currentConnection);
    disconnect(_allConnection);
}

QString FeedPageModel::title() const { return QString::fromUtf8(label(_list)); }

int FeedPageModel::filter() const { return _feeds.filter(_list) == FeedFilter::newOnly ? 1 : 0; }

FeedNotifier& FeedPageModel::_current() const { return _feeds.family(_feeds.filter(_list), _list); }

bool FeedPageModel::initialLoading() const { return _current().state().initialLoading(); }
bool FeedPageModel::loading() const { return _current().state().loading; }
bool FeedPageModel::loadingMore() const { return _current().state().loadingMore; }
// A first load still running has no rows either, but must not show the empty texts.
bool FeedPageModel::empty() const { return !initialLoading() && _current().state().items.empty(); }

void FeedPageModel::_follow() {
    FeedNotifier& current = _current();
    if (_followed != &current) {
        disconnect(_currentConnection);
        _followed = &current;
        // The All feed is already connected through _allConnection; a second connection would run
        // _update twice for each change.
        if (current.filter() != FeedFilter::all) {
            _currentConnection = connect(&current, &FeedNotifier::changed, this, &FeedPageModel::_update);
        }
    }
    _update();
}

void FeedPageModel::_update() {
    const FeedState& state = _current().state();
    _items.show(_current());

    // Stays nullopt when neither feed has counts, which differs from a known count of zero.
    std::optional<std::int64_t> newCount;
    if (state.counts) {
        newCount = state.counts->listUnread;
    } else if (const auto& all = _feeds.feed(_list).state(); all.counts) {
        newCount = all.counts->listUnread;
    }
    _newLabel = QString::fromStdString(newFilterLabel(newCount));

    // The time is read here once, so the stored line changes only with the next _update.
    const IconText status = statusLine(state, _container.now());
    _statusIcon = QString::fromStdString(status.icon);
    _statusText = QString::fromStdString(status.text);

    const EmptyTexts texts = emptyTexts(_list, _feeds.filter(_list), state.error);
    _emptyIcon = QString::fromStdString(texts.icon);
    _emptyTitle = QString::fromStdString(texts.title);
    _emptyText = QString::fromStdString(texts.text);
    // Comes last because the bindings it wakes read the strings set above.
    emit changed();
}

void FeedPageModel::setFilter(int filter) {
    // Any value but 1 means all, so 0 and 7 both select FeedFilter::all.
    const FeedFilter wanted = filter == 1 ? FeedFilter::newOnly : FeedFilter::all;
    if (wanted == _feeds.filter(_list)) return;
    // Must be stored before _follow, which finds the notifier through the stored filter.
    _feeds.setFilter(_list, wanted);
    _follow();
}

void FeedPageModel::refresh() { platform::async::detach(_current().refresh(), "radar feed refresh"); }

void FeedPageModel::loadMore() { platform::async::detach(_current().loadMore(), "radar feed next page"); }

void FeedPageModel::acknowledge(const QString& ulid) {
    platform::async::detach(act(ulid.toStdString(), std::nullopt), "radar acknowledge");
}

void FeedPageModel::snooze(const QString& ulid, int hours, const QString& label) {
    platform::async::detach(act(ulid.toStdString(), std::make_pair(hours, label.toStdString())), "radar snooze");
}

QCoro::Task<> FeedPageModel::act(std::string ulid, std::optional<std::pair<int, std::string>> snoozeChoice) {
    QPointer<FeedPageModel> self(this);
    const int row = _items.rowOf(ulid);
    if (row < 0) co_return;
    // A copy, since the rows may change while the request is awaited and a reference could then
    // dangle.
    const Item item = _items.items()[static_cast<std::size_t>(row)];
    // Fixed before the await, so a later undo reaches the notifier that took the action even if
    // the filter has been switched since.
    QPointer<FeedNotifier> notifier(&_current());
    QPointer<RadarNotices> notices = _notices;
    SwipeOutcome outcome;
    try {
        // Two plain awaits: GCC 12 mishandles co_await inside a conditional expression.
        if (snoozeChoice) {
            outcome = co_await notifier->snooze(item, snoozeChoice->first, snoozeChoice->second);
        } else {
            outcome = co_await notifier->acknowledge(item);
        }
    } catch (const ApiException& error) {
        // The notifier has already put the list back.
        if (notices) notices->say(actionFailureText(error));
        co_return;
    }
    if (!notices) co_return;
    // Said without an action, so the notice hides itself.
    if (!outcome.undoable) {
        notices->say(outcome.message);
        co_return;
    }
    // Captures no page pointer: the undo still works after this page is gone, as long as the
    // notifier lives.
    notices->say(outcome.message, [notifier, notices, outcome] {
        if (!notifier) return;
        // The values go in as parameters because a coroutine keeps its parameters in its frame;
        // captures would die with the temporary lambda at the first suspension.
        platform::async::detach(
            [](QPointer<FeedNotifier> notifier, QPointer<RadarNotices> notices, SwipeOutcome outcome) -> QCoro::Task<> {
                try {
                    co_await notifier->undo(outcome);
                } catch (const ApiException& error) {
                    if (notices) notices->say(undoFailureText(error.message()));
                } catch (const std::exception& error) {
                    if (notices) notices->say(undoFailureText(error.what()));
                }
            }(notifier, notices, outcome),
            "radar undo");
    });
}

void FeedPageModel::markEverythingSeen() { platform::async::detach(markAll(), "radar mark everything as seen"); }

// The sheet's answer starts the second step; nothing waits for it, so a page dropped with the
// sheet open leaves no flow suspended.
void FeedPageModel::answerMarkAll(bool confirmed) {
    // The exchange clears the flag whatever the answer, so a second true after the first finds
    // false and marks nothing.
    if (!std::exchange(_markAllAsked, false) || !confirmed) return;
    platform::async::detach(_markAllSeen(), "radar mark everything as seen");
}

QCoro::Task<> FeedPageModel::markAll() {
    QPointer<FeedPageModel> self(this);
    QPointer<RadarNotices> notices = _notices;
    RadarApi& api = _container.radarApi();
    MarkAllPreview preview;
    try {
        preview = co_await api.markAllPreview();
    } catch (const ApiException& error) {
        if (notices) notices->say(actionFailureText(error));
        co_return;
    }
    // Everything below writes members or emits signals, so it needs a living page.
    if (!self) co_return;

    const MarkAllSheetTexts texts = markAllSheetTexts(preview);
    _markAllNothing = texts.nothing;
    _markAllTitle = QString::fromStdString(texts.title);
    _markAllText = QString::fromStdString(texts.text);
    // Set before the signals, so that an answer given directly from a handler of
    // markAllSheetRequested is accepted.
    _markAllAsked = true;
    emit markAllChanged();
    emit markAllSheetRequested();
}

QCoro::Task<> FeedPageModel::_markAllSeen() {
    QPointer<FeedPageModel> self(this);
    QPointer<RadarNotices> notices = _notices;
    RadarApi& api = _container.radarApi();
    MarkAllResult result;
    try {
        result = co_await api.markAllSeen();
    } catch (const ApiException& error) {
        if (notices) notices->say(actionFailureText(error));
        co_return;
    }
    // The marking is already done at this point; without the page only the refresh and the notice
    // are skipped.
    if (!self) co_return;
    _feeds.refreshAllFeeds();
    if (!notices) co_return;
    // Without a batch there is nothing to name in an undo request, so the notice carries no
    // action.
    if (result.batch.empty()) {
        notices->say(markedText(result.count));
        co_return;
    }
    // The batch is copied into the closure because result ends with this coroutine, while the
    // notice may stay much longer.
    notices->say(markedText(result.count), [self, batch = result.batch] {
        if (self) platform::async::detach(self->_undoMarkAll(batch), "radar undo mark everything as seen");
    });
}

// Takes batch by value so that it lives in the coroutine's frame across the await.
QCoro::Task<> FeedPageModel::_undoMarkAll(std::string batch) {
    QPointer<FeedPageModel> self(this);
    QPointer<RadarNotices> notices = _notices;
    RadarApi& api = _container.radarApi();
    try {
        co_await api.undoMarkAll(batch);
    } catch (const ApiException& error) {
        if (notices) notices->say(markAllUndoFailureText(error));
        co_return;
    }
    if (!self) co_return;
    _feeds.refreshAllFeeds();
    if (notices) notices->say("Put back as it was");
}

}  // namespace radar
