// Radar models: lenient readers, the three strict fields, and the JSON written back.

#include <gtest/gtest.h>

#include "radar/data/models.h"

using namespace radar;
using namespace std::chrono;

namespace {

// Checks how the Radar models turn server JSON into values and write them back. parse and utc
// build the inputs and the expected times; the larger tests run a table in which a row holds a
// document and either what it must read as or that it must fail. Most wrong types fall back to a
// default or an empty value, while a mistyped fixed_version, daily_cap or timezone throws
// FormatError. Items and settings also go through toJson, where key order and nulls are part of
// what is compared.
Json parse(const char* text) { return Json::parse(text); }

// us counts microseconds within the second, so utc(2024, 3, 1, 8, 0, 0, 500000) is half a second
// past 08:00:00.
Timestamp utc(int y, unsigned mo, unsigned d, int h, int mi, int s, int us) {
    return Timestamp(sys_days(year_month_day(year(y), month(mo), day(d)))) + hours(h) + minutes(mi) + seconds(s) +
           microseconds(us);
}

}  // namespace

TEST(RadarModels, ItemReadsLenientlyAndFailsOnlyOnAMistypedFixedVersion) {
    struct Case {
        const char* name;
        const char* json;
        bool fails;
        // Null for rows that must fail. The loop looks at fails first, because calling an empty
        // std::function throws.
        std::function<void(const Item&)> check;
    };
    const std::vector<Case> cases{
        {"unknown level", R"({"ulid":"A","level":"urgent"})", false,
         [](const Item& i) { EXPECT_EQ(i.level, Level::fyi); }},
        {"status not a text", R"({"status":3})", false, [](const Item& i) { EXPECT_EQ(i.status, ItemStatus::open); }},
        {"empty last change", R"({"last_change":""})", false,
         [](const Item& i) { EXPECT_EQ(i.lastChange, std::nullopt); }},
        {"known keys", R"({"level":"heads_up","status":"snoozed","last_change":"kev"})", false,
         [](const Item& i) {
             EXPECT_EQ(i.level, Level::headsUp);
             EXPECT_EQ(i.status, ItemStatus::snoozed);
             EXPECT_EQ(i.lastChange, ItemChange::kev);
         }},
        {"blank fix", R"({"fix":"   "})", false, [](const Item& i) { EXPECT_EQ(i.fix, std::nullopt); }},
        {"fix kept as sent", R"({"fix":" Upgrade "})", false, [](const Item& i) { EXPECT_EQ(i.fix, " Upgrade "); }},
        {"cve ids not a list", R"({"cve_ids":"CVE-1"})", false, [](const Item& i) { EXPECT_TRUE(i.cveIds.empty()); }},
        {"cve ids mixed", R"({"cve_ids":[5,"CVE-2"]})", false,
         [](const Item& i) { EXPECT_EQ(i.cveIds, (std::vector<std::string>{"5", "CVE-2"})); }},
        {"epss as text", R"({"epss":"0.5","cvss":"n/a"})", false,
         [](const Item& i) {
             // A text that holds a number is read as that number. "n/a" holds none, so cvss stays
             // unset instead of becoming zero.
             EXPECT_EQ(i.epss, 0.5);
             EXPECT_EQ(i.cvss, std::nullopt);
         }},
        {"flags only from true", R"({"kev":"true","unread":1,"unconfirmed":true})", false,
         [](const Item& i) {
             // Only a JSON true sets a flag; the text "true" and the number 1 both leave it off.
             EXPECT_FALSE(i.kev);
             EXPECT_FALSE(i.unread);
             EXPECT_TRUE(i.unconfirmed);
         }},
        {"affected skips non-objects", R"({"affected":[1,{"asset_name":"db"}]})", false,
         [](const Item& i) {
             // ASSERT leaves only this lambda, which is enough to keep affected[0] from being read
             // on an empty list.
             ASSERT_EQ(i.affected.size(), 1u);
             // Missing texts come out empty, but a missing fixed version comes out as none.
             EXPECT_EQ(i.affected[0], (AffectedAsset{"", "db", "", "", std::nullopt}));
         }},
        {"texts from other values", R"({"ulid":5,"title":null,"summary":true})", false,
         [](const Item& i) {
             // Numbers and booleans become their JSON text, while null becomes an empty text and
             // not "null".
             EXPECT_EQ(i.ulid, "5");
             EXPECT_EQ(i.title, "");
             EXPECT_EQ(i.summary, "true");
         }},
        {"bad dates read as none", R"({"snoozed_until":"soon","updated_at":"","first_seen_at":7})", false,
         [](const Item& i) {
             // A bad date costs only its own field: the item is still read and nothing is thrown.
             EXPECT_EQ(i.snoozedUntil, std::nullopt);
             EXPECT_EQ(i.updatedAt, std::nullopt);
             EXPECT_EQ(i.firstSeenAt, std::nullopt);
         }},
        {"date with offset", R"({"changed_at":"2024-03-01T10:00:00.5+02:00"})", false,
         [](const Item& i) { EXPECT_EQ(i.changedAt, utc(2024, 3, 1, 8, 0, 0, 500000)); }},
        {"fixed version null", R"({"affected":[{"fixed_version":null}]})", false,
         [](const Item& i) { EXPECT_EQ(i.affected.at(0).fixedVersion, std::nullopt); }},
        {"fixed version number", R"({"affected":[{"asset_name":"db","fixed_version":2}]})", true, nullptr},
        {"fixed version list", R"({"affected":[{"fixed_version":["2"]}]})", true, nullptr},
        {"not an object at all", R"([1,2])", false, [](const Item& i) { EXPECT_EQ(i.ulid, ""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fails) {
            // The mistyped field sits in one affected entry, yet the whole item is refused.
            EXPECT_THROW(Item::fromJson(parse(c.json)), FormatError);
        } else {
            c.check(Item::fromJson(parse(c.json)));
        }
    }
}

TEST(RadarModels, ItemToJsonWritesTheFixedKeysAndReadsBackEqual) {
    Item item;
    item.ulid = "01HITEM";
    item.level = Level::critical;
    item.title = "OpenSSL";
    item.summary = "Heap overflow";
    item.unconfirmed = true;
    item.cveIds = {"CVE-2024-1", "CVE-2024-2"};
    item.kev = true;
    item.epss = 0.973;
    item.cvss = 9.8;
    item.affected = {{"A1", "web", "openssl", "3.0.1", "3.0.9"}, {"A2", "db", "libssl", "1.1", std::nullopt}};
    item.fix = "Upgrade";
    item.status = ItemStatus::snoozed;
    item.snoozedUntil = utc(2024, 5, 6, 7, 8, 9, 123456);
    // One microsecond is .000001 as text, so lost leading zeros would show up when the item is
    // read back.
    item.firstSeenAt = utc(2024, 1, 1, 0, 0, 0, 1);
    item.updatedAt = utc(2024, 2, 29, 23, 59, 59, 999999);
    item.unread = true;
    item.changedAt = std::nullopt;
    item.lastChange = ItemChange::regressed;

    const Json json = item.toJson();
    std::vector<std::string> keys;
    for (const auto& [k, v] : json.items()) keys.push_back(k);
    // This order is not alphabetical, so it holds only while Json keeps keys as they were
    // inserted; a sorted object would start with "affected".
    EXPECT_EQ(keys, (std::vector<std::string>{"ulid", "level", "title", "summary", "unconfirmed", "cve_ids", "kev",
                                              "epss", "cvss", "affected", "fix", "status", "snoozed_until",
                                              "first_seen_at", "updated_at", "unread", "changed_at", "last_change"}));
    EXPECT_EQ(json["level"], "critical");
    // The fraction has all six digits, which the equality check after the round trip needs.
    EXPECT_EQ(json["snoozed_until"], "2024-05-06T07:08:09.123456Z");
    EXPECT_TRUE(json["changed_at"].is_null());
    EXPECT_EQ(json["affected"][1].dump(),
              R"({"asset_ulid":"A2","asset_name":"db","component":"libssl","installed_version":"1.1","fixed_version":null})");

    // Through text as well, as the cache stores it.
    EXPECT_EQ(Item::fromJson(Json::parse(json.dump())), item);

    // Fields without a value are written as null instead of being left out, and null must read
    // back as none for the two items to be equal.
    Item bare;
    const Json empty = bare.toJson();
    EXPECT_TRUE(empty["epss"].is_null());
    EXPECT_TRUE(empty["fix"].is_null());
    EXPECT_TRUE(empty["last_change"].is_null());
    EXPECT_EQ(Item::fromJson(empty), bare);
}

TEST(RadarModels, ItemCopyWithAndAffectedNames) {
    Item item;
    item.status = ItemStatus::snoozed;
    item.snoozedUntil = utc(2024, 1, 1, 0, 0, 0, 0);
    item.unread = true;
    const auto later = utc(2024, 2, 1, 0, 0, 0, 0);

    // With the acknowledged status and a true third argument, the time passed along is dropped.
    // The next call leaves both out, and there the time is taken.
    EXPECT_EQ(item.copyWith(ItemStatus::acknowledged, later, true).snoozedUntil, std::nullopt);
    EXPECT_EQ(item.copyWith(std::nullopt, later).snoozedUntil, later);
    const Item same = item.copyWith();
    EXPECT_EQ(same, item);
    // The fourth argument sets unread. False is a value here and not the same as leaving it out,
    // so it replaces the true set above.
    EXPECT_FALSE(item.copyWith(std::nullopt, std::nullopt, false, false).unread);

    item.affected = {{"", "web", "", "", {}}, {"", "", "", "", {}}, {"", "db", "", "", {}}, {"", "web", "", "", {}}};
    // The empty name is skipped and the second "web" is not repeated; the rest keep the order in
    // which they first appear.
    EXPECT_EQ(item.affectedNames(), "web, db");
}

TEST(RadarModels, PagesDetailsAndDigests) {
    // The 7 is skipped, so B moves up to index 1. An empty cursor reads as none, the same as a
    // page with nothing after it.
    const auto page = FeedPage::fromJson(parse(R"({"data":[{"ulid":"A"},7,{"ulid":"B"}],"next_cursor":""})"));
    ASSERT_EQ(page.items.size(), 2u);
    EXPECT_EQ(page.items[1].ulid, "B");
    EXPECT_EQ(page.nextCursor, std::nullopt);
    EXPECT_EQ(page.counts, std::nullopt);

    // A page without data is still read. The counts accept a number as text, and 2.7 is cut to 2.
    const auto counted = FeedPage::fromJson(parse(R"({"next_cursor":"c2","counts":{"needs_action":"4","list_unread":2.7}})"));
    EXPECT_EQ(counted.nextCursor, "c2");
    EXPECT_EQ(counted.counts, (FeedCounts{4, 2}));

    // The detail is taken out of its data wrapper. An ai block whose texts are all empty counts as
    // no ai at all. References may be objects with a url or plain texts, and the empty one is
    // dropped, leaving a and b.
    const auto wrapped = ItemDetail::fromJson(parse(
        R"({"data":{"ulid":"X","description":"d","ai":{"what_happened":"","am_i_affected":"","what_to_do":""},
            "references":[{"url":"a"},"b",""],"aliases":[3]}})"));
    EXPECT_EQ(wrapped.item.ulid, "X");
    EXPECT_EQ(wrapped.description, "d");
    EXPECT_EQ(wrapped.ai.has_value(), false);
    EXPECT_EQ(wrapped.references, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(wrapped.aliases, (std::vector<std::string>{"3"}));

    // When the outer object has a ulid of its own it is the item, and the data inside it is not
    // unwrapped.
    const auto both = ItemDetail::fromJson(
        parse(R"({"ulid":"OUTER","data":{"ulid":"INNER"},"ai":{"what_to_do":"patch"}})"));
    EXPECT_EQ(both.item.ulid, "OUTER");
    ASSERT_TRUE(both.ai);
    EXPECT_EQ(both.ai->whatToDo, "patch");

    // A section without items does not count as content, though it can still be read from
    // sections. One news entry is enough to make a digest non-empty.
    const auto digest = Digest::fromJson(parse(R"({"sections":[{"level":"critical","items":[]}],"news":[]})"));
    EXPECT_TRUE(digest.isEmpty());
    EXPECT_EQ(digest.sections.at(0).level, Level::critical);
    EXPECT_FALSE(Digest::fromJson(parse(R"({"news":[{"title":"t"}]})")).isEmpty());

    // An unknown status reads as error, so a source is not reported as ok by default.
    const auto source = SourceHealth::fromJson(parse(R"({"name":"A","status":"paused","last_error":""})"));
    EXPECT_EQ(source.status, SourceStatus::error);
    EXPECT_EQ(source.lastError, std::nullopt);
    EXPECT_EQ(SourceHealth::fromJson(parse(R"({"status":"needs_key"})")).status, SourceStatus::needsKey);

    EXPECT_EQ(MarkAllPreview::fromJson(parse(R"({"count":"x"})")).count, 0);
    const auto result = MarkAllResult::fromJson(parse(R"({"batch":"b1","count":3})"));
    EXPECT_EQ(result.batch, "b1");
    EXPECT_EQ(result.count, 3);
}

TEST(RadarModels, SettingsReadTheirDefaultsAndFailOnMistypedZoneOrCap) {
    struct Case {
        const char* name;
        const char* json;
        std::optional<RadarSettings> expected;  // none: the read fails
    };
    // Quiet times lose their seconds, so 22:00:00 becomes 22:00, while 7:00 and the number 700
    // read as none. A cap of 12.9 is cut to 12, not rounded to 13. A cap sent as the text "12"
    // fails, unlike an item's epss, which may be text.
    const std::vector<Case> cases{
        {"empty gives defaults", "{}", RadarSettings{std::nullopt, std::nullopt, "UTC", 10}},
        {"seconds dropped", R"({"quiet_start":"22:00:00","quiet_end":"07:30"})",
         RadarSettings{"22:00", "07:30", "UTC", 10}},
        {"short quiet time", R"({"quiet_start":"7:00","quiet_end":700})", RadarSettings{std::nullopt, std::nullopt, "UTC", 10}},
        {"cap truncated", R"({"daily_cap":12.9,"timezone":"Europe/Oslo"})",
         RadarSettings{std::nullopt, std::nullopt, "Europe/Oslo", 12}},
        {"data wrapper", R"({"data":{"daily_cap":3}})", RadarSettings{std::nullopt, std::nullopt, "UTC", 3}},
        {"nulls are absent", R"({"daily_cap":null,"timezone":null})", RadarSettings{std::nullopt, std::nullopt, "UTC", 10}},
        {"cap as text", R"({"daily_cap":"12"})", std::nullopt},
        {"zone as number", R"({"timezone":1})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.expected) {
            EXPECT_EQ(RadarSettings::fromJson(parse(c.json)), *c.expected);
        } else {
            EXPECT_THROW(RadarSettings::fromJson(parse(c.json)), FormatError);
        }
    }

    const RadarSettings settings{"22:00", std::nullopt, "Europe/Oslo", 5};
    // The exact text is compared, so key order matters and an unset quiet end has to appear as
    // null.
    EXPECT_EQ(settings.toJson().dump(), R"({"quiet_start":"22:00","quiet_end":null,"timezone":"Europe/Oslo","daily_cap":5})");
    // The zone is not among the arguments and is carried over from the original.
    EXPECT_EQ(settings.copyWith("23:00", "06:00", 7), (RadarSettings{"23:00", "06:00", "Europe/Oslo", 7}));
    // The last argument clears both quiet times and wins over the ones passed in the same call. A
    // cap of none keeps the 5.
    EXPECT_EQ(settings.copyWith("23:00", "06:00", std::nullopt, true), (RadarSettings{std::nullopt, std::nullopt, "Europe/Oslo", 5}));
}
