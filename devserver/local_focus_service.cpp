/*
 * Answers the focus service's requests over a local pipe, with sessions and account state held in
 * memory and lists and schedules kept in the fake cloud. A request enters through the handler set
 * in the constructor, goes to handle and from there to a reading or an editing method; afterwards
 * the observer learns whether anything changed. No timer runs: catchUpLocked ends and starts
 * sessions when a request that depends on them arrives. _mutex guards the in-memory state, and the
 * methods ending in Locked expect their caller to hold it.
 */
#include "devserver/local_focus_service.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <utility>

#include <date/tz.h>

#include "devserver/wire.h"
#include "hub/focus/focus_errors.h"
#include "hub/focus/normalize_pattern.h"

namespace devserver {

using nlohmann::json;
using Clock = std::chrono::system_clock;

namespace {

// A ready-made blocklist: preset.import finds it by key and uses name as the name of the new list.
struct Preset {
    const char* key;
    const char* name;
    std::vector<const char*> patterns;
};

const std::vector<Preset>& presets() {
    // Built on the first call and shared from then on, so the returned reference stays valid.
    static const std::vector<Preset> all = {
        {"social", "Social media", {"facebook.com", "instagram.com", "tiktok.com", "x.com", "reddit.com"}},
        {"news", "News", {"news.ycombinator.com", "bbc.co.uk", "cnn.com", "theguardian.com"}},
        {"video", "Video", {"youtube.com", "twitch.tv", "netflix.com"}},
    };
    return all;
}

// Rows are deleted by setting deleted_at, not by removal, so readers have to filter with this. A
// missing or null value means the row is in use.
bool live(const json& row) { return !row.contains("deleted_at") || row["deleted_at"].is_null(); }

std::string lowered(std::string text) {
    // Taking the character as unsigned matters, because std::tolower is undefined for negative
    // char values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Blank text must leave here, since substr throws when its start is npos.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The id of a value sent as "id": its text form.
std::string idOf(const json& params, const char* key) {
    // Anything without a usable id gives empty text, which callers then treat as missing or not
    // found. A number 7 becomes "7".
    if (!params.is_object() || !params.contains(key)) return {};
    const json& value = params[key];
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    return {};
}

// A row for a push: without the cloud's stamp, so the cloud stamps it anew.
json unstamped(json row) {
    row.erase("updated_at");
    return row;
}

// Minutes after midnight of an "HH:MM" text; none when it is not one.
std::optional<int> minutesOfDay(const std::string& text) {
    // The shape is checked first, so std::stoi below gets two digits each time and cannot throw.
    // "9:30" is refused for its length.
    if (text.size() != 5 || text[2] != ':') return std::nullopt;
    for (const int i : {0, 1, 3, 4})
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    const int hour = std::stoi(text.substr(0, 2));
    const int minute = std::stoi(text.substr(3, 2));
    if (hour > 23 || minute > 59) return std::nullopt;
    // "07:30" gives 7 * 60 + 30 = 450.
    return hour * 60 + minute;
}

using Window = std::pair<Clock::time_point, Clock::time_point>;

// The window of `schedule` that holds `now`: on one of its weekdays, from its start to its end
// in its own time zone, ending the next day when the end is not after the start. A window
// that began yesterday may still hold `now`.
std::optional<Window> openWindow(const json& schedule, Clock::time_point now) {
    const auto start = minutesOfDay(textOf(schedule, "start_time"));
    const auto end = minutesOfDay(textOf(schedule, "end_time"));
    if (!start || !end || !schedule.contains("days_of_week") || !schedule["days_of_week"].is_array())
        return std::nullopt;
    const date::time_zone* zone = nullptr;
    try {
        // locate_zone throws for an unknown name. Such a schedule simply has no window, so it does
        // not make the whole request fail.
        zone = date::locate_zone(textOf(schedule, "timezone"));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::set<unsigned> days;
    // The values are compared with ISO weekday numbers, Monday 1 to Sunday 7, so a 0 matches no
    // day.
    for (const auto& day : schedule["days_of_week"])
        if (day.is_number()) days.insert(static_cast<unsigned>(day.get<double>()));
    // The date is taken in the schedule's own zone, which can differ from the UTC date.
    const auto today = date::floor<date::days>(zone->to_local(now));
    // For 22:00 to 06:00 on Mondays, Tuesday 02:00 is found in the second round: Monday is one day
    // back and its window closes on Tuesday at 06:00.
    for (const int back : {0, 1}) {
        const date::local_days day = today - date::days(back);
        // The weekday that counts is the one on which the window opens, not the one on which it
        // closes.
        if (!days.count(date::weekday(day).iso_encoding())) continue;
        const auto opens = day + std::chrono::minutes(*start);
        // Equal start and end times also move to the next day and so make a window of a whole day.
        const auto closes = day + std::chrono::minutes(*end) + date::days(*end <= *start ? 1 : 0);
        // On days when the clocks change, a local time can occur twice or not at all. Without a
        // choice to_sys would throw for it.
        const Window window{zone->to_sys(opens, date::choose::earliest),
                            zone->to_sys(closes, date::choose::earliest)};
        // The end is exclusive, so a window is no longer open at the very minute it closes.
        if (window.first <= now && now < window.second) return window;
    }
    return std::nullopt;
}

testkit::FakeFocusService::Reply refuse(const char* code, const char* message) {
    return testkit::FakeFocusService::Reply::refuse(code, message);
}

}  // namespace

LocalFocusService::LocalFocusService(std::string socketPath, testkit::FakeFocusCloud& cloud, Observer observer,
                                     Now now)
    : _cloud(cloud), _observer(std::move(observer)), _now(std::move(now)), _socketPath(socketPath) {
    _pipe = std::make_unique<testkit::FakeFocusService>(std::move(socketPath));
    _pipe->setRecording(false);
    // The handler keeps a pointer to this object, so the object must stay in place for as long as
    // _pipe exists.
    _pipe->setHandler([this](const std::string& method, const json& params) {
        bool changed = false;
        // This reply goes out when handle throws, because the assignment below then does not
        // happen.
        Reply reply = Reply::refuse("INTERNAL", "The service failed.");
        try {
            reply = handle(method, params, changed);
        } catch (const std::exception&) {
            changed = false;
        }
        // A reply without an envelope counts as not ok.
        const bool ok = reply.envelope && reply.envelope->value("ok", false);
        bool caughtUp = false;
        {
            std::lock_guard lock(_mutex);
            // Read and cleared in one step under the lock, so a catch-up is reported to the
            // observer once.
            caughtUp = std::exchange(_caughtUp, false);
        }
        // Called after the lock is released, so an observer may call saveState, which takes the
        // same lock. Even a refused request reports a change when its catch-up ended or started a
        // session.
        if (_observer) _observer(method, ok, (changed && ok) || caughtUp);
        return reply;
    });
}

const std::string& LocalFocusService::socketPath() const { return _socketPath; }

// Only the pipe goes away; the sessions and the account stay and can still be saved. A second call
// does nothing.
void LocalFocusService::stop() { _pipe.reset(); }

// The keys must match those loadState reads. Lists and schedules are not included, as they live in
// the cloud object.
json LocalFocusService::saveState() const {
    std::lock_guard lock(_mutex);
    return {{"signed_in", _signedIn}, {"email", _email},         {"last_sync_at", _lastSyncAt},
            {"sessions", _sessions},  {"top", _top},             {"next_session", _nextSession}};
}

void LocalFocusService::loadState(const json& state) {
    std::lock_guard lock(_mutex);
    // State that is not an object leaves everything as it was.
    if (!state.is_object()) return;
    _signedIn = state.value("signed_in", false);
    _email = textOf(state, "email");
    _lastSyncAt = state.contains("last_sync_at") ? state["last_sync_at"] : json();
    // Sessions, top and the counter keep their current values when missing or of the wrong type,
    // unlike the account fields above, which are reset.
    if (state.contains("sessions") && state["sessions"].is_array()) _sessions = state["sessions"];
    if (state.contains("top") && state["top"].is_array()) _top = state["top"];
    // Restored together with the sessions, so that new ids continue after the saved ones and do
    // not repeat them.
    if (state.contains("next_session") && state["next_session"].is_number_integer())
        _nextSession = state["next_session"].get<long long>();
}

// Resets to a signed-out account with a small invented history. The session counter is not reset,
// so ids go on from where they were.
void LocalFocusService::seed() {
    std::lock_guard lock(_mutex);
    _signedIn = false;
    _email.clear();
    _lastSyncAt = nullptr;
    _sessions = json::array();
    // Finished sessions over the last days, oldest first.
    const auto now = _now();
    const struct {
        int daysAgo;
        int hour;
        int minutes;
        bool strict;
        const char* reason;
    } past[] = {{6, 9, 50, false, "completed"}, {5, 14, 25, false, "stopped"}, {3, 10, 90, true, "completed"},
                {2, 16, 25, false, "completed"}, {1, 11, 50, false, "completed"}};
    for (const auto& p : past) {
        // Counted back from the start of the current UTC day. The smallest daysAgo is 1, so each
        // of these sessions lies in the past.
        const auto start = std::chrono::floor<std::chrono::days>(now) - std::chrono::days(p.daysAgo) +
                           std::chrono::hours(p.hour);
        const auto planned = start + std::chrono::minutes(p.minutes);
        // A stopped session ends halfway with whole minutes: 25 / 2 = 12, so the one begun at
        // 14:00 ends at 14:12.
        const auto ended = std::string(p.reason) == "stopped" ? start + std::chrono::minutes(p.minutes / 2) : planned;
        _sessions.push_back({{"id", "s" + std::to_string(_nextSession++)},
                             {"source", "quick"},
                             {"started_at", isoUtc(start)},
                             {"ends_at", isoUtc(planned)},
                             {"ended_at", isoUtc(ended)},
                             {"end_reason", p.reason},
                             {"strict", p.strict},
                             {"blocklist_ids", json::array()}});
    }
    _top = json::array({{{"domain", "youtube.com"}, {"count", 42}},
                        {{"domain", "reddit.com"}, {"count", 31}},
                        {{"domain", "x.com"}, {"count", 17}},
                        {{"domain", "news.ycombinator.com"}, {"count", 9}}});
}

// Closes the running sessions whose time is up and tells whether there were any.
bool LocalFocusService::endFinishedLocked() {
    const std::string now = isoUtc(_now());
    bool ended = false;
    for (auto& session : _sessions) {
        // The times are compared as text, which relies on isoUtc writing them in a form that sorts
        // by time.
        if (session["ended_at"].is_null() && textOf(session, "ends_at") <= now) {
            // The planned end is recorded and not the present moment, because this may run long
            // after the session was over.
            session["ended_at"] = session["ends_at"];
            session["end_reason"] = "completed";
            ended = true;
        }
    }
    return ended;
}

// Begins a session for each schedule whose window is open now, even beside one that is already
// running.
bool LocalFocusService::startScheduledLocked() {
    const auto now = _now();
    bool startedAny = false;
    for (const auto& schedule : _cloud.rows("schedules")) {
        // Off only when "enabled" is exactly false, as the workspace reads it.
        if (!live(schedule) || (schedule.contains("enabled") && schedule["enabled"] == false)) continue;
        const auto window = openWindow(schedule, now);
        if (!window) continue;
        // One session per window: one stopped early does not come back before the next.
        const std::string id = textOf(schedule, "ulid");
        const std::string opened = isoUtc(window->first);
        // With a window from 09:00, a session begun at 09:05 and stopped at 09:20 still has
        // started_at after the opening, so no second one starts that day. Ended sessions therefore
        // have to stay in _sessions.
        const bool started = std::any_of(_sessions.begin(), _sessions.end(), [&](const json& session) {
            return textOf(session, "schedule_id") == id && textOf(session, "started_at") >= opened;
        });
        if (started) continue;
        json ids = json::array();
        if (schedule.contains("blocklist_ids") && schedule["blocklist_ids"].is_array()) {
            // Ids are stored as text because status and listLockedByStrictSession look at string
            // ids only.
            for (const auto& list : schedule["blocklist_ids"])
                ids.push_back(list.is_string() ? list.get<std::string>() : list.dump());
        }
        // The session starts now, not when the window opened, but it ends with the window. A
        // request at 09:40 for 09:00 to 10:00 thus gives 20 minutes.
        _sessions.push_back({{"id", "s" + std::to_string(_nextSession++)},
                             {"source", "schedule"},
                             {"started_at", isoUtc(now)},
                             {"ends_at", isoUtc(window->second)},
                             {"ended_at", nullptr},
                             {"end_reason", nullptr},
                             {"strict", schedule.contains("strict") && schedule["strict"] == true},
                             {"blocklist_ids", ids},
                             {"schedule_id", id}});
        startedAny = true;
    }
    return startedAny;
}

void LocalFocusService::catchUpLocked() {
    // Two separate checks, because both steps have to run; joined with "or", the second would be
    // skipped whenever the first found something. The handler passes the flag on to the observer.
    if (endFinishedLocked()) _caughtUp = true;
    if (startScheduledLocked()) _caughtUp = true;
}

// Needs _mutex held and a catch-up done before, or a strict session whose time has run out would
// still lock its lists.
bool LocalFocusService::listLockedByStrictSession(const std::string& listId) const {
    for (const auto& session : _sessions) {
        if (!session["ended_at"].is_null() || !session.value("strict", false)) continue;
        for (const auto& id : session["blocklist_ids"])
            if (id.is_string() && id.get<std::string>() == listId) return true;
    }
    return false;
}

json LocalFocusService::status() {
    std::lock_guard lock(_mutex);
    catchUpLocked();
    json running = json::array();
    // Stays null when nothing is running.
    json endsAt;
    bool strict = false;
    // A set, so a list used by two sessions has its items counted once.
    std::set<std::string> lists;
    for (const auto& session : _sessions) {
        if (!session["ended_at"].is_null()) continue;
        running.push_back(session);
        endsAt = session["ends_at"];
        // One strict session is enough to make the whole state strict.
        strict = strict || session.value("strict", false);
        for (const auto& id : session["blocklist_ids"])
            if (id.is_string()) lists.insert(id.get<std::string>());
    }
    int hosts = 0;
    // Counts items in use, not distinct patterns, so a pattern that is in two active lists adds
    // two.
    for (const auto& item : _cloud.rows("blocklist_items")) {
        if (live(item) && lists.count(textOf(item, "blocklist_ulid"))) ++hosts;
    }
    return {{"state", running.empty() ? "idle" : "focusing"},
            {"sessions", running},
            {"ends_at", endsAt},
            {"strict", strict},
            {"next_scheduled", nullptr},
            {"applied_hosts", hosts},
            {"extension_connected", true}};
}

json LocalFocusService::lists() const {
    std::vector<json> rows;
    for (const auto& row : _cloud.rows("blocklists"))
        if (live(row)) rows.push_back(row);
    // The stable sort keeps lists with equal sort_order in the order the cloud gave them, so they
    // do not swap places between calls.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const json& a, const json& b) { return a.value("sort_order", 0) < b.value("sort_order", 0); });
    // Fetched once and then matched to each list by blocklist_ulid.
    const auto items = _cloud.rows("blocklist_items");
    json out = json::array();
    for (const auto& row : rows) {
        json listItems = json::array();
        for (const auto& item : items) {
            if (!live(item) || textOf(item, "blocklist_ulid") != textOf(row, "ulid")) continue;
            listItems.push_back({{"id", textOf(item, "ulid")}, {"pattern", textOf(item, "pattern")},
                                 {"kind", item.value("kind", "domain")}});
        }
        out.push_back({{"id", textOf(row, "ulid")},
                       {"name", row.value("name", "Unnamed")},
                       {"sort_order", row.value("sort_order", 0)},
                       {"items", listItems}});
    }
    return {{"blocklists", out}};
}

json LocalFocusService::schedules() const {
    json out = json::array();
    // The loop works on a copy, since the added id belongs in the reply and not in the stored row.
    // schedule.upsert turns it back into ulid.
    for (auto row : _cloud.rows("schedules")) {
        if (!live(row)) continue;
        row["id"] = textOf(row, "ulid");
        out.push_back(std::move(row));
    }
    return {{"schedules", out}};
}

LocalFocusService::Reply LocalFocusService::startSession(const json& params) {
    // Fractions below one are refused, so the truncation further down gives at least one minute.
    if (!params.is_object() || !params.contains("minutes") || !params["minutes"].is_number() ||
        params["minutes"].get<double>() < 1) {
        return refuse("INVALID", "Pick how long to focus.");
    }
    std::lock_guard lock(_mutex);
    // Without catching up first, a session whose time is over would still block a new one. A
    // schedule that is due now starts here and then causes the refusal below.
    catchUpLocked();
    for (const auto& session : _sessions)
        if (session["ended_at"].is_null()) return refuse("ALREADY_FOCUSING", "A session is already running.");
    const auto now = _now();
    json ids = json::array();
    if (params.contains("blocklist_ids") && params["blocklist_ids"].is_array()) {
        for (const auto& id : params["blocklist_ids"]) ids.push_back(id.is_string() ? id.get<std::string>() : id.dump());
    }
    // Part minutes are dropped: 25.9 becomes 25.
    const auto minutes = static_cast<long long>(params["minutes"].get<double>());
    _sessions.push_back({{"id", "s" + std::to_string(_nextSession++)},
                         {"source", "quick"},
                         {"started_at", isoUtc(now)},
                         {"ends_at", isoUtc(now + std::chrono::minutes(minutes))},
                         {"ended_at", nullptr},
                         {"end_reason", nullptr},
                         {"strict", params.value("strict", false) == true},
                         {"blocklist_ids", ids}});
    return Reply::okWithoutData();
}

LocalFocusService::Reply LocalFocusService::stopSession(const json& params) {
    const std::string id = idOf(params, "session_id");
    std::lock_guard lock(_mutex);
    // A session that has just run out is closed as completed here, so stopping it gives NOT_FOUND
    // and does not overwrite its end reason.
    catchUpLocked();
    for (auto& session : _sessions) {
        if (textOf(session, "id") != id || !session["ended_at"].is_null()) continue;
        // Strict sessions end only by reaching their planned end.
        if (session.value("strict", false)) return refuse("STRICT_LOCKED", "A strict session cannot be stopped.");
        session["ended_at"] = isoUtc(_now());
        session["end_reason"] = "stopped";
        return Reply::okWithoutData();
    }
    return refuse("NOT_FOUND", "No such session is running.");
}

// Handles the list and item methods. Apart from blocklist.create they all need an existing list,
// which is looked up once in the middle; item.remove is what remains at the end.
LocalFocusService::Reply LocalFocusService::editList(const std::string& method, const json& params) {
    const auto now = isoUtc(_now());
    const auto find = [&](const char* table, const std::string& ulid) { return _cloud.row(table, ulid); };
    if (method == "blocklist.create") {
        const std::string name = trimmed(textOf(params, "name"));
        if (name.empty()) return refuse("INVALID", "Give the list a name.");
        // Starting at -1 gives the very first list order 0. Deleted lists count as well, so a new
        // one goes after them too.
        int order = -1;
        for (const auto& row : _cloud.rows("blocklists")) order = std::max(order, row.value("sort_order", 0));
        _cloud.putRow("blocklists", {{"ulid", lowered(newUlid())}, {"name", name}, {"color", nullptr},
                                     {"icon", nullptr}, {"sort_order", order + 1}, {"deleted_at", nullptr}});
        return Reply::okWithoutData();
    }
    // The list's own methods send its id as "id"; the item methods send it as "blocklist_id", as
    // their own id is "item_id".
    const std::string listId = idOf(params, method == "blocklist.rename" || method == "blocklist.delete" ? "id" : "blocklist_id");
    auto list = find("blocklists", listId);
    // A deleted list is treated like one that never existed.
    if (!list || !live(*list)) return refuse("NOT_FOUND", "No such list.");
    if (method == "blocklist.rename") {
        const std::string name = trimmed(textOf(params, "name"));
        if (name.empty()) return refuse("INVALID", "Give the list a name.");
        (*list)["name"] = name;
        _cloud.putRow("blocklists", unstamped(*list));
        return Reply::okWithoutData();
    }
    if (method == "blocklist.delete") {
        {
            // The lock covers just the strict check and is released before the cloud is written
            // to. Catching up first frees a list whose strict session is over.
            std::lock_guard lock(_mutex);
            catchUpLocked();
            if (listLockedByStrictSession(listId)) return refuse("LIST_IN_USE", "A strict session is using that list.");
        }
        (*list)["deleted_at"] = now;
        _cloud.putRow("blocklists", unstamped(*list));
        // The items are marked along with their list, since the cloud rows are separate. Those
        // already deleted are skipped and keep their earlier time.
        for (auto item : _cloud.rows("blocklist_items")) {
            if (!live(item) || textOf(item, "blocklist_ulid") != listId) continue;
            item["deleted_at"] = now;
            _cloud.putRow("blocklist_items", unstamped(item));
        }
        return Reply::okWithoutData();
    }
    if (method == "item.add") {
        // The same rules and refusals as the workspace's own check before a cloud push.
        focus::NormalizedPattern normalized;
        try {
            normalized = focus::normalizePattern(textOf(params, "pattern"));
        } catch (const focus::PatternException& error) {
            // The normaliser's own message is passed on, so the user reads why the pattern was
            // refused.
            return testkit::FakeFocusService::Reply::refuse("INVALID", error.message());
        }
        const std::string& pattern = normalized.pattern;
        for (const auto& item : _cloud.rows("blocklist_items")) {
            // Compared in normalised form, so another spelling of the same pattern is found as
            // well. Adding it again succeeds without writing a second row.
            if (live(item) && textOf(item, "blocklist_ulid") == listId && textOf(item, "pattern") == pattern)
                return Reply::okWithoutData();
        }
        _cloud.putRow("blocklist_items", {{"ulid", lowered(newUlid())}, {"blocklist_ulid", listId},
                                          {"pattern", pattern}, {"kind", normalized.kind}, {"note", nullptr},
                                          {"deleted_at", nullptr}});
        return Reply::okWithoutData();
    }
    // item.remove
    auto item = find("blocklist_items", idOf(params, "item_id"));
    // The item has to belong to the list that was named, so an id from another list is refused.
    if (!item || textOf(*item, "blocklist_ulid") != listId) return refuse("NOT_FOUND", "No such item.");
    (*item)["deleted_at"] = now;
    _cloud.putRow("blocklist_items", unstamped(*item));
    return Reply::okWithoutData();
}

LocalFocusService::Reply LocalFocusService::editSchedule(const std::string& method, const json& params) {
    if (method == "schedule.upsert") {
        if (!params.is_object() || !params.contains("schedule") || !params["schedule"].is_object())
            return refuse("INVALID", "Send the schedule.");
        // The schedule's fields are stored as sent, without checking times or weekdays; openWindow
        // skips a schedule it cannot read.
        json row = params["schedule"];
        std::string id = idOf(row, "id");
        // No id means a new schedule, which gets an id of its own.
        if (id.empty()) id = lowered(newUlid());
        row.erase("id");
        row["ulid"] = id;
        // Saving a schedule also brings back one that had been deleted.
        row["deleted_at"] = nullptr;
        _cloud.putRow("schedules", unstamped(row));
        return Reply::okWithoutData();
    }
    auto row = _cloud.row("schedules", idOf(params, "id"));
    if (!row || !live(*row)) return refuse("NOT_FOUND", "No such schedule.");
    // handle sends three methods here and upsert has returned above, so the other branch is the
    // delete.
    if (method == "schedule.toggle") {
        (*row)["enabled"] = params.value("enabled", false) == true;
    } else {
        (*row)["deleted_at"] = isoUtc(_now());
    }
    _cloud.putRow("schedules", unstamped(*row));
    return Reply::okWithoutData();
}

// Copies a preset into a new list. Importing the same preset twice makes two lists, as nothing
// looks for an earlier one.
LocalFocusService::Reply LocalFocusService::importPreset(const json& params) {
    const std::string key = idOf(params, "key");
    for (const auto& preset : presets()) {
        if (key != preset.key) continue;
        int order = -1;
        for (const auto& row : _cloud.rows("blocklists")) order = std::max(order, row.value("sort_order", 0));
        // Made before the rows are written, because each item refers to the list by it.
        const std::string list = lowered(newUlid());
        _cloud.putRow("blocklists", {{"ulid", list}, {"name", preset.name}, {"color", nullptr}, {"icon", nullptr},
                                     {"sort_order", order + 1}, {"deleted_at", nullptr}});
        for (const char* pattern : preset.patterns) {
            _cloud.putRow("blocklist_items", {{"ulid", lowered(newUlid())}, {"blocklist_ulid", list},
                                              {"pattern", pattern}, {"kind", "domain"}, {"note", nullptr},
                                              {"deleted_at", nullptr}});
        }
        return Reply::okWithoutData();
    }
    return refuse("NOT_FOUND", "No such preset.");
}

// Routes a method by name. The reading methods come first and return with changed still false;
// everything after them may edit.
LocalFocusService::Reply LocalFocusService::handle(const std::string& method, const json& params, bool& changed) {
    if (method == "status.get") return Reply::ok(status());
    if (method == "account.status") {
        std::lock_guard lock(_mutex);
        // The address is given out only while signed in and is null otherwise.
        return Reply::ok({{"signed_in", _signedIn},
                          {"email", _signedIn ? json(_email) : json()},
                          {"last_sync_at", _lastSyncAt},
                          {"last_sync_error", nullptr},
                          {"pending", 0}});
    }
    if (method == "blocklist.list") return Reply::ok(lists());
    if (method == "schedule.list") return Reply::ok(schedules());
    if (method == "history.list") {
        const int limit = params.is_object() && params.contains("limit") && params["limit"].is_number_integer()
                              ? params["limit"].get<int>()
                              : 30;
        std::lock_guard lock(_mutex);
        catchUpLocked();
        json out = json::array();
        // Walks from the newest session back. Running ones are skipped and do not use up the
        // limit; a limit of 0 gives an empty list.
        for (auto it = _sessions.rbegin(); it != _sessions.rend() && static_cast<int>(out.size()) < limit; ++it) {
            if (!(*it)["ended_at"].is_null()) out.push_back(*it);
        }
        return Reply::ok({{"sessions", out}});
    }
    if (method == "block.top") {
        std::lock_guard lock(_mutex);
        return Reply::ok({{"top", _top}});
    }
    if (method == "preset.list") {
        json out = json::array();
        for (const auto& preset : presets())
            out.push_back({{"key", preset.key}, {"name", preset.name}, {"pattern_count", preset.patterns.size()}});
        return Reply::ok({{"presets", out}});
    }

    // Set once for all editing methods below. A refusal leaves it true, which does no harm because
    // the handler also requires an ok reply.
    changed = true;
    if (method == "account.set_session") {
        const std::string email = textOf(params, "email");
        // All three texts must be present before the account is touched, so an incomplete request
        // changes nothing.
        if (email.empty() || textOf(params, "access_token").empty() || textOf(params, "refresh_token").empty())
            return refuse("INVALID", "The session is incomplete.");
        // The tokens are not kept: this stand-in never calls the cloud itself.
        std::lock_guard lock(_mutex);
        _signedIn = true;
        _email = email;
        _lastSyncAt = isoUtc(_now());
        return Reply::okWithoutData();
    }
    if (method == "sync.now") {
        std::lock_guard lock(_mutex);
        if (!_signedIn) return refuse("NOT_SIGNED_IN", "Sign Zavrik Focus in first.");
        // Nothing is transferred here; the time is all that a sync changes.
        _lastSyncAt = isoUtc(_now());
        return Reply::okWithoutData();
    }
    if (method == "session.start") return startSession(params);
    if (method == "session.stop") return stopSession(params);
    if (method == "blocklist.create" || method == "blocklist.rename" || method == "blocklist.delete" ||
        method == "item.add" || method == "item.remove") {
        return editList(method, params);
    }
    if (method == "schedule.upsert" || method == "schedule.toggle" || method == "schedule.delete")
        return editSchedule(method, params);
    if (method == "preset.import") return importPreset(params);
    // An unknown method edits nothing, so the flag is taken back.
    changed = false;
    return refuse("UNKNOWN_METHOD", "No such method.");
}

}  // namespace devserver
