/*
 * Keeps tables, a plan and a device list in memory and answers sync, billing and device requests
 * from them. The constructor hangs handle on a FakeServer; handle checks the bearer token, splits
 * the raw path and passes table requests to pull or push. Push and putRow both end in storeLocked,
 * which replaces a row by ulid or appends it, while pull works from the sorted copy that rows
 * makes. One non-recursive mutex guards the state: functions ending in Locked expect it held,
 * whereas rows, pull and push take it themselves and must be called without it.
 */
#include "testkit/fake_focus_cloud.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace testkit {

using nlohmann::json;

namespace {

// segmentsOf cuts exactly this many characters off a path, so a route handled here has to start
// with it.
const std::string kBase = "/api/v1";

// Gives -1 for a character that is no hex digit; percentDecoded uses that to recognise a broken
// escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns "a%2Fb" into "a/b" (2 * 16 + 15 = 47, the slash). A broken or cut-off escape such as "%4"
// stays as written, and "+" is not turned into a space.
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The raw path after "/api/v1", split at "/", each segment decoded on its own.
std::vector<std::string> segmentsOf(const std::string& rawPath) {
    // Splitting comes before decoding, so an escaped slash inside an id stays within its segment.
    // "/api/v1/sync/schedules?x=1" gives "sync" and "schedules"; empty pieces are dropped, so a
    // trailing slash adds nothing.
    std::vector<std::string> segments;
    std::string rest = rawPath.substr(0, rawPath.find('?')).substr(kBase.size());
    std::size_t start = 0;
    while (start <= rest.size()) {
        const auto end = rest.find('/', start);
        const std::string piece = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty()) segments.push_back(percentDecoded(piece));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return segments;
}

bool isTable(const std::string& name) {
    return name == "blocklists" || name == "blocklist_items" || name == "schedules";
}

Reply message(int status, const std::string& text) { return Reply::json(status, {{"message", text}}); }

// A missing key and a value that is no string both read as empty text, so callers need no check of
// their own.
std::string textOf(const json& row, const char* key) {
    const auto it = row.find(key);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Compares times as text, which matches time order as long as the stamps share one fixed-width UTC
// form. The ulid breaks ties; a row without "updated_at" sorts first.
bool before(const json& a, const json& b) {
    const auto ta = textOf(a, "updated_at"), tb = textOf(b, "updated_at");
    if (ta != tb) return ta < tb;
    return textOf(a, "ulid") < textOf(b, "ulid");
}

}  // namespace

// The handler captures this object and is not taken back, so the object has to outlive the serving
// of requests by `http`.
FakeFocusCloud::FakeFocusCloud(FakeServer& http) : _http(http) {
    const auto route = [this](const RecordedRequest& request) { return handle(request); };
    _http.on("*", kBase + "/sync/[^/]+", route);
    _http.on("*", kBase + "/billing/status", route);
    _http.on("*", kBase + "/devices(/.*)?", route);
}

void FakeFocusCloud::setPageSize(std::size_t size) {
    std::lock_guard lock(_mutex);
    _pageSize = size;
}

// The check runs with the mutex held, so it must not call back into this object. An empty function
// brings the default back.
void FakeFocusCloud::setTokenCheck(std::function<bool(const std::string&)> check) {
    std::lock_guard lock(_mutex);
    _tokenCheck = std::move(check);
}

void FakeFocusCloud::putRow(const std::string& table, json row) {
    std::lock_guard lock(_mutex);
    if (!row.contains("updated_at")) row["updated_at"] = stampLocked();
    storeLocked(table, std::move(row));
}

// Sorts a copy because _positions holds indexes into the stored order; sorting the table itself
// would make storeLocked overwrite the wrong rows.
std::vector<json> FakeFocusCloud::rows(const std::string& table) const {
    std::lock_guard lock(_mutex);
    const auto it = _tables.find(table);
    if (it == _tables.end()) return {};
    auto copy = it->second;
    std::stable_sort(copy.begin(), copy.end(), before);
    return copy;
}

std::optional<json> FakeFocusCloud::row(const std::string& table, const std::string& ulid) const {
    for (const auto& r : rows(table))
        if (textOf(r, "ulid") == ulid) return r;
    return std::nullopt;
}

void FakeFocusCloud::setPlan(json plan) {
    std::lock_guard lock(_mutex);
    _plan = std::move(plan);
}

void FakeFocusCloud::setDevices(json devices) {
    std::lock_guard lock(_mutex);
    _devices = std::move(devices);
}

json FakeFocusCloud::devices() const {
    std::lock_guard lock(_mutex);
    return _devices;
}

void FakeFocusCloud::useRealTime(bool real) {
    std::lock_guard lock(_mutex);
    _realTime = real;
}

// The page size, the token check and the choice of clock are left out, so they have to be set
// again after a restart.
json FakeFocusCloud::saveState() const {
    std::lock_guard lock(_mutex);
    json tables = json::object();
    for (const auto& [name, rows] : _tables) tables[name] = rows;
    return {{"tables", tables}, {"plan", _plan}, {"devices", _devices}, {"clock", _clock}};
}

// Parts that are absent or of the wrong type leave the current value in place. "tables", when
// present, replaces all tables together.
void FakeFocusCloud::loadState(const json& state) {
    std::lock_guard lock(_mutex);
    if (!state.is_object()) return;
    if (state.contains("tables") && state["tables"].is_object()) {
        _tables.clear();
        // Has to be emptied along with the tables: an old index would point storeLocked at a row
        // that is gone.
        _positions.clear();
        for (const auto& [name, rows] : state["tables"].items()) {
            if (!rows.is_array()) continue;
            for (const auto& row : rows)
                if (row.is_object()) storeLocked(name, row);
        }
    }
    if (state.contains("plan") && state["plan"].is_object()) _plan = state["plan"];
    if (state.contains("devices") && state["devices"].is_array()) _devices = state["devices"];
    // Carrying the counter over keeps later stamps behind those handed out before the save, so a
    // client's cursor still finds new pushes.
    if (state.contains("clock") && state["clock"].is_number_integer()) _clock = state["clock"].get<long long>();
}

std::vector<RecordedRequest> FakeFocusCloud::requests() const {
    std::vector<RecordedRequest> out;
    for (auto& r : _http.requests()) {
        const bool cloud = r.path.rfind(kBase + "/sync/", 0) == 0 || r.path == kBase + "/billing/status" ||
                           r.path == kBase + "/devices" || r.path.rfind(kBase + "/devices/", 0) == 0;
        if (cloud) out.push_back(std::move(r));
    }
    return out;
}

std::vector<RecordedRequest> FakeFocusCloud::requests(const std::string& method, const std::string& path) const {
    return _http.requests(method, kBase + path);
}

std::vector<json> FakeFocusCloud::pushes(const std::string& table) const {
    std::vector<json> out;
    for (const auto& r : requests("POST", "/sync/" + table)) {
        const auto body = json::parse(r.body, nullptr, false);
        // A body that cannot be read gives a null entry instead of being skipped, so entry n still
        // belongs to the nth POST.
        out.push_back(body.is_object() && body.contains("rows") ? body["rows"] : json());
    }
    return out;
}

// Authorises before looking at the path, so an unknown table also answers 401 without a good
// token. The first lock ends with its block because pull and push lock the mutex again.
Reply FakeFocusCloud::handle(const RecordedRequest& request) {
    {
        std::lock_guard lock(_mutex);
        const std::string bearer = request.header("Authorization").value_or("");
        const std::string prefix = "Bearer ";
        const std::string token = bearer.rfind(prefix, 0) == 0 ? bearer.substr(prefix.size()) : std::string();
        // With a check set, it is asked even about an empty token, but the next line refuses that
        // one whatever it says.
        const bool taken = _tokenCheck ? _tokenCheck(token) : !token.empty();
        if (token.empty() || !taken) return message(401, "Sign in again.");
    }

    const auto segments = segmentsOf(request.rawPath);
    if (segments.size() == 2 && segments[0] == "sync") {
        if (!isTable(segments[1])) return message(404, "No such table.");
        if (request.method == "GET") return pull(segments[1], request);
        if (request.method == "POST") return push(segments[1], request);
    }
    std::lock_guard lock(_mutex);
    // The second segment needs no test, as the constructor registers no billing path but
    // "/billing/status".
    if (segments.size() == 2 && segments[0] == "billing" && request.method == "GET") return Reply::json(200, _plan);
    if (segments.size() == 1 && segments[0] == "devices" && request.method == "GET")
        return Reply::json(200, {{"devices", _devices}});
    if (segments.size() == 2 && segments[0] == "devices" && request.method == "DELETE") {
        if (_devices.is_array()) {
            for (auto& device : _devices) {
                if (device.is_object() && textOf(device, "ulid") == segments[1]) {
                    // The device stays in the list with this mark, so a later GET still shows it;
                    // signing it out again succeeds too.
                    device["revoked_at"] = "2030-01-01T00:00:00.000Z";
                    return Reply::json(200, json::object());
                }
            }
        }
        return message(404, "No such device.");
    }
    return message(404, "Not found.");
}

Reply FakeFocusCloud::pull(const std::string& table, const RecordedRequest& request) {
    const auto since = request.param("updated_since");
    // Taken before the lock, since rows locks the same mutex. The page is built from this
    // snapshot, so a push arriving meanwhile waits for the next pull.
    const auto all = rows(table);
    std::lock_guard lock(_mutex);
    json page = json::array();
    std::size_t newer = 0;
    std::string lastTime;
    for (const auto& r : all) {
        const std::string time = textOf(r, "updated_at");
        if (since && time < *since) continue;
        // Rows at the cursor's own time are sent again but not counted; otherwise a run as long as
        // the page size would fill the page and the client would not get past it. With a page size
        // of 2 and times 1, 2, 2, 3, a pull since 1 sends the first three rows: the second 2
        // shares the last row's time, and 3 ends the page.
        const bool atCursor = since && time == *since;
        // Full: only the rest of the run of the last row's time still goes in.
        if (!atCursor && newer >= _pageSize && time != lastTime) break;
        page.push_back(r);
        if (!atCursor) ++newer;
        lastTime = time;
    }
    return Reply::json(200, {{"rows", page}});
}

Reply FakeFocusCloud::push(const std::string& table, const RecordedRequest& request) {
    const auto body = json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("rows") || !body["rows"].is_array())
        return message(422, "Send the rows as a list.");
    // Checks the whole list before storing anything, so one bad row leaves the table as it was.
    for (const auto& r : body["rows"])
        if (!r.is_object() || !r.contains("ulid") || !r["ulid"].is_string()) return message(422, "Each row needs a ulid.");
    std::lock_guard lock(_mutex);
    for (auto r : body["rows"]) {
        // Replaces whatever time the client sent. Stamps follow the order of the list, and when a
        // ulid occurs twice the later row wins.
        r["updated_at"] = stampLocked();
        storeLocked(table, std::move(r));
    }
    return Reply::json(200, json::object());
}

// Caller holds the mutex. Replaces the whole row without merging fields. Rows lacking a ulid share
// the empty key, so a second one replaces the first.
void FakeFocusCloud::storeLocked(const std::string& table, json row) {
    auto& rows = _tables[table];
    auto& positions = _positions[table];
    const std::string ulid = textOf(row, "ulid");
    if (const auto it = positions.find(ulid); it != positions.end()) {
        rows[it->second] = std::move(row);
        return;
    }
    // The index is noted before the append, when the size is still the new row's place. It stays
    // valid because single rows are not removed; a deletion has to arrive as a changed row.
    positions[ulid] = rows.size();
    rows.push_back(std::move(row));
}

// Caller holds the mutex. Both modes advance _clock, and pull depends on the stamps rising from
// one push to the next.
std::string FakeFocusCloud::stampLocked() {
    if (_realTime) {
        // Milliseconds since 1970, one past the last stamp when the clock has not moved on.
        long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
        if (ms <= _clock) ms = _clock + 1;
        _clock = ms;
        const std::time_t seconds = ms / 1000;
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                      utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, ms % 1000);
        return text;
    }
    // Later than any time a test writes by hand; one millisecond apart.
    const long long n = ++_clock;
    // Splits the counter into hours, minutes, seconds and milliseconds: n = 3723004 gives
    // "2030-01-01T01:02:03.004Z".
    char text[40];
    std::snprintf(text, sizeof text, "2030-01-01T%02lld:%02lld:%02lld.%03lldZ", (n / 3600000) % 24, (n / 60000) % 60,
                  (n / 1000) % 60, n % 1000);
    return text;
}

}  // namespace testkit
