// The notes sync's pulled collections: an answer's envelope, then every row read as a
// note, a list, a task, an activity and a friend request. A body that is not an object is
// a SyncFormatError; a row is read whatever it holds.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});  // skipped-row warnings
        return true;
    }();
    (void)quiet;
    Response answer;
    answer.status = 200;
    answer.body = fuzz::text(data, size);
    const auto envelope = read(answer);
    auto parsed = Json::parse(answer.body, nullptr, false);
    if (!parsed.is_discarded()) {
        answer.json = std::move(parsed);
        const auto again = read(answer);
        fuzz::require(envelope.has_value() == again.has_value());
        if (envelope) fuzz::require(envelope->data == again->data && envelope->deleted == again->deleted);
    }
    if (!envelope) return 0;
    for (const auto& ulid : envelope->deleted) fuzz::require(notes::SyncService::isCanonicalUlid(ulid));

    using namespace notes::pulled;
    for (const auto& row : envelope->data) {
        (void)friendOf(row);
        const auto ulid = usableUlid(row, "row");
        if (!ulid) continue;
        fuzz::require(notes::SyncService::isCanonicalUlid(*ulid));
        (void)pulledNote(row, *ulid, kMe);
        (void)pulledList(row, *ulid, std::string());
        const auto task = pulledTask(row, *ulid, kMe);
        if (task.listUlid) fuzz::require(notes::SyncService::isCanonicalUlid(*task.listUlid));
        (void)pulledActivity(row, *ulid);
    }
    return 0;
}
