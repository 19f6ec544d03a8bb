/*
 * Feeds hand-written JSON and time texts to the focus models' readers and compares the results
 * with expected structs, mostly field by field. Three treatments of odd input are kept apart: some
 * values fall back to a default, some are converted, and some throw FormatError. Which one applies
 * depends on the field, so a change to a reader has to be checked against both the lenient tests
 * and the table of errors at the end. The tests share no state; the expected instants are built in
 * UTC, and a zone is set only where a text without one is parsed.
 */
#include <cstdlib>
#include <ctime>
#include <functional>
#include <type_traits>

#include <date/date.h>
#include <gtest/gtest.h>

#include "hub/focus/focus_errors.h"
#include "hub/focus/focus_models.h"
#include "hub/focus/iso_time.h"
#include "testkit/scoped_tz.h"

using namespace std::chrono;
using nlohmann::json;
using namespace focus;

namespace {

// Seconds and microseconds default to 0, so most expected times need only five numbers. The parts
// are added to midnight UTC without range checks.
Timestamp at(int y, unsigned mo, unsigned d, int h, int mi, int s = 0, int us = 0) {
    return Timestamp(date::sys_days(date::year(y) / mo / d)) + hours(h) + minutes(mi) + seconds(s) +
           microseconds(us);
}

// A list holding one object, spelled out so braces cannot fold it into a map.
json listOf(json::initializer_list_t object) { return json::array({json::object(object)}); }

// Cut to whole microseconds, so it can bound a time read by the models: a bound that kept its
// nanoseconds could lie after a time cut to microseconds within the same microsecond.
Timestamp nowMicros() { return time_point_cast<microseconds>(system_clock::now()); }

}  // namespace

// A handler for FormatError must not also catch a refusal by the service or its absence, so
// neither type may derive from it. Checked at compile time.
static_assert(!std::is_base_of_v<FocusServiceError, FormatError> &&
              !std::is_base_of_v<FocusUnavailable, FormatError>);

// An offset is subtracted to reach UTC: 14:07:09+02:00 is 12:07:09, 14:07:09-0530 is 19:37:09, and
// 01:00+03 falls on the day before. Fractions are filled up or cut to six digits, so .5 is 500000
// microseconds and .123456789 keeps 123456. Seconds may be left out, and a blank may stand for the
// T.
TEST(FocusIsoTime, ReadsTheUsualForms) {
    const struct {
        const char* text;
        Timestamp expected;
    } cases[] = {
        {"2024-03-05T14:07:09Z", at(2024, 3, 5, 14, 7, 9)},
        {"2024-03-05T14:07:09.123456Z", at(2024, 3, 5, 14, 7, 9, 123456)},
        {"2024-03-05T14:07:09.5Z", at(2024, 3, 5, 14, 7, 9, 500000)},
        {"2024-03-05T14:07:09.123456789Z", at(2024, 3, 5, 14, 7, 9, 123456)},
        {"2024-03-05 14:07Z", at(2024, 3, 5, 14, 7)},
        {"2024-03-05T14:07:09+02:00", at(2024, 3, 5, 12, 7, 9)},
        {"2024-03-05T14:07:09-0530", at(2024, 3, 5, 19, 37, 9)},
        {"2024-03-05T01:00:00+03", at(2024, 3, 4, 22, 0)},
        {"2024-02-29T00:00:00z", at(2024, 2, 29, 0, 0)},
    };
    for (const auto& c : cases) {
        const auto parsed = parseIsoDateTime(c.text);
        // Stops here on a failed parse, because the next line dereferences the optional.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

// The whole text has to match: padded fields, a time after the date, at least one digit after the
// dot, a two-digit offset hour and nothing left over. The values are checked against the calendar
// too, so 29 February passes in 2024 but not in 2023, and hour 24 is refused.
TEST(FocusIsoTime, RefusesWhatIsNotADateTime) {
    for (const char* text : {"", "2024-03-05", "2024-3-5T14:07:09Z", "2024-03-05T14:07:09Zjunk",
                             "2023-02-29T00:00:00Z", "2024-13-01T00:00:00Z", "2024-03-05T24:00:00Z",
                             "2024-03-05T14:60:00Z", "2024-03-05T14:07:09.Z", "2024-03-05T14:07:09+5",
                             "2024-03-05X14:07:09Z", "yesterday"}) {
        EXPECT_FALSE(parseIsoDateTime(text).has_value()) << text;
    }
}

TEST(FocusIsoTime, TextWithoutAZoneIsLocalTime) {
    // Berlin has a different offset in each half of the year, so the two cases show that the
    // offset belongs to the date in the text and not to today: noon is 10:00 UTC in July and 11:00
    // UTC in January.
    testkit::ScopedTz tz("Europe/Berlin");
    EXPECT_EQ(parseIsoDateTime("2024-07-01T12:00:00"), at(2024, 7, 1, 10, 0));  // summer, +2
    EXPECT_EQ(parseIsoDateTime("2024-01-15T12:00:00.25"), at(2024, 1, 15, 11, 0, 0, 250000));
}

// Mixes good values with ones that need converting: the ids 12 and 7 become the texts "12" and
// "7", 42.9 is cut to 42, and the entry that is no object is skipped, so three entries give two
// sessions.
TEST(FocusStatusReading, ReadsAFullReply) {
    const json reply = {
        {"state", "focusing"},
        {"sessions",
         {{{"id", 12},
           {"source", "schedule"},
           {"started_at", "2024-03-05T09:00:00Z"},
           {"ends_at", "2024-03-05T09:25:00Z"},
           {"strict", true},
           {"blocklist_ids", {"a", 7}},
           {"schedule_id", "s1"}},
          "not a session",
          {{"id", "x"},
           {"started_at", "2024-03-05T08:00:00Z"},
           {"ends_at", "2024-03-05T08:30:00Z"},
           {"ended_at", "2024-03-05T08:10:00Z"},
           {"end_reason", "stopped"}}}},
        {"ends_at", "2024-03-05T09:25:00Z"},
        {"strict", true},
        {"next_scheduled", {{"at", "2024-03-06T08:00:00Z"}, {"name", "Mornings"}}},
        {"applied_hosts", 42.9},
        {"extension_connected", true},
    };
    const auto status = FocusStatus::fromJson(reply);
    EXPECT_TRUE(status.focusing);
    // Guards the two index accesses below.
    ASSERT_EQ(status.sessions.size(), 2u);
    const auto& first = status.sessions[0];
    EXPECT_EQ(first.id, "12");
    EXPECT_EQ(first.source, "schedule");
    EXPECT_EQ(first.startedAt, at(2024, 3, 5, 9, 0));
    EXPECT_EQ(first.endsAt, at(2024, 3, 5, 9, 25));
    EXPECT_FALSE(first.endedAt);
    EXPECT_TRUE(first.strict);
    EXPECT_EQ(first.blocklistIds, (std::vector<std::string>{"a", "7"}));
    EXPECT_EQ(first.scheduleId, "s1");
    // With no endedAt the planned end counts: 9:00 to 9:25.
    EXPECT_EQ(first.duration(), minutes(25));
    const auto& second = status.sessions[1];
    // The second entry names no source, and "quick" is the default.
    EXPECT_EQ(second.source, "quick");
    EXPECT_EQ(second.endedAt, at(2024, 3, 5, 8, 10));
    EXPECT_EQ(second.endReason, "stopped");
    EXPECT_EQ(second.duration(), minutes(10));  // ended early: ended, not planned end
    EXPECT_EQ(status.endsAt, at(2024, 3, 5, 9, 25));
    EXPECT_TRUE(status.strict);
    EXPECT_EQ(status.nextScheduledAt, at(2024, 3, 6, 8, 0));
    EXPECT_EQ(status.nextScheduledName, "Mornings");
    EXPECT_EQ(status.appliedHosts, 42);
    EXPECT_TRUE(status.extensionConnected);
}

// Flags, times and the state never throw: "FOCUSING" in capitals is not the state, the text "true"
// and the number 1 are not flags, and 12345 is not a time. Each such value reads as if it were
// missing, so the whole struct equals a default one. A null list or count is treated as missing
// too.
TEST(FocusStatusReading, MissingAndOddValuesReadAsTheEmptyStatus) {
    for (const json& reply : {json::object(), json{{"state", "idle"}},
                              json{{"state", "FOCUSING"}, {"sessions", nullptr}},
                              json{{"state", true}, {"strict", "true"}, {"extension_connected", 1},
                                   {"applied_hosts", nullptr}, {"ends_at", 12345},
                                   {"next_scheduled", "tomorrow"}}}) {
        EXPECT_EQ(FocusStatus::fromJson(reply), FocusStatus{}) << reply.dump();
    }
    // Both parts are read on their own, so an unreadable time and a null name leave two empty
    // optionals and no error.
    const auto half = FocusStatus::fromJson({{"next_scheduled", {{"at", "soon"}, {"name", nullptr}}}});
    EXPECT_FALSE(half.nextScheduledAt);
    EXPECT_FALSE(half.nextScheduledName);
}

// Sessions 1 and 2 give {a, b} and {b, c}, which join to {a, b, c}; session 2 has no schedule and
// adds none. Session 3 is not strict and session 4 has ended. The first three carry no times at
// all, so running here means that ended_at is missing, not that the clock is before ends_at.
TEST(FocusStatusReading, StrictLocksComeOnlyFromRunningStrictSessions) {
    const json reply = {{"sessions",
                         {{{"id", "1"}, {"strict", true}, {"blocklist_ids", {"a", "b"}}, {"schedule_id", "s1"}},
                          {{"id", "2"}, {"strict", true}, {"blocklist_ids", {"b", "c"}}},
                          {{"id", "3"}, {"strict", false}, {"blocklist_ids", {"d"}}, {"schedule_id", "s3"}},
                          {{"id", "4"},
                           {"strict", true},
                           {"ended_at", "2024-03-05T08:10:00Z"},
                           {"blocklist_ids", {"e"}},
                           {"schedule_id", "s4"}}}}};
    const auto status = FocusStatus::fromJson(reply);
    EXPECT_EQ(status.strictLockedListIds(), (std::set<std::string>{"a", "b", "c"}));
    EXPECT_EQ(status.strictLockedScheduleIds(), (std::set<std::string>{"s1"}));
}

TEST(FocusSessionReading, MissingTimesAreNowAndDurationNeverNegative) {
    // The two readings enclose the call, because the default time comes from the real clock and
    // cannot be known exactly.
    const auto before = nowMicros();
    const auto bare = FocusSession::fromJson(json{{"id", "s"}});
    const auto after = nowMicros();
    EXPECT_GE(bare.startedAt, before);
    EXPECT_LE(bare.startedAt, after);
    // Equality holds only if one reading of the clock fills both fields; two readings could differ
    // and give a duration above zero.
    EXPECT_EQ(bare.startedAt, bare.endsAt);
    EXPECT_EQ(bare.duration(), microseconds(0));

    // Ended an hour before it started, which would be minus 60 minutes; the duration stops at 0.
    const auto backwards = FocusSession::fromJson(json{{"started_at", "2024-03-05T09:00:00Z"},
                                                       {"ends_at", "2024-03-05T10:00:00Z"},
                                                       {"ended_at", "2024-03-05T08:00:00Z"}});
    EXPECT_EQ(backwards.duration(), microseconds(0));

    // The second argument replaces the clock for missing times. Only the start is missing here, so
    // the session runs from 9:30 to 10:00.
    const auto injected = FocusSession::fromJson(json{{"ends_at", "2024-03-05T10:00:00Z"}}, at(2024, 3, 5, 9, 30));
    EXPECT_EQ(injected.startedAt, at(2024, 3, 5, 9, 30));
    EXPECT_EQ(injected.duration(), minutes(30));
}

// A null id counts as missing and lets the ulid in, while a present id wins over it. The sort
// order 3.7 is cut to 3. Among the items, 42 is skipped, a missing kind becomes "domain" and a
// missing pattern stays empty.
TEST(FocusListReading, IdFallsBackToUlidAndItemsKeepTheirDefaults) {
    const auto list = FocusList::fromJson(json{{"id", nullptr},
                                               {"ulid", "01hx"},
                                               {"sort_order", 3.7},
                                               {"color", "#fff"},
                                               {"icon", nullptr},
                                               {"items",
                                                {{{"ulid", "i1"}, {"pattern", "example.com"}, {"note", "work"}},
                                                 {{"id", 9}, {"kind", "url"}},
                                                 42}}});
    EXPECT_EQ(list.id, "01hx");
    EXPECT_EQ(list.name, "Unnamed");
    EXPECT_EQ(list.sortOrder, 3);
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[0], (FocusItem{"i1", "example.com", "domain"}));
    EXPECT_EQ(list.items[1], (FocusItem{"9", "", "url"}));

    EXPECT_EQ(FocusList::fromJson(json{{"ulid", "u"}}).id, "u");
    EXPECT_EQ(FocusList::fromJson(json{{"id", "i"}, {"ulid", "u"}}).id, "i");
    EXPECT_EQ(FocusList::fromJson(json{{"name", "Work"}}).name, "Work");
}

// An empty object must give exactly the struct's own defaults, so a default changed in one place
// only shows up in the first comparison.
TEST(FocusScheduleReading, DefaultsAndLenientRules) {
    const auto bare = FocusSchedule::fromJson(json::object());
    EXPECT_EQ(bare, FocusSchedule{});
    EXPECT_EQ(bare.id, "");
    EXPECT_TRUE(bare.enabled);
    EXPECT_EQ(bare.startTime, "09:00");
    EXPECT_EQ(bare.endTime, "17:00");
    EXPECT_EQ(bare.timezone, "UTC");

    // Only a real false turns a schedule off; null, the text "false" and the number 0 leave it on.
    const struct {
        json enabled;
        bool expected;
    } flags[] = {{nullptr, true}, {true, true}, {false, false}, {"false", true}, {0, true}};
    for (const auto& f : flags)
        EXPECT_EQ(FocusSchedule::fromJson(json{{"enabled", f.enabled}}).enabled, f.expected) << f.enabled.dump();

    // Fractions are cut, not rounded: 6.9 is day 6.
    EXPECT_EQ(FocusSchedule::fromJson(json{{"days_of_week", {1, 2.0, 6.9}}}).daysOfWeek,
              (std::vector<int>{1, 2, 6}));
    EXPECT_TRUE(FocusSchedule::fromJson(json{{"days_of_week", nullptr}}).daysOfWeek.empty());

    EXPECT_EQ(FocusSchedule::fromJson(json{{"blocklist_ulids", {"u1", "u2"}}}).blocklistIds,
              (std::vector<std::string>{"u1", "u2"}));
    // Null counts as missing, so the ulids are used; when both lists are usable, as in the next
    // case, blocklist_ids wins.
    EXPECT_EQ(FocusSchedule::fromJson(json{{"blocklist_ids", nullptr}, {"blocklist_ulids", {"u1"}}}).blocklistIds,
              (std::vector<std::string>{"u1"}));
    EXPECT_EQ(FocusSchedule::fromJson(json{{"blocklist_ids", {"a"}}, {"blocklist_ulids", {"u1"}}}).blocklistIds,
              (std::vector<std::string>{"a"}));
    // A present but unusable id list does not fall through to the ulids.
    EXPECT_TRUE(FocusSchedule::fromJson(json{{"blocklist_ids", "a"}, {"blocklist_ulids", {"u1"}}})
                    .blocklistIds.empty());
    EXPECT_EQ(FocusSchedule::fromJson(json{{"id", nullptr}, {"ulid", "cloud"}}).id, "cloud");
}

// Compares the written text itself, so the order of the keys counts. A plain nlohmann json sorts
// its keys by name, and toJson therefore has to return a type that keeps the order of insertion.
// The empty id is written as well.
TEST(FocusScheduleWriting, ToJsonKeepsKeyOrderAndReadsBackTheSame) {
    FocusSchedule s;
    s.id = "";
    s.name = "Work";
    s.enabled = false;
    s.daysOfWeek = {1, 2, 3};
    s.startTime = "08:30";
    s.endTime = "12:00";
    s.timezone = "Europe/Berlin";
    s.strict = true;
    s.blocklistIds = {"a", "b"};
    EXPECT_EQ(s.toJson().dump(),
              R"({"id":"","name":"Work","enabled":false,"days_of_week":[1,2,3],"start_time":"08:30",)"
              R"("end_time":"12:00","timezone":"Europe/Berlin","strict":true,"blocklist_ids":["a","b"]})");
    // The reader takes a plain json, hence the conversion; losing the key order does no harm to
    // reading.
    EXPECT_EQ(FocusSchedule::fromJson(json(s.toJson())), s);

    // Only the enabled flag may differ in the copy, so switching it back has to give a struct
    // equal to the first.
    const auto on = s.copyWith(true);
    EXPECT_TRUE(on.enabled);
    EXPECT_EQ(on.copyWith(false), s);
}

// A null error text reads as no error, and a device without a name gets a placeholder. A preset
// without a name shows its key instead, and a numeric key 7 becomes the text "7".
TEST(FocusOtherModels, ReadTheirFields) {
    const auto account = ServiceAccount::fromJson(json{{"signed_in", true},
                                                       {"email", "a@b.test"},
                                                       {"last_sync_at", "2024-03-05T09:00:00Z"},
                                                       {"last_sync_error", nullptr},
                                                       {"pending", 4}});
    EXPECT_TRUE(account.signedIn);
    EXPECT_EQ(account.email, "a@b.test");
    EXPECT_EQ(account.lastSyncAt, at(2024, 3, 5, 9, 0));
    EXPECT_FALSE(account.lastSyncError);
    EXPECT_EQ(account.pending, 4);
    EXPECT_EQ(ServiceAccount::fromJson(json::object()), ServiceAccount{});

    const auto device = FocusDevice::fromJson(
        json{{"ulid", "d1"}, {"os", "windows"}, {"app_version", "1.2"}, {"revoked_at", "2024-03-05T09:00:00Z"}});
    EXPECT_EQ(device.ulid, "d1");
    EXPECT_EQ(device.name, "Unnamed PC");
    EXPECT_EQ(device.appVersion, "1.2");
    EXPECT_FALSE(device.lastSeenAt);
    EXPECT_EQ(device.revokedAt, at(2024, 3, 5, 9, 0));

    EXPECT_EQ(FocusPreset::fromJson(json{{"key", "social"}, {"pattern_count", 12}}),
              (FocusPreset{"social", "social", 12}));
    EXPECT_EQ(FocusPreset::fromJson(json{{"key", 7}, {"name", "News"}}), (FocusPreset{"7", "News", 0}));
    EXPECT_EQ(TopBlocked::fromJson(json{{"domain", "example.com"}, {"count", 3}}), (TopBlocked{"example.com", 3}));
    EXPECT_EQ(TopBlocked::fromJson(json::object()), (TopBlocked{"", 0}));
}

// A true pro flag turns "free" into "Pro". Otherwise the plan's name is shown with its first
// letter raised and the rest untouched, so "team plus" becomes "Team plus" and "PRO" stays. The é
// takes two bytes in UTF-8, so raising the first byte alone would not do. A missing or empty name
// is "Free", and "yes" is not a flag.
TEST(FocusPlanLabel, FollowsProThenPlanName) {
    const struct {
        json reply;
        const char* label;
    } cases[] = {
        {json::object(), "Free"},
        {{{"plan", "free"}, {"pro", false}}, "Free"},
        {{{"plan", "free"}, {"pro", true}}, "Pro"},
        {{{"plan", ""}}, "Free"},
        {{{"plan", "team plus"}}, "Team plus"},
        {{{"plan", "éclair"}}, "Éclair"},
        {{{"plan", "PRO"}, {"pro", "yes"}}, "PRO"},
    };
    for (const auto& c : cases) EXPECT_EQ(FocusPlan::fromJson(c.reply).label(), c.label) << c.reply.dump();
    EXPECT_EQ(FocusPlan::fromJson(json{{"plan_until", "2025-01-01T00:00:00Z"}}).planUntil, at(2025, 1, 1, 0, 0));
}

// The strict side of the readers: texts, numbers and lists of the wrong type throw, where a wrong
// flag or time would read as missing. One bad element is enough, as in the days {1, "2"}, and a
// bad field inside a session or an item fails the whole reply. The count 1e300 is a number but
// fits no integer.
TEST(FocusModelFormat, WrongTypesAreFormatErrors) {
    using Read = std::function<void(const json&)>;
    // The readers differ in what they return, so each is wrapped in a function that drops the
    // result; the table can then hold them under one type.
    const Read status = [](const json& j) { FocusStatus::fromJson(j); };
    const Read list = [](const json& j) { FocusList::fromJson(j); };
    const Read schedule = [](const json& j) { FocusSchedule::fromJson(j); };
    const Read account = [](const json& j) { ServiceAccount::fromJson(j); };
    const Read plan = [](const json& j) { FocusPlan::fromJson(j); };
    const Read device = [](const json& j) { FocusDevice::fromJson(j); };
    const Read preset = [](const json& j) { FocusPreset::fromJson(j); };
    const Read top = [](const json& j) { TopBlocked::fromJson(j); };
    const struct {
        // Points to one of the wrappers above, which outlive the table.
        const Read* read;
        json reply;
    } cases[] = {
        {&status, {{"applied_hosts", "3"}}},
        {&status, {{"applied_hosts", true}}},
        {&status, {{"sessions", "none"}}},
        {&status, {{"sessions", listOf({{"source", 1}})}}},
        {&status, {{"sessions", listOf({{"end_reason", false}})}}},
        {&status, {{"sessions", listOf({{"schedule_id", 5}})}}},
        {&status, {{"next_scheduled", json::object({{"name", 5}})}}},
        {&list, {{"name", 3}}},
        {&list, {{"sort_order", "1"}}},
        {&list, {{"color", 1}}},
        {&list, {{"items", listOf({{"pattern", 1}})}}},
        {&list, {{"items", listOf({{"kind", json::array()}})}}},
        {&list, {{"items", listOf({{"note", 2}})}}},
        {&list, {{"items", json::object({{"x", 1}})}}},
        {&schedule, {{"days_of_week", {1, "2"}}}},
        {&schedule, {{"days_of_week", {1, nullptr}}}},
        {&schedule, {{"days_of_week", "1,2"}}},
        {&schedule, {{"name", 1}}},
        {&schedule, {{"start_time", 900}}},
        {&schedule, {{"timezone", false}}},
        {&account, {{"email", 1}}},
        {&account, {{"pending", "2"}}},
        {&plan, {{"plan", 1}}},
        {&device, {{"name", 1}}},
        {&device, {{"os", 10}}},
        {&preset, {{"name", 1}}},
        {&preset, {{"pattern_count", "3"}}},
        {&top, {{"count", "1"}}},
        {&top, {{"count", 1e300}}},
    };
    for (const auto& c : cases) EXPECT_THROW((*c.read)(c.reply), FormatError) << c.reply.dump();
}
