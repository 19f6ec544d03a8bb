/*
 * Exercises the backend that keeps block lists, their items and schedules as rows in cloud tables,
 * along with the paged pull beneath it and the account calls. Reads pull the tables and leave the
 * backend with a picture of the rows, and later writes start from that picture, not from a new
 * pull. For this reason many tests store rows in the fake cloud, read once, write, and then
 * inspect the rows that were pushed. What a write does without a preceding read is tested
 * separately, and the clock is fixed so that deletion times can be compared exactly.
 */
#include <regex>

#include "focus_fixture.h"
#include "hub/focus/cloud_focus_backend.h"

using namespace focus_test;
using focus::CloudFocusBackend;
using focus::FocusSchedule;
using focus::PatternException;
using focus::Timestamp;
using nlohmann::json;
using testkit::RecordedRequest;
using testkit::Reply;

namespace {

// 2024-05-01T10:00:00.123456Z
const Timestamp kCloudNow = std::chrono::sys_days(std::chrono::year(2024) / 5 / 1) + std::chrono::hours(10) +
                       std::chrono::microseconds(123456);
// The same instant as kCloudNow in the form the backend sends. It has six decimals because 123456
// microseconds is not a whole number of milliseconds.
const std::string kNowText = "2024-05-01T10:00:00.123456Z";

// Every test starts signed in, with a new backend that has read nothing yet.
class CloudBackendTest : public FocusFixture {
protected:
    void SetUp() override {
        FocusFixture::SetUp();
        signedIn();
        // The backend takes its clock as a function, and this one always returns the same instant.
        backend = std::make_unique<CloudFocusBackend>(api(), [] { return kCloudNow; });
    }

    // Pulls the lists again, so it also renews what the backend knows about them.
    std::vector<std::string> listNames() {
        std::vector<std::string> names;
        for (const auto& list : testkit::runTask(backend->lists())) names.push_back(list.name);
        return names;
    }

    // The "updated_since" of each pull of `table`, "-" for none.
    std::vector<std::string> cursors(const std::string& table) {
        std::vector<std::string> out;
        for (const auto& request : cloud->requests("GET", "/sync/" + table))
            out.push_back(request.param("updated_since").value_or("-"));
        return out;
    }

    std::unique_ptr<CloudFocusBackend> backend;
};

// The second is padded to two digits, so these texts sort in time order: 5 gives
// "2024-05-01T10:00:05.000Z". Use values from 0 to 59.
std::string timeAt(int second) {
    char text[32];
    std::snprintf(text, sizeof text, "2024-05-01T10:00:%02d.000Z", second);
    return text;
}

// A live row whose name is its id. Keys in extra replace the defaults, so {"deleted_at",
// timeAt(2)} turns it into a deleted row.
json listRow(const std::string& ulid, const std::string& time, json extra = json::object()) {
    json row{{"ulid", ulid}, {"name", ulid}, {"sort_order", 0}, {"deleted_at", nullptr}, {"updated_at", time}};
    row.update(extra);
    return row;
}

}  // namespace

TEST_F(CloudBackendTest, PagesOfRowsWithOneTimeAreReadWholeAndOnce) {
    // 700 rows share one time, 600 the next, 10 the last: every page is full until the end
    // and the cursor's own rows come again on the next page.
    std::set<std::string> expected;
    const auto add = [&](int count, const std::string& time, const std::string& prefix) {
        for (int i = 0; i < count; ++i) {
            char ulid[32];
            std::snprintf(ulid, sizeof ulid, "%s%04d", prefix.c_str(), i);
            cloud->putRow("blocklists", listRow(ulid, time));
            expected.insert(ulid);
        }
    };
    add(700, timeAt(1), "a");
    add(600, timeAt(2), "b");
    add(10, timeAt(3), "c");

    const auto lists = testkit::runTask(backend->lists());
    // A multiset keeps repeats, so a row returned twice would push the size above the expected 700
    // + 600 + 10 = 1310. The set comparison below then shows that no row is missing.
    std::multiset<std::string> ids;
    for (const auto& list : lists) ids.insert(list.id);
    EXPECT_EQ(ids.size(), expected.size());
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), expected);
    // The first pull has no cursor and each later one starts from the last time already seen. The
    // pull from timeAt(3) brings nothing further, so it is the last.
    EXPECT_EQ(cursors("blocklists"), (std::vector<std::string>{"-", timeAt(1), timeAt(2), timeAt(3)}));
}

TEST_F(CloudBackendTest, PagingStopsOnAShortPageAPageWithNothingNewOrNoCursor) {
    // Builds rows r<from> onwards, all with one time except the last, whose time serves as the
    // next cursor. Without lastTime the last row has no time at all, which leaves the pull no
    // cursor to continue from.
    const auto page = [](int from, int count, std::optional<std::string> lastTime) {
        json rows = json::array();
        for (int i = from; i < from + count; ++i) rows.push_back(listRow("r" + std::to_string(i), timeAt(1)));
        // back() on an empty array is undefined, so an empty page skips the change to its last
        // row.
        if (count > 0) {
            if (lastTime) {
                rows.back()["updated_at"] = *lastTime;
            } else {
                rows.back().erase("updated_at");
            }
        }
        return json{{"rows", rows}};
    };
    // A full page has 500 rows and calls for another request, unless it gives no cursor or repeats
    // rows already held. In the overlapping case the second page is r250 to r749, of which 250 are
    // new, so the result is 500 + 250 + 3 = 753 rows in 3 requests.
    const struct {
        const char* name;
        std::vector<json> pages;  // answered in turn; the last one again after that
        std::size_t requests;
        std::size_t rows;
    } cases[] = {
        {"exactly 500, then an empty page", {page(0, 500, timeAt(5)), page(0, 0, {})}, 2, 500},
        {"a full page without a time on its last row", {page(0, 500, std::nullopt), page(500, 10, timeAt(6))}, 1, 500},
        {"the same full page again", {page(0, 500, timeAt(5))}, 2, 500},
        {"an overlapping page, then a short one",
         {page(0, 500, timeAt(5)), page(250, 500, timeAt(6)), page(750, 3, timeAt(7))}, 3, 753},
        {"no rows key", {json::object()}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler lives on in the server, so the counter is shared between it and the test. It
        // is atomic because requests may be served on another thread.
        auto served = std::make_shared<std::atomic<std::size_t>>(0);
        const auto pages = c.pages;
        server(HubApp::focus).http().on("GET", "/api/v1/sync/schedules", [served, pages](const RecordedRequest&) {
            const std::size_t n = (*served)++;
            // The index stops at the last page: with a single page, the second request has n = 1
            // and gets page 0 again. A pull that failed to stop would therefore show up as a
            // higher request count.
            return Reply::json(200, pages[std::min(n, pages.size() - 1)]);
        });
        const auto rows = testkit::runTask(focus::pullAllRows(api(), "schedules"));
        EXPECT_EQ(served->load(), c.requests);
        EXPECT_EQ(rows.size(), c.rows);
    }
}

TEST_F(CloudBackendTest, ARowThatComesAgainReplacesItsEarlierCopy) {
    json first = json::array();
    for (int i = 0; i < 500; ++i) first.push_back(listRow("r" + std::to_string(i), timeAt(1)));
    // One row makes a short page, so the pull ends after it.
    json second = json::array({listRow("r7", timeAt(2), {{"name", "Renamed meanwhile"}})});
    auto served = std::make_shared<std::atomic<int>>(0);
    server(HubApp::focus).http().on("GET", "/api/v1/sync/blocklists", [=](const RecordedRequest&) {
        return Reply::json(200, {{"rows", (*served)++ == 0 ? first : second}});
    });
    const auto rows = testkit::runTask(focus::pullAllRows(api(), "blocklists"));
    ASSERT_EQ(rows.size(), 500u);
    // The newer copy takes over the place of the old one: r7 is still at index 7 and the total is
    // still 500.
    EXPECT_EQ(rows[7]["name"], "Renamed meanwhile");
}

TEST_F(CloudBackendTest, ListsShowLiveRowsInOrderWithTheirLiveItems) {
    cloud->putRow("blocklists", {{"ulid", "work"}, {"name", "Work"}, {"sort_order", 2}, {"deleted_at", nullptr}});
    // Without a name the list is shown as "Unnamed". The order 1.9 is cut to 1, not rounded to 2,
    // and that puts it ahead of Work.
    cloud->putRow("blocklists", {{"ulid", "news"}, {"sort_order", 1.9}, {"deleted_at", nullptr}});
    cloud->putRow("blocklists", {{"ulid", "gone"}, {"name", "Gone"}, {"sort_order", 0}, {"deleted_at", timeAt(1)}});
    // Leaves out the kind on purpose, so that i1 shows what an item without one reads as.
    const auto item = [](const char* ulid, const char* list, const char* pattern, json deleted = nullptr) {
        return json{{"ulid", ulid}, {"blocklist_ulid", list}, {"pattern", pattern}, {"deleted_at", deleted}};
    };
    cloud->putRow("blocklist_items", item("i1", "work", "youtube.com"));
    auto withKind = item("i2", "work", "a.example.com/path");
    withKind["kind"] = "url";
    cloud->putRow("blocklist_items", withKind);
    cloud->putRow("blocklist_items", item("i3", "work", "old.com", timeAt(2)));
    // A live item of a deleted list must not bring that list back or turn up under another.
    cloud->putRow("blocklist_items", item("i4", "gone", "hidden.com"));

    const auto lists = testkit::runTask(backend->lists());
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].id, "news");
    EXPECT_EQ(lists[0].name, "Unnamed");
    EXPECT_EQ(lists[0].sortOrder, 1);
    EXPECT_TRUE(lists[0].items.empty());
    EXPECT_EQ(lists[1].name, "Work");
    // i2 comes before i1 although it was stored later, and i1, stored without a kind, reads as a
    // domain.
    EXPECT_EQ(lists[1].items, (std::vector<focus::FocusItem>{{"i2", "a.example.com/path", "url"},
                                                             {"i1", "youtube.com", "domain"}}));
}

TEST_F(CloudBackendTest, CreatingAListTakesTheNextSortOrderAndALowerCaseId) {
    // The cloud is still empty here, so the first list gets sort order 0.
    testkit::runTask(backend->lists());
    testkit::runTask(backend->createList("  First  "));
    auto pushed = cloud->pushes("blocklists").at(0).at(0);
    EXPECT_EQ(pushed["sort_order"], 0);
    EXPECT_EQ(pushed["name"], "First");
    // The id has 26 characters from the ULID alphabet in lower case, which leaves out i, l, o and
    // u.
    EXPECT_TRUE(std::regex_match(pushed["ulid"].get<std::string>(), std::regex("[0-9a-hjkmnp-tv-z]{26}")))
        << pushed["ulid"];
    // The keys in the order the table lists them.
    const auto raw = cloud->requests("POST", "/sync/blocklists").at(0).body;
    // The raw body is searched because nlohmann::json sorts its keys, so the parsed row could not
    // show the order in which they were sent.
    EXPECT_NE(raw.find(R"("name":"First","color":null,"icon":null,"sort_order":0,"deleted_at":null})"),
              std::string::npos)
        << raw;

    cloud->putRow("blocklists", listRow("l0", timeAt(1), {{"sort_order", 0}}));
    cloud->putRow("blocklists", listRow("l4", timeAt(1), {{"sort_order", 4}}));
    cloud->putRow("blocklists", listRow("l7", timeAt(1), {{"sort_order", 7}, {"deleted_at", timeAt(2)}}));
    cloud->putRow("blocklists", listRow("lx", timeAt(1)));
    testkit::runTask(backend->lists());
    testkit::runTask(backend->createList("Next"));
    // The highest order is 7 and belongs to a deleted list, which still counts, so the next is 7 +
    // 1 = 8. Counting live lists alone would give 5.
    EXPECT_EQ(cloud->pushes("blocklists").at(1).at(0)["sort_order"], 8);

    EXPECT_EQ(failureOf<PatternException>(backend->createList(" \t ")), "Give the list a name.");
    // The blank name was refused before anything was sent, so the count stays at the two lists
    // created above.
    EXPECT_EQ(cloud->pushes("blocklists").size(), 2u);
}

TEST_F(CloudBackendTest, RenamingBringsADeletedListBackWithItsOtherKeys) {
    cloud->putRow("blocklists", listRow("l1", timeAt(1), {{"name", "Old"}, {"color", "red"}, {"deleted_at", timeAt(2)}}));
    testkit::runTask(backend->lists());
    testkit::runTask(backend->renameList("l1", "  New name "));
    const auto row = cloud->row("blocklists", "l1").value();
    // The name is trimmed, the deletion time is cleared, and the colour, which the rename does not
    // concern, survives.
    EXPECT_EQ(row["name"], "New name");
    EXPECT_EQ(row["deleted_at"], nullptr);
    EXPECT_EQ(row["color"], "red");
    EXPECT_EQ(listNames(), std::vector<std::string>{"New name"});

    // A list the last read did not see is sent with its id alone.
    testkit::runTask(backend->renameList("unseen", "Fresh"));
    // With no earlier copy to start from, the row carries no colour or sort order, so the push
    // cannot overwrite values the backend has never seen.
    EXPECT_EQ(cloud->pushes("blocklists").back(), json::array({{{"ulid", "unseen"}, {"name", "Fresh"}, {"deleted_at", nullptr}}}));
}

TEST_F(CloudBackendTest, DeletingAListDeletesItsLiveItemsInOneRequest) {
    cloud->putRow("blocklists", listRow("l1", timeAt(1)));
    for (const char* id : {"i1", "i2", "i3"})
        cloud->putRow("blocklist_items", {{"ulid", id}, {"blocklist_ulid", "l1"}, {"pattern", std::string(id) + ".com"},
                                          {"deleted_at", nullptr}});
    // Two rows that must stay out of the deletion: i4 is already deleted, and o1 belongs to
    // another list.
    cloud->putRow("blocklist_items", {{"ulid", "i4"}, {"blocklist_ulid", "l1"}, {"pattern", "x.com"}, {"deleted_at", timeAt(1)}});
    cloud->putRow("blocklist_items", {{"ulid", "o1"}, {"blocklist_ulid", "other"}, {"pattern", "o.com"}, {"deleted_at", nullptr}});
    testkit::runTask(backend->lists());
    // Stored after the read, so the backend does not know of i5 and leaves it alone.
    cloud->putRow("blocklist_items", {{"ulid", "i5"}, {"blocklist_ulid", "l1"}, {"pattern", "late.com"}, {"deleted_at", nullptr}});

    testkit::runTask(backend->deleteList("l1"));
    ASSERT_EQ(cloud->pushes("blocklists").size(), 1u);
    EXPECT_EQ(cloud->pushes("blocklists")[0].at(0)["deleted_at"], kNowText);
    const auto items = cloud->pushes("blocklist_items");
    // The three items travel as rows of a single push, not as one request each.
    ASSERT_EQ(items.size(), 1u);
    std::set<std::string> ids;
    for (const auto& row : items[0]) {
        ids.insert(row["ulid"]);
        EXPECT_EQ(row["deleted_at"], kNowText);
    }
    // Only what the last read showed live in that list.
    EXPECT_EQ(ids, (std::set<std::string>{"i1", "i2", "i3"}));
    const auto requests = cloud->requests();
    // The list row is sent first and its items follow.
    EXPECT_EQ(requests[requests.size() - 2].path, "/api/v1/sync/blocklists");
    EXPECT_EQ(requests.back().path, "/api/v1/sync/blocklist_items");

    // An empty list sends the list row only; an unseen one falls back to its id.
    testkit::runTask(backend->deleteList("unseen"));
    EXPECT_EQ(cloud->pushes("blocklists").back(),
              json::array({{{"ulid", "unseen"}, {"name", "Unnamed"}, {"deleted_at", kNowText}}}));
    // The count is still the one push from deleting l1, so no empty item request was sent for the
    // unseen list.
    EXPECT_EQ(cloud->pushes("blocklist_items").size(), 1u);
}

TEST_F(CloudBackendTest, AddingAnItemNormalisesAndSkipsAPatternAlreadyLive) {
    cloud->putRow("blocklists", listRow("l1", timeAt(1)));
    cloud->putRow("blocklist_items", {{"ulid", "i1"}, {"blocklist_ulid", "l1"}, {"pattern", "youtube.com"}, {"deleted_at", nullptr}});
    cloud->putRow("blocklist_items", {{"ulid", "i2"}, {"blocklist_ulid", "l1"}, {"pattern", "gone.com"}, {"deleted_at", timeAt(1)}});
    testkit::runTask(backend->lists());

    // Spaces, scheme, upper case, the www prefix and the closing slash all fall away, leaving
    // "youtube.com". That is already live in l1 as i1, so nothing is sent.
    testkit::runTask(backend->addItem("l1", " HTTPS://www.YouTube.com/ "));
    EXPECT_TRUE(cloud->pushes("blocklist_items").empty());

    // The same pattern in another list, or deleted in this one, is new.
    testkit::runTask(backend->addItem("l2", "youtube.com"));
    testkit::runTask(backend->addItem("l1", "gone.com"));
    const auto pushes = cloud->pushes("blocklist_items");
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[0][0]["blocklist_ulid"], "l2");
    EXPECT_EQ(pushes[0][0]["kind"], "domain");
    const auto raw = cloud->requests("POST", "/sync/blocklist_items").back().body;
    // The row is pushed as live, with no deletion time, even though i2 holds the same pattern as
    // deleted. The raw text also pins the order of the keys.
    EXPECT_NE(raw.find(R"("blocklist_ulid":"l1","pattern":"gone.com","kind":"domain","note":null,"deleted_at":null})"),
              std::string::npos)
        << raw;

    EXPECT_EQ(failureOf<PatternException>(backend->addItem("l1", "localhost")), "Add the ending too, like youtube.com.");
    // A pattern that cannot be used throws before any push, so the count does not move.
    EXPECT_EQ(cloud->pushes("blocklist_items").size(), 2u);
}

TEST_F(CloudBackendTest, RemovingAnItemMarksItsRowDeleted) {
    cloud->putRow("blocklist_items", {{"ulid", "i1"}, {"blocklist_ulid", "l1"}, {"pattern", "a.com"}, {"kind", "domain"},
                                      {"deleted_at", nullptr}});
    // This read gives the backend the item's row, which the removal then marks.
    testkit::runTask(backend->lists());
    testkit::runTask(backend->removeItem("l1", "i1"));
    const auto row = cloud->row("blocklist_items", "i1").value();
    EXPECT_EQ(row["deleted_at"], kNowText);
    EXPECT_EQ(row["pattern"], "a.com");

    testkit::runTask(backend->removeItem("l9", "unseen"));
    // For an item the last read did not show, the row holds just the two ids and the deletion
    // time, with no invented pattern or kind.
    EXPECT_EQ(cloud->pushes("blocklist_items").back(),
              json::array({{{"ulid", "unseen"}, {"blocklist_ulid", "l9"}, {"deleted_at", kNowText}}}));
}

TEST_F(CloudBackendTest, SchedulesComeLiveAndByStartTimeAndWritesStartFromTheLastRead) {
    // A complete row in which the id doubles as the name. Tests vary the start time and the
    // deletion mark.
    const auto schedule = [](const char* ulid, const char* start, json deleted = nullptr) {
        return json{{"ulid", ulid}, {"name", ulid}, {"enabled", true}, {"days_of_week", {1, 2}},
                    {"start_time", start}, {"end_time", "23:00"}, {"timezone", "Europe/Berlin"},
                    {"strict", false}, {"blocklist_ids", {"l1"}}, {"deleted_at", deleted}};
    };
    // Stored with the later start first, so the order expected below cannot come from the order of
    // storing.
    cloud->putRow("schedules", schedule("late", "18:00"));
    cloud->putRow("schedules", schedule("early", "07:30"));
    cloud->putRow("schedules", schedule("gone", "05:00", timeAt(1)));

    // Before any read, toggling and deleting send nothing.
    testkit::runTask(backend->toggleSchedule("late", false));
    testkit::runTask(backend->deleteSchedule("late"));
    // Unlike renaming or deleting a list, these calls have no fallback for an unknown id: without
    // the row from a read they do nothing.
    EXPECT_TRUE(cloud->pushes("schedules").empty());

    const auto schedules = testkit::runTask(backend->schedules());
    ASSERT_EQ(schedules.size(), 2u);
    EXPECT_EQ(schedules[0].id, "early");
    EXPECT_EQ(schedules[1].id, "late");
    EXPECT_EQ(schedules[1].timezone, "Europe/Berlin");

    testkit::runTask(backend->toggleSchedule("late", false));
    EXPECT_EQ(cloud->row("schedules", "late").value()["enabled"], false);
    testkit::runTask(backend->deleteSchedule("early"));
    EXPECT_EQ(cloud->row("schedules", "early").value()["deleted_at"], kNowText);
    testkit::runTask(backend->toggleSchedule("gone", true));
    // The two pushes are the toggle of "late" and the deletion of "early". Toggling "gone" sends
    // nothing because that schedule is deleted.
    EXPECT_EQ(cloud->pushes("schedules").size(), 2u);

    // The fields not set here keep their defaults, and the pattern below expects them: enabled,
    // 09:00 to 17:00, UTC and not strict.
    FocusSchedule fresh;
    fresh.name = "Evenings";
    fresh.daysOfWeek = {6, 7};
    fresh.blocklistIds = {"l1", "l2"};
    testkit::runTask(backend->saveSchedule(fresh));
    const auto raw = cloud->requests("POST", "/sync/schedules").back().body;
    // The pattern is anchored at both ends, so it fixes the whole body: one row, these keys in
    // this order and nothing more. Only the new id is left open.
    EXPECT_TRUE(std::regex_search(
        raw, std::regex(R"(^\{"rows":\[\{"ulid":"[0-9a-z]{26}","name":"Evenings","enabled":true,"days_of_week":\[6,7\],)"
                        R"("start_time":"09:00","end_time":"17:00","timezone":"UTC","strict":false,)"
                        R"("blocklist_ids":\["l1","l2"\],"deleted_at":null\}\]\}$)")))
        << raw;
}

TEST_F(CloudBackendTest, DeletionTimesKeepMillisecondsAndMicrosecondsOnlyWhenSet) {
    using std::chrono::microseconds;
    const auto day = std::chrono::sys_days(std::chrono::year(2024) / 12 / 31);
    EXPECT_EQ(focus::cloudTimeText(day + microseconds(0)), "2024-12-31T00:00:00.000Z");
    // 120000 microseconds are exactly 120 milliseconds, so three digits are enough and the closing
    // zero is kept.
    EXPECT_EQ(focus::cloudTimeText(day + std::chrono::hours(23) + std::chrono::minutes(59) + std::chrono::seconds(59) +
                                   microseconds(120000)),
              "2024-12-31T23:59:59.120Z");
    // 7 microseconds do not fit into whole milliseconds, so all six digits are written.
    EXPECT_EQ(focus::cloudTimeText(day + microseconds(7)), "2024-12-31T00:00:00.000007Z");
}

TEST_F(CloudBackendTest, AccountReadsPlanAndDevicesAndSignsADeviceOutByOneSegment) {
    focus::FocusCloudAccount account(api());
    cloud->setPlan({{"plan", "team"}, {"pro", true}, {"plan_until", "2025-01-01T00:00:00Z"}});
    // The text entry is no device and is skipped, so three entries give two devices. The last one
    // has no name and reads as "Unnamed PC".
    cloud->setDevices(json::array({{{"ulid", "d1"}, {"name", "Desk"}}, "junk", {{"ulid", "odd/id?x=1"}}}));

    const auto plan = testkit::runTask(account.plan());
    EXPECT_TRUE(plan.pro);
    EXPECT_EQ(plan.plan, "team");
    const auto devices = testkit::runTask(account.devices());
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "Desk");
    EXPECT_EQ(devices[1].name, "Unnamed PC");

    testkit::runTask(account.revokeDevice("odd/id?x=1"));
    const auto sent = cloud->requests().back();
    EXPECT_EQ(sent.method, "DELETE");
    // The slash, question mark and equals sign in the id are escaped. Left as they are, the slash
    // would start another path segment and the question mark a query.
    EXPECT_EQ(sent.rawPath, "/api/v1/devices/odd%2Fid%3Fx%3D1");
    // Index 2 because the cloud's own list still counts the text entry that devices() skipped.
    EXPECT_TRUE(cloud->devices()[2].contains("revoked_at"));

    cloud->setDevices(json::array());
    // With the list emptied the server knows no d1, and its refusal reaches the caller as the
    // API's exception.
    EXPECT_EQ(failureOf<hub::FocusApiException>(account.revokeDevice("d1")), "No such device.");
}
