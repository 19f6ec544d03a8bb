/*
 * Plays a budget web service in memory for tests: requests under /api/v1 read and change users,
 * ledgers, splits and shared groups. _serve finds the caller from the bearer token, lets a
 * scripted reply step in, then hands the call to _route, which picks _ledger, _splits, _shared or
 * _ai. Sign-in and tokens are left to _auth. One mutex guards the state, and the handlers expect
 * it to be held already. Changes are stamped by _tick and the feeds filter on those stamps, so a
 * changed row needs a new updated_at to be noticed.
 */
#include "testkit/fake_budget_server.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include <QtCore/QByteArray>

namespace testkit {

namespace {

using Json = FakeBudgetServer::Json;

// Script patterns and requests() patterns are matched without this prefix, as in "/accounts". The
// routes in both constructors spell it out again and _serve drops its two segments, so a new
// prefix has to be changed in those places too.
constexpr const char* kApi = "/api/v1";

// Gives 0 to 15 for a hex digit in either case and -1 for another character. percentDecode needs
// the -1 to tell a real escape from a stray percent sign.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns %XX into one byte, so "a%2Fb" becomes "a/b". A percent sign without two hex digits after
// it is copied as it stands, and "+" is not turned into a space.
std::string percentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow the sign: in "%2F" i + 2 is 2, below the size of 3, but in
        // "%2" the test fails and the text is kept.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                // Skips to the second digit; the loop's own ++i then steps past it.
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Segments of the raw path, each decoded on its own: an encoded "/" stays inside its id.
std::vector<std::string> segmentsOf(const std::string& rawPath) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // With <= a trailing slash gets one more round on an empty rest, which adds nothing. Empty
    // pieces are dropped by end > start, so "/api/v1//me/" gives "api", "v1" and "me".
    while (start <= rawPath.size()) {
        const auto slash = rawPath.find('/', start);
        const auto end = slash == std::string::npos ? rawPath.size() : slash;
        if (end > start) out.push_back(percentDecode(rawPath.substr(start, end - start)));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return out;
}

// Brings a ulid to the form it is stored under: uppercase, with no blanks at either end, so " 01ab
// " becomes "01AB". Ids from paths and bodies must pass through here before findRow or a map
// lookup, because those compare exactly. Text made of blanks alone gives an empty string.
std::string upper(std::string text) {
    // The cast matters: std::toupper is undefined for a negative char, which a byte above 127 can
    // be.
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count as the last months of the year before, which puts the leap day at
    // the end of the counted year. For 1970-01-01 y becomes 1969.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Taking off 399 first makes negative years round down:
    // year -1 falls in era -1, not era 0.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day within a year that starts on 1 March. For 1 January m + 9 is 10 and (153 * 10 + 2) / 5
    // is 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the distance from the start of era 0 to 1970-01-01. For that date the sum is 4 *
    // 146097 + 135080 - 719468, which is 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// "YYYY-MM-DDTHH:MM:SS[.f…](Z|±hh:mm)" → microseconds since 1970; none when unreadable.
std::optional<long long> isoMicros(const std::string& text) {
    int y, mo, d, h, mi, s, consumed = 0;
    // %n stores how many characters were read, so that parsing can go on from there. sscanf does
    // not count it among the 6 fields.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &consumed) != 6) {
        return std::nullopt;
    }
    std::size_t i = static_cast<std::size_t>(consumed);
    long long micros = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        int digits = 0;
        // Brings the fraction to six digits: ".5" is read as 5 and then multiplied up to 500000.
        // Digits past the sixth are stepped over without being used.
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            if (digits < 6) micros = micros * 10 + (text[i] - '0');
            ++digits;
            ++i;
        }
        for (; digits < 6; ++digits) micros *= 10;
    }
    long long offset = 0;
    // The offset is subtracted below, since a zone ahead of UTC shows a later clock: 12:00+02:00
    // is 10:00 UTC. With "Z" or no zone at all it stays 0 and the time counts as UTC. The minutes
    // may be left out, as in "+02".
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        int oh = 0, om = 0;
        if (std::sscanf(text.c_str() + i + 1, "%2d:%2d", &oh, &om) < 1) return std::nullopt;
        offset = (text[i] == '+' ? 1 : -1) * (oh * 3600LL + om * 60LL);
    }
    const long long seconds = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400LL +
                              h * 3600LL + mi * 60LL + s - offset;
    return seconds * 1000000LL + micros;
}

// Used for required fields: a missing key, null, a number and an empty string all give false, so
// they are refused alike.
bool isText(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() && !it->get<std::string>().empty();
}

// Gives the fallback for a missing key or a value that is not a string. Unlike isText it accepts
// an empty string and returns it.
std::string textOr(const Json& object, const char* key, std::string fallback = {}) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Builds the 422 answer for one bad field: the message itself, plus an errors object that maps the
// field to a list holding that message.
Reply refused(const std::string& field, const std::string& message) {
    return Reply::json(422, {{"message", message}, {"errors", {{field, {message}}}}});
}

Reply notFound() { return Reply::json(404, {{"message", "Not found."}}); }
Reply forbidden() { return Reply::json(403, {{"message", "Only the group's owner can do that."}}); }
Reply done() { return Reply::text(204, "", "application/json"); }

// The receipt scan's answer: the photo read as a corner shop's receipt of two items.
Reply scanAnswer(const RecordedRequest& request) {
    // The part has to be there and hold bytes, but the bytes do not affect the answer, so a test
    // can send any content.
    const auto* part = request.part("image");
    if (!part || part->content.empty()) return refused("image", "The image field is required.");
    // The item amounts add up to the total, 4.50 + 8.00 = 12.50, so the draft agrees with itself.
    // Keep that when changing the numbers.
    Json draft = {{"merchant", "Corner Shop"},
                  {"date", "2025-03-01"},
                  {"total", "12.50"},
                  {"items", Json::array({{{"name", "Bread"}, {"amount", "4.50"}}, {{"name", "Milk"}, {"amount", "8.00"}}})},
                  {"confidence", 0.9},
                  {"warnings", Json::array()}};
    Json result = {{"provider", {{"provider", "gemini"}, {"model", "gemini-flash"}, {"source", "app"}, {"label", "Zavrik AI"}}},
                   {"draft", draft},
                   {"suggested_category", nullptr}};
    // The dump and parse carry the value from Json over to nlohmann::json, the type given to
    // Reply::json here.
    return Reply::json(200, nlohmann::json::parse(Json{{"data", result}}.dump()));
}

// The last argument turns parse exceptions off, so bad text gives a discarded value. That, and
// JSON that is not an object, both become an empty object; handlers can then look up keys at once
// and answer with their own refusals.
Json bodyOf(const RecordedRequest& request) {
    auto body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return Json::object();
    return body;
}

// A reference on the wire: a ulid text, or an object carrying one.
std::optional<std::string> refOf(const Json& value) {
    // Both forms end as the same text: "ab" and {"ulid": "ab"} give "AB". Null, plain empty text
    // and other types give none, which callers treat as no reference.
    if (value.is_string() && !value.get<std::string>().empty()) return upper(value.get<std::string>());
    if (value.is_object() && value.contains("ulid") && value["ulid"].is_string()) {
        return upper(value["ulid"].get<std::string>());
    }
    return std::nullopt;
}

// Reads an amount in major units, as a number or as text, and gives hundredths, so that sums and
// divisions are done on whole numbers. Text that std::stod cannot read, null and other types count
// as 0.
long long minorOf(const Json& value) {
    double major = 0;
    if (value.is_number()) major = value.get<double>();
    if (value.is_string()) {
        try {
            major = std::stod(value.get<std::string>());
        } catch (...) {
            major = 0;
        }
    }
    // Rounds half away from zero, because the cast alone cuts towards zero: "12.50" becomes 1250.5
    // and then 1250, "-4.50" becomes -450.5 and then -450. Without the half, a product a hair
    // below the whole number would lose a cent.
    return static_cast<long long>(major * 100 + (major >= 0 ? 0.5 : -0.5));
}

// The reverse of minorOf: 1250 gives "12.50" and 5 gives "0.05". The sign is written apart from
// the digits, since -5 / 100 is 0 and would lose it; this way -5 gives "-0.05".
std::string majorOf(long long minor) {
    char buffer[48];
    const long long whole = (minor < 0 ? -minor : minor);
    std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", minor < 0 ? "-" : "", whole / 100, whole % 100);
    return buffer;
}

// Finds deleted rows too, so callers that want live ones must check deleted_at. The pointer goes
// into the vector: after a push_back, an erase or moveToEnd it must not be used again.
Json* findRow(std::vector<Json>& rows, const std::string& ulid) {
    for (auto& row : rows) {
        if (row.value("ulid", "") == ulid) return &row;
    }
    return nullptr;
}

// Keeps a list in ascending updated_at order after one row got a fresh _tick, without sorting
// again. Call it after the row was stamped. It shifts the rows behind it, so pointers from findRow
// no longer point at the same row afterwards.
void moveToEnd(std::vector<Json>& rows, const std::string& ulid) {
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const Json& r) { return r.value("ulid", "") == ulid; });
    if (it == rows.end()) return;
    Json row = std::move(*it);
    rows.erase(it);
    rows.push_back(std::move(row));
}

}  // namespace

// The handler keeps a pointer to this object, so the object has to stay in place while the server
// runs. The constructor with a port registers the same route, and a change to the pattern belongs
// in both.
FakeBudgetServer::FakeBudgetServer() : _auth("budget") {
    // Everything but the account server's own sign-in routes (register is ours).
    http().on("*", "/api/v1/(?!auth/(login|refresh|logout)$).*",
              [this](const RecordedRequest& request) { return _serve(request); });
}

// Stores the account here for the budget data and passes it to _auth for sign-in. Adding a known
// ulid again replaces the profile but keeps the rows, since user.ledger[c] creates a missing list
// and leaves an existing one alone.
void FakeBudgetServer::addAccount(Account account) {
    {
        std::lock_guard lock(_mutex);
        auto& user = _users[account.ulid];
        user.account = account;
        for (const char* c : {"accounts", "categories", "transactions"}) user.ledger[c];
    }
    _auth.addAccount(std::move(account));
}

// Gives a test the body of a token grant without sending a sign-in request. The account is copied
// under the lock so that _auth is called after the lock is released. An unknown ulid throws
// std::invalid_argument.
FakeBudgetServer::Json FakeBudgetServer::grantFor(const std::string& accountUlid) {
    Account account;
    {
        std::lock_guard lock(_mutex);
        const auto* user = _user(accountUlid);
        if (!user) throw std::invalid_argument("unknown account " + accountUlid);
        account = user->account;
    }
    return Json::parse(_auth.grantFor(account).body);
}

// The pattern must match the whole path after /api/v1, with its segments already decoded. Among
// several matches the one added last wins, since _serve searches from the end. This one stays
// until clearScripts; the flags after the reply are once and applied, then the delay.
void FakeBudgetServer::script(std::string method, std::string pathPattern, Reply reply) {
    std::lock_guard lock(_mutex);
    _scripts.push_back({std::move(method), std::regex(pathPattern), std::move(reply), false, false, std::nullopt});
}

// Works like script, but _serve removes the entry when it first matches, so the next such request
// gets an older script or the real answer.
void FakeBudgetServer::scriptOnce(std::string method, std::string pathPattern, Reply reply) {
    std::lock_guard lock(_mutex);
    _scripts.push_back({std::move(method), std::regex(pathPattern), std::move(reply), true, false, std::nullopt});
}

// For a request that _serve passes on to _route, the change is carried out and the real answer is
// then swapped for this reply. A test can so have a row stored while the caller sees an error.
void FakeBudgetServer::scriptOnceAfterApplying(std::string method, std::string pathPattern, Reply reply) {
    std::lock_guard lock(_mutex);
    _scripts.push_back({std::move(method), std::regex(pathPattern), std::move(reply), true, true, std::nullopt});
}

// The empty Reply is a placeholder: with a delay set, _serve returns the real answer and holds it
// back by this time. The applied flag is needed to let the request reach _route.
void FakeBudgetServer::delayOnce(std::string method, std::string pathPattern, std::chrono::milliseconds wait) {
    std::lock_guard lock(_mutex);
    _scripts.push_back({std::move(method), std::regex(pathPattern), Reply{}, true, true, wait});
}

void FakeBudgetServer::clearScripts() {
    std::lock_guard lock(_mutex);
    _scripts.clear();
}

void FakeBudgetServer::setSharedEndpoints(bool available) {
    std::lock_guard lock(_mutex);
    _sharedOn = available;
}

// Affects answers built by _answer and the shared changes feed. Rows sent through _list are under
// "data" either way.
void FakeBudgetServer::setWrapSingles(bool wrap) {
    std::lock_guard lock(_mutex);
    _wrap = wrap;
}

// Sets the Date header of ledger list answers. With useNow the current time wins over the value;
// with neither, _ledger adds no header.
void FakeBudgetServer::setDateHeader(std::optional<std::string> value, bool useNow) {
    std::lock_guard lock(_mutex);
    _date = std::move(value);
    _dateNow = useNow;
}

// Returns copies, deleted rows included, in the stored order. An unknown account or collection
// gives an empty list rather than an error.
std::vector<FakeBudgetServer::Json> FakeBudgetServer::ledgerRows(const std::string& accountUlid,
                                                                 const std::string& collection) const {
    std::lock_guard lock(_mutex);
    const auto* user = _user(accountUlid);
    if (!user) return {};
    const auto it = user->ledger.find(collection);
    return it == user->ledger.end() ? std::vector<Json>{} : it->second;
}

// Puts rows straight into a ledger without the checks of a POST. A row with a known ulid replaces
// the old one, and of two with the same ulid the later wins. An updated_at given by the test is
// kept, which allows rows dated in the past.
void FakeBudgetServer::putLedgerRows(const std::string& accountUlid, const std::string& collection,
                                     const std::vector<Json>& rows) {
    std::lock_guard lock(_mutex);
    auto* user = _user(accountUlid);
    if (!user) throw std::invalid_argument("unknown account " + accountUlid);
    auto& stored = user->ledger[collection];
    // Maps a ulid to its place in stored, so a long list of rows does not need a search for each
    // one. The places hold until the sort below, as rows are replaced or appended but not moved.
    std::map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < stored.size(); ++i) index[stored[i].value("ulid", "")] = i;
    for (Json row : rows) {
        const std::string ulid = upper(row.value("ulid", ""));
        row["ulid"] = ulid;
        if (!row.contains("updated_at")) row["updated_at"] = _tick();
        // List calls read deleted_at on const rows, where operator[] needs the key to exist, so it
        // is filled in here.
        if (!row.contains("deleted_at")) row["deleted_at"] = nullptr;
        if (const auto it = index.find(ulid); it != index.end()) {
            stored[it->second] = std::move(row);
        } else {
            index[ulid] = stored.size();
            stored.push_back(std::move(row));
        }
    }
    // Given times can be in any order, so the ascending order has to be restored. The sort is
    // stable: rows with equal times keep their order. The times are compared as instants, because
    // texts with different offsets do not sort by time; an unreadable one counts as 0 and comes
    // first.
    std::stable_sort(stored.begin(), stored.end(), [](const Json& a, const Json& b) {
        return isoMicros(a.value("updated_at", "")).value_or(0) < isoMicros(b.value("updated_at", "")).value_or(0);
    });
}

// The lookup is exact, and _ledger stores pictures under uppercase ulids, so pass the ulid in
// uppercase. None means an unknown account or no picture.
std::optional<std::string> FakeBudgetServer::image(const std::string& accountUlid,
                                                   const std::string& transactionUlid) const {
    std::lock_guard lock(_mutex);
    const auto* user = _user(accountUlid);
    if (!user) return std::nullopt;
    const auto it = user->images.find(transactionUlid);
    if (it == user->images.end()) return std::nullopt;
    return it->second;
}

std::optional<FakeBudgetServer::Json> FakeBudgetServer::split(const std::string& accountUlid,
                                                              const std::string& splitUlid) const {
    std::lock_guard lock(_mutex);
    const auto* user = _user(accountUlid);
    if (!user) return std::nullopt;
    const auto it = user->splits.find(splitUlid);
    if (it == user->splits.end()) return std::nullopt;
    return it->second;
}

// Shows the group as its owner would get it, so my_member and my_role are the owner's. Deleted
// groups are found as well, since this reads _groups directly and not through _groupOf.
std::optional<FakeBudgetServer::Json> FakeBudgetServer::group(const std::string& groupUlid) const {
    std::lock_guard lock(_mutex);
    const auto it = _groups.find(groupUlid);
    if (it == _groups.end()) return std::nullopt;
    std::string owner;
    for (const auto& m : it->second.members) {
        if (m.role == "owner") owner = m.user;
    }
    return _groupJson(it->second, owner);
}

std::vector<FakeBudgetServer::Json> FakeBudgetServer::expenses(const std::string& groupUlid) const {
    std::lock_guard lock(_mutex);
    const auto it = _groups.find(groupUlid);
    return it == _groups.end() ? std::vector<Json>{} : it->second.expenses;
}

std::vector<FakeBudgetServer::Json> FakeBudgetServer::settlements(const std::string& groupUlid) const {
    std::lock_guard lock(_mutex);
    const auto it = _groups.find(groupUlid);
    return it == _groups.end() ? std::vector<Json>{} : it->second.settlements;
}

// Returns the stored settings as they are, api_key included, while the HTTP answers of _ai tell
// only whether a key is set.
std::optional<FakeBudgetServer::Json> FakeBudgetServer::aiSettings(const std::string& accountUlid) const {
    std::lock_guard lock(_mutex);
    const auto* user = _user(accountUlid);
    if (!user) return std::nullopt;
    return user->ai;
}

// Gives the recorded requests under /api/v1 in the order http() holds them. "*" stands for any
// method, and the pattern must match the whole rest of the path, so "/accounts" does not match
// "/accounts/AB".
std::vector<RecordedRequest> FakeBudgetServer::requests(const std::string& method,
                                                        const std::string& pathPattern) const {
    const std::regex pattern(pathPattern);
    std::vector<RecordedRequest> out;
    for (auto& request : _auth.http().requests()) {
        if (method != "*" && request.method != method) continue;
        // rfind with position 0 looks at the start alone, which makes it a prefix test.
        if (request.path.rfind(kApi, 0) != 0) continue;
        if (std::regex_match(request.path.substr(std::string(kApi).size()), pattern)) out.push_back(request);
    }
    return out;
}

// Writes microseconds since 1970 as UTC text with six fixed digits: 1500000 gives
// "1970-01-01T00:00:01.500000Z". The fixed width lets texts sort by time, and isoMicros reads the
// same value back. Meant for times from 1970 on, where the remainder is not negative.
std::string FakeBudgetServer::isoTime(std::chrono::system_clock::time_point when) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%06lldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<long long>(micros % 1000000));
    return buffer;
}

// The names come from these tables and not from strftime, so the header stays in English whatever
// the locale. The day table starts with Sunday because tm_wday counts from 0 for Sunday.
std::string FakeBudgetServer::httpDate(std::chrono::system_clock::time_point when) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday], utc.tm_mday,
                  kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return buffer;
}

// Stops the server before the members are destroyed, as the route handler uses them through this.
FakeBudgetServer::~FakeBudgetServer() { http().stop(); }

FakeBudgetServer::FakeBudgetServer(int port) : _auth("budget", port) {
    http().on("*", "/api/v1/(?!auth/(login|refresh|logout)$).*",
              [this](const RecordedRequest& request) { return _serve(request); });
}

// Takes everything under one lock, so users, groups and invites fit together. Emails and passwords
// are left out, and so are scripts and the switches for wrapping, dates and shared endpoints.
// loadState reads the same keys, so a new field has to be added in both.
FakeBudgetServer::Json FakeBudgetServer::saveState() const {
    std::lock_guard lock(_mutex);
    Json users = Json::array();
    for (const auto& [ulid, user] : _users) {
        Json images = Json::object();
        // Receipt pictures are bytes; JSON text needs them encoded.
        for (const auto& [transaction, bytes] : user.images) {
            images[transaction] = QByteArray::fromStdString(bytes).toBase64().toStdString();
        }
        Json removed = Json::array();
        for (const auto& [group, at] : user.removedGroups) removed.push_back({{"group", group}, {"at", at}});
        // Works on a copy, since the key is removed from the saved text but must stay in the
        // running server.
        Json ai = user.ai;
        ai.erase("api_key");  // a person's key for another service is not written to disk
        users.push_back({{"ulid", ulid},
                         {"username", user.account.username},
                         {"name", user.account.name},
                         {"default_currency", user.account.defaultCurrency ? Json(*user.account.defaultCurrency)
                                                                            : Json(nullptr)},
                         {"ledger", user.ledger},
                         {"images", std::move(images)},
                         {"splits", user.splits},
                         {"ai", std::move(ai)},
                         {"removed_groups", std::move(removed)}});
    }
    Json groups = Json::array();
    for (const auto& [ulid, group] : _groups) {
        Json members = Json::array();
        for (const auto& m : group.members) {
            members.push_back({{"ulid", m.ulid}, {"user", m.user}, {"role", m.role}, {"status", m.status}});
        }
        groups.push_back({{"row", group.row},
                          {"members", std::move(members)},
                          {"categories", group.categories},
                          {"expenses", group.expenses},
                          {"settlements", group.settlements}});
    }
    Json invites = Json::array();
    for (const auto& i : _invites) {
        invites.push_back({{"ulid", i.ulid}, {"group", i.group}, {"invitee", i.invitee}, {"invited_by", i.invitedBy},
                           {"open", i.open}});
    }
    // Saved as a plain number of microseconds so that loadState can carry the clock on.
    const auto last = std::chrono::duration_cast<std::chrono::microseconds>(_last.time_since_epoch()).count();
    return {{"users", std::move(users)},
            {"groups", std::move(groups)},
            {"invites", std::move(invites)},
            {"ids", _ids},
            {"last_tick_us", static_cast<long long>(last)}};
}

// Users are merged into those already here, while groups and invites are replaced as a whole.
// _auth is not told about the users, so sign-in still needs addAccount. A value that is not an
// object changes nothing.
void FakeBudgetServer::loadState(const Json& state) {
    if (!state.is_object()) return;
    std::lock_guard lock(_mutex);
    // Turns a saved list into rows; anything that is not an array gives an empty list.
    const auto rows = [](const Json& value) {
        std::vector<Json> out;
        if (value.is_array()) {
            for (const auto& row : value) out.push_back(row);
        }
        return out;
    };
    for (const auto& saved : state.value("users", Json::array())) {
        const std::string ulid = textOr(saved, "ulid");
        if (ulid.empty()) continue;
        // Known people keep their password; their profile is as last saved.
        User& user = _users[ulid];
        user.account.ulid = ulid;
        // Email and username are filled in only where they are still empty, while a saved name
        // replaces the current one. The password is not touched.
        if (user.account.email.empty()) user.account.email = textOr(saved, "email");
        if (user.account.username.empty()) user.account.username = textOr(saved, "username");
        user.account.name = textOr(saved, "name", user.account.name);
        // A missing key keeps the current currency, but a saved null clears it.
        if (saved.contains("default_currency")) {
            user.account.defaultCurrency = saved["default_currency"].is_string()
                                               ? std::optional<std::string>(saved["default_currency"].get<std::string>())
                                               : std::nullopt;
        }
        // Rows of a known user are dropped first, so the result is the saved ledger and not a mix.
        // The three basic lists are then created even when nothing was saved for them.
        user.ledger.clear();
        for (const char* c : {"accounts", "categories", "transactions"}) user.ledger[c];
        if (const auto it = saved.find("ledger"); it != saved.end() && it->is_object()) {
            for (const auto& [collection, list] : it->items()) user.ledger[collection] = rows(list);
        }
        user.images.clear();
        if (const auto it = saved.find("images"); it != saved.end() && it->is_object()) {
            for (const auto& [transaction, text] : it->items()) {
                if (text.is_string()) {
                    user.images[transaction] =
                        QByteArray::fromBase64(QByteArray::fromStdString(text.get<std::string>())).toStdString();
                }
            }
        }
        user.splits.clear();
        if (const auto it = saved.find("splits"); it != saved.end() && it->is_object()) {
            for (const auto& [split, row] : it->items()) user.splits[split] = row;
        }
        user.ai = saved.value("ai", Json::object());
        user.removedGroups.clear();
        for (const auto& entry : saved.value("removed_groups", Json::array())) {
            user.removedGroups.emplace_back(textOr(entry, "group"), textOr(entry, "at"));
        }
    }
    _groups.clear();
    for (const auto& saved : state.value("groups", Json::array())) {
        Group group;
        group.row = saved.value("row", Json::object());
        const std::string ulid = textOr(group.row, "ulid");
        // A group without a ulid could not be addressed, so it is skipped.
        if (ulid.empty()) continue;
        for (const auto& m : saved.value("members", Json::array())) {
            group.members.push_back(
                {textOr(m, "ulid"), textOr(m, "user"), textOr(m, "role", "member"), textOr(m, "status", "active")});
        }
        group.categories = rows(saved.value("categories", Json::array()));
        group.expenses = rows(saved.value("expenses", Json::array()));
        group.settlements = rows(saved.value("settlements", Json::array()));
        _groups[ulid] = std::move(group);
    }
    _invites.clear();
    for (const auto& i : state.value("invites", Json::array())) {
        _invites.push_back({textOr(i, "ulid"), textOr(i, "group"), textOr(i, "invitee"), textOr(i, "invited_by"),
                            i.value("open", false)});
    }
    // Ids and times go on from where they were, so nothing new sorts before what is kept.
    if (const auto it = state.find("ids"); it != state.end() && it->is_number_unsigned()) {
        // Takes the larger count so it cannot go back: with 5 here and 40 saved, the next id is
        // made from 41. A smaller count would hand out ids that kept rows already use.
        _ids = std::max(_ids, it->get<std::uint64_t>());
    }
    if (const auto it = state.find("last_tick_us"); it != state.end() && it->is_number_integer()) {
        _last = std::max(_last, std::chrono::system_clock::time_point(std::chrono::microseconds(it->get<long long>())));
    }
}

// Internals. Every helper below runs with the mutex held.

std::string FakeBudgetServer::_tick() {
    // Strictly increasing, so "updated since" and the ledger's ascending order are exact.
    auto now = std::chrono::system_clock::now();
    // If the clock stands still or was set back, time goes on from the last tick plus 1
    // microsecond. This also holds after loadState brought in a last tick that lies in the future.
    if (now <= _last) now = _last + std::chrono::microseconds(1);
    _last = now;
    return isoTime(now);
}

FakeBudgetServer::User* FakeBudgetServer::_user(const std::string& ulid) {
    const auto it = _users.find(ulid);
    return it == _users.end() ? nullptr : &it->second;
}

const FakeBudgetServer::User* FakeBudgetServer::_user(const std::string& ulid) const {
    const auto it = _users.find(ulid);
    return it == _users.end() ? nullptr : &it->second;
}

// Compares exactly, letter case included, against both email and username. Registration uses it to
// find taken names, friends and invites to find people.
std::optional<std::string> FakeBudgetServer::_userByHandle(const std::string& handle) const {
    for (const auto& [ulid, user] : _users) {
        if (user.account.email == handle || user.account.username == handle) return ulid;
    }
    return std::nullopt;
}

// Gives null for a deleted group as well as for an unknown one, so handlers answer 404 to both.
FakeBudgetServer::Group* FakeBudgetServer::_groupOf(const std::string& ulid) {
    const auto it = _groups.find(ulid);
    if (it == _groups.end() || !it->second.row["deleted_at"].is_null()) return nullptr;
    return &it->second;
}

// Counts active members only: someone who left or was removed stays in the list with another
// status and is not found here. The pointer goes into group.members and must not be used after a
// member is added.
const FakeBudgetServer::Member* FakeBudgetServer::_memberOf(const Group& group, const std::string& user) const {
    for (const auto& m : group.members) {
        if (m.user == user && m.status == "active") return &m;
    }
    return nullptr;
}

// Rows in a group name people by their member ulid, not their user ulid. This translates one into
// the other, and gives an empty text for someone who is not an active member.
std::string FakeBudgetServer::_memberUlid(const Group& group, const std::string& user) const {
    const auto* m = _memberOf(group, user);
    return m ? m->ulid : std::string();
}

std::string FakeBudgetServer::_newId() {
    // 26 Crockford characters, unique per server, sorting in creation order.
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    // Writes the counter in base 32 from the right, padded with zeros: 33 ends in "11" and 10 ends
    // in "A". The alphabet rises in ASCII order and the width is fixed, so comparing texts
    // compares the counts. The 10 characters of the prefix and these 16 make 26.
    std::uint64_t n = ++_ids;
    std::string tail(16, '0');
    for (int i = 15; i >= 0; --i) {
        tail[static_cast<std::size_t>(i)] = kAlphabet[n % 32];
        n /= 32;
    }
    return "01SRV00000" + tail;
}

// The result depends on the viewer through is_me, so it is built for each answer and not stored. A
// member whose user is unknown gets an empty name and username.
FakeBudgetServer::Json FakeBudgetServer::_memberJson(const Member& member, const std::string& viewer) const {
    const auto* user = _user(member.user);
    Json out = Json::object();
    out["ulid"] = member.ulid;
    out["user"] = member.user;
    out["name"] = user ? user->account.name : "";
    out["username"] = user ? user->account.username : "";
    out["role"] = member.role;
    out["status"] = member.status;
    out["is_me"] = member.user == viewer;
    return out;
}

// Adds what the viewer needs to a copy of the stored row. Members who left are listed too, with
// their status, so that older expenses can still be matched to a name. A viewer who is not an
// active member gets a null my_member and the role "member".
FakeBudgetServer::Json FakeBudgetServer::_groupJson(const Group& group, const std::string& viewer) const {
    Json out = group.row;
    const auto* mine = _memberOf(group, viewer);
    out["my_member"] = mine ? Json(mine->ulid) : Json(nullptr);
    out["my_role"] = mine ? mine->role : "member";
    Json members = Json::array();
    for (const auto& m : group.members) members.push_back(_memberJson(m, viewer));
    out["members"] = std::move(members);
    Json categories = Json::array();
    for (const auto& c : group.categories) {
        // Deleted categories are left out, so a client learns of a deletion by the category being
        // gone from the group.
        if (c["deleted_at"].is_null()) categories.push_back(c);
    }
    out["categories"] = std::move(categories);
    return out;
}

// Follows active membership, so a group the user left is not listed. withRemoved adds groups that
// are deleted but where the membership is still active.
std::vector<std::string> FakeBudgetServer::_groupsOf(const std::string& user, bool withRemoved) const {
    std::vector<std::string> out;
    for (const auto& [ulid, group] : _groups) {
        if (!withRemoved && !group.row["deleted_at"].is_null()) continue;
        if (_memberOf(group, user)) out.push_back(ulid);
    }
    return out;
}

// Sends one object, under "data" when setWrapSingles is on and bare when it is off, so a test can
// try a client against both shapes.
Reply FakeBudgetServer::_answer(int status, Json body) const {
    if (_wrap) {
        Json wrapped = Json::object();
        wrapped["data"] = std::move(body);
        return Reply::text(status, wrapped.dump(), "application/json");
    }
    return Reply::text(status, body.dump(), "application/json");
}

Reply FakeBudgetServer::_list(std::vector<Json> rows) const {
    Json out = Json::object();
    out["data"] = Json::array();
    for (auto& row : rows) out["data"].push_back(std::move(row));
    return Reply::text(200, out.dump(), "application/json");
}

// Handles a request in a fixed order: registration, token check, scripts, then _route. The token
// check comes before the scripts, so a request without a valid token gets 401 even where a script
// matches.
Reply FakeBudgetServer::_serve(const RecordedRequest& request) {
    if (request.path == "/api/v1/auth/register") {
        {
            // Registration is public: a script answers it without a token.
            std::lock_guard lock(_mutex);
            for (auto it = _scripts.rbegin(); it != _scripts.rend(); ++it) {
                if ((it->method == "*" || it->method == request.method) && std::regex_match("/auth/register", it->path)) {
                    Reply reply = it->reply;
                    // erase needs a forward iterator, and base() of a reverse iterator points one
                    // place behind its element. std::next(it).base() therefore points at the
                    // matched entry itself. The reply was copied before, as erasing destroys it.
                    if (it->once) _scripts.erase(std::next(it).base());
                    return reply;
                }
            }
        }
        return _register(request);
    }

    std::optional<std::string> caller;
    // The scheme is compared exactly, and 7 is the length of "Bearer " with its space.
    if (const auto header = request.header("Authorization"); header && header->rfind("Bearer ", 0) == 0) {
        caller = _auth.ownerOfAccessToken(header->substr(7));
    }
    if (!caller) return Reply::json(401, {{"message", "Unauthenticated."}});

    // Held until the answer is built, so requests change the state one after another. _route and
    // the handlers below it depend on this and must not lock again.
    std::lock_guard lock(_mutex);
    // Works on the raw path: "/api/v1/accounts/A%2FB" gives "accounts" and "A/B" after the prefix
    // is dropped. std::min covers a path with fewer than two segments.
    auto segments = segmentsOf(request.rawPath);
    // Drop "api", "v1".
    segments.erase(segments.begin(), segments.begin() + std::min<std::size_t>(2, segments.size()));
    std::string path;
    for (const auto& s : segments) path += "/" + s;

    std::optional<ScriptEntry> applied;
    for (auto it = _scripts.rbegin(); it != _scripts.rend(); ++it) {
        if ((it->method == "*" || it->method == request.method) && std::regex_match(path, it->path)) {
            ScriptEntry entry = *it;
            if (it->once) _scripts.erase(std::next(it).base());
            // A plain script ends here, before _route, so nothing in the state changes. The others
            // are kept in applied until the real answer is known.
            if (!entry.applied) return entry.reply;
            applied = std::move(entry);
            break;
        }
    }
    // A token can belong to an account that _auth knows but that has no data here. The check lets
    // the handlers use the result of _user without testing it for null.
    if (!_user(*caller)) return Reply::json(401, {{"message", "Unauthenticated."}});
    Call call{request, *caller, std::move(segments), std::move(path)};
    Reply answer = _route(call);
    if (!applied) return answer;
    // Without a delay the scripted reply takes the place of the real one. With a delay the real
    // answer is sent, only later.
    if (!applied->delay) return applied->reply;
    answer.delay = *applied->delay;
    return answer;
}

Reply FakeBudgetServer::_route(Call& call) {
    const auto& s = call.segments;
    if (s.empty()) return notFound();
    const std::string& method = call.request.method;
    auto& user = *_user(call.user);
    if (s[0] == "profile" && s.size() == 1 && method == "PUT") {
        const Json body = bodyOf(call.request);
        if (body.contains("default_currency")) {
            // A null or a value that is not text turns into an empty string here and is refused by
            // the length check, so a currency once set cannot be cleared by this call.
            const std::string code = textOr(body, "default_currency");
            if (code.size() != 3) return refused("default_currency", "The currency must be 3 letters.");
            user.account.defaultCurrency = code;
        }
        if (isText(body, "name")) user.account.name = body["name"].get<std::string>();
        Json out = {{"ulid", user.account.ulid},
                    {"name", user.account.name},
                    {"username", user.account.username},
                    {"email", user.account.email}};
        out["default_currency"] = user.account.defaultCurrency ? Json(*user.account.defaultCurrency) : Json(nullptr);
        return _answer(200, out);
    }
    if (s[0] == "me" && s.size() == 1 && method == "DELETE") {
        const Json body = bodyOf(call.request);
        if (!body.contains("refresh_token")) return refused("refresh_token", "The refresh token field is required.");
        // The lists are emptied without leaving deleted rows behind, so a later list call returns
        // nothing even with include_deleted. The keys of the ledger stay.
        for (auto& [collection, rows] : user.ledger) rows.clear();
        user.images.clear();
        user.splits.clear();
        return Reply::json(200, {{"message", "Your Zavrik Budget data has been deleted."}});
    }
    if (s[0] == "accounts" || s[0] == "categories" || s[0] == "transactions") return _ledger(call);
    if (s[0] == "splits") return _splits(call);
    // With the shared endpoints switched off the answer is the same 404 as for an unknown path,
    // like a server that does not have them.
    if (s[0] == "shared") return _sharedOn ? _shared(call) : notFound();
    if (s[0] == "ai") return _ai(call);
    return notFound();
}

Reply FakeBudgetServer::_register(const RecordedRequest& request) {
    const Json body = bodyOf(request);
    for (const char* field : {"name", "username", "email", "password"}) {
        if (!isText(body, field)) return refused(field, std::string("The ") + field + " field is required.");
    }
    Account account;
    {
        std::lock_guard lock(_mutex);
        if (_userByHandle(body["email"].get<std::string>()) || _userByHandle(body["username"].get<std::string>())) {
            return refused("email", "The email has already been taken.");
        }
        account.ulid = _newId();
    }
    account.email = body["email"].get<std::string>();
    account.username = body["username"].get<std::string>();
    account.name = body["name"].get<std::string>();
    account.password = body["password"].get<std::string>();
    // The account must be known to _auth before grantFor is asked for its tokens. It is passed as
    // a copy, since it is still needed there.
    addAccount(account);
    Reply reply = _auth.grantFor(account);
    reply.status = 201;
    return reply;
}

// Serves the three ledger collections, which share listing, storing and deleting; transactions add
// references, items and pictures. Rows stay in ascending updated_at order, so each change stamps
// the row and then moves it to the end.
Reply FakeBudgetServer::_ledger(Call& call) {
    const auto& s = call.segments;
    const std::string& method = call.request.method;
    auto& user = *_user(call.user);
    auto& rows = user.ledger[s[0]];

    if (s.size() == 1 && method == "GET") {
        const bool archived = call.request.param("archived") == "1";
        const bool deleted = call.request.param("include_deleted") == "1";
        std::optional<long long> since;
        if (const auto text = call.request.param("updated_since")) {
            // A date that cannot be read is refused, as ignoring it would send the whole list and
            // hide the client's mistake.
            since = isoMicros(*text);
            if (!since) return refused("updated_since", "The updated since is not a valid date.");
        }
        std::size_t limit = rows.size();
        if (const auto text = call.request.param("limit")) limit = static_cast<std::size_t>(std::stoul(*text));
        std::vector<Json> out;
        for (const auto& row : rows) {
            // The limit counts rows that passed the filters, and rows come oldest change first.
            // With limit=2 and five fitting rows the two that changed longest ago are sent, and a
            // client can go on from the updated_at of the second.
            if (out.size() >= limit) break;
            if (!deleted && !row["deleted_at"].is_null()) continue;
            if (!archived && row.value("archived", false)) continue;
            // The bound is inclusive: a row changed exactly at updated_since is sent again. A
            // client may so see a row twice but does not miss one with the same time.
            if (since && isoMicros(row.value("updated_at", "")).value_or(0) < *since) continue;
            out.push_back(row);
        }
        Reply reply = _list(std::move(out));
        if (_dateNow) {
            reply.withHeader("Date", httpDate(std::chrono::system_clock::now()));
        } else if (_date) {
            reply.withHeader("Date", *_date);
        }
        return reply;
    }
    if (s.size() == 1 && method == "POST") {
        Json body = bodyOf(call.request);
        if (!isText(body, "ulid")) return refused("ulid", "The ulid field is required.");
        const std::string ulid = upper(body["ulid"].get<std::string>());
        if (s[0] != "transactions" && !isText(body, "name")) return refused("name", "The name field is required.");
        // The body becomes the row, and a known row is replaced and not merged: a field the client
        // leaves out is gone afterwards, apart from those set below.
        Json row = body;
        row["ulid"] = ulid;
        if (s[0] == "transactions") {
            if (!isText(body, "type")) return refused("type", "The type field is required.");
            const auto account = refOf(body.value("account", Json()));
            if (!account) return refused("account", "The account field is required.");
            // The account must exist in this user's ledger, because the transaction takes its
            // currency from it. The other two references are not looked up.
            auto* folio = findRow(user.ledger["accounts"], *account);
            if (!folio) return refused("account", "The selected account is invalid.");
            row["account"] = Json{{"ulid", *account}};
            // Stored in one shape whatever was sent: text "ab" and {"ulid": "ab"} both become
            // {"ulid": "AB"}, and no reference becomes null.
            for (const char* key : {"dest_account", "category"}) {
                const auto ref = refOf(body.value(key, Json()));
                row[key] = ref ? Json{{"ulid", *ref}} : Json(nullptr);
            }
            row["currency"] = folio->value("currency", "USD");
            Json items = Json::array();
            if (body.contains("items") && body["items"].is_array()) {
                // Positions count the items that are kept: if the second of three entries is not
                // an object, the third gets position 1.
                int position = 0;
                for (const auto& item : body["items"]) {
                    if (!item.is_object()) continue;
                    items.push_back(
                        {{"ulid", upper(textOr(item, "ulid"))}, {"name", textOr(item, "name")}, {"amount", item.value("amount", Json("0.00"))}, {"position", position++}});
                }
            }
            row["items"] = std::move(items);
            // has_image and split are kept by the server, so they are carried over from the stored
            // row and what the client sent for them is overwritten.
            const auto* existing = findRow(rows, ulid);
            row["has_image"] = existing ? existing->value("has_image", false) : false;
            row["split"] = existing ? existing->value("split", Json(nullptr)) : Json(nullptr);
        } else if (s[0] == "accounts" && !row.contains("currency")) {
            // An account sent without a currency keeps the one it has. A new one takes the user's
            // default, and "USD" if there is none.
            const auto* existing = findRow(rows, ulid);
            row["currency"] = existing ? existing->value("currency", "USD")
                                       : user.account.defaultCurrency.value_or("USD");
        }
        row["updated_at"] = _tick();
        // Storing a row under a deleted ulid brings it back, since deleted_at is reset.
        row["deleted_at"] = nullptr;
        // Has to be found out before the row is added, or the answer would be 200 for a new row as
        // well.
        const bool created = findRow(rows, ulid) == nullptr;
        if (auto* existing = findRow(rows, ulid)) {
            *existing = row;
            moveToEnd(rows, ulid);
        } else {
            rows.push_back(row);
        }
        return _answer(created ? 201 : 200, row);
    }
    if (s.size() < 2) return notFound();
    const std::string ulid = upper(s[1]);
    Json* row = findRow(rows, ulid);
    if (s.size() == 2 && method == "DELETE") {
        // A second delete gives 404, because the row is still stored but already marked.
        if (!row || !(*row)["deleted_at"].is_null()) return notFound();
        // The row stays as a marker, so that a list call with include_deleted can tell other
        // clients about it. One tick is used for both fields, which keeps them equal.
        const std::string now = _tick();
        (*row)["deleted_at"] = now;
        (*row)["updated_at"] = now;
        moveToEnd(rows, ulid);
        if (s[0] == "transactions") user.images.erase(ulid);
        return done();
    }
    if (s[0] == "transactions" && s.size() >= 3 && s[2] == "image") {
        // Pictures belong to live transactions, so this check stands before all three methods. It
        // also makes row usable without a null test below.
        if (!row || !(*row)["deleted_at"].is_null()) return notFound();
        if (s.size() == 3 && method == "POST") {
            const auto* part = call.request.part("image");
            if (!part || part->content.empty()) return refused("image", "The image field is required.");
            user.images[ulid] = part->content;
            (*row)["has_image"] = true;
            (*row)["updated_at"] = _tick();
            moveToEnd(rows, ulid);
            return _answer(200, {{"has_image", true}});
        }
        if (s.size() == 3 && method == "DELETE") {
            // erase gives the number of removed entries, so 0 means there was no picture and the
            // row is left as it was.
            if (!user.images.erase(ulid)) return notFound();
            (*row)["has_image"] = false;
            (*row)["updated_at"] = _tick();
            moveToEnd(rows, ulid);
            return done();
        }
        // The thumbnail is half of the bytes but at least one: 10 bytes give 5, and a single byte
        // gives 1, since an empty body would not look like a picture.
        if (method == "GET" && (s.size() == 3 || (s.size() == 4 && s[3] == "thumb"))) {
            const auto it = user.images.find(ulid);
            if (it == user.images.end()) return notFound();
            // The thumbnail is the picture's first bytes: enough to tell the two apart.
            const std::string bytes = s.size() == 4 ? it->second.substr(0, std::max<std::size_t>(1, it->second.size() / 2))
                                                    : it->second;
            return Reply::text(200, bytes, "image/jpeg");
        }
    }
    return notFound();
}

Reply FakeBudgetServer::_splits(Call& call) {
    const auto& s = call.segments;
    const std::string& method = call.request.method;
    auto& user = *_user(call.user);

    // Builds a split from a body and stores it, for both POST and PUT. A PUT thus replaces the
    // split as a whole, and fields left out fall back to the defaults here.
    auto store = [&](Json body, const std::string& ulid) {
        Json split = Json::object();
        split["ulid"] = ulid;
        split["amount"] = body.value("amount", Json("0.00"));
        split["occurred_on"] = body.value("occurred_on", Json(nullptr));
        split["note"] = body.value("note", Json(nullptr));
        split["category"] = body.value("category", Json(nullptr));
        split["account"] = body.value("account", Json(nullptr));
        split["with"] = body.value("with", Json::object());
        const Json splitObject = body.value("split", Json::object());
        split["mode"] = splitObject.value("mode", Json("equal"));
        split["paid_by"] = body.value("paid_by", Json("me"));
        // Keeps the values as typed, by person: {"who": "me", "value": 60} gives {"me": 60}. Parts
        // without a value are left out here but still appear under people.
        Json input = Json::object();
        for (const auto& part : splitObject.value("parts", Json::array())) {
            if (part.is_object() && part.contains("value")) input[textOr(part, "who")] = part["value"];
        }
        // In items mode the input has another shape, so what was collected from the parts is
        // thrown away.
        if (split["mode"] == "items") input = Json{{"members", Json::array()}, {"items", splitObject.value("items", Json::array())}};
        split["input"] = std::move(input);
        Json people = Json::array();
        for (const auto& part : splitObject.value("parts", Json::array())) {
            const std::string who = textOr(part, "who");
            // The amounts are fixed at "0.00", as this fake does not work out who owes what in a
            // split.
            people.push_back({{"who", who}, {"name", who == "me" ? user.account.name : who}, {"is_me", who == "me"}, {"amount", "0.00"}});
        }
        split["people"] = std::move(people);
        split["payers"] = Json::array();
        split["funder_covers"] = nullptr;
        split["updated_at"] = _tick();
        user.splits[ulid] = split;
        return split;
    };

    if (s.size() == 1 && method == "POST") {
        const Json body = bodyOf(call.request);
        if (!isText(body, "ulid")) return refused("ulid", "The ulid field is required.");
        // The amount may be text or a number, so isText alone would refuse a plain 12.5.
        if (!isText(body, "amount") && !body.value("amount", Json()).is_number()) {
            return refused("amount", "The amount field is required.");
        }
        const std::string ulid = upper(body["ulid"].get<std::string>());
        if (user.splits.contains(ulid)) return refused("ulid", "The ulid has already been taken.");
        // The split takes the place of a ledger transaction, which is marked as deleted and moved
        // to the end so that the next ledger list shows the change. This comes after the refusals,
        // so a refused split leaves the ledger alone. An unknown ulid is ignored.
        if (const auto replaced = refOf(body.value("replaces", Json()))) {
            if (auto* row = findRow(user.ledger["transactions"], *replaced)) {
                const std::string now = _tick();
                (*row)["deleted_at"] = now;
                (*row)["updated_at"] = now;
                moveToEnd(user.ledger["transactions"], *replaced);
            }
        }
        return _answer(201, store(body, ulid));
    }
    if (s.size() != 2) return notFound();
    const std::string ulid = upper(s[1]);
    const auto it = user.splits.find(ulid);
    if (it == user.splits.end()) return notFound();
    if (method == "GET") return _answer(200, it->second);
    if (method == "PUT") return _answer(200, store(bodyOf(call.request), ulid));
    if (method == "DELETE") {
        // Removed outright with no marker left, so the same ulid can be used for a new split.
        user.splits.erase(it);
        return done();
    }
    return notFound();
}

// Turns a request body into a full expense row without storing it; the caller does that. previous
// is the row being replaced, or null for a new one. Amounts are worked out in hundredths and
// written back as text by majorOf.
FakeBudgetServer::Json FakeBudgetServer::_expenseFromBody(const Group& group, const Json& body, const std::string& ulid,
                                                          const std::string& author, const Json* previous) {
    Json expense = Json::object();
    expense["ulid"] = ulid;
    expense["group"] = group.row["ulid"];
    // The trip through minorOf and majorOf gives one form: 12.5, "12.5" and "12.50" are all stored
    // as "12.50".
    expense["amount"] = majorOf(minorOf(body.value("amount", Json("0"))));
    expense["occurred_on"] = body.value("occurred_on", Json(nullptr));
    expense["category"] = body.value("category", Json(nullptr));
    expense["note"] = body.value("note", Json(nullptr));
    // The first author stays on record through edits, and updated_by is null until there has been
    // one.
    expense["created_by"] = previous ? (*previous)["created_by"] : Json(author);
    expense["updated_by"] = previous ? Json(author) : Json(nullptr);
    const long long total = minorOf(body.value("amount", Json("0")));

    // Payers: one member text, or a list of {"member", "amount"}.
    const Json paid = body.value("paid_by", Json());
    Json payers = Json::array();
    std::string payer;
    if (paid.is_array()) {
        // The member who paid most becomes paid_by: with A at 4.00 and B at 8.50 it is B. On a tie
        // the first stays, since the test is a strict one. Starting at -1 lets a payer with amount
        // 0 count.
        long long best = -1;
        for (const auto& entry : paid) {
            const auto member = refOf(entry.value("member", Json()));
            if (!member) continue;
            const long long amount = minorOf(entry.value("amount", Json("0")));
            payers.push_back({{"member", *member}, {"amount", majorOf(amount)}});
            if (amount > best) {
                best = amount;
                payer = *member;
            }
        }
    } else if (const auto member = refOf(paid)) {
        payer = *member;
    }
    expense["paid_by"] = payer.empty() ? Json(nullptr) : Json(payer);
    // A list with one payer says no more than paid_by, so it is stored as null.
    expense["payers"] = payers.size() >= 2 ? payers : Json(nullptr);

    const Json split = body.value("split", Json::object());
    const std::string mode = split.value("mode", "equal");
    std::vector<std::pair<std::string, long long>> shares;
    Json input = nullptr;
    std::string splitMode = "equal";
    Json splitHow = nullptr;
    // Sorting makes the result independent of the order sent, and dropping doubles keeps a member
    // named twice from paying twice. With no members it adds nothing, which the fallback after the
    // modes picks up.
    auto equal = [&](std::vector<std::string> members) {
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        if (members.empty()) return;
        const long long n = static_cast<long long>(members.size());
        for (long long i = 0; i < n; ++i) {
            // The cents left over go one each to the first members, so the shares add up to the
            // total: 10.00 among three is 3.34, 3.33 and 3.33.
            shares.emplace_back(members[static_cast<std::size_t>(i)], total / n + (i < total % n ? 1 : 0));
        }
    };
    if (mode == "solo") {
        // Solo is stored as an exact split with the whole amount on the payer; split_how keeps the
        // mode that was asked for.
        splitMode = "exact";
        splitHow = "solo";
        shares.emplace_back(payer, total);
    } else if (mode == "funder") {
        splitMode = "funder";
        // The whole cost falls on the group's funder, whoever paid. A group without one puts it on
        // the payer.
        const auto funder = refOf(group.row.value("funder", Json()));
        shares.emplace_back(funder.value_or(payer), total);
    } else if (mode == "exact") {
        splitMode = "exact";
        for (const auto& entry : split.value("shares", Json::array())) {
            if (const auto member = refOf(entry.value("member", Json()))) {
                shares.emplace_back(*member, minorOf(entry.value("amount", Json("0"))));
            }
        }
    } else if (mode == "equal") {
        std::vector<std::string> members;
        for (const auto& m : split.value("members", Json::array())) {
            if (const auto member = refOf(m)) members.push_back(*member);
        }
        equal(members);
    } else {
        // Percent, shares, adjust and items: the fake divides evenly among the named members
        // and keeps the input as sent.
        splitMode = "exact";
        splitHow = mode;
        input = Json::object();
        std::vector<std::string> members;
        // The three modes name their lists and values differently. The loops try each name, so
        // {"member": "A", "percent": 60} and {"member": "A", "parts": 2} both end in input under
        // "A".
        for (const char* list : {"percents", "parts", "adjustments"}) {
            for (const auto& entry : split.value(list, Json::array())) {
                const auto member = refOf(entry.value("member", Json()));
                if (!member) continue;
                members.push_back(*member);
                for (const char* key : {"percent", "parts", "amount"}) {
                    if (entry.contains(key)) input[*member] = entry[key];
                }
            }
        }
        // Items carry no value per member, so input takes the sent lists instead and the members
        // come from their own list.
        if (mode == "items") {
            input = Json{{"members", split.value("members", Json::array())}, {"items", split.value("items", Json::array())}};
            for (const auto& m : split.value("members", Json::array())) {
                if (const auto member = refOf(m)) members.push_back(*member);
            }
        }
        equal(members);
    }
    // An expense needs at least one share, so if the split named nobody the payer carries the
    // whole amount.
    if (shares.empty()) equal({payer});
    expense["split_mode"] = splitMode;
    expense["split_how"] = splitHow;
    expense["split_input"] = input;
    Json shareList = Json::array();
    for (const auto& [member, amount] : shares) shareList.push_back({{"member", member}, {"amount", majorOf(amount)}});
    expense["shares"] = std::move(shareList);
    // The link to a ledger is not part of the split. For a new expense _withLedgerCopy sets it,
    // and on an edit the caller copies it from the old row.
    expense["my_ledger"] = nullptr;
    expense["split"] = nullptr;
    expense["updated_at"] = _tick();
    expense["deleted_at"] = nullptr;
    return expense;
}

// Books the expense in the user's own ledger and links the two. Without an account, or with one
// the user does not have, the expense comes back unchanged and with no error, so a caller that
// must refuse has to check first.
FakeBudgetServer::Json FakeBudgetServer::_withLedgerCopy(Json expense, const std::string& user,
                                                         const std::optional<std::string>& account) {
    if (!account) return expense;
    auto* owner = _user(user);
    if (!owner || !findRow(owner->ledger["accounts"], *account)) return expense;
    const std::string ulid = _newId();
    Json row = {{"ulid", ulid},
                {"type", "expense"},
                {"amount", expense["amount"]},
                {"occurred_on", expense["occurred_on"]},
                {"note", expense["note"]},
                {"account", {{"ulid", *account}}},
                {"dest_account", nullptr},
                {"category", nullptr},
                {"currency", "USD"},
                {"has_image", false},
                {"items", Json::array()},
                {"updated_at", _tick()},
                {"deleted_at", nullptr}};
    // Its updated_at is a fresh tick, so appending keeps the ledger in order.
    owner->ledger["transactions"].push_back(row);
    expense["my_ledger"] = {{"account", *account}, {"transaction", ulid}};
    return expense;
}

// Serves the group features: the changes feed, invites, friends, groups, and group rows addressed
// by their own ulid. A friendship is stored as a group of kind "pair", so its settlements go
// through the same feed.
Reply FakeBudgetServer::_shared(Call& call) {
    const auto& s = call.segments;
    const std::string& method = call.request.method;
    const std::string& me = call.user;
    const Json body = bodyOf(call.request);
    if (s.size() < 2) return notFound();
    const std::string& kind = s[1];

    // Marks the group as changed. It is needed after a change to members or categories, because
    // the feed sends those as part of the group.
    auto touch = [this](Group& group) { group.row["updated_at"] = _tick(); };
    // A person who is out of a group no longer gets it through _groupsOf, so the feed could not
    // report it. This list, with the time of removal, tells their client to drop it.
    auto removeFor = [this](const std::string& userUlid, const std::string& groupUlid) {
        if (auto* u = _user(userUlid)) u->removedGroups.emplace_back(groupUlid, _tick());
    };

    if (kind == "changes" && s.size() == 2 && method == "GET") {
        std::optional<long long> since;
        // An unreadable or missing since gives none, and then everything is sent.
        if (const auto text = call.request.param("since")) since = isoMicros(*text);
        auto fresh = [&](const Json& row) {
            return !since || isoMicros(row.value("updated_at", "")).value_or(0) >= *since;
        };
        Json groups = Json::array(), expenses = Json::array(), settlements = Json::array();
        const bool pairs = call.request.param("pairs") == "1";
        for (const auto& ulid : _groupsOf(me)) {
            const Group& group = _groups.at(ulid);
            // Pairs are sent only when asked for with pairs=1.
            if (!pairs && group.row.value("kind", "") == "pair") continue;
            bool changed = fresh(group.row);
            // Expenses and settlements are sent row by row, deleted ones included, so their own
            // updated_at is enough and the group need not be touched.
            for (const auto& e : group.expenses) {
                if (fresh(e)) expenses.push_back(e);
            }
            for (const auto& st : group.settlements) {
                if (fresh(st)) settlements.push_back(st);
            }
            // A changed category sends the whole group again. A deleted one counts too, although
            // _groupJson leaves it out, and that is how its removal reaches the client.
            for (const auto& c : group.categories) changed = changed || fresh(c);
            if (changed) groups.push_back(_groupJson(group, me));
        }
        Json removed = Json::array();
        if (const auto* u = _user(me)) {
            for (const auto& [groupUlid, when] : u->removedGroups) {
                if (!since || isoMicros(when).value_or(0) >= *since) removed.push_back(groupUlid);
            }
        }
        Json invites = Json::array();
        for (const auto& invite : _invites) {
            if (!invite.open || invite.invitee != me) continue;
            const auto it = _groups.find(invite.group);
            if (it == _groups.end()) continue;
            const auto* by = _user(invite.invitedBy);
            invites.push_back({{"ulid", invite.ulid},
                               {"group", {{"ulid", invite.group}, {"name", it->second.row["name"]}, {"kind", it->second.row["kind"]}}},
                               {"invited_by", {{"name", by ? by->account.name : ""}, {"username", by ? by->account.username : ""}}}});
        }
        // server_time is ticked after the rows were collected and under the same lock. A client
        // can send it back as since: later changes are stamped at or after it, and the comparison
        // includes equal times.
        Json out = {{"groups", groups},       {"expenses", expenses},       {"settlements", settlements},
                    {"invites", invites},     {"removed_groups", removed}, {"server_time", _tick()}};
        if (_wrap) out = Json{{"data", out}};
        return Reply::json(200, nlohmann::json::parse(out.dump()));
    }

    if (kind == "invites") {
        if (s.size() == 2 && method == "GET") {
            std::vector<Json> out;
            for (const auto& invite : _invites) {
                if (invite.open && invite.invitee == me) out.push_back({{"ulid", invite.ulid}, {"group", invite.group}});
            }
            return _list(std::move(out));
        }
        if (s.size() == 4 && method == "POST" && (s[3] == "accept" || s[3] == "decline")) {
            const std::string ulid = upper(s[2]);
            // Looks for an open invite to this caller, so an answered one or someone else's gives
            // 404.
            auto it = std::find_if(_invites.begin(), _invites.end(),
                                   [&](const Invite& i) { return i.ulid == ulid && i.open && i.invitee == me; });
            if (it == _invites.end()) return notFound();
            // Closed before the answer is looked at, so accepting and declining both use the
            // invite up, even if the group has been deleted since.
            it->open = false;
            if (s[3] == "decline") return done();
            Group* group = _groupOf(it->group);
            if (!group) return notFound();
            if (!_memberOf(*group, me)) {
                auto existing = std::find_if(group->members.begin(), group->members.end(),
                                             [&](const Member& m) { return m.user == me; });
                // Someone who comes back gets the old record again. Its ulid is what earlier
                // expenses and settlements refer to, so a second record would split one person in
                // two.
                if (existing != group->members.end()) {
                    existing->status = "active";
                } else {
                    group->members.push_back({_newId(), me, "member", "active"});
                }
            }
            touch(*group);
            return _answer(200, _groupJson(*group, me));
        }
        return notFound();
    }

    if (kind == "friends") {
        if (s.size() == 2 && method == "POST") {
            const auto friendUlid = _userByHandle(textOr(body, "handle"));
            if (!friendUlid || *friendUlid == me) return refused("handle", "We couldn't find that person.");
            // A pair that was deleted is not in this list, so two people can become friends again,
            // in a new pair with a new ulid.
            for (const auto& ulid : _groupsOf(me)) {
                const Group& g = _groups.at(ulid);
                if (g.row.value("kind", "") == "pair" && _memberOf(g, *friendUlid)) {
                    return refused("handle", "You are already friends.");
                }
            }
            Group pair;
            const std::string ulid = _newId();
            pair.row = {{"ulid", ulid}, {"kind", "pair"}, {"name", ""}, {"icon", nullptr}, {"currency", "USD"},
                        {"monthly_budget", nullptr}, {"funder", nullptr}, {"updated_at", _tick()}, {"deleted_at", nullptr}};
            pair.members.push_back({_newId(), me, "owner", "active"});
            pair.members.push_back({_newId(), *friendUlid, "member", "active"});
            _groups[ulid] = pair;
            return _answer(201, _groupJson(_groups[ulid], me));
        }
        if (s.size() < 3) return notFound();
        Group* pair = _groupOf(upper(s[2]));
        // A group of another kind gives 404 here, so it cannot be deleted or settled through the
        // friends path.
        if (!pair || pair->row.value("kind", "") != "pair" || !_memberOf(*pair, me)) return notFound();
        // Either of the two may end it; the owner role is not asked for. Both get an entry in
        // their removed groups.
        if (s.size() == 3 && method == "DELETE") {
            const std::string ulid = pair->row["ulid"];
            const std::string now = _tick();
            pair->row["deleted_at"] = now;
            pair->row["updated_at"] = now;
            for (const auto& m : pair->members) removeFor(m.user, ulid);
            return done();
        }
        if (s.size() == 4 && s[3] == "settle" && method == "POST") {
            if (!isText(body, "occurred_on")) return refused("occurred_on", "The occurred on field is required.");
            // Not null, since membership was checked above under the same lock.
            const Member* mine = _memberOf(*pair, me);
            const Member* other = nullptr;
            for (const auto& m : pair->members) {
                if (m.user != me) other = &m;
            }
            if (!other) return refused("amount", "There is nothing to settle.");
            const long long amount = body.contains("amount") ? minorOf(body["amount"]) : 0;
            if (body.contains("amount") && amount <= 0) return refused("amount", "The amount must be positive.");
            Json settlement = {{"ulid", _newId()},        {"group", pair->row["ulid"]}, {"from", mine->ulid},
                               {"to", other->ulid},        {"created_by", mine->ulid},   {"amount", majorOf(amount)},
                               {"occurred_on", body["occurred_on"]}, {"note", body.value("note", Json(nullptr))},
                               {"updated_at", _tick()},    {"deleted_at", nullptr}};
            pair->settlements.push_back(settlement);
            return _answer(201, settlement);
        }
        return notFound();
    }

    if (kind == "groups") {
        if (s.size() == 2 && method == "POST") {
            if (!isText(body, "name")) return refused("name", "The name field is required.");
            // "pair" is refused here, as pairs are made through friends.
            const std::string kindText = textOr(body, "kind", "split");
            if (kindText != "split" && kindText != "household" && kindText != "trip") {
                return refused("kind", "The selected kind is invalid.");
            }
            const std::string ulid = isText(body, "ulid") ? upper(body["ulid"].get<std::string>()) : _newId();
            // Deleted groups stay in _groups, so their ulid stays taken.
            if (_groups.contains(ulid)) return refused("ulid", "The ulid has already been taken.");
            Group group;
            group.row = {{"ulid", ulid},
                         {"kind", kindText},
                         {"name", body["name"]},
                         {"icon", nullptr},
                         {"currency", textOr(body, "currency", "USD")},
                         {"monthly_budget", body.value("monthly_budget", Json(nullptr))},
                         {"funder", nullptr},
                         {"updated_at", _tick()},
                         {"deleted_at", nullptr}};
            const std::string memberUlid = _newId();
            group.members.push_back({memberUlid, me, "owner", "active"});
            // In a household the creator starts as funder. It is stored as a member ulid, because
            // a "funder" split uses it as the member of a share.
            if (kindText == "household") group.row["funder"] = memberUlid;
            _groups[ulid] = group;
            return _answer(201, _groupJson(_groups[ulid], me));
        }
        if (s.size() < 3) return notFound();
        Group* group = _groupOf(upper(s[2]));
        // People outside the group get 404 and not 403, the same as for a group that does not
        // exist.
        if (!group || !_memberOf(*group, me)) return notFound();
        const bool owner = _memberOf(*group, me)->role == "owner";
        const std::string groupUlid = group->row["ulid"];
        if (s.size() == 3) {
            if (method == "GET") return _answer(200, _groupJson(*group, me));
            if (method == "PUT") {
                if (!owner) return forbidden();
                // Only keys in the body are changed, so a client can send one field. The name is
                // the one that may not be emptied.
                if (body.contains("name")) {
                    if (!isText(body, "name")) return refused("name", "The name field is required.");
                    group->row["name"] = body["name"];
                }
                if (body.contains("monthly_budget")) group->row["monthly_budget"] = body["monthly_budget"];
                if (body.contains("currency")) group->row["currency"] = body["currency"];
                if (body.contains("funder")) group->row["funder"] = body["funder"];
                touch(*group);
                return _answer(200, _groupJson(*group, me));
            }
            if (method == "DELETE") {
                if (!owner) return forbidden();
                // One tick marks the group as deleted, then each member is told through removeFor.
                // The group and its rows stay stored, so expenses() and settlements() still return
                // them.
                const std::string now = _tick();
                group->row["deleted_at"] = now;
                group->row["updated_at"] = now;
                for (const auto& m : group->members) removeFor(m.user, groupUlid);
                return done();
            }
            return notFound();
        }
        const std::string& action = s[3];
        if (action == "leave" && s.size() == 4 && method == "POST") {
            // The member record stays with status "left". The group is touched afterwards so that
            // the others learn of it, while the one who leaves hears through the removed groups.
            for (auto& m : group->members) {
                if (m.user == me) m.status = "left";
            }
            removeFor(me, groupUlid);
            touch(*group);
            return done();
        }
        if (action == "invites" && s.size() == 4 && method == "POST") {
            const auto invitee = _userByHandle(textOr(body, "handle"));
            if (!invitee) return refused("handle", "We couldn't find that person.");
            if (_memberOf(*group, *invitee)) return refused("handle", "That person is already a member.");
            // The invite stores user ulids for both people, since the invitee has no member ulid
            // yet; that is made on accept.
            _invites.push_back({_newId(), groupUlid, *invitee, me, true});
            touch(*group);
            return Reply::json(201, {{"message", "Invitation sent."}});
        }
        if (action == "members" && s.size() == 5 && method == "DELETE") {
            if (!owner) return forbidden();
            const std::string memberUlid = upper(s[4]);
            for (auto& m : group->members) {
                // Someone who already left or was removed gives 404, so nobody is reported as
                // removed twice.
                if (m.ulid == memberUlid && m.status == "active") {
                    if (m.user == me) return refused("member", "The owner cannot be removed.");
                    m.status = "removed";
                    removeFor(m.user, groupUlid);
                    touch(*group);
                    return done();
                }
            }
            return notFound();
        }
        const std::string author = _memberUlid(*group, me);
        if (action == "categories" && s.size() == 4 && method == "POST") {
            if (!isText(body, "ulid") || !isText(body, "name")) return refused("name", "The name field is required.");
            const std::string ulid = upper(body["ulid"].get<std::string>());
            Json category = {{"ulid", ulid},
                             {"group", groupUlid},
                             {"name", body["name"]},
                             {"icon", body.value("icon", Json("🔖"))},
                             {"color", body.value("color", Json("#7B8794"))},
                             {"position", body.value("position", Json(0))},
                             {"updated_at", _tick()},
                             {"deleted_at", nullptr}};
            // A known ulid is overwritten, so sending the same category again after a lost answer
            // does not make a second one.
            if (auto* existing = findRow(group->categories, ulid)) {
                *existing = category;
            } else {
                group->categories.push_back(category);
            }
            touch(*group);
            return _answer(201, category);
        }
        if (action == "expenses" && s.size() == 4 && method == "POST") {
            if (!isText(body, "ulid")) return refused("ulid", "The ulid field is required.");
            if (!isText(body, "occurred_on")) return refused("occurred_on", "The occurred on field is required.");
            const std::string ulid = upper(body["ulid"].get<std::string>());
            if (findRow(group->expenses, ulid)) return refused("ulid", "The ulid has already been taken.");
            Json expense = _expenseFromBody(*group, body, ulid, author, nullptr);
            // The payer is known only after the body was read, so this check follows the build. It
            // must come before _withLedgerCopy, which writes to the ledger and could not be undone
            // by a refusal.
            if (expense["paid_by"].is_null()) return refused("paid_by", "The paid by field is required.");
            expense = _withLedgerCopy(std::move(expense), me, refOf(body.value("ledger_account", Json())));
            group->expenses.push_back(expense);
            return _answer(201, expense);
        }
        if (action == "settlements" && s.size() == 4 && method == "POST") {
            if (!isText(body, "ulid")) return refused("ulid", "The ulid field is required.");
            // Checked in hundredths, so text that cannot be read counts as 0 and is refused with
            // the same message.
            const long long amount = minorOf(body.value("amount", Json("0")));
            if (amount <= 0) return refused("amount", "The amount must be positive.");
            const std::string ulid = upper(body["ulid"].get<std::string>());
            if (findRow(group->settlements, ulid)) return refused("ulid", "The ulid has already been taken.");
            Json settlement = {{"ulid", ulid},
                               {"group", groupUlid},
                               {"from", body.value("from", Json(nullptr))},
                               {"to", body.value("to", Json(nullptr))},
                               {"created_by", author},
                               {"amount", majorOf(amount)},
                               {"occurred_on", body.value("occurred_on", Json(nullptr))},
                               {"note", body.value("note", Json(nullptr))},
                               {"updated_at", _tick()},
                               {"deleted_at", nullptr}};
            group->settlements.push_back(settlement);
            return _answer(201, settlement);
        }
        return notFound();
    }

    // Rows addressed by their own ulid.
    if ((kind == "categories" || kind == "expenses" || kind == "settlements") && s.size() >= 3) {
        const std::string ulid = upper(s[2]);
        // The path names no group, so the caller's groups are searched in turn. A row of a group
        // the caller is not in is thus not found. Deleted rows are passed over.
        for (const auto& groupUlid : _groupsOf(me)) {
            Group& group = _groups.at(groupUlid);
            auto& rows = kind == "categories" ? group.categories : kind == "expenses" ? group.expenses : group.settlements;
            Json* row = findRow(rows, ulid);
            if (!row || !(*row)["deleted_at"].is_null()) continue;
            const std::string author = _memberUlid(group, me);
            if (s.size() == 3 && method == "DELETE") {
                const std::string now = _tick();
                (*row)["deleted_at"] = now;
                (*row)["updated_at"] = now;
                // Needed for categories, which reach the feed with their group; for the other two
                // the new updated_at would do.
                touch(group);
                return done();
            }
            if (s.size() == 3 && method == "PUT" && kind == "categories") {
                // Merges: keys left out keep their value, unlike an expense edit, which builds the
                // whole row again.
                for (const char* key : {"name", "icon", "color", "position"}) {
                    if (body.contains(key)) (*row)[key] = body[key];
                }
                (*row)["updated_at"] = _tick();
                touch(group);
                return _answer(200, *row);
            }
            if (s.size() == 3 && method == "PUT" && kind == "expenses") {
                Json expense = _expenseFromBody(group, body, ulid, author, row);
                // The rebuilt row starts without a ledger link, so the old one is copied before
                // the row is overwritten.
                expense["my_ledger"] = (*row)["my_ledger"];
                *row = expense;
                return _answer(200, expense);
            }
            if (s.size() == 4 && s[3] == "ledger" && method == "POST" && kind == "expenses") {
                if (!(*row)["my_ledger"].is_null()) return Reply::json(409, {{"message", "This expense is already in your ledger."}});
                const auto account = refOf(body.value("account", Json()));
                // Checked here because _withLedgerCopy would return the row unchanged for an
                // unknown account, and the client would get a 200 with nothing booked. row stays
                // valid through that call, as it adds to the user's ledger and not to the group's
                // rows.
                if (!account || !findRow(_user(me)->ledger["accounts"], *account)) {
                    return refused("account", "The selected account is invalid.");
                }
                *row = _withLedgerCopy(*row, me, account);
                (*row)["updated_at"] = _tick();
                return _answer(200, *row);
            }
            return notFound();
        }
        return notFound();
    }
    return notFound();
}

// Serves the settings for the receipt scan and the scan itself. Nothing is sent to a provider: the
// answers follow from the stored settings alone.
Reply FakeBudgetServer::_ai(Call& call) {
    const auto& s = call.segments;
    const std::string& method = call.request.method;
    auto& user = *_user(call.user);
    // Reads user.ai when it is called, so it must be called after a change to show the new state.
    // It reports whether a key is stored but leaves the key itself out.
    auto payload = [&] {
        const bool keySet = user.ai.contains("api_key");
        Json settings = {{"enabled", user.ai.value("enabled", false)},
                         {"provider", user.ai.value("provider", Json("gemini"))},
                         {"model", user.ai.value("model", Json(nullptr))},
                         {"base_url", user.ai.value("base_url", Json(nullptr))},
                         {"api_key_set", keySet},
                         {"last_tested_at", user.ai.value("last_tested_at", Json(nullptr))},
                         {"last_test_ok", user.ai.value("last_test_ok", Json(nullptr))}};
        Json out = {{"settings", settings},
                    {"providers",
                     Json::array({{{"id", "gemini"}, {"label", "Gemini"}, {"default_model", "gemini-flash"},
                                   {"needs_key", true}, {"key_hint", "AIza…"}, {"custom_base_url", false}},
                                  {{"id", "openai"}, {"label", "OpenAI"}, {"default_model", "gpt-mini"},
                                   {"needs_key", true}, {"key_hint", "sk-…"}, {"custom_base_url", true}}})},
                    {"app_provider", {{"provider", "gemini"}, {"model", "gemini-flash"}, {"source", "app"}, {"label", "Zavrik AI"}}}};
        // The user's own provider is active only when it is enabled and a key is stored. Otherwise
        // the app's provider is named, so switching on without a key changes nothing here.
        out["active"] = settings["enabled"].get<bool>() && keySet
                            ? Json{{"provider", settings["provider"]}, {"model", settings["model"]}, {"source", "user"}}
                            : out["app_provider"];
        return Json{{"data", out}};
    };
    if (s.size() == 2 && s[1] == "settings") {
        if (method == "GET") return Reply::json(200, nlohmann::json::parse(payload().dump()));
        if (method == "PUT") {
            const Json body = bodyOf(call.request);
            if (!body.contains("enabled") || !body["enabled"].is_boolean()) {
                return refused("enabled", "The enabled field must be true or false.");
            }
            // Fields left out keep their value, so a client that was not given the key can save
            // the other settings without wiping it.
            for (const char* key : {"enabled", "provider", "model", "base_url", "api_key"}) {
                if (body.contains(key)) user.ai[key] = body[key];
            }
            return Reply::json(200, nlohmann::json::parse(payload().dump()));
        }
    }
    if (s.size() == 3 && s[1] == "settings" && s[2] == "test" && method == "POST") {
        // The test passes when a key is stored, whatever its text. Both outcomes are recorded
        // before payload() is called, so the answer shows the new test time and result.
        const bool ok = user.ai.contains("api_key");
        user.ai["last_tested_at"] = _tick();
        user.ai["last_test_ok"] = ok;
        Json out = payload();
        out["ok"] = ok;
        out["message"] = ok ? "The key works." : "No key is saved.";
        return Reply::json(ok ? 200 : 422, nlohmann::json::parse(out.dump()));
    }
    if (s.size() == 3 && s[1] == "settings" && s[2] == "key" && method == "DELETE") {
        user.ai.erase("api_key");
        return Reply::json(200, nlohmann::json::parse(payload().dump()));
    }
    if (s.size() == 3 && s[1] == "receipts" && s[2] == "scan" && method == "POST") return scanAnswer(call.request);
    return notFound();
}

// Adds the receipt scan to a plain FakeAccountServer, for tests that do not run a whole budget
// server. The request does not pass through _serve there, so the token check is repeated here.
// auth is captured by reference and must outlive the route.
void FakeBudgetServer::serveReceiptScan(FakeAccountServer& auth) {
    auth.http().on("POST", "/api/v1/ai/receipts/scan", [&auth](const RecordedRequest& request) {
        const auto header = request.header("Authorization");
        if (!header || header->rfind("Bearer ", 0) != 0 || !auth.ownerOfAccessToken(header->substr(7)))
            return Reply::json(401, {{"message", "Unauthenticated."}});
        return scanAnswer(request);
    });
}

}  // namespace testkit
