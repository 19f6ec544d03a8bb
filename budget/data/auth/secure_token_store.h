#pragma once
// The standalone app's token store: "zavrik.access_token", "zavrik.refresh_token" and
// "zavrik.user" in the platform's secure store.

#include <memory>

#include "budget/data/auth/token_store.h"
#include "platform/secure_store/session_entries.h"

namespace budget {

class SecureTokenStore : public platform::secure_store::SecureSessionStore<TokenStore, StoredSession> {
public:
    // Without a store it uses the platform's standard one.
    explicit SecureTokenStore(std::shared_ptr<platform::secure_store::SecureStore> store = nullptr)
        : SecureSessionStore({"zavrik.access_token", "zavrik.refresh_token", "zavrik.user"}, std::move(store)) {}
};

}  // namespace budget
