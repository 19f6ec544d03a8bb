// The notes sync's pulled collections: an answer's envelope, its rows read one by one, then
// every row read as a note, a list, a task, an activity and a friend request. A body the
// client's reader refuses, one not labelled JSON, one that is not an object and one without
// a "data" list are a SyncFormatError; a row is read whatever it holds, and what it reads
// as fits the tables except for a title past their length.
#include <QtCore/QtGlobal>

#include "fuzz_support.h"
#include "notes/data/sync/pulled.h"
#include "notes/data/sync/sync_service.h"

namespace {

using platform::http::Json;
using platform::http::Response;

const std::string kMe = "01HZY5R4D8K2V6N3Q7T9W1X0BC";

std::optional<notes::pulled::Envelope> read(const Response& answer) {
    try {
        return notes::pulled::readEnvelope(answer, "/notes");
    } catch (const notes::SyncFormatError&) {
        return std::nullopt;
    }
}

// Only a title longer than the tables hold may be refused; the sync skips that row.
template <class P>
void fitsTables(const P& pulled) {
    if (pulled.deleted) return;
    for (const auto& failure : pulled.row.table().checkIntegrity(pulled.row, true))
        fuzz::require(failure.column == "title" && failure.reason == platform::sql::IntegrityFailure::Reason::TooLong);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});  // skipped-row warnings
        return true;
    }();
    (void)quiet;
    fuzz::alsoLargeInputs(LLVMFuzzerTestOneInput, R"({"data":[)", R"(],"server_time":"2025-01-01T00:00:00Z"})");
    const Response answer = fuzz::answer(fuzz::text(data, size));
    // Rows are read one by one from the body; what they make is the document the client's
    // reader reads whole, and a body it refuses is unreadable.
    const auto envelope = read(answer);
    if (!answer.json) fuzz::require(!envelope);
    if (envelope) {
        const Json* rows = platform::json::member(*answer.json, "data");
        fuzz::require(rows && *rows == envelope->data);
    }
    // An answer not labelled JSON is not read as JSON.
    Response bare;
    bare.status = 200;
    bare.body = answer.body;
    fuzz::require(!read(bare));
    if (!envelope) return 0;
    for (const auto& ulid : envelope->deleted) fuzz::require(notes::SyncService::isCanonicalUlid(ulid));

    using namespace notes::pulled;
    for (const auto& row : envelope->data) {
        const auto ulid = usableUlid(row, "row");
        if (!ulid) continue;
        fuzz::require(notes::SyncService::isCanonicalUlid(*ulid));
        fitsTables(pulledNote(row, *ulid, kMe));
        fitsTables(pulledList(row, *ulid, std::string()));
        auto task = pulledTask(row, *ulid, kMe);
        if (task.listUlid) fuzz::require(notes::SyncService::isCanonicalUlid(*task.listUlid));
        // The sync gives a task its list (the pulled one, else the local one) before storing it.
        if (!task.deleted) task.row.set(&notes::TaskRow::taskListUlid, task.listUlid.value_or(kMe));
        fitsTables(task);
        fitsTables(pulledActivity(row, *ulid));
        if (const auto request = friendOf(row)) fuzz::require(request->table().checkIntegrity(*request, true).empty());
    }
    return 0;
}
