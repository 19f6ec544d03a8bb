#include "testkit/lifetime_sweep.h"

#include <exception>
#include <sstream>

#include <gtest/gtest.h>

#include "testkit/run_task.h"

namespace testkit {

struct WaitGate::State {
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool armed = false;
    int holdAt = 0;
    int count = 0;
    bool isHeld = false;
    bool released = false;
    bool ownerEnded = false;
    int lastChange = 0;
    std::string heldWhat;
    std::vector<std::string> after;

    void arrive(const std::string& what, bool changes, bool queued) {
        std::unique_lock lock(mutex);
        if (!armed) return;
        const int index = ++count;
        if (changes) lastChange = index;
        // Reads may still be queued behind the held wait (a live query's refresh), and so
        // may a database job queued before the owner ended; only a change that starts
        // later tells of an action that went on.
        if (holdAt > 0 && index > holdAt && changes && (!queued || ownerEnded)) after.push_back(what);
        if (index != holdAt) return;
        heldWhat = what;
        isHeld = true;
        wake.notify_all();
        wake.wait(lock, [&] { return released; });
    }
};

WaitGate::WaitGate() : _state(std::make_shared<State>()) {}

WaitGate::~WaitGate() { release(); }

std::function<void(bool)> WaitGate::databaseHook(std::string name) {
    return [state = _state, name](bool writes) {
        state->arrive(name + (writes ? " write" : " read"), writes, true);
    };
}

std::function<void(const RecordedRequest&)> WaitGate::serverHook() {
    return [state = _state](const RecordedRequest& request) {
        state->arrive(request.method + " " + request.path, request.method != "GET", false);
    };
}

void WaitGate::arm(int holdAt) {
    std::lock_guard lock(_state->mutex);
    _state->armed = true;
    _state->holdAt = holdAt;
    _state->count = 0;
}

bool WaitGate::waitHeld(std::chrono::milliseconds bound) {
    return waitUntil(
        [state = _state] {
            std::lock_guard lock(state->mutex);
            return state->isHeld;
        },
        bound);
}

void WaitGate::release() {
    {
        std::lock_guard lock(_state->mutex);
        _state->released = true;
    }
    _state->wake.notify_all();
}

std::function<void()> WaitGate::endMark() {
    return [state = _state] {
        std::lock_guard lock(state->mutex);
        state->ownerEnded = true;
    };
}

int WaitGate::lastChange() const {
    std::lock_guard lock(_state->mutex);
    return _state->lastChange;
}

int WaitGate::started() const {
    std::lock_guard lock(_state->mutex);
    return _state->count;
}

std::vector<std::string> WaitGate::after() const {
    std::lock_guard lock(_state->mutex);
    return _state->after;
}

std::string WaitGate::held() const {
    std::lock_guard lock(_state->mutex);
    return _state->heldWhat;
}

namespace {

QCoro::Task<> driveInto(QCoro::Task<> action, std::shared_ptr<bool> done) {
    try {
        co_await std::move(action);
    } catch (...) {
        // A cancelled action may end with an error; that it ends is what counts.
    }
    *done = true;
}

std::string joined(const std::vector<std::string>& lines) {
    std::ostringstream out;
    for (const auto& line : lines) out << "\n  " << line;
    return out.str();
}

}  // namespace

void sweepAction(const std::string& name, const std::function<std::unique_ptr<SweepSubject>()>& make,
                 std::chrono::milliseconds bound) {
    int waits = 0;
    int lastChange = 0;
    {
        WaitGate gate;
        auto subject = make();
        subject->watch(gate);
        gate.arm(0);
        try {
            runTask(subject->start(), bound);
        } catch (const std::exception& error) {
            ADD_FAILURE() << name << ": the action failed when nothing ended it: " << error.what();
        }
        waits = gate.started();
        lastChange = gate.lastChange();
        subject->unwatch();
    }
    EXPECT_GE(waits, 1) << name << ": the action waited on nothing the gate watches";

    for (int k = 1; k <= waits; ++k) {
        WaitGate gate;
        auto subject = make();
        subject->watch(gate);
        gate.arm(k);
        auto done = std::make_shared<bool>(false);
        QCoro::Task<> running = driveInto(subject->start(), done);
        const std::string prefix = name + ", wait " + std::to_string(k) + " of " + std::to_string(waits);
        waitUntil([&] { return *done || !gate.held().empty(); }, bound);
        if (gate.held().empty()) {
            // A read after the action's last change is a live query's refresh that change
            // woke, not a wait of the action; any other wait never tried proves nothing:
            // the action must wait the same way every run.
            const bool refresh = *done && lastChange > 0 && k > lastChange;
            if (!refresh) {
                ADD_FAILURE() << prefix << ": "
                              << (*done ? "the action ended before this wait"
                                        : "the action neither ended nor reached this wait");
            }
            subject->unwatch();
            continue;
        }
        const std::string where = prefix + " (" + gate.held() + ")";
        subject->queueMark(gate.endMark());
        const int own = subject->end();
        gate.release();
        EXPECT_TRUE(waitUntil([&] { return *done; }, bound)) << where << ": the action never ended";
        // The owner's own changes (a wipe) run behind the held wait; whatever the action
        // started after it runs by then too.
        EXPECT_TRUE(waitUntil([&] { return static_cast<int>(gate.after().size()) >= own; }, bound))
            << where << ": ending the owner did not get to its own changes";
        drainEvents();
        const auto after = gate.after();
        EXPECT_EQ(static_cast<int>(after.size()), own)
            << where << ": after its owner ended, the action went on with:" << joined(after);
        subject->unwatch();
    }
}

}  // namespace testkit
