/*
 * Reads and edits block lists, their items and schedules as rows behind a sync API. Reads pull the
 * whole table page by page, refill the caches in one shared State and hand out the live rows. An
 * edit builds a full row, mostly from a cached copy, and posts it; a deletion is the same post
 * with deleted_at set. Edits leave the caches as they were, so a read has to follow before the
 * next edit can build on the change. The public classes at the end are thin: the backend passes
 * its State to free coroutines, while the account calls the API directly.
 */
#include "hub/focus/cloud_focus_backend.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>

#include <QtCore/QString>

#include "hub/focus/focus_errors.h"
#include "hub/focus/focus_protocol.h"
#include "hub/focus/json_read.h"
#include "hub/focus/normalize_pattern.h"
#include "hub/src/apps/app_clients.h"
#include "notes/core/ulid.h"
#include "platform/http/segment.h"

namespace focus {

using platform::http::Json;
namespace jr = json_read;

namespace {

// Table names as they stand in the sync path, after "/sync/".
constexpr const char* kLists = "blocklists";
constexpr const char* kItems = "blocklist_items";
constexpr const char* kSchedules = "schedules";

using RowMap = std::map<std::string, Json>;

// A row without the key gives an empty string, which pullAllRows takes as "cannot be matched with
// another row".
std::string ulidOf(const Json& row) {
    const auto it = row.find("ulid");
    return it == row.end() ? std::string() : jr::textForm(nlohmann::json(*it));
}

std::string textOf(const Json& row, const char* key) {
    const auto it = row.find(key);
    return it == row.end() ? std::string() : jr::textForm(nlohmann::json(*it));
}

// A missing deleted_at and a null one both mean live; any other value, even an empty string,
// counts as deleted.
bool live(const Json& row) {
    const auto it = row.find("deleted_at");
    return it == row.end() || it->is_null();
}

// Missing or null counts as 0, so such lists sort together with those that hold an explicit 0.
std::int64_t sortOrderOf(const Json& row) {
    const auto it = row.find("sort_order");
    if (it == row.end() || it->is_null()) return 0;
    return jr::wholeValue(nlohmann::json(*it), "sort_order");
}

std::string newId() { return QString::fromStdString(notes::newUlid()).toLower().toStdString(); }

// Carries just the fields FocusSchedule knows, unlike list and item edits, which send the cached
// row back whole. The row goes out as live; deleteSchedule overwrites deleted_at afterwards.
Json scheduleRow(const FocusSchedule& s) {
    Json row = Json::object();
    row["ulid"] = s.id;
    row["name"] = s.name;
    row["enabled"] = s.enabled;
    row["days_of_week"] = s.daysOfWeek;
    row["start_time"] = s.startTime;
    row["end_time"] = s.endTime;
    row["timezone"] = s.timezone;
    row["strict"] = s.strict;
    row["blocklist_ids"] = s.blocklistIds;
    row["deleted_at"] = nullptr;
    return row;
}

// The arguments are taken by value because the coroutine may outlive the caller's variables while
// the request is under way. The answer is not read.
QCoro::Task<> pushRows(std::shared_ptr<hub::FocusApi> api, std::string table, std::vector<Json> rows) {
    Json body = Json::object();
    body["rows"] = std::move(rows);
    auto sending = api->request("POST", "/sync/" + table, std::move(body));
    co_await std::move(sending);
}

}  // namespace

// Held by shared_ptr, and each coroutine keeps its own copy of the pointer: an operation still
// waiting on the network has a valid State even when the backend object is gone.
struct CloudFocusBackend::State {
    std::shared_ptr<hub::FocusApi> api;
    FocusClock clock;
    RowMap listRows;  // every row of the last `lists`, deleted ones included
    RowMap itemRows;
    std::map<std::string, FocusSchedule> scheduleCache;  // live schedules of the last `schedules`

    // A clock given to the constructor wins; without one the system time is used, cut to
    // microseconds.
    std::string now() const {
        if (clock) return cloudTimeText(clock());
        return cloudTimeText(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
    }
};

namespace {

using State = CloudFocusBackend::State;

// Both pulls finish before a cache is touched. If either throws, the rows of the previous read
// stay in place, and lists and items are replaced together with no co_await in between.
QCoro::Task<std::vector<FocusList>> readLists(std::shared_ptr<State> s) {
    auto pullLists = pullAllRows(s->api, kLists);
    const auto listRows = co_await std::move(pullLists);
    auto pullItems = pullAllRows(s->api, kItems);
    const auto itemRows = co_await std::move(pullItems);

    s->listRows.clear();
    for (const auto& row : listRows) s->listRows[ulidOf(row)] = row;
    s->itemRows.clear();
    for (const auto& row : itemRows) s->itemRows[ulidOf(row)] = row;

    // Grouped by parent id first, so each list finds its items with one lookup. Items whose list
    // is deleted or unknown stay in the cache but do not reach the result.
    std::map<std::string, std::vector<FocusItem>> itemsByList;
    for (const auto& row : itemRows) {
        if (!live(row)) continue;
        const nlohmann::json item(row);
        itemsByList[textOf(row, "blocklist_ulid")].push_back(
            {ulidOf(row), textOf(row, "pattern"), jr::text(item, "kind", "domain")});
    }

    std::vector<FocusList> lists;
    for (const auto& row : listRows) {
        if (!live(row)) continue;
        FocusList list;
        list.id = ulidOf(row);
        list.name = jr::text(nlohmann::json(row), "name", "Unnamed");
        list.sortOrder = sortOrderOf(row);
        if (auto it = itemsByList.find(list.id); it != itemsByList.end()) list.items = it->second;
        std::stable_sort(list.items.begin(), list.items.end(),
                         [](const FocusItem& a, const FocusItem& b) { return a.pattern < b.pattern; });
        lists.push_back(std::move(list));
    }
    // Stable, so lists that share a sort_order keep the order in which they were pulled.
    std::stable_sort(lists.begin(), lists.end(),
                     [](const FocusList& a, const FocusList& b) { return a.sortOrder < b.sortOrder; });
    co_return lists;
}

// The cache is replaced after the rows have been pulled and parsed, so a failure in either step
// leaves the old one. Deleted schedules do not enter it, which is why toggling or deleting one of
// them does nothing.
QCoro::Task<std::vector<FocusSchedule>> readSchedules(std::shared_ptr<State> s) {
    auto pulling = pullAllRows(s->api, kSchedules);
    const auto rows = co_await std::move(pulling);
    std::vector<FocusSchedule> schedules;
    for (const auto& row : rows)
        if (live(row)) schedules.push_back(FocusSchedule::fromJson(nlohmann::json(row)));
    std::stable_sort(schedules.begin(), schedules.end(),
                     [](const FocusSchedule& a, const FocusSchedule& b) { return a.startTime < b.startTime; });
    s->scheduleCache.clear();
    for (const auto& schedule : schedules) s->scheduleCache[schedule.id] = schedule;
    co_return schedules;
}

// A name that is blank after trimming throws before anything is sent.
QCoro::Task<> createList(std::shared_ptr<State> s, std::string name) {
    const std::string trimmedName = trimmed(name);
    if (trimmedName.empty()) throw PatternException("Give the list a name.");
    // The new list goes after the largest cached sort_order, deleted lists included: cached orders
    // 0, 4 and 2 give 5. Being optional, it tells "no rows" (the new order is 0) from rows whose
    // largest order is 0 (the new order is 1) or negative.
    std::optional<std::int64_t> largest;
    for (const auto& [id, row] : s->listRows) {
        const auto order = sortOrderOf(row);
        if (!largest || order > *largest) largest = order;
    }
    Json row = Json::object();
    row["ulid"] = newId();
    row["name"] = trimmedName;
    row["color"] = nullptr;
    row["icon"] = nullptr;
    row["sort_order"] = largest ? *largest + 1 : 0;
    row["deleted_at"] = nullptr;
    std::vector<Json> rows{std::move(row)};
    auto pushing = pushRows(s->api, kLists, std::move(rows));
    co_await std::move(pushing);
}

// Starts from the cached row so that fields such as color, icon and sort_order go back unchanged.
// For an id that is not cached, the row holds no more than the id, the name and a null deleted_at.
QCoro::Task<> renameList(std::shared_ptr<State> s, std::string listId, std::string name) {
    Json row = Json::object();
    if (const auto it = s->listRows.find(listId); it != s->listRows.end()) {
        row = it->second;
    } else {
        row["ulid"] = listId;
    }
    row["name"] = trimmed(name);
    row["deleted_at"] = nullptr;
    std::vector<Json> rows{std::move(row)};
    auto pushing = pushRows(s->api, kLists, std::move(rows));
    co_await std::move(pushing);
}

QCoro::Task<> deleteList(std::shared_ptr<State> s, std::string listId) {
    // Read once, so the list and its items carry the same deletion time.
    const std::string now = s->now();
    Json row = Json::object();
    if (const auto it = s->listRows.find(listId); it != s->listRows.end()) {
        row = it->second;
    } else {
        row["ulid"] = listId;
        // The same fallback name that readLists shows for a list without one.
        row["name"] = "Unnamed";
    }
    row["deleted_at"] = now;
    // The items are taken now: the caches may be refilled while the list row travels.
    std::vector<Json> items;
    for (const auto& [id, item] : s->itemRows) {
        // Items deleted earlier are passed over and keep their own deletion time.
        if (!live(item) || textOf(item, "blocklist_ulid") != listId) continue;
        Json copy = item;
        copy["deleted_at"] = now;
        items.push_back(std::move(copy));
    }
    std::vector<Json> rows{std::move(row)};
    auto pushing = pushRows(s->api, kLists, std::move(rows));
    co_await std::move(pushing);
    // The list goes first; if that push throws, the items are not sent. An empty list needs no
    // second request.
    if (!items.empty()) {
        auto pushingItems = pushRows(s->api, kItems, std::move(items));
        co_await std::move(pushingItems);
    }
}

// The duplicate check compares normalized patterns, so two spellings that normalize alike count as
// one. A live match in the same list ends the call quietly, with no request; a deleted match does
// not block, and the pattern gets a new row with a new id.
QCoro::Task<> addItem(std::shared_ptr<State> s, std::string listId, std::string text) {
    const NormalizedPattern normalized = normalizePattern(text);
    for (const auto& [id, item] : s->itemRows) {
        if (live(item) && textOf(item, "blocklist_ulid") == listId && textOf(item, "pattern") == normalized.pattern)
            co_return;
    }
    Json row = Json::object();
    row["ulid"] = newId();
    row["blocklist_ulid"] = listId;
    row["pattern"] = normalized.pattern;
    row["kind"] = normalized.kind;
    row["note"] = nullptr;
    row["deleted_at"] = nullptr;
    std::vector<Json> rows{std::move(row)};
    auto pushing = pushRows(s->api, kItems, std::move(rows));
    co_await std::move(pushing);
}

// listId matters just for an item that is not cached; a cached row already names its list.
QCoro::Task<> removeItem(std::shared_ptr<State> s, std::string listId, std::string itemId) {
    Json row = Json::object();
    if (const auto it = s->itemRows.find(itemId); it != s->itemRows.end()) {
        row = it->second;
    } else {
        row["ulid"] = itemId;
        row["blocklist_ulid"] = listId;
    }
    row["deleted_at"] = s->now();
    std::vector<Json> rows{std::move(row)};
    auto pushing = pushRows(s->api, kItems, std::move(rows));
    co_await std::move(pushing);
}

// An empty id means a new schedule; otherwise the row goes out under the id it has. A new schedule
// can be toggled or deleted here once schedules() has read it back.
QCoro::Task<> saveSchedule(std::shared_ptr<State> s, FocusSchedule schedule) {
    if (schedule.id.empty()) schedule.id = newId();
    std::vector<Json> rows{scheduleRow(schedule)};
    auto pushing = pushRows(s->api, kSchedules, std::move(rows));
    co_await std::move(pushing);
}

// An id that the last schedules() did not return ends the call without a request or an error.
QCoro::Task<> toggleSchedule(std::shared_ptr<State> s, std::string scheduleId, bool enabled) {
    const auto it = s->scheduleCache.find(scheduleId);
    if (it == s->scheduleCache.end()) co_return;
    // The row is built before the wait, so the iterator is not used after it, when a read may have
    // refilled the cache.
    std::vector<Json> rows{scheduleRow(it->second.copyWith(enabled))};
    auto pushing = pushRows(s->api, kSchedules, std::move(rows));
    co_await std::move(pushing);
}

// Needs the cached schedule, since the full row is sent along with the deletion time; an unknown
// id is passed over as in toggleSchedule.
QCoro::Task<> deleteSchedule(std::shared_ptr<State> s, std::string scheduleId) {
    const auto it = s->scheduleCache.find(scheduleId);
    if (it == s->scheduleCache.end()) co_return;
    Json row = scheduleRow(it->second);
    row["deleted_at"] = s->now();
    std::vector<Json> rows{std::move(row)};
    auto pushing = pushRows(s->api, kSchedules, std::move(rows));
    co_await std::move(pushing);
}

}  // namespace

// UTC text with three decimals, or six when the microseconds do not fill whole milliseconds: 5000
// µs past the second ends in ".005Z", 5250 µs in ".005250Z", none in ".000Z".
std::string cloudTimeText(Timestamp time) {
    using namespace std::chrono;
    // Floor goes to the earlier day, so the time of day stays non-negative before 1970 too: one
    // second before the epoch gives 1969-12-31 and 23:59:59.
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    const auto micros = clock.subseconds().count();
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02lld.%03lld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<long long>(clock.seconds().count()), static_cast<long long>(micros / 1000));
    // Copied out first, because the buffer is used again for the last three digits.
    std::string out = text;
    if (micros % 1000 != 0) {
        std::snprintf(text, sizeof text, "%03lld", static_cast<long long>(micros % 1000));
        out += text;
    }
    return out + "Z";
}

// Each further page is asked for from the updated_at of the last row seen, so rows may come twice
// and are matched by ulid. With pages of 3, say, A B C followed by C D gives A B C D: the second C
// replaces the first in its place, D is appended, and the short page ends the loop.
QCoro::Task<std::vector<Json>> pullAllRows(std::shared_ptr<hub::FocusApi> api, std::string table) {
    std::vector<Json> rows;
    std::map<std::string, std::size_t> positions;  // ulid → index in rows
    std::optional<std::string> cursor;
    while (true) {
        platform::http::QueryParams query;
        if (cursor) query.emplace_back("updated_since", *cursor);
        auto fetching = api->request("GET", "/sync/" + table, std::nullopt, std::move(query));
        const Json answer = co_await std::move(fetching);

        const auto list = answer.find("rows");
        std::size_t pageSize = 0;
        std::size_t added = 0;
        // Points into this turn's answer, so the cursor is copied out of it before the next turn.
        // A row already known still counts as the last one.
        const Json* last = nullptr;
        if (list != answer.end() && list->is_array()) {
            pageSize = list->size();
            for (const auto& row : *list) {
                // Non-map elements count toward a full page but carry no row.
                if (!row.is_object()) continue;
                last = &row;
                const std::string ulid = ulidOf(row);
                // Rows without a ulid are never matched: each one is appended and counts as new.
                const auto known = ulid.empty() ? positions.end() : positions.find(ulid);
                if (known != positions.end()) {
                    rows[known->second] = row;
                    continue;
                }
                if (!ulid.empty()) positions[ulid] = rows.size();
                rows.push_back(row);
                ++added;
            }
        }
        // An answer without a "rows" array has size 0 and ends the loop here too, keeping what was
        // gathered so far.
        if (pageSize < CloudFocusBackend::kPageSize) break;
        // A full page that brought nothing new would only come again.
        if (added == 0 || last == nullptr) break;
        const auto next = last->find("updated_at");
        // Without a text updated_at there is nothing to continue from, so the rows gathered so far
        // are the result.
        if (next == last->end() || !next->is_string()) break;
        cursor = next->get<std::string>();
    }
    co_return rows;
}

CloudFocusBackend::CloudFocusBackend(std::shared_ptr<hub::FocusApi> api, FocusClock clock)
    : _state(std::make_shared<State>()) {
    _state->api = std::move(api);
    _state->clock = std::move(clock);
}

QCoro::Task<std::vector<FocusList>> CloudFocusBackend::lists() { return readLists(_state); }
QCoro::Task<std::vector<FocusSchedule>> CloudFocusBackend::schedules() { return readSchedules(_state); }
// The focus:: prefix is needed here and below: inside the class the plain name finds the member
// itself, not the free coroutine.
QCoro::Task<> CloudFocusBackend::createList(std::string name) { return focus::createList(_state, std::move(name)); }
QCoro::Task<> CloudFocusBackend::renameList(std::string listId, std::string name) {
    return focus::renameList(_state, std::move(listId), std::move(name));
}
QCoro::Task<> CloudFocusBackend::deleteList(std::string listId) { return focus::deleteList(_state, std::move(listId)); }
QCoro::Task<> CloudFocusBackend::addItem(std::string listId, std::string text) {
    return focus::addItem(_state, std::move(listId), std::move(text));
}
QCoro::Task<> CloudFocusBackend::removeItem(std::string listId, std::string itemId) {
    return focus::removeItem(_state, std::move(listId), std::move(itemId));
}
QCoro::Task<> CloudFocusBackend::saveSchedule(FocusSchedule schedule) {
    return focus::saveSchedule(_state, std::move(schedule));
}
QCoro::Task<> CloudFocusBackend::toggleSchedule(std::string scheduleId, bool enabled) {
    return focus::toggleSchedule(_state, std::move(scheduleId), enabled);
}
QCoro::Task<> CloudFocusBackend::deleteSchedule(std::string scheduleId) {
    return focus::deleteSchedule(_state, std::move(scheduleId));
}

FocusCloudAccount::FocusCloudAccount(std::shared_ptr<hub::FocusApi> api) : _api(std::move(api)) {}

// Asked anew on each call; the account keeps no copy of the plan or the devices.
QCoro::Task<FocusPlan> FocusCloudAccount::plan() {
    auto fetching = _api->request("GET", "/billing/status");
    const Json answer = co_await std::move(fetching);
    co_return FocusPlan::fromJson(nlohmann::json(answer));
}

QCoro::Task<std::vector<FocusDevice>> FocusCloudAccount::devices() {
    auto fetching = _api->request("GET", "/devices");
    const Json answer = co_await std::move(fetching);
    co_return jr::objects<FocusDevice>(nlohmann::json(answer), "devices", &FocusDevice::fromJson);
}

QCoro::Task<> FocusCloudAccount::revokeDevice(std::string deviceUlid) {
    // The id comes from the server: it goes into the path as one segment whatever it holds.
    auto sending = _api->request("DELETE", "/devices/" + platform::http::segment(deviceUlid));
    co_await std::move(sending);
}

}  // namespace focus
