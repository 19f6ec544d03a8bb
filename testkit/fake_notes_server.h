#pragma once
// The notes server in memory, on the notes account server's origin so that tokens the
// account server issues (also the workspace's) work on it. It serves register and
// "/auth/me", every collection the sync pushes and pulls with their queries, envelope and
// "server_time", friends, sharing with per-person ticks, the trash with restore, and
// multipart attachments. Any route can be scripted (status with "message"/"errors", drop,
// hang, a malformed body, a delay); requests are recorded by the underlying FakeServer.
// Identifiers are read segment by segment from the raw path. Free of any test framework,
// so a program can serve it too. Thread-safe: handlers run on the server's threads.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testkit/fake_account_server.h"
#include "testkit/fake_server.h"

namespace testkit {

class FakeNotesServer {
public:
    using Json = nlohmann::json;
    using Account = FakeAccountServer::Account;

    // On its own "notes" account server.
    FakeNotesServer();
    // On an account server that the caller owns and keeps alive.
    explicit FakeNotesServer(FakeAccountServer& accounts);
    ~FakeNotesServer();
    FakeNotesServer(const FakeNotesServer&) = delete;
    FakeNotesServer& operator=(const FakeNotesServer&) = delete;

    FakeAccountServer& accounts() { return *_accounts; }
    FakeServer& http() { return _accounts->http(); }
    std::string origin() const { return _accounts->origin(); }
    std::string apiBase() const { return _accounts->apiBase(); }

    // Adds the account to the account server too. Discoverable unless set otherwise.
    void addAccount(Account account, bool discoverable = true);
    // A login answer for the account (its tokens work on every route).
    Json grantFor(const std::string& ulid);
    // The Authorization header value for the account.
    std::string bearerFor(const std::string& ulid);

    // ---- scripting ----
    // Routes are matched on the method ("*" for any) and a regular expression over the
    // raw path below "/api/v1" (e.g. "/notes", "/notes/[^/]+/attachments"). Answers used
    // once come first, in the order given; among lasting ones the one given last wins.
    void script(std::string method, std::string pathPattern, Reply reply);
    void scriptOnce(std::string method, std::string pathPattern, Reply reply);
    // Matching requests are applied as usual, then their connection is closed without an
    // answer: the client cannot tell whether they landed. Lasting, as Qt sends a request
    // again once on its own when the connection closes before any answer.
    void dropAfterApplying(std::string method, std::string pathPattern);
    void clearScripts();
    // A refusal as the notes server words it.
    static Reply refusal(int status, std::string message, Json errors = Json::object());
    // A 200 whose body is not JSON at all.
    static Reply malformed();

    // "server_time" of every collection answer; none leaves the key out. Default: the clock.
    void setServerTime(std::optional<std::string> text);
    // What register answers: false makes it create the account without tokens (201 with
    // a message only).
    void setRegisterGrantsTokens(bool grants);

    // ---- the store (server form of each row) ----
    // Puts a row as its owner wrote it; stamps "updated_at" now unless given.
    void putNote(const std::string& ownerUlid, Json note);
    void putTaskList(const std::string& ownerUlid, Json list);
    void putTask(const std::string& listUlid, Json task);
    void putActivity(const std::string& userUlid, Json activity);
    // Removes a row for good; it is then listed under "deleted" of its collection.
    void purge(const std::string& collection, const std::string& ulid);
    // Pulled rows as they are, also malformed ones (no "ulid", wrong kinds).
    void addRawRow(const std::string& collection, Json row);
    void clearRawRows();
    // The note's share with `userUlid` ("read" or "edit"), as its owner would set it.
    void shareNote(const std::string& ulid, const std::string& userUlid, const std::string& permission);
    // Friendship between two accounts, already accepted.
    void befriend(const std::string& a, const std::string& b);

    std::optional<Json> note(const std::string& ulid) const;
    std::optional<Json> taskList(const std::string& ulid) const;
    std::optional<Json> task(const std::string& ulid) const;
    std::optional<Json> activity(const std::string& ulid) const;
    std::vector<Json> attachments(const std::string& noteUlid) const;
    bool isDiscoverable(const std::string& ulid) const;
    std::size_t noteCount() const;

    // The current time as the server writes it ("2025-03-14T08:30:00.123Z").
    static std::string nowText();

    // Everything the server holds (people and whether they can be found, notes, lists,
    // tasks with their shares, activity, purged ids, attachments, friendships, counters)
    // as JSON, and back; not the scripts, switches, malformed rows or the account
    // server's sessions. Passwords and e-mail addresses are not written: a loaded person
    // who is not added again keeps their data but cannot sign in.
    Json saveState() const;
    void loadState(const Json& state);

private:
    struct Scripted {
        std::string method;
        std::regex path;
        Reply reply;
        bool once = false;
        bool applyFirst = false;
    };
    struct User {
        Account account;
        bool discoverable = true;
    };
    struct Row {
        Json data;                // server form without per-user keys
        std::string ownerUlid;    // notes and lists
        std::map<std::string, std::string> shares;  // user ulid -> permission
    };
    struct Friendship {
        std::int64_t id = 0;
        std::string from;
        std::string to;
        std::string status;  // "pending" or "accepted"
        std::string createdAt;
    };
    struct Purged {
        std::string ulid;
        std::string at;
    };

    void _install();
    Reply _handle(const RecordedRequest& request);
    Reply _route(const std::string& method, const std::vector<std::string>& path, const RecordedRequest& request,
                 const std::string& me);
    std::optional<std::string> _userOf(const RecordedRequest& request) const;
    const User* _user(const std::string& ulid) const;

    // Caller holds the mutex.
    std::optional<std::string> _permissionOf(const Row& row, const std::string& me) const;
    std::optional<std::string> _listPermission(const std::string& listUlid, const std::string& me) const;
    Json _noteFor(const Row& row, const std::string& me) const;
    Json _listFor(const Row& row, const std::string& me) const;
    Json _taskFor(const Row& row, const std::string& me) const;
    Json _sharesOf(const Row& row) const;
    Json _person(const std::string& ulid) const;
    Json _envelope(Json data, const std::vector<Purged>& purged, const std::optional<std::string>& since) const;
    // The same rows and envelope written straight to text, as their dump() would read, without
    // copying every stored row into a document first: collections of thousands of rows.
    std::string _noteText(const Row& row, const std::string& me) const;
    std::string _taskText(const Row& row) const;
    Reply _collectionReply(const std::string& rows, const std::vector<Purged>& purged,
                           const std::optional<std::string>& since) const;
    void _notify(const std::string& userUlid, const std::string& actorUlid, const std::string& subjectType,
                 const std::string& subjectUlid, const std::string& verb, Json payload);

    std::unique_ptr<FakeAccountServer> _owned;
    FakeAccountServer* _accounts;

    mutable std::mutex _mutex;
    std::vector<Scripted> _scripts;
    std::optional<std::string> _serverTime;
    bool _serverTimeSet = false;
    bool _registerGrants = true;
    std::vector<User> _users;
    std::map<std::string, Row> _notes;
    std::map<std::string, Row> _lists;
    std::map<std::string, Row> _tasks;
    std::map<std::string, std::vector<Json>> _activities;  // user ulid -> rows
    std::map<std::string, std::vector<Json>> _raw;         // collection -> malformed rows
    std::map<std::string, std::vector<Purged>> _purged;    // collection -> purged ulids
    std::map<std::string, std::vector<Json>> _attachments; // note ulid -> attachments
    std::vector<Friendship> _friendships;
    std::int64_t _nextFriendId = 1;
    std::uint64_t _counter = 0;
};

}  // namespace testkit
