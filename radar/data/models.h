#pragma once
// Radar's value types and their JSON forms. Readers are lenient: a missing or mistyped
// value becomes a default; only "fixed_version", "timezone" and "daily_cap" of the wrong
// type make a read fail (FormatError).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "radar/core/json_read.h"

namespace radar {

// Declaration order is the index the severity tag picks its colour by.
enum class Level { critical, headsUp, important, fyi };
enum class ItemStatus { open, acknowledged, snoozed, resolved };
enum class ItemChange { level, kev, exploited, fix, regressed };
enum class SourceStatus { ok, error, needsKey, disabled };
enum class FeedList { needsAction, watching, resolved };
enum class FeedFilter { all, newOnly };

const char* key(Level value);
const char* label(Level value);
const char* key(ItemStatus value);
const char* key(ItemChange value);
const char* label(ItemChange value);
const char* key(SourceStatus value);
const char* label(SourceStatus value);
const char* key(FeedList value);
const char* label(FeedList value);
const char* key(FeedFilter value);
const char* label(FeedFilter value);

// Unknown, absent or non-text values give the documented default.
Level parseLevel(const Json& value);             // fyi
ItemStatus parseItemStatus(const Json& value);   // open
std::optional<ItemChange> parseItemChange(const Json& value);  // none
SourceStatus parseSourceStatus(const Json& value);             // error

// The list an item of this status belongs to.
FeedList listOf(ItemStatus status);

struct AffectedAsset {
    std::string assetUlid;
    std::string assetName;
    std::string component;
    std::string installedVersion;
    std::optional<std::string> fixedVersion;

    // "fixed_version" that is neither a text nor absent throws FormatError.
    static AffectedAsset fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const AffectedAsset&) const = default;
};

struct Item {
    std::string ulid;
    Level level = Level::fyi;
    std::string title;
    std::string summary;
    bool unconfirmed = false;
    std::vector<std::string> cveIds;
    bool kev = false;
    std::optional<double> epss;
    std::optional<double> cvss;
    std::vector<AffectedAsset> affected;
    std::optional<std::string> fix;
    ItemStatus status = ItemStatus::open;
    std::optional<Timestamp> snoozedUntil;
    std::optional<Timestamp> firstSeenAt;
    std::optional<Timestamp> updatedAt;
    bool unread = false;
    std::optional<Timestamp> changedAt;
    std::optional<ItemChange> lastChange;

    static Item fromJson(const Json& json);
    // Exactly the 18 keys in their fixed order; date-times as UTC text.
    Json toJson() const;

    // `clearSnooze` wins over a given `snoozedUntil`.
    Item copyWith(std::optional<ItemStatus> newStatus = std::nullopt,
                  std::optional<Timestamp> newSnoozedUntil = std::nullopt, bool clearSnooze = false,
                  std::optional<bool> newUnread = std::nullopt) const;

    // Asset names in order, empty and repeated ones dropped, joined with ", ".
    std::string affectedNames() const;

    bool operator==(const Item&) const = default;
};

struct FeedCounts {
    std::optional<std::int64_t> needsAction;
    std::optional<std::int64_t> listUnread;

    static FeedCounts fromJson(const Json& json);
    bool operator==(const FeedCounts&) const = default;
};

struct FeedPage {
    std::vector<Item> items;
    std::optional<std::string> nextCursor;
    std::optional<FeedCounts> counts;

    static FeedPage fromJson(const Json& json);
};

struct AiSummary {
    std::string whatHappened;
    std::string amIAffected;
    std::string whatToDo;

    // None unless "ai" is an object with at least one non-empty text.
    static std::optional<AiSummary> fromJson(const Json& json);
};

struct NewsLink {
    std::string title;
    std::string url;
    std::string source;
    std::optional<Timestamp> publishedAt;

    static NewsLink fromJson(const Json& json);
};

struct SourceLink {
    std::string name;
    std::string url;
    std::optional<Timestamp> publishedAt;

    static SourceLink fromJson(const Json& json);
};

struct ItemDetail {
    Item item;
    std::string description;
    std::vector<SourceLink> sources;
    std::vector<NewsLink> news;
    std::optional<AiSummary> ai;
    std::vector<std::string> references;
    std::vector<std::string> aliases;

    // Reads the object under "data" when the body has no "ulid" of its own.
    static ItemDetail fromJson(const Json& json);
};

struct DigestSection {
    Level level = Level::fyi;
    std::vector<Item> items;

    static DigestSection fromJson(const Json& json);
};

struct Digest {
    std::optional<Timestamp> generatedAt;
    std::vector<DigestSection> sections;
    std::vector<NewsLink> news;

    static Digest fromJson(const Json& json);
    bool isEmpty() const;
};

struct MarkAllPreview {
    std::int64_t count = 0;
    std::int64_t needsAction = 0;

    static MarkAllPreview fromJson(const Json& json);
};

struct MarkAllResult {
    std::string batch;
    std::int64_t count = 0;

    static MarkAllResult fromJson(const Json& json);
};

struct SourceHealth {
    std::string name;
    SourceStatus status = SourceStatus::error;
    std::optional<Timestamp> lastRunAt;
    std::optional<std::string> lastError;

    static SourceHealth fromJson(const Json& json);
};

struct RadarSettings {
    std::optional<std::string> quietStart;  // "HH:mm"
    std::optional<std::string> quietEnd;
    std::string timezone = "UTC";
    std::int64_t dailyCap = 10;

    // Reads the object under "data" when there is one. "timezone" and "daily_cap" of
    // the wrong type throw FormatError.
    static RadarSettings fromJson(const Json& json);
    Json toJson() const;
    // `clearQuiet` empties both quiet times; the time zone is always kept.
    RadarSettings copyWith(std::optional<std::string> newQuietStart = std::nullopt,
                           std::optional<std::string> newQuietEnd = std::nullopt,
                           std::optional<std::int64_t> newDailyCap = std::nullopt, bool clearQuiet = false) const;

    bool operator==(const RadarSettings&) const = default;
};

}  // namespace radar
