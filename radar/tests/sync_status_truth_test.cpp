// A feed that cannot be loaded is told in plain words, once, and never under the picture
// of an empty list that reads as all clear.
#include "radar/tests/radar_pages_support.h"

namespace {

class SyncStatusTruth : public RadarPages {};

TEST_F(SyncStatusTruth, AFeedThatIsNotFoundIsToldPlainlyWithNoAllClearPicture) {
    signIn();
    server.http().on("GET", "/api/v1/feed", Reply::json(404, {{"message", "Not found"}}));
    load();
    ASSERT_TRUE(waitUntil([&] { return text("feed-empty-title") == "Could not load"; }));
    EXPECT_EQ(text("feed-status"), "Radar's server didn't send the advisories");
    EXPECT_EQ(text("feed-empty-text"), "Pull down or press F5 to try again, or come back in a while.");
    EXPECT_EQ(icon("feed-status-icon"), "error-circle");
    EXPECT_EQ(icon("feed-empty-icon"), "error-circle");
}

}  // namespace
