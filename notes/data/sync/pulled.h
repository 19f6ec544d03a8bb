#pragma once
// Reading the notes server's answers to the pulled collections: the envelope of each
// answer and every row in it turned into the row to store. No database work here; the
// sync decides what to write.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "notes/data/tables.h"
#include "platform/http/response.h"

namespace notes::pulled {

using Json = platform::http::Json;

struct Envelope {
    Json data = Json::array();  // empty when the rows went out one by one
    std::vector<std::string> deleted;  // canonical ulids; other entries are dropped
    std::optional<std::string> serverTime;
};

// The "data", "deleted" and "server_time" of an answer to `path`, read from its body by the
// bounded reader; each row of "data" goes to `row` as soon as it is read, and none is kept,
// so a large answer never stands whole in memory. Throws SyncFormatError when the body is
// not labelled JSON or is no object with a "data" list, possibly after some rows went out.
// With `tooLong`, a row holding a text longer than the reader takes goes there instead, that
// text read as null; without it, such a row makes the whole answer unreadable.
Envelope readEnvelope(const platform::http::Response& response, const std::string& path,
                      const std::function<void(Json&&)>& row, const std::function<void(Json&&)>& tooLong = {});
// The same, the rows kept in `data`.
Envelope readEnvelope(const platform::http::Response& response, const std::string& path);

template <class C>
struct Pulled {
    std::string ulid;
    bool deleted = false;
    C row;  // without its version, which the local row decides
};

struct PulledTask {
    std::string ulid;
    bool deleted = false;
    std::optional<std::string> listUlid;
    TasksCompanion row;
};

// The row's canonical "ulid"; none (and a warning) when it is missing or not a ULID.
std::optional<std::string> usableUlid(const Json& row, const char* kind);

// Whether the tables accept `row` as an insert; a warning names the column when not.
bool storable(const platform::sql::Companion& row, const char* kind);

// One row of each collection; `me` is the signed-in user's ulid, or empty.
Pulled<NotesCompanion> pulledNote(const Json& row, const std::string& ulid, const std::string& me);
Pulled<TaskListsCompanion> pulledList(const Json& row, const std::string& ulid, const std::string& me);
PulledTask pulledTask(const Json& row, const std::string& ulid, const std::string& me);
Pulled<ActivitiesCompanion> pulledActivity(const Json& row, const std::string& ulid);
// A friend request (its id is the table's key: the sync keeps the first of repeated ones);
// none without a whole-number "id" and a "user" object.
std::optional<FriendsCompanion> friendOf(const Json& entry);

}  // namespace notes::pulled
