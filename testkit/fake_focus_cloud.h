#pragma once
// The focus cloud for tests: table sync of "blocklists", "blocklist_items" and "schedules",
// billing status and devices, under "/api/v1" of a FakeServer that may serve the focus
// sign-in as well (the workspace reaches both at one origin).
//
// Paging of GET "/sync/TABLE": rows come in order of "updated_at" (then "ulid");
// "updated_since" is inclusive, so the rows at the cursor's own time come again; they do
// not count toward the page size. A page holds at least `pageSize` newer rows when there
// are that many, and never ends inside a run of rows with one time, so it may be longer.
// Pushes stamp every row with the server's own, always increasing "updated_at".
// Thread-safe: handlers run on the server's threads.

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testkit/fake_server.h"

namespace testkit {

class FakeFocusCloud {
public:
    explicit FakeFocusCloud(FakeServer& http);

    FakeFocusCloud(const FakeFocusCloud&) = delete;
    FakeFocusCloud& operator=(const FakeFocusCloud&) = delete;

    // Newer rows per page; 500 unless set.
    void setPageSize(std::size_t size);
    // A request whose bearer token this refuses gets 401 {"message": "Sign in again."}.
    // By default any non-empty bearer token is taken.
    void setTokenCheck(std::function<bool(const std::string& token)> check);

    // Stores a row as a push would, but keeps a "updated_at" the row brings.
    void putRow(const std::string& table, nlohmann::json row);
    // The table's rows in pull order.
    std::vector<nlohmann::json> rows(const std::string& table) const;
    std::optional<nlohmann::json> row(const std::string& table, const std::string& ulid) const;

    // The body of GET "/billing/status"; {"plan": "free", "pro": false} unless set.
    void setPlan(nlohmann::json plan);
    // The list sent under "devices"; a signed-out device gets "revoked_at".
    void setDevices(nlohmann::json devices);
    nlohmann::json devices() const;

    // Pushes stamp rows with the current UTC time (each stamp still later than the last)
    // instead of the fixed times tests rely on.
    void useRealTime(bool real);

    // The tables, plan and devices, to keep across restarts.
    nlohmann::json saveState() const;
    void loadState(const nlohmann::json& state);

    // Requests to the cloud's paths only, in order.
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const std::string& method, const std::string& path) const;
    // The rows of each POST "/sync/TABLE", one list per request.
    std::vector<nlohmann::json> pushes(const std::string& table) const;

private:
    Reply handle(const RecordedRequest& request);
    Reply pull(const std::string& table, const RecordedRequest& request);
    Reply push(const std::string& table, const RecordedRequest& request);
    void storeLocked(const std::string& table, nlohmann::json row);
    std::string stampLocked();

    FakeServer& _http;
    mutable std::mutex _mutex;
    std::size_t _pageSize = 500;
    std::function<bool(const std::string&)> _tokenCheck;
    std::map<std::string, std::vector<nlohmann::json>> _tables;
    std::map<std::string, std::map<std::string, std::size_t>> _positions;  // table → ulid → index
    nlohmann::json _plan = {{"plan", "free"}, {"pro", false}};
    nlohmann::json _devices = nlohmann::json::array();
    long long _clock = 0;
    bool _realTime = false;
};

}  // namespace testkit
