/*
 * Ties five plain row structs to table objects that pair each column name with a member, and adds
 * companions for writing some of a row's fields. A row struct holds a complete record, while a
 * companion holds the fields that were set and is bound to its table by type. Where a column has a
 * default, the struct member starts with the same value, so the two must be changed together. A
 * new field also needs its column entry, or the text form, and with it the hash, will miss it
 * while equality still compares it.
 */
#pragma once
// The five tables of the notes database, each described once: its row record, its table
// object (DDL, integrity check, row mapping) and its companion (partial row for writes).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sql/table_of.h"

namespace notes {

// Declaring the methods that return these needs no more than the names. Code that calls those
// methods must include the full definitions itself.
struct Participant;
struct Assignee;
struct NoteBody;

using platform::sql::DateTime;
using platform::sql::Micros;

// The current time, as every local write stamps it.
Micros currentTime();

// A freshly made row reads as the user's own, editable and unshared, because permission starts as
// "owner" and the shares as an empty array.
struct NoteRow {
    std::string ulid;
    std::optional<std::string> title;
    // Starts as an empty JSON array rather than empty text, matching the column default;
    // parsedBody() turns it into a NoteBody.
    std::string body = "[]";
    std::string color = "default";
    bool pinned = false;
    bool archived = false;
    std::optional<std::string> ownerUlid;
    std::optional<std::string> ownerName;
    std::string permission = "owner";
    std::string sharesJson = "[]";
    std::optional<std::string> lastEditedByName;
    std::optional<DateTime> lastEditedAt;
    DateTime createdAt;
    DateTime updatedAt;
    std::int64_t version = 1;
    // Starts true in the record and in the column alike, so a writer that wants the row stored
    // with the flag clear has to set it to false itself.
    bool dirty = true;
    // None of the methods below looks at this, so a row with a deletion time still answers them as
    // before; callers that want live notes must filter.
    std::optional<DateTime> deletedAt;

    bool isOwner() const;
    bool canEdit() const;
    // Shared by the user with someone, or shared with the user by its owner.
    bool isShared() const;
    // Decodes sharesJson on each call and returns a fresh vector, so changing the result does not
    // change the row. Keep it in a local when it is needed more than once.
    std::vector<Participant> shares() const;
    NoteBody parsedBody() const;

    std::string toString() const;
    // Compares every field, bookkeeping such as version and dirty included. The JSON columns are
    // compared as text, so "[]" and "[ ]" make two rows unequal although they decode alike.
    bool operator==(const NoteRow&) const = default;
};

struct TaskListRow {
    std::string ulid;
    // Starts empty, while the column declares a length of 1 to 255, so a default-made list needs a
    // title before it fits the table.
    std::string title;
    std::string color = "default";
    // isPerUser() tests for exactly "per_user"; any other text, the default "any" included,
    // answers false.
    std::string completionMode = "any";
    bool archived = false;
    std::optional<std::string> ownerUlid;
    std::optional<std::string> ownerName;
    std::string permission = "owner";
    std::string sharesJson = "[]";
    DateTime createdAt;
    DateTime updatedAt;
    std::int64_t version = 1;
    bool dirty = true;
    std::optional<DateTime> deletedAt;

    bool isOwner() const;
    bool canEdit() const;
    bool isPerUser() const;
    std::vector<Participant> shares() const;

    std::string toString() const;
    bool operator==(const TaskListRow&) const = default;
};

struct TaskRow {
    std::string ulid;
    // The key of a task list held as a plain value: the table object declares no reference to
    // task_lists, so code that removes or renames a list has to deal with its tasks itself.
    std::string taskListUlid;
    std::string title;
    std::optional<std::string> notes;
    std::optional<DateTime> dueAt;
    std::optional<DateTime> reminderAt;
    std::int64_t reminderLeadMinutes = 0;
    std::optional<std::string> recurrenceRule;
    std::int64_t priority = 0;
    std::int64_t position = 0;
    std::optional<DateTime> completedAt;
    std::optional<std::string> completedByUlid;
    std::optional<std::string> completedByName;
    // Separate from completedAt, and isOverdue() does not read it: a task with this set but
    // completedAt empty is still overdue once its due time has passed.
    bool completedByMe = false;
    std::string assigneesJson = "[]";
    // Held as raw text; unlike assigneesJson, no method of this record decodes it.
    std::string userCompletionsJson = "[]";
    std::optional<std::string> pendingCompletion;
    std::optional<std::string> createdByUlid;
    std::optional<std::string> createdByName;
    DateTime createdAt;
    DateTime updatedAt;
    std::int64_t version = 1;
    bool dirty = true;
    // isOverdue() ignores this, so an uncompleted task with a past due time and a deletion time
    // still counts as overdue.
    std::optional<DateTime> deletedAt;

    // Due before `now` and not completed for everybody.
    bool isOverdue(Micros now = currentTime()) const;
    std::vector<Assignee> assignees() const;

    std::string toString() const;
    bool operator==(const TaskRow&) const = default;
};

// Unlike the note, list and task records, this one has no version, dirty flag, update time or
// deletion time; the flag it carries for unfinished work concerns the acknowledgment alone.
struct ActivityRow {
    std::string ulid;
    std::string subjectType;
    std::optional<std::string> subjectUlid;
    std::optional<std::string> actorUlid;
    std::optional<std::string> actorName;
    std::string verb;
    std::string payloadJson = "{}";
    std::int64_t acknowledgmentsCount = 0;
    bool acknowledgedByMe = false;
    bool ackPending = false;
    DateTime createdAt;

    // Decided by the verb alone: completed and reopened tasks, and any verb ending in ".shared".
    // It stays true after acknowledgedByMe is set, so a caller offering the action must check that
    // flag as well.
    bool isAcknowledgeable() const;
    // The words shown after the actor's name.
    std::string verbLabel() const;
    // The payload object; an empty object when the stored text is not one.
    nlohmann::json payload() const;

    std::string toString() const;
    bool operator==(const ActivityRow&) const = default;
};

struct FriendRow {
    // Zero here is a real value, not a missing one: writing it would ask for row id 0. To let
    // SQLite choose the id, insert through a companion in which this field was never set.
    std::int64_t id = 0;
    std::string status;
    std::string direction;
    std::string userUlid;
    std::string userName;
    std::string username;
    std::optional<std::string> avatarUrl;
    DateTime createdAt;

    std::string toString() const;
    bool operator==(const FriendRow&) const = default;
};

namespace tables {

using platform::sql::column;
using platform::sql::TableOf;

// Column order here is the stored column order.
inline const TableOf<NoteRow> notes{"notes", {"ulid"},
    column("ulid", &NoteRow::ulid),
    column("title", &NoteRow::title),
    column("body", &NoteRow::body).defaultsTo("[]"),
    column("color", &NoteRow::color).defaultsTo("default"),
    column("pinned", &NoteRow::pinned).defaultsTo(false),
    column("archived", &NoteRow::archived).defaultsTo(false),
    column("owner_ulid", &NoteRow::ownerUlid),
    column("owner_name", &NoteRow::ownerName),
    column("permission", &NoteRow::permission).defaultsTo("owner"),
    column("shares_json", &NoteRow::sharesJson).defaultsTo("[]"),
    column("last_edited_by_name", &NoteRow::lastEditedByName),
    column("last_edited_at", &NoteRow::lastEditedAt),
    column("created_at", &NoteRow::createdAt),
    column("updated_at", &NoteRow::updatedAt),
    column("version", &NoteRow::version).defaultsTo(1),
    column("dirty", &NoteRow::dirty).defaultsTo(true),
    column("deleted_at", &NoteRow::deletedAt)};

// ulid, title, created_at and updated_at are neither optional nor defaulted, so an insert must
// supply them; TaskListsCompanion::insert takes those four.
inline const TableOf<TaskListRow> taskLists{"task_lists", {"ulid"},
    column("ulid", &TaskListRow::ulid),
    column("title", &TaskListRow::title).length(1, 255),
    column("color", &TaskListRow::color).defaultsTo("default"),
    column("completion_mode", &TaskListRow::completionMode).defaultsTo("any"),
    column("archived", &TaskListRow::archived).defaultsTo(false),
    column("owner_ulid", &TaskListRow::ownerUlid),
    column("owner_name", &TaskListRow::ownerName),
    column("permission", &TaskListRow::permission).defaultsTo("owner"),
    column("shares_json", &TaskListRow::sharesJson).defaultsTo("[]"),
    column("created_at", &TaskListRow::createdAt),
    column("updated_at", &TaskListRow::updatedAt),
    column("version", &TaskListRow::version).defaultsTo(1),
    column("dirty", &TaskListRow::dirty).defaultsTo(true),
    column("deleted_at", &TaskListRow::deletedAt)};

// An insert must supply ulid, task_list_ulid, title, created_at and updated_at, the five that
// TasksCompanion::insert takes. A new column without a default and with a non-optional member
// would have to be added to that builder too.
inline const TableOf<TaskRow> tasks{"tasks", {"ulid"},
    column("ulid", &TaskRow::ulid),
    column("task_list_ulid", &TaskRow::taskListUlid),
    column("title", &TaskRow::title).length(1, 255),
    column("notes", &TaskRow::notes),
    column("due_at", &TaskRow::dueAt),
    column("reminder_at", &TaskRow::reminderAt),
    column("reminder_lead_minutes", &TaskRow::reminderLeadMinutes).defaultsTo(0),
    column("recurrence_rule", &TaskRow::recurrenceRule),
    column("priority", &TaskRow::priority).defaultsTo(0),
    column("position", &TaskRow::position).defaultsTo(0),
    column("completed_at", &TaskRow::completedAt),
    column("completed_by_ulid", &TaskRow::completedByUlid),
    column("completed_by_name", &TaskRow::completedByName),
    column("completed_by_me", &TaskRow::completedByMe).defaultsTo(false),
    column("assignees_json", &TaskRow::assigneesJson).defaultsTo("[]"),
    column("user_completions_json", &TaskRow::userCompletionsJson).defaultsTo("[]"),
    column("pending_completion", &TaskRow::pendingCompletion),
    column("created_by_ulid", &TaskRow::createdByUlid),
    column("created_by_name", &TaskRow::createdByName),
    column("created_at", &TaskRow::createdAt),
    column("updated_at", &TaskRow::updatedAt),
    column("version", &TaskRow::version).defaultsTo(1),
    column("dirty", &TaskRow::dirty).defaultsTo(true),
    column("deleted_at", &TaskRow::deletedAt)};

// There is no insert builder for this table, so code filling an ActivitiesCompanion has to
// remember ulid, subject_type, verb and created_at itself; the other columns are optional or have
// defaults.
inline const TableOf<ActivityRow> activities{"activities", {"ulid"},
    column("ulid", &ActivityRow::ulid),
    column("subject_type", &ActivityRow::subjectType),
    column("subject_ulid", &ActivityRow::subjectUlid),
    column("actor_ulid", &ActivityRow::actorUlid),
    column("actor_name", &ActivityRow::actorName),
    column("verb", &ActivityRow::verb),
    column("payload_json", &ActivityRow::payloadJson).defaultsTo("{}"),
    column("acknowledgments_count", &ActivityRow::acknowledgmentsCount).defaultsTo(0),
    column("acknowledged_by_me", &ActivityRow::acknowledgedByMe).defaultsTo(false),
    column("ack_pending", &ActivityRow::ackPending).defaultsTo(false),
    column("created_at", &ActivityRow::createdAt)};

// `id` is the INTEGER key, SQLite's row id: an insert may leave it out.
inline const TableOf<FriendRow> friends{"friends", {"id"},
    column("id", &FriendRow::id),
    column("status", &FriendRow::status),
    column("direction", &FriendRow::direction),
    column("user_ulid", &FriendRow::userUlid),
    column("user_name", &FriendRow::userName),
    column("username", &FriendRow::username),
    column("avatar_url", &FriendRow::avatarUrl),
    column("created_at", &FriendRow::createdAt)};

// In creation order.
inline const std::vector<const platform::sql::Table*> all{&notes, &taskLists, &tasks, &activities, &friends};

}  // namespace tables

// A companion bound to its table: every field absent until set. Copy one and set fields
// to get a copy with those fields replaced.
template <class R, const platform::sql::TableOf<R>& T>
class TableCompanion : public platform::sql::CompanionOf<R> {
public:
    // The table is a reference template argument and so part of the type, which spares callers
    // from passing it and keeps them from pairing a row type with another row's table.
    TableCompanion() : platform::sql::CompanionOf<R>(T) {}
    // From a chain of set() calls, which answers the base type.
    TableCompanion(platform::sql::CompanionOf<R> other) : platform::sql::CompanionOf<R>(std::move(other)) {}
};

// A class of its own rather than an alias, to have a place for insert(). The inherited
// constructors let the result of a set() chain convert back to this type.
class NotesCompanion : public TableCompanion<NoteRow, tables::notes> {
public:
    using TableCompanion::TableCompanion;
    // The fields an insert needs; the rest absent.
    static NotesCompanion insert(std::string ulid, DateTime createdAt, DateTime updatedAt);
};

class TaskListsCompanion : public TableCompanion<TaskListRow, tables::taskLists> {
public:
    using TableCompanion::TableCompanion;
    // Color, completion mode, permission and the rest stay absent, leaving them to the column
    // defaults; chain further set() calls to choose other values.
    static TaskListsCompanion insert(std::string ulid, std::string title, DateTime createdAt, DateTime updatedAt);
};

class TasksCompanion : public TableCompanion<TaskRow, tables::tasks> {
public:
    using TableCompanion::TableCompanion;
    // Position is not a parameter, so tasks inserted without setting it all get 0 and need another
    // key to order them.
    static TasksCompanion insert(std::string ulid, std::string taskListUlid, std::string title, DateTime createdAt,
                                 DateTime updatedAt);
};

using ActivitiesCompanion = TableCompanion<ActivityRow, tables::activities>;
using FriendsCompanion = TableCompanion<FriendRow, tables::friends>;

}  // namespace notes

// Hashes cover every field (through the text form, which shows them all).
template <>
struct std::hash<notes::NoteRow> {
    // Equal rows give equal text and so equal hashes, as unordered containers require. The whole
    // row is formatted on each call, body included, so hashing long notes costs time and memory.
    std::size_t operator()(const notes::NoteRow& row) const { return std::hash<std::string>()(row.toString()); }
};
template <>
struct std::hash<notes::TaskListRow> {
    std::size_t operator()(const notes::TaskListRow& row) const { return std::hash<std::string>()(row.toString()); }
};
template <>
struct std::hash<notes::TaskRow> {
    // Since all 24 fields count, an edited copy of a task will normally not be found under the old
    // one's hash; to follow a task across edits, key by its ulid.
    std::size_t operator()(const notes::TaskRow& row) const { return std::hash<std::string>()(row.toString()); }
};
template <>
struct std::hash<notes::ActivityRow> {
    std::size_t operator()(const notes::ActivityRow& row) const { return std::hash<std::string>()(row.toString()); }
};
template <>
struct std::hash<notes::FriendRow> {
    // The id takes part, so two rows for the same user with different ids are different entries in
    // a set.
    std::size_t operator()(const notes::FriendRow& row) const { return std::hash<std::string>()(row.toString()); }
};
