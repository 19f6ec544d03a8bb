/*
 * Lets asynchronous runs go one after another by chaining gates. Taking a turn puts a fresh gate
 * at the tail and waits for the one that stood there, and destroying the returned Turn opens the
 * caller's own gate. Gates have no lock, so taking and ending turns belong on one thread.
 */
#include "budget/data/local/sync_turns.h"

#include <coroutine>
#include <functional>
#include <utility>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

namespace budget {

struct SyncTurns::Gate {
    bool open = false;
    std::vector<std::function<void()>> onOpen;

    void openNow() {
        if (open) return;
        open = true;
        // The list is moved out first, so a callback that reaches this gate again cannot disturb
        // the loop.
        auto calls = std::move(onOpen);
        onOpen.clear();
        for (auto& call : calls) call();
    }
    void whenOpen(std::function<void()> call) {
        if (open) {
            call();
        } else {
            onOpen.push_back(std::move(call));
        }
    }
};

SyncTurns::Turn::~Turn() {
    if (_gate) _gate->openNow();
}

namespace {

// Waits for a gate or a cancel, whichever comes first; the cancel may come from any thread,
// so the waiter is always resumed through the event loop.
struct GateOrCancel {
    std::shared_ptr<SyncTurns::Gate> gate;
    platform::http::CancelToken cancel;
    bool subscribed = false;
    std::uint64_t subscription = 0;

    bool await_ready() const { return gate->open || cancel.isCancelled(); }
    void await_suspend(std::coroutine_handle<> handle) {
        // Gate and cancel may both fire: the first queued call empties the shared handle, and the
        // second finds it empty instead of resuming twice.
        auto once = std::make_shared<std::coroutine_handle<>>(handle);
        auto wake = [once] {
            if (!QCoreApplication::instance()) return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [once] {
                    if (auto waiting = std::exchange(*once, {})) waiting.resume();
                },
                Qt::QueuedConnection);
        };
        subscription = cancel.subscribe(wake);
        subscribed = true;
        gate->whenOpen(wake);
    }
    void await_resume() const {
        if (subscribed) cancel.unsubscribe(subscription);
    }
};

}  // namespace

QCoro::Task<std::unique_ptr<SyncTurns::Turn>> SyncTurns::take(platform::http::CancelToken cancel) {
    // Nothing suspends between reading the old tail and setting the new one, so two callers cannot
    // wait for the same gate.
    auto previous = std::exchange(_last, std::make_shared<Gate>());
    auto mine = _last;
    if (previous && !previous->open) {
        GateOrCancel waiting{previous, cancel};
        co_await waiting;
    }
    if (cancel.isCancelled()) {
        // Those after this turn still wait for the ones before it.
        if (previous) {
            // With A running, B cancelled and C behind B, B's gate opens when A's does, so C still
            // starts after A.
            previous->whenOpen([mine] { mine->openNow(); });
        } else {
            mine->openNow();
        }
        co_return std::unique_ptr<Turn>();
    }
    co_return std::make_unique<Turn>(mine);
}

}  // namespace budget
