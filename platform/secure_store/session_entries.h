#pragma once
// An app's signed-in session kept as three entries of the secure store: the access
// token, the refresh token and the user's JSON text, under key names the app chooses.

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "platform/secure_store/secure_store.h"

namespace platform::secure_store {

struct SessionKeys {
    std::string accessToken;
    std::string refreshToken;
    std::string user;
};

struct SessionEntries {
    std::string accessToken;
    std::string refreshToken;
    nlohmann::ordered_json user;  // always an object
};

class SessionEntryStore {
public:
    // Without a store it uses the platform's standard one.
    explicit SessionEntryStore(SessionKeys keys, std::shared_ptr<SecureStore> store = nullptr);

    // None when any entry is missing, the user text is not a JSON object or the store
    // fails; nothing is repaired.
    QCoro::Task<std::optional<SessionEntries>> read() const;
    // The three entries in key order, each awaited.
    QCoro::Task<> write(std::string accessToken, std::string refreshToken, std::string userJson) const;
    // Deletes the three entries in key order and leaves every other key alone.
    QCoro::Task<> clear() const;

private:
    SessionKeys _keys;
    std::shared_ptr<SecureStore> _store;
};

// An app's token store interface (`Interface`, with read/write/clear of `Session`) kept
// in the secure store. `Session` is {accessToken, refreshToken, user}, and its user type
// has fromJson (which may throw) and toJson.
template <typename Interface, typename Session>
class SecureSessionStore : public Interface {
public:
    SecureSessionStore(SessionKeys keys, std::shared_ptr<SecureStore> store)
        : _entries(std::move(keys), std::move(store)) {}

    // None when anything is missing or cannot be read: a damaged store reads as signed
    // out, and the next sign-in rewrites it.
    QCoro::Task<std::optional<Session>> read() override {
        const SessionEntryStore entries = _entries;
        std::optional<SessionEntries> saved = co_await entries.read();
        if (!saved) co_return std::nullopt;
        try {
            co_return Session{std::move(saved->accessToken), std::move(saved->refreshToken),
                              decltype(Session::user)::fromJson(saved->user)};
        } catch (const std::exception&) {
            co_return std::nullopt;
        }
    }

    QCoro::Task<> write(Session session) override {
        const SessionEntryStore entries = _entries;
        co_await entries.write(std::move(session.accessToken), std::move(session.refreshToken),
                               session.user.toJson().dump());
    }

    QCoro::Task<> clear() override {
        const SessionEntryStore entries = _entries;
        co_await entries.clear();
    }

private:
    SessionEntryStore _entries;
};

}  // namespace platform::secure_store
