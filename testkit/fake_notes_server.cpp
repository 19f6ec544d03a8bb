/*
 * Answers a notes, task-list and friends HTTP API from memory, on top of an account server that
 * issues the tokens. A request enters at _handle(), which tries the scripted answers, then finds
 * the user behind the bearer token and passes the decoded path to _route(). _route() reads and
 * changes the maps of rows directly, while the public put, share and purge methods change the same
 * maps from the outside. One mutex guards that state: public methods and _route() take it, and
 * most underscore helpers expect it to be held already. Deletion by request only stamps
 * `deleted_at`, whereas purge() removes the row and leaves its ulid behind.
 */
#include "testkit/fake_notes_server.h"

#include <algorithm>
#include <random>

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace testkit {

namespace {

// `base` with `extra`'s keys set over it, as the merged object's dump() writes it: both
// are sorted by key, so the two are walked side by side and nothing is copied.
std::string notesDumpMerged(const nlohmann::json& base, const nlohmann::json& extra) {
    // Both arguments must be objects, since key() has no meaning for other JSON types; callers
    // test this first. With base {"a":1,"c":2} and extra {"b":3,"c":4} the walk writes a from
    // base, b from extra, then finds c in both, steps over base's and writes extra's:
    // {"a":1,"b":3,"c":4}.
    std::string out = "{";
    bool first = true;
    auto put = [&](const std::string& key, const nlohmann::json& value) {
        if (!first) out += ',';
        first = false;
        // The key goes through dump() as well, so quotes and control characters in it are escaped.
        out += nlohmann::json(key).dump();
        out += ':';
        out += value.dump();
    };
    auto b = base.begin();
    auto e = extra.begin();
    while (b != base.end() || e != extra.end()) {
        if (e == extra.end() || (b != base.end() && b.key() < e.key())) {
            put(b.key(), b.value());
            ++b;
        } else {
            // On equal keys base moves on without being written; otherwise the key would appear
            // twice in the object.
            if (b != base.end() && b.key() == e.key()) ++b;
            put(e.key(), e.value());
            ++e;
        }
    }
    out += '}';
    return out;
}

// Builds the inside of a JSON array without its brackets. An empty `rows` means no comma is due,
// so each `text` has to be non-empty JSON for the separators to come out right.
void notesAppendRow(std::string& rows, const std::string& text) {
    if (!rows.empty()) rows += ',';
    rows += text;
}

using Json = nlohmann::json;

const std::string kApi = "/api/v1";

// A "%" that is not followed by two hex digits is kept as it is, so "100%" stays "100%" while
// "a%2Fb" becomes "a/b". A "+" is not turned into a space, which is right for a path.
std::string percentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The raw path below the API base, cut at each "/" before decoding, so an encoded
// "/" stays inside its segment.
std::vector<std::string> segmentsOf(const std::string& rawPath) {
    std::string rest = rawPath.substr(0, rawPath.find('?'));
    if (rest.rfind(kApi, 0) == 0) rest = rest.substr(kApi.size());
    std::vector<std::string> out;
    // Starts after the leading "/". "/notes/abc" gives {"notes", "abc"}; a trailing slash adds an
    // empty segment, so "/notes/" gives {"notes", ""} and counts as two; an empty path gives no
    // segments at all.
    std::size_t start = 1;
    while (start <= rest.size()) {
        const auto end = rest.find('/', start);
        out.push_back(percentDecode(rest.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// Decodes the URL alphabet without padding: a "=" is outside the alphabet and makes the whole
// result empty, as does any other foreign character. Each character adds six bits and a byte is
// taken as soon as eight are waiting. "TQ" is 19 and 16, so the buffer holds 1232 in 12 bits;
// shifted right by 4 that is 77, "M", and the last 4 bits are dropped.
std::optional<std::string> base64UrlDecode(const std::string& text) {
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const auto index = kAlphabet.find(c);
        if (index == std::string::npos) return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(index);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

// Text that is empty or no ISO date counts as 0, the epoch. The filters rely on this: a row
// without a `deleted_at` text compares as older than any real `updated_since`, and an unreadable
// `updated_since` lets every row through.
std::int64_t millisOf(const std::string& text) {
    const auto parsed = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
    return parsed.isValid() ? parsed.toMSecsSinceEpoch() : 0;
}

// Ten characters of time followed by sixteen random ones, five bits each. The time is filled from
// the right, lowest bits first, and the alphabet is in ascending order, so ulids made in different
// milliseconds sort by age. The generator is per thread, so no lock is needed for it.
std::string newUlid() {
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    static thread_local std::mt19937_64 random{std::random_device{}()};
    auto ms = static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
    std::string out(26, '0');
    for (int i = 9; i >= 0; --i, ms >>= 5) out[i] = kAlphabet[ms & 31];
    for (int i = 10; i < 26; ++i) out[i] = kAlphabet[random() & 31];
    return out;
}

// Only the upper-case form passes: lower-case letters and I, L, O and U are not in the alphabet.
// The first character's range is not checked.
bool isUlid(const std::string& text) {
    static const std::string kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    return text.size() == 26 && text.find_first_not_of(kAlphabet) == std::string::npos;
}

// Parses without exceptions. A body that is not JSON becomes null, on which contains() is false
// and textOr() gives its fallback, so such a request ends in the ordinary "field" refusals.
Json parsedBody(const RecordedRequest& request) {
    auto body = Json::parse(request.body, nullptr, false);
    return body.is_discarded() ? Json() : body;
}

// Missing, null and non-string values all give the fallback, as does an `object` that is no
// object. Callers can therefore test for empty() instead of checking types first.
std::string textOr(const Json& object, const char* key, std::string fallback = {}) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

Reply notFound() { return FakeNotesServer::refusal(404, "Not found."); }
Reply forbidden(std::string message) { return FakeNotesServer::refusal(403, std::move(message)); }
// The message is used twice, as the refusal's own text and under the name of the field at fault,
// so a client can read either.
Reply invalid(const std::string& field, const std::string& message) {
    return FakeNotesServer::refusal(422, message, {{field, {message}}});
}
Reply noContent() { return Reply::text(204, "", "application/json"); }

}  // namespace

// Without an account server from the caller one is made and owned here; `_accounts` points to
// whichever is in use, and the rest of the class goes through that pointer only.
FakeNotesServer::FakeNotesServer() : _owned(std::make_unique<FakeAccountServer>("notes")), _accounts(_owned.get()) {
    _install();
}

FakeNotesServer::FakeNotesServer(FakeAccountServer& accounts) : _accounts(&accounts) { _install(); }

// Stopped before the members are destroyed, because the handler registered in _install() holds
// `this`. A borrowed account server is left running for its owner.
FakeNotesServer::~FakeNotesServer() {
    if (_owned) _owned->http().stop();
}

void FakeNotesServer::_install() {
    // Everything under the API base but the three session endpoints of the account server.
    http().on("*", kApi + "/(?!auth/(login|refresh|logout)$).*", [this](const RecordedRequest& r) { return _handle(r); });
}

std::string FakeNotesServer::nowText() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

void FakeNotesServer::addAccount(Account account, bool discoverable) {
    // Has to come before the push_back, which moves `account` away.
    _accounts->addAccount(account);
    std::lock_guard lock(_mutex);
    _users.push_back({std::move(account), discoverable});
}

// Has the account server issue tokens as for a sign-in and returns the parsed answer. Throws
// std::invalid_argument for a ulid that was never added or registered.
FakeNotesServer::Json FakeNotesServer::grantFor(const std::string& ulid) {
    std::optional<Account> account;
    {
        // The account is copied while the lock is held: _user() points into a vector that a
        // registration on another thread may reallocate.
        std::lock_guard lock(_mutex);
        if (const User* user = _user(ulid)) account = user->account;
    }
    if (!account) throw std::invalid_argument("no such account");
    return Json::parse(_accounts->grantFor(*account).body);
}

std::string FakeNotesServer::bearerFor(const std::string& ulid) {
    return "Bearer " + grantFor(ulid)["access_token"].get<std::string>();
}

// The pattern has to match the whole path below the API base, still percent-encoded and without
// the query: "/notes" does not cover "/notes/abc", "/notes(/.*)?" covers both. The method "*" fits
// every method. The answer stays until clearScripts(), and a later lasting script for the same
// path wins over it.
void FakeNotesServer::script(std::string method, std::string pathPattern, Reply reply) {
    std::lock_guard lock(_mutex);
    _scripts.push_back({std::move(method), std::regex(pathPattern), std::move(reply), false});
}

// Used for one matching request and then removed. Several for the same path are used up in the
// order they were added, which lets a test script a failure followed by a success.
void FakeNotesServer::scriptOnce(std::string method, std::string pathPattern, Reply reply) {
    std::lock_guard lock(_mutex);
    _scripts.push_back({std::move(method), std::regex(pathPattern), std::move(reply), true});
}

// For a lost answer: the request is carried out by _route() and changes the state, but the client
// sees a dropped connection. The script is a lasting one, so retries are dropped too until it is
// cleared.
void FakeNotesServer::dropAfterApplying(std::string method, std::string pathPattern) {
    std::lock_guard lock(_mutex);
    _scripts.push_back({std::move(method), std::regex(pathPattern), Reply::drop(), false, true});
}

void FakeNotesServer::clearScripts() {
    std::lock_guard lock(_mutex);
    _scripts.clear();
}

Reply FakeNotesServer::refusal(int status, std::string message, Json errors) {
    return Reply::json(status, {{"message", std::move(message)}, {"errors", std::move(errors)}});
}

// Status and content type look like a normal answer, so a client notices the trouble only when it
// parses the body.
Reply FakeNotesServer::malformed() { return Reply::text(200, "<html>not json</html>", "application/json"); }

// There are three cases: never called, the envelope carries the current time; called with a text,
// that text goes out unchecked; called with nullopt, "server_time" is left out. The extra flag is
// what tells the first case from the last.
void FakeNotesServer::setServerTime(std::optional<std::string> text) {
    std::lock_guard lock(_mutex);
    _serverTime = std::move(text);
    _serverTimeSet = true;
}

void FakeNotesServer::setRegisterGrantsTokens(bool grants) {
    std::lock_guard lock(_mutex);
    _registerGrants = grants;
}

// Stores a note as if it had been synced before. `updated_at` is filled in first because
// `created_at` falls back to it. A note needs a text "ulid"; putting the same one again replaces
// its data and owner but keeps the shares already given.
void FakeNotesServer::putNote(const std::string& ownerUlid, Json note) {
    std::lock_guard lock(_mutex);
    if (!note.contains("updated_at")) note["updated_at"] = nowText();
    if (!note.contains("created_at")) note["created_at"] = note["updated_at"];
    // Read before the move below empties `note`.
    const std::string ulid = note["ulid"].get<std::string>();
    auto& row = _notes[ulid];
    row.data = std::move(note);
    row.ownerUlid = ownerUlid;
}

void FakeNotesServer::putTaskList(const std::string& ownerUlid, Json list) {
    std::lock_guard lock(_mutex);
    if (!list.contains("updated_at")) list["updated_at"] = nowText();
    if (!list.contains("created_at")) list["created_at"] = list["updated_at"];
    // The same default that a list created over HTTP gets, so completion behaves alike for both.
    if (!list.contains("completion_mode")) list["completion_mode"] = "any";
    const std::string ulid = list["ulid"].get<std::string>();
    auto& row = _lists[ulid];
    row.data = std::move(list);
    row.ownerUlid = ownerUlid;
}

// The list's ulid is set over whatever the task carries. No owner is recorded: who may see a task
// is decided by its list, so a task whose list is not stored is shown to nobody.
void FakeNotesServer::putTask(const std::string& listUlid, Json task) {
    std::lock_guard lock(_mutex);
    if (!task.contains("updated_at")) task["updated_at"] = nowText();
    if (!task.contains("created_at")) task["created_at"] = task["updated_at"];
    task["task_list_ulid"] = listUlid;
    const std::string ulid = task["ulid"].get<std::string>();
    _tasks[ulid].data = std::move(task);
}

void FakeNotesServer::putActivity(const std::string& userUlid, Json activity) {
    std::lock_guard lock(_mutex);
    if (!activity.contains("created_at")) activity["created_at"] = nowText();
    _activities[userUlid].push_back(std::move(activity));
}

// Removes the row for good, unlike DELETE, and notes its ulid so that listings name it under
// "deleted". Any collection name but "notes" and "task-lists" is looked up among the tasks, yet
// the ulid is filed under the name given, which must be the listing's own path segment to be found
// again. The ulid is filed even if no such row existed.
void FakeNotesServer::purge(const std::string& collection, const std::string& ulid) {
    std::lock_guard lock(_mutex);
    auto* rows = collection == "notes" ? &_notes : collection == "task-lists" ? &_lists : &_tasks;
    rows->erase(ulid);
    _purged[collection].push_back({ulid, nowText()});
}

// Raw rows are appended to a listing as they are, for every user and regardless of
// `updated_since`, which allows rows of odd shape. The names looked up are "notes", "task-lists",
// "tasks", "activity" and "friends".
void FakeNotesServer::addRawRow(const std::string& collection, Json row) {
    std::lock_guard lock(_mutex);
    _raw[collection].push_back(std::move(row));
}

void FakeNotesServer::clearRawRows() {
    std::lock_guard lock(_mutex);
    _raw.clear();
}

// Shares without asking for a friendship and without an activity entry, unlike the HTTP route. The
// note has to be stored already, since operator[] would otherwise make a row without an owner.
void FakeNotesServer::shareNote(const std::string& ulid, const std::string& userUlid, const std::string& permission) {
    std::lock_guard lock(_mutex);
    Row& row = _notes[ulid];
    row.shares[userUlid] = permission;
    // A new stamp is needed for the note to turn up in the recipient's next `updated_since`
    // listing.
    row.data["updated_at"] = nowText();
}

void FakeNotesServer::befriend(const std::string& a, const std::string& b) {
    std::lock_guard lock(_mutex);
    _friendships.push_back({_nextFriendId++, a, b, "accepted", nowText()});
}

// Gives the note as its owner would receive it, so "permission" is "owner". A note deleted over
// HTTP is still returned, with its `deleted_at` set; only a purged or unknown one gives nullopt.
std::optional<Json> FakeNotesServer::note(const std::string& ulid) const {
    std::lock_guard lock(_mutex);
    const auto it = _notes.find(ulid);
    if (it == _notes.end()) return std::nullopt;
    return _noteFor(it->second, it->second.ownerUlid);
}

std::optional<Json> FakeNotesServer::taskList(const std::string& ulid) const {
    std::lock_guard lock(_mutex);
    const auto it = _lists.find(ulid);
    if (it == _lists.end()) return std::nullopt;
    return _listFor(it->second, it->second.ownerUlid);
}

std::optional<Json> FakeNotesServer::task(const std::string& ulid) const {
    std::lock_guard lock(_mutex);
    const auto it = _tasks.find(ulid);
    if (it == _tasks.end()) return std::nullopt;
    return it->second.data;
}

// Searches the entries of every user, since a ulid does not tell whose activity it is. An entry
// without a "ulid" reads as null and does not match.
std::optional<Json> FakeNotesServer::activity(const std::string& ulid) const {
    std::lock_guard lock(_mutex);
    for (const auto& [user, rows] : _activities)
        for (const auto& row : rows)
            if (row.value("ulid", Json()) == ulid) return row;
    return std::nullopt;
}

std::vector<Json> FakeNotesServer::attachments(const std::string& noteUlid) const {
    std::lock_guard lock(_mutex);
    const auto it = _attachments.find(noteUlid);
    return it == _attachments.end() ? std::vector<Json>{} : it->second;
}

bool FakeNotesServer::isDiscoverable(const std::string& ulid) const {
    std::lock_guard lock(_mutex);
    const User* user = _user(ulid);
    return user && user->discoverable;
}

// Counts the stored rows of all owners, including notes that are only marked as deleted.
std::size_t FakeNotesServer::noteCount() const {
    std::lock_guard lock(_mutex);
    return _notes.size();
}

// Writes what clients have built up: users, rows, purged ulids, attachments and friendships.
// Scripts, raw rows, the set server time and account passwords are not part of it. The two
// counters are saved so that ids handed out after a reload do not repeat earlier ones.
FakeNotesServer::Json FakeNotesServer::saveState() const {
    std::lock_guard lock(_mutex);
    Json users = Json::array();
    for (const auto& user : _users) {
        users.push_back({{"ulid", user.account.ulid},
                         {"username", user.account.username},
                         {"name", user.account.name},
                         {"discoverable", user.discoverable}});
    }
    const auto rows = [](const std::map<std::string, Row>& from) {
        Json out = Json::array();
        for (const auto& [ulid, row] : from) {
            // The map key is not written: loadState() takes it from the "ulid" within the data.
            // Tasks go through here too, with an empty owner and no shares.
            out.push_back({{"data", row.data}, {"owner", row.ownerUlid}, {"shares", row.shares}});
        }
        return out;
    };
    Json purged = Json::object();
    for (const auto& [collection, list] : _purged) {
        Json entries = Json::array();
        for (const auto& p : list) entries.push_back({{"ulid", p.ulid}, {"at", p.at}});
        purged[collection] = std::move(entries);
    }
    Json friendships = Json::array();
    for (const auto& f : _friendships) {
        friendships.push_back(
            {{"id", f.id}, {"from", f.from}, {"to", f.to}, {"status", f.status}, {"created_at", f.createdAt}});
    }
    return {{"users", std::move(users)},
            {"notes", rows(_notes)},
            {"task_lists", rows(_lists)},
            {"tasks", rows(_tasks)},
            {"activities", _activities},
            {"purged", std::move(purged)},
            {"attachments", _attachments},
            {"friendships", std::move(friendships)},
            {"next_friend_id", _nextFriendId},
            {"counter", _counter}};
}

// Users are merged into those already known, while notes, lists, tasks, activities, attachments,
// purged ulids and friendships are replaced, and a missing key empties its collection. Accounts
// that can sign in should be added before loading: addAccount() appends without looking for an
// equal ulid, and so would leave two entries.
void FakeNotesServer::loadState(const Json& state) {
    if (!state.is_object()) return;
    std::lock_guard lock(_mutex);
    {
        for (const auto& saved : state.value("users", Json::array())) {
            const std::string ulid = textOr(saved, "ulid");
            if (ulid.empty()) continue;
            auto known = std::find_if(_users.begin(), _users.end(), [&](const User& u) { return u.account.ulid == ulid; });
            if (known == _users.end()) {
                // Someone who registered here: kept with their data; without a password
                // the account server does not know them.
                Account account{ulid, textOr(saved, "email"), textOr(saved, "username"), textOr(saved, "name"), "",
                                std::nullopt};
                _users.push_back({account, true});
                known = std::prev(_users.end());
            }
            known->discoverable = saved.value("discoverable", true);
        }
        const auto rows = [](const Json& list) {
            std::map<std::string, Row> out;
            if (!list.is_array()) return out;
            for (const auto& saved : list) {
                const Json data = saved.value("data", Json());
                const std::string ulid = textOr(data, "ulid");
                // Without a ulid there is no map key, so the row is skipped. Of two rows with the
                // same ulid the later one stays.
                if (ulid.empty()) continue;
                Row row;
                row.data = data;
                row.ownerUlid = textOr(saved, "owner");
                if (const auto it = saved.find("shares"); it != saved.end() && it->is_object()) {
                    for (const auto& [user, permission] : it->items()) {
                        if (permission.is_string()) row.shares[user] = permission.get<std::string>();
                    }
                }
                out[ulid] = std::move(row);
            }
            return out;
        };
        _notes = rows(state.value("notes", Json::array()));
        _lists = rows(state.value("task_lists", Json::array()));
        _tasks = rows(state.value("tasks", Json::array()));
        const auto lists = [](const Json& object) {
            std::map<std::string, std::vector<Json>> out;
            if (!object.is_object()) return out;
            for (const auto& [key, list] : object.items()) {
                if (list.is_array()) out[key] = list.get<std::vector<Json>>();
            }
            return out;
        };
        _activities = lists(state.value("activities", Json::object()));
        _attachments = lists(state.value("attachments", Json::object()));
        _purged.clear();
        // Held here: items() of a temporary would outlive it.
        const Json purged = state.value("purged", Json::object());
        for (const auto& [collection, list] : purged.items()) {
            if (!list.is_array()) continue;
            for (const auto& p : list) _purged[collection].push_back({textOr(p, "ulid"), textOr(p, "at")});
        }
        _friendships.clear();
        for (const auto& f : state.value("friendships", Json::array())) {
            if (!f.is_object() || !f.contains("id") || !f["id"].is_number_integer()) continue;
            _friendships.push_back({f["id"].get<std::int64_t>(), textOr(f, "from"), textOr(f, "to"),
                                    textOr(f, "status", "pending"), textOr(f, "created_at")});
        }
        if (const auto it = state.find("next_friend_id"); it != state.end() && it->is_number_integer()) {
            // A counter only ever goes up. With 5 reached here and 3 in the saved state it stays
            // 5, so no friendship id that was already handed out is used again.
            _nextFriendId = std::max(_nextFriendId, it->get<std::int64_t>());
        }
        if (const auto it = state.find("counter"); it != state.end() && it->is_number_unsigned()) {
            _counter = std::max(_counter, it->get<std::uint64_t>());
        }
    }
}

// The caller holds the mutex and uses the pointer only while it does, because a push_back to
// `_users` may move the elements. nullptr means the ulid is unknown.
const FakeNotesServer::User* FakeNotesServer::_user(const std::string& ulid) const {
    for (const auto& user : _users)
        if (user.account.ulid == ulid) return &user;
    return nullptr;
}

// Turns the Authorization header into a user's ulid; nullopt leads to a 401. It reads only the
// request and the account server, so _handle() can call it without holding the mutex.
std::optional<std::string> FakeNotesServer::_userOf(const RecordedRequest& request) const {
    const auto header = request.header("Authorization");
    if (!header || header->rfind("Bearer ", 0) != 0) return std::nullopt;
    const std::string token = header->substr(7);
    if (!_accounts->issued(token)) {
        // Issued before the account server was restarted from saved state.
        return _accounts->ownerOfAccessToken(token);
    }
    // Only the middle of the three dot-separated parts is decoded, as it holds the claims. Without
    // any dot `first` is npos and `first + 1` wraps to 0; the second search then finds nothing
    // either, and the check below ends it.
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    if (first == std::string::npos || second == std::string::npos) return std::nullopt;
    const auto payload = base64UrlDecode(token.substr(first + 1, second - first - 1));
    if (!payload) return std::nullopt;
    const auto claims = Json::parse(*payload, nullptr, false);
    if (!claims.is_object() || !claims.contains("sub") || !claims["sub"].is_string()) return std::nullopt;
    // A token is refused from the very second named in "exp". One without a numeric "exp" does not
    // run out here.
    if (claims.contains("exp") && claims["exp"].is_number() &&
        claims["exp"].get<std::int64_t>() <= QDateTime::currentSecsSinceEpoch())
        return std::nullopt;
    return claims["sub"].get<std::string>();
}

Reply FakeNotesServer::_handle(const RecordedRequest& request) {
    std::string sub = request.rawPath.substr(0, request.rawPath.find('?'));
    if (sub.rfind(kApi, 0) == 0) sub = sub.substr(kApi.size());
    bool applyFirst = false;
    {
        std::lock_guard lock(_mutex);
        const auto matches = [&](const Scripted& s) {
            // Scripts are tried before the token is looked at, so a scripted answer also reaches a
            // client that is not signed in.
            return (s.method == "*" || s.method == request.method) && std::regex_match(sub, s.path);
        };
        // Answers used once go first, in the order they were given; then the lasting
        // answer given last.
        for (auto it = _scripts.begin(); it != _scripts.end(); ++it) {
            if (it->once && matches(*it)) {
                // Copied out first, since erase() destroys the script that `it` refers to.
                Reply reply = it->reply;
                _scripts.erase(it);
                return reply;
            }
        }
        for (auto it = _scripts.rbegin(); it != _scripts.rend(); ++it) {
            if (it->once || !matches(*it)) continue;
            if (!it->applyFirst) return it->reply;
            applyFirst = true;
            break;
        }
    }
    const auto path = segmentsOf(request.rawPath);
    // Registration is the one route without a token, so it runs with an empty `me`.
    if (request.method == "POST" && path == std::vector<std::string>{"auth", "register"})
        return _route(request.method, path, request, "");
    const auto me = _userOf(request);
    if (!me) return Reply::json(401, {{"message", "Unauthenticated."}});
    Reply reply = _route(request.method, path, request, *me);
    return applyFirst ? Reply::drop() : reply;
}

// Gives "owner", the permission stored with the share, or nullopt when the row is none of the
// user's business. Routes answer nullopt with "not found" and listings leave the row out, so a
// stranger cannot tell a hidden row from a missing one.
std::optional<std::string> FakeNotesServer::_permissionOf(const Row& row, const std::string& me) const {
    if (row.ownerUlid == me) return "owner";
    const auto it = row.shares.find(me);
    if (it != row.shares.end()) return it->second;
    return std::nullopt;
}

// Tasks carry no rights of their own and borrow those of their list. An unknown list gives
// nullopt, the same as a list that is not shared with the user.
std::optional<std::string> FakeNotesServer::_listPermission(const std::string& listUlid, const std::string& me) const {
    const auto it = _lists.find(listUlid);
    if (it == _lists.end()) return std::nullopt;
    return _permissionOf(it->second, me);
}

FakeNotesServer::Json FakeNotesServer::_person(const std::string& ulid) const {
    const User* user = _user(ulid);
    return {{"ulid", ulid}, {"name", user ? user->account.name : ""}};
}

FakeNotesServer::Json FakeNotesServer::_sharesOf(const Row& row) const {
    Json shares = Json::array();
    for (const auto& [ulid, permission] : row.shares) {
        const User* user = _user(ulid);
        shares.push_back({{"user",
                           {{"ulid", ulid},
                            {"name", user ? user->account.name : ""},
                            {"username", user ? user->account.username : ""}}},
                          {"permission", permission}});
    }
    return shares;
}

// Adds what depends on the viewer and on other users at the time of the answer, so names and
// shares are current and none of it is stored in the row. `deleted_at` is present in every answer,
// as null for a live row. _noteText() must produce the same content.
FakeNotesServer::Json FakeNotesServer::_noteFor(const Row& row, const std::string& me) const {
    Json out = row.data;
    out["owner"] = _person(row.ownerUlid);
    out["permission"] = _permissionOf(row, me).value_or("read");
    out["shares"] = _sharesOf(row);
    if (!out.contains("deleted_at")) out["deleted_at"] = nullptr;
    return out;
}

FakeNotesServer::Json FakeNotesServer::_listFor(const Row& row, const std::string& me) const {
    return _noteFor(row, me);
}

FakeNotesServer::Json FakeNotesServer::_taskFor(const Row& row, const std::string&) const {
    Json out = row.data;
    if (!out.contains("deleted_at")) out["deleted_at"] = nullptr;
    return out;
}

// The text of _noteFor() without copying the row, used by the listings. Whatever is added to
// _noteFor() has to be added to `extra` as well, or a note would look different in a listing than
// on its own. Data that is no object takes the slower way, because merging needs keys.
std::string FakeNotesServer::_noteText(const Row& row, const std::string& me) const {
    if (!row.data.is_object()) return _noteFor(row, me).dump();
    Json extra = {{"owner", _person(row.ownerUlid)},
                  {"permission", _permissionOf(row, me).value_or("read")},
                  {"shares", _sharesOf(row)}};
    if (!row.data.contains("deleted_at")) extra["deleted_at"] = nullptr;
    return notesDumpMerged(row.data, extra);
}

// The counterpart of _taskFor(), to be kept in step with it. Only a missing `deleted_at` calls for
// a merge; otherwise the stored data is already the full answer.
std::string FakeNotesServer::_taskText(const Row& row) const {
    if (!row.data.is_object()) return _taskFor(row, {}).dump();
    if (row.data.contains("deleted_at")) return row.data.dump();
    return notesDumpMerged(row.data, Json{{"deleted_at", nullptr}});
}

Reply FakeNotesServer::_collectionReply(const std::string& rows, const std::vector<Purged>& purged,
                                        const std::optional<std::string>& since) const {
    // "data" sorts first among the envelope's keys: its empty list is where the rows go.
    std::string text = _envelope(Json::array(), purged, since).dump();
    const std::string emptyData = "{\"data\":[]";
    Reply reply;
    reply.status = 200;
    reply.body = "{\"data\":[" + rows + "]" + text.substr(emptyData.size());
    return reply;
}

// Wraps rows for a syncing client. "deleted" names the purged ulids, which the client can no
// longer learn from a row: all of them without `since`, otherwise those purged at that time or
// later.
FakeNotesServer::Json FakeNotesServer::_envelope(Json data, const std::vector<Purged>& purged,
                                                 const std::optional<std::string>& since) const {
    Json deleted = Json::array();
    for (const auto& entry : purged)
        if (!since || millisOf(entry.at) >= millisOf(*since)) deleted.push_back(entry.ulid);
    Json out = {{"data", std::move(data)}, {"deleted", std::move(deleted)}};
    if (!_serverTimeSet) {
        out["server_time"] = nowText();
    } else if (_serverTime) {
        out["server_time"] = *_serverTime;
    }
    return out;
}

// Files an entry under the user who is to see it, while `actorUlid` is the one who acted. The
// actor's name is stored as it is now and does not follow later changes. The caller holds the
// mutex.
void FakeNotesServer::_notify(const std::string& userUlid, const std::string& actorUlid, const std::string& subjectType,
                              const std::string& subjectUlid, const std::string& verb, Json payload) {
    _activities[userUlid].push_back({{"ulid", newUlid()},
                                     {"actor", _person(actorUlid)},
                                     {"subject_type", subjectType},
                                     {"subject_ulid", subjectUlid},
                                     {"verb", verb},
                                     {"payload", std::move(payload)},
                                     {"acknowledgments_count", 0},
                                     {"acknowledged_by_me", false},
                                     {"created_at", nowText()}});
}

// Carries out one request from start to end under the mutex, so requests do not see each other
// half done. For the same reason nothing in here may call a public method that locks. The branches
// go by the first segment, then by the number of segments and the method; what fits none of them
// is a 404.
Reply FakeNotesServer::_route(const std::string& method, const std::vector<std::string>& path,
                              const RecordedRequest& request, const std::string& me) {
    std::lock_guard lock(_mutex);
    const Json body = parsedBody(request);
    const std::size_t n = path.size();
    // Gives an empty text past the end, so a branch may compare at(2) without looking at `n`
    // first.
    const auto at = [&](std::size_t i) -> const std::string& {
        static const std::string empty;
        return i < n ? path[i] : empty;
    };
    // Taken once, so all stamps that this request sets directly are equal.
    const std::string now = nowText();
    const auto since = request.param("updated_since");
    const bool includeDeleted = request.param("include_deleted") == "1";
    // The comparison includes the moment itself: a row changed in the same millisecond as
    // `updated_since` is sent again rather than missed. A null `deleted_at` counts as the epoch
    // and decides nothing.
    const auto changedSince = [&](const Json& row) {
        if (!since) return true;
        return millisOf(textOr(row, "updated_at")) >= millisOf(*since) ||
               millisOf(textOr(row, "deleted_at")) >= millisOf(*since);
    };
    const auto isDeleted = [](const Json& row) { return row.contains("deleted_at") && !row["deleted_at"].is_null(); };

    // ---- session and profile ----
    if (at(0) == "auth" && at(1) == "register" && method == "POST") {
        // The first field that is missing, empty or not a string is reported, and the rest are not
        // looked at. After this loop the four keys are known to be strings, which the const
        // body["..."] accesses below depend on.
        for (const char* key : {"name", "username", "email", "password"}) {
            if (textOr(body, key).empty()) return invalid(key, std::string("The ") + key + " field is required.");
        }
        for (const auto& user : _users) {
            if (user.account.email == body["email"]) return invalid("email", "The email has already been taken.");
            if (user.account.username == body["username"])
                return invalid("username", "The username has already been taken.");
        }
        Account account{newUlid(), body["email"], body["username"], body["name"], body["password"], std::nullopt};
        _users.push_back({account, true});
        // Makes the new user known to the account server too, which grantFor() below and a later
        // sign-in depend on.
        _accounts->addAccount(account);
        // With grants switched off the account exists but the answer has no tokens, so the client
        // has to sign in separately.
        if (!_registerGrants) return Reply::json(201, {{"message", "Account created. Please sign in."}});
        return Reply::json(201, Json::parse(_accounts->grantFor(account).body));
    }
    if (at(0) == "auth" && at(1) == "me" && n == 2 && method == "PUT") {
        auto user = std::find_if(_users.begin(), _users.end(), [&](const User& u) { return u.account.ulid == me; });
        if (user == _users.end()) return notFound();
        // A PUT without the field changes nothing and just returns the profile.
        if (body.is_object() && body.contains("is_discoverable")) {
            if (!body["is_discoverable"].is_boolean())
                return invalid("is_discoverable", "The is discoverable field must be true or false.");
            user->discoverable = body["is_discoverable"].get<bool>();
        }
        return Reply::json(200, {{"data",
                                  {{"ulid", me},
                                   {"name", user->account.name},
                                   {"username", user->account.username},
                                   {"email", user->account.email},
                                   {"avatar_url", nullptr},
                                   {"timezone", nullptr},
                                   {"is_discoverable", user->discoverable},
                                   {"is_admin", false}}}});
    }

    // ---- notes ----
    if (at(0) == "notes") {
        if (n == 1 && method == "GET") {
            std::string rows;
            for (const auto& [ulid, row] : _notes) {
                // A listed row must be visible to the user, not deleted unless `include_deleted`
                // is "1", and changed since the given time. A client that wants to hear of
                // deletions therefore has to send both parameters.
                if (!_permissionOf(row, me) || (!includeDeleted && isDeleted(row.data)) || !changedSince(row.data))
                    continue;
                notesAppendRow(rows, _noteText(row, me));
            }
            for (const auto& raw : _raw["notes"]) notesAppendRow(rows, raw.dump());
            return _collectionReply(rows, _purged["notes"], since);
        }
        // Creates or updates, depending on whether the ulid is known. The client chooses the ulid,
        // so repeating a request whose answer was lost reaches the same note: 201 the first time,
        // 200 after that.
        if (n == 1 && method == "POST") {
            const std::string ulid = textOr(body, "ulid");
            if (!isUlid(ulid)) return invalid("ulid", "The ulid field must be a valid ULID.");
            if (body.contains("title") && !body["title"].is_null() && !body["title"].is_string())
                return invalid("title", "The title must be a string.");
            auto existing = _notes.find(ulid);
            // Has to be settled before operator[] below inserts the row, after which every note
            // would look like an existing one.
            const bool created = existing == _notes.end();
            if (!created) {
                const auto permission = _permissionOf(existing->second, me);
                if (!permission || *permission == "read") return forbidden("You cannot edit this note.");
            }
            Row& row = _notes[ulid];
            if (created) {
                row.ownerUlid = me;
                row.data["ulid"] = ulid;
                row.data["created_at"] = now;
                row.data["deleted_at"] = nullptr;
            }
            // Only keys that were sent are changed, and a null that was sent is stored as null.
            // `deleted_at` is not among them, so editing a deleted note does not bring it back.
            for (const char* key : {"title", "body", "color", "pinned", "archived"})
                if (body.contains(key)) row.data[key] = body[key];
            row.data["updated_at"] = now;
            row.data["last_edited_by"] = _person(me);
            row.data["last_edited_at"] = now;
            return Reply::json(created ? 201 : 200, {{"data", _noteFor(row, me)}});
        }
        auto it = _notes.find(at(1));
        // From here on the note exists and the user has some right to it; the branches below only
        // ask for more where they need it.
        if (it == _notes.end() || !_permissionOf(it->second, me)) return notFound();
        Row& row = it->second;
        const bool owner = row.ownerUlid == me;
        if (n == 2 && method == "GET") {
            Json data = _noteFor(row, me);
            // Attachments are part of the single note only, not of a listing. count() comes first
            // so that reading does not leave an empty entry behind.
            data["attachments"] = _attachments.count(at(1)) ? Json(_attachments[at(1)]) : Json::array();
            return Reply::json(200, {{"data", std::move(data)}});
        }
        if (n == 2 && method == "DELETE") {
            if (!owner) return forbidden("Only the owner can delete this note.");
            // The row stays with a stamp, which is what lets restore work and lets a listing with
            // `include_deleted` report the deletion.
            row.data["deleted_at"] = now;
            row.data["updated_at"] = now;
            return noContent();
        }
        if (n == 3 && at(2) == "restore" && method == "POST") {
            if (!owner) return forbidden("Only the owner can restore this note.");
            row.data["deleted_at"] = nullptr;
            row.data["updated_at"] = now;
            return Reply::json(200, {{"data", _noteFor(row, me)}});
        }
        if (at(2) == "shares") {
            if (!owner) return forbidden("Only the owner can share this note.");
            if (n == 3 && method == "POST") {
                const std::string user = textOr(body, "user_ulid");
                const std::string permission = textOr(body, "permission");
                // A friendship is stored once, in the direction it was asked for, so both
                // directions have to be tried. A pending request does not count.
                const bool friends = std::any_of(_friendships.begin(), _friendships.end(), [&](const Friendship& f) {
                    return f.status == "accepted" && ((f.from == me && f.to == user) || (f.to == me && f.from == user));
                });
                if (!friends) return invalid("user_ulid", "You can only share with friends.");
                if (permission != "read" && permission != "write")
                    return invalid("permission", "The permission must be read or write.");
                // Sharing again with the same person replaces the permission, for example "read"
                // by "write".
                row.shares[user] = permission;
                row.data["updated_at"] = now;
                _notify(user, me, "note", at(1), "shared", {{"permission", permission}});
                return Reply::json(201, {{"data", _noteFor(row, me)}});
            }
            if (n == 4 && method == "DELETE") {
                // erase() returns how many shares it removed; 0 means the note was not shared with
                // that person.
                if (!row.shares.erase(at(3))) return notFound();
                row.data["updated_at"] = now;
                // The person who lost access no longer gets the row, so its ulid has to go out
                // under "deleted". That list belongs to the collection, not to one user; the new
                // `updated_at` keeps the note among the owner's changed rows.
                _purged["notes"].push_back({at(1), now});
                return noContent();
            }
        }
        if (at(2) == "attachments") {
            if (n == 3 && method == "POST") {
                const RecordedPart* file = request.part("file");
                if (!file) return invalid("file", "The file field is required.");
                // The content itself is not kept, only its name, type and size. The counter makes
                // each url different, even for the same file sent twice.
                Json attachment = {{"ulid", newUlid()},
                                   {"original_name", file->fileName},
                                   {"mime", file->contentType},
                                   {"size_bytes", file->content.size()},
                                   {"url", origin() + "/files/" + std::to_string(++_counter)}};
                _attachments[at(1)].push_back(attachment);
                return Reply::json(201, {{"data", attachment}});
            }
            if (n == 4 && method == "DELETE") {
                auto& list = _attachments[at(1)];
                const auto found = std::find_if(list.begin(), list.end(),
                                                [&](const Json& a) { return a["ulid"] == at(3); });
                if (found == list.end()) return notFound();
                list.erase(found);
                return noContent();
            }
        }
        return notFound();
    }

    // ---- task lists and their tasks ----
    if (at(0) == "task-lists") {
        if (n == 1 && method == "GET") {
            std::string rows;
            for (const auto& [ulid, row] : _lists) {
                if (!_permissionOf(row, me) || (!includeDeleted && isDeleted(row.data)) || !changedSince(row.data))
                    continue;
                notesAppendRow(rows, _noteText(row, me));  // a list is written as a note is
            }
            for (const auto& raw : _raw["task-lists"]) notesAppendRow(rows, raw.dump());
            return _collectionReply(rows, _purged["task-lists"], since);
        }
        if (n == 1 && method == "POST") {
            const std::string ulid = textOr(body, "ulid");
            if (!isUlid(ulid)) return invalid("ulid", "The ulid field must be a valid ULID.");
            // Unlike a note, a list needs its title on every POST, updates included.
            if (textOr(body, "title").empty()) return invalid("title", "The title field is required.");
            auto existing = _lists.find(ulid);
            const bool created = existing == _lists.end();
            if (!created) {
                const auto permission = _permissionOf(existing->second, me);
                if (!permission || *permission == "read") return forbidden("You cannot edit this list.");
            }
            Row& row = _lists[ulid];
            if (created) {
                row.ownerUlid = me;
                row.data["ulid"] = ulid;
                row.data["created_at"] = now;
                row.data["deleted_at"] = nullptr;
                row.data["completion_mode"] = "any";
            }
            for (const char* key : {"title", "color", "completion_mode", "archived"})
                if (body.contains(key)) row.data[key] = body[key];
            row.data["updated_at"] = now;
            return Reply::json(created ? 201 : 200, {{"data", _listFor(row, me)}});
        }
        auto it = _lists.find(at(1));
        if (it == _lists.end() || !_permissionOf(it->second, me)) return notFound();
        Row& list = it->second;
        // Can be dereferenced because the check above has already turned away users without a
        // permission.
        const auto permission = *_permissionOf(list, me);
        if (n == 2 && method == "DELETE") {
            if (permission != "owner") return forbidden("Only the owner can delete this list.");
            list.data["deleted_at"] = now;
            list.data["updated_at"] = now;
            // Its tasks go with it, on every device.
            for (auto& [taskUlid, task] : _tasks) {
                // Tasks deleted earlier keep their old stamp, so they are not reported as changed
                // a second time.
                if (task.data.value("task_list_ulid", "") != at(1) || isDeleted(task.data)) continue;
                task.data["deleted_at"] = now;
                task.data["updated_at"] = now;
            }
            return noContent();
        }
        if (at(2) == "shares") {
            if (permission != "owner") return forbidden("Only the owner can share this list.");
            if (n == 3 && method == "POST") {
                const std::string user = textOr(body, "user_ulid");
                const std::string share = textOr(body, "permission");
                const bool friends = std::any_of(_friendships.begin(), _friendships.end(), [&](const Friendship& f) {
                    return f.status == "accepted" && ((f.from == me && f.to == user) || (f.to == me && f.from == user));
                });
                if (!friends) return invalid("user_ulid", "You can only share with friends.");
                if (share != "read" && share != "write")
                    return invalid("permission", "The permission must be read or write.");
                list.shares[user] = share;
                list.data["updated_at"] = now;
                // The tasks may be far older than the recipient's last sync. With a new stamp they
                // pass the `updated_since` filter and arrive along with the list.
                for (auto& [ulid, task] : _tasks)
                    if (task.data.value("task_list_ulid", "") == at(1)) task.data["updated_at"] = now;
                _notify(user, me, "task_list", at(1), "shared", {{"permission", share}});
                return Reply::json(201, {{"data", _listFor(list, me)}});
            }
            if (n == 4 && method == "DELETE") {
                if (!list.shares.erase(at(3))) return notFound();
                list.data["updated_at"] = now;
                // The tasks need no step of their own to vanish from that person's listing,
                // because their permission is read from the list.
                _purged["task-lists"].push_back({at(1), now});
                return noContent();
            }
        }
        // Creates or updates a task in one go, and answers 200 in both cases. Write access to the
        // list is enough; the owner has no special part here.
        if (n == 3 && at(2) == "tasks" && method == "POST") {
            if (isDeleted(list.data)) return notFound();
            if (permission == "read") return forbidden("You cannot edit this list.");
            const std::string ulid = textOr(body, "ulid");
            if (!isUlid(ulid)) return invalid("ulid", "The ulid field must be a valid ULID.");
            if (textOr(body, "title").empty()) return invalid("title", "The title field is required.");
            Row& task = _tasks[ulid];
            // operator[] has just made a row with null data if the ulid was new, so null marks a
            // task that still needs its starting fields.
            if (task.data.is_null()) {
                task.data = {{"ulid", ulid},
                             {"created_at", now},
                             {"created_by", _person(me)},
                             {"completed_at", nullptr},
                             {"completed_by", nullptr},
                             {"user_completions", Json::array()},
                             {"assignees", Json::array()},
                             {"deleted_at", nullptr}};
            }
            task.data["task_list_ulid"] = at(1);
            for (const char* key : {"title", "notes", "due_at", "reminder_at", "reminder_lead_minutes", "priority",
                                    "position", "recurrence_rule"})
                if (body.contains(key)) task.data[key] = body[key];
            if (body.contains("completed") && body["completed"].is_boolean()) {
                const bool done = body["completed"].get<bool>();
                if (textOr(list.data, "completion_mode", "any") == "per_user") {
                    // Each person ticks for themselves.
                    Json& ticks = task.data["user_completions"];
                    // The ticks are rebuilt without the user's own, which is then added again if
                    // the task is done, so nobody has more than one. With ticks by A and B, B
                    // sending false leaves A's alone. A task put without the key starts from null,
                    // which loops as an empty list.
                    Json kept = Json::array();
                    for (const auto& tick : ticks)
                        if (textOr(tick, "user_ulid") != me) kept.push_back(tick);
                    if (done) kept.push_back({{"user_ulid", me}, {"completed_at", now}});
                    ticks = std::move(kept);
                } else if (done) {
                    task.data["completed_at"] = now;
                    task.data["completed_by"] = _person(me);
                } else {
                    task.data["completed_at"] = nullptr;
                    task.data["completed_by"] = nullptr;
                }
            }
            task.data["updated_at"] = now;
            return Reply::json(200, {{"data", _taskFor(task, me)}});
        }
        return notFound();
    }

    if (at(0) == "tasks") {
        if (n == 1 && method == "GET") {
            std::string rows;
            for (const auto& [ulid, row] : _tasks) {
                // A task whose list is unknown or not shared with the user is skipped, whoever
                // created the task.
                if (!_listPermission(row.data.value("task_list_ulid", ""), me) ||
                    (!includeDeleted && isDeleted(row.data)) || !changedSince(row.data))
                    continue;
                notesAppendRow(rows, _taskText(row));
            }
            for (const auto& raw : _raw["tasks"]) notesAppendRow(rows, raw.dump());
            return _collectionReply(rows, _purged["tasks"], since);
        }
        auto it = _tasks.find(at(1));
        if (it == _tasks.end()) return notFound();
        // The task's list decides: no access at all looks like a missing task, while a "read"
        // share may see the task but gets a 403 on deleting it.
        const auto permission = _listPermission(it->second.data.value("task_list_ulid", ""), me);
        if (!permission) return notFound();
        if (n == 2 && method == "DELETE") {
            if (*permission == "read") return forbidden("You cannot edit this list.");
            it->second.data["deleted_at"] = now;
            it->second.data["updated_at"] = now;
            return noContent();
        }
        return notFound();
    }

    // ---- activity ----
    if (at(0) == "activity" && n == 1 && method == "GET") {
        // This listing filters by "since", not by `updated_since`, and looks at the creation time
        // only. Nothing is ever purged from it, so its "deleted" is always empty.
        const auto after = request.param("since");
        Json data = Json::array();
        for (const auto& row : _activities[me])
            if (!after || millisOf(textOr(row, "created_at")) >= millisOf(*after)) data.push_back(row);
        for (const auto& raw : _raw["activity"]) data.push_back(raw);
        return Reply::json(200, _envelope(std::move(data), {}, std::nullopt));
    }
    if (at(0) == "activities" && n == 3 && at(2) == "ack" && method == "POST") {
        for (auto& row : _activities[me]) {
            if (row.value("ulid", Json()) != at(1)) continue;
            // Acknowledging twice counts once: the second request changes nothing and still gets a
            // 204, so a client may repeat it freely.
            if (!row.value("acknowledged_by_me", false)) {
                row["acknowledgments_count"] = row.value("acknowledgments_count", 0) + 1;
                row["acknowledged_by_me"] = true;
            }
            return noContent();
        }
        return notFound();
    }

    // ---- friends ----
    if (at(0) == "friends") {
        if (n == 1 && method == "GET") {
            // Without a status only accepted friendships are listed. "all" lifts the filter, and
            // any other text has to equal the stored status.
            const std::string status = request.param("status").value_or("accepted");
            Json data = Json::array();
            for (const auto& f : _friendships) {
                if (f.from != me && f.to != me) continue;
                if (status != "all" && f.status != status) continue;
                // Each entry is turned to the viewer's side: for a request from A to B, A sees B
                // as "outgoing" and B sees A as "incoming".
                const std::string other = f.from == me ? f.to : f.from;
                const User* user = _user(other);
                data.push_back({{"id", f.id},
                                {"status", f.status},
                                {"direction", f.from == me ? "outgoing" : "incoming"},
                                {"user",
                                 {{"ulid", other},
                                  {"name", user ? user->account.name : ""},
                                  {"username", user ? user->account.username : ""},
                                  {"avatar_url", nullptr}}},
                                {"created_at", f.createdAt}});
            }
            for (const auto& raw : _raw["friends"]) data.push_back(raw);
            return Reply::json(200, {{"data", std::move(data)}});
        }
        if (n == 2 && at(1) == "requests" && method == "POST") {
            const std::string wanted = textOr(body, "username_or_email");
            const auto user = std::find_if(_users.begin(), _users.end(), [&](const User& u) {
                return u.discoverable && (u.account.username == wanted || u.account.email == wanted);
            });
            // Nobody found, a user who is not discoverable and the user's own name all get the
            // same answer. The end() test has to stand before `user` is dereferenced.
            if (wanted.empty() || user == _users.end() || user->account.ulid == me)
                return invalid("username_or_email", "No one with that username or e-mail address was found.");
            const std::string other = user->account.ulid;
            // A pending request blocks a new one as well, in either direction, so there is at most
            // one entry per pair by this route.
            for (const auto& f : _friendships)
                if ((f.from == me && f.to == other) || (f.to == me && f.from == other))
                    return invalid("username_or_email", "You are already friends or a request is pending.");
            _friendships.push_back({_nextFriendId++, me, other, "pending", now});
            _notify(other, me, "friend", me, "friend_requested", Json::object());
            return Reply::json(201, {{"data", {{"id", _friendships.back().id}, {"status", "pending"}}}});
        }
        if (n == 4 && at(1) == "requests" && (at(3) == "accept" || at(3) == "decline") && method == "POST") {
            // std::stoll throws on text without a number, so anything but digits is turned away
            // first as an unknown request.
            if (at(2).empty() || at(2).find_first_not_of("0123456789") != std::string::npos) return notFound();
            const std::int64_t id = std::stoll(at(2));
            const auto f = std::find_if(_friendships.begin(), _friendships.end(), [&](const Friendship& x) {
                // Only the person who was asked can answer, and only while the request is pending;
                // the sender or a second try gets a 404.
                return x.id == id && x.to == me && x.status == "pending";
            });
            if (f == _friendships.end()) return notFound();
            if (at(3) == "accept") {
                f->status = "accepted";
            } else {
                // Declining leaves no trace, so the same person may ask again later.
                _friendships.erase(f);
            }
            return noContent();
        }
        if (n == 2 && method == "DELETE") {
            // Either side can end a friendship, whatever its status, so this also withdraws a
            // request that is still pending. Shares given earlier are kept in the rows and stay as
            // they are.
            const auto f = std::find_if(_friendships.begin(), _friendships.end(), [&](const Friendship& x) {
                return (x.from == me && x.to == at(1)) || (x.to == me && x.from == at(1));
            });
            if (f == _friendships.end()) return notFound();
            _friendships.erase(f);
            return noContent();
        }
    }
    return notFound();
}

}  // namespace testkit
