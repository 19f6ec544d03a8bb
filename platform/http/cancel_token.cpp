/*
 * Keeps the cancelled flag and the waiting callbacks in one state that copies share. Cancelling is
 * final and runs each waiting callback once. Nothing locks, so copies belong on one thread.
 */
#include "platform/http/cancel_token.h"

#include <map>

namespace platform::http {

struct CancelToken::State {
    bool cancelled = false;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::function<void()>> callbacks;
};

CancelToken::CancelToken() : _state(std::make_shared<State>()) {}

void CancelToken::cancel() {
    if (_state->cancelled) return;
    _state->cancelled = true;
    // A callback may unsubscribe others while we iterate; run from a moved-out copy.
    auto callbacks = std::move(_state->callbacks);
    // A moved-from map has no guaranteed contents; this makes it empty.
    _state->callbacks.clear();
    for (auto& [id, callback] : callbacks) callback();
}

bool CancelToken::isCancelled() const { return _state->cancelled; }

std::uint64_t CancelToken::subscribe(std::function<void()> callback) const {
    const auto id = _state->nextId++;
    // Too late to wait for cancel, so the callback runs before the id is returned.
    if (_state->cancelled) {
        callback();
        return id;
    }
    _state->callbacks.emplace(id, std::move(callback));
    return id;
}

void CancelToken::unsubscribe(std::uint64_t id) const { _state->callbacks.erase(id); }

}  // namespace platform::http
