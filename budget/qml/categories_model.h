/*
 * Holds the state behind a list screen and its editor sheet, which meet only through data.
 * CategoriesModel fills its two lists from one watch, and its category() gives the map that the
 * editor takes as `existing`. The editor writes through the repository it reaches by way of the
 * app model. Both need `app` set first; without it the lists are not filled and a save writes
 * nothing.
 */
#pragma once
// The Categories screen: live and archived categories (each a list model), the row menu's
// actions, and the editor sheet's state with its name checks.

#include <optional>
#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "budget/data/local/schema.h"
#include "budget/qml/budget_app_model.h"
#include "platform/sql/watch.h"

namespace budget {

// A snapshot of rows that is replaced as a whole and never edited row by row. QML can use the
// instances it is handed but cannot create one.
class CategoryList : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // Starts above Qt::UserRole to stay clear of Qt's own roles. A role added here also needs a
    // name in roleNames and a case in data.
    enum Role { UlidRole = Qt::UserRole + 1, NameRole, KindLabelRole, ColorRole, IconRole, ArchivedRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(_rows.size()); }
    // Refers to the list's own storage, so iterators and row references taken from it end with the
    // next reset.
    const std::vector<CategoryRow>& rows() const { return _rows; }
    void reset(std::vector<CategoryRow> rows);

signals:
    // Sent only when the number of rows differs; a reset to equally many rows shows only through
    // the model's reset signals.
    void countChanged();

private:
    std::vector<CategoryRow> _rows;
};

// The two lists are members, so their addresses hold for the model's whole life and their
// properties can be CONSTANT; callers must not delete them.
class CategoriesModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(budget::CategoryList* live READ live CONSTANT)
    Q_PROPERTY(budget::CategoryList* archived READ archived CONSTANT)

public:
    explicit CategoriesModel(QObject* parent = nullptr);

    BudgetAppModel* app() const { return _app; }
    void setApp(BudgetAppModel* app);
    // True until the first delivery; an empty one counts too, so a user without categories does
    // not wait forever.
    bool loading() const { return !_loaded; }
    CategoryList* live() { return &_live; }
    CategoryList* archived() { return &_archived; }

    // "archive", "unarchive" or "delete" (after the dialog said yes); no message follows.
    Q_INVOKABLE void act(const QString& action, const QString& ulid);
    Q_INVOKABLE QString deleteTitle(const QString& name) const;
    // The row's category as {ulid, name, kind, color, icon}, for the editor.
    Q_INVOKABLE QVariantMap category(const QString& ulid) const;

signals:
    void appChanged();
    void changed();

private:
    // Restarts the watch on the current scope, both when the app is set and when its pane changes.
    void _connect();
    Scope* _scope() const;

    // Not owned; the pointer turns null by itself if the app model is destroyed first.
    QPointer<BudgetAppModel> _app;
    platform::sql::Watch<std::vector<CategoryRow>> _watch;
    // Goes to true once and is not set back, so a later change of scope does not show as loading.
    bool _loaded = false;
    CategoryList _live;
    CategoryList _archived;
};

// The editor sheet: new without `existing`, else editing it. Closes through `done`.
class CategoryEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app READ app WRITE setApp NOTIFY changed)
    // {ulid, name, kind, color, icon} of the category edited; empty for a new one.
    Q_PROPERTY(QVariantMap existing READ existing WRITE setExisting NOTIFY changed)
    Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QStringList colors READ colors CONSTANT)
    Q_PROPERTY(QStringList icons READ icons CONSTANT)

public:
    explicit CategoryEditorModel(QObject* parent = nullptr);

    BudgetAppModel* app() const { return _app; }
    void setApp(BudgetAppModel* app);
    QVariantMap existing() const { return _existing; }
    void setExisting(const QVariantMap& existing);
    // The ulid alone decides: a map with a name but no ulid still counts as new.
    bool isNew() const { return _existing.value("ulid").toString().isEmpty(); }
    QString title() const { return isNew() ? "New category" : "Edit category"; }
    QString saveLabel() const { return isNew() ? "Create category" : "Save"; }
    QString name() const { return _name; }
    void setName(const QString& name);
    QString kind() const { return _kind; }
    void setKind(const QString& kind);
    QString color() const { return _color; }
    void setColor(const QString& color);
    QString icon() const { return _icon; }
    void setIcon(const QString& icon);
    // Set by a refused name or a failed write and cleared when the next write starts; typing does
    // not clear it.
    QString error() const { return _error; }
    bool saving() const { return _saving; }
    QStringList colors() const;
    QStringList icons() const;

    // Returns before the write has ended. Success arrives as done, failure as a text in error
    // along with changed.
    Q_INVOKABLE void save();
    // The ulid of the category made or edited, once written.
    QString savedUlid() const { return _savedUlid; }

signals:
    void changed();
    // The sheet closes.
    void done();

private:
    // Lets the coroutine in the .cpp set the saving flag, the error and the saved ulid, which have
    // no public setters.
    friend struct CategoryEditorSave;

    QPointer<BudgetAppModel> _app;
    // Kept whole, since save takes the ulid to update from it.
    QVariantMap _existing;
    QString _name;
    // This and the next two are a new category's start values, saved as they are unless the user
    // picks others.
    QString _kind = QStringLiteral("expense");
    QString _color = QStringLiteral("#E5544B");
    // U+1F6D2 does not fit in 16 bits, so this one sign is two QChars and the string's length is
    // 2.
    QString _icon = QString::fromUtf8("\U0001F6D2");
    QString _error;
    bool _saving = false;
    // Empty until a write succeeds; a later failed one leaves it unchanged.
    QString _savedUlid;
};

}  // namespace budget
