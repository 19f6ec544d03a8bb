/*
 * Fetches a digest for the chosen period and turns it into plain maps that the Digest tab can bind
 * to. `setPeriod` and `start` launch `load`, which awaits `loadDigest` and then stores either a
 * view or an error text before emitting `changed`. A generation counter is shared by `setPeriod`
 * and `load`, so that just the newest load may write its result. `content` and `itemOf` read the
 * stored view and give nothing until a load has succeeded.
 */
#include "radar/features/digest/digest_model.h"

#include "platform/async/detach.h"
#include "radar/app/link_opener.h"
#include "radar/app/radar_container.h"
#include "radar/data/feed_cache.h"
#include "radar/data/radar_api.h"
#include "radar/widgets/radar_format.h"
#include "platform/text/qtext.h"

namespace radar {

namespace {

using platform::qtext;

}  // namespace

QCoro::Task<DigestView> loadDigest(RadarApi& api, FeedCache& cache, std::string period) {
    std::optional<ApiException> failure;
    try {
        Json answer = co_await api.digestJson(period);
        // The save is awaited first, so a view reaches the caller only after the write has ended.
        co_await cache.writeDigest(period, answer);
        co_return DigestView{Digest::fromJson(answer), false};
    } catch (const ApiException& error) {
        failure = error;
    }
    const std::optional<Json> stored = cache.readDigest(period);
    // A status code means the server did answer, so a 503 is thrown even when a copy is stored.
    // The copy is used only for a failure without a code.
    if (!failure->statusCode() && stored) co_return DigestView{Digest::fromJson(*stored), true};
    // `failure` is set here: the try block either returned, filled it, or let another exception
    // type through.
    throw *failure;
}

std::optional<std::string> generatedLine(const DigestView& view, Timestamp now) {
    if (!view.digest.generatedAt) return std::nullopt;
    std::string line = "Generated " + relativeTime(*view.digest.generatedAt, now);
    return view.offline ? "Offline \u00b7 " + line : line;
}

std::string digestRowSubtitle(const Item& item) {
    std::string names = item.affectedNames();
    return names.empty() ? item.summary : names;
}

DigestModel::DigestModel(RadarContainer& container, QObject* parent) : QObject(parent), _container(&container) {}

QString DigestModel::period() const { return _container ? qtext(_container->digestPeriod()) : QStringLiteral("daily"); }

void DigestModel::setPeriod(const QString& period) {
    // The early return for an unchanged period keeps the loaded digest and avoids a needless
    // request.
    if (!_container || (period != "daily" && period != "weekly") || period == this->period()) return;
    _container->setDigestPeriod(period.toStdString());
    // The other period's value goes: coming back loads it again.
    ++_generation;
    _view.reset();
    _error.reset();
    emit periodChanged();
    emit changed();
    start();
}

void DigestModel::start() { platform::async::detach(load(), "radar digest"); }

QCoro::Task<> DigestModel::load() {
    // The model or the container may be destroyed while the request runs, so both are watched
    // through QPointer.
    QPointer<DigestModel> self(this);
    QPointer<RadarContainer> container = _container;
    if (!container) co_return;
    const std::uint64_t generation = ++_generation;
    _loading = true;
    emit changed();
    std::optional<DigestView> view;
    std::optional<std::string> failure;
    try {
        view = co_await loadDigest(container->radarApi(), container->feedCache(), container->digestPeriod());
    } catch (const ApiException& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // `self` is tested first because reading `_generation` needs a living model. A superseded load
    // leaves `_loading` alone, since the newer load clears it.
    if (!self || generation != _generation) co_return;
    _loading = false;
    if (view) {
        _view = std::move(view);
        _error.reset();
    } else {
        // `_view` stays as it was, so a failed refresh shows the error beside the earlier digest.
        _error = std::move(failure);
    }
    emit changed();
}

QVariantMap DigestModel::content() const {
    if (!_view) return {};
    const Timestamp now = _container ? _container->now() : Timestamp{};
    QVariantMap content;
    content["generated"] = qtext(generatedLine(*_view, now).value_or(std::string()));
    content["empty"] = _view->digest.isEmpty();
    QVariantList sections;
    for (const auto& section : _view->digest.sections) {
        if (section.items.empty()) continue;
        QVariantList rows;
        for (const auto& item : section.items) {
            rows.append(QVariantMap{{"ulid", qtext(item.ulid)}, {"title", qtext(item.title)}, {"subtitle", qtext(digestRowSubtitle(item))}});
        }
        sections.append(QVariantMap{{"level", static_cast<int>(section.level)},
                                    {"levelLabel", qtext(label(section.level))},
                                    {"count", static_cast<int>(section.items.size())},
                                    {"rows", rows}});
    }
    content["sections"] = sections;
    QVariantList news;
    for (const auto& link : _view->digest.news) {
        std::string subtitle = link.source;
        // Without a publication time the subtitle is the source alone, with no trailing dot.
        if (link.publishedAt) subtitle += " \u00b7 " + relativeTime(*link.publishedAt, now);
        news.append(QVariantMap{{"title", qtext(link.title)}, {"url", qtext(link.url)}, {"subtitle", qtext(subtitle)},
                                {"openable", isOpenableLink(link.url)}});
    }
    content["news"] = news;
    return content;
}

// Returns a copy, which stays valid when a later load replaces `_view`.
std::optional<Item> DigestModel::itemOf(const std::string& ulid) const {
    if (!_view) return std::nullopt;
    for (const auto& section : _view->digest.sections) {
        for (const auto& item : section.items) {
            if (item.ulid == ulid) return item;
        }
    }
    return std::nullopt;
}

void DigestModel::openLink(const QString& url) {
    const std::string uri = url.toStdString();
    // The check is repeated here because QML can pass in any string, not just rows marked
    // `openable`.
    if (_container && isOpenableLink(uri)) _container->linkOpener()(uri);
}

}  // namespace radar
