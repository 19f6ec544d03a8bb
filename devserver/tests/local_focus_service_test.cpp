// The local blocking service through the workspace's own pipe client: it refuses what is not
// a website with the texts the workspace shows, and its schedules start and end sessions in
// their own time zone, on a clock the test moves.
#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <date/date.h>
#include <gtest/gtest.h>

#include "devserver/local_focus_service.h"
#include "hub/focus/focus_errors.h"
#include "hub/focus/focus_pipe.h"
#include "hub/focus/service_focus_backend.h"
#include "platform/pipe/unix_socket_transport.h"
#include "testkit/fake_focus_cloud.h"
#include "testkit/fake_server.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;
using testkit::runTask;

// A wall-clock time in UTC.
Clock::time_point utc(date::year_month_day day, std::chrono::minutes timeOfDay) {
    // Midnight UTC of the day plus the offset: 5 January with 12h is noon on that day.
    return date::sys_days(day) + timeOfDay;
}

// Puts the real service on a socket in a temporary directory, with a fake cloud behind it, and
// talks to it through the client's pipe backend. Requests pass through the transport, so errors
// and statuses are checked as a client receives them.
class LocalFocusServiceTest : public ::testing::Test {
protected:
    // The clock callback reads `now` at each call, so assigning to that member moves the service's
    // time without waiting.
    LocalFocusServiceTest()
        : cloud(http),
          service(sockets.file("focus"), cloud, nullptr, [this] { return now; }),
          backend(std::make_shared<focus::FocusPipe>(R"(\\.\pipe\focus)", 10s, transport())) {}

    // The socket directory has to be the one the service listens in, and the pipe's last part,
    // "focus", matches the service's file name there.
    std::shared_ptr<platform::pipe::UnixSocketTransport> transport() const {
        platform::pipe::UnixSocketOptions options;
        options.runtimeDir = sockets.path();
        return std::make_shared<platform::pipe::UnixSocketTransport>(options);
    }

    // Finds the new list's id by reading the lists back. A missing list is recorded as a failure
    // and gives an empty id.
    std::string makeList(const std::string& name) {
        runTask(backend.createList(name));
        for (const auto& list : runTask(backend.lists()))
            if (list.name == name) return list.id;
        ADD_FAILURE() << "no list " << name;
        return {};
    }

    // The clock stays at `at` afterwards, so a stop or toggle that follows happens at that same
    // moment.
    focus::FocusStatus statusAt(Clock::time_point at) {
        now = at;
        return runTask(backend.status());
    }

    // Members are built in this order and the later ones use the earlier: the service needs the
    // directory, the cloud and the clock value. They are destroyed in reverse, so the backend goes
    // before the service it talks to.
    testkit::TempDir sockets;
    testkit::FakeServer http;
    testkit::FakeFocusCloud cloud;
    Clock::time_point now = utc(date::year(2026) / 1 / 5, 12h);
    devserver::LocalFocusService service;
    focus::ServiceFocusBackend backend;
};

TEST_F(LocalFocusServiceTest, APatternThatIsNotAWebsiteIsRefusedWithTheWorkspacesOwnText) {
    const std::string list = makeList("Work");
    const struct {
        const char* typed;
        const char* message;
    } refused[] = {
        {"not a domain!", "That doesn't look like a website."},
        {"   ", "Type a website, like youtube.com."},
        {"https://", "Type a website, like youtube.com."},
        {"localhost", "Add the ending too, like youtube.com."},
    };
    // Spaces alone and a bare scheme get the same message, since both leave no website to check.
    for (const auto& row : refused) {
        try {
            runTask(backend.addItem(list, row.typed));
            ADD_FAILURE() << "accepted \"" << row.typed << '"';
        } catch (const focus::FocusServiceError& error) {
            EXPECT_EQ(error.code(), "INVALID") << row.typed;
            EXPECT_EQ(error.message(), row.message) << row.typed;
        }
    }
    // One label of 250 letters plus ".com" makes 254 characters, beyond the DNS limits of 63 for a
    // label and 253 for a name.
    EXPECT_THROW(runTask(backend.addItem(list, std::string(250, 'a') + ".com")), focus::FocusServiceError);
    // None of the refused patterns may leave an item behind; this is the only list, so front() is
    // the right one.
    EXPECT_TRUE(runTask(backend.lists()).front().items.empty());
}

TEST_F(LocalFocusServiceTest, AWebsiteIsStoredInItsCanonicalFormAndOnlyOnce) {
    const std::string list = makeList("Work");
    runTask(backend.addItem(list, "HTTPS://www.YouTube.com/"));
    // Same canonical form as the line above, so it is accepted without an error but adds no second
    // item.
    runTask(backend.addItem(list, "youtube.com"));
    // A leading dot makes it a host item, stored without the dot.
    runTask(backend.addItem(list, ".Example.org"));
    // A path makes it a url item; the query, the fragment and the final slash are dropped, giving
    // reddit.com/r/all.
    runTask(backend.addItem(list, "http://reddit.com/r/all/?sort=new#top"));
    std::vector<std::pair<std::string, std::string>> items;
    const auto lists = runTask(backend.lists());
    for (const auto& item : lists.front().items) items.emplace_back(item.kind, item.pattern);
    // Sorted by kind and then pattern, so the check does not depend on the order in which the
    // service lists items.
    std::sort(items.begin(), items.end());
    const std::vector<std::pair<std::string, std::string>> expected{
        {"domain", "youtube.com"}, {"host", "example.org"}, {"url", "reddit.com/r/all"}};
    EXPECT_EQ(items, expected);
}

// Monday 5 January 2026; New York is five hours behind UTC then.
TEST_F(LocalFocusServiceTest, AScheduleRunsAStrictSessionThroughItsWindowInItsOwnTimeZone) {
    const std::string list = makeList("Work");
    focus::FocusSchedule nights;
    nights.name = "Nights";
    nights.daysOfWeek = {1, 2, 3, 4, 5};
    // The end lies before the start, so the window crosses midnight and belongs to the day it
    // starts on. Monday's runs from 03:00 to 11:00 UTC on Tuesday.
    nights.startTime = "22:00";
    nights.endTime = "06:00";
    nights.timezone = "America/New_York";
    nights.strict = true;
    nights.blocklistIds = {list};
    runTask(backend.saveSchedule(nights));
    const std::string scheduleId = runTask(backend.schedules()).front().id;

    const auto tuesday = date::year(2026) / 1 / 6;
    EXPECT_FALSE(statusAt(utc(tuesday, 2h + 59min)).focusing);  // Monday 21:59 in New York

    // 22:10 on Monday in New York, ten minutes into the window.
    const auto running = statusAt(utc(tuesday, 3h + 10min));
    ASSERT_TRUE(running.focusing);
    ASSERT_EQ(running.sessions.size(), 1u);
    const auto& session = running.sessions.front();
    EXPECT_EQ(session.source, "schedule");
    EXPECT_TRUE(session.strict);
    EXPECT_EQ(session.blocklistIds, std::vector<std::string>{list});
    EXPECT_EQ(session.scheduleId, scheduleId);
    // The end follows from the window and not from the moment the session was first seen.
    EXPECT_EQ(session.endsAt, date::sys_days(tuesday) + 11h);  // Tuesday 06:00 in New York
    EXPECT_EQ(running.strictLockedScheduleIds(), std::set<std::string>{scheduleId});
    // A strict session cannot be stopped by the client before its window ends.
    EXPECT_THROW(runTask(backend.stopSession(session.id)), focus::FocusServiceError);

    // 05:59 in New York is still inside; at 06:00 sharp the session is over, so the end is not
    // part of the window.
    EXPECT_TRUE(statusAt(utc(tuesday, 10h + 59min)).focusing);
    EXPECT_FALSE(statusAt(utc(tuesday, 11h)).focusing);
    const auto history = runTask(backend.history());
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front().scheduleId, scheduleId);
    EXPECT_EQ(history.front().endReason, "completed");
    EXPECT_EQ(history.front().endedAt, date::sys_days(tuesday) + 11h);
}

TEST_F(LocalFocusServiceTest, AScheduleKeepsToItsWeekdaysItsSwitchAndOneSessionAWindow) {
    const std::string list = makeList("Work");
    focus::FocusSchedule days;
    days.name = "Fridays late";
    days.daysOfWeek = {5};
    days.startTime = "23:00";
    days.endTime = "23:00";  // equal: a whole day, into Saturday
    days.timezone = "UTC";
    days.blocklistIds = {list};
    runTask(backend.saveSchedule(days));
    const std::string id = runTask(backend.schedules()).front().id;

    const auto friday = date::year(2026) / 1 / 9;
    const auto saturday = date::year(2026) / 1 / 10;
    // An hour before the window opens.
    EXPECT_FALSE(statusAt(utc(friday, 22h)).focusing);
    const auto lateSaturday = statusAt(utc(saturday, 22h + 59min));  // still Friday's window
    ASSERT_TRUE(lateSaturday.focusing);
    EXPECT_FALSE(lateSaturday.strict);

    // Stopped early, it does not start again before its next window.
    runTask(backend.stopSession(lateSaturday.sessions.front().id));
    // Same minute, window still open: the stopped session must not be started again by the next
    // status request.
    EXPECT_FALSE(statusAt(utc(saturday, 22h + 59min)).focusing);
    EXPECT_FALSE(statusAt(utc(saturday, 23h + 30min)).focusing);  // Saturday is not one of its days

    runTask(backend.toggleSchedule(id, false));
    // The following Friday, half an hour into a new window, so only the switch can keep it from
    // running.
    EXPECT_FALSE(statusAt(utc(date::year(2026) / 1 / 16, 23h + 30min)).focusing);
    runTask(backend.toggleSchedule(id, true));
    // At the same moment with the switch back on the session starts, which shows that the early
    // stop held only for the earlier window.
    EXPECT_TRUE(statusAt(utc(date::year(2026) / 1 / 16, 23h + 30min)).focusing);
}

// A cloud row may hold nulls where the service writes flags: on unless exactly false.
TEST_F(LocalFocusServiceTest, AScheduleRowWithNullFlagsIsOnAndNotStrict) {
    // Written directly to the cloud, because a schedule saved through the backend would not carry
    // these nulls.
    cloud.putRow("schedules", {{"ulid", "01jschedulenulls0000000000"}, {"name", "Synced"}, {"enabled", nullptr},
                               {"days_of_week", {1}}, {"start_time", "09:00"}, {"end_time", "17:00"},
                               {"timezone", "UTC"}, {"strict", nullptr}, {"blocklist_ids", nullptr},
                               {"deleted_at", nullptr}});
    // 5 January 2026 is a Monday, day 1, and 10:00 lies within 09:00 to 17:00.
    const auto status = statusAt(utc(date::year(2026) / 1 / 5, 10h));
    ASSERT_TRUE(status.focusing);
    EXPECT_FALSE(status.strict);
    // A null list of blocklists is read as an empty one and does not stop the session from
    // starting.
    EXPECT_TRUE(status.sessions.front().blocklistIds.empty());
}

}  // namespace
