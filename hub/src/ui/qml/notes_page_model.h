#pragma once
// The workspace's own notes page: the searchable list of notes with its archive view, the
// selected note, and the editor of that note, which saves by itself a moment after the last
// change and when it is left. Everything goes through the notes repository of the hub's
// data; failures become a short notice (`notice`) and never lose what the user typed.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

#include "hub/src/ui/keyed_rows.h"
#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>

#include "notes/data/note_repository.h"
#endif

namespace hub {

class Hub;

// One tile of the note list.
struct NoteTile {
    std::string key;  // the ulid
    notes::NoteRow row;
    QString heading;
    QString preview;
    QString time;
    bool operator==(const NoteTile& other) const { return row == other.row; }
};

// The tile texts of `row`: the trimmed title, else the body's short preview, else "New
// note"; the body's preview under a title; the time of the last change.
NoteTile noteTile(const notes::NoteRow& row);

class NoteListModel : public KeyedRows<NoteTile> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the notes page")

public:
    enum Role { UlidRole = Qt::UserRole + 1, HeadingRole, PreviewRole, TimeRole, PinnedRole, SharedRole, ColorRole };
    using KeyedRows::KeyedRows;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Tiles of rows that did not change are kept as they were: their texts are not worked
    // out again.
    void show(const std::vector<notes::NoteRow>& rows);
    Q_INVOKABLE int indexOf(const QString& ulid) const;
    Q_INVOKABLE QString ulidAt(int row) const;
};

// The editor's working copy of the note's checklists, one row per item.
struct ChecklistEntry {
    int list = 0;
    int item = 0;
    int count = 0;
    notes::ChecklistItem value;
};

class ChecklistModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the note editor")

public:
    enum Role { ListRole = Qt::UserRole + 1, ItemRole, CountRole, TextRole, DoneRole, KeyRole, FirstRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void load(std::vector<std::vector<notes::ChecklistItem>> lists);
    const std::vector<std::vector<notes::ChecklistItem>>& lists() const { return _lists; }

    // Rows are positions in the flat list of items. The text of an item changes without
    // telling the views, so the field being typed in is left alone.
    void setText(int row, const QString& text);
    void setDone(int row, bool done);
    // Inserts an empty item after `row`; answers the new row.
    int insertAfter(int row);
    // Removes the item, and its list when that leaves it empty.
    void remove(int row);
    void appendList();

private:
    std::optional<std::pair<int, int>> _at(int row) const;
    int _firstRowOf(int list) const;

    std::vector<std::vector<notes::ChecklistItem>> _lists;
};

class NotesPageModel;

class NoteEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the notes page")
    Q_PROPERTY(QString ulid READ ulid CONSTANT)
    Q_PROPERTY(bool loaded READ loaded NOTIFY rowChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY rowChanged)
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY rowChanged)
    // "Shared by " and the owner's name, or "a friend"; empty for the user's own note.
    Q_PROPERTY(QString sharedBy READ sharedBy NOTIFY rowChanged)
    Q_PROPERTY(QString color READ color NOTIFY rowChanged)
    Q_PROPERTY(bool pinned READ pinned NOTIFY rowChanged)
    Q_PROPERTY(bool archived READ archived NOTIFY rowChanged)
    Q_PROPERTY(QString footer READ footer NOTIFY rowChanged)
    // The texts as loaded; the fields push their edits back.
    Q_PROPERTY(QString title READ title NOTIFY rowChanged)
    Q_PROPERTY(QString body READ body NOTIFY rowChanged)
    Q_PROPERTY(hub::ChecklistModel* checklists READ checklists CONSTANT)
    Q_PROPERTY(bool savePending READ savePending NOTIFY savePendingChanged)

public:
    // How long after the last change the editor saves; tests shorten or lengthen it.
    static void setAutosaveDelay(std::chrono::milliseconds delay);
    static std::chrono::milliseconds autosaveDelay();

    NoteEditorModel(NotesPageModel& page, QString ulid);
    // A pending save is written at once, with the texts held now.
    ~NoteEditorModel() override;

    QString ulid() const { return _ulid; }
    bool loaded() const { return _row.has_value(); }
    bool canEdit() const { return _row && _row->canEdit(); }
    bool isOwner() const { return _row && _row->isOwner(); }
    QString sharedBy() const;
    QString color() const;
    bool pinned() const { return _row && _row->pinned; }
    bool archived() const { return _row && _row->archived; }
    QString footer() const;
    QString title() const { return _title; }
    QString body() const { return _body; }
    ChecklistModel* checklists() { return &_checklists; }
    bool savePending() const { return _timer.isActive(); }

    Q_INVOKABLE void setTitle(const QString& text);
    Q_INVOKABLE void setBody(const QString& text);
    Q_INVOKABLE void setItemText(int row, const QString& text);
    Q_INVOKABLE void setItemDone(int row, bool done);
    // Enter in an item: an empty item after it. Answers the new row, or -1.
    Q_INVOKABLE int insertItemAfter(int row);
    Q_INVOKABLE void removeItem(int row);
    Q_INVOKABLE void addChecklist();
    Q_INVOKABLE void setColor(const QString& key);
    Q_INVOKABLE void togglePinned();
    Q_INVOKABLE void toggleArchived();
    // Deletes the note without saving what is pending, then closes the editor.
    Q_INVOKABLE void deleteNote();
    // Writes a pending save now.
    Q_INVOKABLE void flush();

signals:
    void rowChanged();
    void savePendingChanged();

private:
    // What a save writes, taken when it starts.
    struct Draft {
        std::string ulid;
        std::optional<std::string> title;
        notes::NoteBody body;
        std::optional<std::string> editorName;
        std::string ownerName;
        std::string ownerUlid;
    };

    QCoro::Task<> _load();
    void _changed();
    std::optional<Draft> _draft() const;
    // Runs on after the editor is gone; answers nothing, reports to the page while it is there.
    static QCoro::Task<> _write(QPointer<Hub> hub, QPointer<NotesPageModel> page, Draft draft);
    QCoro::Task<> _patch(std::function<QCoro::Task<>(notes::NoteRepository&)> action);
    QCoro::Task<> _delete();

    QPointer<NotesPageModel> _page;
    QPointer<Hub> _hub;
    QString _ulid;
    std::optional<notes::NoteRow> _row;
    QString _title;
    QString _body;
    ChecklistModel _checklists;
    QTimer _timer;
};

class NotesPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(hub::Hub* hub READ hub WRITE setHub NOTIFY hubChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool archived READ archived WRITE setArchived NOTIFY archivedChanged)
    Q_PROPERTY(QString selected READ selected WRITE select NOTIFY selectedChanged)
    Q_PROPERTY(hub::NoteEditorModel* editor READ editor NOTIFY selectedChanged)
    Q_PROPERTY(hub::NoteListModel* notes READ notes CONSTANT)
    // "loading", "rows", "empty" or "error".
    Q_PROPERTY(QString listState READ listState NOTIFY listChanged)
    // "No notes match.", "Nothing archived." or "No notes yet."; the failure's text.
    Q_PROPERTY(QString listMessage READ listMessage NOTIFY listChanged)
    Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY sessionChanged)
    // A user is signed in: writes can say who made them.
    Q_PROPERTY(bool canWrite READ canWrite NOTIFY sessionChanged)

public:
    static constexpr const char* kMovedToNewNote = "This note was deleted elsewhere. Your changes are in a new note.";

    explicit NotesPageModel(QObject* parent = nullptr);
    ~NotesPageModel() override;

    Hub* hub() const { return _hub; }
    void setHub(Hub* hub);
    QString query() const { return _query; }
    void setQuery(const QString& query);
    bool archived() const { return _archived; }
    void setArchived(bool archived);
    QString selected() const { return _selected; }
    // An empty ulid closes the editor.
    Q_INVOKABLE void select(const QString& ulid);
    NoteEditorModel* editor() const { return _editor; }
    NoteListModel* notes() { return &_notes; }
    QString listState() const;
    QString listMessage() const;
    bool needsSignIn() const;
    bool canWrite() const;

    Q_INVOKABLE void newNote();
    // Subscribes to the list again after a failure.
    Q_INVOKABLE void retry();

    // For the editor: shows `text` while the page is there.
    void report(const QString& text) { emit notice(text); }
    void reportFailure(std::exception_ptr error);
    // The text of a deleted note was kept in the new note `ulid`.
    void rescued(const QString& ulid);

signals:
    void hubChanged();
    void queryChanged();
    void archivedChanged();
    void selectedChanged();
    void listChanged();
    void sessionChanged();
    void notice(const QString& text);

private:
    void _watch();
    // Tells the views when the list's state or message changed.
    void _listMoved();
    QCoro::Task<> _create();

    QPointer<Hub> _hub;
    QString _query;
    bool _archived = false;
    QString _selected;
    NoteEditorModel* _editor = nullptr;
    NoteListModel _notes;
    platform::sql::Watch<std::vector<notes::NoteRow>> _watchRows;
    bool _answered = false;
    QString _error;
    QString _shownState;
};

}  // namespace hub
