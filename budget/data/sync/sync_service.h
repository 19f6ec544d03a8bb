#pragma once
// The ledger sync: pushes the dirty folios, categories and transactions (with receipt
// images) to the budget server, then pulls what changed since the cursor less 300 s and
// applies it, and reports the changes the server refused. A first sync of an empty
// ledger seeds the defaults and sends them in the same run.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "budget/data/defaults/finance_defaults_seeder.h"
#include "budget/data/local/app_database.h"
#include "budget/data/remote/api_client.h"
#include "budget/data/sync/sync_signal.h"
#include "platform/http/response.h"

namespace budget {

struct SyncReport {
    // One line per change the server refused or that was not sent.
    std::vector<std::string> rejected;
    DateTime finishedAt;
    // Pulled rows left out because the ledger cannot hold them (each one logged).
    int skippedRows = 0;
    // Rows the server holds that this device cannot show, counted until a later pull
    // brings them right.
    int unshown = 0;
};

// A text that is not an IMF-fixdate.
class FormatException : public std::runtime_error {
public:
    FormatException(const std::string& message, std::string source)
        : std::runtime_error(message), source(std::move(source)) {}
    std::string source;
};

class HttpDate {
public:
    // "Sun, 06 Nov 1994 08:49:37 GMT" → that UTC instant. Throws FormatException "Not an
    // IMF-fixdate" or "Bad month".
    static DateTime parse(const std::string& text);
};

// The stored pull cursor: read gives the text or none, write stores a new one.
using CursorReader = std::function<QCoro::Task<std::optional<std::string>>()>;
using CursorWriter = std::function<QCoro::Task<>(std::string)>;

class SyncService {
public:
    using ImageChanged = std::function<void(const std::string& transactionUlid)>;

    static constexpr int kTransactionPage = 5000;

    SyncService(ImageChanged onImageChanged, AppDatabase& db, std::shared_ptr<ApiClient> api, CursorReader readCursor,
                CursorWriter writeCursor);
    ~SyncService();
    SyncService(const SyncService&) = delete;
    SyncService& operator=(const SyncService&) = delete;

    // Push, pull and, on a first sync of an empty ledger, seed `currency` defaults and push
    // again. Throws ApiException for failed calls, wire::FormatError for a malformed server
    // row, SyncCancelled after cancel().
    QCoro::Task<SyncReport> sync(std::string currency);

    // Aborts the requests in flight; the running sync writes no row and no cursor after it.
    // A later sync() starts afresh.
    void cancel();

    // What one sync works with, copied at its start (internal).
    struct Run;

private:
    static QCoro::Task<int> _push(std::shared_ptr<Run> run, std::vector<std::string>* rejected);
    static QCoro::Task<int> _pull(std::shared_ptr<Run> run);

    ImageChanged _onImageChanged;
    AppDatabase* _db;
    std::shared_ptr<ApiClient> _api;
    CursorReader _readCursor;
    CursorWriter _writeCursor;
    FinanceDefaultsSeeder _seeder;
    std::shared_ptr<SyncSignal> _signal;
};

// One page of a pulled collection as the server answered it.
struct PulledPage {
    platform::http::Json rows = platform::http::Json::array();
    // Rows holding a text longer than the reader takes, that text read as null: each is
    // that row's error (skipped and counted), and still counts for the page's paging.
    std::vector<platform::http::Json> tooLong;
    // The answer's "Date" header as a cursor text; none when missing or unreadable.
    std::optional<std::string> serverDate;
};

// The rows of an answer to `GET <path>`, read from its body as text: its "data" list. An
// answer without that list would move the cursor past rows never seen, so it is a
// wire::FormatError.
PulledPage readPulledPage(platform::http::Response answer, const std::string& path);

// The newest readable "updated_at" of a page's rows.
std::optional<platform::sql::Micros> newestUpdate(const platform::http::Json& rows);

enum class PulledKind { folio, category, transaction };

struct PageOutcome {
    int applied = 0;
    // Rows the ledger cannot hold (malformed, out of range, an id that is not a ULID): each
    // is logged and left out whole; the rest of the page is applied.
    int skipped = 0;
    // A failure of the database itself, which stopped the page; rows before it stay.
    std::optional<std::string> error;
};

// A whole page in the caller's transaction. A row that cannot be stored leaves no half of
// itself behind and does not stop the page. `tooLong`: the page's rows that hold a text
// longer than the reader takes, skipped and counted (a deletion among them is applied).
// The ids of the rows skipped are kept in the file's sync state as unshown until a later
// page brings them right.
PageOutcome applyPulledPage(SQLite::Database& c, const platform::http::Json& rows, PulledKind kind,
                            const std::vector<platform::http::Json>& tooLong = {});
// The unshown rows of every pulled kind: forgotten before a full pull, counted after one.
void forgetUnshown(SQLite::Database& c);
int countUnshown(SQLite::Database& c);

// The cursor text of an instant: UTC ISO-8601 with milliseconds (six digits when the
// microseconds are not zero) and "Z".
std::string cursorText(const DateTime& instant);

}  // namespace budget
