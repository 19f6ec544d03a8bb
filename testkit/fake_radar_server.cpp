/*
 * Serves an in-memory advisory feed over HTTP and lets the owning program set up, inspect, save
 * and reload its data. Each request below the base path enters through handle, which splits the
 * path, takes the mutex, lets sign-in routes through, checks the bearer token and access, and then
 * picks a route handler. The handlers read and change the same items, settings, sources and
 * devices that the public setters and getters use, so a change made through either side shows up
 * on the other. An item's status decides which feed list it is in. Tokens come from a login, a
 * refresh or issueSession, and mark-all batches are kept until they are undone.
 */
#include "testkit/fake_radar_server.h"

#include <chrono>
#include <ctime>

namespace testkit {

using nlohmann::json;

namespace {

// Both the route pattern and the prefix length that segmentsOf cuts off, so the two cannot drift
// apart.
const std::string kBase = "/api/v1";

// Gives -1 for a character that is not a hex digit, which percentDecoded takes as "not an escape".
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An incomplete or invalid escape is kept as it stands: "a%2Fb" becomes "a/b", while "%4" and
// "%zz" stay unchanged. A "+" is not turned into a space.
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound makes sure that both digits exist before they are read; for "%41" i is 0 and 2
        // < 3 holds.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The raw path after "/api/v1", split at "/" and each segment decoded on its own.
std::vector<std::string> segmentsOf(const std::string& rawPath) {
    // Splitting comes before decoding, so an escaped slash stays inside its segment:
    // "/api/v1/items/a%2Fb" gives "items" and "a/b". Empty segments are dropped, so doubled or
    // trailing slashes make no difference. The path must be at least as long as the prefix, or
    // substr throws.
    std::vector<std::string> segments;
    std::string rest = rawPath.substr(kBase.size());
    std::size_t start = 0;
    while (start < rest.size()) {
        if (rest[start] == '/') {
            ++start;
            continue;
        }
        const auto end = rest.find('/', start);
        segments.push_back(percentDecoded(rest.substr(start, end == std::string::npos ? end : end - start)));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return segments;
}

// UTC in whole seconds, such as "2025-03-14T08:30:00Z". An offset of zero gives the current time.
std::string isoNowPlus(std::chrono::hours offset) {
    const auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + offset);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Parses without exceptions: an empty body, broken JSON and valid JSON that is not an object, such
// as an array, all give nullopt. Callers may therefore use the result as an object without
// checking again.
std::optional<json> bodyOf(const RecordedRequest& request) {
    auto parsed = json::parse(request.body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

Reply message(int status, const std::string& text) { return Reply::json(status, {{"message", text}}); }

}  // namespace

// The handler keeps a pointer to this object, so the object must outlive the serving of requests;
// the destructor sees to that.
FakeRadarServer::FakeRadarServer(int port) : _http(port) {
    _http.on("*", kBase + "/.*", [this](const RecordedRequest& request) { return handle(request); });
}

// Stops serving before the members are destroyed, as a running handler still uses them.
FakeRadarServer::~FakeRadarServer() { _http.stop(); }

std::string FakeRadarServer::baseUrl() const { return _http.baseUrl() + kBase; }

void FakeRadarServer::setAccount(std::string login, std::string password, json user) {
    std::lock_guard lock(_mutex);
    _login = std::move(login);
    _password = std::move(password);
    _user = std::move(user);
}

void FakeRadarServer::setAccess(bool hasAccess) {
    std::lock_guard lock(_mutex);
    _hasAccess = hasAccess;
}

// Gives a working session without a login request, for a client that should start signed in.
RadarSession FakeRadarServer::issueSession() {
    std::lock_guard lock(_mutex);
    return issueLocked();
}

// The caller holds the mutex. The counter only grows, so a token is never issued twice: the first
// session is "access-1" with "refresh-1", the next "access-2" with "refresh-2". Earlier sessions
// stay valid.
RadarSession FakeRadarServer::issueLocked() {
    ++_issued;
    RadarSession session{"access-" + std::to_string(_issued), "refresh-" + std::to_string(_issued)};
    _validAccess.insert(session.accessToken);
    _validRefresh.insert(session.refreshToken);
    return session;
}

// Refresh tokens are left alone, so a client that now gets a 401 can still obtain a new session
// through refresh. It has no effect on requests while a token check is set, since that check
// replaces the set cleared here.
void FakeRadarServer::expireAccessTokens() {
    std::lock_guard lock(_mutex);
    _validAccess.clear();
}

// A check that is set decides alone and the tokens issued here are no longer looked up; an empty
// function brings the lookup back. It is called with the mutex held, so it must not call back into
// this object's locking methods.
void FakeRadarServer::setTokenCheck(std::function<bool(const std::string&)> check) {
    std::lock_guard lock(_mutex);
    _tokenCheck = std::move(check);
}

// Covers content only: the account, tokens, mark-all batches and scripted switches are not
// included.
json FakeRadarServer::saveState() const {
    std::lock_guard lock(_mutex);
    json devices = json::array();
    for (const auto& device : _devices) devices.push_back(device);
    return {{"items", _items}, {"settings", _settings}, {"sources", _sources}, {"devices", devices}};
}

// Each key is taken on its own: one that is missing or of the wrong kind leaves the current value
// in place, while a valid one replaces it entirely. Entries of the wrong kind inside "items" and
// "devices" are skipped.
void FakeRadarServer::loadState(const json& state) {
    std::lock_guard lock(_mutex);
    if (!state.is_object()) return;
    if (state.contains("items") && state["items"].is_array()) {
        _items.clear();
        for (const auto& item : state["items"])
            if (item.is_object()) _items.push_back(item);
    }
    if (state.contains("settings") && state["settings"].is_object()) _settings = state["settings"];
    if (state.contains("sources") && state["sources"].is_array()) _sources = state["sources"];
    if (state.contains("devices") && state["devices"].is_array()) {
        _devices.clear();
        for (const auto& device : state["devices"])
            if (device.is_string()) _devices.insert(device.get<std::string>());
    }
}

int FakeRadarServer::refreshCount() const {
    std::lock_guard lock(_mutex);
    return _refreshes;
}

// Fills in only what is missing, so an item given with just a "ulid" starts as open, unread and
// "fyi", and appears in the needs_action list.
void FakeRadarServer::addItem(json item) {
    std::lock_guard lock(_mutex);
    if (!item.contains("status")) item["status"] = "open";
    if (!item.contains("level")) item["level"] = "fyi";
    if (!item.contains("unread")) item["unread"] = true;
    if (!item.contains("title")) item["title"] = "Advisory " + item.value("ulid", std::string());
    _items.push_back(std::move(item));
}

std::optional<json> FakeRadarServer::item(const std::string& ulid) const {
    std::lock_guard lock(_mutex);
    for (const auto& item : _items) {
        if (item.value("ulid", std::string()) == ulid) return item;
    }
    return std::nullopt;
}

// Read anew for each feed request. It has to be at least 1 for a client following "next_cursor" to
// move forward.
void FakeRadarServer::setPageSize(std::size_t size) {
    std::lock_guard lock(_mutex);
    _pageSize = size;
}

// Applies to the actions on a single item, not to mark-all; nullopt lets them through again.
void FakeRadarServer::refuseActions(std::optional<int> status, std::string text) {
    std::lock_guard lock(_mutex);
    _refuseStatus = status;
    _refuseMessage = std::move(text);
}

// The action is still carried out; only the answer changes, to one without "data".
void FakeRadarServer::answerActionsWithoutItem(bool without) {
    std::lock_guard lock(_mutex);
    _withoutItem = without;
}

void FakeRadarServer::setSources(json sources) {
    std::lock_guard lock(_mutex);
    _sources = std::move(sources);
}

json FakeRadarServer::settings() const {
    std::lock_guard lock(_mutex);
    return _settings;
}

std::set<std::string> FakeRadarServer::devices() const {
    std::lock_guard lock(_mutex);
    return _devices;
}

// The caller holds the mutex. The pointer leads into the stored items, so writing through it
// changes the store, and it must not be kept once items are added or replaced.
json* FakeRadarServer::findLocked(const std::string& ulid) {
    for (auto& item : _items) {
        if (item.value("ulid", std::string()) == ulid) return &item;
    }
    return nullptr;
}

// The single place that maps a status to a list, shared by feed, mark-all and digest. A missing or
// unknown status counts as needs_action. "snoozed_until" is not looked at, so a snoozed item stays
// in watching until its status changes.
std::string FakeRadarServer::listOf(const json& item) {
    const std::string status = item.value("status", std::string("open"));
    if (status == "acknowledged" || status == "snoozed") return "watching";
    if (status == "resolved") return "resolved";
    return "needs_action";
}

Reply FakeRadarServer::handle(const RecordedRequest& request) {
    const auto segments = segmentsOf(request.rawPath);
    if (segments.empty()) return message(404, "Not found.");
    // Held until the answer is built, so requests are applied one at a time. The handlers called
    // below rely on it and use the Locked helpers instead of the public methods, which would take
    // the mutex again.
    std::lock_guard lock(_mutex);
    // Comes before the token check, because a client signing in or refreshing has no valid access
    // token yet.
    if (segments[0] == "auth" && segments.size() == 2) return handleAuth(request, segments[1]);

    const auto bearer = request.header("Authorization");
    // The prefix "Bearer " is 7 characters long, hence substr(7). Its case and single space must
    // match exactly; a missing header counts as no token.
    const bool taken = bearer && bearer->rfind("Bearer ", 0) == 0 &&
                       (_tokenCheck ? _tokenCheck(bearer->substr(7)) : _validAccess.count(bearer->substr(7)) > 0);
    if (!taken) return message(401, "Unauthenticated.");
    // Checked after the token, so a client can tell a session to renew (401) from an account
    // without access (403).
    if (!_hasAccess) return Reply::json(403, {{"error", "no_access"}, {"message", "No Radar access."}});

    if (segments[0] == "feed" && segments.size() == 1 && request.method == "GET") return handleFeed(request);
    if (segments[0] == "feed" && segments.size() >= 2 && segments[1] == "mark-all-seen")
        return handleMarkAll(request, segments);
    if (segments[0] == "items") return handleItem(request, segments);
    if (segments[0] == "digest" && segments.size() == 1 && request.method == "GET") return handleDigest(request);
    if (segments[0] == "sources" && segments.size() == 1 && request.method == "GET")
        return Reply::json(200, {{"data", _sources}});
    if (segments[0] == "settings" && segments.size() == 1) return handleSettings(request);
    if (segments[0] == "devices") return handleDevices(request, segments);
    return message(404, "Not found.");
}

Reply FakeRadarServer::handleAuth(const RecordedRequest& request, const std::string& what) {
    if (request.method != "POST") return message(405, "Method not allowed.");
    auto body = bodyOf(request);
    // Handled before the access check, so that an account without access can still sign out. An
    // unknown or missing refresh token is no error, and access tokens are not withdrawn.
    if (what == "logout") {
        if (body && body->contains("refresh_token") && (*body)["refresh_token"].is_string())
            _validRefresh.erase((*body)["refresh_token"].get<std::string>());
        return Reply::json(200, json::object());
    }
    if (!_hasAccess) return Reply::json(403, {{"error", "no_access"}, {"message", "No Radar access."}});
    if (what == "login") {
        if (!body || body->value("login", std::string()) != _login || body->value("password", std::string()) != _password)
            return Reply::json(401, {{"message", "Wrong login or password."}});
        const auto session = issueLocked();
        return Reply::json(200, {{"access_token", session.accessToken},
                                 {"refresh_token", session.refreshToken},
                                 {"user", _user}});
    }
    if (what == "refresh") {
        const std::string token = body ? body->value("refresh_token", std::string()) : std::string();
        // A missing body or token has become an empty string, which is never issued, so it ends in
        // the same 401 as a used token.
        if (!_validRefresh.count(token)) return message(401, "Session expired.");
        // Each refresh token works once: after "refresh-1" has been exchanged for "refresh-2",
        // sending "refresh-1" again gets a 401.
        _validRefresh.erase(token);  // refresh tokens rotate
        ++_refreshes;
        const auto session = issueLocked();
        return Reply::json(200, {{"access_token", session.accessToken},
                                 {"refresh_token", session.refreshToken},
                                 {"user", _user}});
    }
    return message(404, "Not found.");
}

Reply FakeRadarServer::handleFeed(const RecordedRequest& request) {
    const std::string list = request.param("list").value_or("");
    if (list != "needs_action" && list != "watching" && list != "resolved")
        return Reply::json(422, {{"message", "Unknown list."}, {"errors", {{"list", {"Unknown list."}}}}});
    const std::string filter = request.param("filter").value_or("all");
    if (filter != "all" && filter != "new") return message(422, "Unknown filter.");

    // Pointers avoid copying items that fall outside the page; they stay valid because the mutex
    // is held throughout.
    std::vector<const json*> matching;
    int needsAction = 0, listUnread = 0;
    for (const auto& item : _items) {
        // Counted before either filter, so "needs_action" covers the whole store whichever list is
        // asked for, and "list_unread" covers the whole list even with the filter "new" or on a
        // later page.
        if (listOf(item) == "needs_action") ++needsAction;
        if (listOf(item) != list) continue;
        const bool unread = item.value("unread", false);
        if (unread) ++listUnread;
        if (filter == "new" && !unread) continue;
        matching.push_back(&item);
    }
    std::size_t offset = 0;
    if (const auto cursor = request.param("cursor")) {
        try {
            // A cursor is "c" followed by an offset into the list as matched for this request, not
            // into a snapshot. With 5 matches and a page size of 2, the answers carry "c2", then
            // "c4", then null.
            offset = std::stoul(cursor->substr(1));
        } catch (...) {
            // Reached for an empty cursor, where substr throws, and for one without a number after
            // its first character, where stoul does.
            return message(422, "Bad cursor.");
        }
    }
    json page = json::array();
    // Capped at the list's end, so an offset past it, such as "c9" with 5 matches, gives an empty
    // page and a null cursor.
    std::size_t end = std::min(matching.size(), offset + _pageSize);
    for (std::size_t i = offset; i < end; ++i) page.push_back(*matching[i]);
    json reply = {{"data", page},
                  {"next_cursor", end < matching.size() ? json("c" + std::to_string(end)) : json(nullptr)},
                  {"counts", {{"needs_action", needsAction}, {"list_unread", listUnread}}}};
    return Reply::json(200, reply);
}

Reply FakeRadarServer::handleItem(const RecordedRequest& request, const std::vector<std::string>& segments) {
    if (segments.size() < 2) return message(404, "Not found.");
    json* item = findLocked(segments[1]);
    if (!item) return message(404, "No such item.");
    if (segments.size() == 2 && request.method == "GET") {
        // A copy, so the filled-in description and references go into the answer but not into the
        // stored item.
        json detail = *item;
        // A test's own detail fields are sent as given.
        if (!detail.contains("description")) detail["description"] = "Details of " + segments[1] + ".";
        if (!detail.contains("references")) detail["references"] = json::array({"https://example.org/" + segments[1]});
        return Reply::json(200, {{"data", detail}});
    }
    if (segments.size() != 3 || request.method != "POST") return message(404, "Not found.");
    const std::string& action = segments[2];
    if (action != "seen" && action != "acknowledge" && action != "reopen" && action != "snooze")
        return message(404, "Not found.");
    // Checked after the item and the action are known to exist, so those still get their 404, and
    // before any change, so a refused action leaves the item as it was.
    if (_refuseStatus) return message(*_refuseStatus, _refuseMessage);

    // Only "seen" touches "unread"; the other actions change the status and leave an unread item
    // unread. Acknowledge and reopen also clear the snooze time, so that none is left over from an
    // earlier snooze.
    if (action == "seen") {
        (*item)["unread"] = false;
    } else if (action == "acknowledge") {
        (*item)["status"] = "acknowledged";
        (*item)["snoozed_until"] = nullptr;
    } else if (action == "reopen") {
        (*item)["status"] = "open";
        (*item)["snoozed_until"] = nullptr;
    } else {
        // Looking up a missing "hours" yields null, which is not an integer, so it is refused just
        // like 0, a negative number or 1.5. The item is changed only once the value has passed.
        auto body = bodyOf(request);
        if (!body || !(*body)["hours"].is_number_integer() || (*body)["hours"].get<int>() < 1)
            return Reply::json(422, {{"message", "Pick how long."}, {"errors", {{"hours", {"Pick how long."}}}}});
        (*item)["status"] = "snoozed";
        (*item)["snoozed_until"] = isoNowPlus(std::chrono::hours((*body)["hours"].get<int>()));
    }
    if (_withoutItem) return Reply::json(200, {{"ok", true}});
    return Reply::json(200, {{"data", *item}});
}

Reply FakeRadarServer::handleMarkAll(const RecordedRequest& request, const std::vector<std::string>& segments) {
    // A preview that changes nothing: "count" is what a POST would mark as seen, and
    // "needs_action" how many of those it would also acknowledge.
    if (segments.size() == 2 && request.method == "GET") {
        int count = 0, needsAction = 0;
        for (const auto& item : _items) {
            if (!item.value("unread", false)) continue;
            ++count;
            if (listOf(item) == "needs_action") ++needsAction;
        }
        return Reply::json(200, {{"count", count}, {"needs_action", needsAction}});
    }
    if (segments.size() == 2 && request.method == "POST") {
        const std::string batch = "batch-" + std::to_string(++_batches);
        // Creates the batch's entry even if nothing is unread; the answer then has a count of 0
        // and the batch can still be undone.
        auto& marked = _markAllBatches[batch];
        for (auto& item : _items) {
            if (!item.value("unread", false)) continue;
            // Taken before the change below, since undo needs the former status.
            const std::string status = item.value("status", std::string("open"));
            item["unread"] = false;
            // Unread items in the other lists only lose their unread mark. With one open and one
            // snoozed unread item, the count is 2, the first becomes acknowledged and the second
            // stays snoozed.
            if (listOf(item) == "needs_action") item["status"] = "acknowledged";
            marked.emplace_back(item.value("ulid", std::string()), status);
        }
        return Reply::json(200, {{"batch", batch}, {"count", marked.size()}});
    }
    if (segments.size() == 3 && segments[2] == "undo" && request.method == "POST") {
        auto body = bodyOf(request);
        const std::string batch = body ? body->value("batch", std::string()) : std::string();
        const auto found = _markAllBatches.find(batch);
        if (found == _markAllBatches.end()) return message(404, "No such batch.");
        int restored = 0;
        // Writes back the recorded status, replacing whatever the item was given since the batch.
        // Items no longer in the store are skipped and not counted in "restored".
        for (const auto& [ulid, status] : found->second) {
            if (json* item = findLocked(ulid)) {
                (*item)["unread"] = true;
                (*item)["status"] = status;
                ++restored;
            }
        }
        // A batch can be undone once; a second try gets the 404 above. The entry must outlive the
        // loop, which reads from it.
        _markAllBatches.erase(found);
        return Reply::json(200, {{"restored", restored}});
    }
    return message(404, "Not found.");
}

Reply FakeRadarServer::handleDigest(const RecordedRequest& request) {
    // Only checked and echoed back; the sections are the same for both periods.
    const std::string period = request.param("period").value_or("");
    if (period != "daily" && period != "weekly") return message(422, "Unknown period.");
    json sections = json::array();
    // This order is the order of the sections in the answer. An item with a level outside these
    // four does not appear, and a level without items gets no section.
    for (const char* level : {"critical", "heads_up", "important", "fyi"}) {
        json items = json::array();
        for (const auto& item : _items) {
            if (listOf(item) == "needs_action" && item.value("level", std::string()) == level) items.push_back(item);
        }
        if (!items.empty()) sections.push_back({{"level", level}, {"items", items}});
    }
    return Reply::json(200, {{"period", period},
                             {"generated_at", isoNowPlus(std::chrono::hours(0))},
                             {"sections", sections},
                             {"news", json::array()}});
}

Reply FakeRadarServer::handleSettings(const RecordedRequest& request) {
    if (request.method == "GET") return Reply::json(200, {{"data", _settings}});
    if (request.method != "PUT") return message(405, "Method not allowed.");
    auto body = bodyOf(request);
    // Only "daily_cap" is required and checked for its kind. A missing one reads as null and is
    // refused before anything is stored.
    if (!body || !body->is_object() || !(*body)["daily_cap"].is_number_integer())
        return Reply::json(422, {{"message", "Check the alert settings."},
                                 {"errors", {{"daily_cap", {"Must be a whole number."}}}}});
    // Keys left out of the request keep their stored value, and keys not named here are ignored.
    // The first three are stored as sent.
    for (const char* key : {"quiet_start", "quiet_end", "timezone", "daily_cap"}) {
        if (body->contains(key)) _settings[key] = (*body)[key];
    }
    return Reply::json(200, {{"data", _settings}});
}

Reply FakeRadarServer::handleDevices(const RecordedRequest& request, const std::vector<std::string>& segments) {
    if (segments.size() == 1 && request.method == "POST") {
        auto body = bodyOf(request);
        if (!body || !(*body)["fcm_token"].is_string()) return message(422, "No device token.");
        // Devices are a set, so registering the same token again leaves one entry and still
        // answers 201.
        _devices.insert((*body)["fcm_token"].get<std::string>());
        return Reply::json(201, json::object());
    }
    if (segments.size() == 2 && request.method == "DELETE") {
        // The segment is already decoded, so a token "a:b" sent as "a%3Ab" matches the stored one.
        // Removing an unknown token also answers 200.
        _devices.erase(segments[1]);
        return Reply::json(200, json::object());
    }
    return message(404, "Not found.");
}

}  // namespace testkit
