/*
 * Runs the real backend over a real pipe object and Unix socket against a fake service in a
 * temporary folder. A call goes from ServiceFocusBackend through FocusPipe and the socket
 * transport to FakeFocusService, which keeps the raw request and replies with whatever the test
 * registered for that method. The tests therefore check both ends: the bytes the service received
 * and the values or exceptions the caller got back. A reply has to be registered with service.on()
 * before the backend call that needs it.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/focus/focus_errors.h"
#include "hub/focus/focus_pipe.h"
#include "hub/focus/service_focus_backend.h"
#include "platform/pipe/unix_socket_transport.h"
#include "testkit/fake_focus_service.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

using namespace focus;
using namespace std::chrono_literals;
using nlohmann::json;
using nlohmann::ordered_json;
using testkit::FakeFocusService;
using Reply = FakeFocusService::Reply;

namespace {

// The pipe keeps its Windows-style name, and the transport finds the socket for it inside the
// given folder. The last part of the name, focus, has to match the file name the fixture gives the
// fake service, or the two would not meet.
std::shared_ptr<FocusPipe> pipeIn(const std::string& folder) {
    platform::pipe::UnixSocketOptions options;
    options.runtimeDir = folder;
    return std::make_shared<FocusPipe>(R"(\\.\pipe\focus)", 10s,
                                       std::make_shared<platform::pipe::UnixSocketTransport>(options));
}

class ServiceFocusBackendTest : public ::testing::Test {
protected:
    // Method and params (key order kept) of the last request the service got.
    std::pair<std::string, std::string> lastRequest() const {
        // The raw text is parsed as ordered_json because plain json sorts its keys and would hide
        // a change in their order. Before any request the result is a pair of empty strings, so a
        // comparison fails cleanly instead of reading past an empty vector.
        const auto raw = service.rawRequests();
        if (raw.empty()) return {};
        const auto request = ordered_json::parse(raw.back());
        return {request["method"].get<std::string>(), request["params"].dump()};
    }

    // The order of the members matters: the folder must exist before the service opens its socket
    // in it, and the backend is built last. Destruction runs the other way, so the folder goes
    // last.
    testkit::TempDir dir;
    FakeFocusService service{dir.file("focus")};
    ServiceFocusBackend backend{pipeIn(dir.path())};
};

// Works for any range whose elements have an id, so lists, schedules and sessions share it.
std::vector<std::string> idsOf(const auto& values) {
    std::vector<std::string> ids;
    for (const auto& value : values) ids.push_back(value.id);
    return ids;
}

}  // namespace

TEST_F(ServiceFocusBackendTest, WritesSendTheirMethodAndParams) {
    FocusSchedule unsaved;
    unsaved.name = "Mornings";
    unsaved.daysOfWeek = {1, 5};
    unsaved.timezone = "Europe/Berlin";
    unsaved.blocklistIds = {"l1"};
    const ordered_json session{{"user_ulid", "u1"}, {"email", "a@example.com"}, {"access_token", "t"}};

    // Each case holds a function rather than a task, so the backend is not called until the loop
    // has registered a reply. The arguments are not in wire order everywhere: startSession takes
    // the lists first and the minutes second, yet the minutes lead in the request.
    const struct {
        std::function<QCoro::Task<>()> run;
        const char* method;
        const char* params;
    } cases[] = {
        {[&] { return backend.createList("  Work \t"); }, "blocklist.create",
         R"({"name":"Work","color":null,"icon":null})"},
        {[&] { return backend.renameList("l1", " Deep work "); }, "blocklist.rename", R"({"id":"l1","name":"Deep work"})"},
        {[&] { return backend.deleteList("l1"); }, "blocklist.delete", R"({"id":"l1"})"},
        // Only the blanks go; case, scheme and path stay as typed.
        {[&] { return backend.addItem("l1", "  HTTPS://Example.com/Path?q=1 "); }, "item.add",
         R"({"blocklist_id":"l1","pattern":"HTTPS://Example.com/Path?q=1","note":null})"},
        {[&] { return backend.addItem("l1", "   "); }, "item.add", R"({"blocklist_id":"l1","pattern":"","note":null})"},
        {[&] { return backend.removeItem("l1", "i2"); }, "item.remove", R"({"blocklist_id":"l1","item_id":"i2"})"},
        {[&] { return backend.saveSchedule(unsaved); }, "schedule.upsert",
         R"({"schedule":{"id":"","name":"Mornings","enabled":true,"days_of_week":[1,5],"start_time":"09:00",)"
         R"("end_time":"17:00","timezone":"Europe/Berlin","strict":false,"blocklist_ids":["l1"]}})"},
        {[&] { return backend.toggleSchedule("s1", false); }, "schedule.toggle", R"({"id":"s1","enabled":false})"},
        {[&] { return backend.deleteSchedule("s1"); }, "schedule.delete", R"({"id":"s1"})"},
        {[&] { return backend.setSession(session); }, "account.set_session",
         R"({"user_ulid":"u1","email":"a@example.com","access_token":"t"})"},
        {[&] { return backend.syncNow(); }, "sync.now", "null"},
        {[&] { return backend.startSession({"l1", "l2"}, 25, true); }, "session.start",
         R"({"minutes":25,"blocklist_ids":["l1","l2"],"strict":true})"},
        {[&] { return backend.stopSession("s9"); }, "session.stop", R"({"session_id":"s9"})"},
        {[&] { return backend.importPreset("social"); }, "preset.import", R"({"key":"social"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // The reply carries a bare string where other replies hold a map. The writes must succeed
        // all the same, which shows that they do not interpret the data they get back.
        service.on(c.method, Reply::ok("ignored"));
        testkit::runTask(c.run());
        EXPECT_EQ(lastRequest(), std::make_pair(std::string(c.method), std::string(c.params)));
    }
}

// The service sends b, c, a with sort orders 2, 0, 1, and the backend must return c, a, b. The
// sorting belongs to the backend; reply::blocklists keeps the order it is given.
TEST_F(ServiceFocusBackendTest, ListsComeSortedBySortOrder) {
    service.on("blocklist.list", Reply::ok({{"blocklists",
                                             {{{"id", "b"}, {"sort_order", 2}},
                                              {{"id", "c"}, {"sort_order", 0}},
                                              {{"id", "a"}, {"sort_order", 1}}}}}));
    EXPECT_EQ(idsOf(testkit::runTask(backend.lists())), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(lastRequest(), std::make_pair(std::string("blocklist.list"), std::string("null")));

    // A successful reply whose data is not a map means no lists, not an error.
    for (const json& data : {json(), json("lists"), json::array({{{"id", "x"}}})}) {
        SCOPED_TRACE(data.dump());
        service.on("blocklist.list", Reply::ok(data));
        EXPECT_TRUE(testkit::runTask(backend.lists()).empty());
    }
}

// Unlike lists, schedules are not sorted: z stays first although it carries a sort_order of 9 and
// the others have none.
TEST_F(ServiceFocusBackendTest, SchedulesKeepTheServiceOrder) {
    service.on("schedule.list",
               Reply::ok({{"schedules", {{{"id", "z"}, {"sort_order", 9}}, {{"id", "a"}}, {{"id", "m"}}}}}));
    EXPECT_EQ(idsOf(testkit::runTask(backend.schedules())), (std::vector<std::string>{"z", "a", "m"}));
}

TEST_F(ServiceFocusBackendTest, ServiceOnlyReadsAskTheRightMethod) {
    // One strict session that uses l1 is enough to check two derived values: the focusing flag,
    // which comes from the state text, and the set of lists locked by strict sessions.
    service.on("status.get", Reply::ok({{"state", "focusing"},
                                        {"sessions", {{{"id", "s1"}, {"strict", true}, {"blocklist_ids", {"l1"}}}}},
                                        {"applied_hosts", 3}}));
    const FocusStatus status = testkit::runTask(backend.status());
    EXPECT_TRUE(status.focusing);
    EXPECT_EQ(idsOf(status.sessions), std::vector<std::string>{"s1"});
    EXPECT_EQ(status.strictLockedListIds(), std::set<std::string>{"l1"});
    EXPECT_EQ(status.appliedHosts, 3);
    EXPECT_EQ(lastRequest().second, "null");

    service.on("account.status", Reply::ok({{"signed_in", true}, {"email", "a@example.com"}, {"pending", 2}}));
    const ServiceAccount account = testkit::runTask(backend.account());
    EXPECT_TRUE(account.signedIn);
    EXPECT_EQ(account.email, "a@example.com");
    EXPECT_EQ(account.pending, 2);

    // The string between the two maps is skipped, and h2 stays ahead of h1 as the service sent
    // them.
    service.on("history.list", Reply::ok({{"sessions", {{{"id", "h2"}}, "not a map", {{"id", "h1"}}}}}));
    EXPECT_EQ(idsOf(testkit::runTask(backend.history())), (std::vector<std::string>{"h2", "h1"}));
    EXPECT_EQ(lastRequest(), std::make_pair(std::string("history.list"), std::string(R"({"limit":30})")));

    service.on("block.top", Reply::ok({{"top", {{{"domain", "news.example"}, {"count", 4}}}}}));
    EXPECT_EQ(testkit::runTask(backend.topBlocked()), (std::vector<TopBlocked>{{"news.example", 4}}));
    EXPECT_EQ(lastRequest(), std::make_pair(std::string("block.top"), std::string(R"({"limit":8})")));

    // No name is given, so the key is expected in its place.
    service.on("preset.list", Reply::ok({{"presets", {{{"key", "social"}, {"pattern_count", 12}}}}}));
    EXPECT_EQ(testkit::runTask(backend.presets()), (std::vector<FocusPreset>{{"social", "social", 12}}));
    EXPECT_EQ(lastRequest().second, "null");
}

// The backend neither translates nor swallows failures: a refusal keeps its code and message, a
// malformed reply stays a FormatError and a dropped connection stays FocusUnavailable. Callers
// rely on these types to choose what to show.
TEST_F(ServiceFocusBackendTest, FailuresReachTheCallerUnchanged) {
    service.on("blocklist.delete", Reply::refuse("LIST_IN_USE", "List in use."));
    try {
        testkit::runTask(backend.deleteList("l1"));
        // Reached only if nothing was thrown. Without it, a call that wrongly succeeds would skip
        // the catch block and the test would pass.
        ADD_FAILURE() << "expected a refusal";
    } catch (const FocusServiceError& error) {
        EXPECT_EQ(error.code(), "LIST_IN_USE");
        EXPECT_EQ(error.message(), "List in use.");
    }

    // The text "first" stands where a number belongs, so the whole read fails rather than leaving
    // out the one entry.
    service.on("blocklist.list", Reply::ok({{"blocklists", {{{"id", "a"}, {"sort_order", "first"}}}}}));
    EXPECT_THROW(testkit::runTask(backend.lists()), FormatError);

    // The service accepts the request but hangs up without a reply, which has to be reported as
    // closed.
    service.on("schedule.list", Reply::closeEarly());
    try {
        testkit::runTask(backend.schedules());
        ADD_FAILURE() << "expected the service to be unavailable";
    } catch (const FocusUnavailable& error) {
        EXPECT_EQ(error.message(), FocusUnavailable::closed);
    }
}
