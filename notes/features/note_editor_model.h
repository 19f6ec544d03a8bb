#pragma once
// One note in the editor: the one text whose first line is the title, the checklists, the
// colour, pin and archive flags, and the rules that store them. Changes are stored 600 ms
// after the last one, one save at a time, only when the content differs from what the
// row holds; a new note is created only once it has content. Pending edits are stored
// when the editor is left, replaced in the pane or torn down. A change that would make the
// note grow past NoteBody::kMaxNoteBytes, or one of its paragraphs past kMaxParagraphChars,
// is refused and the text stays as it was.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include "notes/data/tables.h"
#include "notes/domain/note_body.h"

namespace notes {

class Notices;
class NoteRepository;
struct NoteChange;
class Router;
class Scope;

// What one save writes, compared with what the row holds.
struct NoteContent {
    std::optional<std::string> title;  // trimmed; none when blank
    std::string bodyJson;              // normalised
    std::string color = "default";
    bool pinned = false;
    bool archived = false;
    bool operator==(const NoteContent&) const = default;
};

// The stored side of one editor, shared with saves that outlive it: creates the note on
// its first save with content, then updates it; one save at a time, a later one waits.
class NoteSaver : public QObject, public std::enable_shared_from_this<NoteSaver> {
    Q_OBJECT

public:
    struct Draft {
        std::string text;
        std::vector<std::vector<ChecklistItem>> checklists;
        std::string color = "default";
        bool pinned = false;
        bool archived = false;
    };

    // `repoAlive` turns false when the repository's scope is disposed: nothing is written after.
    NoteSaver(NoteRepository& repo, std::shared_ptr<const bool> repoAlive, std::string ownerName, std::string ownerUlid,
              std::optional<std::string> ulid);

    const std::optional<std::string>& ulid() const { return _ulid; }
    bool busy() const { return _busy; }
    int writes() const { return _writes; }
    // What the row holds as far as this editor knows; set on load and after every write.
    void setStored(NoteContent content) { _stored = std::move(content); }

    QCoro::Task<> save(Draft draft);
    // The closing save, not awaited: never left waiting on the event loop behind a running
    // save, whether it updates a stored note or creates a new one. Its failure is shown in
    // `notices` while they last, as the editor that could say so is gone, and the draft is
    // kept (see keepIn).
    void saveOnClose(Draft draft, QPointer<Notices> notices);
    // The editor goes while a save of `draft` runs: should that save fail, the draft is kept.
    void keepIfFails(Draft draft);
    // Completes once no save runs.
    QCoro::Task<> settled();

    // Where a draft that could not be stored is kept: in the scope's kept notes, counted
    // among its pending edits, and tried again every `retryDelay` until it is stored or an
    // editor of the same note takes it back. Nothing is kept once the scope has gone.
    void keepIn(Scope* scope, std::chrono::milliseconds retryDelay);
    bool holdsKept() const { return _kept.has_value(); }
    // The kept draft, no longer kept nor tried again here; none when nothing is kept.
    std::optional<Draft> takeKept();
    // Keeps `draft` (one that could not be stored, or taken back and not shown after all).
    void keep(Draft draft);

signals:
    void idle();
    void created(const QString& ulid);

private:
    // The change that writes `title` and `body` (taken from `draft`) and the flags this
    // editor changed.
    NoteChange _changeFor(const Draft& draft, std::string title, NoteBody body) const;
    // The repository can still be written to; logs what is not stored otherwise.
    bool _canWrite() const;
    QCoro::Task<> _write(Draft draft);
    QCoro::Task<> _closing(QCoro::Task<> save, Draft draft, QPointer<Notices> notices);
    // Stores the kept draft; throws when it cannot, and tries again later.
    QCoro::Task<> _storeKept();
    QCoro::Task<> _retryKept();
    void _release();

    NoteRepository* _repo;
    std::shared_ptr<const bool> _repoAlive;
    std::string _ownerName;
    std::string _ownerUlid;
    std::optional<std::string> _ulid;
    // The note a running first save is creating, named before its insert is queued.
    std::optional<std::string> _creating;
    std::optional<NoteContent> _stored;
    bool _busy = false;
    int _writes = 0;
    Scope* _scope = nullptr;  // valid while *_repoAlive
    std::optional<Draft> _kept;
    std::string _keptKey;
    std::shared_ptr<void> _keptEntry;
    std::optional<Draft> _fallback;
    QTimer _retry;
};

// The checklists as one flat list of items; each item keeps an id for its whole life.
class ChecklistItemsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, ListRole, ItemRole, TextRole, DoneRole, FirstRole, LastRole };

    struct Item {
        int id = 0;
        QString text;
        bool done = false;
    };
    using Lists = std::vector<std::vector<Item>>;

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const Lists& lists() const { return _lists; }
    // Structure changes reset the list; text and tick changes only update their row.
    void reset(Lists lists);
    void setText(int list, int item, QString text);
    void setDone(int list, int item, bool done);

private:
    int _row(int list, int item) const;
    Lists _lists;
};

class NoteEditorModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString ulid READ ulid NOTIFY ulidChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(bool notFound READ notFound NOTIFY stateChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY stateChanged)
    Q_PROPERTY(bool inPane READ inPane CONSTANT)
    Q_PROPERTY(bool pinned READ pinned NOTIFY stateChanged)
    Q_PROPERTY(bool archived READ archived NOTIFY stateChanged)
    Q_PROPERTY(QString color READ color NOTIFY stateChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY rowChanged)
    Q_PROPERTY(QStringList captionFaces READ captionFaces NOTIFY rowChanged)
    Q_PROPERTY(bool canShare READ canShare NOTIFY rowChanged)
    Q_PROPERTY(bool canTrash READ canTrash NOTIFY rowChanged)
    Q_PROPERTY(QString shareTitle READ shareTitle NOTIFY rowChanged)
    Q_PROPERTY(QString pinLabel READ pinLabel NOTIFY stateChanged)
    Q_PROPERTY(QString archiveLabel READ archiveLabel NOTIFY stateChanged)
    Q_PROPERTY(notes::ChecklistItemsModel* items READ items CONSTANT)
    Q_PROPERTY(QString notFoundTitle READ notFoundTitle CONSTANT)
    Q_PROPERTY(QString notFoundMessage READ notFoundMessage CONSTANT)

public:
    using Confirm = std::function<QCoro::Task<bool>(QString title, QString message, QString confirmLabel)>;
    using AttachFlow = std::function<QCoro::Task<>(std::string ulid)>;

    struct Options {
        std::optional<std::string> ulid;
        bool inPane = false;
        // Pane mode: closes the pane. Page mode pops the router.
        std::function<void()> onClose;
        Confirm confirm;
        AttachFlow attach;
        std::chrono::milliseconds autosaveDelay{600};
        // How soon a closing save that found no room is tried again.
        std::chrono::milliseconds keptRetryDelay{5000};
        std::function<platform::sql::Micros()> clock;
    };

    NoteEditorModel(Scope& scope, Router* router, Notices& notices, Options options, QObject* parent = nullptr);
    // Stores pending edits without waiting.
    ~NoteEditorModel() override;

    // What the text field shows: the text, or for a note held view only because a paragraph
    // is past kMaxParagraphChars, the text with that paragraph shown in parts.
    QString text() const { return _shown.isNull() ? _text : _shown; }
    QString ulid() const;
    bool loaded() const { return _loaded; }
    bool notFound() const { return _notFound; }
    bool canEdit() const { return _canEdit; }
    bool inPane() const { return _inPane; }
    bool pinned() const { return _pinned; }
    bool archived() const { return _archived; }
    QString color() const { return QString::fromStdString(_color); }
    QString caption() const;
    QStringList captionFaces() const;
    bool canShare() const;
    bool canTrash() const;
    QString shareTitle() const;
    QString pinLabel() const { return _pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin to the top"); }
    QString archiveLabel() const { return _archived ? QStringLiteral("Move back to Notes") : QStringLiteral("Archive"); }
    ChecklistItemsModel* items() { return &_items; }
    static QString notFoundTitle() { return QStringLiteral("Note not found"); }
    static QString notFoundMessage() { return QStringLiteral("It may have been deleted, or it has not reached this PC yet."); }
    // Shown when a change would make the note grow past its largest size.
    static QString tooLongMessage() {
        return QStringLiteral("This note can’t hold more than 1 MB of text. What you added was not kept.");
    }
    // The longest paragraph (a line of the text, or a checklist item) the editor takes. The
    // text area lays out and draws a paragraph whole, whatever part of it is in view: past
    // this a keystroke took a second and a megabyte's paragraph gigabytes.
    static constexpr qsizetype kMaxParagraphChars = 10000;
    static QString paragraphTooLongMessage() {
        return QStringLiteral("A paragraph can’t hold more than 10,000 characters. What you added was not kept.");
    }
    // The caption's part for a note held view only for its long paragraph.
    static QString paragraphTooLongCaption() {
        return QStringLiteral("View only: a paragraph is too long to edit here");
    }
    // The note's row as stored, its body left out (the editor holds the text).
    const std::optional<NoteRow>& row() const { return _row; }
    bool autosavePending() const { return _autosave.isActive(); }
    // The last save of what the editor shows failed and none has gone through since.
    bool unsaved() const { return _unsaved; }
    // The caption's part while unsaved() holds.
    static QString unsavedCaption() { return QStringLiteral("Not saved on this device"); }
    const std::shared_ptr<NoteSaver>& saver() const { return _saver; }

    // The text field's text; only a change of the text counts as an edit. Growth past the
    // largest note is refused: the text stays and textChanged() puts it back in the field.
    Q_INVOKABLE void setText(const QString& text);
    // Asked before a paste reaches a field: whether the clipboard's text, put in place of
    // `replaced` (the field's selection), keeps the note within its largest size and each of
    // its lines (the whole text in a one-line field) within the longest paragraph. Answers
    // false and says so when it does not, so a long paste is never laid out.
    Q_INVOKABLE bool pasteFits(const QString& replaced, bool oneLine = false);
    Q_INVOKABLE void addChecklist();
    // Enter in an item (fromKeyboard) or the "Add item" button (the list's last item).
    Q_INVOKABLE void addItem(int list, int item, bool fromKeyboard = true);
    Q_INVOKABLE void removeItem(int list, int item);
    // Refused as setText is; itemTextKept() then puts the item's text back in its field.
    Q_INVOKABLE void setItemText(int list, int item, const QString& text);
    Q_INVOKABLE void setItemDone(int list, int item, bool done);
    Q_INVOKABLE void setColor(const QString& key);
    // The More sheet's answer: "pin", "archive" or "delete"; anything else does nothing.
    Q_INVOKABLE void moreChosen(const QString& choice);
    // Back in page mode: stores pending edits, then leaves the page.
    Q_INVOKABLE void leave();
    Q_INVOKABLE void attach();
    Q_INVOKABLE void deleteNote();

    QCoro::Task<> leaveNow();
    QCoro::Task<> attachNow();
    QCoro::Task<> deleteNow();
    // Cancels the timer and runs the save (Leave, Attach).
    QCoro::Task<> saveNow();
    // Stores what waits for the timer, or lets a save in flight land.
    QCoro::Task<> storePending();

signals:
    void textChanged();
    void ulidChanged();
    void stateChanged();
    void rowChanged();
    // Where the keyboard focus goes next (checklist item or the main field).
    void focusItem(int list, int item);
    void focusMain();
    // An edit of the item was refused: its field shows the item's text again.
    void itemTextKept(int list, int item);

private:
    QCoro::Task<> _load(std::string ulid);
    // The timer's save: a failure is shown and the save tried again after the delay.
    QCoro::Task<> _autosaveNow();
    void _changed();
    void _set(const std::function<void()>& change);
    // After a change of the checklists' structure.
    void _measure();
    // Growth to `bytes` past the largest note, or of the longest paragraph from `before` to
    // `after` characters past the longest one, which is then told.
    bool _refuses(std::size_t bytes, qsizetype before = 0, qsizetype after = 0);
    NoteSaver::Draft _draft() const;
    void _watchRow();
    void _close();
    void _setUnsaved(bool unsaved);
    void _saveFailed(const std::string& what);

    Scope* _scope;
    std::shared_ptr<const bool> _scopeAlive;
    QPointer<Router> _router;
    Notices* _notices;
    Options _options;
    bool _inPane;
    QString _text;
    // Null unless the note is held view only for a long paragraph: see text().
    QString _shown;
    // The longest line of _text.
    qsizetype _longest = 0;
    ChecklistItemsModel _items;
    // The note's size as stored (its title and body in bytes of their JSON text).
    std::size_t _bytes = 0;
    int _nextItemId = 1;
    std::string _color = "default";
    bool _pinned = false;
    bool _archived = false;
    bool _loaded = false;
    bool _notFound = false;
    bool _canEdit = true;
    bool _dropped = false;
    bool _unsaved = false;
    // What a closing save of this note could not store, shown once the note is loaded.
    std::optional<NoteSaver::Draft> _keptDraft;
    QTimer _autosave;
    std::optional<NoteRow> _row;
    QMetaObject::Connection _rowWatch;
    std::shared_ptr<NoteSaver> _saver;
    std::shared_ptr<void> _pendingEntry;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace notes
