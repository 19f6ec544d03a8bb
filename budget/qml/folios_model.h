/*
 * Declares the state QML binds to for listing, deleting and editing folios. FoliosModel owns two
 * FolioList objects and refills both from one set of accounts, while FolioEditorModel holds the
 * draft of a single folio and does not touch the lists. The two models share no state: a saved
 * folio reaches the lists through the scope's signals. FolioTasks is a friend of both, so that its
 * coroutines can finish their work on private members.
 */
#pragma once
// The Folios screen: tracked folios as cards, payment tags as rows, "In your folios", the
// action sheet by transaction count, deletion with its refusal snack, and the add/edit
// sheet's state.

#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "budget/data/local/schema.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/snack_host.h"

namespace budget {

// A flat, read-only list model over a vector of entries. It changes only as a whole, through
// reset, so views rebuild their delegates and get no single inserts or removals.
class FolioList : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // Starts above Qt::UserRole to keep clear of Qt's own roles. A new role also needs its case in
    // data and its name in roleNames.
    enum Role { UlidRole = Qt::UserRole + 1, NameRole, IconRole, ColorRole, TrackedRole, BalanceRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(_rows.size()); }

    struct Entry {
        AccountRow folio;
        std::string balance;  // money of the balance; empty for a tag
    };
    const std::vector<Entry>& rows() const { return _rows; }
    // Replaces all rows; countChanged follows only when their number differs.
    void reset(std::vector<Entry> rows);

signals:
    void countChanged();

private:
    std::vector<Entry> _rows;
};

// The list screen's model. It watches the scope of the app's current pane and keeps its own copy
// of the accounts, so tap and folio work on the same rows the user sees.
class FoliosModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(budget::SnackHost* snackHost READ snackHost WRITE setSnackHost NOTIFY appChanged)
    Q_PROPERTY(budget::FolioList* cards READ cards CONSTANT)
    Q_PROPERTY(budget::FolioList* tags READ tags CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString inFolios READ inFolios NOTIFY changed)

public:
    explicit FoliosModel(QObject* parent = nullptr);
    ~FoliosModel() override;

    BudgetAppModel* app() const { return _app; }
    void setApp(BudgetAppModel* app);
    SnackHost* snackHost() const { return _snacks; }
    // May be null; a refused deletion then passes without a message. It shares appChanged with the
    // app property, so handlers cannot tell which of the two changed.
    void setSnackHost(SnackHost* host) {
        _snacks = host;
        emit appChanged();
    }
    // The lists are members, so these pointers stay the same for the model's whole life and only
    // the rows inside change. That is why the properties can be CONSTANT.
    FolioList* cards() { return &_cards; }
    FolioList* tags() { return &_tags; }
    bool empty() const { return _cards.count() == 0 && _tags.count() == 0; }
    QString inFolios() const { return _inFolios; }

    // A tap on a folio: the shared folio asks for its explanation (`sharedInfo`), any other
    // is counted and then offered its actions (`actions`).
    Q_INVOKABLE void tap(const QString& ulid);
    // Starts the deletion and returns before it ends. It asks for no confirmation, so the caller
    // must do that first.
    Q_INVOKABLE void remove(const QString& ulid);
    // The folio as {ulid, name, icon, tracked, startingBalanceMinor}, for the edit sheet.
    Q_INVOKABLE QVariantMap folio(const QString& ulid) const;

signals:
    void appChanged();
    void changed();
    void sharedInfo();
    // {ulid, name, message, canDelete, dismissLabel}
    void actions(const QVariantMap& sheet);

private:
    friend struct FolioTasks;
    void _connect();
    void _rebuild();
    // Null when there is no scope to use; callers check it each time and again after a wait.
    Scope* _scope() const;

    // A QPointer, so it turns null by itself if the app is destroyed before this model.
    QPointer<BudgetAppModel> _app;
    QPointer<SnackHost> _snacks;
    // Held apart from the app's own connection, so that a pane change can drop the scope's signals
    // alone.
    std::vector<QMetaObject::Connection> _connections;
    FolioList _cards;
    FolioList _tags;
    // All accounts in the scope's order, before the split into cards and tags.
    std::vector<AccountRow> _folios;
    QString _inFolios;
};

// The draft behind the add and edit sheet. Whether it adds or edits depends only on _existing,
// which also picks the title and the button label.
class FolioEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app READ app WRITE setApp NOTIFY changed)
    // The folio's ulid when editing; empty for a new folio.
    Q_PROPERTY(QString ulid READ ulid WRITE setUlid NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString opening READ opening WRITE setOpening NOTIFY changed)
    Q_PROPERTY(bool tracked READ tracked WRITE setTracked NOTIFY changed)
    Q_PROPERTY(QString trackedSubtitle READ trackedSubtitle NOTIFY changed)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY changed)
    Q_PROPERTY(QStringList iconChoices READ iconChoices NOTIFY changed)
    Q_PROPERTY(QString currencyPrefix READ currencyPrefix NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)

public:
    explicit FolioEditorModel(QObject* parent = nullptr);

    BudgetAppModel* app() const { return _app; }
    void setApp(BudgetAppModel* app);
    QString ulid() const { return _existing ? QString::fromStdString(_existing->ulid) : QString(); }
    // Loads the folio from the scope's list (not archived).
    void setUlid(const QString& ulid);
    void setExisting(std::optional<AccountRow> folio);
    QString title() const { return _existing ? "Edit folio" : "New folio"; }
    QString saveLabel() const { return _existing ? "Save" : "Create folio"; }
    QString name() const { return _name; }
    void setName(const QString& v);
    QString opening() const { return _opening; }
    void setOpening(const QString& v);
    bool tracked() const { return _tracked; }
    void setTracked(bool v);
    QString trackedSubtitle() const { return _tracked ? "A tracked folio" : "A payment tag, no balance"; }
    QString icon() const { return _icon; }
    void setIcon(const QString& v);
    QStringList iconChoices() const;
    QString currencyPrefix() const;
    QString error() const { return _error; }
    bool saving() const { return _saving; }

    // Returns at once; the outcome comes later as done, or as changed with an error text.
    Q_INVOKABLE void save();

signals:
    void changed();
    // Emitted only after a successful save, once saving is false again.
    void done();

private:
    friend struct FolioTasks;

    QPointer<BudgetAppModel> _app;
    std::optional<AccountRow> _existing;
    QString _name;
    QString _opening;
    // The opening text as loaded; typing changes _opening and leaves this one alone. Empty for a
    // new folio.
    QString _openingStart;
    bool _tracked = true;
    QString _icon = QString::fromUtf8("\U0001F3E6");
    QString _error;
    bool _saving = false;
};

}  // namespace budget
