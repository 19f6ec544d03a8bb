// The ledger sync's pulled pages: an answer read as a page, then applied to an empty ledger
// as folios, categories and transactions (rolled back after each). A body the client's
// reader refuses or a bad answer is a wire::FormatError; a bad row, or one holding a text too
// long, is skipped and the page goes on; nothing else may escape.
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
    fuzz::alsoLargeInputs(LLVMFuzzerTestOneInput, R"({"data":[)", "]}");
    auto [date, body] = fuzz::dateAndBody(fuzz::text(data, size));
    Response answer = fuzz::answer(body);
    if (date) answer.headers.set("Date", *date);
    Response bare;
    bare.status = 200;
    bare.body = answer.body;
    const bool readable = answer.json.has_value();

    // As the sync asks for it: the body kept as text, read by the bounded reader alone.
    answer.json.reset();
    const auto page = read(std::move(answer));
    // What the reader takes whole reads alike; what it refuses whole is refused, save a page
    // whose only fault is rows holding a text too long, which go apart.
    if (page) fuzz::require(page->tooLong.empty() == readable);
    fuzz::require(!read(std::move(bare)));
    if (!page) return 0;
    fuzz::require(page->rows.is_array());
    (void)budget::newestUpdate(page->rows);

    auto& c = ledger();
    for (const auto kind : {budget::PulledKind::folio, budget::PulledKind::category, budget::PulledKind::transaction}) {
        SQLite::Transaction transaction(c);
        const auto outcome = budget::applyPulledPage(c, page->rows, kind, page->tooLong);
        fuzz::require(outcome.applied >= 0 && outcome.skipped >= 0 && !outcome.error &&
                      static_cast<std::size_t>(outcome.applied + outcome.skipped) <=
                          page->rows.size() + page->tooLong.size());
        // An amount past the range is that row's error, never stored changed.
        fuzz::require(c.execAndGet("SELECT (SELECT COUNT(*) FROM accounts WHERE starting_balance_minor NOT BETWEEN "
                                   "-99999999999 AND 99999999999) + (SELECT COUNT(*) FROM transactions WHERE amount_minor "
                                   "NOT BETWEEN -99999999999 AND 99999999999) + (SELECT COUNT(*) FROM transaction_items "
                                   "WHERE amount_minor NOT BETWEEN -99999999999 AND 99999999999)")
                          .getInt64() == 0);
    }
    return 0;
}
