#pragma once
// The budget server in memory, over the budget FakeAccountServer (its sign-in, refresh and
// sign-out, so workspace tokens work here): register, profile and account deletion, the
// ledger collections with receipt images, splits, shared groups with members, invites,
// friends, categories, expenses and settle-ups, and the AI settings and receipt scan.
// Several accounts may share groups. Every request needs a live bearer token outside
// "/auth/"; ids are read per segment from the raw path. Any route can be scripted
// (status and body, no answer, hang, delay, malformed body) ahead of the default
// answers. Thread-safe; free of test frameworks so a program can serve it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testkit/fake_account_server.h"
#include "testkit/fake_server.h"

namespace testkit {

class FakeBudgetServer {
public:
    using Json = nlohmann::ordered_json;
    using Account = FakeAccountServer::Account;

    FakeBudgetServer();
    // On a fixed port (0: a free one), for a program that serves it.
    explicit FakeBudgetServer(int port);
    ~FakeBudgetServer();
    FakeBudgetServer(const FakeBudgetServer&) = delete;
    FakeBudgetServer& operator=(const FakeBudgetServer&) = delete;

    FakeAccountServer& auth() { return _auth; }
    FakeServer& http() { return _auth.http(); }
    std::string origin() const { return _auth.origin(); }
    std::string apiBase() const { return _auth.apiBase(); }

    void addAccount(Account account);
    // A login answer for the account (tokens that work on every route here).
    Json grantFor(const std::string& accountUlid);

    // Scripts: `method` ("GET", … or "*") and a regular expression over the path after
    // "/api/v1" (decoded, e.g. "/transactions/.*/image"). A scripted answer replaces the
    // default one; the request is still recorded and authorised first unless `public`.
    void script(std::string method, std::string pathPattern, Reply reply);
    void scriptOnce(std::string method, std::string pathPattern, Reply reply);
    // Once: the request is applied as by default, then answered with `reply` instead (an
    // answer lost after the server acted on it).
    void scriptOnceAfterApplying(std::string method, std::string pathPattern, Reply reply);
    // Once: the default answer, given only after `wait`.
    void delayOnce(std::string method, std::string pathPattern, std::chrono::milliseconds wait);
    void clearScripts();

    // A server without any "/shared" endpoint (every one answers 404).
    void setSharedEndpoints(bool available);
    // Whether answers to single objects wrap them in "data" (default true).
    void setWrapSingles(bool wrap);
    // The "Date" header of ledger answers: none removes it; default the current time.
    void setDateHeader(std::optional<std::string> value, bool useNow = false);

    // Server state, by account.
    // The rows of "accounts", "categories" or "transactions" the account owns, deleted
    // ones included, in ascending updated_at.
    std::vector<Json> ledgerRows(const std::string& accountUlid, const std::string& collection) const;
    // Stores rows as if a device had sent them; each gets a fresh updated_at unless it
    // carries one.
    void putLedgerRows(const std::string& accountUlid, const std::string& collection, const std::vector<Json>& rows);
    std::optional<std::string> image(const std::string& accountUlid, const std::string& transactionUlid) const;
    std::optional<Json> split(const std::string& accountUlid, const std::string& splitUlid) const;
    // A group as "/shared/changes" shows it to its owner, none when unknown.
    std::optional<Json> group(const std::string& groupUlid) const;
    std::vector<Json> expenses(const std::string& groupUlid) const;
    std::vector<Json> settlements(const std::string& groupUlid) const;
    std::optional<Json> aiSettings(const std::string& accountUlid) const;

    // Everything the server holds (people, ledgers with receipt images, splits, groups,
    // invites and its id and clock counters) as JSON, and back; not the scripts, switches
    // or the account server's sessions. Passwords and e-mail addresses are not written: a
    // loaded person who is not added again keeps their data but cannot sign in.
    Json saveState() const;
    void loadState(const Json& state);

    // Every request that reached the server.
    std::vector<RecordedRequest> requests() const { return _auth.http().requests(); }
    // Requests whose decoded path under "/api/v1" matches `pathPattern`.
    std::vector<RecordedRequest> requests(const std::string& method, const std::string& pathPattern) const;
    void clearRequests() { _auth.http().clearRequests(); }

    // The wire forms of instants: ISO-8601 UTC with microseconds, and IMF-fixdate.
    static std::string isoTime(std::chrono::system_clock::time_point when);
    static std::string httpDate(std::chrono::system_clock::time_point when);

    // Serves the receipt scan on an origin that is only `auth` (a workspace's budget account
    // server), answering a signed-in caller as this server does: a receipt read.
    static void serveReceiptScan(FakeAccountServer& auth);

private:
    struct ScriptEntry {
        std::string method;
        std::regex path;
        Reply reply;
        bool once = false;
        bool applied = false;
        // Applied, and the default answer goes out after this wait instead of `reply`.
        std::optional<std::chrono::milliseconds> delay;
    };
    struct Member {
        std::string ulid;
        std::string user;
        std::string role = "member";
        std::string status = "active";
    };
    struct Group {
        Json row;  // ulid, kind, name, icon, currency, monthly_budget, funder, updated_at, deleted_at
        std::vector<Member> members;
        std::vector<Json> categories;
        std::vector<Json> expenses;
        std::vector<Json> settlements;
    };
    struct Invite {
        std::string ulid;
        std::string group;
        std::string invitee;  // user ulid
        std::string invitedBy;
        bool open = true;
    };
    struct User {
        Account account;
        std::map<std::string, std::vector<Json>> ledger;  // collection → rows
        std::map<std::string, std::string> images;        // transaction → bytes
        std::map<std::string, Json> splits;
        Json ai = Json::object();
        // Groups this user left or lost, with the time it happened.
        std::vector<std::pair<std::string, std::string>> removedGroups;
    };
    struct Call {
        const RecordedRequest& request;
        std::string user;                   // caller's account ulid
        std::vector<std::string> segments;  // decoded, after "/api/v1"
        std::string path;                   // "/" + segments joined
    };

    Reply _serve(const RecordedRequest& request);
    Reply _route(Call& call);
    Reply _answer(int status, Json body) const;  // single object, wrapped or not
    Reply _list(std::vector<Json> rows) const;

    // Caller holds the mutex.
    std::string _tick();
    User* _user(const std::string& ulid);
    const User* _user(const std::string& ulid) const;
    std::optional<std::string> _userByHandle(const std::string& handle) const;
    Group* _groupOf(const std::string& ulid);
    const Member* _memberOf(const Group& group, const std::string& user) const;
    Json _groupJson(const Group& group, const std::string& viewer) const;
    Json _memberJson(const Member& member, const std::string& viewer) const;
    std::string _newId();
    std::vector<std::string> _groupsOf(const std::string& user, bool withRemoved = false) const;
    Json _expenseFromBody(const Group& group, const Json& body, const std::string& ulid, const std::string& author,
                          const Json* previous);
    Json _withLedgerCopy(Json expense, const std::string& user, const std::optional<std::string>& account);
    std::string _memberUlid(const Group& group, const std::string& user) const;

    Reply _register(const RecordedRequest& request);
    Reply _ledger(Call& call);
    Reply _splits(Call& call);
    Reply _shared(Call& call);
    Reply _ai(Call& call);

    mutable FakeAccountServer _auth;
    mutable std::mutex _mutex;
    std::vector<ScriptEntry> _scripts;
    std::map<std::string, User> _users;
    std::map<std::string, Group> _groups;
    std::vector<Invite> _invites;
    bool _sharedOn = true;
    bool _wrap = true;
    std::optional<std::string> _date;
    bool _dateNow = true;
    std::chrono::system_clock::time_point _last{};
    std::uint64_t _ids = 0;
};

}  // namespace testkit
