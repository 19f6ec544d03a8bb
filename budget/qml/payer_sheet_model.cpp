/*
 * Connects the payer state to QML and runs the sheet as a coroutine. Calls from QML go to the
 * state, and its split controller signals back to refresh the rows. Picking one person or
 * finishing with several stores a result and then finishes the request. The coroutine waits on
 * that request, but reads the payers from the model rather than from the request's answer.
 */
#include "budget/qml/payer_sheet_model.h"

#include <memory>

#include <QtCore/QVariant>

#include "budget/core/formatting.h"
#include "budget/qml/budget_theme.h"
#include "budget/qml/pane_sheets.h"
#include "budget/qml/shared_look.h"
#include "platform/text/qtext.h"

namespace budget {

using platform::qtext;

// `_state` is declared before `_currency`, so it reads `currency` before the string is moved away.
// Swapping the two members would hand the state a moved-from string.
PayerSheetModel::PayerSheetModel(std::string currency, const OrderedMap<std::string, int64_t>& payers,
                                 std::vector<SplitPerson> people, std::string paidBy,
                                 std::optional<std::string> severalBlocked, int64_t total, BudgetTheme* theme,
                                 QObject* parent)
    : QObject(parent),
      _state(currency, payers, std::move(people), std::move(paidBy), std::move(severalBlocked), total),
      _currency(std::move(currency)),
      _theme(theme) {
    // Rows are made once, in the order of the state's people, and _refresh pairs them by index.
    // This object owns them as their QObject parent.
    for (const SplitPerson& person : _state.people()) _rows.push_back(new SplitPersonRow(qtext(person.key), this));
    connect(&_state.how(), &SplitHowController::changed, this, &PayerSheetModel::_refresh);
    _refresh();
}

QList<QObject*> PayerSheetModel::people() const { return {_rows.begin(), _rows.end()}; }

QString PayerSheetModel::severalWhy() const { return qtext(_state.severalBlocked().value_or("")); }

QString PayerSheetModel::inputPrefix() const { return qtext(currencySymbol(_currency) + " "); }

QString PayerSheetModel::line() const { return qtext(_state.line()); }

void PayerSheetModel::_refresh() {
    const auto& people = _state.people();
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        const SplitPerson& person = people[i];
        _rows[i]->update(qtext(person.label), _state.checked(person.key), QString(), _state.how().typed(person.key),
                         true, i + 1 == _rows.size());
    }
    emit changed();
}

void PayerSheetModel::pickOne(const QString& key) { _finish(PayerSheetState::pickOne(key.toStdString())); }

void PayerSheetModel::showSeveral() {
    if (!_state.canSwitchToSeveral()) return;
    _state.showSeveral(true);
    emit changed();
}

void PayerSheetModel::showOne() {
    _state.showSeveral(false);
    emit changed();
}

// Emits nothing itself: rows and totals update when the split controller signals a change, which
// runs _refresh.
void PayerSheetModel::fillTheRest() { _state.fillTheRest(); }

void PayerSheetModel::done() {
    if (!_state.doneEnabled()) return;
    _finish(_state.done());
}

void PayerSheetModel::touch(const QString& key) { _state.how().setLastFocused(key.toStdString()); }

void PayerSheetModel::_finish(PayerResult result) {
    // The first answer wins: a second tap while the sheet closes neither replaces the result nor
    // finishes the request again.
    if (_result) return;
    // Stored before finish is called, because the waiting coroutine reads result() once it
    // resumes.
    _result = std::move(result);
    if (_request) _request->finish(true);
}

// The strings, map and people are taken by value so that they live in the coroutine's frame.
// `context` is a plain pointer, and is used only before the first co_await.
QCoro::Task<std::optional<PayerResult>> showPayerSheet(const QObject* context, std::string currency,
                                                      OrderedMap<std::string, int64_t> payers,
                                                      std::vector<SplitPerson> people, std::string paidBy,
                                                      std::optional<std::string> severalBlocked, int64_t total) {
    BudgetTheme* theme = SharedLook::findTheme(context);
    // Deleted later, not at once: the sheet's item may still be drawing it as it closes.
    std::unique_ptr<PayerSheetModel, void (*)(PayerSheetModel*)> model(
        new PayerSheetModel(std::move(currency), payers, std::move(people), std::move(paidBy),
                            std::move(severalBlocked), total, theme),
        [](PayerSheetModel* m) { m->deleteLater(); });
    kit::SheetRequest* request = showModelSheet(context, QStringLiteral("PayerSheet.qml"), model.get());
    if (!request) co_return std::nullopt;
    model->setRequest(request);
    QCoro::Task<std::optional<QVariant>> waiting = request->result();
    const std::optional<QVariant> answer = co_await waiting;
    // Without an answer the sheet was dismissed; an answer without a stored result did not come
    // through _finish. Both count as none.
    if (!answer || !model->result()) co_return std::nullopt;
    co_return *model->result();
}

}  // namespace budget
