/*
 * Moves a session between the radar server and the token store. login() stores a session only
 * after the whole answer has been checked, and logout() clears the store even when the server call
 * fails. Each coroutine copies the store's shared pointer first, so the store stays alive while it
 * is suspended.
 */
#include "radar/core/auth_repository.h"

#include <QtCore/QDebug>

namespace radar {

using platform::http::Body;

namespace {

std::string trimmed(const std::string& text) {
    // Space and the codes from tab to carriage return. The unsigned parameter keeps bytes above
    // 127 from turning negative.
    const auto blank = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    // A text of blanks alone gives "", since begin has reached end.
    return text.substr(begin, end - begin);
}

}  // namespace

AuthRepository::AuthRepository(ApiClient& client, std::shared_ptr<TokenStore> tokens)
    : _client(client), _tokens(std::move(tokens)) {}

QCoro::Task<StoredSession> AuthRepository::login(std::string login, std::string password) {
    auto tokens = _tokens;
    Json payload = Json::object();
    payload["login"] = trimmed(login);
    payload["password"] = password;
    Body body = std::move(payload);
    const auto reply = co_await guard(_client.http().post("/auth/login", std::move(body)));

    const auto json = answerJson(reply);
    const Json& access = json ? json_read::member(*json, "access_token") : Json();
    const Json& refresh = json ? json_read::member(*json, "refresh_token") : Json();
    const Json& user = json ? json_read::member(*json, "user") : Json();
    // Unlike a refresh, a sign-in has no stored values to fall back on, so both tokens and the
    // user must be there.
    if (!access.is_string() || !refresh.is_string() || !user.is_object()) throw ApiException::unreadable(reply.status);
    StoredSession session;
    try {
        session = StoredSession{access.get<std::string>(), refresh.get<std::string>(), AuthUser::fromJson(user)};
    } catch (const FormatError&) {
        // A user of the wrong shape, such as one without "ulid", becomes the same ApiException as
        // a missing token.
        throw ApiException::unreadable(reply.status);
    }
    co_await tokens->write(session);
    co_return session;
}

QCoro::Task<> AuthRepository::logout() {
    auto tokens = _tokens;
    // Taken before the first suspension, so the steps after it use only locals and no member of
    // the repository.
    auto http = _client.httpClient();
    const auto session = co_await tokens->read();
    if (session) {
        Json payload = Json::object();
        payload["refresh_token"] = session->refreshToken;
        Body body = std::move(payload);
        try {
            co_await http->post("/auth/logout", std::move(body));
        } catch (const std::exception& error) {
            // Signing out goes on locally whatever the server says.
            qInfo("radar: server logout failed: %s", error.what());
        }
    }
    co_await tokens->clear();
}

QCoro::Task<std::optional<StoredSession>> AuthRepository::restore() {
    auto tokens = _tokens;
    // Gives what is stored without asking the server, so the access token may have expired.
    co_return co_await tokens->read();
}

}  // namespace radar
