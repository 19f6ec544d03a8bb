#pragma once
// The standalone notes app's token store, kept apart from the other apps' entries in
// the platform's secure store.

#include <memory>

#include "notes/data/auth/token_store.h"
#include "platform/secure_store/session_entries.h"

namespace notes {

class SecureTokenStore : public platform::secure_store::SecureSessionStore<TokenStore, StoredSession> {
public:
    // Without a store it uses the platform's standard one.
    explicit SecureTokenStore(std::shared_ptr<platform::secure_store::SecureStore> store = nullptr)
        : SecureSessionStore({"zavrik.notes.access_token", "zavrik.notes.refresh_token", "zavrik.notes.user"},
                             std::move(store)) {}
};

}  // namespace notes
