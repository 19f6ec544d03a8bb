#pragma once
// Chooses the clock every screen writes times in (24-hour or 12-hour) for one scope, and
// restores the one before. The test programs start on the 12-hour clock.

#include "platform/time/clock.h"

namespace testkit {

class ScopedClock {
public:
    explicit ScopedClock(bool use24HourClock) : _before(platform::time::clockForTests()) {
        platform::time::setClockForTests(use24HourClock);
    }
    ~ScopedClock() { platform::time::setClockForTests(_before); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    std::optional<bool> _before;
};

}  // namespace testkit
