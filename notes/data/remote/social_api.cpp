/*
 * Each action builds its path and, where needed, a JSON body, then hands both to post or del,
 * which sends the request through the shared ApiClient and awaits it under guard. Those actions
 * are plain functions that return the helper's task; the helpers take their arguments by value, so
 * nothing in flight refers back to the SocialApi object. Only trashedNotes reads an answer: it
 * filters and sorts the rows itself.
 */
#include "notes/data/remote/social_api.h"

#include <algorithm>
#include <stdexcept>

#include "notes/core/text.h"
#include "notes/data/remote/api_client.h"
#include "platform/http/segment.h"

namespace notes {

using platform::http::Body;
using platform::http::Json;
using platform::http::segment;

namespace {

// Every identifier is one encoded segment: a crafted id cannot aim the request elsewhere.
std::string id(const std::string& text) { return segment(text); }

// The by-value parameters live in the coroutine frame, so the client, path and body last until the
// request ends even if the caller's copies are gone. The response is dropped; only failure reaches
// the caller.
QCoro::Task<> post(std::shared_ptr<ApiClient> client, std::string path, Body body = {}) {
    co_await guard(client->http().post(std::move(path), std::move(body)));
}

QCoro::Task<> del(std::shared_ptr<ApiClient> client, std::string path) {
    co_await guard(client->http().del(std::move(path)));
}

// Notes and task lists share this body. The user's ulid travels as JSON here, so it is not passed
// through id() as it is in the unshare paths.
Json shareBody(const std::string& userUlid, const std::string& permission) {
    Json body = Json::object();
    body["user_ulid"] = userUlid;
    body["permission"] = permission;
    return body;
}

}  // namespace

SocialApi::SocialApi(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}

QCoro::Task<> SocialApi::sendFriendRequest(std::string usernameOrEmail) {
    Json body = Json::object();
    // The view points into the parameter, which ends when this function returns, so the body gets
    // an owned copy of the trimmed text.
    body["username_or_email"] = std::string(trimmedView(usernameOrEmail));
    return post(_client, "/friends/requests", std::move(body));
}

// A number prints only as digits and perhaps a minus sign, so it needs no id(): 42 gives
// "/friends/requests/42/accept".
QCoro::Task<> SocialApi::acceptFriendRequest(std::int64_t requestId) {
    return post(_client, "/friends/requests/" + std::to_string(requestId) + "/accept");
}

QCoro::Task<> SocialApi::declineFriendRequest(std::int64_t requestId) {
    return post(_client, "/friends/requests/" + std::to_string(requestId) + "/decline");
}

QCoro::Task<> SocialApi::unfriend(std::string userUlid) { return del(_client, "/friends/" + id(userUlid)); }

QCoro::Task<> SocialApi::shareNote(std::string noteUlid, std::string userUlid, std::string permission) {
    return post(_client, "/notes/" + id(noteUlid) + "/shares", shareBody(userUlid, permission));
}

QCoro::Task<> SocialApi::unshareNote(std::string noteUlid, std::string userUlid) {
    // The two ids are encoded separately, so the slashes between them remain path separators.
    return del(_client, "/notes/" + id(noteUlid) + "/shares/" + id(userUlid));
}

QCoro::Task<> SocialApi::shareTaskList(std::string listUlid, std::string userUlid, std::string permission) {
    return post(_client, "/task-lists/" + id(listUlid) + "/shares", shareBody(userUlid, permission));
}

QCoro::Task<> SocialApi::unshareTaskList(std::string listUlid, std::string userUlid) {
    return del(_client, "/task-lists/" + id(listUlid) + "/shares/" + id(userUlid));
}

QCoro::Task<> SocialApi::restoreNote(std::string noteUlid) {
    return post(_client, "/notes/" + id(noteUlid) + "/restore");
}

QCoro::Task<std::vector<Json>> SocialApi::trashedNotes() {
    // The local copy keeps the client alive across the await, and nothing after it touches a
    // member.
    auto client = _client;
    platform::http::QueryParams query;
    query.emplace_back("include_deleted", "1");
    const auto response = co_await guard(client->http().get("/notes", std::move(query)));
    std::vector<Json> out;
    // A body that is missing or of another shape gives an empty list, not an error.
    if (!response.json || !response.json->is_object()) co_return out;
    const auto data = response.json->find("data");
    if (data == response.json->end() || !data->is_array()) co_return out;
    for (const auto& entry : *data) {
        if (!entry.is_object()) throw std::invalid_argument("a trash entry is not an object");
        const auto deleted = entry.find("deleted_at");
        // The answer can hold live notes too; an absent or null deleted_at marks one, and it is
        // skipped.
        if (deleted == entry.end() || deleted->is_null()) continue;
        const auto permission = entry.find("permission");
        if (permission == entry.end() || *permission != "owner") continue;
        out.push_back(entry);
    }
    // Newest deletion first; the server's UTC texts order as text.
    const auto text = [](const Json& e) { return e["deleted_at"].is_string() ? e["deleted_at"].get<std::string>() : e["deleted_at"].dump(); };
    // Notes with equal deletion texts keep the server's order. A deleted_at that is not text
    // compares by its JSON form, so the number 5 sorts as "5".
    std::stable_sort(out.begin(), out.end(), [&](const Json& a, const Json& b) { return text(a) > text(b); });
    co_return out;
}

}  // namespace notes
