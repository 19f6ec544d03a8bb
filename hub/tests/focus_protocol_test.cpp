/*
 * Pins down the wire format and the reply parsing of the focus service protocol, without a running
 * service. The request builders are compared with the exact method name and JSON text they should
 * produce. The reply readers are fed hand-made JSON to fix where they are lenient and where they
 * throw: data that is not a map reads as empty, while a value of the wrong type inside a map
 * raises FormatError. The last test runs FocusTransport's own present() on top of a fake call(),
 * so the way replies and exceptions become a yes or no is tested apart from any socket.
 */
#include <functional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "hub/focus/focus_errors.h"
#include "hub/focus/focus_protocol.h"
#include "hub/focus/focus_transport.h"
#include "testkit/run_task.h"

using nlohmann::json;
using nlohmann::ordered_json;
using namespace focus;

namespace {

// Answers every call with `answer` and records what was sent.
class FakeTransport : public FocusTransport {
public:
    struct Sent {
        std::string method;
        ordered_json params;
    };

    // Without a test setting it, a call is answered with JSON null. An answer may also throw,
    // which stands for a failed call.
    std::function<json(const std::string&)> answer = [](const std::string&) { return json(); };
    std::vector<Sent> sent;

    QCoro::Task<json> call(std::string method, ordered_json params) override {
        // Recorded before the answer runs, so a call whose answer throws still shows up in sent.
        sent.push_back({method, params});
        co_return answer(method);
    }
};

}  // namespace

// A method without parameters carries JSON null, not an empty object. The texts also fix the
// defaults: an untouched schedule is enabled, runs 09:00 to 17:00 in UTC and is not strict,
// history asks for 30 rows and the top list for 8.
TEST(FocusRequests, SendTheDocumentedMethodsAndParams) {
    FocusSchedule unsaved;
    unsaved.name = "Mornings";
    unsaved.daysOfWeek = {1, 5};
    unsaved.blocklistIds = {"l1"};
    const struct {
        FocusRequest request;
        const char* method;
        const char* params;
    } cases[] = {
        {request::statusGet(), "status.get", "null"},
        {request::accountStatus(), "account.status", "null"},
        {request::accountSetSession(ordered_json{{"user_ulid", "u"}, {"email", "e"}}), "account.set_session",
         R"({"user_ulid":"u","email":"e"})"},
        {request::syncNow(), "sync.now", "null"},
        {request::sessionStart(25, {"l1", "l2"}, true), "session.start",
         R"({"minutes":25,"blocklist_ids":["l1","l2"],"strict":true})"},
        {request::sessionStop("s9"), "session.stop", R"({"session_id":"s9"})"},
        {request::blocklistList(), "blocklist.list", "null"},
        {request::blocklistCreate("  Work \n"), "blocklist.create", R"({"name":"Work","color":null,"icon":null})"},
        {request::blocklistRename("l1", " Deep work "), "blocklist.rename", R"({"id":"l1","name":"Deep work"})"},
        {request::blocklistDelete("l1"), "blocklist.delete", R"({"id":"l1"})"},
        {request::itemAdd("l1", "  HTTPS://Example.com/Path?q=1 "), "item.add",
         R"({"blocklist_id":"l1","pattern":"HTTPS://Example.com/Path?q=1","note":null})"},
        {request::itemRemove("l1", "i1"), "item.remove", R"({"blocklist_id":"l1","item_id":"i1"})"},
        {request::scheduleList(), "schedule.list", "null"},
        {request::scheduleUpsert(unsaved), "schedule.upsert",
         R"({"schedule":{"id":"","name":"Mornings","enabled":true,"days_of_week":[1,5],"start_time":"09:00",)"
         R"("end_time":"17:00","timezone":"UTC","strict":false,"blocklist_ids":["l1"]}})"},
        {request::scheduleToggle("s1", false), "schedule.toggle", R"({"id":"s1","enabled":false})"},
        {request::scheduleDelete("s1"), "schedule.delete", R"({"id":"s1"})"},
        {request::historyList(), "history.list", R"({"limit":30})"},
        {request::blockTop(), "block.top", R"({"limit":8})"},
        {request::presetList(), "preset.list", "null"},
        {request::presetImport("social"), "preset.import", R"({"key":"social"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.request.method, c.method);
        // Params are ordered_json, so dump() writes the keys in the order they were inserted.
        // Swapping two keys in a builder fails here even though the JSON means the same.
        EXPECT_EQ(c.request.params.dump(), c.params) << c.method;
    }
}

TEST(FocusRequests, TrimUnicodeBlanksButNothingElse) {
    // A no-break space pasted from a web page counts as blank.
    EXPECT_EQ(request::itemAdd("l", "\u00a0 Reddit.com/R/All \t").params["pattern"], "Reddit.com/R/All");
    // A name of nothing but blanks is not rejected by the builder; it goes out as an empty string.
    EXPECT_EQ(request::blocklistCreate("   ").params["name"], "");
}

TEST(FocusReplies, DataThatIsNotAMapReadsAsEmpty) {
    // The elements are all spelled as json because a loop over a braced list needs one common type
    // to deduce.
    for (const json& data : {json(), json("text"), json::array({1, 2}), json(3)}) {
        EXPECT_TRUE(reply::blocklists(data).empty()) << data.dump();
        EXPECT_TRUE(reply::schedules(data).empty());
        EXPECT_TRUE(reply::history(data).empty());
        EXPECT_TRUE(reply::topBlocked(data).empty());
        EXPECT_TRUE(reply::presets(data).empty());
        EXPECT_EQ(reply::status(data), FocusStatus{});
        EXPECT_EQ(reply::account(data), ServiceAccount{});
    }
}

TEST(FocusReplies, ListsKeepTheServiceOrderAndSkipNonMaps) {
    // The sort orders 2, 0, 1 differ from the order of the entries on purpose: the reader must
    // return b, a, c, so sorting is left to its caller. The string, null and number entries among
    // the maps must vanish without an error.
    const json data = {{"blocklists",
                        {json{{"id", "b"}, {"sort_order", 2}}, json{{"id", "a"}, {"sort_order", 0}}, "junk",
                         json{{"id", "c"}, {"sort_order", 1}}}},
                       {"schedules", {json{{"id", "s2"}, {"start_time", "18:00"}}, nullptr, json{{"id", "s1"}}}},
                       {"sessions", {json{{"id", "h1"}}, json{{"id", "h2"}}}},
                       {"top", {json{{"domain", "example.com"}, {"count", 9}}, 5}},
                       {"presets", {json{{"key", "news"}}}}};
    std::vector<std::string> ids;
    for (const auto& l : reply::blocklists(data)) ids.push_back(l.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "a", "c"}));
    const auto schedules = reply::schedules(data);
    // Stops the test here on a wrong size, since the next lines index the vector.
    ASSERT_EQ(schedules.size(), 2u);
    EXPECT_EQ(schedules[0].id, "s2");
    EXPECT_EQ(schedules[1].id, "s1");
    EXPECT_EQ(reply::history(data).size(), 2u);
    EXPECT_EQ(reply::topBlocked(data), (std::vector<TopBlocked>{{"example.com", 9}}));
    // A preset without a name shows its key instead, and a missing pattern count reads as 0.
    EXPECT_EQ(reply::presets(data), (std::vector<FocusPreset>{{"news", "news", 0}}));
}

// Being lenient ends inside the map. A list that is a string, days that are not numbers or a count
// given as text all throw, so a malformed reply is not mistaken for an empty one.
TEST(FocusReplies, AListKeyOfTheWrongTypeIsAFormatError) {
    EXPECT_THROW(reply::blocklists(json{{"blocklists", "none"}}), FormatError);
    EXPECT_THROW(reply::schedules(json{{"schedules", {json{{"days_of_week", {"mon"}}}}}}), FormatError);
    EXPECT_THROW(reply::presets(json{{"presets", {json{{"pattern_count", "many"}}}}}), FormatError);
    // Null is the exception to that rule: it counts as a missing list and reads as empty.
    EXPECT_TRUE(reply::blocklists(json{{"blocklists", nullptr}}).empty());
}

// The code picks the text, not the message: "locked" and "in use" are dropped for the two known
// codes, while INTERNAL has no text of its own and passes its message through.
TEST(FocusServiceErrors, OwnTextsForLockedCodesElseTheServiceMessage) {
    EXPECT_EQ(serviceErrorText(FocusServiceError("STRICT_LOCKED", "locked")),
              "A strict session is running. It ends on its own.");
    EXPECT_EQ(serviceErrorText(FocusServiceError("LIST_IN_USE", "in use")),
              "A strict session is using that list. You can delete it when the session ends.");
    EXPECT_EQ(serviceErrorText(FocusServiceError("INTERNAL", "Zavrik Focus refused that.")),
              "Zavrik Focus refused that.");
}

TEST(FocusTransportPresence, AnyAnswerMeansPresentOnlyUnavailableMeansAbsent) {
    FakeTransport transport;
    transport.answer = [](const std::string&) { return json{{"state", "idle"}}; };
    EXPECT_TRUE(testkit::runTask(transport.present()));
    // present() has to make do with a single status.get call. The check also guards the indexing
    // below.
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].method, "status.get");
    EXPECT_TRUE(transport.sent[0].params.is_null());

    // A refusal still proves that something answered, so it counts as present. The lambda needs
    // its explicit return type: a body that only throws would deduce void and not fit the
    // std::function.
    transport.answer = [](const std::string&) -> json { throw FocusServiceError("INTERNAL", "no"); };
    EXPECT_TRUE(testkit::runTask(transport.present()));

    transport.answer = [](const std::string&) -> json { throw FocusUnavailable(FocusUnavailable::notRunning); };
    EXPECT_FALSE(testkit::runTask(transport.present()));

    // Anything other than the focus errors is a programming mistake and must pass through
    // present() rather than be read as an absent service.
    transport.answer = [](const std::string&) -> json { throw std::logic_error("bug"); };
    EXPECT_THROW(testkit::runTask(transport.present()), std::logic_error);
}
