#pragma once
// The standalone notes app's token store: three entries in the platform's secure store.

#include <memory>

#include "notes/data/auth/token_store.h"
#include "platform/secure_store/secure_store.h"

namespace notes {

class SecureTokenStore : public TokenStore {
public:
    static constexpr const char* kAccessTokenKey = "zavrik.notes.access_token";
    static constexpr const char* kRefreshTokenKey = "zavrik.notes.refresh_token";
    static constexpr const char* kUserKey = "zavrik.notes.user";

    // Without a store it uses the platform's standard one.
    explicit SecureTokenStore(std::shared_ptr<platform::secure_store::SecureStore> store = nullptr);

    // None when any entry is missing or anything on the way fails; nothing is repaired.
    QCoro::Task<std::optional<StoredSession>> read() override;
    QCoro::Task<> write(StoredSession session) override;
    QCoro::Task<> clear() override;

private:
    std::shared_ptr<platform::secure_store::SecureStore> _store;
};

}  // namespace notes
