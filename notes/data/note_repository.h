#pragma once
// Local changes to notes and the live note lists. Every change is written at once, dirty
// and one version up; the sync sends it later. Nothing here talks to a server.

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "notes/data/app_database.h"
#include "notes/data/repository_support.h"
#include "notes/domain/note_body.h"

namespace notes {

// Named arguments of create() and update(). Build them in a local before a co_await:
// GCC 12 destroys an aggregate built inside a co_await expression twice.
struct NewNote {
    std::optional<std::string> title;
    NoteBody body;
    std::string color = "default";
    bool pinned = false;
    // A note archived before it was first stored starts archived.
    bool archived = false;
    // Chosen by the caller when it must name the note before the insert has run.
    std::optional<std::string> ulid;
};

struct NoteChange {
    std::optional<std::string> title;  // trimmed; blank clears the title
    bool clearTitle = false;           // wins over `title`
    std::optional<NoteBody> body;
    std::optional<std::string> color;
    std::optional<bool> pinned;
    std::optional<bool> archived;
    std::optional<std::string> editorName;
};

class NoteRepository {
public:
    explicit NoteRepository(AppDatabase& db, Clock clock = currentTime);

    // Pass empty strings when nobody is signed in. Answers the new note's ULID.
    QCoro::Task<std::string> create(std::string ownerName, std::string ownerUlid);
    QCoro::Task<std::string> create(std::string ownerName, std::string ownerUlid, NewNote note);
    // These fail with StateError("Unknown note: <ULID>") when the note is not there.
    QCoro::Task<> update(std::string ulid, NoteChange change);
    QCoro::Task<> setPinned(std::string ulid, bool pinned);
    QCoro::Task<> setArchived(std::string ulid, bool archived);
    // Moves the note to the trash: hidden from every live list, kept until the sync is done.
    QCoro::Task<> softDelete(std::string ulid);
    // Trashed notes too.
    QCoro::Task<std::optional<NoteRow>> find(std::string ulid);

    template <class T>
    using Watch = platform::sql::Watch<T>;
    template <class T>
    using Listener = std::function<void(const T&)>;
    using ErrorListener = std::function<void(std::exception_ptr)>;

    // Live notes of one archive state, pinned first, then the latest change first. A query
    // keeps the notes whose title or body text contains it, ignoring case.
    Watch<std::vector<NoteRow>> watch(bool archived, std::optional<std::string> query,
                                      Listener<std::vector<NoteRow>> onRows, ErrorListener onError = {});
    // The note, trashed or not, or none; again after every change to notes.
    Watch<std::optional<NoteRow>> watchOne(std::string ulid, Listener<std::optional<NoteRow>> onRow,
                                           ErrorListener onError = {});
    // Live notes that someone else owns, archived or not, the latest change first.
    Watch<std::vector<NoteRow>> watchSharedWithMe(Listener<std::vector<NoteRow>> onRows, ErrorListener onError = {});

private:
    QCoro::Task<> patch(std::string ulid, NotesCompanion change, DateTime now);

    AppDatabase* _db;
    Clock _clock;
};

}  // namespace notes
