#pragma once
// Radar's own token store when it runs alone: "zavrik.access_token",
// "zavrik.refresh_token" and "zavrik.user" in the platform's secure store.

#include <memory>

#include "platform/secure_store/session_entries.h"
#include "radar/core/token_store.h"

namespace radar {

class SecureTokenStore : public platform::secure_store::SecureSessionStore<TokenStore, StoredSession> {
public:
    // Without a store it uses the platform's standard one.
    explicit SecureTokenStore(std::shared_ptr<platform::secure_store::SecureStore> store = nullptr)
        : SecureSessionStore({"zavrik.access_token", "zavrik.refresh_token", "zavrik.user"}, std::move(store)) {}
};

}  // namespace radar
