// The shared-group sync's pulled changes: an answer read as a changes object, then applied
// to an empty ledger twice in one transaction (as a pull since a cursor, then as a full
// pull), rolled back afterwards. A body the client's reader refuses and a bad answer are a
// wire::FormatError; a bad object is skipped and the pull goes on; nothing else may escape.
#include <memory>

#include <QtCore/QtGlobal>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include "budget/data/local/app_database.h"
#include "budget/data/sync/shared_sync_service.h"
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

std::optional<Json> read(const Response& answer) {
    try {
        return budget::readSharedChanges(answer);
    } catch (const budget::wire::FormatError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::alsoLargeInputs(LLVMFuzzerTestOneInput, R"({"groups":[{"ulid":"01HZY5R4D8K2V6N3Q7T9W1X0BD","transactions":[)",
                          "]}]}");
    const Response answer = fuzz::answer(fuzz::text(data, size));
    const auto changes = read(answer);
    // Only the client's reader reads a body: without its document the answer is unreadable.
    if (!answer.json) fuzz::require(!changes);
    Response bare;
    bare.status = 200;
    bare.body = answer.body;
    fuzz::require(!read(bare));
    if (!changes) return 0;
    fuzz::require(changes->is_object());

    auto& c = ledger();
    SQLite::Transaction transaction(c);
    for (const bool full : {false, true}) {
        const auto outcome = budget::applySharedChanges(c, *changes, full);
        fuzz::require(outcome.count >= 0 && outcome.skipped >= 0 && !outcome.error);
        // An amount past the range is that object's error, never stored changed.
        fuzz::require(c.execAndGet("SELECT (SELECT COUNT(*) FROM shared_expenses WHERE amount_minor NOT BETWEEN "
                                   "-99999999999 AND 99999999999) + (SELECT COUNT(*) FROM shared_settlements WHERE "
                                   "amount_minor NOT BETWEEN -99999999999 AND 99999999999) + (SELECT COUNT(*) FROM "
                                   "shared_expense_shares WHERE amount_minor NOT BETWEEN -99999999999 AND 99999999999) + "
                                   "(SELECT COUNT(*) FROM shared_groups WHERE monthly_budget_minor NOT BETWEEN "
                                   "-99999999999 AND 99999999999)")
                          .getInt64() == 0);
    }
    return 0;
}
