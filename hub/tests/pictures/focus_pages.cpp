// Pictures of the Focus pages, light and dark.
#include <QtCore/QDir>

#include "hub/tests/focus_pages_fixture.h"
#include "testkit/pictures.h"

namespace {

// Home in cloud mode, the quick start, a running session, history, the account page and
// the other-account banner.
TEST_F(FocusPages, SavesPictures) {
    // The cloud rows and the signed-in window are set up once and serve both themes. The service
    // is different: it is dropped and built again in each round.
    const QDir dir = testkit::pictureDir();
    cloud->putRow("blocklists", {{"ulid", "c1"}, {"name", "Social"}, {"sort_order", 0}, {"deleted_at", nullptr}});
    // The ulid given here is the one in the "focus.device." name that the account step waits for,
    // so the two must change together. The device was last seen two hours before the test's now.
    cloud->setDevices(json::array({{{"ulid", "01J00000000THERPC000000000"}, {"name", "Office PC"}, {"app_version", "1.2.0"}, {"last_seen_at", at(now - 2h)}}}));
    openSignedIn();
    for (const auto mode : {hub::ThemeMode::light, hub::ThemeMode::dark}) {
        const QString name = mode == hub::ThemeMode::light ? "light" : "dark";
        hub->setThemeMode(mode);
        // Cloud mode is the state without the service. The light round leaves a service behind, so
        // without this reset the dark "focus-cloud" picture would show that service's data
        // instead.
        service.reset();
        // Going Home first makes openFocus enter the section anew after the service has changed.
        ctrl(Qt::Key_0);
        openFocus();
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("focus-cloud-" + name + ".png")));

        // From here to the end of the round the pages talk to this service. Its replies are set
        // before Focus is opened again, so the page finds them at its first request.
        auto& s = standardService();
        s.on("session.start", ServiceReply::okWithoutData());
        // Two different endings. The first session ran its full hour, from 3 to 2 hours ago. The
        // second was a strict one from a schedule, planned from 5 to 4 hours ago but stopped 20
        // minutes early, so it lasted 40 minutes of its 60.
        s.on("history.list", ServiceReply::ok({{"sessions", {{{"id", "h1"}, {"started_at", at(now - 3h)}, {"ends_at", at(now - 2h)}, {"ended_at", at(now - 2h)}, {"end_reason", "completed"}},
                                                             {{"id", "h2"}, {"source", "schedule"}, {"strict", true}, {"started_at", at(now - 5h)}, {"ends_at", at(now - 4h)}, {"ended_at", at(now - 4h - 20min)}, {"end_reason", "stopped"}}}}}));
        s.on("block.top", ServiceReply::ok({{"top", {{{"domain", "video.example"}, {"count", 40}}, {{"domain", "news.example"}, {"count", 10}}}}}));
        ctrl(Qt::Key_0);
        openFocus();
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("focus-quick-" + name + ".png")));
        // The session began 5 minutes ago and ends in 20, so a fifth of its 25 minutes has passed.
        // The ends_at in the second argument repeats the session's own end; keep both the same.
        focusing({session("s1", now - 5min, now + 20min, false, {"l1"})}, {{"ends_at", at(now + 20min)}, {"applied_hosts", 2}, {"extension_connected", false}});
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.active"); }));
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("focus-active-" + name + ".png")));
        click("focus.nav.history");
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.history"); }));
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("focus-history-" + name + ".png")));
        click("focus.nav.account");
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.device.01J00000000THERPC000000000"); }));
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("focus-account-" + name + ".png")));
        // This replaces the reply for account.status in the running service. The page learns of it
        // only through the refresh below, and the next round's reset throws it away.
        s.on("account.status", ServiceReply::ok({{"signed_in", true}}));
        // The task is run to its end here, so the banner can be asserted directly, without
        // waitUntil.
        testkit::runTask(hub->focus().refresh());
        ASSERT_TRUE(shown("focus.otherAccount"));
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("focus-banner-" + name + ".png")));
    }
}

// The Blocklists and Schedules pages with the presets sheet, the schedule editor and its
// time picker.
TEST_F(FocusPages, SavesListAndSchedulePictures) {
    const QDir dir = testkit::pictureDir();
    openSignedIn();
    json lists = json::array({list("l1", "Social", 2), list("l2", "News", 1), list("l3", "Shopping", 0)});
    // The extra entries give the cards a url and a host pattern to show. They are added before the
    // loop, because adding them in each round would put them in twice for the dark pictures.
    lists[0]["items"].push_back({{"id", "l1-url"}, {"pattern", "video.example/watch"}, {"kind", "url"}});
    lists[1]["items"].push_back({{"id", "l2-host"}, {"pattern", "mail.example"}, {"kind", "host"}});
    for (const auto mode : {hub::ThemeMode::light, hub::ThemeMode::dark}) {
        const QString name = mode == hub::ThemeMode::light ? "light" : "dark";
        hub->setThemeMode(mode);
        auto& s = standardService(lists);
        // The counts 12 and 1 put a plural and a single pattern side by side.
        s.on("preset.list", ServiceReply::ok({{"presets", {{{"key", "social"}, {"name", "Social media"}, {"pattern_count", 12}},
                                                            {{"key", "news"}, {"name", "News"}, {"pattern_count", 1}}}}}));
        // The two schedules differ on purpose. "Work hours" covers days 1 to 5 and uses two lists
        // that exist. "Night" is disabled, strict and crosses midnight, 22:00 to 06:00 being eight
        // hours, and its id "gone" matches none of the lists above.
        s.on("schedule.list",
             ServiceReply::ok({{"schedules",
                                {{{"id", "w1"}, {"name", "Work hours"}, {"days_of_week", {1, 2, 3, 4, 5}}, {"blocklist_ids", {"l1", "l2"}}},
                                 {{"id", "n1"}, {"name", "Night"}, {"enabled", false}, {"days_of_week", {1, 2, 3, 4, 5, 6, 7}},
                                  {"start_time", "22:00"}, {"end_time", "06:00"}, {"strict", true}, {"blocklist_ids", {"l1", "gone"}}}}}}));
        json held = session("s1", now - 5min, now + 20min, true, {"l2"});
        // Ties the running session to "Work hours", so the pages see a session that a schedule
        // started. It blocks with l2 only, which leaves l1 as the list not in use.
        held["schedule_id"] = "w1";
        focusing({held});
        ctrl(Qt::Key_0);
        openFocus();
        click("focus.nav.lists");
        openCard("l1");
        openCard("l2");
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("focus-lists-" + name + ".png")));
        click("focus.presets");
        // "news" is the last preset in the reply, so the sheet is filled once it shows.
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.preset.news"); }));
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("focus-presets-" + name + ".png")));
        key(Qt::Key_Escape);
        // The sheet must be gone before the next navigation click, which it could otherwise take.
        ASSERT_TRUE(testkit::waitUntil([&] { return !sheetOpen(); }));
        openSchedules();
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.schedule.n1"); }));
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("focus-schedules-" + name + ".png")));
        openEditor("focus.schedule.n1");
        // Saving is pressed with nothing edited, while the schedule still names the missing list.
        // The editor has to stay open after this, since its start time is clicked next.
        click("focus.scheduleSave");
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("focus-editor-" + name + ".png")));
        click("focus.scheduleFrom");
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("timePicker.ok"); }));
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("focus-time-" + name + ".png")));
        key(Qt::Key_Escape);
        // The picker lies over the editor, so it takes two Escapes to get out. Waiting between
        // them makes sure the second one reaches the editor's sheet and not the closing picker.
        ASSERT_TRUE(testkit::waitUntil([&] { return !shown("timePicker.ok"); }));
        key(Qt::Key_Escape);
        ASSERT_TRUE(testkit::waitUntil([&] { return !sheetOpen(); }));
    }
}

}  // namespace
