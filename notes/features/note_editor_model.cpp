#include "notes/features/note_editor_model.h"

#include <algorithm>

#include <qcoro/qcorosignal.h>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include "notes/core/formatting.h"
#include "notes/core/ulid.h"
#include "notes/domain/participant.h"
#include "notes/data/auth/auth_notifier.h"
#include "notes/data/note_repository.h"
#include "notes/data/repository_support.h"
#include "notes/data/state_error.h"
#include "notes/features/notices.h"
#include "notes/features/router.h"
#include "notes/scope.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace notes {

namespace {

using platform::qtext;

// The draft's title as typed and its body, which takes over the draft's text and lists:
// a long note is not copied again on its way to the database.
std::pair<std::string, NoteBody> takeText(NoteSaver::Draft& draft) {
    auto [title, rest] = splitNoteText(draft.text);
    std::string().swap(draft.text);
    return {std::move(title), NoteBody{std::move(rest), std::move(draft.checklists)}};
}

NoteContent contentOf(const NoteRow& row) {
    return {cleanText(row.title), row.parsedBody().toJsonString(), row.color, row.pinned, row.archived};
}

// Bytes of `text` inside a JSON string as the note's JSON writes it: UTF-8, with quotes,
// backslashes and control characters escaped. A lone surrogate counts as the replacement
// character it becomes.
std::size_t jsonBytes(QStringView text) {
    std::size_t bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'"' || c == u'\\' || c == u'\b' || c == u'\f' || c == u'\n' || c == u'\r' || c == u'\t') {
            bytes += 2;
        } else if (c < 0x20) {
            bytes += 6;
        } else if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

qsizetype longestLine(QStringView text) {
    qsizetype longest = 0;
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) end = text.size();
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return longest;
}

// The text with each line past `limit` cut in parts of at most `limit` characters, at a
// space where one is near the end of a part.
QString inParts(QStringView text, qsizetype limit) {
    QString out;
    out.reserve(text.size() + text.size() / limit + 1);
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            lineStart = i + 1;
        } else if (i - lineStart == limit) {
            qsizetype cut = i;
            for (qsizetype j = i; j > i - limit / 10; --j)
                if (text[j - 1] == u' ') {
                    cut = j;
                    break;
                }
            out.insert(out.size() - (i - cut), u'\n');
            lineStart = cut;
        }
        out += text[i];
    }
    return out;
}

// The note's size as the saver stores it: the trimmed title as a JSON string and the body's
// JSON text. The body's blocks are measured on a copy whose kept texts are one character
// each, so the counting never copies the texts themselves.
std::size_t noteBytes(QStringView text, const ChecklistItemsModel::Lists& lists) {
    const qsizetype newline = text.indexOf(u'\n');
    const QStringView title = (newline < 0 ? text : text.left(newline)).trimmed();
    const QStringView rest = newline < 0 ? QStringView() : text.mid(newline + 1);
    std::size_t bytes = title.isEmpty() ? 0 : jsonBytes(title) + 2;
    NoteBody shape;
    const auto keep = [&bytes](QStringView kept) -> std::string {
        if (kept.trimmed().isEmpty()) return {};
        bytes += jsonBytes(kept) - 1;
        return "x";
    };
    shape.text = keep(rest);
    for (const auto& list : lists) {
        auto& out = shape.checklists.emplace_back();
        for (const auto& it : list) out.push_back({keep(it.text), it.done});
    }
    return bytes + shape.toJsonString().size();
}

// The text stays in the editor and the save is tried again after the delay.
void showSaveFailure(Notices& notices, QTimer& autosave, const std::string& what) {
    notices.showError(QStringLiteral("Could not save. ") + qtext(what));
    if (!autosave.isActive()) autosave.start();
}

}  // namespace

// ---- NoteSaver

NoteSaver::NoteSaver(NoteRepository& repo, std::shared_ptr<const bool> repoAlive, std::string ownerName,
                     std::string ownerUlid, std::optional<std::string> ulid)
    : _repo(&repo),
      _repoAlive(std::move(repoAlive)),
      _ownerName(std::move(ownerName)),
      _ownerUlid(std::move(ownerUlid)),
      _ulid(std::move(ulid)) {
    _retry.setSingleShot(true);
    connect(&_retry, &QTimer::timeout, this, [this] { platform::async::detach(_retryKept(), "store a kept note"); });
}

bool NoteSaver::_canWrite() const {
    if (*_repoAlive) return true;
    // The workspace stores pending edits before it counts and wipes; this came later.
    qWarning("A note edit was not stored: the notes app had already closed");
    return false;
}

QCoro::Task<> NoteSaver::save(Draft draft) {
    auto self = shared_from_this();
    try {
        co_await _write(std::move(draft));
    } catch (...) {
        // The editor that held this draft went while it was being written.
        if (auto fallback = std::exchange(_fallback, std::nullopt)) keep(std::move(*fallback));
        throw;
    }
    _fallback.reset();
}

void NoteSaver::keepIfFails(Draft draft) {
    if (_busy) _fallback = std::move(draft);
}

QCoro::Task<> NoteSaver::_write(Draft draft) {
    auto self = shared_from_this();
    // One save at a time: a save that finds another running waits for it, so the first
    // creates the note and the later one updates it.
    while (_busy) co_await qCoro(this, &NoteSaver::idle);
    _busy = true;
    struct Release {
        NoteSaver* saver;
        ~Release() {
            saver->_busy = false;
            Q_EMIT saver->idle();
        }
    } release{this};

    auto [title, body] = takeText(draft);
    NoteContent content{cleanText(title), body.toJsonString(), draft.color, draft.pinned, draft.archived};
    if (_ulid && _stored && *_stored == content) co_return;
    if (!_canWrite()) co_return;
    // Past the comparison the stored body's text is not needed: a long note is not held
    // twice while it is written. Should the write fail, the next save writes it again.
    if (_stored) std::string().swap(_stored->bodyJson);
    if (_ulid) {
        bool gone = false;
        try {
            co_await _repo->update(*_ulid, _changeFor(draft, title, std::move(body)));
        } catch (const StateError&) {
            gone = true;  // deleted elsewhere while open
        }
        if (!gone) {
            _stored = std::move(content);
            ++_writes;
            co_return;
        }
        // What was typed is kept as a new note rather than written nowhere.
        _ulid.reset();
        body = NoteBody::parse(content.bodyJson);
    }
    {
        if (!cleanText(title) && body.isEmpty()) co_return;
        if (!_canWrite()) co_return;
        NewNote note;
        note.title = title;
        note.body = std::move(body);
        note.color = draft.color;
        note.pinned = draft.pinned;
        note.archived = draft.archived;
        // Named now: a closing save can queue its update behind this insert at once.
        note.ulid = newUlid();
        _creating = note.ulid;
        struct Named {
            NoteSaver* saver;
            ~Named() { saver->_creating.reset(); }
        } named{this};
        std::string ulid = co_await _repo->create(_ownerName, _ownerUlid, std::move(note));
        _ulid = ulid;
        _stored = std::move(content);
        ++_writes;
        Q_EMIT created(qtext(ulid));
    }
}

QCoro::Task<> NoteSaver::settled() {
    auto self = shared_from_this();
    while (_busy) co_await qCoro(this, &NoteSaver::idle);
}

NoteChange NoteSaver::_changeFor(const Draft& draft, std::string title, NoteBody body) const {
    NoteChange change;
    change.clearTitle = !cleanText(title).has_value();
    change.title = std::move(title);
    change.body = std::move(body);
    // Only what this editor changed: a pin, archive or colour set elsewhere while the note
    // is open stays.
    if (!_stored || _stored->color != draft.color) change.color = draft.color;
    if (!_stored || _stored->pinned != draft.pinned) change.pinned = draft.pinned;
    if (!_stored || _stored->archived != draft.archived) change.archived = draft.archived;
    if (!_ownerName.empty() || !_ownerUlid.empty()) change.editorName = _ownerName;
    return change;
}

// A closing save that fails is told, not only logged, and what was typed is kept: no
// editor is left to hold it.
QCoro::Task<> NoteSaver::_closing(QCoro::Task<> save, Draft draft, QPointer<Notices> notices) {
    auto self = shared_from_this();
    try {
        co_await std::move(save);
    } catch (const std::exception& e) {
        if (notices) notices->showError(QStringLiteral("Could not save. ") + qtext(e.what()));
        keep(std::move(draft));
        throw;
    }
}

void NoteSaver::saveOnClose(Draft draft, QPointer<Notices> notices) {
    if (!_canWrite()) return;
    Draft copy = draft;
    const std::optional<std::string> target = _ulid ? _ulid : _creating;
    if (_busy && target) {
        // The event loop may have stopped: rather than wait for the running save, the
        // write goes to the database's queue now, behind that save's own (an update, or
        // the insert of a new note).
        auto [title, body] = takeText(draft);
        platform::async::detach(
            _closing(_repo->update(*target, _changeFor(draft, std::move(title), std::move(body))), std::move(copy), notices),
            "save a note on close");
        return;
    }
    platform::async::detach(_closing(save(std::move(draft)), std::move(copy), notices), "save a note on close");
}

void NoteSaver::keepIn(Scope* scope, std::chrono::milliseconds retryDelay) {
    _scope = scope;
    _retry.setInterval(retryDelay);
}

void NoteSaver::keep(Draft draft) {
    if (!*_repoAlive || !_scope) {
        qWarning("A note edit was not stored: the notes app had already closed");
        return;
    }
    _kept = std::move(draft);
    auto& kept = _scope->keptNotes();
    if (_keptKey.empty()) {
        // A note never created has no id to be opened by; it is kept all the same.
        _keptKey = _ulid ? *_ulid : "new " + newUlid();
    }
    kept[_keptKey] = shared_from_this();
    if (!_keptEntry) {
        // Signing out stores it first, or hears that it could not.
        std::weak_ptr<NoteSaver> weak = weak_from_this();
        _keptEntry = _scope->pendingEdits().add([weak]() -> QCoro::Task<> {
            if (auto self = weak.lock()) co_await self->_storeKept();
        });
    }
    _retry.start();
}

std::optional<NoteSaver::Draft> NoteSaver::takeKept() {
    std::optional<Draft> out = std::move(_kept);
    _release();
    return out;
}

void NoteSaver::_release() {
    _kept.reset();
    _retry.stop();
    _keptEntry.reset();
    const std::string key = std::exchange(_keptKey, std::string());
    if (key.empty() || !*_repoAlive || !_scope) return;
    auto& kept = _scope->keptNotes();
    if (const auto it = kept.find(key); it != kept.end() && it->second.get() == this) kept.erase(it);
}

QCoro::Task<> NoteSaver::_storeKept() {
    auto self = shared_from_this();
    if (!_kept) co_return;
    _retry.stop();
    Draft draft = *_kept;
    try {
        co_await save(std::move(draft));
    } catch (...) {
        if (_kept && *_repoAlive) _retry.start();
        throw;
    }
    _release();
}

QCoro::Task<> NoteSaver::_retryKept() {
    auto self = shared_from_this();
    try {
        co_await _storeKept();
    } catch (const std::exception& e) {
        qWarning("A kept note edit could not be stored yet: %s", e.what());
    }
}

// ---- ChecklistItemsModel

int ChecklistItemsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    int n = 0;
    for (const auto& l : _lists) n += static_cast<int>(l.size());
    return n;
}

QVariant ChecklistItemsModel::data(const QModelIndex& index, int role) const {
    int row = index.row();
    for (int l = 0; l < static_cast<int>(_lists.size()); ++l) {
        const int size = static_cast<int>(_lists[l].size());
        if (row >= size) {
            row -= size;
            continue;
        }
        const Item& it = _lists[l][row];
        switch (role) {
        case IdRole: return it.id;
        case ListRole: return l;
        case ItemRole: return row;
        case TextRole: return it.text;
        case DoneRole: return it.done;
        case FirstRole: return row == 0;
        case LastRole: return row == size - 1;
        default: return {};
        }
    }
    return {};
}

QHash<int, QByteArray> ChecklistItemsModel::roleNames() const {
    return {{IdRole, "itemId"}, {ListRole, "list"},   {ItemRole, "item"}, {TextRole, "text"},
            {DoneRole, "done"}, {FirstRole, "first"}, {LastRole, "last"}};
}

void ChecklistItemsModel::reset(Lists lists) {
    beginResetModel();
    _lists = std::move(lists);
    endResetModel();
}

int ChecklistItemsModel::_row(int list, int item) const {
    int row = 0;
    for (int l = 0; l < list; ++l) row += static_cast<int>(_lists[l].size());
    return row + item;
}

void ChecklistItemsModel::setText(int list, int item, QString text) {
    _lists[list][item].text = std::move(text);
    const QModelIndex i = index(_row(list, item));
    Q_EMIT dataChanged(i, i, {TextRole});
}

void ChecklistItemsModel::setDone(int list, int item, bool done) {
    _lists[list][item].done = done;
    const QModelIndex i = index(_row(list, item));
    Q_EMIT dataChanged(i, i, {DoneRole});
}

// ---- NoteEditorModel

NoteEditorModel::NoteEditorModel(Scope& scope, Router* router, Notices& notices, Options options, QObject* parent)
    : QObject(parent), _scope(&scope), _router(router), _notices(&notices), _options(std::move(options)),
      _inPane(_options.inPane), _items(this) {
    if (!_options.clock) _options.clock = currentTime;
    const auto& user = scope.auth().state().user;
    _scopeAlive = scope.alive();
    if (_options.ulid) {
        // What an earlier editor of this note could not store is taken up here.
        auto& kept = scope.keptNotes();
        if (const auto it = kept.find(*_options.ulid); it != kept.end()) {
            _saver = it->second;
            _keptDraft = _saver->takeKept();
        }
    }
    if (!_saver)
        _saver = std::make_shared<NoteSaver>(scope.noteRepository(), _scopeAlive, user ? user->name : std::string(),
                                             user ? user->ulid : std::string(), _options.ulid);
    _saver->keepIn(&scope, _options.keptRetryDelay);
    connect(_saver.get(), &NoteSaver::created, this, [this](const QString& ulid) {
        _watchRow();
        Q_EMIT ulidChanged();
        // A page opened as "/note" now names its note: coming back to it shows this note,
        // not another new one.
        if (!_inPane && _router) _router->nameNewNote(ulid.toStdString());
    });
    auto alive = _alive;
    _pendingEntry = scope.pendingEdits().add([this, alive]() -> QCoro::Task<> {
        if (*alive) co_await storePending();
    });
    _autosave.setSingleShot(true);
    _autosave.setInterval(_options.autosaveDelay);
    connect(&_autosave, &QTimer::timeout, this, [this] { platform::async::detach(_autosaveNow(), "save a note"); });
    if (_options.ulid) {
        _watchRow();
        platform::async::detach(_load(*_options.ulid), "load a note");
    } else {
        _loaded = true;
    }
}

NoteEditorModel::~NoteEditorModel() {
    *_alive = false;
    // Taken up before the note was loaded: kept again.
    if (_keptDraft) _saver->keep(std::move(*_keptDraft));
    // Edits typed since the last save are stored even though the editor goes away; the
    // saver outlives it for that.
    if (_dropped || !_canEdit || !_loaded) return;
    if (_autosave.isActive() || _unsaved) {
        _autosave.stop();
        _saver->saveOnClose(_draft(), _notices);
    } else if (_saver->busy()) {
        _saver->keepIfFails(_draft());
    }
}

QString NoteEditorModel::ulid() const { return _saver->ulid() ? qtext(*_saver->ulid()) : QString(); }

QCoro::Task<> NoteEditorModel::_load(std::string ulid) {
    auto alive = _alive;
    NoteRepository& repo = _scope->noteRepository();
    std::optional<NoteRow> row = co_await repo.find(ulid);
    if (!*alive) co_return;
    if (!row) {
        // Nothing to edit: saves would go nowhere. What was kept for it is stored as a new note.
        if (_keptDraft) _saver->keep(std::move(*std::exchange(_keptDraft, std::nullopt)));
        _notFound = true;
        _canEdit = false;
        _loaded = true;
        Q_EMIT stateChanged();
        co_return;
    }
    const NoteBody body = row->parsedBody();
    _text = qtext(joinNoteText(row->title, body.text));
    ChecklistItemsModel::Lists lists;
    for (const auto& checklist : body.checklists) {
        auto& list = lists.emplace_back();
        for (const auto& it : checklist) list.push_back({_nextItemId++, qtext(it.text), it.done});
    }
    _items.reset(std::move(lists));
    _bytes = noteBytes(_text, _items.lists());
    _longest = longestLine(_text);
    _color = row->color;
    _pinned = row->pinned;
    _archived = row->archived;
    _canEdit = row->canEdit();
    // A paragraph longer than this editor takes (written on another device) is shown in
    // parts and never saved from here.
    const bool longItem = std::any_of(_items.lists().begin(), _items.lists().end(), [](const auto& list) {
        return std::any_of(list.begin(), list.end(), [](const auto& it) { return it.text.size() > kMaxParagraphChars; });
    });
    if (_longest > kMaxParagraphChars || longItem) {
        _canEdit = false;
        _shown = inParts(_text, kMaxParagraphChars);
        Q_EMIT rowChanged();  // the caption says why
    }
    _saver->setStored(contentOf(*row));
    _loaded = true;
    if (_keptDraft && _canEdit) {
        // Shown as it was typed, not saved yet, and saved again.
        NoteSaver::Draft kept = std::move(*_keptDraft);
        _text = qtext(kept.text);
        ChecklistItemsModel::Lists keptLists;
        for (const auto& checklist : kept.checklists) {
            auto& list = keptLists.emplace_back();
            for (const auto& it : checklist) list.push_back({_nextItemId++, qtext(it.text), it.done});
        }
        _items.reset(std::move(keptLists));
        _bytes = noteBytes(_text, _items.lists());
        _longest = longestLine(_text);
        _color = kept.color;
        _pinned = kept.pinned;
        _archived = kept.archived;
        _unsaved = true;
        Q_EMIT rowChanged();
        _changed();
    } else if (_keptDraft) {
        _saver->keep(std::move(*_keptDraft));
    }
    _keptDraft.reset();
    Q_EMIT textChanged();
    Q_EMIT stateChanged();
}

void NoteEditorModel::_watchRow() {
    const auto& ulid = _saver->ulid();
    if (!ulid || !*_scopeAlive) return;
    disconnect(_rowWatch);
    auto& live = _scope->note(*ulid);
    auto update = [this, &live] {
        _row = live.data() ? *live.data() : std::nullopt;
        // The editor shows the row's caption and sharing, never its body: a long note is
        // not kept here twice.
        if (_row) std::string().swap(_row->body);
        Q_EMIT rowChanged();
    };
    _rowWatch = connect(&live, &Observable::changed, this, update);
    update();
}

NoteSaver::Draft NoteEditorModel::_draft() const {
    NoteSaver::Draft d;
    d.text = _text.toStdString();
    for (const auto& list : _items.lists()) {
        auto& out = d.checklists.emplace_back();
        for (const auto& it : list) out.push_back({it.text.toStdString(), it.done});
    }
    d.color = _color;
    d.pinned = _pinned;
    d.archived = _archived;
    return d;
}

void NoteEditorModel::_changed() {
    if (!_canEdit || !_loaded) return;
    _autosave.start();
}

void NoteEditorModel::_set(const std::function<void()>& change) {
    change();
    Q_EMIT stateChanged();
    _changed();
}

void NoteEditorModel::_measure() { _bytes = noteBytes(_text, _items.lists()); }

bool NoteEditorModel::_refuses(std::size_t bytes, qsizetype before, qsizetype after) {
    // A note already past a limit (pulled from another device) may still shrink or keep its
    // size.
    if (bytes > NoteBody::kMaxNoteBytes && bytes > _bytes) {
        _notices->showError(tooLongMessage());
        return true;
    }
    if (after > kMaxParagraphChars && after > before) {
        _notices->showError(paragraphTooLongMessage());
        return true;
    }
    return false;
}

void NoteEditorModel::setText(const QString& text) {
    // Caret and selection moves reach here with the same text: not an edit.
    if (!_canEdit || !_loaded || text == _text) return;
    const std::size_t bytes = noteBytes(text, _items.lists());
    const qsizetype longest = longestLine(text);
    if (_refuses(bytes, _longest, longest)) {
        Q_EMIT textChanged();
        return;
    }
    // The field holds this text already: no textChanged() back to it, which would make
    // the view compare the whole text again on every key.
    _text = text;
    _bytes = bytes;
    _longest = longest;
    _changed();
}

bool NoteEditorModel::pasteFits(const QString& replaced, bool oneLine) {
    if (!_canEdit || !_loaded) return true;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString pasted = clipboard ? clipboard->text() : QString();
    // Counted as item text: within a few bytes of what setText measures once the text is
    // in place, which still refuses any excess. The pasted lines alone are measured: one
    // that joins the text around the caret past the longest paragraph is refused there.
    const std::size_t removed = std::min(jsonBytes(replaced), _bytes);
    return !_refuses(_bytes - removed + jsonBytes(pasted), 0, oneLine ? pasted.size() : longestLine(pasted));
}

void NoteEditorModel::addChecklist() {
    if (!_canEdit || !_loaded) return;
    auto lists = _items.lists();
    lists.push_back({ChecklistItemsModel::Item{_nextItemId++, {}, false}});
    const int index = static_cast<int>(lists.size()) - 1;
    _items.reset(std::move(lists));
    _measure();
    _changed();
    Q_EMIT focusItem(index, 0);
}

void NoteEditorModel::addItem(int list, int item, bool fromKeyboard) {
    if (!_canEdit || !_loaded) return;
    auto lists = _items.lists();
    if (list < 0 || list >= static_cast<int>(lists.size())) return;
    auto& items = lists[list];
    if (item < 0 || item >= static_cast<int>(items.size())) return;
    if (fromKeyboard && item == static_cast<int>(items.size()) - 1 && items[item].text.trimmed().isEmpty() &&
        items.size() > 1) {
        // Enter on a trailing blank item ends the list.
        removeItem(list, item);
        Q_EMIT focusMain();
        return;
    }
    items.insert(items.begin() + item + 1, ChecklistItemsModel::Item{_nextItemId++, {}, false});
    _items.reset(std::move(lists));
    _measure();
    _changed();
    Q_EMIT focusItem(list, item + 1);
}

void NoteEditorModel::removeItem(int list, int item) {
    if (!_canEdit || !_loaded) return;
    auto lists = _items.lists();
    if (list < 0 || list >= static_cast<int>(lists.size())) return;
    auto& items = lists[list];
    if (item < 0 || item >= static_cast<int>(items.size())) return;
    items.erase(items.begin() + item);
    if (items.empty()) lists.erase(lists.begin() + list);
    _items.reset(std::move(lists));
    _measure();
    _changed();
}

void NoteEditorModel::setItemText(int list, int item, const QString& text) {
    if (!_canEdit || !_loaded) return;
    const auto& lists = _items.lists();
    if (list < 0 || list >= static_cast<int>(lists.size()) || item < 0 ||
        item >= static_cast<int>(lists[list].size()) || lists[list][item].text == text)
        return;
    auto changed = lists;
    changed[list][item].text = text;
    const std::size_t bytes = noteBytes(_text, changed);
    if (_refuses(bytes, lists[list][item].text.size(), text.size())) {
        Q_EMIT itemTextKept(list, item);
        return;
    }
    _items.setText(list, item, text);
    _bytes = bytes;
    _changed();
}

void NoteEditorModel::setItemDone(int list, int item, bool done) {
    if (!_canEdit || !_loaded) return;
    const auto& lists = _items.lists();
    if (list < 0 || list >= static_cast<int>(lists.size()) || item < 0 ||
        item >= static_cast<int>(lists[list].size()))
        return;
    _set([&] { _items.setDone(list, item, done); });
}

void NoteEditorModel::setColor(const QString& key) {
    if (!_canEdit || !_loaded) return;
    _set([&] { _color = key.toStdString(); });
}

void NoteEditorModel::moreChosen(const QString& choice) {
    if (!_canEdit || !_loaded) return;
    if (choice == QLatin1String("pin")) {
        _set([&] { _pinned = !_pinned; });
    } else if (choice == QLatin1String("archive")) {
        _set([&] { _archived = !_archived; });
        _notices->show(_archived ? QStringLiteral("Note archived") : QStringLiteral("Note moved back to Notes"));
    } else if (choice == QLatin1String("delete")) {
        deleteNote();
    }
}

QCoro::Task<> NoteEditorModel::_autosaveNow() {
    auto alive = _alive;
    auto saver = _saver;
    std::optional<std::string> failure;
    try {
        co_await saver->save(_draft());
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!*alive) co_return;
    if (failure) {
        _saveFailed(*failure);
    } else {
        _setUnsaved(false);
    }
}

QCoro::Task<> NoteEditorModel::saveNow() {
    _autosave.stop();
    if (!_canEdit || !_loaded) co_return;
    auto alive = _alive;
    auto saver = _saver;
    co_await saver->save(_draft());
    if (*alive) _setUnsaved(false);
}

void NoteEditorModel::_setUnsaved(bool unsaved) {
    if (_unsaved == unsaved) return;
    _unsaved = unsaved;
    Q_EMIT stateChanged();
    Q_EMIT rowChanged();  // the caption says so
}

void NoteEditorModel::_saveFailed(const std::string& what) {
    _setUnsaved(true);
    showSaveFailure(*_notices, _autosave, what);
}

QCoro::Task<> NoteEditorModel::storePending() {
    auto alive = _alive;
    auto saver = _saver;
    // A save in flight lands first; what waits for the timer follows it.
    co_await saver->settled();
    if (!*alive || !_autosave.isActive() || _dropped || !_canEdit || !_loaded) co_return;
    _autosave.stop();
    co_await saver->save(_draft());
}

void NoteEditorModel::leave() { platform::async::detach(leaveNow(), "leave a note"); }

QCoro::Task<> NoteEditorModel::leaveNow() {
    auto alive = _alive;
    std::optional<std::string> failure;
    try {
        co_await saveNow();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!*alive) co_return;
    // A save that failed keeps the page, and the text on it.
    if (failure) {
        _saveFailed(*failure);
        co_return;
    }
    _close();
}

void NoteEditorModel::attach() { platform::async::detach(attachNow(), "attach a file"); }

QCoro::Task<> NoteEditorModel::attachNow() {
    auto alive = _alive;
    std::optional<std::string> failure;
    try {
        co_await saveNow();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure) {
        if (*alive) _saveFailed(*failure);
        co_return;
    }
    // Signed out meanwhile: the attach flow works on the scope, which has gone.
    if (!*alive || !*_scopeAlive) co_return;
    const auto ulid = _saver->ulid();
    if (!ulid) {
        _notices->show(QStringLiteral("Type something first, then attach a file."));
        co_return;
    }
    if (_options.attach) co_await _options.attach(*ulid);
}

void NoteEditorModel::deleteNote() { platform::async::detach(deleteNow(), "delete a note"); }

QCoro::Task<> NoteEditorModel::deleteNow() {
    auto alive = _alive;
    const auto ulid = _saver->ulid();
    if (!ulid) {
        // Never stored: nothing to ask about, and nothing is stored on the way out.
        _autosave.stop();
        _dropped = true;
        _close();
        co_return;
    }
    bool confirmed = false;
    if (_options.confirm)
        confirmed = co_await _options.confirm(
            QStringLiteral("Move this note to the trash?"),
            QStringLiteral("It is removed from every device, and from everyone it is shared with."),
            QStringLiteral("Move to trash"));
    if (!confirmed || !*alive || !*_scopeAlive) co_return;
    _autosave.stop();
    _dropped = true;
    NoteRepository& repo = _scope->noteRepository();
    co_await repo.softDelete(*ulid);
    if (!*alive) co_return;
    _close();
}

void NoteEditorModel::_close() {
    // The pane's close works on the scope.
    if (!*_scopeAlive) return;
    if (_inPane) {
        if (_options.onClose) _options.onClose();
    } else if (_router) {
        _router->pop();
    }
}

QString NoteEditorModel::caption() const {
    const auto now = _options.clock();
    const auto* zone = platform::sql::localZone();
    QStringList parts;
    if (!_row) {
        parts << qtext(dayLabel(now, zone));
    } else {
        const Micros edited = _row->lastEditedAt ? _row->lastEditedAt->instant() : _row->updatedAt.instant();
        QString first = QStringLiteral("Edited ") + qtext(ago(edited, now, zone));
        if (_row->lastEditedByName && !_row->isOwner()) first += QStringLiteral(" by ") + qtext(*_row->lastEditedByName);
        parts << first;
        if (!_row->isOwner()) {
            const QString owner = _row->ownerName ? qtext(*_row->ownerName) : QStringLiteral("Shared");
            parts << owner + QStringLiteral(" · ") +
                         (_row->permission == "read" ? QStringLiteral("view only") : QStringLiteral("can edit"));
        }
        if (_row->dirty && !_unsaved) parts << QStringLiteral("Not synced yet");
    }
    if (_unsaved) parts << unsavedCaption();
    if (!_shown.isNull()) parts << paragraphTooLongCaption();
    return parts.join(QStringLiteral("  ·  "));
}

QStringList NoteEditorModel::captionFaces() const {
    QStringList faces;
    if (_row)
        for (const auto& p : _row->shares()) faces << qtext(p.name);
    return faces;
}

bool NoteEditorModel::canShare() const { return _row && _row->isOwner(); }
bool NoteEditorModel::canTrash() const { return !_row || _row->isOwner(); }

QString NoteEditorModel::shareTitle() const {
    if (_row && _row->title && !QString::fromStdString(*_row->title).trimmed().isEmpty()) return qtext(*_row->title);
    return QStringLiteral("Untitled note");
}

}  // namespace notes
