#pragma once
// Lets a caller abort requests in flight. Copies share one state, so a request's
// replay is cancelled together with the request it came from.

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::http {

class CancelToken {
public:
    CancelToken();

    void cancel();
    bool isCancelled() const;

    // Runs `callback` once on cancel; returns an id for unsubscribe. Used by transports.
    std::uint64_t subscribe(std::function<void()> callback) const;
    void unsubscribe(std::uint64_t id) const;

private:
    struct State;
    std::shared_ptr<State> _state;
};

}  // namespace platform::http
