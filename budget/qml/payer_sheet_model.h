#pragma once
// The payer sheet: who paid, one person or several with what each paid. Its state lives
// for the sheet and answers a PayerResult, or none when the sheet is dismissed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
// moc cannot parse the C++20 library headers that coroutines pull in.
#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include "budget/domain/ordered_map.h"
#include "budget/domain/split_person.h"
#include "budget/features/shared/split_editor_state.h"
#include "budget/qml/budget_theme.h"
#include "budget/qml/split_editor_model.h"
#include "kit/qml/kit_request.h"

namespace budget {

class PayerSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by showPayerSheet")
    Q_PROPERTY(budget::BudgetTheme* theme READ theme CONSTANT)
    Q_PROPERTY(bool several READ several NOTIFY changed)
    // Rows of both modes; `ticked` is the one-person check mark.
    Q_PROPERTY(QList<QObject*> people READ people CONSTANT)
    Q_PROPERTY(bool severalBlocked READ severalBlockedShown CONSTANT)
    Q_PROPERTY(QString severalWhy READ severalWhy CONSTANT)
    Q_PROPERTY(QString inputPrefix READ inputPrefix CONSTANT)
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(bool addsUp READ addsUp NOTIFY changed)
    Q_PROPERTY(bool canFillTheRest READ canFillTheRest NOTIFY changed)
    Q_PROPERTY(bool doneEnabled READ doneEnabled NOTIFY changed)

public:
    PayerSheetModel(std::string currency, const OrderedMap<std::string, int64_t>& payers,
                    std::vector<SplitPerson> people, std::string paidBy, std::optional<std::string> severalBlocked,
                    int64_t total, BudgetTheme* theme, QObject* parent = nullptr);

    BudgetTheme* theme() const { return _theme.data(); }
    bool several() const { return _state.several(); }
    QList<QObject*> people() const;
    bool severalBlockedShown() const { return _state.severalBlocked().has_value(); }
    QString severalWhy() const;
    QString inputPrefix() const;
    QString line() const;
    bool addsUp() const { return _state.addsUp(); }
    bool canFillTheRest() const { return _state.fillTarget().has_value(); }
    bool doneEnabled() const { return _state.doneEnabled(); }

    // The answer so far: set by pickOne and done, which close the sheet.
    const std::optional<PayerResult>& result() const { return _result; }
    void setRequest(kit::KitRequest* request) { _request = request; }

    Q_INVOKABLE void pickOne(const QString& key);
    // "Several people": switches when allowed.
    Q_INVOKABLE void showSeveral();
    // "One person": back to one-person mode, keeping what was typed.
    Q_INVOKABLE void showOne();
    Q_INVOKABLE void fillTheRest();
    Q_INVOKABLE void done();
    Q_INVOKABLE void touch(const QString& key);

signals:
    void changed();

private:
    void _refresh();
    void _finish(PayerResult result);

    PayerSheetState _state;
    std::string _currency;
    QPointer<BudgetTheme> _theme;
    std::vector<SplitPersonRow*> _rows;
    std::optional<PayerResult> _result;
    QPointer<kit::KitRequest> _request;
};

// Opens the payer sheet in the pane of `context`; none when it is dismissed (or outside a
// pane). Callers store `payers` and take `single`, else the largest payer, as the payer.
QCoro::Task<std::optional<PayerResult>> showPayerSheet(const QObject* context, std::string currency,
                                                      OrderedMap<std::string, int64_t> payers,
                                                      std::vector<SplitPerson> people, std::string paidBy,
                                                      std::optional<std::string> severalBlocked, int64_t total);

}  // namespace budget
