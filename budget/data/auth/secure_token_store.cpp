/*
 * Keeps the session as three entries of the platform's secure store: the two tokens as they are
 * and the user as JSON text. read gives a session only when all three entries are there and the
 * user parses; write and clear handle the entries one after another and let errors reach the
 * caller, while read turns them into "no session".
 */
#include "budget/data/auth/secure_token_store.h"
#include "platform/json/json_reader.h"

namespace budget {

using platform::http::Json;

SecureTokenStore::SecureTokenStore(std::shared_ptr<platform::secure_store::SecureStore> store)
    : _store(store ? std::move(store)
                   : std::make_shared<platform::secure_store::SecureStore>(
                         platform::secure_store::SecureStore::standard())) {}

QCoro::Task<std::optional<StoredSession>> SecureTokenStore::read() {
    // A copy of the pointer in the coroutine keeps the store alive across the awaits, even if this
    // object goes first.
    auto store = _store;
    try {
        auto access = co_await store->read(kAccessTokenKey);
        auto refresh = co_await store->read(kRefreshTokenKey);
        auto user = co_await store->read(kUserKey);
        if (!access || !refresh || !user) co_return std::nullopt;
        auto parsed = platform::json::readOrdered(*user);
        if (parsed.is_discarded() || !parsed.is_object()) co_return std::nullopt;
        co_return StoredSession{std::move(*access), std::move(*refresh), AuthUser::fromJson(parsed)};
    } catch (const std::exception&) {
        // A damaged store reads as signed out; the next sign-in rewrites it.
        co_return std::nullopt;
    }
}

QCoro::Task<> SecureTokenStore::write(StoredSession session) {
    auto store = _store;
    co_await store->write(kAccessTokenKey, session.accessToken);
    co_await store->write(kRefreshTokenKey, session.refreshToken);
    co_await store->write(kUserKey, session.user.toJson().dump());
}

QCoro::Task<> SecureTokenStore::clear() {
    auto store = _store;
    co_await store->deleteKey(kAccessTokenKey);
    co_await store->deleteKey(kRefreshTokenKey);
    co_await store->deleteKey(kUserKey);
}

}  // namespace budget
