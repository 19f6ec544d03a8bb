#pragma once
// The data the local servers start with (and return to with --reset).

#include <chrono>

#include "testkit/fake_focus_cloud.h"
#include "testkit/fake_radar_server.h"

namespace devserver {

// Three dozen advisories over the four severities, the three lists and read and unread,
// plus the advisory sources.
void seedRadar(testkit::FakeRadarServer& radar, std::chrono::system_clock::time_point now);
// Two block lists with their sites, a work-hours schedule, the free plan and two devices.
void seedFocusCloud(testkit::FakeFocusCloud& cloud, std::chrono::system_clock::time_point now);

}  // namespace devserver
