#pragma once
// The split sheet's view-model: whom a ledger expense is split with, the summary line, the
// split editor's inputs and the notes under it, over SplitSheetState. It rebuilds whenever
// the split controller, the groups or the friends change. Nothing here is stored; "Done"
// answers the current choice to the form that opened the sheet.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/QQmlComponent>
#include <QtQml/qqmlregistration.h>

#include "budget/features/shared/split_sheet_state.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/split_editor_model.h"

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

namespace budget {

// What the sheet answers: the new split, or none for not split.
struct SplitSheetResult {
    std::optional<SplitChoice> choice;
};

class SplitSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the transaction form")
    // So that sheets opened from here find the pane.
    Q_PROPERTY(budget::BudgetAppModel* budgetApp READ app CONSTANT)
    Q_PROPERTY(QString totalLine READ totalLine NOTIFY changed)
    // [{kind: "notSplit"|"friend"|"group"|"empty", key, ulid, title, subtitle, icon, avatar, selected}]
    Q_PROPERTY(QVariantList withRows READ withRows NOTIFY changed)
    Q_PROPERTY(bool hasChoice READ hasChoice NOTIFY changed)
    Q_PROPERTY(QString currencyNote READ currencyNote NOTIFY changed)
    Q_PROPERTY(QString summaryPayer READ summaryPayer NOTIFY changed)
    Q_PROPERTY(QString summaryHow READ summaryHow NOTIFY changed)
    Q_PROPERTY(QString summaryDetail READ summaryDetail NOTIFY changed)
    Q_PROPERTY(bool summaryProblem READ summaryProblem NOTIFY changed)
    Q_PROPERTY(bool summaryUnsplit READ summaryUnsplit NOTIFY changed)
    Q_PROPERTY(bool payerTappable READ payerTappable NOTIFY changed)
    Q_PROPERTY(budget::SplitEditorModel* editor READ editor CONSTANT)
    Q_PROPERTY(QString itemsGoneNote READ itemsGoneNote NOTIFY changed)
    Q_PROPERTY(QString payersNote READ payersNote NOTIFY changed)
    Q_PROPERTY(QString friendsNote READ friendsNote NOTIFY changed)
    Q_PROPERTY(QString oweHint READ oweHint NOTIFY changed)
    Q_PROPERTY(bool doneEnabled READ doneEnabled NOTIFY changed)

public:
    SplitSheetModel(BudgetAppModel* app, std::optional<SplitChoice> initial, std::vector<SplitFormItem> formItems,
                    bool keepSaved, std::string currency, std::int64_t total, QObject* parent = nullptr);
    ~SplitSheetModel() override;

    BudgetAppModel* app() const { return _app.data(); }
    QString totalLine() const;
    QVariantList withRows() const;
    bool hasChoice() const { return _choice.has_value(); }
    QString currencyNote() const;
    QString summaryPayer() const;
    QString summaryHow() const { return _parts ? QString::fromStdString(_parts->how) : QString(); }
    QString summaryDetail() const;
    bool summaryProblem() const { return _parts && _parts->problem; }
    bool summaryUnsplit() const { return _choice && (_choice->solo() || _choice->funderCovers()); }
    bool payerTappable() const { return _state->payerTappable(); }
    SplitEditorModel* editor() const { return _editor; }
    QString itemsGoneNote() const;
    QString payersNote() const;
    QString friendsNote() const;
    QString oweHint() const;
    bool doneEnabled() const { return _state->doneEnabled(); }

    // kind "notSplit", "friend" or "group"; the row's ulid.
    Q_INVOKABLE void pick(const QString& kind, const QString& ulid);
    Q_INVOKABLE void openPayer();
    // Keeps the current choice as the answer; false while "Done" is disabled.
    Q_INVOKABLE bool done();
    Q_INVOKABLE void openHelp();

    const std::optional<SplitChoice>& choice() const { return _choice; }
    const std::optional<SplitSheetResult>& result() const { return _result; }
    SplitSheetState& state() { return *_state; }

signals:
    void changed();

private:
    friend struct SplitSheetTasks;
    Scope* _scope() const;
    void _rebuild();

    QPointer<BudgetAppModel> _app;
    std::unique_ptr<SplitSheetState> _state;
    SplitEditorModel* _editor = nullptr;
    std::optional<SplitChoice> _choice;
    std::optional<SplitSummaryParts> _parts;
    std::optional<SplitSheetResult> _result;
    std::vector<QMetaObject::Connection> _connections;
    bool _payerOpen = false;
    bool _rebuilding = false;
};

// Shows `builder` (a SplitSheet bound to `model`) in the pane of `app`; the answer once it
// closes with "Done", none when it was dismissed.
QCoro::Task<std::optional<SplitSheetResult>> showSplitSheet(QPointer<BudgetAppModel> app, QPointer<QQmlComponent> builder,
                                                            QPointer<SplitSheetModel> model);

}  // namespace budget
