#pragma once
// The shared-group sync: pushes the dirty shared categories, expenses and settle-ups,
// then pulls "/shared/changes" since the cursor less 300 s: groups with members and
// categories, expenses, settle-ups, removed groups and invites.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "budget/data/local/shared_store.h"
#include "budget/data/remote/api_client.h"
#include "budget/data/sync/sync_service.h"
#include "budget/data/sync/sync_signal.h"
#include "budget/domain/split_allocation.h"
#include "platform/http/response.h"

namespace budget {

struct SharedSyncReport {
    std::vector<std::string> rejected;
    // Ledger copies the push asked for; above 0 the ledger is synced again to fetch them.
    int links = 0;
};

// The stored split_input of a shared expense: member ulid → number, in stored order;
// empty for no text, text that is not a JSON object, or values that do not parse.
PersonNumbers decodeSplitInput(const std::optional<std::string>& text);
// The same column of an expense split by items; none when it does not read as one.
std::optional<ItemsSplit> decodeItemsInput(const std::optional<std::string>& text);

// The changes object of an answer to "GET /shared/changes": the body, or its "data" object
// when the body has no "groups". An answer without a "groups" list there (an empty body
// included) is a wire::FormatError.
platform::http::Json readSharedChanges(const platform::http::Response& answer);

struct SharedApplyOutcome {
    int count = 0;
    // Objects the tables cannot hold (malformed, out of range): each logged and left out.
    int skipped = 0;
    // A failure of the database itself, which stopped the pull; objects before it stay.
    std::optional<std::string> error;
    // One line per group removed with expenses or settle-ups not yet sent.
    std::vector<std::string> lost;
};

// The line told when a group the server removed took unsent expenses and settle-ups with it.
std::string goneGroupMessage(const std::string& groupName, std::int64_t unsent);

// A whole pull in the caller's transaction; an object that cannot be stored is skipped
// whole and the others are applied. `full` (a pull without a cursor) also drops the groups not listed,
// except a group with unsent rows: their push learns whether it is gone.
SharedApplyOutcome applySharedChanges(SQLite::Database& c, const platform::http::Json& changes, bool full);

class SharedSyncService {
public:
    using Json = platform::http::Json;

    SharedSyncService(AppDatabase& db, std::shared_ptr<ApiClient> api, CursorReader readCursor,
                      CursorWriter writeCursor);
    ~SharedSyncService();
    SharedSyncService(const SharedSyncService&) = delete;
    SharedSyncService& operator=(const SharedSyncService&) = delete;

    // Throws ApiException for failed calls, wire::FormatError for a malformed server
    // object, SyncCancelled after cancel().
    QCoro::Task<SharedSyncReport> sync();
    // The number of applied changes, or none when the server has no shared endpoints.
    QCoro::Task<std::optional<int>> pull();
    // Server objects applied as the pull does; `force` applies over unsent local edits
    // (the echo of a push).
    QCoro::Task<bool> applyGroup(Json json);
    QCoro::Task<bool> applyCategory(Json json, std::string groupUlid, bool force = false);
    QCoro::Task<bool> applyExpense(Json json, bool force = false);
    QCoro::Task<bool> applySettlement(Json json, bool force = false);
    QCoro::Task<> applyInvites(Json list);

    // Aborts the requests in flight; the running sync writes no row and no cursor after it.
    void cancel();
    // Cancelled by cancel() and when the service goes: what outlives a wait checks it.
    std::shared_ptr<SyncSignal> signal() const { return _signal; }

    struct Run;

private:
    std::shared_ptr<Run> _run();

    AppDatabase* _db;
    std::shared_ptr<ApiClient> _api;
    CursorReader _readCursor;
    CursorWriter _writeCursor;
    std::shared_ptr<SyncSignal> _signal;
    std::shared_ptr<std::vector<std::string>> _lost;
};

}  // namespace budget
