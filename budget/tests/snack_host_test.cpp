/*
 * Drives one snack host through four messages with a hand-fired timer, checking that a new message
 * replaces the current one and that each close callback receives the reason its message went away.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "budget/qml/snack_host.h"

namespace {

using budget::SnackClose;
using budget::SnackHost;

// Fires only when the test says so, and remembers the asked duration.
class ManualTimer : public budget::SnackTimer {
public:
    explicit ManualTimer(int* asked) : _asked(asked) {}
    void start(int milliseconds, std::function<void()> fired) override {
        *_asked = milliseconds;
        _fired = std::move(fired);
    }
    void stop() override { _fired = nullptr; }
    void fire() {
        // Calls a copy, because the callback may lead the host to call stop(), which clears _fired
        // while it is still running.
        if (auto f = _fired) f();
    }

private:
    int* _asked;
    std::function<void()> _fired;
};

TEST(SnackHost, OneAtATimeWithEachCloseReasonAndTheAskedDuration) {
    SnackHost host;
    int asked = 0;
    auto timer = std::make_unique<ManualTimer>(&asked);
    ManualTimer* manual = timer.get();
    host.setTimer(std::move(timer));
    std::vector<std::string> log;
    auto closed = [&log](const char* name) {
        return [&log, name](SnackClose reason) {
            // The order must match the numeric values of SnackClose, since the reason is used as
            // an index: action is 0 and hidden is 3.
            static const char* names[] = {"action", "timeout", "swiped", "hidden"};
            log.push_back(std::string(name) + ":" + names[static_cast<int>(reason)]);
        };
    };
    int undone = 0;

    host.show("Saved", {}, {}, closed("a"));
    // show() was given no duration, so the host asks for its default of 4000 ms.
    EXPECT_EQ(asked, 4000);
    EXPECT_TRUE(host.showing());
    host.show("Deleted", "Undo", [&undone] { ++undone; }, closed("b"), 10000);
    EXPECT_EQ(asked, 10000);
    EXPECT_EQ(host.text(), "Deleted");
    host.act();
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(host.showing());

    host.show("Synced", {}, {}, closed("c"));
    // No action: tapping does nothing.
    host.act();
    EXPECT_TRUE(host.showing());
    manual->fire();
    EXPECT_FALSE(host.showing());

    host.show("Offline", {}, {}, closed("d"));
    host.swipe();
    // A stale time-out after a swipe closes nothing further.
    manual->fire();

    EXPECT_EQ(log, (std::vector<std::string>{"a:hidden", "b:action", "c:timeout", "d:swiped"}));
}

}  // namespace
