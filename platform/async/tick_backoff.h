#pragma once
// Spaces out the automatic runs of a periodic timer after failed runs: after n failures in
// a row only every 2^n-th tick runs (at most every 32nd), so a server that keeps failing,
// or an answer too large to read, is not fetched again at every tick. A run that ends well
// brings the timer back to every tick. Runs the user asks for are not held back.

#include <algorithm>

namespace platform::async {

class TickBackoff {
public:
    static constexpr int kMaxDoublings = 5;

    void failed() {
        _failures = std::min(_failures + 1, kMaxDoublings);
        _skip = (1 << _failures) - 1;
    }
    void succeeded() {
        _failures = 0;
        _skip = 0;
    }
    // At each tick: whether this tick runs.
    bool tick() {
        if (_skip == 0) return true;
        --_skip;
        return false;
    }
    int failures() const { return _failures; }

private:
    int _failures = 0;
    int _skip = 0;
};

}  // namespace platform::async
