#pragma once
// The Tasks tab: the live lists split into "My lists" and "Shared with me" (a section
// without lists left out), each row with its progress; on wide panes the selected list
// opens beside them, on narrow ones a row opens the list's page.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QString>

#include "notes/features/task_sheets.h"

namespace notes {

class Router;
class Scope;

class TasksScreenModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY wideChanged)
    // The list shown in the pane (wide only), "" for none.
    Q_PROPERTY(QString selection READ selection NOTIFY selectionChanged)

public:
    enum Role {
        UlidRole = Qt::UserRole + 1,
        TitleRole,
        SectionRole,
        TintRole,
        PerUserRole,
        MetaRole,
        OpenCountRole,
        FacesRole,
        SelectedRole,
    };

    TasksScreenModel(Scope& scope, Router* router, OpenListSheet openListSheet, QObject* parent = nullptr);
    ~TasksScreenModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool loading() const;
    QString errorText() const;
    bool empty() const { return _loaded && _rows.empty(); }
    bool wide() const { return _wide; }
    void setWide(bool wide);
    QString selection() const;
    const std::vector<TaskListRow>& rows() const { return _rows; }

    // A tile's tap: selects the list (wide) or opens its page (narrow).
    Q_INVOKABLE void open(const QString& ulid);
    Q_INVOKABLE void closePane();
    Q_INVOKABLE void newList();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openSettings();

signals:
    void changed();
    void wideChanged();
    void selectionChanged();

private:
    void _rebuild();

    Scope* _scope;
    Router* _router;
    OpenListSheet _openListSheet;
    bool _wide = false;
    bool _loaded = false;
    // Own lists first, then the others; each keeps the provider's order.
    std::vector<TaskListRow> _rows;
};

}  // namespace notes
