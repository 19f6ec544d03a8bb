/*
 * Opens three sheets and waits for each to close. Each function builds the sheet's model from the
 * app, the theme and, for the friend sheets, the snack bar found from the calling item, then shows
 * a QML sheet with it and hands the model the resulting request. The coroutine owns the model
 * while it waits, and the value the sheet closes with is dropped.
 */
#include "budget/qml/shared_sheets.h"

#include <memory>
#include <optional>

#include <QtCore/QVariant>
#include <QtQuick/QQuickItem>

#include "budget/features/shared/settle_up.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/friend_sheets_model.h"
#include "budget/qml/pane_sheets.h"
#include "budget/qml/settle_up_sheet_model.h"
#include "budget/qml/shared_look.h"
#include "budget/qml/snack_host.h"

namespace budget {

namespace {

// The pane's snack bar: the nearest item at or above `item` that carries one.
SnackHost* sharedSheetsSnacksOf(const QObject* item) {
    // A missing or empty snackHost property gives null from the cast, so the climb goes on. A null
    // item skips the loop and gives null.
    for (const QObject* at = item; at;) {
        if (auto* host = qobject_cast<SnackHost*>(at->property("snackHost").value<QObject*>())) return host;
        auto* quick = qobject_cast<const QQuickItem*>(at);
        // The visual parent comes first, since an item's QObject parent can be a different object;
        // the QObject parent is the way up for non-items and for items without a visual parent.
        at = quick && quick->parentItem() ? static_cast<const QObject*>(quick->parentItem()) : at->parent();
    }
    return nullptr;
}

// Deleted later, not at once: the sheet's item may still be drawing its model as it closes.
template <class Model>
using SharedSheetModelPtr = std::unique_ptr<Model, void (*)(Model*)>;

template <class Model>
SharedSheetModelPtr<Model> sharedSheetModel(Model* model) {
    // The deleter is a captureless lambda, so it fits the plain function pointer in the alias.
    return SharedSheetModelPtr<Model>(model, [](Model* m) { m->deleteLater(); });
}

}  // namespace

QCoro::Task<> showSettleUp(const QObject* context, SharedGroupBundle bundle, std::vector<Debt> debts) {
    const std::optional<Debt> debt = preselectedDebt(debts, bundle.group.myMemberUlid);
    // Held by the coroutine frame, the model outlives the whole wait and is released on both ways
    // out, also when no sheet opens.
    auto model = sharedSheetModel(
        new SettleUpSheetModel(bundle, debt, BudgetAppModel::of(context), SharedLook::findTheme(context)));
    kit::SheetRequest* request = showModelSheet(context, QStringLiteral("SettleUpSheet.qml"), model.get());
    if (!request) co_return;
    // The sheet needs the model to open, so the model can learn of its request only afterwards.
    model->setRequest(request);
    QCoro::Task<std::optional<QVariant>> waiting = request->result();
    co_await waiting;
}

QCoro::Task<> showAddFriend(const QObject* context) {
    auto model = sharedSheetModel(new AddFriendSheetModel(BudgetAppModel::of(context), sharedSheetsSnacksOf(context),
                                                          SharedLook::findTheme(context)));
    // A null request means that no sheet was opened, so there is nothing to wait for.
    kit::SheetRequest* request = showModelSheet(context, QStringLiteral("AddFriendSheet.qml"), model.get());
    if (!request) co_return;
    model->setRequest(request);
    QCoro::Task<std::optional<QVariant>> waiting = request->result();
    co_await waiting;
}

QCoro::Task<> showFriendSettle(const QObject* context, FriendView view) {
    auto model = sharedSheetModel(new FriendSettleSheetModel(view, BudgetAppModel::of(context),
                                                             sharedSheetsSnacksOf(context),
                                                             SharedLook::findTheme(context)));
    kit::SheetRequest* request = showModelSheet(context, QStringLiteral("FriendSettleSheet.qml"), model.get());
    if (!request) co_return;
    model->setRequest(request);
    QCoro::Task<std::optional<QVariant>> waiting = request->result();
    // The request is not used after this point: the wait ends when it has been answered.
    co_await waiting;
}

}  // namespace budget
