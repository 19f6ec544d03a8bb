/*
 * Loads one advisory, flattens it into a map for the page and carries out the page's actions.
 * load() fills the value or the error, and shown() picks what detailView() and actions() are built
 * from. act() sends one change at a time, then starts a reload and refreshes the feeds so that
 * both pick up the new status. Both coroutines can outlive the page, so they check guarded
 * pointers after each await before touching members.
 */
#include "radar/features/detail/item_detail_model.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include "platform/async/detach.h"
#include "radar/app/link_opener.h"
#include "radar/app/radar_container.h"
#include "radar/features/detail/detail_texts.h"
#include "radar/features/feed/feeds.h"
#include "radar/widgets/radar_format.h"
#include "platform/text/qtext.h"

namespace radar {

namespace {

using platform::qtext;

QVariantList textList(const std::vector<std::string>& texts) {
    QVariantList list;
    for (const auto& text : texts) list.append(qtext(text));
    return list;
}

// The seen request is not awaited and its outcome does not matter: the lists already
// show the item as seen until they reload.
QCoro::Task<> markSeenQuietly(QPointer<RadarContainer> container, std::string ulid) {
    if (!container) co_return;
    try {
        co_await container->radarApi().markSeen(std::move(ulid));
    } catch (const std::exception&) {
    }
}

}  // namespace

ItemDetailModel::ItemDetailModel(RadarContainer& container, std::string ulid, std::optional<Item> initial,
                                 Notify notify, QObject* parent)
    : QObject(parent), _container(&container), _ulid(std::move(ulid)), _initial(std::move(initial)),
      _notify(std::move(notify)) {}

std::optional<ItemDetail> ItemDetailModel::shown() const {
    // A loaded value wins even when a later reload has failed, so the page never falls back to the
    // older feed row.
    if (_value) return _value;
    if (_initial) return placeholderDetail(*_initial);
    return std::nullopt;
}

void ItemDetailModel::start() { platform::async::detach(load(), "radar item detail"); }

QCoro::Task<> ItemDetailModel::load() {
    QPointer<ItemDetailModel> self(this);
    QPointer<RadarContainer> container = _container;
    if (!container) co_return;
    // Numbers this load. If a second load starts while the first waits, the first resumes with 1
    // against a current 2 and drops its result, leaving the loading flag to the second.
    const std::uint64_t generation = ++_generation;
    _loading = true;
    emit changed();
    std::optional<ItemDetail> detail;
    std::optional<std::string> failure;
    try {
        detail = co_await container->radarApi().item(_ulid);
    } catch (const ApiException& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // A page closed meanwhile marks nothing seen and shows nothing.
    if (!self || !container || generation != _generation) co_return;
    // Uses the flag as the server sent it. Only a successful load gets here with a detail, so a
    // failed one marks nothing.
    if (detail && detail->item.unread) {
        Feeds& feeds = container->feeds();
        // Three lists with two filters make six combinations. Those without a notifier are
        // skipped.
        for (FeedList list : {FeedList::needsAction, FeedList::watching, FeedList::resolved}) {
            for (FeedFilter filter : {FeedFilter::all, FeedFilter::newOnly}) {
                if (FeedNotifier* notifier = feeds.existing(filter, list)) notifier->markSeenLocally(_ulid);
            }
        }
        // Detached, so the page shows the detail without waiting for this request.
        platform::async::detach(markSeenQuietly(container, _ulid), "radar mark seen");
    }
    _loading = false;
    if (detail) {
        _value = std::move(detail);
        _error.reset();
    } else {
        // `_value` is left alone, so a detail loaded earlier stays visible beside the error and
        // offline() becomes true.
        _error = std::move(failure);
    }
    emit changed();
}

QVariantMap ItemDetailModel::detailView() const {
    const std::optional<ItemDetail> detail = shown();
    if (!detail) return {};
    const Item& item = detail->item;
    // Read once, so all relative times in this view are measured from the same moment.
    const Timestamp now = _container ? _container->now() : Timestamp{};
    QVariantMap view;
    view["level"] = static_cast<int>(item.level);
    view["levelLabel"] = qtext(label(item.level));
    view["unconfirmed"] = item.unconfirmed;
    view["kev"] = item.kev;
    view["status"] = qtext(statusLabel(item));
    if (item.lastChange) {
        view["change"] = static_cast<int>(*item.lastChange);
        view["changeLabel"] = qtext(label(*item.lastChange));
        view["changeTime"] = item.changedAt ? qtext(relativeTime(*item.changedAt, now)) : QString();
    } else {
        // -1 stands for no change; the label and time keys are then absent from the map.
        view["change"] = -1;
    }
    view["title"] = qtext(item.title);
    view["summary"] = qtext(item.summary);
    if (detail->ai) {
        view["aiWhat"] = qtext(detail->ai->whatHappened);
        view["aiAffected"] = qtext(detail->ai->amIAffected);
        view["aiToDo"] = qtext(detail->ai->whatToDo);
    }
    // Set in both cases, so the page can test it before reading the three texts, which exist only
    // with an AI part.
    view["hasAi"] = detail->ai.has_value();
    view["fix"] = qtext(item.fix.value_or(std::string()));
    QVariantList assets;
    for (const auto& asset : item.affected) {
        assets.append(QVariantMap{{"name", qtext(asset.assetName)}, {"line", qtext(assetLine(asset))}});
    }
    view["assets"] = assets;
    view["scores"] = textList(scoreChips(*detail));
    view["description"] = qtext(detail->description);
    QVariantList sources;
    for (const auto& source : detail->sources) {
        sources.append(QVariantMap{{"name", qtext(source.name)},
                                   {"url", qtext(source.url)},
                                   {"openable", isOpenableLink(source.url)},
                                   {"time", source.publishedAt ? qtext(shortDateTime(*source.publishedAt)) : QString()}});
    }
    view["sources"] = sources;
    QVariantList news;
    for (const auto& link : detail->news) {
        // The source stands alone when there is no publication time; otherwise the relative time
        // follows after a middle dot.
        std::string subtitle = link.source;
        if (link.publishedAt) subtitle += " \u00b7 " + relativeTime(*link.publishedAt, now);
        news.append(QVariantMap{{"title", qtext(link.title)}, {"url", qtext(link.url)}, {"subtitle", qtext(subtitle)},
                                {"openable", isOpenableLink(link.url)}});
    }
    view["news"] = news;
    QVariantList references;
    for (const auto& reference : detail->references) {
        references.append(QVariantMap{{"title", qtext(referenceTitle(reference))}, {"url", qtext(reference)},
                                      {"openable", isOpenableLink(reference)}});
    }
    view["references"] = references;
    view["firstSeen"] = item.firstSeenAt ? qtext("First seen " + shortDateTime(*item.firstSeenAt)) : QString();
    return view;
}

QStringList ItemDetailModel::actions() const {
    // Built from shown(), so the tapped row already offers its buttons while the load is running.
    const std::optional<ItemDetail> detail = shown();
    QStringList keys;
    if (!detail) return keys;
    for (const auto& key : detailActions(detail->item.status)) keys.append(qtext(key));
    return keys;
}

QCoro::Task<> ItemDetailModel::act(std::string key, std::optional<std::pair<int, std::string>> snoozeChoice) {
    QPointer<ItemDetailModel> self(this);
    QPointer<RadarContainer> container = _container;
    // One action at a time: a second tap while a request is running is ignored, not queued.
    if (_busy || !container) co_return;
    // The snooze branch below dereferences the choice, so a snooze without one must stop here.
    if (key == "detail-snooze" && !snoozeChoice) co_return;
    // Copied before the first await, because the members are gone if the page closes while the
    // request runs.
    const Notify notify = _notify;
    const std::string ulid = _ulid;
    _busy = true;
    emit changed();
    std::string message;
    try {
        RadarApi& api = container->radarApi();
        if (key == "detail-acknowledge") {
            co_await api.acknowledge(ulid);
            message = "Acknowledged";
        } else if (key == "detail-reopen") {
            co_await api.reopen(ulid);
            message = "Moved back to Needs action";
        } else {
            // The number goes to the server and the label only into the notice: 24 with "1 day"
            // sends 24 hours and says "Snoozed for 1 day".
            co_await api.snooze(ulid, snoozeChoice->first);
            message = "Snoozed for " + snoozeChoice->second;
        }
    } catch (const ApiException& error) {
        message.clear();
        // No status code is reported as being offline; otherwise the exception's own message is
        // shown. This happens even when the page has closed.
        if (notify) notify(error.statusCode() ? error.message() : std::string("You are offline. Nothing was changed."));
        if (self) {
            _busy = false;
            emit changed();
        }
        co_return;
    } catch (...) {
        // Other exceptions still reach the awaiting caller, but busy has to be cleared first or
        // act() would ignore every later action.
        if (self) {
            _busy = false;
            emit changed();
        }
        throw;
    }
    if (self) {
        // Cleared before the reload, so the buttons work again without waiting for it. The reload
        // brings the new status, and with it the new set of buttons; the item returned by the
        // action is not used.
        _busy = false;
        emit changed();
        start();
    }
    // Outside the check on `self`: the item has changed on the server, so the lists must follow
    // even when the page is gone.
    if (container) container->feeds().refreshAllFeeds();
    if (notify) notify(message);
}

void ItemDetailModel::acknowledge() { platform::async::detach(act("detail-acknowledge"), "radar acknowledge"); }

void ItemDetailModel::reopen() { platform::async::detach(act("detail-reopen"), "radar reopen"); }

void ItemDetailModel::snooze(int hours, const QString& label) {
    // Hours and label travel as one pair, so the notice names the same choice that was sent.
    platform::async::detach(act("detail-snooze", std::make_pair(hours, label.toStdString())), "radar snooze");
}

void ItemDetailModel::copyFix() {
    const std::optional<ItemDetail> detail = shown();
    // Without a fix neither the clipboard nor the notice is touched.
    if (!detail || !detail->item.fix) return;
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(qtext(*detail->item.fix));
    if (_notify) _notify("Fix copied");
}

void ItemDetailModel::openLink(const QString& url) {
    const std::string uri = url.toStdString();
    // Checked here as well as in the view's openable flag, because the page can pass in any
    // string.
    if (_container && isOpenableLink(uri)) _container->linkOpener()(uri);
}

}  // namespace radar
