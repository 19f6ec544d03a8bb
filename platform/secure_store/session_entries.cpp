/*
 * Stores and fetches a session as three separate entries, going through the store one awaited call
 * at a time. Reading gives either a full session or nothing, with errors turned into nothing as
 * well; errors while writing or clearing go on to the caller.
 */
#include "platform/secure_store/session_entries.h"

#include "platform/json/json_reader.h"

namespace platform::secure_store {

SessionEntryStore::SessionEntryStore(SessionKeys keys, std::shared_ptr<SecureStore> store)
    : _keys(std::move(keys)),
      _store(store ? std::move(store) : std::make_shared<SecureStore>(SecureStore::standard())) {}

QCoro::Task<std::optional<SessionEntries>> SessionEntryStore::read() const {
    // Copies first: the caller's store object need not outlive the first wait.
    const SessionKeys keys = _keys;
    const auto store = _store;
    try {
        auto access = co_await store->read(keys.accessToken);
        auto refresh = co_await store->read(keys.refreshToken);
        auto user = co_await store->read(keys.user);
        // An empty string still counts as present; only a missing entry ends the read here.
        if (!access || !refresh || !user) co_return std::nullopt;
        auto parsed = json::readOrdered(*user);
        if (parsed.is_discarded() || !parsed.is_object()) co_return std::nullopt;
        co_return SessionEntries{std::move(*access), std::move(*refresh), std::move(parsed)};
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<> SessionEntryStore::write(std::string accessToken, std::string refreshToken,
                                       std::string userJson) const {
    // As in read, the copies keep the keys and the store alive across the waits without this
    // object.
    const SessionKeys keys = _keys;
    const auto store = _store;
    co_await store->write(keys.accessToken, std::move(accessToken));
    co_await store->write(keys.refreshToken, std::move(refreshToken));
    co_await store->write(keys.user, std::move(userJson));
}

QCoro::Task<> SessionEntryStore::clear() const {
    const SessionKeys keys = _keys;
    const auto store = _store;
    // Deleting a key that is not there does nothing, so a second clear changes nothing.
    co_await store->deleteKey(keys.accessToken);
    co_await store->deleteKey(keys.refreshToken);
    co_await store->deleteKey(keys.user);
}

}  // namespace platform::secure_store
