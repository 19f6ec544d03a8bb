#pragma once
// The ledger's list: one entry per visible transaction of the month in the scope's range
// and filter, each carrying its day's key, so a ListView's sections draw the day headers
// and only the rows on screen get delegates. Also the search, type segments, month pill,
// empty states, swipe deletion and the wide layout's detail pane.

#include <functional>
#include <optional>
#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "budget/features/ledger/ledger_view.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/snack_host.h"
#include "platform/sql/watch.h"

namespace budget {

class LedgerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(budget::SnackHost* snackHost READ snackHost WRITE setSnackHost NOTIFY appChanged)
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The stream's failure, shown in place of the list; empty without one.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(QString typeValue READ typeValue NOTIFY changed)
    Q_PROPERTY(QString monthLabel READ monthLabel NOTIFY changed)
    Q_PROPERTY(QString selectedUlid READ selectedUlid NOTIFY changed)
    // The detail pane: {ulid, type, title, amount, lines, footer, items, hasReceipt,
    // hasImage, pendingPath}, or
    // an empty map when nothing (or nothing live) is selected.
    Q_PROPERTY(QVariantMap detail READ detail NOTIFY changed)
    Q_PROPERTY(int dayCount READ dayCount NOTIFY changed)
    // Counts regroupings, so views that read a day's header by key read it again.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(bool syncing READ syncing NOTIFY changed)

public:
    enum Role {
        UlidRole = Qt::UserRole + 1,
        DayKeyRole,
        TypeRole,
        TitleRole,
        EmojiRole,
        TintRole,
        MetaRole,
        NoteRole,
        AmountRole,
        HasReceiptRole,
        HasImageRole,
        PendingPathRole,
        ItemCountRole,
        SelectedRole,
    };

    explicit LedgerModel(QObject* parent = nullptr);
    ~LedgerModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    BudgetAppModel* app() const { return _app; }
    void setApp(BudgetAppModel* app);
    SnackHost* snackHost() const { return _snacks; }
    void setSnackHost(SnackHost* host);
    bool wide() const { return _wide; }
    void setWide(bool wide);
    void setClock(std::function<TimePoint()> now, const date::time_zone* zone);

    bool loading() const { return !_rows.has_value() && _error.isEmpty(); }
    QString error() const { return _error; }
    bool empty() const { return _rows.has_value() && _visible.empty(); }
    QString emptyIcon() const;
    QString emptyTitle() const;
    QString emptyMessage() const;
    QString query() const;
    QString typeValue() const;
    QString monthLabel() const;
    QString selectedUlid() const;
    QVariantMap detail() const { return _detail; }
    int dayCount() const { return static_cast<int>(_days.size()); }
    int revision() const { return _revision; }
    bool syncing() const;

    const std::vector<LedgerDay>& days() const { return _days; }
    // The row at `i` as the list draws it, built on first use (only rows on screen are).
    const LedgerRowView& rowAt(int i) const;
    // How many rows have been built since the last regrouping.
    int builtRows() const { return _built; }

    // A day's header and its spending ("" without one).
    Q_INVOKABLE QVariantMap day(const QString& key) const;
    // Every keystroke, as typed.
    Q_INVOKABLE void setQuery(const QString& text);
    // "all", "expense", "income" or "transfer".
    Q_INVOKABLE void setType(const QString& value);
    Q_INVOKABLE void stepMonth(int step);
    // Wide: shows the row in the detail pane; narrow: opens it in the form.
    Q_INVOKABLE void activate(const QString& ulid);
    // A completed swipe.
    Q_INVOKABLE void remove(const QString& ulid);
    // The detail pane's "Edit".
    Q_INVOKABLE void editSelected();
    Q_INVOKABLE void syncNow();

signals:
    void appChanged();
    void changed();

private:
    void _connect();
    void _restart();
    void _regroup();
    void _rebuildDetail();
    Scope* _live() const;

    QPointer<BudgetAppModel> _app;
    QPointer<SnackHost> _snacks;
    std::vector<QMetaObject::Connection> _connections;
    platform::sql::Watch<std::vector<TransactionRow>> _watch;
    std::function<TimePoint()> _now;
    const date::time_zone* _zone = nullptr;
    bool _wide = false;
    std::optional<std::vector<TransactionRow>> _rows;
    QString _error;
    std::vector<TransactionRow> _visible;
    // Per list position: the index into `_visible` and the day's index into `_days`.
    std::vector<std::size_t> _order;
    std::vector<int> _entryDay;
    mutable std::vector<std::optional<LedgerRowView>> _cache;
    mutable int _built = 0;
    std::vector<LedgerDay> _days;
    QVariantMap _detail;
    int _revision = 0;
};

}  // namespace budget
