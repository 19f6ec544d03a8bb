// The ledger sync's pulled pages: an answer read as a page, then applied to an empty ledger
// as folios, categories and transactions (rolled back after each). A bad answer is a
// wire::FormatError; a bad row is skipped and the page goes on; nothing else may escape.
#include <memory>

#include <QtCore/QtGlobal>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include "budget/data/local/app_database.h"
#include "budget/data/sync/sync_service.h"
#include "budget/data/sync/wire.h"
#include "fuzz_support.h"

namespace {

using platform::http::Json;
using platform::http::Response;

SQLite::Database& ledger() {
    static const auto db = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});  // skipped-row warnings
        auto c = std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        budget::AppDatabase::openSchema(*c);
        return c;
    }();
    return *db;
}

// The page, or none when the answer is refused as malformed.
std::optional<budget::PulledPage> read(Response answer) {
    try {
        return budget::readPulledPage(std::move(answer), "/transactions");
    } catch (const budget::wire::FormatError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto [date, body] = fuzz::dateAndBody(fuzz::text(data, size));
    Response asText;
    asText.status = 200;
    if (date) asText.headers.set("Date", *date);
    asText.body = body;
    Response asJson = asText;
    auto parsed = Json::parse(body, nullptr, false);
    if (!parsed.is_discarded()) asJson.json = std::move(parsed);

    const auto page = read(std::move(asText));
    // The client hands a JSON answer over already parsed: it reads the same.
    const auto again = read(std::move(asJson));
    fuzz::require(page.has_value() == again.has_value());
    if (!page) return 0;
    fuzz::require(page->rows.is_array() && page->rows == again->rows && page->serverDate == again->serverDate);
    (void)budget::newestUpdate(page->rows);

    auto& c = ledger();
    for (const auto kind : {budget::PulledKind::folio, budget::PulledKind::category, budget::PulledKind::transaction}) {
        SQLite::Transaction transaction(c);
        const auto outcome = budget::applyPulledPage(c, page->rows, kind);
        fuzz::require(outcome.applied >= 0 && outcome.skipped >= 0 && !outcome.error &&
                      static_cast<std::size_t>(outcome.applied + outcome.skipped) <= page->rows.size());
        // An amount past the range is that row's error, never stored changed.
        fuzz::require(c.execAndGet("SELECT (SELECT COUNT(*) FROM accounts WHERE starting_balance_minor NOT BETWEEN "
                                   "-99999999999 AND 99999999999) + (SELECT COUNT(*) FROM transactions WHERE amount_minor "
                                   "NOT BETWEEN -99999999999 AND 99999999999) + (SELECT COUNT(*) FROM transaction_items "
                                   "WHERE amount_minor NOT BETWEEN -99999999999 AND 99999999999)")
                          .getInt64() == 0);
    }
    return 0;
}
