/*
 * Writes local note changes to the database and builds the live lists that screens watch. A new
 * note is inserted as a full row; every later change fills a companion with just the columns it
 * touches and goes through one transaction, which adds the time, version and dirty flag. Writes
 * and watches name the same "notes" table, which is how a change reaches the lists. Search and the
 * shared list filter rows in C++ after the query.
 */
#include "notes/data/note_repository.h"

#include "notes/core/text.h"
#include "notes/core/ulid.h"
#include "notes/data/patch.h"
#include "notes/data/statements.h"
#include "platform/sql/statements.h"

namespace notes {

namespace sql = platform::sql;

namespace {

void insertRow(SQLite::Database& c, const sql::Companion& row) { sql::insert(c, row); }

// Runs inside the transaction, so the version it reads and the one it writes belong together: a
// note at version 3 is left at 4 and dirty.
void patchNote(SQLite::Database& c, const std::string& ulid, const NotesCompanion& change, const DateTime& now) {
    patchRow<NoteRow>(c, tables::notes, ulid, change, now, "Unknown note: ");
}

// `query` must already be in lower case, as the comparison is exact. The title is tried first, so
// the body is parsed only when the title does not match.
bool matches(const NoteRow& note, const std::string& query) {
    if (note.title && toLowerText(*note.title).find(query) != std::string::npos) return true;
    return note.parsedBody().searchable().find(query) != std::string::npos;
}

}  // namespace

NoteRepository::NoteRepository(AppDatabase& db, Clock clock) : _db(&db), _clock(std::move(clock)) {}

QCoro::Task<std::string> NoteRepository::create(std::string ownerName, std::string ownerUlid) {
    // A named local rather than a braced temporary, following the rule given at NewNote.
    NewNote note;
    return create(std::move(ownerName), std::move(ownerUlid), std::move(note));
}

QCoro::Task<std::string> NoteRepository::create(std::string ownerName, std::string ownerUlid, NewNote note) {
    // Everything from `this` is taken before the first suspension.
    sql::Database& db = _db->executor();
    const DateTime now = DateTime::local(_clock());
    // A caller's own ULID is used as it stands; otherwise one is made here, and the same value is
    // stored and returned.
    std::string ulid = note.ulid ? *note.ulid : newUlid();

    NotesCompanion row = NotesCompanion::insert(ulid, now, now);
    // The creator is recorded as owner and as last editor. Version 1 with the dirty flag is the
    // starting point from which later patches count up.
    row.set(&NoteRow::title, cleanText(note.title))
        .set(&NoteRow::body, note.body.toJsonString())
        .set(&NoteRow::color, note.color)
        .set(&NoteRow::pinned, note.pinned)
        .set(&NoteRow::archived, note.archived)
        .set(&NoteRow::permission, "owner")
        .set(&NoteRow::ownerUlid, ownerUlid)
        .set(&NoteRow::ownerName, ownerName)
        .set(&NoteRow::lastEditedByName, ownerName)
        .set(&NoteRow::lastEditedAt, now)
        .set(&NoteRow::version, 1)
        .set(&NoteRow::dirty, true);
    sql::Companion record = std::move(row);
    co_await db.write({"notes"}, &insertRow, std::move(record));
    co_return ulid;
}

// Not a coroutine: the row is built and the clock read during the call, and the task returned is
// the one from patch(). Fields left empty in `change` are not set in the row, so their columns
// keep their values.
QCoro::Task<> NoteRepository::update(std::string ulid, NoteChange change) {
    const DateTime now = DateTime::local(_clock());
    NotesCompanion row;
    // With clearTitle set, a title of "Plan" in the same change is ignored and the column becomes
    // null.
    if (change.clearTitle) {
        row.setNull(&NoteRow::title);
    } else if (change.title) {
        row.set(&NoteRow::title, cleanText(change.title));
    }
    if (change.body) row.set(&NoteRow::body, change.body->toJsonString());
    if (change.color) row.set(&NoteRow::color, *change.color);
    if (change.pinned) row.set(&NoteRow::pinned, *change.pinned);
    if (change.archived) row.set(&NoteRow::archived, *change.archived);
    if (change.editorName) row.set(&NoteRow::lastEditedByName, *change.editorName);
    // Set even when no other field is given, so an empty change still counts as an edit and raises
    // the version. Pinning and archiving through their own methods leave this time alone.
    row.set(&NoteRow::lastEditedAt, now);
    return patch(std::move(ulid), std::move(row), now);
}

QCoro::Task<> NoteRepository::setPinned(std::string ulid, bool pinned) {
    NotesCompanion row;
    row.set(&NoteRow::pinned, pinned);
    return patch(std::move(ulid), std::move(row), DateTime::local(_clock()));
}

QCoro::Task<> NoteRepository::setArchived(std::string ulid, bool archived) {
    NotesCompanion row;
    row.set(&NoteRow::archived, archived);
    return patch(std::move(ulid), std::move(row), DateTime::local(_clock()));
}

QCoro::Task<> NoteRepository::softDelete(std::string ulid) {
    const DateTime now = DateTime::local(_clock());
    NotesCompanion row;
    // The row stays in the table with only a deletion time, so the trashing is itself a dirty
    // change that the sync can send.
    row.set(&NoteRow::deletedAt, now);
    return patch(std::move(ulid), std::move(row), now);
}

QCoro::Task<std::optional<NoteRow>> NoteRepository::find(std::string ulid) { return _db->noteByUlid(std::move(ulid)); }

// The function and its arguments are handed over by value, so nothing refers back to the caller's
// variables when the transaction runs. A missing note makes it throw.
QCoro::Task<> NoteRepository::patch(std::string ulid, NotesCompanion change, DateTime now) {
    return _db->executor().transaction({"notes"}, &patchNote, std::move(ulid), std::move(change), now);
}

NoteRepository::Watch<std::vector<NoteRow>> NoteRepository::watch(bool archived, std::optional<std::string> query,
                                                                   Listener<std::vector<NoteRow>> onRows,
                                                                   ErrorListener onError) {
    // " Milk " becomes "milk". A query of blanks only becomes empty and takes the unfiltered
    // watch, like no query at all.
    std::string needle = query ? toLowerText(trimmedView(*query)) : std::string();
    if (needle.empty()) return _db->watchNotes(archived, std::move(onRows), std::move(onError));
    // Filtered on the worker, in C++ on the Unicode text, order kept.
    return {_db->executor(), {"notes"},
            [archived, needle = std::move(needle)](SQLite::Database& c) {
                std::vector<NoteRow> kept;
                for (auto& note : statements::liveNotes(c, archived)) {
                    if (matches(note, needle)) kept.push_back(std::move(note));
                }
                return kept;
            },
            std::move(onRows), std::move(onError)};
}

NoteRepository::Watch<std::optional<NoteRow>> NoteRepository::watchOne(std::string ulid,
                                                                       Listener<std::optional<NoteRow>> onRow,
                                                                       ErrorListener onError) {
    return {_db->executor(), {"notes"},
            [ulid = std::move(ulid)](SQLite::Database& c) { return statements::noteByUlid(c, ulid); },
            std::move(onRow), std::move(onError)};
}

NoteRepository::Watch<std::vector<NoteRow>> NoteRepository::watchSharedWithMe(Listener<std::vector<NoteRow>> onRows,
                                                                               ErrorListener onError) {
    return {_db->executor(), {"notes"},
            [](SQLite::Database& c) {
                std::vector<NoteRow> shared;
                for (auto& note : statements::allLiveNotes(c)) {
                    // Ownership is decided per row by isOwner(), not by comparing with a signed-in
                    // user, so no ulid is needed here.
                    if (!note.isOwner()) shared.push_back(std::move(note));
                }
                return shared;
            },
            std::move(onRows), std::move(onError)};
}

}  // namespace notes
