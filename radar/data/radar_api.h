#pragma once
// The radar server's endpoints. Paths are relative to the client's "/api/v1" base and
// every identifier is percent-encoded as one path segment. Failures are ApiException.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "radar/core/api_client.h"
#include "radar/data/models.h"

namespace radar {

class RadarApi {
public:
    // `client` must outlive the api object.
    explicit RadarApi(ApiClient& client) : _client(client) {}

    ApiClient& client() const { return _client; }

    QCoro::Task<FeedPage> feed(FeedList list, FeedFilter filter = FeedFilter::all,
                               std::optional<std::string> cursor = std::nullopt);
    QCoro::Task<ItemDetail> item(std::string ulid);

    // Item actions: the item the server sent back, or none when it sent no item.
    QCoro::Task<std::optional<Item>> markSeen(std::string ulid);
    QCoro::Task<std::optional<Item>> acknowledge(std::string ulid);
    QCoro::Task<std::optional<Item>> reopen(std::string ulid);
    QCoro::Task<std::optional<Item>> snooze(std::string ulid, std::int64_t hours);

    QCoro::Task<MarkAllPreview> markAllPreview();
    QCoro::Task<MarkAllResult> markAllSeen();
    // How many items the server restored.
    QCoro::Task<std::int64_t> undoMarkAll(std::string batch);

    // The reply object as sent; its caller reads it as a Digest (and may cache it).
    QCoro::Task<Json> digestJson(std::string period);
    QCoro::Task<std::vector<SourceHealth>> sources();
    QCoro::Task<RadarSettings> settings();
    QCoro::Task<RadarSettings> saveSettings(RadarSettings settings);

    QCoro::Task<> registerDevice(std::string token);
    QCoro::Task<> unregisterDevice(std::string token);

private:
    QCoro::Task<std::optional<Item>> _action(std::string ulid, std::string action,
                                             std::optional<Json> body = std::nullopt);

    ApiClient& _client;
};

}  // namespace radar
