#pragma once
// The one clock every screen writes times of day in: the system's choice of the 12-hour or
// the 24-hour clock (its locale's short time format), in the pages' own en-US words.

#include <chrono>
#include <optional>
#include <string>

#include <QtCore/QString>

namespace platform::time {

// Whether times read on the 24-hour clock: the system locale's short time format has no
// AM/PM marker (the user's regional time format on Linux and Windows), unless a test chose.
bool uses24HourClock();

// The hour and minute of a QDateTime pattern on that clock: "HH:mm" or "h:mm AP".
QString clockPattern();

// Hour and minute on that clock: "17:08" or "5:08 PM".
std::string clockTime(std::chrono::hours hour, std::chrono::minutes minute);

// A test's choice of clock for the whole program; none goes back to the system's. The test
// programs start on the 12-hour clock, whatever the machine's (testkit/scoped_clock.h).
void setClockForTests(std::optional<bool> use24HourClock);
std::optional<bool> clockForTests();

}  // namespace platform::time
