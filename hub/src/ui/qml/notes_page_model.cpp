/*
 * Runs the notes page: the list with its search and archive filter, and the editor of the selected
 * note. NotesPageModel watches the repository and hands the rows to NoteListModel; selecting a
 * note makes a NoteEditorModel, which loads the note once, keeps edits in memory and in its
 * ChecklistModel, and saves them after a pause in typing. Loads and saves are detached coroutines,
 * so they check guarded pointers after each wait. A save may outlive its editor, and if the note
 * has gone meanwhile, the text becomes a new note that the page then selects.
 */
#include "notes_page_model.h"

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <utility>

#include "hub/src/hub/qml/hub.h"
#include "hub/src/ui/page_time.h"
#include "notes/data/state_error.h"
#include "platform/async/detach.h"
#include "hub/src/ui/qml/page_support.h"
#include "platform/text/qtext.h"

namespace hub {

namespace {

// One delay shared by all editors. A new value counts from the next edit, because the timer reads
// it at each start.
std::chrono::milliseconds& delaySlot() {
    static std::chrono::milliseconds delay{600};
    return delay;
}

using platform::qtext;

std::string trimmed(const QString& text) { return text.trimmed().toStdString(); }

}  // namespace

// A title of nothing but spaces counts as none. With a title, the body fills the preview; without
// one, the start of the body becomes the heading and the preview stays empty, so the same text is
// not shown twice.
NoteTile noteTile(const notes::NoteRow& row) {
    NoteTile tile{row.ulid, row, {}, {}, {}};
    const std::string title = row.title ? QString::fromStdString(*row.title).trimmed().toStdString() : std::string();
    const notes::NoteBody body = row.parsedBody();
    if (!title.empty()) {
        tile.heading = qtext(title);
        tile.preview = qtext(body.preview());
    } else {
        const std::string preview = body.preview(60);
        tile.heading = preview.empty() ? QStringLiteral("New note") : qtext(preview);
    }
    tile.time = qtext(monthDayTime(row.updatedAt));
    return tile;
}

// ---- NoteListModel

QVariant NoteListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const NoteTile& tile = _items[static_cast<std::size_t>(index.row())];
    switch (role) {
        case UlidRole: return qtext(tile.key);
        case HeadingRole: return tile.heading;
        case PreviewRole: return tile.preview;
        case TimeRole: return tile.time;
        case PinnedRole: return tile.row.pinned;
        case SharedRole: return tile.row.isShared();
        case ColorRole: return qtext(tile.row.color);
        default: return {};
    }
}

QHash<int, QByteArray> NoteListModel::roleNames() const {
    return {{UlidRole, "ulid"},       {HeadingRole, "heading"}, {PreviewRole, "preview"}, {TimeRole, "time"},
            {PinnedRole, "pinned"},   {SharedRole, "shared"},   {ColorRole, "noteColor"}};
}

// Building a tile parses the note's body, so tiles of unchanged rows are used again: with 200 rows
// and one edited, 199 are copied and one is built. `known` points into _items, which must
// therefore stay untouched until the loop is over; tiles are copied out, not moved, so that apply
// still finds the old list whole.
void NoteListModel::show(const std::vector<notes::NoteRow>& rows) {
    std::unordered_map<std::string, const NoteTile*> known;
    known.reserve(_items.size());
    for (const NoteTile& tile : _items) known.emplace(tile.key, &tile);
    std::vector<NoteTile> next;
    next.reserve(rows.size());
    for (const notes::NoteRow& row : rows) {
        const auto found = known.find(row.ulid);
        if (found != known.end() && found->second->row == row) {
            next.push_back(*found->second);
        } else {
            next.push_back(noteTile(row));
        }
    }
    apply(std::move(next));
}

// Answers -1 for a ulid that is not in the list as now filtered.
int NoteListModel::indexOf(const QString& ulid) const {
    const std::string key = ulid.toStdString();
    for (std::size_t i = 0; i < _items.size(); ++i)
        if (_items[i].key == key) return static_cast<int>(i);
    return -1;
}

QString NoteListModel::ulidAt(int row) const {
    return row >= 0 && row < rowCount() ? qtext(_items[static_cast<std::size_t>(row)].key) : QString();
}

// ---- ChecklistModel

int ChecklistModel::rowCount(const QModelIndex& parent) const {
    // The checklists are shown as one flat list, all items of the first, then all of the second,
    // so rows have no children.
    if (parent.isValid()) return 0;
    int rows = 0;
    for (const auto& list : _lists) rows += static_cast<int>(list.size());
    return rows;
}

// Turns a flat row into list and item by taking off the size of each list passed. With lists of 2
// and 3 items, row 3 is not below 2, becomes 1 and gives list 1, item 1; row 5 lies past the end
// and gives nothing.
std::optional<std::pair<int, int>> ChecklistModel::_at(int row) const {
    if (row < 0) return std::nullopt;
    for (std::size_t i = 0; i < _lists.size(); ++i) {
        const int size = static_cast<int>(_lists[i].size());
        if (row < size) return std::make_pair(static_cast<int>(i), row);
        row -= size;
    }
    return std::nullopt;
}

// The reverse for a list's first item: with lists of 2 and 3 items, list 1 starts at row 2.
int ChecklistModel::_firstRowOf(int list) const {
    int row = 0;
    for (int i = 0; i < list; ++i) row += static_cast<int>(_lists[static_cast<std::size_t>(i)].size());
    return row;
}

QVariant ChecklistModel::data(const QModelIndex& index, int role) const {
    // An invalid index has row -1, for which _at answers nothing, so asking before the validity
    // check does no harm.
    const auto at = _at(index.row());
    if (!index.isValid() || !at) return {};
    const auto& list = _lists[static_cast<std::size_t>(at->first)];
    const auto& item = list[static_cast<std::size_t>(at->second)];
    switch (role) {
        case ListRole: return at->first;
        case ItemRole: return at->second;
        case CountRole: return static_cast<int>(list.size());
        case TextRole: return qtext(item.text);
        case DoneRole: return item.done;
        case KeyRole:
            // The list's size is part of the key, so an insertion or removal changes the key of
            // every item in that list: cl-1-0-3 becomes cl-1-0-4.
            return QStringLiteral("cl-%1-%2-%3").arg(at->first).arg(at->second).arg(static_cast<int>(list.size()));
        case FirstRole: return at->second == 0;
        default: return {};
    }
}

QHash<int, QByteArray> ChecklistModel::roleNames() const {
    return {{ListRole, "list"}, {ItemRole, "item"}, {CountRole, "count"}, {TextRole, "itemText"},
            {DoneRole, "done"}, {KeyRole, "key"},   {FirstRole, "first"}};
}

void ChecklistModel::load(std::vector<std::vector<notes::ChecklistItem>> lists) {
    beginResetModel();
    _lists = std::move(lists);
    endResetModel();
}

// Unlike setDone this sends no dataChanged, so views are not told to read the text again at each
// keystroke.
void ChecklistModel::setText(int row, const QString& text) {
    const auto at = _at(row);
    if (!at) return;
    auto& item = _lists[static_cast<std::size_t>(at->first)][static_cast<std::size_t>(at->second)];
    item = item.copyWith(text.toStdString());
}

void ChecklistModel::setDone(int row, bool done) {
    const auto at = _at(row);
    if (!at) return;
    auto& item = _lists[static_cast<std::size_t>(at->first)][static_cast<std::size_t>(at->second)];
    item = item.copyWith(std::nullopt, done);
    emit dataChanged(index(row), index(row), {DoneRole});
}

// The new item goes into the same list as `row`, even after its last item. With lists of 2 and 3
// items, row 1 gets a third item in list 0 at row 2, and list 1 now starts at row 3. Answers the
// new row, or -1 when `row` does not exist.
int ChecklistModel::insertAfter(int row) {
    const auto at = _at(row);
    if (!at) return -1;
    auto& list = _lists[static_cast<std::size_t>(at->first)];
    beginInsertRows({}, row + 1, row + 1);
    list.insert(list.begin() + at->second + 1, notes::ChecklistItem{});
    endInsertRows();
    // Every item of the list carries the new count (and those after it their new place).
    const int first = _firstRowOf(at->first);
    emit dataChanged(index(first), index(first + static_cast<int>(list.size()) - 1));
    return row + 1;
}

void ChecklistModel::remove(int row) {
    const auto at = _at(row);
    if (!at) return;
    auto& list = _lists[static_cast<std::size_t>(at->first)];
    beginRemoveRows({}, row, row);
    list.erase(list.begin() + at->second);
    // A list that loses its last item goes too, and the lists after it move down by one number.
    // `list` refers to the erased element from here on and must not be used again.
    if (list.empty()) _lists.erase(_lists.begin() + at->first);
    endRemoveRows();
    // The removal may have changed list numbers, places and counts well beyond one list, so all
    // remaining rows are announced. When nothing remains there is no valid range to name.
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
}

// The list starts with one blank item, because a list without items would have no row to show or
// type in. It comes last, so no other row changes.
void ChecklistModel::appendList() {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    _lists.push_back({notes::ChecklistItem{}});
    endInsertRows();
}

// ---- NoteEditorModel

void NoteEditorModel::setAutosaveDelay(std::chrono::milliseconds delay) { delaySlot() = delay; }
std::chrono::milliseconds NoteEditorModel::autosaveDelay() { return delaySlot(); }

NoteEditorModel::NoteEditorModel(NotesPageModel& page, QString ulid)
    : QObject(&page), _page(&page), _hub(page.hub()), _ulid(std::move(ulid)) {
    // Each edit restarts the timer, so it fires once, after the last edit of a burst.
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, [this] {
        // A single-shot timer is already inactive when its timeout arrives, so nothing waits to be
        // saved any more, though the write itself only starts now.
        emit savePendingChanged();
        if (auto draft = _draft()) platform::async::detach(_write(_hub, _page, std::move(*draft)), "note save");
    });
    platform::async::detach(_load(), "note load");
}

NoteEditorModel::~NoteEditorModel() {
    // An inactive timer means no edit is waiting, and then nothing is written.
    if (!_timer.isActive()) return;
    _timer.stop();
    // The last changes are written even though the editor is gone by the time they land.
    if (auto draft = _draft()) platform::async::detach(_write(_hub, _page, std::move(*draft)), "note save");
}

// Empty until the note is loaded and for the user's own notes. An owner name that is missing or
// blank is shown as a friend.
QString NoteEditorModel::sharedBy() const {
    if (!_row || _row->isOwner()) return {};
    const bool known = _row->ownerName && !QString::fromStdString(*_row->ownerName).trimmed().isEmpty();
    return QStringLiteral("Shared by ") + (known ? qtext(*_row->ownerName) : QStringLiteral("a friend"));
}

QString NoteEditorModel::color() const { return _row ? qtext(_row->color) : QStringLiteral("default"); }

// Empty until a last edit is known. The editor's name is added only on notes that belong to
// someone else.
QString NoteEditorModel::footer() const {
    if (!_row || !_row->lastEditedAt) return {};
    QString text = QStringLiteral("Edited ") + qtext(monthDayTime(*_row->lastEditedAt));
    if (_row->lastEditedByName && !_row->lastEditedByName->empty() && !_row->isOwner())
        text += QStringLiteral(" by ") + qtext(*_row->lastEditedByName);
    return text;
}

// The editor may be deleted while the row is fetched, so the ulid is copied first and `self` is
// checked before any member is used afterwards, in the failure branch too.
QCoro::Task<> NoteEditorModel::_load() {
    QPointer<NoteEditorModel> self(this);
    QPointer<Hub> hub = _hub;
    const std::string ulid = _ulid.toStdString();
    std::optional<notes::NoteRow> row;
    try {
        if (!hub) co_return;
        row = co_await hub->data().noteRepo().find(ulid);
    } catch (...) {
        if (self && _page) _page->reportFailure(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    // A note that is missing or deleted clears the selection. That only schedules this editor for
    // deletion, so returning from here is still in order.
    if (!row || row->deletedAt) {
        if (_page) _page->select(QString());
        co_return;
    }
    const notes::NoteBody body = row->parsedBody();
    _title = row->title ? qtext(*row->title) : QString();
    _body = qtext(body.text);
    _checklists.load(body.checklists);
    // The row is moved in last, once title, body and checklists have been taken from it, so
    // listeners to rowChanged find them all in place.
    _row = std::move(row);
    emit rowChanged();
}

// Announces only the step from nothing pending to pending. With the delay at 600 ms, edits at 0,
// 300 and 500 ms send one signal at 0 and lead to one save at 1100 ms.
void NoteEditorModel::_changed() {
    const bool was = _timer.isActive();
    _timer.start(delaySlot());
    if (!was) emit savePendingChanged();
}

// As in the other setters, the value changes before the timer starts, so the draft made at the
// timeout includes it.
void NoteEditorModel::setTitle(const QString& text) {
    if (!canEdit()) return;
    _title = text;
    _changed();
}

void NoteEditorModel::setBody(const QString& text) {
    if (!canEdit()) return;
    _body = text;
    _changed();
}

void NoteEditorModel::setItemText(int row, const QString& text) {
    if (!canEdit()) return;
    _checklists.setText(row, text);
    _changed();
}

void NoteEditorModel::setItemDone(int row, bool done) {
    if (!canEdit()) return;
    _checklists.setDone(row, done);
    _changed();
}

int NoteEditorModel::insertItemAfter(int row) {
    if (!canEdit()) return -1;
    const int added = _checklists.insertAfter(row);
    // Only a real insertion asks for a save; an unknown row changes nothing.
    if (added >= 0) _changed();
    return added;
}

void NoteEditorModel::removeItem(int row) {
    if (!canEdit()) return;
    _checklists.remove(row);
    _changed();
}

void NoteEditorModel::addChecklist() {
    if (!canEdit()) return;
    _checklists.appendList();
    _changed();
}

std::optional<NoteEditorModel::Draft> NoteEditorModel::_draft() const {
    // Read-only notes never write.
    if (!canEdit()) return std::nullopt;
    // A full copy of the text and checklists, so the write does not depend on the editor or on
    // later typing. Only the title is trimmed; one left blank counts as no title.
    Draft draft;
    draft.ulid = _ulid.toStdString();
    const std::string title = trimmed(_title);
    if (!title.empty()) draft.title = title;
    draft.body.text = _body.toStdString();
    draft.body.checklists = _checklists.lists();
    // The user's names and ulid are taken now, because the session may change before the write
    // needs them, above all for the new note made when the old one is gone.
    if (_hub) {
        if (auto user = _hub->session().user()) {
            draft.editorName = user->displayName();
            draft.ownerName = user->displayName();
            draft.ownerUlid = user->ulid;
        }
    }
    return draft;
}

// Uses its parameters only and no member, because the destructor starts it too and the editor is
// then gone before it ends. The page is needed just for reporting, so without it the save still
// goes through.
QCoro::Task<> NoteEditorModel::_write(QPointer<Hub> hub, QPointer<NotesPageModel> page, Draft draft) {
    if (!hub) co_return;
    bool gone = false;
    try {
        notes::NoteChange change;
        change.title = draft.title;
        // A change without a title, such as the one setColor sends, does not ask for the title's
        // removal, so a cleared title has to be stated outright.
        change.clearTitle = !draft.title.has_value();
        change.body = draft.body;
        change.editorName = draft.editorName;
        co_await hub->data().noteRepo().update(draft.ulid, std::move(change));
        co_return;
    } catch (const notes::StateError&) {
        // co_await is not allowed in a catch handler, so this only marks the case and the new note
        // is created after the try block.
        gone = true;
    } catch (...) {
        if (page) page->reportFailure(std::current_exception());
        co_return;
    }
    // The hub may have gone while the update was awaited, so it is checked again.
    if (!gone || !hub) co_return;
    // The note went away under the editor: its text is kept as a new note of the user's.
    try {
        notes::NewNote note;
        note.title = draft.title;
        note.body = draft.body;
        const std::string created =
            co_await hub->data().noteRepo().create(draft.ownerName, draft.ownerUlid, std::move(note));
        if (page) page->rescued(qtext(created));
    } catch (...) {
        if (page) page->reportFailure(std::current_exception());
    }
}

// Starts a waiting save at once but does not wait for it to finish. Without a waiting save it does
// nothing.
void NoteEditorModel::flush() {
    if (!_timer.isActive()) return;
    _timer.stop();
    emit savePendingChanged();
    if (auto draft = _draft()) platform::async::detach(_write(_hub, _page, std::move(*draft)), "note save");
}

// Runs one change on the repository and then reads the row back, so colour, pin and archive state
// show what was stored. Only _row is replaced: the title, body and checklists in memory may hold
// unsaved typing and stay as they are.
QCoro::Task<> NoteEditorModel::_patch(std::function<QCoro::Task<>(notes::NoteRepository&)> action) {
    QPointer<NoteEditorModel> self(this);
    QPointer<Hub> hub = _hub;
    const std::string ulid = _ulid.toStdString();
    std::optional<notes::NoteRow> row;
    try {
        if (!hub) co_return;
        co_await action(hub->data().noteRepo());
        // Each wait may outlast the hub, so it is checked before the second use as well.
        if (!hub) co_return;
        row = co_await hub->data().noteRepo().find(ulid);
    } catch (...) {
        if (self && _page) _page->reportFailure(std::current_exception());
        co_return;
    }
    if (!self || !row) co_return;
    _row = std::move(row);
    emit rowChanged();
}

void NoteEditorModel::setColor(const QString& key) {
    if (!canEdit()) return;
    std::string ulid = _ulid.toStdString();
    // The change carries the colour alone, so text still waiting for its save is left to the
    // timer.
    platform::async::detach(_patch([ulid, color = key.toStdString()](notes::NoteRepository& repo) {
                                notes::NoteChange change;
                                change.color = color;
                                return repo.update(ulid, std::move(change));
                            }),
                            "note colour");
}

void NoteEditorModel::togglePinned() {
    if (!isOwner() || !canEdit()) return;
    // The wanted state is fixed here from the loaded row and passed as a value, not as a toggle,
    // so the write does not depend on what the editor holds when it runs.
    platform::async::detach(_patch([ulid = _ulid.toStdString(), pinned = !pinned()](notes::NoteRepository& repo) {
                                return repo.setPinned(ulid, pinned);
                            }),
                            "note pin");
}

void NoteEditorModel::toggleArchived() {
    if (!isOwner() || !canEdit()) return;
    platform::async::detach(
        _patch([ulid = _ulid.toStdString(), archived = !archived()](notes::NoteRepository& repo) {
            return repo.setArchived(ulid, archived);
        }),
        "note archive");
}

void NoteEditorModel::deleteNote() {
    if (!isOwner() || !canEdit()) return;
    // A waiting save is dropped, not flushed. If it landed after the deletion, _write could take
    // the note for one that vanished and bring its text back as a new note.
    if (_timer.isActive()) {
        _timer.stop();
        emit savePendingChanged();
    }
    platform::async::detach(_delete(), "note delete");
}

QCoro::Task<> NoteEditorModel::_delete() {
    QPointer<NotesPageModel> page = _page;
    QPointer<Hub> hub = _hub;
    const QString ulid = _ulid;
    try {
        if (!hub) co_return;
        co_await hub->data().noteRepo().softDelete(ulid.toStdString());
    } catch (...) {
        if (page) page->reportFailure(std::current_exception());
        co_return;
    }
    // The user may have picked another note during the wait, and that selection must stay.
    if (page && page->selected() == ulid) page->select(QString());
}

// ---- NotesPageModel

NotesPageModel::NotesPageModel(QObject* parent) : QObject(parent) {}

// Left to QObject's own clean-up of children, the editor would be destroyed only after this
// class's members are gone.
NotesPageModel::~NotesPageModel() {
    // The editor's last save goes out while the page still answers for it.
    delete _editor;
    _editor = nullptr;
}

void NotesPageModel::setHub(Hub* hub) {
    if (_hub == hub) return;
    if (_hub) disconnect(_hub, nullptr, this, nullptr);
    _hub = hub;
    if (_hub) connect(_hub, &Hub::changed, this, &NotesPageModel::sessionChanged);
    emit hubChanged();
    emit sessionChanged();
    _watch();
}

bool NotesPageModel::needsSignIn() const {
    return _hub && _hub->session().state(HubApp::notes) == AppAuthState::needsSignIn;
}

// Creating a note takes the user's name and ulid, so a hub without a user cannot write.
bool NotesPageModel::canWrite() const { return _hub && _hub->session().user().has_value(); }

void NotesPageModel::setQuery(const QString& query) {
    if (_query == query) return;
    _query = query;
    emit queryChanged();
    _watch();
    // _watch returns early without a hub, yet the message depends on the query too. With a hub
    // this second call finds nothing new and stays silent.
    _listMoved();
}

void NotesPageModel::setArchived(bool archived) {
    if (_archived == archived) return;
    _archived = archived;
    emit archivedChanged();
    _watch();
}

// An empty ulid closes the editor. The new editor is in place before selectedChanged, so views
// switch straight to it, while the old one lives until control is back in the event loop.
void NotesPageModel::select(const QString& ulid) {
    if (_selected == ulid) return;
    _selected = ulid;
    NoteEditorModel* old = _editor;
    _editor = ulid.isEmpty() ? nullptr : new NoteEditorModel(*this, ulid);
    emit selectedChanged();
    // After the views have let go of it; a pending save is written then.
    if (old) {
        old->setParent(nullptr);
        old->deleteLater();
    }
}

// Starts the watch again for the present filter. _answered is kept, so the former rows stay on
// show until the new ones arrive, with no step back to loading. An empty query is passed as none.
void NotesPageModel::_watch() {
    if (!_hub) {
        _watchRows.stop();
        return;
    }
    std::optional<std::string> query;
    if (!_query.isEmpty()) query = _query.toStdString();
    // The callbacks use `this` without a guard, so this watch must not outlive the page; that is
    // why it is held in a member.
    _watchRows = _hub->data().noteRepo().watch(
        _archived, std::move(query),
        [this](const std::vector<notes::NoteRow>& rows) {
            _notes.show(rows);
            _answered = true;
            _error.clear();
            _listMoved();
        },
        [this](std::exception_ptr error) {
            _error = messageOf(std::move(error));
            // listState knows a failure by a non-empty _error, so an empty message would hide it.
            if (_error.isEmpty()) _error = QStringLiteral("Something went wrong.");
            _listMoved();
        });
    _listMoved();
}

// Compares state and message together and signals only when one differs. Starting a search that
// has hits turns rows/No notes yet. into rows/No notes match. and signals; one more note in a list
// that already had rows does not.
void NotesPageModel::_listMoved() {
    const QString state = listState() + QLatin1Char('/') + listMessage();
    if (state == _shownState) return;
    _shownState = state;
    emit listChanged();
}

// Clearing _answered as well makes the list show as loading until the new watch answers.
void NotesPageModel::retry() {
    _error.clear();
    _answered = false;
    _watch();
}

// An error wins over rows already held, and loading lasts until the first answer, so a list that
// has not been read is not called empty.
QString NotesPageModel::listState() const {
    if (!_error.isEmpty()) return QStringLiteral("error");
    if (!_answered) return QStringLiteral("loading");
    return _notes.rowCount() == 0 ? QStringLiteral("empty") : QStringLiteral("rows");
}

// Outside the error state the text for an empty list is given even when there are rows; listState
// tells whether it applies.
QString NotesPageModel::listMessage() const {
    if (!_error.isEmpty()) return _error;
    if (!_query.isEmpty()) return QStringLiteral("No notes match.");
    return _archived ? QStringLiteral("Nothing archived.") : QStringLiteral("No notes yet.");
}

void NotesPageModel::reportFailure(std::exception_ptr error) { emit notice(messageOf(std::move(error))); }

// Leaves the archive first, so the list follows the notes that are not archived when the new one
// is selected.
void NotesPageModel::rescued(const QString& ulid) {
    setArchived(false);
    select(ulid);
    emit notice(QString::fromUtf8(kMovedToNewNote));
}

void NotesPageModel::newNote() {
    if (!canWrite()) return;
    platform::async::detach(_create(), "new note");
}

QCoro::Task<> NotesPageModel::_create() {
    QPointer<NotesPageModel> self(this);
    QPointer<Hub> hub = _hub;
    std::string ulid;
    try {
        const auto user = hub ? hub->session().user() : std::nullopt;
        if (!user) co_return;
        ulid = co_await hub->data().noteRepo().create(user->displayName(), user->ulid);
    } catch (...) {
        if (self) reportFailure(std::current_exception());
        co_return;
    }
    // setArchived and select work on this page, which may have been closed while the note was
    // created; the note itself is kept.
    if (!self) co_return;
    setArchived(false);
    select(qtext(ulid));
}

}  // namespace hub
