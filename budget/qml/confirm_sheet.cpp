/*
 * Asks a yes-or-no question in a sheet and waits for the answer as a coroutine. confirmSheet packs
 * the texts and the theme into a ConfirmSheetModel, hands that to showModelSheet for the QML to
 * read, and turns the request's optional result into a plain bool.
 */
#include "budget/qml/confirm_sheet.h"

#include <memory>
#include <optional>

#include <QtCore/QVariant>

#include "budget/qml/budget_theme.h"
#include "budget/qml/pane_sheets.h"
#include "budget/qml/shared_look.h"

namespace budget {

ConfirmSheetModel::ConfirmSheetModel(QString confirmLabel, QString confirmKey, QString message, QString title,
                                     BudgetTheme* theme, QObject* parent)
    : QObject(parent),
      _confirmLabel(std::move(confirmLabel)),
      _confirmKey(std::move(confirmKey)),
      _message(std::move(message)),
      _title(std::move(title)),
      _theme(theme) {}

QCoro::Task<bool> confirmSheet(const QObject* context, QString confirmLabel, QString confirmKey, QString message,
                               QString title) {
    BudgetTheme* theme = SharedLook::findTheme(context);
    // Deleted later, not at once: the sheet's item may still be drawing it as it closes.
    std::unique_ptr<ConfirmSheetModel, void (*)(ConfirmSheetModel*)> model(
        new ConfirmSheetModel(std::move(confirmLabel), std::move(confirmKey), std::move(message), std::move(title),
                              theme),
        [](ConfirmSheetModel* m) { m->deleteLater(); });
    // The request gets a bare pointer; the coroutine's frame keeps the model alive until the
    // answer is in.
    kit::SheetRequest* request = showModelSheet(context, QStringLiteral("ConfirmSheet.qml"), model.get());
    if (!request) co_return false;
    QCoro::Task<std::optional<QVariant>> waiting = request->result();
    const std::optional<QVariant> answer = co_await waiting;
    // A result with no value counts as a refusal, just like false.
    co_return answer && answer->toBool();
}

}  // namespace budget
