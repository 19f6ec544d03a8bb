/*
 * Stores feed lists and digests as JSON text in a preferences store and reads them back from
 * there. Reading and writing build the store key with the same helpers, so whatever was written
 * for a list or period is what the next read finds. A feed entry wraps its items with the save
 * time and the paging cursor, while a digest is stored as the raw object it was given. Reading
 * checks the shape of an entry before building from it, and moving or clearing picks entries by
 * the shared prefix.
 */
#include "radar/data/feed_cache.h"
#include "platform/json/json_reader.h"

namespace radar {

// With a prefix of "radar." the stored prefix becomes "radar.cache.", so the watching list is kept
// under "radar.cache.feed.watching".
FeedCache::FeedCache(platform::prefs::Prefs& prefs, std::string prefsPrefix)
    : _prefs(prefs), _prefix(std::move(prefsPrefix) + "cache.") {}

std::string FeedCache::feedKey(FeedList list) const { return _prefix + "feed." + key(list); }

std::string FeedCache::digestKey(const std::string& period) const { return _prefix + "digest." + period; }

std::optional<CachedFeed> FeedCache::read(FeedList list) const {
    const auto text = _prefs.getString(feedKey(list));
    if (!text) return std::nullopt;
    const auto json = platform::json::readOrdered(*text);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;

    const Json& items = json_read::member(json, "items");
    const Json& savedAt = json_read::member(json, "saved_at");
    const Json& cursor = json_read::member(json, "next_cursor");
    // A null cursor is valid, since write stores null when there is no further page; any other
    // non-text value rejects the entry.
    if (!items.is_array() || !savedAt.is_string() || !(cursor.is_string() || cursor.is_null())) return std::nullopt;
    const auto saved = parseIsoDateTime(savedAt.get_ref<const std::string&>());
    if (!saved) return std::nullopt;

    CachedFeed feed{{}, *saved, cursor.is_string() ? std::optional(cursor.get<std::string>()) : std::nullopt};
    try {
        for (const auto& element : items) {
            // One bad element rejects the whole list, so a caller never gets a partial feed.
            if (!element.is_object()) return std::nullopt;
            feed.items.push_back(Item::fromJson(element));
        }
    } catch (const FormatError&) {
        return std::nullopt;
    }
    return feed;
}

QCoro::Task<> FeedCache::write(FeedList list, std::vector<Item> items, std::optional<std::string> nextCursor,
                               Timestamp savedAt) {
    Json entry = Json::object();
    entry["saved_at"] = formatIsoUtc(savedAt);
    entry["next_cursor"] = nextCursor ? Json(*nextCursor) : Json(nullptr);
    Json list_ = Json::array();
    for (const auto& item : items) list_.push_back(item.toJson());
    entry["items"] = std::move(list_);
    _prefs.setString(feedKey(list), entry.dump());
    co_return;
}

std::optional<Json> FeedCache::readDigest(const std::string& period) const {
    const auto text = _prefs.getString(digestKey(period));
    if (!text) return std::nullopt;
    auto json = platform::json::readOrdered(*text);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    return json;
}

QCoro::Task<> FeedCache::writeDigest(std::string period, Json json) {
    _prefs.setString(digestKey(period), json.dump());
    co_return;
}

void FeedCache::move(platform::prefs::Prefs& from, platform::prefs::Prefs& to, const std::string& prefsPrefix) {
    const FeedCache cache(from, prefsPrefix);
    for (const auto& key : from.keys()) {
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // plain prefix test.
        if (key.rfind(cache.prefix(), 0) != 0) continue;
        if (const auto text = from.getString(key)) to.setString(key, *text);
        from.remove(key);
    }
}

QCoro::Task<> FeedCache::clear() {
    const auto keys = _prefs.keys();
    for (const auto& key : keys) {
        if (key.rfind(_prefix, 0) == 0) _prefs.remove(key);
    }
    co_return;
}

}  // namespace radar
