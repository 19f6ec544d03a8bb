/*
 * Turns sign-in, registration and profile calls into HTTP requests, checks the JSON answers and
 * keeps the results in the token store. Login and registration share one path that demands both
 * tokens and a readable user before it writes anything. A profile change is merged into the stored
 * user and its discoverability noted in the preferences, from where a later restore applies it.
 * Each coroutine copies the members it needs into locals before its first suspension and does not
 * touch the object afterwards.
 */
#include "notes/data/auth/auth_repository.h"

#include <stdexcept>

#include "notes/core/text.h"
#include "notes/data/remote/api_client.h"
#include "platform/prefs/prefs.h"

namespace notes {

using platform::http::HttpError;

namespace {

// The document the client read; none when its reader refused the body, which is then no
// answer to read.
Json answerOf(const platform::http::Response& response) { return response.json ? *response.json : Json(); }

// A missing key, a null and a number all throw; no default ever takes the place of a token.
std::string tokenText(const Json& answer, const char* key) {
    const auto it = answer.find(key);
    if (it == answer.end() || !it->is_string()) throw AuthUserFormatError(std::string("the answer has no ") + key);
    return it->get<std::string>();
}

// Both tokens and the user are parsed before the write, so an answer that fails a check leaves the
// store as it was.
QCoro::Task<StoredSession> storeGrant(std::shared_ptr<TokenStore> tokens, Json answer) {
    if (!answer.is_object()) throw AuthUserFormatError("the answer is not an object");
    const auto user = answer.find("user");
    if (user == answer.end() || !user->is_object()) throw AuthUserFormatError("the answer has no user");
    StoredSession session{tokenText(answer, "access_token"), tokenText(answer, "refresh_token"),
                          AuthUser::fromJson(*user)};
    co_await tokens->write(session);
    co_return session;
}

// The stored discoverability: [user ulid, "true" | "false"].
std::optional<bool> storedDiscoverable(platform::prefs::Prefs* prefs, const std::string& key, const std::string& ulid) {
    if (!prefs) return std::nullopt;
    const auto entry = prefs->getStringList(key);
    // The entry counts for one user only. For the user "A", ["A", "false"] gives false, while
    // ["B", "false"], left by another account, gives none.
    if (!entry || entry->size() != 2 || (*entry)[0] != ulid) return std::nullopt;
    return (*entry)[1] == "true";
}

}  // namespace

AuthRepository::AuthRepository(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<TokenStore> tokenStore,
                               platform::prefs::Prefs* preferences, std::string prefsPrefix)
    : _apiClient(std::move(apiClient)),
      _tokenStore(std::move(tokenStore)),
      _preferences(preferences),
      _prefsPrefix(std::move(prefsPrefix)) {}

QCoro::Task<StoredSession> AuthRepository::login(std::string login, std::string password) {
    auto client = _apiClient;
    auto tokens = _tokenStore;
    Json body = Json::object();
    // The login is trimmed, but the password goes exactly as given, since spaces may belong to it.
    body["login"] = std::string(trimmedView(login));
    body["password"] = password;
    const auto response = co_await guard(client->http().post("/auth/login", std::move(body)));
    co_return co_await storeGrant(tokens, answerOf(response));
}

QCoro::Task<StoredSession> AuthRepository::registerAccount(std::string email, std::string name, std::string password,
                                                           std::string username) {
    auto client = _apiClient;
    auto tokens = _tokenStore;
    Json body = Json::object();
    body["name"] = std::string(trimmedView(name));
    body["username"] = std::string(trimmedView(username));
    body["email"] = std::string(trimmedView(email));
    body["password"] = password;
    const auto response = co_await guard(client->http().post("/auth/register", std::move(body)));
    const Json answer = answerOf(response);
    // A null access_token counts as missing, which leads to the 201 exception below: {"message":
    // "Check your mail"} throws with that text, and an answer without a text message throws with
    // the constant.
    const auto access = answer.is_object() ? answer.find("access_token") : answer.end();
    if (answer.is_object() && access != answer.end() && !access->is_null()) co_return co_await storeGrant(tokens, answer);
    const auto message = answer.is_object() ? answer.find("message") : answer.end();
    throw ApiException(201,
                       answer.is_object() && message != answer.end() && message->is_string()
                           ? message->get<std::string>()
                           : std::string(kAccountCreatedMessage));
}

QCoro::Task<std::optional<StoredSession>> AuthRepository::restore() {
    auto tokens = _tokenStore;
    auto* prefs = _preferences;
    const std::string key = _prefsPrefix + kDiscoverableKey;
    auto session = co_await tokens->read();
    if (session) {
        // The preference wins over the flag from the token store, but only in the returned
        // session; the store is not rewritten.
        if (const auto flag = storedDiscoverable(prefs, key, session->user.ulid)) session->user.isDiscoverable = *flag;
    }
    co_return session;
}

QCoro::Task<> AuthRepository::logout() {
    auto client = _apiClient;
    auto tokens = _tokenStore;
    const auto session = co_await tokens->read();
    // Without a stored session there is no refresh token to send, so the request is skipped and
    // only the clear below runs.
    if (session) {
        Json body = Json::object();
        body["refresh_token"] = session->refreshToken;
        try {
            co_await client->http().post("/auth/logout", std::move(body));
        } catch (const std::exception&) {
            // Best effort: the local sign-out goes on whatever the server said.
        }
    }
    co_await tokens->clear();
}

QCoro::Task<AuthUser> AuthRepository::updateProfile(bool isDiscoverable) {
    auto client = _apiClient;
    auto tokens = _tokenStore;
    auto* prefs = _preferences;
    const std::string key = _prefsPrefix + kDiscoverableKey;
    Json body = Json::object();
    body["is_discoverable"] = isDiscoverable;
    const auto response = co_await guard(client->http().put("/auth/me", std::move(body)));
    const Json answer = answerOf(response);
    const auto data = answer.is_object() ? answer.find("data") : answer.end();
    if (!answer.is_object() || data == answer.end() || !data->is_object())
        throw AuthUserFormatError("the answer has no user");

    // The server's fields over the stored user's, over the defaults.
    const auto ulid = data->find("ulid");
    // Checked before the merge, because afterwards the stored user's ulid would fill the gap and
    // hide that the answer named nobody.
    if (ulid == data->end() || !ulid->is_string()) throw AuthUserFormatError("the user has no ulid");
    // Read after the request, not before, so that tokens replaced in the store meanwhile are the
    // ones written back.
    const auto stored = co_await tokens->read();
    // Nulls in the answer are skipped. A stored name "Ann" with an answer of name null and
    // is_discoverable false gives "Ann" and false.
    Json merged = stored ? stored->user.toJson() : Json::object();
    for (const auto& [k, v] : data->items())
        if (!v.is_null()) merged[k] = v;
    AuthUser user = AuthUser::fromJson(merged);
    // With no stored session there are no tokens to pair the user with, so nothing is written; the
    // preference and the result still follow.
    if (stored) co_await tokens->write(stored->copyWith(std::nullopt, std::nullopt, user));
    if (prefs) prefs->setStringList(key, {user.ulid, user.isDiscoverable ? "true" : "false"});
    co_return user;
}

}  // namespace notes
