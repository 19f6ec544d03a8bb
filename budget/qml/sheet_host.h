#pragma once
// The pane's adaptive sheets: a modal bottom sheet on narrow panes, a dialog at most 520
// wide and 85 % high on wide ones. They are drawn inside the pane, never as a window-wide
// popup, so a sheet of the budget app stays in its pane. Each answers through its request:
// the value it was closed with, or none when dismissed (Esc, a tap outside).

#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "kit/qml/kit_request.h"

namespace budget {

// The open sheets as a list model: opening or closing one leaves the others' views (and
// what was typed in them) in place.
class SheetStackModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the sheet host")

public:
    enum Role { requestRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{requestRole, "request"}}; }

    void push(kit::SheetRequest* request);
    void remove(kit::SheetRequest* request);

private:
    std::vector<QPointer<kit::SheetRequest>> _rows;
};

class SheetHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The open sheets' requests, bottom first.
    Q_PROPERTY(QVariantList sheets READ sheets NOTIFY changed)
    // The same, as the model the sheet layer draws.
    Q_PROPERTY(budget::SheetStackModel* stack READ stack CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    explicit SheetHost(QObject* parent = nullptr);
    ~SheetHost() override;

    // The sheet host of the budget pane `item` sits in; null outside a pane.
    static SheetHost* of(const QObject* item);

    QVariantList sheets() const;
    SheetStackModel* stack() { return &_stack; }
    int count() const { return static_cast<int>(_open.size()); }
    kit::SheetRequest* top() const { return _open.empty() ? nullptr : _open.back().data(); }

    // Opens a sheet whose content `builder` makes (its item gets the request as `sheet`).
    Q_INVOKABLE kit::SheetRequest* show(QQmlComponent* builder, const QString& title = QString());
    // Esc and a tap outside: the top sheet answers none.
    Q_INVOKABLE void dismissTop();

signals:
    void changed();

private:
    void _closed(kit::SheetRequest* request);

    std::vector<QPointer<kit::SheetRequest>> _open;
    SheetStackModel _stack;
};

// Where dialogs of the view holding `item` open: its own pane's sheet host (null outside
// a budget pane), never a window-wide popup.
inline SheetHost* budgetDialogContext(const QObject* item) { return SheetHost::of(item); }

// Shows `builder` as an adaptive sheet in the pane of `item`; its request answers the
// close value or none. Null outside a budget pane.
inline kit::SheetRequest* showAdaptiveSheet(const QObject* item, QQmlComponent* builder) {
    SheetHost* host = budgetDialogContext(item);
    return host ? host->show(builder) : nullptr;
}

}  // namespace budget
