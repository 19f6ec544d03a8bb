// SIGTERM (a log-out) and SIGINT reach the program as a request on its event loop, where it
// can store and close what it holds; nothing runs inside the signal handler itself.
#include <signal.h>

#include <vector>

#include <gtest/gtest.h>

#include "platform/ending/end_requests.h"
#include "testkit/run_task.h"

namespace {

using platform::ending::EndRequests;

TEST(HonestSaves, TermAndInterruptBecomeRequestsOnTheLoopAndTheDefaultsComeBack) {
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
    {
        EndRequests requests;
        ASSERT_TRUE(requests.listening());
        std::vector<int> seen;
        QObject::connect(&requests, &EndRequests::requested, [&](int signal) { seen.push_back(signal); });
        // Under the default handling either would end this test program here.
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_EQ(::raise(SIGINT), 0);
        EXPECT_TRUE(seen.empty()) << "a request is told on the loop, never from the handler";
        ASSERT_TRUE(testkit::waitUntil([&] { return seen.size() == 2; }));
        EXPECT_EQ(seen, (std::vector<int>{SIGTERM, SIGINT}));
    }
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
