/*
 * Wraps the Radar server's HTTP endpoints as coroutines that return the model types. A call builds
 * its query or body, awaits the request through guard, and then reads the reply with one of a few
 * helpers. How strict that reading is depends on the call: feeds, details, settings and previews
 * demand an object, while item actions, undo and the source list accept a reply without usable
 * content and return an empty or zero result. A mistyped strict model field surfaces as an
 * unreadable-reply ApiException, so callers do not see FormatError.
 */
#include "radar/data/radar_api.h"

#include <cmath>

#include "platform/http/segment.h"

namespace radar {

using platform::http::Body;
using platform::http::QueryParams;
using platform::http::Response;
using platform::http::segment;

namespace {

// A reply the call reads as an object; anything else fails the call.
Json objectBody(const Response& reply) {
    // Tests both for no JSON and for JSON of another kind, so an array or a bare number fails as
    // well.
    auto json = answerJson(reply);
    if (!json || !json->is_object()) throw ApiException::unreadable(reply.status);
    return std::move(*json);
}

// Model reads that fail on a mistyped strict field fail the call the same way.
template <typename Read>
auto readReply(const Response& reply, Read read) {
    try {
        return read(objectBody(reply));
    } catch (const FormatError&) {
        throw ApiException::unreadable(reply.status);
    }
}

// An action reply may carry the changed item or nothing useful. Without a text "ulid" the result
// is none, which is not an error; an item that is there but has a mistyped strict field does
// throw.
std::optional<Item> actionItem(const Response& reply) {
    const auto json = answerJson(reply);
    if (!json || !json->is_object()) return std::nullopt;
    const Json& data = json_read::member(*json, "data");
    // A "data" object takes precedence here even when the outer object has its own "ulid", unlike
    // in ItemDetail::fromJson.
    const Json& used = data.is_object() ? data : *json;
    if (!json_read::member(used, "ulid").is_string()) return std::nullopt;
    try {
        return Item::fromJson(used);
    } catch (const FormatError&) {
        throw ApiException::unreadable(reply.status);
    }
}

Body emptyObject() { return Body(Json::object()); }

}  // namespace

QCoro::Task<FeedPage> RadarApi::feed(FeedList list, FeedFilter filter, std::optional<std::string> cursor) {
    QueryParams query{{"list", key(list)}};
    // The filter is sent only when it narrows the list. The new items of the watching list are
    // asked for with list=watching and filter=new, and all of them with list=watching alone.
    if (filter != FeedFilter::all) query.emplace_back("filter", key(filter));
    if (cursor) query.emplace_back("cursor", *cursor);
    const auto reply = co_await guard(_client.http().get("/feed", std::move(query)));
    co_return readReply(reply, [](const Json& json) { return FeedPage::fromJson(json); });
}

QCoro::Task<ItemDetail> RadarApi::item(std::string ulid) {
    const auto reply = co_await guard(_client.http().get("/items/" + segment(ulid)));
    co_return readReply(reply, [](const Json& json) { return ItemDetail::fromJson(json); });
}

// Shared path for the calls that change one item. The strings are taken by value so that the
// coroutine owns them while it is suspended.
QCoro::Task<std::optional<Item>> RadarApi::_action(std::string ulid, std::string action, std::optional<Json> body) {
    // Actions without parameters still post an empty JSON object, not an empty request.
    Body payload = body ? Body(std::move(*body)) : emptyObject();
    const auto reply =
        co_await guard(_client.http().post("/items/" + segment(ulid) + "/" + action, std::move(payload)));
    co_return actionItem(reply);
}

QCoro::Task<std::optional<Item>> RadarApi::markSeen(std::string ulid) { return _action(std::move(ulid), "seen"); }

QCoro::Task<std::optional<Item>> RadarApi::acknowledge(std::string ulid) {
    return _action(std::move(ulid), "acknowledge");
}

QCoro::Task<std::optional<Item>> RadarApi::reopen(std::string ulid) { return _action(std::move(ulid), "reopen"); }

QCoro::Task<std::optional<Item>> RadarApi::snooze(std::string ulid, std::int64_t hours) {
    Json body = Json::object();
    body["hours"] = hours;
    return _action(std::move(ulid), "snooze", std::move(body));
}

QCoro::Task<MarkAllPreview> RadarApi::markAllPreview() {
    const auto reply = co_await guard(_client.http().get("/feed/mark-all-seen"));
    co_return readReply(reply, [](const Json& json) { return MarkAllPreview::fromJson(json); });
}

QCoro::Task<MarkAllResult> RadarApi::markAllSeen() {
    const auto reply = co_await guard(_client.http().post("/feed/mark-all-seen", emptyObject()));
    co_return readReply(reply, [](const Json& json) { return MarkAllResult::fromJson(json); });
}

QCoro::Task<std::int64_t> RadarApi::undoMarkAll(std::string batch) {
    Json payload = Json::object();
    payload["batch"] = batch;
    Body body = std::move(payload);
    const auto reply = co_await guard(_client.http().post("/feed/mark-all-seen/undo", std::move(body)));
    const auto json = answerJson(reply);
    // The conditional yields a value, not a reference, and binding it to a const reference keeps
    // it alive until the coroutine ends.
    const Json& restored = json ? json_read::member(*json, "restored") : Json();
    // A reply without a numeric "restored" counts as 0 restored items and does not fail the call.
    if (!restored.is_number()) co_return 0;
    co_return json_read::wholeNumber(restored).value_or(0);
}

// Returns the object without converting it to Digest, which is also the form that
// FeedCache::writeDigest stores.
QCoro::Task<Json> RadarApi::digestJson(std::string period) {
    QueryParams query{{"period", period}};
    const auto reply = co_await guard(_client.http().get("/digest", std::move(query)));
    co_return objectBody(reply);
}

QCoro::Task<std::vector<SourceHealth>> RadarApi::sources() {
    const auto reply = co_await guard(_client.http().get("/sources"));
    std::vector<SourceHealth> out;
    const auto json = answerJson(reply);
    if (!json) co_return out;
    const Json& body = *json;
    // The list may be the whole reply or sit under "data"; both forms are read the same way.
    const Json& list = body.is_array() ? body : json_read::member(body, "data");
    for (const auto& element : json_read::objectList(list)) out.push_back(SourceHealth::fromJson(element));
    co_return out;
}

QCoro::Task<RadarSettings> RadarApi::settings() {
    const auto reply = co_await guard(_client.http().get("/settings"));
    co_return readReply(reply, [](const Json& json) { return RadarSettings::fromJson(json); });
}

QCoro::Task<RadarSettings> RadarApi::saveSettings(RadarSettings settings) {
    Body body = settings.toJson();
    const auto reply = co_await guard(_client.http().put("/settings", std::move(body)));
    const auto json = answerJson(reply);
    // When the reply holds no object, the settings just sent are returned as the saved ones. An
    // object is read instead, so values changed by the server reach the caller.
    if (!json || !json->is_object()) co_return settings;
    co_return readReply(reply, [](const Json& json) { return RadarSettings::fromJson(json); });
}

QCoro::Task<> RadarApi::registerDevice(std::string token) {
    Json payload = Json::object();
    payload["fcm_token"] = token;
    payload["platform"] = "android";
    Body body = std::move(payload);
    co_await guard(_client.http().post("/devices", std::move(body)));
}

QCoro::Task<> RadarApi::unregisterDevice(std::string token) {
    // The token is part of the path here, whereas registering sends it in the body.
    co_await guard(_client.http().del("/devices/" + segment(token)));
}

}  // namespace radar
