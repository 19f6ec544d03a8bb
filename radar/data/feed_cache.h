#pragma once
// The last loaded content of each feed list and each digest period, kept in a
// preferences store under the Radar prefix + "cache.": the shared one standalone, one in
// the data folder inside the workspace. A plain cache: an entry that cannot be read is
// absent, and stays as it is until the next write replaces it.

#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "platform/prefs/prefs.h"
#include "radar/data/models.h"

namespace radar {

struct CachedFeed {
    std::vector<Item> items;
    Timestamp savedAt;
    std::optional<std::string> nextCursor;
};

class FeedCache {
public:
    // `prefsPrefix` is "radar." inside the workspace and "" standalone; `prefs` must
    // outlive the cache.
    FeedCache(platform::prefs::Prefs& prefs, std::string prefsPrefix);

    const std::string& prefix() const { return _prefix; }
    std::string feedKey(FeedList list) const;
    std::string digestKey(const std::string& period) const;

    // Reads the in-memory value; none when absent or unreadable.
    std::optional<CachedFeed> read(FeedList list) const;
    QCoro::Task<> write(FeedList list, std::vector<Item> items, std::optional<std::string> nextCursor,
                        Timestamp savedAt);

    std::optional<Json> readDigest(const std::string& period) const;
    QCoro::Task<> writeDigest(std::string period, Json json);

    // Removes every key beginning with the cache prefix; other keys stay.
    QCoro::Task<> clear();

    // Moves the entries under `prefsPrefix` from `from`, where an earlier build kept
    // them, to `to`; other keys stay.
    static void move(platform::prefs::Prefs& from, platform::prefs::Prefs& to, const std::string& prefsPrefix);

private:
    platform::prefs::Prefs& _prefs;
    std::string _prefix;
};

}  // namespace radar
