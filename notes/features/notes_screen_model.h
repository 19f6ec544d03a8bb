#pragma once
// The Notes tab: the live notes of the filter as one flat list of section headers and
// note rows, the hidden set that keeps just-archived rows away until the data drops them,
// the empty states, search, the Notes/Archive switch, pin and archive with Undo, and
// opening or starting a note in a page (narrow) or in the editor pane (wide).

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QString>
#include <QtCore/QStringList>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include "notes/data/tables.h"
#include "platform/sql/date_time.h"

namespace notes {

class Notices;
class Router;
class Scope;

// What a note's tile shows of its body.
struct NoteBodyTexts {
    std::string preview;
    int totalItems = 0;
    int doneItems = 0;
};
NoteBodyTexts noteBodyTexts(const NoteRow& note);

// One line of the list: a section header or a note.
struct NoteListEntry {
    QString section;  // header title; empty for a note row
    std::optional<NoteRow> note;
    // Read from the note's body once, when its tile first asks: parsing a long body for
    // every role of every tile made each change of it stall the editor.
    mutable std::optional<NoteBodyTexts> body;
};

// The tile of one note, as shown.
struct NoteTileTexts {
    QString title;       // the title, else the preview, else "Untitled"
    bool titleMuted = false;
    QString when;        // ago() of the last edit
    QString preview;     // only with a title and a non-empty preview
    QString checklist;   // "1/3 done", or empty without items
    QStringList faces;   // participants' names, when the user owns a shared note
    QString sharedLabel; // "view only" / "shared" for someone else's note
    bool unsynced = false;
};
NoteTileTexts noteTileTexts(const NoteRow& note, const NoteBodyTexts& body, platform::sql::Micros now);
NoteTileTexts noteTileTexts(const NoteRow& note, platform::sql::Micros now);

class NotesScreenModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool archived READ archived NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(bool showMore READ showMore NOTIFY changed)
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY wideChanged)
    // What the editor pane shows: "" for nothing, a ULID, or "new:<n>".
    Q_PROPERTY(QString selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(QString paneUlid READ paneUlid NOTIFY selectionChanged)

public:
    enum Role {
        SectionRole = Qt::UserRole + 1,
        UlidRole,
        TitleRole,
        TitleMutedRole,
        WhenRole,
        PreviewRole,
        ChecklistRole,
        FacesRole,
        SharedLabelRole,
        UnsyncedRole,
        PinnedRole,
        ArchivedRole,
        CanEditRole,
        TintRole,
        SelectedRole,
    };

    using Clock = std::function<platform::sql::Micros()>;

    NotesScreenModel(Scope& scope, Router* router, Notices& notices, Clock clock = {}, QObject* parent = nullptr);
    ~NotesScreenModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString title() const;
    bool archived() const;
    QString query() const;
    QString searchHint() const;
    bool loading() const;
    QString errorText() const;
    bool empty() const { return _loaded && _entries.empty(); }
    QString emptyIcon() const;
    QString emptyTitle() const;
    QString emptyMessage() const;
    bool showMore() const;
    bool wide() const { return _wide; }
    void setWide(bool wide);
    QString selection() const;
    QString paneUlid() const;
    const std::vector<NoteListEntry>& entries() const { return _entries; }
    const std::set<std::string>& hidden() const { return _hidden; }

    Q_INVOKABLE void setQuery(const QString& query);
    Q_INVOKABLE void showArchive();
    Q_INVOKABLE void showNotes();
    Q_INVOKABLE void open(const QString& ulid);
    Q_INVOKABLE void newNote();
    Q_INVOKABLE void closePane();
    // The note the pane's editor of `selection` opens: its ULID, or "" for a new note
    // not stored yet.
    Q_INVOKABLE QString editorUlid(const QString& selection) const;
    // The editor of a "new:<n>" selection stored its note as `ulid`.
    Q_INVOKABLE void newNoteStored(const QString& selection, const QString& ulid);
    Q_INVOKABLE void togglePin(const QString& ulid);
    // Hides the row at once, writes the flag, then offers Undo.
    Q_INVOKABLE void archive(const QString& ulid);
    QCoro::Task<> archiveNow(std::string ulid);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openTrash();
    Q_INVOKABLE void openSettings();
    // The row's swipe actions exist (the user may edit the note).
    Q_INVOKABLE bool canSwipe(const QString& ulid) const;
    // The note of row `row`, or "" for a heading or a row past the end (the keys pass over headings).
    Q_INVOKABLE QString ulidAt(int row) const;

signals:
    void changed();
    void wideChanged();
    void selectionChanged();

private:
    void _rebuild();
    const NoteRow* _row(const std::string& ulid) const;

    Scope* _scope;
    Router* _router;
    Notices* _notices;
    Clock _clock;
    bool _wide = false;
    bool _loaded = false;
    std::set<std::string> _hidden;
    int _newCounter = 0;
    std::vector<NoteListEntry> _entries;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace notes
