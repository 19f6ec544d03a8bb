/*
 * Answers questions about a stored row, such as rights, sharing, lateness and wording, and starts
 * the partial rows for inserts. The row methods work from their own fields and cache nothing, so
 * each call that needs a JSON column decodes its text again. Text forms come from the table
 * objects, so they follow the column lists there. Each insert builder sets exactly the fields that
 * are neither optional nor given a column default.
 */
#include "notes/data/tables.h"

#include <array>
#include <string_view>
#include <utility>

#include "notes/domain/assignee.h"
#include "notes/domain/note_body.h"
#include "notes/domain/participant.h"
#include "platform/json/json_reader.h"

namespace notes {

Micros currentTime() {
    // The clock may tick finer than a microsecond; the cast drops the remainder. It is wall time,
    // so a clock adjustment can make a later call return an earlier time.
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

bool NoteRow::isOwner() const { return permission == "owner"; }
// Any text except exactly "read" allows editing, so a further read-only level would have to be
// named here and in TaskListRow.
bool NoteRow::canEdit() const { return permission != "read"; }
// A note with permission "read" and shares "[]" still counts as shared, through the second test.
bool NoteRow::isShared() const { return !shares().empty() || !isOwner(); }
std::vector<Participant> NoteRow::shares() const { return Participant::decode(sharesJson); }
NoteBody NoteRow::parsedBody() const { return NoteBody::parse(body); }
std::string NoteRow::toString() const { return tables::notes.describe(*this, "NoteRow"); }

bool TaskListRow::isOwner() const { return permission == "owner"; }
bool TaskListRow::canEdit() const { return permission != "read"; }
bool TaskListRow::isPerUser() const { return completionMode == "per_user"; }
std::vector<Participant> TaskListRow::shares() const { return Participant::decode(sharesJson); }
std::string TaskListRow::toString() const { return tables::taskLists.describe(*this, "TaskListRow"); }

// The tests run left to right, so a task without a due time stops before the dereference. The
// comparison is strict: a task due exactly at `now` is not yet overdue. In a loop over many tasks,
// pass one `now`, since the default argument reads the clock on every call.
bool TaskRow::isOverdue(Micros now) const { return dueAt && !completedAt && dueAt->instant() < now; }
std::vector<Assignee> TaskRow::assignees() const { return Assignee::decode(assigneesJson); }
std::string TaskRow::toString() const { return tables::tasks.describe(*this, "TaskRow"); }

bool ActivityRow::isAcknowledgeable() const {
    constexpr std::string_view shared = ".shared";
    // The size test must come first: for a verb shorter than the suffix the unsigned subtraction
    // would wrap and compare() would throw. For "note.shared" the sizes are 11 and 7, so the match
    // starts at position 4.
    return verb == "task.completed" || verb == "task.reopened" ||
           (verb.size() >= shared.size() && verb.compare(verb.size() - shared.size(), shared.size(), shared) == 0);
}

std::string ActivityRow::verbLabel() const {
    // The size is fixed at 14: an extra entry does not compile until it is raised, and raising it
    // too far leaves empty pairs at the end.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> labels{{
        {"note.created", "created a note"},
        {"note.updated", "edited a note"},
        {"note.deleted", "trashed a note"},
        {"note.shared", "shared a note"},
        {"task_list.created", "created a list"},
        {"task_list.updated", "edited a list"},
        {"task_list.deleted", "trashed a list"},
        {"task_list.shared", "shared a list"},
        {"task.created", "added a task"},
        {"task.updated", "edited a task"},
        {"task.deleted", "removed a task"},
        {"task.completed", "completed a task"},
        {"task.reopened", "reopened a task"},
        {"task.assigned", "assigned a task"},
    }};
    for (const auto& [known, label] : labels) {
        if (verb == known) return std::string(label);
    }
    // An unknown verb still reads as words.
    std::string words = verb;
    // For example, "task_list.archived" becomes "task list archived".
    for (char& c : words) {
        if (c == '.' || c == '_') c = ' ';
    }
    return words;
}

nlohmann::json ActivityRow::payload() const {
    // An array or a bare value is replaced too, so "[1]" gives {} and callers can look up keys
    // without nlohmann throwing a type error.
    auto json = platform::json::read(payloadJson);
    return json.is_object() ? json : nlohmann::json::object();
}

std::string ActivityRow::toString() const { return tables::activities.describe(*this, "ActivityRow"); }

std::string FriendRow::toString() const { return tables::friends.describe(*this, "FriendRow"); }

NotesCompanion NotesCompanion::insert(std::string ulid, DateTime createdAt, DateTime updatedAt) {
    NotesCompanion c;
    // The chain yields the base type, so the named companion is what gets returned.
    c.set(&NoteRow::ulid, std::move(ulid)).set(&NoteRow::createdAt, createdAt).set(&NoteRow::updatedAt, updatedAt);
    return c;
}

TaskListsCompanion TaskListsCompanion::insert(std::string ulid, std::string title, DateTime createdAt,
                                              DateTime updatedAt) {
    // The title is not checked here; its bounds are declared on the column.
    TaskListsCompanion c;
    c.set(&TaskListRow::ulid, std::move(ulid))
        .set(&TaskListRow::title, std::move(title))
        .set(&TaskListRow::createdAt, createdAt)
        .set(&TaskListRow::updatedAt, updatedAt);
    return c;
}

TasksCompanion TasksCompanion::insert(std::string ulid, std::string taskListUlid, std::string title,
                                      DateTime createdAt, DateTime updatedAt) {
    TasksCompanion c;
    // Three strings in a row are taken, so swapped arguments still compile; keep the order task,
    // list, title.
    c.set(&TaskRow::ulid, std::move(ulid))
        .set(&TaskRow::taskListUlid, std::move(taskListUlid))
        .set(&TaskRow::title, std::move(title))
        .set(&TaskRow::createdAt, createdAt)
        .set(&TaskRow::updatedAt, updatedAt);
    return c;
}

}  // namespace notes
