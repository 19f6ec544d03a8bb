#pragma once
// A radar server for tests over an in-memory feed: sign-in with rotating tokens, the
// feed lists with filter, cursor and counts, item detail and actions, mark-all-seen with
// undo, digest, sources, settings and device registration. Identifiers in paths are
// read segment by segment from the raw path, so an encoded "/" stays inside its segment.
//
// Built on FakeServer: http() adds scripted routes (the route added last wins) and
// reads the recorded requests.

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testkit/fake_server.h"

namespace testkit {

struct RadarSession {
    std::string accessToken;
    std::string refreshToken;
};

class FakeRadarServer {
public:
    // Port 0 takes a free port (see FakeServer).
    explicit FakeRadarServer(int port = 0);
    ~FakeRadarServer();

    // The API base: the server's address followed by "/api/v1".
    std::string baseUrl() const;
    FakeServer& http() { return _http; }

    // The one account. Its user object is sent with sign-in and refresh answers.
    void setAccount(std::string login, std::string password, nlohmann::json user);
    // Without access every call but sign-out answers 403 "no_access" (sign-in and
    // refresh included).
    void setAccess(bool hasAccess);

    // A session as a sign-in would give it, for tests that start signed in.
    RadarSession issueSession();
    // Every access token issued so far stops working; refresh tokens still work.
    void expireAccessTokens();
    // Bearer tokens are checked by `check` instead of against the tokens this server
    // issued: for a FakeAccountServer that serves the sign-in on this server's origin.
    void setTokenCheck(std::function<bool(const std::string& token)> check);

    // The feed, settings, sources and devices, to keep across restarts.
    nlohmann::json saveState() const;
    void loadState(const nlohmann::json& state);
    int refreshCount() const;

    // Fills in what the test leaves out (status "open", level "fyi", unread true, a
    // title) and appends the item to the feed.
    void addItem(nlohmann::json item);
    std::optional<nlohmann::json> item(const std::string& ulid) const;
    // Items per page of "/feed"; 50 unless set.
    void setPageSize(std::size_t size);

    // Every item action answers this status (with a "message") until cleared.
    void refuseActions(std::optional<int> status, std::string message = "Refused by the test.");
    // Item actions answer {"ok": true} instead of the item.
    void answerActionsWithoutItem(bool without);

    void setSources(nlohmann::json sources);
    nlohmann::json settings() const;
    std::set<std::string> devices() const;

private:
    Reply handle(const RecordedRequest& request);
    Reply handleAuth(const RecordedRequest& request, const std::string& what);
    Reply handleFeed(const RecordedRequest& request);
    Reply handleItem(const RecordedRequest& request, const std::vector<std::string>& segments);
    Reply handleMarkAll(const RecordedRequest& request, const std::vector<std::string>& segments);
    Reply handleDigest(const RecordedRequest& request);
    Reply handleSettings(const RecordedRequest& request);
    Reply handleDevices(const RecordedRequest& request, const std::vector<std::string>& segments);

    RadarSession issueLocked();
    nlohmann::json* findLocked(const std::string& ulid);
    static std::string listOf(const nlohmann::json& item);

    FakeServer _http;
    mutable std::mutex _mutex;
    std::string _login = "someone";
    std::string _password = "secret";
    nlohmann::json _user = {{"ulid", "01HUSER0000000000000000000"}, {"name", "Sam Doe"}, {"username", "sam"}};
    bool _hasAccess = true;
    int _issued = 0;
    int _refreshes = 0;
    std::set<std::string> _validAccess;
    std::set<std::string> _validRefresh;
    std::function<bool(const std::string&)> _tokenCheck;

    std::vector<nlohmann::json> _items;
    std::size_t _pageSize = 50;
    std::optional<int> _refuseStatus;
    std::string _refuseMessage;
    bool _withoutItem = false;
    int _batches = 0;
    // Per batch, each marked item with the status it had: seen items leave Needs action.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> _markAllBatches;
    nlohmann::json _sources = nlohmann::json::array();
    nlohmann::json _settings = {{"quiet_start", nullptr}, {"quiet_end", nullptr}, {"timezone", "UTC"},
                                {"daily_cap", 10}};
    std::set<std::string> _devices;
};

}  // namespace testkit
