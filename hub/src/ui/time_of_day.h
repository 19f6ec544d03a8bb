#pragma once
// A time of day as the workspace pages write it: en-US "3:05 PM", or "15:05" when the
// system asks for the 24-hour clock.

#include <chrono>
#include <string>

namespace hub {

// `at` in local time: "h:mm AP", or "HH:mm" with `use24HourClock`.
std::string timeOfDay(std::chrono::system_clock::time_point at, bool use24HourClock);

// Whether the workspace writes times of day on the 24-hour clock: the kit's one clock.
bool systemUses24HourClock();

}  // namespace hub
