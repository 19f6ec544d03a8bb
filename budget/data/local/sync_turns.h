#pragma once
// One budget sync at a time on a database: the workspace's runs and the pane's share it,
// and two at once would send every change twice and race over the receipt files.

#include <memory>

#include <qcoro/qcorotask.h>

#include "platform/http/cancel_token.h"

namespace budget {

class SyncTurns {
public:
    struct Gate;

    // Held for a run; the next turn begins when it goes.
    class Turn {
    public:
        explicit Turn(std::shared_ptr<Gate> gate) : _gate(std::move(gate)) {}
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        std::shared_ptr<Gate> _gate;
    };

    SyncTurns() = default;
    SyncTurns(const SyncTurns&) = delete;
    SyncTurns& operator=(const SyncTurns&) = delete;

    // Completes when every turn taken before has ended; with none as soon as `cancel` is
    // cancelled (the turns taken after this one then wait only for those before it).
    // Resumes from the event loop, never inside another run's ending.
    QCoro::Task<std::unique_ptr<Turn>> take(platform::http::CancelToken cancel);

private:
    std::shared_ptr<Gate> _last;
};

}  // namespace budget
