#pragma once

#include <date/tz.h>

namespace budget_test {

// Tests pin the zone so day boundaries and daylight-saving changes fall where they expect.
inline const date::time_zone* newYork() { return date::locate_zone("America/New_York"); }

}  // namespace budget_test
