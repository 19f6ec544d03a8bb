#include "notes/data/sync/sync_service.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

#include <QtCore/QDebug>
#include <SQLiteCpp/Statement.h>

#include "notes/core/text.h"
#include "notes/core/ulid.h"
#include "notes/data/app_database.h"
#include "notes/data/remote/api_client.h"
#include "notes/data/statements.h"
#include "notes/data/sync/pulled.h"
#include "notes/domain/assignee.h"
#include "notes/domain/note_body.h"
#include "notes/domain/participant.h"
#include "platform/http/json_answer.h"
#include "platform/http/segment.h"
#include "platform/json/json_items.h"
#include "platform/json/json_reader.h"
#include "platform/sql/statements.h"
#include "platform/sql/sync_state.h"

namespace notes {

// A note this app saves comes back whole from a server that escapes it up to three times
// as long: the pull reads its texts up to the reader's bound.
static_assert(3 * NoteBody::kMaxNoteBytes < platform::json::kMaxTextBytes);

namespace sql = platform::sql;
using platform::http::HttpError;
using platform::http::Json;
using platform::http::QueryParams;
using platform::http::Response;
using platform::http::segment;

struct SyncService::Parts {
    struct RefusedRow {
        std::int64_t version = 0;
        std::string error;
    };

    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<ApiClient> apiClient;
    ReadCursor readCursor;
    WriteCursor writeCursor;
    MyUlid myUlid;
    StillWanted stillWanted;
    Clock clock;
    // Rows whose change the server refused for lack of rights this pass, with the version
    // that was sent and the server's reason, per pulled kind (notes, lists, tasks).
    std::map<std::string, RefusedRow> refused[3];

    void check() const {
        if (stillWanted && !stillWanted()) throw SyncCancelled();
    }
};

namespace {

// ---- reading the server's values ----------------------------------------------------

const Json* field(const Json& object, const char* key) {
    const Json* value = platform::json::member(object, key);
    return value && !value->is_null() ? value : nullptr;
}

std::optional<std::string> textOf(const Json& object, const char* key) {
    const Json* value = field(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::string textOr(const Json& object, const char* key, std::string fallback) {
    auto text = textOf(object, key);
    return text ? std::move(*text) : std::move(fallback);
}

bool isTrue(const Json& object, const char* key) {
    const Json* value = field(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

// A number truncated to a whole one; 0 for anything else, and for a number past the
// integer range, which has no whole value to store.
std::int64_t integerOf(const Json& object, const char* key) {
    const Json* value = field(object, key);
    if (!value || !value->is_number()) return 0;
    if (value->is_number_float()) {
        const double number = value->get<double>();
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) return 0;
        return static_cast<std::int64_t>(number);
    }
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return 0;
    return value->get<std::int64_t>();
}

std::optional<DateTime> whenOrNull(const Json& object, const char* key) {
    const auto text = textOf(object, key);
    if (!text) return std::nullopt;
    const auto parsed = sql::parseIso8601(*text);
    if (!parsed) return std::nullopt;
    return parsed->toLocal();
}

DateTime when(const Json& object, const char* key) {
    auto value = whenOrNull(object, key);
    return value ? *value : DateTime::local(currentTime());
}

// A server's id in canonical form. Ids nearly always come canonical already, and the
// general form goes through Qt's case mapping: only other texts take that way.
std::string canonical(std::string text) {
    return SyncService::isCanonicalUlid(text) ? std::move(text) : canonicalUlid(text);
}

std::optional<std::string> ulidOf(const Json& object) {
    auto text = textOf(object, "ulid");
    if (!text) return std::nullopt;
    return canonical(std::move(*text));
}

const Json* objectAt(const Json& object, const char* key) {
    const Json* value = field(object, key);
    return value && value->is_object() ? value : nullptr;
}

std::string permissionOf(const Json& row, const std::string& me) {
    if (auto text = textOf(row, "permission")) return *text;
    const Json* owner = objectAt(row, "owner");
    if (owner && !me.empty() && ulidOf(*owner) == me) return "owner";
    return "read";
}

std::string iso8601Utc(const DateTime& value) { return sql::encodeDateTime(value.toUtc()); }

}  // namespace

namespace pulled {

// ---- the envelope of a pulled collection --------------------------------------------

Envelope readEnvelope(const Response& response, const std::string& path, const std::function<void(Json&&)>& row,
                      const std::function<void(Json&&)>& tooLong) {
    // The body is read here, a row at a time, and only by the client's bounded reader; one
    // it refuses is never read another way.
    Json rest = Json(Json::value_t::discarded);
    if (platform::http::labelledJson(response)) {
        rest = tooLong ? platform::json::readOrderedItems(response.body, "data", row, tooLong)
                       : platform::json::readOrderedItems(response.body, "data", row);
    }
    // Not even an object: reading it as empty would wipe rows the server still holds. A
    // missing or unreadable "data" is not an empty list: the cursor would pass rows never pulled.
    if (rest.is_discarded()) throw SyncFormatError("The server's answer to " + path + " could not be read.");
    Envelope out;
    if (const auto it = rest.find("deleted"); it != rest.end() && it->is_array()) {
        for (const auto& entry : *it) {
            std::string text = entry.is_string() ? entry.get<std::string>() : entry.dump();
            text = canonicalUlid(text);
            if (SyncService::isCanonicalUlid(text)) out.deleted.push_back(std::move(text));
        }
    }
    if (const auto it = rest.find("server_time"); it != rest.end() && it->is_string())
        out.serverTime = it->get<std::string>();
    return out;
}

Envelope readEnvelope(const Response& response, const std::string& path) {
    Json rows = Json::array();
    Envelope out = readEnvelope(response, path, [&rows](Json&& row) { rows.push_back(std::move(row)); });
    out.data = std::move(rows);
    return out;
}

// ---- pulled rows turned into writes ----------------------------------------------------

// A row whose "ulid" is missing or not a ULID cannot be stored or sent back; it is
// skipped so that one bad row does not stop every later pass.
std::optional<std::string> usableUlid(const Json& row, const char* kind) {
    const auto ulid = ulidOf(row);
    if (ulid && SyncService::isCanonicalUlid(*ulid)) return ulid;
    qWarning().noquote() << "notes sync: skipped a pulled" << kind << "without a usable ulid";
    return std::nullopt;
}

// A pulled row the tables would refuse is skipped so that it cannot stop the whole pass.
bool storable(const platform::sql::Companion& row, const char* kind) {
    const auto failures = row.table().checkIntegrity(row, true);
    if (failures.empty()) return true;
    qWarning().noquote() << "notes sync: skipped a pulled" << kind << "the tables cannot hold ("
                         << QString::fromStdString(failures.front().column) << ")";
    return false;
}

namespace {

// The longest list title the tables hold, in UTF-16 code units.
constexpr int kTitleUnits = 255;

// A blank title shows as the app's untitled text; stored as that, the row fits the tables.
std::string titleOf(const Json& row) {
    std::string title = textOr(row, "title", "");
    return title.empty() ? std::string("Untitled") : title;
}

void readOwner(const Json& row, auto& companion, auto ownerUlid, auto ownerName) {
    if (const Json* owner = objectAt(row, "owner")) {
        companion.set(ownerUlid, ulidOf(*owner));
        companion.set(ownerName, textOf(*owner, "name"));
    } else {
        companion.set(ownerUlid, std::optional<std::string>());
        companion.set(ownerName, std::optional<std::string>());
    }
}

std::string sharesOf(const Json& row) {
    const Json* shares = field(row, "shares");
    return Participant::encode(Participant::fromShares(shares ? nlohmann::json(*shares) : nlohmann::json()));
}

}  // namespace

Pulled<NotesCompanion> pulledNote(const Json& row, const std::string& ulid, const std::string& me) {
    Pulled<NotesCompanion> out{ulid, field(row, "deleted_at") != nullptr, {}};
    if (out.deleted) return out;
    NotesCompanion& c = out.row;
    c.set(&NoteRow::ulid, ulid);
    c.set(&NoteRow::title, textOf(row, "title"));
    const Json* body = field(row, "body");
    c.set(&NoteRow::body, body ? body->dump() : std::string("[]"));
    c.set(&NoteRow::color, textOr(row, "color", "default"));
    c.set(&NoteRow::pinned, isTrue(row, "pinned"));
    c.set(&NoteRow::archived, isTrue(row, "archived"));
    readOwner(row, c, &NoteRow::ownerUlid, &NoteRow::ownerName);
    c.set(&NoteRow::permission, permissionOf(row, me));
    c.set(&NoteRow::sharesJson, sharesOf(row));
    const Json* editor = objectAt(row, "last_edited_by");
    c.set(&NoteRow::lastEditedByName, editor ? textOf(*editor, "name") : std::nullopt);
    c.set(&NoteRow::lastEditedAt, whenOrNull(row, "last_edited_at"));
    c.set(&NoteRow::createdAt, when(row, "created_at"));
    c.set(&NoteRow::updatedAt, when(row, "updated_at"));
    c.set(&NoteRow::dirty, false);
    c.set(&NoteRow::deletedAt, std::optional<DateTime>());
    return out;
}

Pulled<TaskListsCompanion> pulledList(const Json& row, const std::string& ulid, const std::string& me) {
    Pulled<TaskListsCompanion> out{ulid, field(row, "deleted_at") != nullptr, {}};
    if (out.deleted) return out;
    TaskListsCompanion& c = out.row;
    c.set(&TaskListRow::ulid, ulid);
    // A title longer than the table holds is cut as a note's preview is: the list stays,
    // and with it the tasks pulled into it.
    c.set(&TaskListRow::title, clipText(titleOf(row), kTitleUnits));
    c.set(&TaskListRow::color, textOr(row, "color", "default"));
    c.set(&TaskListRow::completionMode, textOr(row, "completion_mode", "any"));
    c.set(&TaskListRow::archived, isTrue(row, "archived"));
    readOwner(row, c, &TaskListRow::ownerUlid, &TaskListRow::ownerName);
    c.set(&TaskListRow::permission, permissionOf(row, me));
    c.set(&TaskListRow::sharesJson, sharesOf(row));
    c.set(&TaskListRow::createdAt, when(row, "created_at"));
    c.set(&TaskListRow::updatedAt, when(row, "updated_at"));
    c.set(&TaskListRow::dirty, false);
    c.set(&TaskListRow::deletedAt, std::optional<DateTime>());
    return out;
}

namespace {

bool completedByMe(const Json& row, const std::string& me) {
    if (me.empty()) return false;
    if (const Json* list = field(row, "user_completions"); list && list->is_array()) {
        for (const auto& entry : *list) {
            if (!entry.is_object()) continue;
            const auto user = textOf(entry, "user_ulid");
            if (user && canonical(*user) == me) return true;
        }
    }
    if (field(row, "completed_at")) {
        const Json* by = objectAt(row, "completed_by");
        if (by && ulidOf(*by) == me) return true;
    }
    return false;
}

}  // namespace

PulledTask pulledTask(const Json& row, const std::string& ulid, const std::string& me) {
    PulledTask out{ulid, field(row, "deleted_at") != nullptr, std::nullopt, {}};
    if (out.deleted) return out;
    if (auto list = textOf(row, "task_list_ulid")) {
        // It goes into paths when the task is pushed again.
        std::string listUlid = canonical(*list);
        if (SyncService::isCanonicalUlid(listUlid)) out.listUlid = std::move(listUlid);
    }
    TasksCompanion& c = out.row;
    c.set(&TaskRow::ulid, ulid);
    c.set(&TaskRow::title, titleOf(row));
    c.set(&TaskRow::notes, textOf(row, "notes"));
    c.set(&TaskRow::dueAt, whenOrNull(row, "due_at"));
    c.set(&TaskRow::reminderAt, whenOrNull(row, "reminder_at"));
    c.set(&TaskRow::reminderLeadMinutes, integerOf(row, "reminder_lead_minutes"));
    c.set(&TaskRow::priority, integerOf(row, "priority"));
    c.set(&TaskRow::position, integerOf(row, "position"));
    c.set(&TaskRow::recurrenceRule, textOf(row, "recurrence_rule"));
    c.set(&TaskRow::completedAt, whenOrNull(row, "completed_at"));
    const Json* by = objectAt(row, "completed_by");
    c.set(&TaskRow::completedByUlid, by ? ulidOf(*by) : std::nullopt);
    c.set(&TaskRow::completedByName, by ? textOf(*by, "name") : std::nullopt);
    c.set(&TaskRow::completedByMe, completedByMe(row, me));
    const Json* assignees = field(row, "assignees");
    c.set(&TaskRow::assigneesJson, Assignee::encode(assignees ? nlohmann::json(*assignees) : nlohmann::json()));
    const Json* completions = field(row, "user_completions");
    c.set(&TaskRow::userCompletionsJson,
          completions && completions->is_array() ? completions->dump() : std::string("[]"));
    c.set(&TaskRow::pendingCompletion, std::optional<std::string>());
    const Json* creator = objectAt(row, "created_by");
    c.set(&TaskRow::createdByUlid, creator ? ulidOf(*creator) : std::nullopt);
    c.set(&TaskRow::createdByName, creator ? textOf(*creator, "name") : std::nullopt);
    c.set(&TaskRow::createdAt, when(row, "created_at"));
    c.set(&TaskRow::updatedAt, when(row, "updated_at"));
    c.set(&TaskRow::dirty, false);
    c.set(&TaskRow::deletedAt, std::optional<DateTime>());
    return out;
}

Pulled<ActivitiesCompanion> pulledActivity(const Json& row, const std::string& ulid) {
    Pulled<ActivitiesCompanion> out{ulid, false, {}};
    ActivitiesCompanion& c = out.row;
    c.set(&ActivityRow::ulid, ulid);
    c.set(&ActivityRow::subjectType, textOr(row, "subject_type", "note"));
    const auto subject = textOf(row, "subject_ulid");
    c.set(&ActivityRow::subjectUlid, subject ? std::optional(canonical(*subject)) : std::nullopt);
    const Json* actor = objectAt(row, "actor");
    c.set(&ActivityRow::actorUlid, actor ? ulidOf(*actor) : std::nullopt);
    c.set(&ActivityRow::actorName, actor ? textOf(*actor, "name") : std::nullopt);
    c.set(&ActivityRow::verb, textOr(row, "verb", ""));
    const Json* payload = objectAt(row, "payload");
    c.set(&ActivityRow::payloadJson, payload ? payload->dump() : std::string("{}"));
    c.set(&ActivityRow::acknowledgmentsCount, integerOf(row, "acknowledgments_count"));
    c.set(&ActivityRow::acknowledgedByMe, isTrue(row, "acknowledged_by_me"));
    c.set(&ActivityRow::ackPending, false);
    c.set(&ActivityRow::createdAt, when(row, "created_at"));
    return out;
}

std::optional<FriendsCompanion> friendOf(const Json& entry) {
    const Json* id = field(entry, "id");
    const Json* user = objectAt(entry, "user");
    // Request ids go into paths later: only whole numbers are taken.
    if (!id || !id->is_number_integer() || !user) return std::nullopt;
    FriendsCompanion c;
    c.set(&FriendRow::id, id->get<std::int64_t>());
    c.set(&FriendRow::status, textOr(entry, "status", "pending"));
    c.set(&FriendRow::direction, textOr(entry, "direction", "incoming"));
    const auto userUlid = textOf(*user, "ulid");
    c.set(&FriendRow::userUlid, userUlid ? canonicalUlid(*userUlid) : std::string());
    c.set(&FriendRow::userName, textOr(*user, "name", ""));
    c.set(&FriendRow::username, textOr(*user, "username", ""));
    c.set(&FriendRow::avatarUrl, textOf(*user, "avatar_url"));
    c.set(&FriendRow::createdAt, when(entry, "created_at"));
    return c;
}

}  // namespace pulled

using namespace pulled;

namespace {

// ---- database jobs (run on the worker, no captures) ------------------------------------

struct LocalFlags {
    bool dirty = false;
    std::int64_t version = 1;
    std::optional<std::string> listUlid;  // tasks only
};

std::optional<LocalFlags> localFlags(SQLite::Statement& query, const std::string& ulid, bool withList) {
    query.reset();
    query.bind(1, ulid);
    if (!query.executeStep()) return std::nullopt;
    LocalFlags out{query.getColumn(0).getInt() != 0, query.getColumn(1).getInt64(), std::nullopt};
    if (withList) out.listUlid = query.getColumn(2).getString();
    return out;
}

template <class C>
void upsertWithVersion(SQLite::Database& db, C& row, std::int64_t version, auto versionMember) {
    row.set(versionMember, version);
    sql::upsert(db, row);
}

using Refused = std::map<std::string, SyncService::Parts::RefusedRow>;

// A change refused for lack of rights, still as it was sent: the server's copy replaces it.
bool takesServerCopy(const Refused& refused, const std::string& ulid, std::int64_t version) {
    const auto it = refused.find(ulid);
    return it != refused.end() && it->second.version == version;
}

// ---- rows held back after a refusal ------------------------------------------------------

// A row only this device has, which the server refused for lack of rights: it is not sent
// again before `until` (microseconds since the epoch), each refusal holding it twice as
// long as the one before, so a refusal that stands is not met with a push and a whole pull
// at every pass. Kept in the file's sync state, per kind, until the row goes out.
struct Hold {
    std::string error;  // the server's reason, for the line that names the row
    int tries = 0;
    std::int64_t until = 0;
};
using Holds = std::map<std::string, Hold>;

const char* const kHeldKeys[] = {"held.notes", "held.task_lists", "held.tasks"};
constexpr std::chrono::minutes kFirstHold{15};
constexpr std::chrono::hours kLongestHold{24};

std::int64_t holdFor(int tries) {
    const auto first = std::chrono::duration_cast<std::chrono::microseconds>(kFirstHold).count();
    const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(kLongestHold).count();
    std::int64_t hold = first;
    for (int i = 1; i < tries && hold < longest; ++i) hold *= 2;
    return std::min(hold, longest);
}

Holds readHolds(SQLite::Database& db, int kind) {
    Holds out;
    const auto text = sql::readSyncState(db, kHeldKeys[kind]);
    if (!text) return out;
    const nlohmann::json doc = platform::json::readStored(*text);
    if (!doc.is_object()) return out;
    for (const auto& [ulid, value] : doc.items()) {
        if (!value.is_object()) continue;
        Hold hold;
        if (const auto it = value.find("error"); it != value.end() && it->is_string())
            hold.error = it->get<std::string>();
        if (const auto it = value.find("tries"); it != value.end() && it->is_number_integer())
            hold.tries = it->get<int>();
        if (const auto it = value.find("until"); it != value.end() && it->is_number_integer())
            hold.until = it->get<std::int64_t>();
        out.emplace(ulid, std::move(hold));
    }
    return out;
}

void writeHolds(SQLite::Database& db, int kind, const Holds& holds) {
    if (holds.empty()) return sql::writeSyncState(db, kHeldKeys[kind], std::nullopt);
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [ulid, hold] : holds)
        doc[ulid] = {{"error", hold.error}, {"tries", hold.tries}, {"until", hold.until}};
    sql::writeSyncState(db, kHeldKeys[kind], doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

struct AllHolds {
    Holds kinds[3];
};

AllHolds readAllHolds(SQLite::Database& db) {
    AllHolds out;
    for (int kind = 0; kind < 3; ++kind) out.kinds[kind] = readHolds(db, kind);
    return out;
}

void writeAllHolds(SQLite::Database& db, const AllHolds& holds) {
    for (int kind = 0; kind < 3; ++kind) writeHolds(db, kind, holds.kinds[kind]);
}

// A local change not sent yet wins over the server's copy, unless it was refused.
bool keepsLocal(const std::optional<LocalFlags>& local, const Refused& refused, const std::string& ulid) {
    return local && local->dirty && !takesServerCopy(refused, ulid, local->version);
}

bool applyNote(SQLite::Database& db, SQLite::Statement& query, Pulled<NotesCompanion>& pulled, const Refused& refused) {
    const auto local = localFlags(query, pulled.ulid, false);
    if (keepsLocal(local, refused, pulled.ulid)) return false;
    if (pulled.deleted) {
        if (!local) return false;
        statements::purgeNote(db, pulled.ulid);
        return true;
    }
    upsertWithVersion(db, pulled.row, local ? local->version : 1, &NoteRow::version);
    return true;
}

bool applyList(SQLite::Database& db, SQLite::Statement& query, Pulled<TaskListsCompanion>& pulled,
               const Refused& refused) {
    const auto local = localFlags(query, pulled.ulid, false);
    if (keepsLocal(local, refused, pulled.ulid)) return false;
    if (pulled.deleted) {
        if (!local) return false;
        statements::purgeTaskList(db, pulled.ulid);
        return true;
    }
    upsertWithVersion(db, pulled.row, local ? local->version : 1, &TaskListRow::version);
    return true;
}

// `unstorable`, when given, is set when the tables refuse the row.
bool applyOneTask(SQLite::Database& db, SQLite::Statement& query, PulledTask& pulled, bool force,
                  const Refused& refused = {}, bool* unstorable = nullptr) {
    const auto local = localFlags(query, pulled.ulid, true);
    if (!force && keepsLocal(local, refused, pulled.ulid)) return false;
    if (pulled.deleted) {
        if (!local) return false;
        statements::purgeTask(db, pulled.ulid);
        return true;
    }
    const auto list = pulled.listUlid ? pulled.listUlid : (local ? local->listUlid : std::nullopt);
    if (!list) return false;
    pulled.row.set(&TaskRow::taskListUlid, *list);
    // Checked only now that the row has its list.
    if (!storable(pulled.row, "task")) {
        if (unstorable) *unstorable = true;
        return false;
    }
    upsertWithVersion(db, pulled.row, local ? local->version : 1, &TaskRow::version);
    return true;
}

// The server's echo of a pushed task and the clean mark, both only while the row still
// has the version that was sent: an edit made meanwhile stays dirty for the next pass.
bool applyTaskEcho(SQLite::Database& db, std::optional<PulledTask>& echo, const std::string& ulid,
                   std::int64_t version) {
    SQLite::Statement current(db, "SELECT version FROM tasks WHERE ulid = ?");
    current.bind(1, ulid);
    if (!current.executeStep() || current.getColumn(0).getInt64() != version) return false;
    if (echo) {
        SQLite::Statement query(db, "SELECT dirty, version, task_list_ulid FROM tasks WHERE ulid = ?");
        applyOneTask(db, query, *echo, true);
    }
    return statements::markTaskClean(db, ulid, version);
}

// An activity whose acknowledgement is not sent yet keeps its own state.
bool applyActivity(SQLite::Database& db, SQLite::Statement& query, const Pulled<ActivitiesCompanion>& pulled) {
    query.reset();
    query.bind(1, pulled.ulid);
    if (query.executeStep() && query.getColumn(0).getInt() != 0) return false;
    sql::upsert(db, pulled.row);
    return true;
}

void purgeRow(SQLite::Database& db, const std::string& ulid, int kind) {
    if (kind == 0) statements::purgeNote(db, ulid);
    if (kind == 1) statements::purgeTaskList(db, ulid);
    if (kind == 2) statements::purgeTask(db, ulid);
}

const char* const kFlagQueries[] = {"SELECT dirty, version FROM notes WHERE ulid = ?",
                                    "SELECT dirty, version FROM task_lists WHERE ulid = ?",
                                    "SELECT dirty, version FROM tasks WHERE ulid = ?"};

// Server deletions: only rows without an unsent change go (a refused one counts as none).
int applyDeletions(SQLite::Database& db, const std::vector<std::string>& ulids, int kind, const Refused& refused) {
    SQLite::Statement query(db, kFlagQueries[kind]);
    int changed = 0;
    for (const auto& ulid : ulids) {
        const auto local = localFlags(query, ulid, false);
        if (!local || keepsLocal(local, refused, ulid)) continue;
        purgeRow(db, ulid, kind);
        ++changed;
    }
    return changed;
}

// Refused rows that the whole answer does not show: the server holds no copy of them to
// take. A refused delete is done here (nothing is lost); any other change exists only on
// this device and stays, unsent and counted, for the user to see, and is held back.
int applyRefusedNotShown(SQLite::Database& db, const Refused& refused, int kind, std::int64_t now) {
    static const char* const kTrashed[] = {"SELECT deleted_at IS NOT NULL FROM notes WHERE ulid = ? AND version = ?",
                                           "SELECT deleted_at IS NOT NULL FROM task_lists WHERE ulid = ? AND version = ?",
                                           "SELECT deleted_at IS NOT NULL FROM tasks WHERE ulid = ? AND version = ?"};
    SQLite::Statement query(db, kTrashed[kind]);
    int changed = 0;
    Holds holds = readHolds(db, kind);
    bool heldAny = false;
    for (const auto& [ulid, row] : refused) {
        query.reset();
        query.bind(1, ulid);
        query.bind(2, row.version);
        if (!query.executeStep()) continue;  // changed since: it goes again next pass
        if (query.getColumn(0).getInt() == 0) {
            Hold& hold = holds[ulid];
            hold.error = row.error;
            ++hold.tries;
            hold.until = now + holdFor(hold.tries);
            heldAny = true;
            continue;
        }
        purgeRow(db, ulid, kind);
        ++changed;
    }
    if (heldAny) writeHolds(db, kind, holds);
    return changed;
}

}  // namespace

// Thrown by an answer that held nothing to write, so that its empty transaction is rolled
// back and watches are not told of a change that is not one. Not file-local: a coroutine's
// frame holds it.
struct NothingPulled {
    std::optional<std::string> serverTime;
};

namespace {

// What one pulled collection (0 notes, 1 lists, 2 tasks, 3 activity) holds on the server
// that this device cannot show: the ids of its rows, one a line, in the file's sync state,
// until a later pull brings each of them right or the server deletes it.
const char* const kUnshownKeys[] = {"unshown.notes", "unshown.task_lists", "unshown.tasks", "unshown.activity"};

std::set<std::string> readUnshown(SQLite::Database& db, int kind) { return sql::readSyncIds(db, kUnshownKeys[kind]); }

void writeUnshown(SQLite::Database& db, int kind, const std::set<std::string>& ulids) {
    sql::writeSyncIds(db, kUnshownKeys[kind], ulids);
}

// One answer of a pulled collection read as it is written: each row goes to the tables as
// soon as the reader hands it over, then the deletions, in one transaction. A failure part
// way, a refused answer included, leaves none of it applied, and watches hear of it once.
// Only the answer's text and one row are in memory at a time. A row holding a text longer
// than the reader takes is that row's fault: it is counted as unshown and the others go
// on. `full`: the answer holds every row, so rows it does not name are unshown no more.
// Answers the answer's "server_time".
template <int kind>
std::optional<std::string> applyAnswer(SQLite::Database& db, Response& answer, const std::string& path,
                                       const std::string& me, const Refused& refused, bool full, std::int64_t now) {
    static const char* const kLocalQueries[] = {kFlagQueries[0], kFlagQueries[1],
                                                "SELECT dirty, version, task_list_ulid FROM tasks WHERE ulid = ?",
                                                "SELECT ack_pending FROM activities WHERE ulid = ?"};
    static const char* const kKinds[] = {"note", "task list", "task", "activity"};
    SQLite::Statement query(db, kLocalQueries[kind]);
    int kept = 0;
    // The rows the answer shows, for the refused ones it does not.
    std::set<std::string> shown;
    const auto keep = [&](const std::string& ulid) {
        ++kept;
        if (!refused.empty()) shown.insert(ulid);
    };
    const std::set<std::string> unshownBefore = full ? std::set<std::string>() : readUnshown(db, kind);
    std::set<std::string> unshown = unshownBefore;
    const auto applyRow = [&](const Json& row) {
        if constexpr (kind == 3) {
            const auto ulid = ulidOf(row);
            if (!ulid || !SyncService::isCanonicalUlid(*ulid)) return;
            unshown.erase(*ulid);
            const auto pulled = pulledActivity(row, *ulid);
            if (!storable(pulled.row, "activity")) return void(unshown.insert(*ulid));
            keep(pulled.ulid);
            applyActivity(db, query, pulled);
        } else if constexpr (kind == 2) {
            const auto ulid = usableUlid(row, "task");
            if (!ulid) return;
            unshown.erase(*ulid);
            auto pulled = pulledTask(row, *ulid, me);
            keep(pulled.ulid);
            // A value the tables cannot hold (a title past 255 characters) is never cut to
            // fit: a later push would shorten it on the server. The row is counted instead.
            bool unstorable = false;
            applyOneTask(db, query, pulled, false, refused, &unstorable);
            if (unstorable) unshown.insert(*ulid);
        } else if constexpr (kind == 1) {
            const auto ulid = usableUlid(row, "task list");
            if (!ulid) return;
            unshown.erase(*ulid);
            auto pulled = pulledList(row, *ulid, me);
            if (!pulled.deleted && !storable(pulled.row, "task list")) return void(unshown.insert(*ulid));
            keep(pulled.ulid);
            applyList(db, query, pulled, refused);
        } else {
            const auto ulid = usableUlid(row, "note");
            if (!ulid) return;
            unshown.erase(*ulid);
            auto pulled = pulledNote(row, *ulid, me);
            if (!pulled.deleted && !storable(pulled.row, "note")) return void(unshown.insert(*ulid));
            keep(pulled.ulid);
            applyNote(db, query, pulled, refused);
        }
    };
    Envelope rest = readEnvelope(
        answer, path, [&](Json&& row) { applyRow(row); },
        [&](Json&& row) {
            // A deletion needs none of the long text.
            if (kind < 3 && field(row, "deleted_at")) return applyRow(row);
            const auto ulid = usableUlid(row, kKinds[kind]);
            if (!ulid) return;
            qWarning().noquote() << "notes sync: a pulled" << kKinds[kind] << QString::fromStdString(*ulid)
                                 << "holds a text longer than this app keeps; it is not shown";
            unshown.insert(*ulid);
        });
    // The activity answer's "deleted" is not used.
    if (kind == 3) rest.deleted.clear();
    for (const auto& ulid : rest.deleted) unshown.erase(ulid);
    Refused notShown;
    for (const auto& [ulid, row] : refused) {
        if (!shown.contains(ulid) && std::find(rest.deleted.begin(), rest.deleted.end(), ulid) == rest.deleted.end())
            notShown.emplace(ulid, row);
    }
    const bool unshownMoved = unshown != (full ? readUnshown(db, kind) : unshownBefore);
    if (kept == 0 && rest.deleted.empty() && notShown.empty() && !unshownMoved)
        throw NothingPulled{std::move(rest.serverTime)};
    if (unshownMoved) writeUnshown(db, kind, unshown);
    if constexpr (kind < 3) {
        if (!rest.deleted.empty()) applyDeletions(db, rest.deleted, kind, refused);
        if (!notShown.empty()) applyRefusedNotShown(db, notShown, kind, now);
    }
    return std::move(rest.serverTime);
}

// ---- push ------------------------------------------------------------------------------

enum class PushKind { Note, List, Task };

// A refusal of this one row (a rejected line), not a failure of the whole pass.
bool isRefusal(int status) { return status >= 400 && status < 500 && status != 401 && status != 408 && status != 429; }

std::string label(const char* word, const std::string& title) { return std::string(word) + " \"" + title + "\""; }

Json noteBody(const NoteRow& row) {
    Json body = Json::object();
    body["ulid"] = row.ulid;
    body["title"] = row.title ? Json(*row.title) : Json(nullptr);
    body["body"] = NoteBody::parse(row.body).toBlocks();
    body["color"] = row.color;
    body["pinned"] = row.pinned;
    body["archived"] = row.archived;
    return body;
}

Json listBody(const TaskListRow& row) {
    Json body = Json::object();
    body["ulid"] = row.ulid;
    body["title"] = row.title;
    body["color"] = row.color;
    body["completion_mode"] = row.completionMode;
    body["archived"] = row.archived;
    return body;
}

Json taskBody(const TaskRow& row) {
    Json body = Json::object();
    body["ulid"] = row.ulid;
    body["title"] = row.title;
    body["notes"] = row.notes ? Json(*row.notes) : Json(nullptr);
    body["due_at"] = row.dueAt ? Json(iso8601Utc(*row.dueAt)) : Json(nullptr);
    body["reminder_at"] = row.reminderAt ? Json(iso8601Utc(*row.reminderAt)) : Json(nullptr);
    body["reminder_lead_minutes"] = row.reminderLeadMinutes;
    body["priority"] = row.priority;
    body["position"] = row.position;
    body["recurrence_rule"] = row.recurrenceRule ? Json(*row.recurrenceRule) : Json(nullptr);
    if (row.pendingCompletion) body["completed"] = *row.pendingCompletion == "complete";
    return body;
}

// Sends one request; a refusal answers its exception, any other failure throws.
QCoro::Task<std::optional<ApiException>> send(std::shared_ptr<SyncService::Parts> parts, std::string method,
                                              std::string path, std::optional<Json> body,
                                              std::optional<Response>* answer) {
    parts->check();
    std::optional<HttpError> failure;
    try {
        auto& http = parts->apiClient->http();
        platform::http::Body payload;
        if (body) payload = std::move(*body);
        std::optional<Response> response;
        if (method == "DELETE") {
            response = co_await http.del(std::move(path));
        } else {
            response = co_await http.post(std::move(path), std::move(payload));
        }
        if (answer) *answer = std::move(response);
        co_return std::nullopt;
    } catch (const HttpError& error) {
        failure = error;
    }
    if (failure->response() && isRefusal(*failure->status())) co_return ApiException::from(*failure);
    throw ApiException::from(*failure);
}

// An echo that names every field the task was sent with; a partial one would blank the
// fields it misses, so the row keeps its own and the pull brings the server's copy.
bool completeEcho(const Json& data, const std::string& ulid) {
    if (!data.is_object() || ulidOf(data) != ulid) return false;
    const auto title = textOf(data, "title");
    if (!title || title->empty()) return false;
    for (const char* key : {"task_list_ulid", "notes", "due_at", "reminder_at", "reminder_lead_minutes", "priority",
                            "position", "recurrence_rule", "updated_at"})
        if (!data.contains(key)) return false;
    return true;
}

QCoro::Task<Response> getCollection(std::shared_ptr<SyncService::Parts> parts, std::string path, QueryParams query) {
    parts->check();
    auto& http = parts->apiClient->http();
    platform::http::Request request;
    request.method = "GET";
    request.path = std::move(path);
    request.query = std::move(query);
    // A large account's first pull runs past the client's answer bound and its overall
    // deadline: only a stalled transfer ends (the receive time-out).
    request.deadline = std::chrono::milliseconds(0);
    request.maxAnswerBytes = SyncService::kPullMaxAnswerBytes;
    // Kept as text: the sync reads it a row at a time (see applyAnswer).
    request.responseType = platform::http::ResponseType::Bytes;
    co_return co_await guard(http.fetch(std::move(request)));
}

}  // namespace

SyncService::SyncService(std::shared_ptr<AppDatabase> database, std::shared_ptr<ApiClient> apiClient,
                         ReadCursor readCursor, WriteCursor writeCursor, MyUlid myUlid, StillWanted stillWanted,
                         Clock clock)
    : _parts(std::make_shared<Parts>(Parts{std::move(database), std::move(apiClient), std::move(readCursor),
                                           std::move(writeCursor), std::move(myUlid), std::move(stillWanted),
                                           clock ? std::move(clock) : Clock(currentTime), {}})) {}

bool SyncService::isCanonicalUlid(const std::string& text) { return notes::isCanonicalUlid(text); }

std::optional<std::string> SyncService::sinceFromCursor(const std::optional<std::string>& cursor) {
    if (!cursor) return std::nullopt;
    const auto parsed = sql::parseIso8601(*cursor);
    if (!parsed) return std::nullopt;
    return sql::encodeDateTime(DateTime::utc(parsed->instant() - kPullMargin));
}

namespace {

// A DELETE answered 404: the server no longer has the row, which is what was asked.
void alreadyGone(std::optional<ApiException>& refused) {
    if (refused && refused->statusCode() == 404) refused.reset();
}

// A refused change becomes a line of the report and stays unsent. One refused for lack of
// rights can never go: this pass pulls everything, and where the server holds a copy the
// row takes it (a deletion included); a row only this device has stays.
void refusedChange(SyncService::Parts& parts, std::vector<std::string>& rejected, std::string label,
                   const ApiException& refused, int kind, std::string ulid, std::int64_t version) {
    rejected.push_back(label + ": " + refused.firstError());
    if (refused.statusCode() == 403)
        parts.refused[kind][std::move(ulid)] = SyncService::Parts::RefusedRow{version, refused.firstError()};
}

// The rows held back after a refusal, as this pass sees them: one still held is named in
// the report with the reason it was refused, and not sent.
struct PushHolds {
    AllHolds holds;
    std::int64_t now = 0;
    bool changed = false;

    bool holdsBack(int kind, const std::string& ulid, bool deleting, const std::string& label,
                    std::vector<std::string>& rejected) const {
        if (deleting) return false;  // a delete goes at once: the server may take that
        const auto it = holds.kinds[kind].find(ulid);
        if (it == holds.kinds[kind].end() || now >= it->second.until) return false;
        rejected.push_back(label + ": " + it->second.error);
        return true;
    }
    // The row went out (or is gone): nothing holds it any more.
    void release(int kind, const std::string& ulid) { changed |= holds.kinds[kind].erase(ulid) > 0; }
    // Holds of rows no longer waiting to go.
    template <class RowList>
    void keepOnly(int kind, const RowList& rows) {
        std::set<std::string> pending;
        for (const auto& row : rows) pending.insert(row.ulid);
        for (auto it = holds.kinds[kind].begin(); it != holds.kinds[kind].end();) {
            if (pending.contains(it->first)) {
                ++it;
            } else {
                it = holds.kinds[kind].erase(it);
                changed = true;
            }
        }
    }
};

QCoro::Task<> push(std::shared_ptr<SyncService::Parts> parts, std::vector<std::string>& rejected) {
    AppDatabase& db = *parts->database;
    parts->check();
    const PendingChanges pending = co_await db.pendingChanges();
    parts->check();
    PushHolds held;
    held.holds = co_await db.executor().read(&readAllHolds);
    held.now = parts->clock().time_since_epoch().count();
    held.keepOnly(0, pending.notes);
    held.keepOnly(1, pending.lists);
    held.keepOnly(2, pending.tasks);

    for (const NoteRow& row : pending.notes) {
        const std::string title = row.title ? *row.title : NoteBody::parse(row.body).preview(30);
        const bool deleting = row.deletedAt.has_value();
        if (held.holdsBack(0, row.ulid, deleting, label("note", title), rejected)) continue;
        const std::string item = "/notes/" + segment(row.ulid);
        std::optional<ApiException> refused;
        if (deleting) {
            refused = co_await send(parts, "DELETE", item, {}, nullptr);
        } else {
            refused = co_await send(parts, "POST", "/notes", noteBody(row), nullptr);
        }
        if (deleting) alreadyGone(refused);
        if (refused) {
            refusedChange(*parts, rejected, label("note", title), *refused, 0, row.ulid, row.version);
            continue;
        }
        held.release(0, row.ulid);
        parts->check();
        if (deleting) {
            co_await db.purgeSentNote(row.ulid, row.version);
        } else {
            co_await db.markNoteClean(row.ulid, row.version);
        }
    }

    for (const TaskListRow& row : pending.lists) {
        const bool deleting = row.deletedAt.has_value();
        if (held.holdsBack(1, row.ulid, deleting, label("list", row.title), rejected)) continue;
        std::optional<ApiException> refused;
        if (deleting) {
            refused = co_await send(parts, "DELETE", "/task-lists/" + segment(row.ulid), {}, nullptr);
        } else {
            refused = co_await send(parts, "POST", "/task-lists", listBody(row), nullptr);
        }
        if (deleting) alreadyGone(refused);
        if (refused) {
            refusedChange(*parts, rejected, label("list", row.title), *refused, 1, row.ulid, row.version);
            continue;
        }
        held.release(1, row.ulid);
        parts->check();
        if (deleting) {
            co_await db.purgeSentTaskList(row.ulid, row.version);
        } else {
            co_await db.markTaskListClean(row.ulid, row.version);
        }
    }

    for (const TaskRow& row : pending.tasks) {
        parts->check();
        const auto list = co_await db.taskListByUlid(row.taskListUlid);
        if (!list || list->deletedAt) {
            // Its list is gone: nothing on the server can hold it.
            parts->check();
            co_await db.purgeTask(row.ulid);
            continue;
        }
        const bool deleting = row.deletedAt.has_value();
        if (held.holdsBack(2, row.ulid, deleting, label("task", row.title), rejected)) continue;
        std::optional<Response> answer;
        std::optional<ApiException> refused;
        if (deleting) {
            refused = co_await send(parts, "DELETE", "/tasks/" + segment(row.ulid), {}, nullptr);
        } else {
            refused = co_await send(parts, "POST", "/task-lists/" + segment(row.taskListUlid) + "/tasks",
                                     taskBody(row), &answer);
        }
        if (deleting) alreadyGone(refused);
        if (refused) {
            refusedChange(*parts, rejected, label("task", row.title), *refused, 2, row.ulid, row.version);
            continue;
        }
        held.release(2, row.ulid);
        parts->check();
        if (deleting) {
            co_await db.purgeSentTask(row.ulid, row.version);
            continue;
        }
        std::optional<PulledTask> echo;
        if (answer && answer->json && answer->json->is_object()) {
            const auto data = answer->json->find("data");
            if (data != answer->json->end() && completeEcho(*data, row.ulid))
                echo = pulledTask(*data, row.ulid, parts->myUlid ? parts->myUlid() : std::string());
        }
        co_await db.executor().transaction({"tasks"}, &applyTaskEcho, std::move(echo), row.ulid, row.version);
    }

    for (const ActivityRow& row : pending.acks) {
        parts->check();
        const std::optional<ApiException> refused =
            co_await send(parts, "POST", "/activities/" + segment(row.ulid) + "/ack", {}, nullptr);
        parts->check();
        if (refused && refused->statusCode() != 404) {
            // The server did not count it: take it back here too.
            co_await db.executor().write({"activities"}, &statements::undoAcknowledge, row.ulid);
        } else {
            // Counted, or the activity is gone: nothing is left to send.
            co_await db.markAckClean(row.ulid);
        }
    }
    if (held.changed) {
        parts->check();
        co_await db.executor().write({}, &writeAllHolds, std::move(held.holds));
    }
}

// Reads and writes one answer of a pulled collection on the database's worker; answers its
// "server_time".
template <int kind>
QCoro::Task<std::optional<std::string>> applyPulled(std::shared_ptr<SyncService::Parts> parts,
                                                    platform::sql::TableSet tables, Response answer, std::string path,
                                                    std::string me, bool full) {
    Refused refused;
    if constexpr (kind < 3) refused = parts->refused[kind];
    parts->check();
    std::optional<NothingPulled> nothing;
    try {
        co_return co_await parts->database->executor().transaction(std::move(tables), &applyAnswer<kind>,
                                                                    std::move(answer), std::move(path), std::move(me),
                                                                    std::move(refused), full,
                                                                    parts->clock().time_since_epoch().count());
    } catch (NothingPulled& empty) {
        nothing = std::move(empty);
    }
    co_return std::move(nothing->serverTime);
}

// How many pulled rows the server holds that this device cannot show.
int countUnshown(SQLite::Database& db) {
    int count = 0;
    for (int kind = 0; kind < 4; ++kind) count += static_cast<int>(readUnshown(db, kind).size());
    return count;
}

struct PullOutcome {
    std::string cursor;
    int unshown = 0;
};

QCoro::Task<PullOutcome> pull(std::shared_ptr<SyncService::Parts> parts) {
    AppDatabase& db = *parts->database;
    const std::string me = parts->myUlid ? parts->myUlid() : std::string();
    // The cursor lives with the scope: a pass that outlived it must not read it.
    parts->check();
    const bool refusedAny = !parts->refused[0].empty() || !parts->refused[1].empty() || !parts->refused[2].empty();
    std::optional<std::string> since;
    // Kept out of a conditional expression: GCC miscompiles a co_await inside one.
    if (!refusedAny) {
        auto cursor = co_await parts->readCursor();
        since = SyncService::sinceFromCursor(cursor);
    }
    QueryParams query{{"include_deleted", "1"}};
    if (since) query.emplace_back("updated_since", *since);
    const bool full = !since;

    // Each answer stays text until the worker reads it, a row at a time, as it writes.
    std::optional<std::string> serverTime;
    {
        auto answer = co_await getCollection(parts, "/notes", query);
        serverTime = co_await applyPulled<0>(parts, {"notes"}, std::move(answer), "/notes", me, full);
    }
    {
        auto answer = co_await getCollection(parts, "/task-lists", query);
        co_await applyPulled<1>(parts, {"task_lists", "tasks"}, std::move(answer), "/task-lists", me, full);
    }
    {
        auto answer = co_await getCollection(parts, "/tasks", query);
        co_await applyPulled<2>(parts, {"tasks"}, std::move(answer), "/tasks", me, full);
    }
    {
        QueryParams activityQuery;
        if (since) activityQuery.emplace_back("since", *since);
        auto answer = co_await getCollection(parts, "/activity", activityQuery);
        co_await applyPulled<3>(parts, {"activities"}, std::move(answer), "/activity", me, full);
    }

    QueryParams friendsQuery;
    friendsQuery.emplace_back("status", "all");
    Envelope friends = readEnvelope(co_await getCollection(parts, "/friends", std::move(friendsQuery)), "/friends");
    {
        std::vector<FriendsCompanion> rows;
        std::set<std::int64_t> ids;
        for (const auto& entry : friends.data) {
            auto row = friendOf(entry);
            if (!row || !storable(*row, "friend request")) continue;
            // The id is the table's key: a second row with it would refuse the whole list.
            if (!ids.insert(*row->get(&FriendRow::id)).second) {
                qWarning().noquote() << "notes sync: skipped a pulled friend request with a repeated id";
                continue;
            }
            rows.push_back(std::move(*row));
        }
        parts->check();
        co_await db.replaceFriends(std::move(rows));
    }
    parts->check();
    const int unshown = co_await db.executor().read(&countUnshown);

    co_return PullOutcome{serverTime ? *serverTime : iso8601Utc(DateTime::utc(currentTime())), unshown};
}

}  // namespace

QCoro::Task<SyncReport> SyncService::sync(StillWanted alsoWanted) {
    // The pass keeps what it uses, whatever happens to this object.
    auto parts = std::make_shared<Parts>(*_parts);
    if (alsoWanted) {
        parts->stillWanted = [own = _parts->stillWanted, also = std::move(alsoWanted)] {
            return (!own || own()) && also();
        };
    }
    SyncReport report;
    co_await push(parts, report.rejected);
    PullOutcome outcome = co_await pull(parts);
    parts->check();
    co_await parts->writeCursor(std::move(outcome.cursor));
    report.unshown = outcome.unshown;
    report.finishedAt = DateTime::local(currentTime());
    co_return report;
}

}  // namespace notes
