/*
 * Turns server and cache JSON into Radar's value types and back, and gives the enums their wire
 * keys and display labels. Each composite type reads its own fields and hands nested arrays to a
 * shared helper that calls the element type's reader, so a page reaches its items and their
 * affected assets in one pass. Enum parsing searches the same keys that writing emits, which keeps
 * both directions in step. A strict field of the wrong type throws FormatError, and nothing here
 * catches it, so it fails the whole outer read.
 */
#include "radar/data/models.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace radar {

using namespace json_read;

namespace {

// Compares the text with the key of each candidate in turn, so no second table of strings has to
// be kept in step with key(). For example "heads_up" gives Level::headsUp, while "Heads_Up"
// matches nothing because the comparison is exact. The caller chooses the default for an empty
// result.
template <typename E, std::size_t N>
std::optional<E> parseKey(const Json& value, const E (&values)[N]) {
    if (!value.is_string()) return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    for (E candidate : values) {
        if (text == key(candidate)) return candidate;
    }
    return std::nullopt;
}

// Parsing recognises only the values listed in these arrays. A new enumerator must be added here
// as well as in key(), or it would be written correctly but read back as the default.
const Level kLevels[] = {Level::critical, Level::headsUp, Level::important, Level::fyi};
const ItemStatus kStatuses[] = {ItemStatus::open, ItemStatus::acknowledged, ItemStatus::snoozed, ItemStatus::resolved};
const ItemChange kChanges[] = {ItemChange::level, ItemChange::kev, ItemChange::exploited, ItemChange::fix,
                               ItemChange::regressed};
const SourceStatus kSourceStatuses[] = {SourceStatus::ok, SourceStatus::error, SourceStatus::needsKey,
                                        SourceStatus::disabled};

// An absent time is written as null, so the key stays present in the object.
Json dateJson(const std::optional<Timestamp>& time) { return time ? Json(formatIsoUtc(*time)) : Json(nullptr); }

template <typename T>
Json optionalJson(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Elements keep their order. An exception from one element's reader leaves this function at once,
// so the elements already read are dropped too.
template <typename T>
std::vector<T> readEach(const Json& value) {
    std::vector<T> out;
    for (const auto& element : objectList(value)) out.push_back(T::fromJson(element));
    return out;
}

// Keeps the first five characters, so "22:30:00" becomes "22:30". Shorter text such as "7:00"
// gives none. Only the length is checked, not whether the characters form a time.
std::optional<std::string> quietTime(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() < 5) return std::nullopt;
    return text.substr(0, 5);
}

}  // namespace

// These texts are the stored and transmitted form, and parseLevel matches against them. Changing
// one makes entries already in the cache read back as fyi.
const char* key(Level value) {
    switch (value) {
    case Level::critical: return "critical";
    case Level::headsUp: return "heads_up";
    case Level::important: return "important";
    case Level::fyi: return "fyi";
    }
    // Reached only by a value outside the enumerators. The fallback is the same level that
    // parseLevel uses for unknown text.
    return "fyi";
}

const char* label(Level value) {
    switch (value) {
    case Level::critical: return "Critical";
    case Level::headsUp: return "Heads-up";
    case Level::important: return "Important";
    case Level::fyi: return "FYI";
    }
    return "FYI";
}

const char* key(ItemStatus value) {
    switch (value) {
    case ItemStatus::open: return "open";
    case ItemStatus::acknowledged: return "acknowledged";
    case ItemStatus::snoozed: return "snoozed";
    case ItemStatus::resolved: return "resolved";
    }
    return "open";
}

const char* key(ItemChange value) {
    switch (value) {
    case ItemChange::level: return "level";
    case ItemChange::kev: return "kev";
    case ItemChange::exploited: return "exploited";
    case ItemChange::fix: return "fix";
    case ItemChange::regressed: return "regressed";
    }
    return "level";
}

const char* label(ItemChange value) {
    switch (value) {
    case ItemChange::level: return "Severity raised";
    case ItemChange::kev: return "Actively exploited (CISA KEV)";
    case ItemChange::exploited: return "Exploitation confirmed";
    case ItemChange::fix: return "Fix released";
    case ItemChange::regressed: return "Came back";
    }
    // Unlike key(), which falls back to "level", a value outside the enumerators gets an empty
    // label here.
    return "";
}

const char* key(SourceStatus value) {
    switch (value) {
    case SourceStatus::ok: return "ok";
    case SourceStatus::error: return "error";
    case SourceStatus::needsKey: return "needs_key";
    case SourceStatus::disabled: return "disabled";
    }
    return "error";
}

const char* label(SourceStatus value) {
    switch (value) {
    case SourceStatus::ok: return "OK";
    case SourceStatus::error: return "Error";
    case SourceStatus::needsKey: return "Needs API key";
    case SourceStatus::disabled: return "Disabled";
    }
    return "Error";
}

// These keys serve twice: as the "list" query value of a feed request and as the last part of the
// cache key.
const char* key(FeedList value) {
    switch (value) {
    case FeedList::needsAction: return "needs_action";
    case FeedList::watching: return "watching";
    case FeedList::resolved: return "resolved";
    }
    return "needs_action";
}

const char* label(FeedList value) {
    switch (value) {
    case FeedList::needsAction: return "Needs action";
    case FeedList::watching: return "Watching";
    case FeedList::resolved: return "Resolved";
    }
    return "";
}

const char* key(FeedFilter value) { return value == FeedFilter::all ? "all" : "new"; }
const char* label(FeedFilter value) { return value == FeedFilter::all ? "All" : "New"; }

Level parseLevel(const Json& value) { return parseKey(value, kLevels).value_or(Level::fyi); }
ItemStatus parseItemStatus(const Json& value) { return parseKey(value, kStatuses).value_or(ItemStatus::open); }
// No default is applied here, because an item without a known last change is a valid state and
// must stay distinct from a raised level.
std::optional<ItemChange> parseItemChange(const Json& value) { return parseKey(value, kChanges); }
SourceStatus parseSourceStatus(const Json& value) {
    return parseKey(value, kSourceStatuses).value_or(SourceStatus::error);
}

// Acknowledged and snoozed items share the watching list, so four statuses map onto three lists.
// Moving an item from snoozed to acknowledged therefore does not change its list.
FeedList listOf(ItemStatus status) {
    switch (status) {
    case ItemStatus::open: return FeedList::needsAction;
    case ItemStatus::acknowledged:
    case ItemStatus::snoozed: return FeedList::watching;
    case ItemStatus::resolved: return FeedList::resolved;
    }
    return FeedList::needsAction;
}

AffectedAsset AffectedAsset::fromJson(const Json& json) {
    AffectedAsset asset;
    asset.assetUlid = text(member(json, "asset_ulid"));
    asset.assetName = text(member(json, "asset_name"));
    asset.component = text(member(json, "component"));
    asset.installedVersion = text(member(json, "installed_version"));
    // Null leaves the field empty, text fills it, and anything else, such as the number 2, throws.
    // The exception passes through the enclosing item and any page, digest or detail that holds
    // it.
    const Json& fixed = member(json, "fixed_version");
    if (fixed.is_string()) {
        asset.fixedVersion = fixed.get<std::string>();
    } else if (!fixed.is_null()) {
        throw FormatError("\"fixed_version\" is neither a text nor absent");
    }
    return asset;
}

Json AffectedAsset::toJson() const {
    Json json = Json::object();
    json["asset_ulid"] = assetUlid;
    json["asset_name"] = assetName;
    json["component"] = component;
    json["installed_version"] = installedVersion;
    json["fixed_version"] = optionalJson(fixedVersion);
    return json;
}

// Keys must match those in toJson, because FeedCache writes items with one and reads them back
// with the other.
Item Item::fromJson(const Json& json) {
    Item item;
    item.ulid = text(member(json, "ulid"));
    item.level = parseLevel(member(json, "level"));
    item.title = text(member(json, "title"));
    item.summary = text(member(json, "summary"));
    item.unconfirmed = flag(member(json, "unconfirmed"));
    // A value that is not an array leaves the list empty. Elements go through textForm without a
    // type check here, so each one adds an entry.
    const Json& cves = member(json, "cve_ids");
    if (cves.is_array()) {
        for (const auto& cve : cves) item.cveIds.push_back(textForm(cve));
    }
    item.kev = flag(member(json, "kev"));
    item.epss = realNumber(member(json, "epss"));
    item.cvss = realNumber(member(json, "cvss"));
    item.affected = readEach<AffectedAsset>(member(json, "affected"));
    const Json& fix = member(json, "fix");
    if (fix.is_string()) {
        const auto& text = fix.get_ref<const std::string&>();
        // The range from tab to carriage return covers tab, line feed, vertical tab, form feed and
        // carriage return. Empty text also counts as blank, because all_of is true over an empty
        // range.
        const bool blank = std::all_of(text.begin(), text.end(), [](unsigned char c) {
            return c == ' ' || (c >= '\t' && c <= '\r');
        });
        // Blank text is treated as no fix at all. Other text is kept exactly as received,
        // including any spaces around it.
        if (!blank) item.fix = text;
    }
    item.status = parseItemStatus(member(json, "status"));
    item.snoozedUntil = dateTime(member(json, "snoozed_until"));
    item.firstSeenAt = dateTime(member(json, "first_seen_at"));
    item.updatedAt = dateTime(member(json, "updated_at"));
    item.unread = flag(member(json, "unread"));
    item.changedAt = dateTime(member(json, "changed_at"));
    item.lastChange = parseItemChange(member(json, "last_change"));
    return item;
}

Json Item::toJson() const {
    Json json = Json::object();
    json["ulid"] = ulid;
    json["level"] = key(level);
    json["title"] = title;
    json["summary"] = summary;
    json["unconfirmed"] = unconfirmed;
    // An item without CVE ids writes an empty array, not null.
    json["cve_ids"] = cveIds;
    json["kev"] = kev;
    json["epss"] = optionalJson(epss);
    json["cvss"] = optionalJson(cvss);
    Json assets = Json::array();
    for (const auto& asset : affected) assets.push_back(asset.toJson());
    json["affected"] = std::move(assets);
    json["fix"] = optionalJson(fix);
    json["status"] = key(status);
    json["snoozed_until"] = dateJson(snoozedUntil);
    json["first_seen_at"] = dateJson(firstSeenAt);
    json["updated_at"] = dateJson(updatedAt);
    json["unread"] = unread;
    json["changed_at"] = dateJson(changedAt);
    // Tested by hand because optionalJson would store the enum value itself instead of its key,
    // and parseItemChange accepts only text.
    json["last_change"] = lastChange ? Json(key(*lastChange)) : Json(nullptr);
    return json;
}

// An empty argument means "keep the current value", so it cannot also mean "remove the snooze
// time"; that is why clearSnooze is a separate flag. Status and snooze time are independent here:
// passing a new status alone leaves the old snooze time in place.
Item Item::copyWith(std::optional<ItemStatus> newStatus, std::optional<Timestamp> newSnoozedUntil, bool clearSnooze,
                    std::optional<bool> newUnread) const {
    Item copy = *this;
    if (newStatus) copy.status = *newStatus;
    if (clearSnooze) {
        copy.snoozedUntil.reset();
    } else if (newSnoozedUntil) {
        copy.snoozedUntil = newSnoozedUntil;
    }
    if (newUnread) copy.unread = *newUnread;
    return copy;
}

std::string Item::affectedNames() const {
    std::string joined;
    std::set<std::string> taken;
    for (const auto& asset : affected) {
        // The insert reports whether the name was new, so one call both tests for and records it.
        // Assets named "web", "", "db" and "web" give "web, db". The set only detects repeats; the
        // order comes from the list.
        if (asset.assetName.empty() || !taken.insert(asset.assetName).second) continue;
        if (!joined.empty()) joined += ", ";
        joined += asset.assetName;
    }
    return joined;
}

// Missing counts stay empty instead of becoming 0, so a caller can tell "not reported" from
// "none".
FeedCounts FeedCounts::fromJson(const Json& json) {
    return FeedCounts{wholeNumber(member(json, "needs_action")), wholeNumber(member(json, "list_unread"))};
}

FeedPage FeedPage::fromJson(const Json& json) {
    FeedPage page;
    page.items = readEach<Item>(member(json, "data"));
    const Json& cursor = member(json, "next_cursor");
    // An empty cursor is treated like a missing one, so a caller that tests only for presence does
    // not request another page with it.
    if (cursor.is_string() && !cursor.get_ref<const std::string&>().empty()) page.nextCursor = cursor.get<std::string>();
    const Json& counts = member(json, "counts");
    if (counts.is_object()) page.counts = FeedCounts::fromJson(counts);
    return page;
}

std::optional<AiSummary> AiSummary::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    AiSummary summary{text(member(json, "what_happened")), text(member(json, "am_i_affected")),
                      text(member(json, "what_to_do"))};
    // Three empty texts count as no summary, so a present value has something to show in at least
    // one field.
    if (summary.whatHappened.empty() && summary.amIAffected.empty() && summary.whatToDo.empty()) return std::nullopt;
    return summary;
}

NewsLink NewsLink::fromJson(const Json& json) {
    return NewsLink{text(member(json, "title")), text(member(json, "url")), text(member(json, "source")),
                    dateTime(member(json, "published_at"))};
}

SourceLink SourceLink::fromJson(const Json& json) {
    return SourceLink{text(member(json, "name")), text(member(json, "url")), dateTime(member(json, "published_at"))};
}

ItemDetail ItemDetail::fromJson(const Json& json) {
    const Json& data = member(json, "data");
    // The test for "ulid" comes first so that a bare item that happens to have a "data" object is
    // still read from the top level. An object like {"data": {"ulid": "a"}} is read from the inner
    // one.
    const Json& body = data.is_object() && member(json, "ulid").is_null() ? data : json;
    ItemDetail detail;
    // The item's fields and the extra detail fields sit side by side in the same object, so both
    // are read from body.
    detail.item = Item::fromJson(body);
    detail.description = text(member(body, "description"));
    detail.sources = readEach<SourceLink>(member(body, "sources"));
    detail.news = readEach<NewsLink>(member(body, "news"));
    detail.ai = AiSummary::fromJson(member(body, "ai"));
    detail.references = textList(member(body, "references"));
    detail.aliases = textList(member(body, "aliases"));
    return detail;
}

DigestSection DigestSection::fromJson(const Json& json) {
    return DigestSection{parseLevel(member(json, "level")), readEach<Item>(member(json, "items"))};
}

Digest Digest::fromJson(const Json& json) {
    return Digest{dateTime(member(json, "generated_at")), readEach<DigestSection>(member(json, "sections")),
                  readEach<NewsLink>(member(json, "news"))};
}

// Sections may be present and still hold nothing, so each one's items are checked. With no
// sections at all the check is true and news alone decides.
bool Digest::isEmpty() const {
    return news.empty() &&
           std::all_of(sections.begin(), sections.end(), [](const DigestSection& s) { return s.items.empty(); });
}

MarkAllPreview MarkAllPreview::fromJson(const Json& json) {
    // Unlike FeedCounts, a count that cannot be read becomes 0 here, so both fields always hold a
    // number.
    return MarkAllPreview{wholeNumber(member(json, "count")).value_or(0),
                          wholeNumber(member(json, "needs_action")).value_or(0)};
}

MarkAllResult MarkAllResult::fromJson(const Json& json) {
    return MarkAllResult{text(member(json, "batch")), wholeNumber(member(json, "count")).value_or(0)};
}

SourceHealth SourceHealth::fromJson(const Json& json) {
    SourceHealth health;
    health.name = text(member(json, "name"));
    health.status = parseSourceStatus(member(json, "status"));
    health.lastRunAt = dateTime(member(json, "last_run_at"));
    const Json& lastError = member(json, "last_error");
    // Empty error text is dropped, so a present lastError is never blank to the point of having no
    // characters.
    if (lastError.is_string() && !lastError.get_ref<const std::string&>().empty())
        health.lastError = lastError.get<std::string>();
    return health;
}

RadarSettings RadarSettings::fromJson(const Json& json) {
    const Json& data = member(json, "data");
    const Json& body = data.is_object() ? data : json;
    RadarSettings settings;
    settings.quietStart = quietTime(member(body, "quiet_start"));
    settings.quietEnd = quietTime(member(body, "quiet_end"));
    const Json& timezone = member(body, "timezone");
    // Null keeps the "UTC" set by the member's initialiser. Text is taken as it is, without
    // checking that it names a known zone.
    if (timezone.is_string()) {
        settings.timezone = timezone.get<std::string>();
    } else if (!timezone.is_null()) {
        throw FormatError("\"timezone\" is neither a text nor absent");
    }
    const Json& cap = member(body, "daily_cap");
    // Null keeps the default of 10. A number must also convert to a whole number; if wholeNumber
    // gives none, the read fails instead of falling back to the default.
    if (cap.is_number()) {
        const auto whole = wholeNumber(cap);
        if (!whole) throw FormatError("\"daily_cap\" is out of range");
        settings.dailyCap = *whole;
    } else if (!cap.is_null()) {
        throw FormatError("\"daily_cap\" is neither a number nor absent");
    }
    return settings;
}

// Writes a flat object without a "data" wrapper, which fromJson also accepts. Empty quiet times go
// out as null, so clearing them is sent explicitly.
Json RadarSettings::toJson() const {
    Json json = Json::object();
    json["quiet_start"] = optionalJson(quietStart);
    json["quiet_end"] = optionalJson(quietEnd);
    json["timezone"] = timezone;
    json["daily_cap"] = dailyCap;
    return json;
}

RadarSettings RadarSettings::copyWith(std::optional<std::string> newQuietStart, std::optional<std::string> newQuietEnd,
                                      std::optional<std::int64_t> newDailyCap, bool clearQuiet) const {
    RadarSettings copy = *this;
    // clearQuiet takes precedence over both new times, because an empty argument already means
    // "keep". The daily cap is handled outside this branch and can change in the same call.
    if (clearQuiet) {
        copy.quietStart.reset();
        copy.quietEnd.reset();
    } else {
        if (newQuietStart) copy.quietStart = std::move(newQuietStart);
        if (newQuietEnd) copy.quietEnd = std::move(newQuietEnd);
    }
    if (newDailyCap) copy.dailyCap = *newDailyCap;
    return copy;
}

}  // namespace radar
