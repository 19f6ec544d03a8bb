// The models behind the advisory, digest, settings, sign-in and what's-new screens,
// against the fake radar server (or a transport the test answers by hand).
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include "radar/app/auth_notifier.h"
#include "radar/app/radar_container.h"
#include "radar/core/json_read.h"
#include "radar/features/auth/radar_login_model.h"
#include "radar/features/detail/detail_texts.h"
#include "radar/features/detail/item_detail_model.h"
#include "radar/features/digest/digest_model.h"
#include "radar/features/feed/feeds.h"
#include "radar/features/settings/radar_settings_model.h"
#include "radar/features/whats_new/whats_new.h"
#include "radar/widgets/radar_format.h"
#include "radar_test_support.h"
#include "testkit/temp_dir.h"

using namespace radar;
using nlohmann::json;
using radar_test::MemoryTokenStore;
using radar_test::ScriptedTransport;
using testkit::Reply;
using testkit::runTask;
using testkit::waitUntil;

namespace {

// The two ids differ only in their last digit, so the request paths and list entries of the two
// items can be told apart within one test.
const std::string kUlid = "01HITEM0000000000000000001";
const std::string kOther = "01HITEM0000000000000000002";

// Turns an ISO text into the Timestamp the text helpers take, by way of the same JSON reader the
// app code uses. The result is dereferenced directly, so the text must be a time that reader
// accepts.
Timestamp at(const std::string& iso) {
    return *json_read::dateTime(Json(iso));
}

// Shared set-up for the model tests: a fake server, preferences in a temporary directory, a token
// store in memory and two lists that record what models announce and which links they open. A test
// scripts the server first where it needs to, then calls make() and builds its model on the
// container that comes back.
class ScreenModels : public ::testing::Test {
protected:
    ScreenModels() : prefs(dir.file("prefs.json")), tokens(std::make_shared<MemoryTokenStore>()) {
        // The store already holds a session the fake server issued, so tests begin with something
        // to restore. The sign-in tests reset it before they build a container.
        tokens->session = radar_test::sessionFrom(server.issueSession());
    }

    // Builds the container under test from the fixture's own parts. Preferences and tokens live in
    // the fixture rather than in the container, so what one container stores is still there for
    // the next one made in the same test. With a null transport, requests go to the fake server at
    // baseUrl; a ScriptedTransport holds them until the test answers by index.
    RadarContainer& make(bool embedded = false, std::shared_ptr<platform::http::Transport> transport = nullptr) {
        RadarContainer::Overrides o;
        o.preferences = &prefs;
        o.tokenStore = tokens;
        o.baseUrl = server.baseUrl();
        o.httpAdapter = std::move(transport);
        // Records the address instead of opening it, and reports success, so a test can compare
        // exactly which links got through.
        o.linkOpener = [this](const std::string& uri) {
            opened.push_back(uri);
            return true;
        };
        // The embed config is set only on request. Standalone and embedded runs differ in sign-out
        // and in the what's-new sheet, and both are tested through this one switch.
        if (embedded) o.embedConfig = EmbedConfig{"radar.", [] {}, [] {}};
        // The new container is built first and the assignment then destroys the previous one. A
        // reference from an earlier make(), and a model built on it, must not be used after this
        // point.
        container = std::make_unique<RadarContainer>(std::move(o));
        return *container;
    }

    // The callback keeps a pointer to the fixture, so it is valid for as long as the test runs.
    // Texts are appended in order: back() is the latest, and comparing the whole list also proves
    // that nothing else was said.
    Notify notifier() {
        return [this](const std::string& text) { notices.push_back(text); };
    }

    // Counts the requests the fake server has recorded so far for one method and path; the API
    // prefix is added here. The count only covers what has arrived, so requests sent in the
    // background need waitUntil around it.
    std::size_t requests(const std::string& method, const std::string& path) {
        return server.http().requests(method, "/api/v1" + path).size();
    }

    // Declaration order matters: prefs is built from a file inside dir, so dir has to come first,
    // and members are destroyed in reverse order.
    testkit::FakeRadarServer server;
    testkit::TempDir dir;
    platform::prefs::Prefs prefs;
    std::shared_ptr<MemoryTokenStore> tokens;
    std::vector<std::string> notices;
    std::vector<std::string> opened;
    // Declared last so that it is destroyed first, while the server, the preferences and the two
    // recording lists its callbacks write to still exist.
    std::unique_ptr<RadarContainer> container;
};

// ---- advisory detail ----

TEST(DetailTexts, StatusAssetScoreAndReferenceTexts) {
    Item item;
    EXPECT_EQ(statusLabel(item), "Open");
    item.status = ItemStatus::acknowledged;
    EXPECT_EQ(statusLabel(item), "Acknowledged");
    // Snoozed without an end time gives the bare word; the time is added only once snoozedUntil is
    // set, as the next step shows.
    item.status = ItemStatus::snoozed;
    EXPECT_EQ(statusLabel(item), "Snoozed");
    item.snoozedUntil = at("2026-03-05T09:30:00Z");
    EXPECT_EQ(statusLabel(item), "Snoozed until " + shortDateTime(*item.snoozedUntil));
    item.status = ItemStatus::resolved;
    EXPECT_EQ(statusLabel(item), "Resolved");

    // The line is made from the package, its version and the fixed version; the host name web-1
    // does not appear in it. Without a fixed version, the arrow and target give way to a dot and a
    // plain statement.
    EXPECT_EQ(assetLine({"a", "web-1", "openssl", "3.0.1", std::string("3.0.2")}), "openssl 3.0.1  \u2192  3.0.2");
    EXPECT_EQ(assetLine({"a", "web-1", "openssl", "3.0.1", std::nullopt}), "openssl 3.0.1  \u00b7  no fixed version yet");

    // One row per combination of inputs. The expected chips are compared as a whole list, so order
    // and duplicates count as much as the texts.
    struct Case {
        const char* name;
        std::vector<std::string> cves;
        std::vector<std::string> aliases;
        std::optional<double> cvss;
        std::optional<double> epss;
        std::vector<std::string> chips;
    };
    // Chips come in a fixed order: CVEs, then aliases not already listed, then CVSS, then EPSS.
    // EPSS is stored as a fraction and shown as a percentage with one decimal, so 0.1234 becomes
    // 12.34 and prints as 12.3%. CVSS is printed as it is with one decimal, so 7.0 does not shrink
    // to 7.
    const Case cases[] = {
        {"nothing", {}, {}, std::nullopt, std::nullopt, {}},
        {"an alias equal to a cve is one chip", {"CVE-2026-1"}, {"CVE-2026-1", "GHSA-x"}, std::nullopt, std::nullopt,
         {"CVE-2026-1", "GHSA-x"}},
        {"epss alone", {}, {}, std::nullopt, 0.5, {"EPSS 50.0%"}},
        {"epss rounds to one decimal", {}, {}, std::nullopt, 0.1234, {"EPSS 12.3%"}},
        {"everything in order", {"CVE-2026-2"}, {"OSV-1"}, 9.8, 0.02, {"CVE-2026-2", "OSV-1", "CVSS 9.8", "EPSS 2.0%"}},
        {"whole cvss keeps its decimal", {}, {}, 7.0, std::nullopt, {"CVSS 7.0"}},
    };
    for (const auto& c : cases) {
        ItemDetail detail;
        detail.item.cveIds = c.cves;
        detail.item.cvss = c.cvss;
        detail.item.epss = c.epss;
        detail.aliases = c.aliases;
        EXPECT_EQ(scoreChips(detail), c.chips) << c.name;
    }

    // A web address is shortened to its host; text that is not an address comes back unchanged, so
    // a bare CVE id stays readable as a title.
    EXPECT_EQ(referenceTitle("https://nvd.example.org/vuln/CVE-2026-1"), "nvd.example.org");
    EXPECT_EQ(referenceTitle("not a link"), "not a link");
    EXPECT_EQ(referenceTitle("CVE-2026-1"), "CVE-2026-1");
}

// A process whose locale writes decimal commas (as Qt sets it from the user's settings)
// still reads scores with a point.
TEST(DetailTexts, ScoresKeepTheirPointUnderACommaLocale) {
    // The compiled locale goes into a temporary directory, so the test neither depends on the
    // machine having German installed nor leaves anything behind.
    const QTemporaryDir locales;
    ASSERT_TRUE(locales.isValid());
    const QString made = locales.filePath("de_DE.UTF-8");
    // Any result but 0 skips the test, which covers a missing localedef as well as one that fails,
    // since QProcess::execute reports both with a non-zero value.
    if (QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", made}) != 0)
        GTEST_SKIP() << "localedef could not build a comma locale here";
    // Kept as a QByteArray because a null one means the variable was not set at all, which the
    // restore step below has to tell apart from a variable set to an empty value.
    const QByteArray oldPath = qgetenv("LOCPATH");
    // The C library looks for compiled locales in LOCPATH, so this has to be set before the
    // setlocale call that asks for the new one.
    qputenv("LOCPATH", locales.path().toLocal8Bit());
    // Copied into a string at once, because the pointer setlocale returns may be overwritten by
    // the next setlocale call.
    const std::string oldNumeric = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    // A control sample printed under the same locale as the chips. If it came out with a point,
    // the locale would not be in force and the chip check would prove nothing.
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 9.8);

    ItemDetail detail;
    detail.item.cvss = 9.8;
    detail.item.epss = 0.5;
    const auto chips = scoreChips(detail);

    // The locale and the environment are put back before the checks on the results. Both belong to
    // the whole process, and a failing ASSERT returns from the test, which would otherwise leave
    // commas switched on for the tests after it.
    std::setlocale(LC_NUMERIC, oldNumeric.c_str());
    if (oldPath.isNull()) qunsetenv("LOCPATH"); else qputenv("LOCPATH", oldPath);
    ASSERT_STREQ(printed, "9,8");  // the locale really writes commas
    EXPECT_EQ(chips, (std::vector<std::string>{"CVSS 9.8", "EPSS 50.0%"}));
}

TEST(DetailTexts, TheBarOffersWhatTheStatusAllows) {
    using Keys = std::vector<std::string>;
    // The lists are compared in order, since they give the order of the buttons. A state is not
    // offered again once reached, except that a snoozed item can be snoozed anew; reopen appears
    // for every status but open.
    EXPECT_EQ(detailActions(ItemStatus::open), (Keys{"detail-acknowledge", "detail-snooze"}));
    EXPECT_EQ(detailActions(ItemStatus::acknowledged), (Keys{"detail-snooze", "detail-reopen"}));
    EXPECT_EQ(detailActions(ItemStatus::snoozed), (Keys{"detail-acknowledge", "detail-snooze", "detail-reopen"}));
    EXPECT_EQ(detailActions(ItemStatus::resolved), (Keys{"detail-reopen"}));
}

TEST_F(ScreenModels, OpeningAnUnreadItemMarksItSeenInEveryLoadedListAndOnceOnTheServer) {
    // One unread and one read item, so the test can show both that the first is marked and that
    // the second causes no request.
    server.addItem({{"ulid", kUlid}, {"title", "Unread one"}, {"unread", true}});
    server.addItem({{"ulid", kOther}, {"title", "Read one"}, {"unread", false}});
    RadarContainer& c = make();
    Feeds& feeds = c.feeds();
    FeedNotifier& all = feeds.feed(FeedList::needsAction);
    FeedNotifier& fresh = feeds.newFeed(FeedList::needsAction);
    // Both lists must have finished loading before the detail opens, because the test is about
    // changing items that the lists already hold.
    ASSERT_TRUE(waitUntil([&] { return !all.loading() && !fresh.loading() && all.state().items.size() == 2; }));
    // Reads the unread flag of the first item from a list. It also returns false when the item is
    // not in the list, so the two asserts below first prove that it is there and unread; only then
    // does a later false mean something.
    auto unreadIn = [&](FeedNotifier& notifier) {
        for (const auto& item : notifier.state().items) {
            if (item.ulid == kUlid) return item.unread;
        }
        return false;
    };
    ASSERT_TRUE(unreadIn(all));
    ASSERT_TRUE(unreadIn(fresh));

    // A read item first: its load sends no seen request.
    ItemDetailModel read(c, kOther, std::nullopt, notifier());
    runTask(read.load());
    ASSERT_TRUE(read.hasDetail());

    ItemDetailModel model(c, kUlid, std::nullopt, notifier());
    runTask(model.load());
    EXPECT_FALSE(unreadIn(all));
    EXPECT_FALSE(unreadIn(fresh));
    // The detail itself still says what the server said.
    EXPECT_TRUE(model.shown()->item.unread);
    // Asking for a list that no screen has opened finds nothing: marking an item seen changes the
    // lists that exist and does not create others.
    EXPECT_FALSE(feeds.existing(FeedFilter::all, FeedList::watching));

    // The seen request is not part of what load() waits for, so it is polled. Exactly one is
    // expected, although two lists were changed.
    ASSERT_TRUE(waitUntil([&] { return requests("POST", "/items/" + kUlid + "/seen") == 1; }));
    // Checked after the other item's request has arrived. The read item was loaded earlier, so a
    // request from it would have had its chance to show up.
    EXPECT_EQ(requests("POST", "/items/" + kOther + "/seen"), 0u);
}

TEST_F(ScreenModels, AnAnswerArrivingAfterThePageClosedMarksNothingSeen) {
    // The scripted transport leaves the request open until the test answers it, which makes it
    // possible to destroy the model in between.
    auto transport = std::make_shared<ScriptedTransport>();
    RadarContainer& c = make(false, transport);
    auto model = std::make_unique<ItemDetailModel>(c, kUlid, std::nullopt, notifier());
    model->start();
    ASSERT_EQ(transport->count(), 1u);
    // The page closes with request 0 still unanswered, so whatever continues after the answer must
    // not touch the model.
    model.reset();
    Item item;
    item.ulid = kUlid;
    // The answer says unread, which on an open page would lead to a seen request. The unchanged
    // count at the end therefore comes from the closed page and not from the content.
    item.unread = true;
    transport->answer(0, 200, item.toJson());
    // Lets queued continuations run before counting; without it, a late second request could be
    // missed.
    testkit::drainEvents();
    EXPECT_EQ(transport->count(), 1u);
}

TEST_F(ScreenModels, AnAddressAloneShowsNothingUntilLoadedAndTheErrorWithoutActions) {
    server.addItem({{"ulid", kUlid}, {"title", "Known"}, {"unread", false}});
    RadarContainer& c = make();
    // No row is passed here, only the id, so there is nothing to show before the first answer.
    ItemDetailModel model(c, kUlid, std::nullopt, notifier());
    EXPECT_FALSE(model.hasDetail());
    runTask(model.load());
    ASSERT_TRUE(model.hasDetail());
    EXPECT_EQ(model.detailView()["title"].toString(), "Known");
    EXPECT_FALSE(model.offline());

    // This id was not added to the server, so the load fails with no row to fall back on: an error
    // text, no buttons and an empty view.
    ItemDetailModel missing(c, "01HITEM0000000000000000099", std::nullopt, notifier());
    runTask(missing.load());
    EXPECT_FALSE(missing.hasDetail());
    EXPECT_FALSE(missing.errorText().isEmpty());
    EXPECT_TRUE(missing.actions().isEmpty());
    EXPECT_TRUE(missing.detailView().isEmpty());
}

TEST_F(ScreenModels, OfflineFromARowShowsTheRowWithoutServerOnlyBlocks) {
    // The connection is dropped rather than answered with an error, which is what makes the model
    // count itself as offline.
    server.http().on("GET", "/api/v1/items/" + kUlid, Reply::drop());
    RadarContainer& c = make();
    Item row;
    row.ulid = kUlid;
    row.title = "From the row";
    row.fix = "Upgrade to 3.0.2";
    row.status = ItemStatus::open;
    ItemDetailModel model(c, kUlid, row, notifier());
    // The row stands in at once, before any answer.
    EXPECT_TRUE(model.hasDetail());
    runTask(model.load());
    ASSERT_TRUE(model.hasDetail());
    EXPECT_TRUE(model.offline());
    const QVariantMap view = model.detailView();
    EXPECT_EQ(view["title"].toString(), "From the row");
    EXPECT_EQ(view["fix"].toString(), "Upgrade to 3.0.2");
    // A row does not carry these blocks. They have to come out empty instead of missing or
    // invented, while title and fix are taken from the row.
    EXPECT_FALSE(view["hasAi"].toBool());
    EXPECT_TRUE(view["sources"].toList().isEmpty());
    EXPECT_TRUE(view["news"].toList().isEmpty());
    EXPECT_TRUE(view["references"].toList().isEmpty());
    EXPECT_TRUE(view["description"].toString().isEmpty());
    // The buttons follow the row's status even without a connection; an attempt would then fail
    // with a notice.
    EXPECT_EQ(model.actions(), (QStringList{"detail-acknowledge", "detail-snooze"}));
}

TEST_F(ScreenModels, ActionsSayWhatHappenedReloadTheDetailAndTheFeeds) {
    server.addItem({{"ulid", kUlid}, {"title", "Act on me"}, {"unread", false}, {"status", "open"}});
    RadarContainer& c = make();
    FeedNotifier& needs = c.feeds().feed(FeedList::needsAction);
    ASSERT_TRUE(waitUntil([&] { return !needs.loading(); }));
    // Taken once the first load is over, so any growth later in the test comes from the action and
    // not from opening the list.
    const std::size_t feedLoads = requests("GET", "/feed");
    ItemDetailModel model(c, kUlid, std::nullopt, notifier());
    runTask(model.load());

    runTask(model.act("detail-acknowledge"));
    ASSERT_EQ(notices, (std::vector<std::string>{"Acknowledged"}));
    EXPECT_FALSE(model.busy());
    // act() is finished before the reload it sets off is, so the new status has to be waited for.
    // The status comes from the server's reloaded item, and the buttons change with it.
    ASSERT_TRUE(waitUntil([&] { return model.shown()->item.status == ItemStatus::acknowledged && !model.loading(); }));
    EXPECT_EQ(model.actions(), (QStringList{"detail-snooze", "detail-reopen"}));
    // More than before, not an exact number, because the test only needs to know that the list was
    // fetched again.
    ASSERT_TRUE(waitUntil([&] { return requests("GET", "/feed") > feedLoads; }));

    // The pair is what the snooze sheet returns: the hours go into the request body and the words
    // into the notice. So 72 is sent as hours, and "3 days" is only shown.
    runTask(model.act("detail-snooze", std::make_pair(72, std::string("3 days"))));
    EXPECT_EQ(notices.back(), "Snoozed for 3 days");
    const auto snoozes = server.http().requests("POST", "/api/v1/items/" + kUlid + "/snooze");
    ASSERT_EQ(snoozes.size(), 1u);
    EXPECT_EQ(snoozes[0].json().value("hours", 0), 72);

    // A dismissed sheet sends nothing.
    runTask(model.act("detail-snooze"));
    EXPECT_EQ(server.http().requests("POST", "/api/v1/items/" + kUlid + "/snooze").size(), 1u);

    runTask(model.act("detail-reopen"));
    EXPECT_EQ(notices.back(), "Moved back to Needs action");
}

TEST_F(ScreenModels, AFailedActionSaysWhyAndFreesTheBar) {
    server.addItem({{"ulid", kUlid}, {"unread", false}});
    RadarContainer& c = make();
    ItemDetailModel model(c, kUlid, std::nullopt, notifier());
    runTask(model.load());

    // A scripted answer takes the place of the server's own for this path until it is scripted
    // again, which is done below for the refusal.
    server.http().on("POST", "/api/v1/items/" + kUlid + "/acknowledge", Reply::drop());
    runTask(model.act("detail-acknowledge"));
    // With no answer the model uses its own words. With an answer, as in the 409 case, the
    // server's message is shown as it is.
    EXPECT_EQ(notices.back(), "You are offline. Nothing was changed.");
    // If busy stayed set after a failure, the bar would remain blocked, so it is checked after
    // each of the two kinds.
    EXPECT_FALSE(model.busy());

    server.http().on("POST", "/api/v1/items/" + kUlid + "/acknowledge",
                     Reply::json(409, {{"message", "Already resolved."}}));
    runTask(model.act("detail-acknowledge"));
    EXPECT_EQ(notices.back(), "Already resolved.");
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.shown()->item.status, ItemStatus::open);
}

// No load is needed: openLink works on the text it is given. Only the https address reaches the
// opener, and the file and script schemes are dropped before it.
TEST_F(ScreenModels, OnlyWebLinksAreOpened) {
    RadarContainer& c = make();
    ItemDetailModel model(c, kUlid, std::nullopt, notifier());
    model.openLink("https://example.org/advisory");
    model.openLink("file:///etc/passwd");
    model.openLink("javascript:alert(1)");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/advisory"}));
}

// ---- digest ----

json digestJson(const std::string& title, const std::string& generated = "2026-03-05T09:00:00Z") {
    // A critical section with one item and an fyi section with none. The empty one is there so
    // that tests can see it left out of the screen's content.
    return {{"generated_at", generated},
            {"sections", json::array({{{"level", "critical"}, {"items", json::array({{{"ulid", kUlid}, {"title", title}}})}},
                                      {{"level", "fyi"}, {"items", json::array()}}})},
            {"news", json::array()}};
}

TEST(DigestTexts, GeneratedLineAndRowSubtitle) {
    const Timestamp now = at("2026-03-05T12:00:00Z");
    DigestView view{Digest::fromJson(digestJson("x")), false};
    EXPECT_EQ(generatedLine(view, now), "Generated " + relativeTime(at("2026-03-05T09:00:00Z"), now));
    // Being offline adds a prefix to the same line; the age is still counted from when the digest
    // was generated, three hours here.
    view.offline = true;
    EXPECT_EQ(generatedLine(view, now), "Offline \u00b7 Generated " + relativeTime(at("2026-03-05T09:00:00Z"), now));
    // Without a generation time there is no line at all, even though the view is still marked
    // offline.
    view.digest.generatedAt.reset();
    EXPECT_FALSE(generatedLine(view, now));

    Item item;
    item.summary = "The summary";
    EXPECT_EQ(digestRowSubtitle(item), "The summary");
    // Once assets are listed they take the place of the summary. Each name appears once, in order
    // of first appearance: web-1, db, web-1 gives "web-1, db".
    item.affected = {{"1", "web-1", "c", "1", std::nullopt}, {"2", "db", "c", "1", std::nullopt},
                     {"3", "web-1", "d", "2", std::nullopt}};
    EXPECT_EQ(digestRowSubtitle(item), "web-1, db");
}

TEST_F(ScreenModels, TheDigestIsSavedAndItsCopyServesOnlyWithoutAConnection) {
    RadarContainer& c = make(true);
    int served = 0;
    server.http().on("GET", "/api/v1/digest", [&](const testkit::RecordedRequest& request) {
        ++served;
        // The title repeats the period the request asked for, so the saved copy checked below also
        // proves which period was sent: "Weekly " plus weekly.
        return Reply::json(200, digestJson("Weekly " + request.param("period").value_or("")));
    });
    DigestView fresh = runTask(loadDigest(c.radarApi(), c.feedCache(), "weekly"));
    EXPECT_FALSE(fresh.offline);
    // A successful load writes the copy by itself, under a key that ends in the period; that is
    // what keeps the daily and weekly copies apart.
    ASSERT_TRUE(prefs.containsKey("radar.cache.digest.weekly"));

    server.http().on("GET", "/api/v1/digest", Reply::drop());
    DigestView saved = runTask(loadDigest(c.radarApi(), c.feedCache(), "weekly"));
    EXPECT_TRUE(saved.offline);
    EXPECT_EQ(saved.digest.sections.at(0).items.at(0).title, "Weekly weekly");
    // Only the weekly digest was saved, so the daily one has nothing to fall back on. The failure
    // has no status code because no answer came, which is the difference from the refusal below.
    auto noCopy = radar_test::apiFailureOf(loadDigest(c.radarApi(), c.feedCache(), "daily"));
    ASSERT_TRUE(noCopy);
    EXPECT_FALSE(noCopy->statusCode());

    // A refusal is an error even with a saved copy.
    server.http().on("GET", "/api/v1/digest", Reply::json(500, {{"message", "Digest broke."}}));
    auto refused = radar_test::apiFailureOf(loadDigest(c.radarApi(), c.feedCache(), "weekly"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), "Digest broke.");
}

TEST_F(ScreenModels, EachPeriodShowsItsOwnDigestAndThePeriodOutlivesTheTab) {
    RadarContainer& c = make();
    server.http().on("GET", "/api/v1/digest", [&](const testkit::RecordedRequest& request) {
        return Reply::json(200, digestJson("For " + request.param("period").value_or("")));
    });
    // Digs the first row's title out of the nested content. value(0) on an empty list gives an
    // empty value, so missing content fails the comparison instead of crashing.
    auto firstTitle = [](const DigestModel& model) {
        return model.content()["sections"].toList().value(0).toMap()["rows"].toList().value(0).toMap()["title"].toString();
    };
    {
        // The inner block ends this model's life before the next one is made, the way closing and
        // reopening the tab would.
        DigestModel model(c);
        EXPECT_EQ(model.period(), "daily");
        runTask(model.load());
        EXPECT_EQ(firstTitle(model), "For daily");
        // The section without items is left out.
        EXPECT_EQ(model.content()["sections"].toList().size(), 1);
        model.setPeriod("weekly");
        // The old value is dropped at once, so the daily digest is not shown under the weekly
        // heading while the new one loads.
        EXPECT_FALSE(model.hasValue());
        ASSERT_TRUE(waitUntil([&] { return model.hasValue(); }));
        EXPECT_EQ(firstTitle(model), "For weekly");
    }
    DigestModel again(c);
    // A new model on the same container starts with weekly, so the chosen period is kept outside
    // the model.
    EXPECT_EQ(again.period(), "weekly");
    // Loading weekly did not overwrite the daily copy.
    EXPECT_EQ(c.feedCache().readDigest("daily")->at("sections").at(0).at("items").at(0).value("title", ""), "For daily");
}

TEST_F(ScreenModels, OfflineAWeeklyCopyShowsWhileTodayShowsTheError) {
    RadarContainer& c = make();
    server.http().on("GET", "/api/v1/digest", Reply::json(200, digestJson("Saved weekly")));
    // Saves a copy for weekly only. The model below opens on daily, finds no copy and reports the
    // offline error; switching the period then finds the saved one.
    runTask(loadDigest(c.radarApi(), c.feedCache(), "weekly"));
    server.http().on("GET", "/api/v1/digest", Reply::drop());

    DigestModel model(c);
    runTask(model.load());
    EXPECT_FALSE(model.hasValue());
    EXPECT_EQ(model.errorText().toStdString(), kOfflineMessage);
    model.setPeriod("weekly");
    ASSERT_TRUE(waitUntil([&] { return model.hasValue(); }));
    EXPECT_TRUE(model.content()["generated"].toString().startsWith(QString::fromUtf8("Offline \u00b7 Generated ")));
}

TEST_F(ScreenModels, QuietAndNewsOnlyDigests) {
    RadarContainer& c = make();
    // A section is present but has no items, and no generation time is given. The digest counts as
    // empty because nothing is left to show, not because the list of sections is empty.
    server.http().on("GET", "/api/v1/digest",
                     Reply::json(200, {{"sections", json::array({{{"level", "critical"}, {"items", json::array()}}})},
                                       {"news", json::array()}}));
    DigestModel model(c);
    runTask(model.load());
    EXPECT_TRUE(model.content()["empty"].toBool());
    EXPECT_TRUE(model.content()["sections"].toList().isEmpty());
    EXPECT_TRUE(model.content()["generated"].toString().isEmpty());

    server.http().on("GET", "/api/v1/digest",
                     Reply::json(200, {{"sections", json::array()},
                                       {"news", json::array({{{"title", "Patch day"}, {"url", "https://n.example/1"},
                                                              {"source", "Wire"}}})}}));
    // The same model loads again, so this also shows that the empty state gives way. News alone is
    // enough for that, with the source as the row's subtitle.
    runTask(model.load());
    EXPECT_FALSE(model.content()["empty"].toBool());
    const QVariantMap news = model.content()["news"].toList().value(0).toMap();
    EXPECT_EQ(news["title"].toString(), "Patch day");
    EXPECT_EQ(news["subtitle"].toString(), "Wire");
}

// ---- settings ----

TEST(SettingsTexts, PickerTimesSourceLinesAndPushLines) {
    // The picker opens on the saved time, or on the fallback when none is saved. Going back, hours
    // and minutes are padded to two digits, so 7 and 5 become 07:05.
    EXPECT_EQ(pickerStart(std::nullopt, "22:00"), std::make_pair(22, 0));
    EXPECT_EQ(pickerStart(std::string("07:05"), "22:00"), std::make_pair(7, 5));
    EXPECT_EQ(pickedTime(7, 5), "07:05");
    EXPECT_EQ(pickedTime(23, 59), "23:59");

    const Timestamp now = at("2026-03-05T12:00:00Z");
    SourceHealth never;
    EXPECT_EQ(sourceSubtitle(never, now), "Never run");
    SourceHealth ran;
    ran.lastRunAt = at("2026-03-05T11:00:00Z");
    // The error is added after the run time and does not replace it, so a source shows both when
    // it ran and what went wrong.
    ran.lastError = "HTTP 503";
    EXPECT_EQ(sourceSubtitle(ran, now), "Ran " + relativeTime(*ran.lastRunAt, now) + " \u00b7 HTTP 503");

    EXPECT_EQ(std::string(label(parseSourceStatus("needs_key"))), "Needs API key");
    // A status the code does not know is treated as an error, so a new word from the server still
    // gets a label.
    EXPECT_EQ(std::string(label(parseSourceStatus("melted"))), "Error");

    EXPECT_EQ(pushLine(true), "Alerts go to your phone (the Zavrik Radar app or ntfy), not to this PC.");
    EXPECT_EQ(pushLine(false), "Push alerts are not set up in this build. Critical alerts still reach you through the "
                               "server's ntfy fallback if it is configured.");
}

json settingsJson(std::int64_t cap, json start = nullptr, json end = nullptr) {
    // Quiet hours are null unless given, which stands for switched off. The object sits under
    // "data", the way the settings answers are wrapped.
    return {{"data", {{"quiet_start", start}, {"quiet_end", end}, {"timezone", "Europe/Berlin"}, {"daily_cap", cap}}}};
}

TEST_F(ScreenModels, SavesGoOneAtATimeAndTheNewestWins) {
    // Answering by hand keeps a save open while more steps are taken, which is how the queueing
    // becomes visible.
    auto transport = std::make_shared<ScriptedTransport>();
    RadarContainer& c = make(false, transport);
    RadarSettingsModel model(c, notifier());
    model.start();
    ASSERT_EQ(transport->count(), 2u);  // settings and sources
    transport->answer(0, 200, settingsJson(10));
    transport->answer(1, 200, {{"data", json::array()}});
    ASSERT_EQ(model.dailyCap(), 10);

    // Three quick steps from 10 give 11, 12 and 13 on screen. Only 11 is sent at once; 12 is
    // replaced by 13 while both wait, so the server sees 11 and then 13.
    model.stepCap(+1);
    model.stepCap(+1);
    model.stepCap(+1);
    EXPECT_EQ(model.dailyCap(), 13);
    // One save in flight; the newest of the others waits.
    ASSERT_EQ(transport->count(), 3u);
    EXPECT_EQ(std::get<Json>(transport->request(2).body).value("daily_cap", 0), 11);
    transport->answer(2, 200, settingsJson(11));
    // The answer to the first save says 11, yet the screen stays at 13 because a newer value is
    // waiting. Taking over the answer here would make the number jump back.
    EXPECT_EQ(model.dailyCap(), 13);
    ASSERT_EQ(transport->count(), 4u);
    EXPECT_EQ(std::get<Json>(transport->request(3).body).value("daily_cap", 0), 13);
    transport->answer(3, 200, settingsJson(13));
    EXPECT_EQ(model.dailyCap(), 13);
    EXPECT_FALSE(model.saving());
    EXPECT_TRUE(notices.empty());

    // A refusal brings back what the server last confirmed, the waiting save included.
    model.stepCap(+1);
    // From 13 the first step sends 14 and the second leaves 15 waiting. When 14 is refused, the
    // value returns to 13, 15 is dropped and no sixth request goes out.
    model.stepCap(+1);
    ASSERT_EQ(transport->count(), 5u);
    transport->answer(4, 422, {{"message", "Limit locked."}});
    EXPECT_EQ(model.dailyCap(), 13);
    EXPECT_EQ(transport->count(), 5u);
    EXPECT_EQ(notices, (std::vector<std::string>{"Not saved. Limit locked."}));
}

TEST_F(ScreenModels, QuietHoursAndTheLimitsAgainstTheServer) {
    RadarContainer& c = make();
    RadarSettingsModel model(c, notifier());
    runTask(model.load());
    ASSERT_TRUE(waitUntil([&] { return model.hasSettings(); }));
    EXPECT_FALSE(model.quietOn());

    // Switching on with no saved times fills in 22:00 to 07:00, and both ends are sent together.
    model.setQuiet(true);
    // Shown before the answer.
    EXPECT_TRUE(model.quietOn());
    EXPECT_EQ(model.quietStart(), "22:00");
    EXPECT_EQ(model.quietEnd(), "07:00");
    // saved() finishes when no save is under way any more, so the server's settings can be read
    // right after it.
    runTask(model.saved());
    EXPECT_EQ(server.settings()["quiet_start"], "22:00");
    EXPECT_EQ(server.settings()["quiet_end"], "07:00");
    // The flag picks the end of the range: true is the start, false is the end. setQuietTime below
    // uses it the same way.
    EXPECT_EQ(model.pickerHour(true), 22);
    EXPECT_EQ(model.pickerHour(false), 7);

    model.setQuietTime(false, "06:30");
    runTask(model.saved());
    EXPECT_EQ(server.settings()["quiet_end"], "06:30");
    model.setQuietTime(true, "");  // a cancelled picker
    EXPECT_FALSE(model.saving());

    model.setQuiet(false);
    runTask(model.saved());
    const auto puts = server.http().requests("PUT", "/api/v1/settings");
    const json last = puts.back().json();
    // Switching off has to send both keys with null, not leave them out. The presence check comes
    // first because reading a missing key from a const json object is not allowed.
    ASSERT_TRUE(last.contains("quiet_start") && last.contains("quiet_end"));
    EXPECT_TRUE(last["quiet_start"].is_null());
    EXPECT_TRUE(last["quiet_end"].is_null());
    EXPECT_FALSE(model.quietOn());

    // A case starts from a limit the server reports, takes one step and names the value that
    // should be sent. No value means that no request may go out.
    struct Case {
        std::int64_t cap;
        int step;
        std::optional<std::int64_t> sent;
    };
    // A step up is refused if it would pass 100, and a step down if it would fall below 1. Limits
    // outside the range are not pulled in at once: 150 cannot go up but steps down to 149, and 0
    // cannot go down but steps up to 1.
    const Case cases[] = {{1, -1, std::nullopt}, {100, +1, std::nullopt}, {99, +1, 100}, {2, -1, 1},
                          {150, +1, std::nullopt}, {150, -1, 149}, {0, +1, 1}, {0, -1, std::nullopt}};
    for (const auto& cs : cases) {
        server.http().on("GET", "/api/v1/settings", Reply::json(200, settingsJson(cs.cap)));
        runTask(model.load());
        // The load must be completely over and show the case's limit before the step, or the step
        // would start from the previous case's number.
        ASSERT_TRUE(waitUntil([&] { return model.dailyCap() == cs.cap && !model.settingsLoading(); }));
        // The server's record grows over the cases, so each case compares with the count just
        // before its own step.
        const std::size_t before = server.http().requests("PUT", "/api/v1/settings").size();
        model.stepCap(cs.step);
        // Returns as well when the step sent nothing, so both kinds of case can share this line.
        runTask(model.saved());
        const auto after = server.http().requests("PUT", "/api/v1/settings");
        if (cs.sent) {
            ASSERT_EQ(after.size(), before + 1) << cs.cap << " " << cs.step;
            EXPECT_EQ(after.back().json().value("daily_cap", 0), *cs.sent);
        } else {
            EXPECT_EQ(after.size(), before) << cs.cap << " " << cs.step;
        }
    }
}

TEST_F(ScreenModels, SourcesAccountAndSignOutFollowTheEmbedding) {
    server.setSources(json::array({{{"name", "NVD"}, {"status", "ok"}, {"last_run_at", nullptr}},
                                   {{"name", "GHSA"}, {"status", "needs_key"}},
                                   {{"name", "Odd"}, {"status", "melted"}, {"last_error", "Boom"}}}));
    // Changed in the store before the container exists, because restore() takes the user from
    // there. The title and the @ line checked below come from this user.
    tokens->session->user = {"01HUSER0000000000000000000", "", "sam"};
    {
        RadarContainer& c = make(true);
        runTask(c.auth().restore());
        RadarSettingsModel model(c, notifier());
        runTask(model.load());
        const QVariantList rows = model.sourceRows();
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0].toMap()["subtitle"].toString(), "Never run");
        EXPECT_EQ(rows[1].toMap()["label"].toString(), "Needs API key");
        EXPECT_EQ(rows[2].toMap()["label"].toString(), "Error");
        EXPECT_EQ(rows[2].toMap()["subtitle"].toString(), QString::fromUtf8("Never run \u00b7 Boom"));
        EXPECT_TRUE(model.embedded());
        EXPECT_EQ(model.userTitle(), "sam");
        EXPECT_EQ(model.userSubtitle(), QString::fromUtf8("@sam \u00b7 Zavrik ID"));
        // Inside a host application, signing out is not this screen's to do, so the call leaves
        // the session alone. Events are drained first, so that a sign-out running late would still
        // be noticed.
        model.signOut();
        testkit::drainEvents();
        EXPECT_EQ(c.auth().status(), AuthStatus::signedIn);
    }
    server.setSources(json::array());
    // The block above has ended, so its model is gone before this call replaces the container it
    // was built on. The token store is shared, so the session is restored again here.
    RadarContainer& c = make(false);
    runTask(c.auth().restore());
    RadarSettingsModel model(c, notifier());
    runTask(model.load());
    EXPECT_TRUE(model.sourceRows().isEmpty());
    // An empty list of sources is a normal answer and must not look like a failed load.
    EXPECT_TRUE(model.sourcesError().isEmpty());
    EXPECT_FALSE(model.embedded());
    model.signOut();
    // Standalone, the same call does sign out, but not before it returns, so the status is waited
    // for.
    ASSERT_TRUE(waitUntil([&] { return c.auth().status() == AuthStatus::signedOut; }));
}

// ---- sign-in ----

TEST(LoginTexts, TheForgotLineDropsOnlyTheScheme) {
    EXPECT_EQ(forgotPasswordLine("https://id.zavrik.example"), "Forgot your password? Reset it at id.zavrik.example");
    // The port is kept, since the line must lead to the right place. In the next case the scheme
    // stands inside the text instead of at its start, so nothing is removed.
    EXPECT_EQ(forgotPasswordLine("http://127.0.0.1:47305"), "Forgot your password? Reset it at 127.0.0.1:47305");
    EXPECT_EQ(forgotPasswordLine("id.example/https://x"), "Forgot your password? Reset it at id.example/https://x");
}

TEST_F(ScreenModels, SignInMessagesForEveryKindOfFailure) {
    // The password has spaces at both ends on purpose: the same words without them must fail,
    // which shows that the password is not trimmed although the login is.
    server.setAccount("sam@example.com", " pass word ", {{"ulid", "01HUSER0000000000000000000"}, {"name", "Sam"}});
    tokens->session.reset();
    // A case without a reply relies on the server's own login check. The status is the one after
    // the attempt: a failed sign-in leaves it at unknown, where a container that has not restored
    // a session starts.
    struct Case {
        const char* name;
        std::optional<Reply> reply;
        std::string login;
        std::string password;
        std::string error;
        AuthStatus status;
    };
    // A wrong password and a 422 give the same sentence. Other refusals show the server's text,
    // where an error for a field goes before the general message: "Too long." is shown and "Bad."
    // is not.
    const std::string noMatch = "Those details did not match a Zavrik ID account.";
    // Cases the server answers itself first: a scripted answer stays for the cases after it.
    const Case cases[] = {
        {"blank login", std::nullopt, "   ", "x", "Enter your email or username and your password.", AuthStatus::unknown},
        {"empty password", std::nullopt, "sam", "", "Enter your email or username and your password.",
         AuthStatus::unknown},
        {"wrong password", std::nullopt, "sam@example.com", "pass word", noMatch, AuthStatus::unknown},
        {"trimmed login, password as typed", std::nullopt, "  sam@example.com ", " pass word ", "",
         AuthStatus::signedIn},
        {"rejected input", Reply::json(422, {{"message", "Invalid."}}), "sam@example.com", "x", noMatch,
         AuthStatus::unknown},
        {"no connection", Reply::drop(), "sam@example.com", "x", "No connection. Try again when you are online.",
         AuthStatus::unknown},
        {"field error", Reply::json(400, {{"message", "Bad."}, {"errors", {{"login", {"Too long."}}}}}),
         "sam@example.com", "x", "Too long.", AuthStatus::unknown},
        {"message only", Reply::json(500, {{"message", "Down for repairs."}}), "sam@example.com", "x",
         "Down for repairs.", AuthStatus::unknown},
    };
    for (const auto& c : cases) {
        testkit::FakeRadarServer& s = server;
        if (c.reply) s.http().on("POST", "/api/v1/auth/login", *c.reply);
        // A new container for each case brings the status back to unknown, even after the case
        // that signed in, because restore() is not called here.
        RadarContainer& container = make();
        RadarLoginModel model(container.auth(), "https://id.example");
        const std::size_t before = s.http().requests("POST", "/api/v1/auth/login").size();
        runTask(model.submit(c.login, c.password));
        EXPECT_EQ(model.error().toStdString(), c.error) << c.name;
        EXPECT_FALSE(model.busy()) << c.name;
        EXPECT_EQ(container.auth().status(), c.status) << c.name;
        const auto sent = s.http().requests("POST", "/api/v1/auth/login");
        // Messages that begin with "Enter" come from the check before sending, so for these cases
        // no login request may have been made.
        if (c.error.rfind("Enter", 0) == 0) {
            EXPECT_EQ(sent.size(), before) << c.name;
        } else {
            // A dropped connection may be tried once more by the transport.
            ASSERT_GE(sent.size(), before + 1) << c.name;
            // The address is the same for each case that gets this far, whatever spaces were typed
            // around it, while the password must match what was typed exactly.
            EXPECT_EQ(sent.back().json().value("login", ""), "sam@example.com") << c.name;
            EXPECT_EQ(sent.back().json().value("password", ""), c.password) << c.name;
        }
    }
}

TEST_F(ScreenModels, NoAccessIsNotAnErrorAndASecondSubmitWaits) {
    tokens->session.reset();
    server.setAccount("sam", "pw", {{"ulid", "01HUSER0000000000000000000"}, {"name", "Sam"}});
    // The account is right but may not use the app. That ends in a status of its own with no error
    // text, so the sign-in form does not blame the details.
    server.setAccess(false);
    RadarContainer& c = make();
    RadarLoginModel model(c.auth(), "https://id.example");
    // submit() is already busy when it returns, before the task is awaited. The second call
    // therefore finds the model busy and ends without sending anything, and the count of one login
    // request below confirms it.
    auto first = model.submit("sam", "pw");
    EXPECT_TRUE(model.busy());
    runTask(model.submit("sam", "pw"));  // ignored while busy
    runTask(std::move(first));
    EXPECT_EQ(c.auth().status(), AuthStatus::noAccess);
    EXPECT_TRUE(model.error().isEmpty());
    EXPECT_EQ(server.http().requests("POST", "/api/v1/auth/login").size(), 1u);
    // Leaves the no-access state without a request to wait for: the status is checked directly
    // after the call.
    model.backToSignIn();
    EXPECT_EQ(c.auth().status(), AuthStatus::signedOut);
}

// ---- what's new ----

TEST_F(ScreenModels, WhatsNewOncePerVersionStandaloneOnly) {
    // No stored value means that the key is missing, as on a first start. No title means that no
    // sheet is expected.
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        bool embedded;
        std::optional<std::string> title;
        std::size_t points;
    };
    // The stored version decides: no key gives the welcome sheet with 7 points, 1.1.0 gives none,
    // and a different text such as 1.0.0 gives the shorter sheet with 3.
    const Case cases[] = {
        {"first start", std::nullopt, false, "Welcome to Radar", 7},
        {"seen this version", "1.1.0", false, std::nullopt, 0},
        {"an older version", "1.0.0", false, "What's new in Radar", 3},
        {"any other text", "", false, "What's new in Radar", 3},
        {"embedded", std::nullopt, true, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        // takeWhatsNew writes this key and the preferences are shared by the cases, so each one
        // has to start without it.
        prefs.remove(kWhatsNewKey);
        if (c.stored) prefs.setString(kWhatsNewKey, *c.stored);
        RadarContainer& container = make(c.embedded);
        const auto sheet = takeWhatsNew(container);
        ASSERT_EQ(sheet.has_value(), c.title.has_value()) << c.name;
        if (sheet) {
            EXPECT_EQ(sheet->title, *c.title) << c.name;
            EXPECT_EQ(sheet->points.size(), c.points) << c.name;
            EXPECT_EQ(sheet->points.back().title, "Alerts that matter") << c.name;
        }
        // An embedded run leaves the key alone, so a later standalone start on the same
        // preferences still counts as a first start. Standalone runs store the version even when
        // no sheet was shown.
        if (c.embedded) {
            EXPECT_FALSE(prefs.containsKey(kWhatsNewKey)) << c.name;
        } else {
            EXPECT_EQ(prefs.getString(kWhatsNewKey), std::optional<std::string>("1.1.0")) << c.name;
            // The next start shows nothing.
            EXPECT_FALSE(takeWhatsNew(container)) << c.name;
        }
    }
}

// The sheet names what a desktop user does: no touch words, and the card menu that does
// what the swipes do.
TEST_F(ScreenModels, WhatsNewSaysWhatADesktopUserDoes) {
    // Both sheets are checked: false gives the welcome text for new users, true the one for
    // returning users.
    for (const bool returning : {false, true}) {
        const WhatsNewSheet sheet = whatsNewSheet(returning);
        for (const auto& point : sheet.points) {
            for (const std::string& words : {point.title, point.text}) {
                // Lowered first so that a word at the start of a sentence is found too. The search
                // is for parts of words, so "tap" would also object to "tape".
                QString lower = QString::fromStdString(words).toLower();
                for (const char* touch : {"swipe", "tap", "pinch", "finger"})
                    EXPECT_FALSE(lower.contains(QLatin1String(touch))) << words;
            }
        }
    }
    const WhatsNewSheet welcome = whatsNewSheet(false);
    // Stops the test here if the sheet is too short, because the two lines below read points 1 and
    // 2 by index.
    ASSERT_GE(welcome.points.size(), 3u);
    EXPECT_EQ(welcome.points[1].title, "Acknowledge from a card's menu");
    EXPECT_EQ(welcome.points[2].title, "Snooze from the same menu");
}

}  // namespace
