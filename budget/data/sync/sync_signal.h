#pragma once
// What a sync service's running calls share with the service: the cancel token put on
// every request, and whether the service was cancelled or destroyed. A sync checks it
// after every wait and before every write.

#include <memory>
#include <stdexcept>

#include "platform/http/cancel_token.h"
#include "platform/http/request.h"

namespace budget {

// The sync was cancelled (logout, sign-out) or its service went away.
class SyncCancelled : public std::runtime_error {
public:
    SyncCancelled() : std::runtime_error("sync cancelled") {}
};

struct SyncSignal {
    platform::http::CancelToken token;

    bool cancelled() const { return token.isCancelled(); }
    void check() const {
        if (cancelled()) throw SyncCancelled();
    }
    void attach(platform::http::Request& request) const { request.cancelToken = token; }
};

}  // namespace budget
