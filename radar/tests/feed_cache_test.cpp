// The feed cache over the shared preferences store.

#include <gtest/gtest.h>

#include "radar/data/feed_cache.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

using namespace std::chrono;
using namespace radar;
using platform::prefs::Prefs;
using testkit::runTask;

namespace {

// The one affected entry makes every comparison of a written and a read item cover the nested list
// too, and the level argument lets two items differ in more than their ulid.
Item itemNamed(std::string ulid, Level level = Level::fyi) {
    Item item;
    item.ulid = std::move(ulid);
    item.level = level;
    item.title = "Title of " + item.ulid;
    item.unread = true;
    item.affected = {{"A1", "web", "nginx", "1.2", "1.3"}};
    return item;
}

// The odd microseconds make lost precision visible: 345678 must come back as .345678 in the stored
// text and as the same time after reading.
const Timestamp kSaved = Timestamp(sys_days(year_month_day(year(2024), month(6), day(1)))) + hours(12) +
                         microseconds(345678);

// Googletest builds a new fixture for each test, so tests share no file, while two Prefs opened on
// file() within one test see the same one.
class FeedCacheTest : public ::testing::Test {
protected:
    std::string file() const { return _dir.file("prefs.json"); }

private:
    testkit::TempDir _dir;
};

}  // namespace

TEST_F(FeedCacheTest, AWrittenListReadsBackAfterAReopen) {
    {
        // The inner scope destroys this store and cache, so the second pair can learn the lists
        // from the file alone.
        Prefs prefs(file());
        FeedCache cache(prefs, "radar.");
        runTask(cache.write(FeedList::watching, {itemNamed("A", Level::critical), itemNamed("B")}, "c2", kSaved));
        // An empty list without a cursor is still an entry. It must read back as an empty list,
        // unlike needsAction below, which was not written and reads as nullopt.
        runTask(cache.write(FeedList::resolved, {}, std::nullopt, kSaved));
    }
    Prefs prefs(file());
    FeedCache cache(prefs, "radar.");
    const auto entry = prefs.getString("radar.cache.feed.watching");
    ASSERT_TRUE(entry);
    // Searching backwards from position 0 gives 0 only if the entry starts with this text. That
    // fixes the order of the keys and the time format, and leaves the rest of the item open.
    EXPECT_EQ(entry->rfind(R"({"saved_at":"2024-06-01T12:00:00.345678Z","next_cursor":"c2","items":[{"ulid":"A",)", 0),
              0u)
        << *entry;

    const auto watching = cache.read(FeedList::watching);
    ASSERT_TRUE(watching);
    EXPECT_EQ(watching->items, (std::vector<Item>{itemNamed("A", Level::critical), itemNamed("B")}));
    EXPECT_EQ(watching->savedAt, kSaved);
    EXPECT_EQ(watching->nextCursor, "c2");

    const auto resolved = cache.read(FeedList::resolved);
    ASSERT_TRUE(resolved);
    EXPECT_TRUE(resolved->items.empty());
    EXPECT_EQ(resolved->nextCursor, std::nullopt);
    EXPECT_EQ(cache.read(FeedList::needsAction), std::nullopt);
}

TEST_F(FeedCacheTest, DefectiveEntriesReadAsNoneAndAreLeftAlone) {
    struct Case {
        const char* name;
        std::string entry;
    };
    // A valid item by itself, as the last part of this test shows, so an entry that combines it
    // with a bad neighbour fails because of the neighbour.
    const std::string item = R"({"ulid":"A","status":"open"})";
    // One defective item voids the entire entry: the good item beside it is not returned alone.
    const std::vector<Case> cases{
        {"not JSON", "{\"saved_at\":"},
        {"not an object", "[]"},
        {"saved_at missing", R"({"next_cursor":null,"items":[]})"},
        {"saved_at not a date", R"({"saved_at":"yesterday","next_cursor":null,"items":[]})"},
        {"saved_at a number", R"({"saved_at":5,"next_cursor":null,"items":[]})"},
        {"items not a list", R"({"saved_at":"2024-06-01T12:00:00Z","next_cursor":null,"items":{}})"},
        {"an item not an object", R"({"saved_at":"2024-06-01T12:00:00Z","next_cursor":null,"items":[)" + item + ",3]}"},
        {"cursor a number", R"({"saved_at":"2024-06-01T12:00:00Z","next_cursor":2,"items":[]})"},
        {"one item with a numeric fixed version",
         R"({"saved_at":"2024-06-01T12:00:00Z","next_cursor":null,"items":[)" + item +
             R"(,{"ulid":"B","affected":[{"fixed_version":1}]}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Prefs prefs(file());
        // All cases use the same file and key, so this replaces the entry the previous case left.
        prefs.setString("cache.feed.needs_action", c.entry);
        FeedCache cache(prefs, "");
        EXPECT_EQ(cache.read(FeedList::needsAction), std::nullopt);
        EXPECT_EQ(prefs.getString("cache.feed.needs_action"), c.entry);
    }

    Prefs prefs(file());
    // Here next_cursor is absent. That reads as no cursor, whereas a cursor of the wrong type
    // above voids the entry.
    prefs.setString("cache.feed.needs_action", R"({"saved_at":"2024-06-01T12:00:00Z","items":[)" + item + "]}");
    const auto noCursor = FeedCache(prefs, "").read(FeedList::needsAction);
    ASSERT_TRUE(noCursor);
    EXPECT_EQ(noCursor->items.size(), 1u);
    EXPECT_EQ(noCursor->nextCursor, std::nullopt);
}

TEST_F(FeedCacheTest, DigestsKeepTheObjectAsSent) {
    Prefs prefs(file());
    FeedCache cache(prefs, "radar.");
    const Json digest = Json::parse(R"({"period":"daily","sections":[],"news":[{"title":"t"}]})");
    runTask(cache.writeDigest("daily", digest));
    EXPECT_EQ(cache.readDigest("daily"), digest);
    // The digest is stored bare, with no saved_at around it as the lists have.
    EXPECT_EQ(prefs.getString("radar.cache.digest.daily"), digest.dump());
    EXPECT_EQ(cache.readDigest("weekly"), std::nullopt);
    // Valid JSON, but an array: a digest must be an object.
    prefs.setString("radar.cache.digest.weekly", "[1]");
    EXPECT_EQ(cache.readDigest("weekly"), std::nullopt);
}

TEST_F(FeedCacheTest, ClearRemovesOnlyKeysUnderTheCachePrefix) {
    struct Case {
        const char* name;
        std::string prefsPrefix;
        std::vector<std::string> gone;
        std::vector<std::string> kept;
    };
    // The near misses matter: radar.cachex lacks the dot after cache, notes.cache.x has it in the
    // middle, and with an empty prefix radar.cache.feed.resolved belongs to someone else.
    const std::vector<Case> cases{
        {"embedded",
         "radar.",
         {"radar.cache.feed.watching", "radar.cache.digest.weekly"},
         {"radar.push.registered_token", "cache.feed.watching", "notes.cache.x", "radar.cachex"}},
        {"standalone",
         "",
         {"cache.feed.resolved", "cache.digest.daily"},
         {"push.registered_token", "whats_new.seen", "radar.cache.feed.resolved"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory per case, because the count of keys at the end would include leftovers of
        // the case before.
        testkit::TempDir dir;
        Prefs prefs(dir.file("p.json"));
        for (const auto& key : c.gone) prefs.setString(key, "{}");
        for (const auto& key : c.kept) prefs.setString(key, "v");
        FeedCache cache(prefs, c.prefsPrefix);
        runTask(cache.clear());
        for (const auto& key : c.gone) EXPECT_FALSE(prefs.containsKey(key)) << key;
        for (const auto& key : c.kept) EXPECT_TRUE(prefs.containsKey(key)) << key;
        EXPECT_EQ(Prefs(dir.file("p.json")).keys().size(), c.kept.size());  // removed from the file too
    }
}

TEST_F(FeedCacheTest, MoveTakesOnlyThePrefixedCacheEntries) {
    Prefs from(file());
    Prefs to(file() + ".to");
    from.setString("radar.cache.feed.watching", "{\"items\":[]}");
    from.setString("radar.cache.digest.daily", "{}");
    from.setString("radar.whats_new.seen", "3");
    from.setString("cache.feed.watching", "standalone");

    FeedCache::move(from, to, "radar.");

    // The order counts as well: keys come in the order they were set, feed before digest, and keep
    // their prefix in the new store.
    EXPECT_EQ(to.keys(), (std::vector<std::string>{"radar.cache.feed.watching", "radar.cache.digest.daily"}));
    EXPECT_EQ(to.getString("radar.cache.feed.watching"), "{\"items\":[]}");
    EXPECT_EQ(from.keys(), (std::vector<std::string>{"radar.whats_new.seen", "cache.feed.watching"}));
}
