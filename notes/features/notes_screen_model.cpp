/*
 * Turns the scope's live notes, filter and selection into one flat list of section headers and
 * note rows, with the texts around it. A change of the notes or the filter runs _rebuild(), which
 * regroups the rows and announces either changed data or a reset; data() then works out a tile's
 * texts when a view asks. User actions write to the repository, the scope or the router, and the
 * rows follow once the scope reports the change. Archiving is the exception: it hides the row
 * first and brings it back if the write fails.
 */
#include "notes/features/notes_screen_model.h"

#include <algorithm>

#include <QtGui/QColor>

#include "notes/core/formatting.h"
#include "notes/domain/participant.h"
#include "notes/core/notes_theme.h"
#include "notes/data/note_repository.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/features/error_text.h"
#include "notes/features/notices.h"
#include "notes/features/router.h"
#include "notes/scope.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace notes {

namespace {

using platform::qtext;

// A missing title and one of blanks both come out empty, so callers have one case to test; "  Milk
// " gives "Milk".
std::string trimmed(const std::optional<std::string>& s) {
    return s ? QString::fromStdString(*s).trimmed().toStdString() : std::string();
}

// The number of a "new:<n>" selection, or -1.
int newNumber(const std::optional<std::string>& selection) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (!selection || selection->rfind("new:", 0) != 0) return -1;
    bool ok = false;
    // "new:7" gives 7; "new:", "new:x" and a number too large for an int fail the conversion and
    // give -1.
    const int n = QString::fromStdString(selection->substr(4)).toInt(&ok);
    return ok ? n : -1;
}

}  // namespace

// Parsing the body is kept apart from the rest of the tile so that data() can hold on to the
// result between reads.
NoteBodyTexts noteBodyTexts(const NoteRow& note) {
    const NoteBody body = note.parsedBody();
    return {body.preview(), body.totalItems(), body.doneItems()};
}

// For callers with no parsed body at hand: it parses the body on every call.
NoteTileTexts noteTileTexts(const NoteRow& note, platform::sql::Micros now) {
    return noteTileTexts(note, noteBodyTexts(note), now);
}

NoteTileTexts noteTileTexts(const NoteRow& note, const NoteBodyTexts& body, platform::sql::Micros now) {
    NoteTileTexts t;
    const std::string title = trimmed(note.title);
    const std::string& preview = body.preview;
    if (!title.empty()) {
        t.title = qtext(title);
        t.preview = qtext(preview);
    } else if (!preview.empty()) {
        // The preview moves up to stand in for the title and t.preview stays empty, so the same
        // text is not shown twice.
        t.title = qtext(preview);
    } else {
        t.title = QStringLiteral("Untitled");
        t.titleMuted = true;
    }
    // The time of the last edit wins; the row's update time serves only where no edit time is
    // recorded.
    const Micros edited = note.lastEditedAt ? note.lastEditedAt->instant() : note.updatedAt.instant();
    t.when = qtext(ago(edited, now, platform::sql::localZone()));
    // Two of five items ticked gives "2/5 done"; a note without items leaves the text empty.
    if (body.totalItems > 0) t.checklist = QStringLiteral("%1/%2 done").arg(body.doneItems).arg(body.totalItems);
    // An owner sees the people the note is shared with, anyone else a label telling what they may
    // do; a tile never carries both.
    if (note.isOwner()) {
        for (const auto& p : note.shares()) t.faces << qtext(p.name);
    } else {
        t.sharedLabel = note.permission == "read" ? QStringLiteral("view only") : QStringLiteral("shared");
    }
    t.unsynced = note.dirty;
    return t;
}

// An empty `clock` falls back to currentTime. For the counter, a selection of "new:4" starts it at
// 5, while a ULID or no selection gives -1 and so starts it at 0.
NotesScreenModel::NotesScreenModel(Scope& scope, Router* router, Notices& notices, Clock clock, QObject* parent)
    : QAbstractListModel(parent), _scope(&scope), _router(router), _notices(&notices),
      _clock(clock ? std::move(clock) : Clock(currentTime)) {
    // A remounted screen goes on counting after the pane's "new:<n>", so a press still
    // opens a fresh editor.
    _newCounter = newNumber(scope.selectedNote().value()) + 1;
    connect(&scope.notes(), &Observable::changed, this, [this] { _rebuild(); });
    connect(&scope.notesFilter(), &Observable::changed, this, [this] { _rebuild(); });
    connect(&scope.selectedNote(), &Observable::changed, this, [this] {
        // The row selected before is not known here, so the whole range is told to read
        // SelectedRole again. An empty list has no valid first or last index, hence the check.
        if (!_entries.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
        Q_EMIT selectionChanged();
    });
    // The connections above react only to later changes; this call fills the list with what the
    // scope already holds.
    _rebuild();
}

// Writes still running hold their own reference to this flag and read it after resuming, before
// they touch the model or its notices.
NotesScreenModel::~NotesScreenModel() { *_alive = false; }

int NotesScreenModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_entries.size());
}

// Section headers give an empty string, as do rows out of range.
QString NotesScreenModel::ulidAt(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    const NoteListEntry& e = _entries[static_cast<std::size_t>(row)];
    return e.note ? qtext(e.note->ulid) : QString();
}

// Roles that need only the row's own fields are answered first, so asking for a pin or a tint
// never parses a body.
QVariant NotesScreenModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const NoteListEntry& e = _entries[static_cast<std::size_t>(index.row())];
    if (role == SectionRole) return e.section;
    // A header has no note to read: its ULID is an empty string and its other roles are invalid
    // values.
    if (!e.note) return role == UlidRole ? QVariant(QString()) : QVariant();
    const NoteRow& n = *e.note;
    switch (role) {
    case UlidRole: return qtext(n.ulid);
    case PinnedRole: return n.pinned;
    case ArchivedRole: return n.archived;
    case CanEditRole: return n.canEdit();
    // In the narrow layout no row is marked, even while the scope still holds a selection.
    case SelectedRole: return _wide && _scope->selectedNote().value() == n.ulid;
    case TintRole: {
        const auto tint = noteTint(n.color);
        return tint ? QVariant(QColor::fromRgba(*tint)) : QVariant(QColor(Qt::transparent));
    }
    default: break;
    }
    // Parsed on the first read and kept in the entry; _rebuild() carries it over while the body
    // stays the same.
    if (!e.body) e.body = noteBodyTexts(n);
    // Only the body's texts are cached. The rest is built again on each read, so the age in
    // WhenRole follows the clock.
    const NoteTileTexts t = noteTileTexts(n, *e.body, _clock());
    switch (role) {
    case TitleRole: return t.title;
    case TitleMutedRole: return t.titleMuted;
    case WhenRole: return t.when;
    case PreviewRole: return t.preview;
    case ChecklistRole: return t.checklist;
    case FacesRole: return t.faces;
    case SharedLabelRole: return t.sharedLabel;
    case UnsyncedRole: return t.unsynced;
    default: return {};
    }
}

QHash<int, QByteArray> NotesScreenModel::roleNames() const {
    return {{SectionRole, "section"},     {UlidRole, "ulid"},         {TitleRole, "title"},
            {TitleMutedRole, "titleMuted"}, {WhenRole, "when"},        {PreviewRole, "preview"},
            {ChecklistRole, "checklist"}, {FacesRole, "faces"},       {SharedLabelRole, "sharedLabel"},
            {UnsyncedRole, "unsynced"},   {PinnedRole, "pinned"},     {ArchivedRole, "archived"},
            {CanEditRole, "canEdit"},     {TintRole, "tint"},         {SelectedRole, "selected"}};
}

bool NotesScreenModel::archived() const { return _scope->notesFilter().value().archived; }
QString NotesScreenModel::title() const { return archived() ? QStringLiteral("Archive") : QStringLiteral("Notes"); }
QString NotesScreenModel::query() const { return qtext(_scope->notesFilter().value().query); }
QString NotesScreenModel::searchHint() const {
    return archived() ? QStringLiteral("Search archive") : QStringLiteral("Search");
}
bool NotesScreenModel::loading() const { return _scope->notes().status() == LiveStatus::loading; }

QString NotesScreenModel::errorText() const {
    auto& live = _scope->notes();
    // The qualified name is needed: inside the class, plain errorText would find this method
    // instead of the free function.
    return live.status() == LiveStatus::error ? notes::errorText(live.error()) : QString();
}

QString NotesScreenModel::emptyIcon() const { return archived() ? QStringLiteral("archive") : QStringLiteral("edit"); }

QString NotesScreenModel::emptyTitle() const {
    // The query is tested before the archive, so a search in the archive without hits says "No
    // matches", not "Nothing archived".
    if (!query().isEmpty()) return QStringLiteral("No matches");
    return archived() ? QStringLiteral("Nothing archived") : QStringLiteral("Capture your first note");
}

QString NotesScreenModel::emptyMessage() const {
    if (!query().isEmpty()) return QStringLiteral("Nothing in your notes matches \"%1\".").arg(query());
    return archived() ? QStringLiteral("Drag a note to the left to archive it. Archived notes stay searchable.")
                      : QStringLiteral(
                            "Click the pencil to start. The first line becomes the title, and everything saves as you "
                            "type.");
}

bool NotesScreenModel::showMore() const { return _loaded && !archived() && query().isEmpty(); }

void NotesScreenModel::setWide(bool wide) {
    if (wide == _wide) return;
    _wide = wide;
    // SelectedRole depends on _wide, so every row has to be read again when the layout changes.
    if (!_entries.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
    Q_EMIT wideChanged();
}

QString NotesScreenModel::selection() const {
    const auto& s = _scope->selectedNote().value();
    return s ? qtext(*s) : QString();
}

// Empty both for no selection and for a new note; editorUlid() is what finds the ULID of a new
// note already stored.
QString NotesScreenModel::paneUlid() const {
    const QString s = selection();
    return s.startsWith(QLatin1String("new:")) ? QString() : s;
}

void NotesScreenModel::_rebuild() {
    auto& live = _scope->notes();
    std::vector<NoteListEntry> next;
    // While the notes load or after an error `next` stays empty, so the list is cleared.
    _loaded = live.status() == LiveStatus::data;
    if (_loaded && live.data()) {
        const auto& rows = *live.data();
        // A ULID leaves the hidden set once the data no longer holds it.
        for (auto it = _hidden.begin(); it != _hidden.end();) {
            // Without this pruning, a note archived here and moved back later would still be left
            // out of the list.
            const bool present = std::any_of(rows.begin(), rows.end(), [&](const NoteRow& r) { return r.ulid == *it; });
            it = present ? std::next(it) : _hidden.erase(it);
        }
        // Splitting in one pass keeps the order of the live data within each group. The pointers
        // lead into `rows` and are used only before this method returns.
        std::vector<const NoteRow*> pinned, others;
        for (const auto& r : rows) {
            if (_hidden.count(r.ulid)) continue;
            (r.pinned ? pinned : others).push_back(&r);
        }
        if (!pinned.empty()) {
            next.push_back({QStringLiteral("Pinned"), std::nullopt, std::nullopt});
            for (const auto* r : pinned) next.push_back({{}, *r, std::nullopt});
        }
        if (!others.empty()) {
            // The second header appears only below pinned notes or in the archive. Two pinned and
            // three other notes make seven entries; three unpinned notes outside the archive make
            // just three.
            if (!pinned.empty() || archived()) next.push_back({QStringLiteral("Notes"), std::nullopt, std::nullopt});
            for (const auto* r : others) next.push_back({{}, *r, std::nullopt});
        }
    }
    // Same shape means the same headers and ULIDs at the same positions. A changed sync mark
    // passes; pinning a note moves it under another header and does not.
    const bool sameShape = next.size() == _entries.size() &&
                           std::equal(next.begin(), next.end(), _entries.begin(), [](const auto& a, const auto& b) {
                               return a.section == b.section && (a.note ? a.note->ulid : std::string()) ==
                                                                      (b.note ? b.note->ulid : std::string());
                           });
    if (sameShape) {
        // A row whose body is unchanged (a flag, a sync mark) keeps what its tile read of it.
        for (std::size_t i = 0; i < next.size(); ++i)
            if (next[i].note && _entries[i].body && next[i].note->body == _entries[i].note->body)
                next[i].body = std::move(_entries[i].body);
        // Replaced only after the loop, which still compares with the old entries and takes their
        // parsed texts.
        _entries = std::move(next);
        if (!_entries.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    } else {
        // A reset makes views drop their rows and start again, so it is kept for a changed
        // structure. Parsed texts are not carried over here.
        beginResetModel();
        _entries = std::move(next);
        endResetModel();
    }
    // Sent even when no row differs, since the title, the loading state and the empty texts depend
    // on the filter and status too.
    Q_EMIT changed();
}

// The pointer leads into _entries and holds only until the next _rebuild(). Hidden notes are not
// found, so archiving one again while it is hidden does nothing.
const NoteRow* NotesScreenModel::_row(const std::string& ulid) const {
    for (const auto& e : _entries)
        if (e.note && e.note->ulid == ulid) return &*e.note;
    return nullptr;
}

void NotesScreenModel::setQuery(const QString& text) {
    _scope->notesFilter().set(_scope->notesFilter().value().withQuery(text.toStdString()));
}

void NotesScreenModel::showArchive() { _scope->notesFilter().set(NotesFilter{"", true}); }
void NotesScreenModel::showNotes() { _scope->notesFilter().set(NotesFilter{"", false}); }

// The wide layout shows the note in the pane through the selection, the narrow one pushes a page;
// without a router the latter does nothing.
void NotesScreenModel::open(const QString& ulid) {
    if (_wide) {
        _scope->selectedNote().set(ulid.toStdString());
    } else if (_router) {
        _router->pushTo("/note/" + ulid.toStdString());
    }
}

// The number grows with each press, so the selection becomes a new value, such as "new:5" after
// "new:4", even when a new note is already open.
void NotesScreenModel::newNote() {
    if (_wide) {
        _scope->selectedNote().set("new:" + std::to_string(_newCounter));
        ++_newCounter;
    } else if (_router) {
        _router->pushTo("/note");
    }
}

void NotesScreenModel::closePane() { _scope->selectedNote().set(std::nullopt); }

// A selection "new:3" keeps that name after its note is stored. This looks up the ULID recorded by
// newNoteStored(), and is empty until there is one.
QString NotesScreenModel::editorUlid(const QString& selection) const {
    if (!selection.startsWith(QLatin1String("new:"))) return selection;
    const auto& stored = _scope->paneNewNotes();
    const auto it = stored.find(selection.toStdString());
    return it == stored.end() ? QString() : qtext(it->second);
}

void NotesScreenModel::newNoteStored(const QString& selection, const QString& ulid) {
    if (!selection.startsWith(QLatin1String("new:")) || ulid.isEmpty()) return;
    // Recorded in the scope, not here, so a remounted screen still finds the note.
    _scope->paneNewNotes()[selection.toStdString()] = ulid.toStdString();
}

bool NotesScreenModel::canSwipe(const QString& ulid) const {
    const NoteRow* r = _row(ulid.toStdString());
    return r && r->canEdit();
}

void NotesScreenModel::togglePin(const QString& ulid) {
    const NoteRow* r = _row(ulid.toStdString());
    if (!r || !r->canEdit()) return;
    // The row is read before anything suspends, as a later _rebuild() would leave `r` dangling.
    QCoro::Task<> writing = _scope->noteRepository().setPinned(r->ulid, !r->pinned);
    // The lambda captures nothing and takes all it needs as parameters: those are copied into the
    // coroutine, while captures would die with the temporary lambda at the end of this statement.
    platform::async::detach(
        [](QCoro::Task<> write, std::shared_ptr<bool> alive, Notices* notices) -> QCoro::Task<> {
            try {
                co_await std::move(write);
            } catch (const std::exception&) {
                // Nothing changed on screen: the list shows what is stored.
                if (*alive) notices->showError(notes::saveFailedText(std::current_exception()));
            }
        }(std::move(writing), _alive, _notices),
        "pin a note");
}

void NotesScreenModel::archive(const QString& ulid) {
    platform::async::detach(archiveNow(ulid.toStdString()), "archive a note");
}

// Takes the ULID by value because the coroutine can outlive the caller's string.
QCoro::Task<> NotesScreenModel::archiveNow(std::string ulid) {
    const NoteRow* r = _row(ulid);
    if (!r || !r->canEdit()) co_return;
    // Read before _rebuild() below, which replaces the entries `r` points into.
    const bool target = !r->archived;
    // The row disappears at once, without waiting for the write; _rebuild() lets go of the ULID
    // when the live data no longer holds the note.
    _hidden.insert(ulid);
    _rebuild();
    // Copies for use after the wait, when this model may be gone and its members must not be read.
    auto alive = _alive;
    Scope* scope = _scope;
    Notices* notices = _notices;
    try {
        co_await scope->noteRepository().setArchived(ulid, target);
    } catch (const std::exception& e) {
        if (!*alive) co_return;
        // The write did not happen: show the row again.
        _hidden.erase(ulid);
        _rebuild();
        notices->showError(QString::fromUtf8(e.what()));
        co_return;
    }
    if (!*alive) co_return;
    // The undo action holds the scope and not the model, so it works after this screen is closed.
    // It writes the opposite of `target`: undoing an archive writes false.
    notices->show(target ? QStringLiteral("Note archived") : QStringLiteral("Note moved back to Notes"), false,
                  QStringLiteral("Undo"), [scope, ulid, target] {
                      if (scope->isDisposed()) return;
                      platform::async::detach(scope->noteRepository().setArchived(ulid, !target), "undo archiving");
                  });
}

// Returns without waiting for the sync; notes it brings reach the list through the live data and
// _rebuild().
void NotesScreenModel::refresh() { platform::async::detach(_scope->sync().syncNow(), "sync notes"); }
void NotesScreenModel::openTrash() {
    if (_router) _router->pushTo("/trash");
}
void NotesScreenModel::openSettings() {
    if (_router) _router->pushTo("/settings");
}

}  // namespace notes
