#pragma once
// The shared expense form's state for its screen: the live group, what the form holds,
// the texts it shows, and the save, delete and new-category steps. The decisions are in
// SharedExpenseForm; this object feeds it the live group and folios and words the rest.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/QQmlComponent>
#include <QtQml/qqmlregistration.h>

#include "budget/domain/split_how_controller.h"
#include "budget/features/shared/shared_expense_form.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/split_editor_model.h"

namespace budget {

class Scope;

class SharedExpenseFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app READ app WRITE setApp NOTIFY changed)
    // The route's arguments: the group, and the expense to edit (empty: a new one).
    Q_PROPERTY(QString groupUlid READ groupUlid WRITE setGroupUlid NOTIFY changed)
    Q_PROPERTY(QString expenseUlid READ expenseUlid WRITE setExpenseUlid NOTIFY changed)
    // The sheets the form opens in its pane.
    Q_PROPERTY(QQmlComponent* categorySheet READ categorySheet WRITE setCategorySheet NOTIFY changed)
    // The split editor's model, set up again on every change of the form.
    Q_PROPERTY(budget::SplitEditorModel* editor READ editor CONSTANT)

    // "loading", "noGroup", "deleted" or "ready".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool isEdit READ isEdit NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString topSaveLabel READ topSaveLabel NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
    Q_PROPERTY(QString currency READ currency NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    Q_PROPERTY(QDateTime day READ day WRITE setDay NOTIFY changed)
    Q_PROPERTY(bool keypadOpen READ keypadOpen NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    // [{value, emoji, label, color}]
    Q_PROPERTY(QVariantList categoryChoices READ categoryChoices NOTIFY changed)
    Q_PROPERTY(QString category READ category NOTIFY changed)

    Q_PROPERTY(QString summaryPayer READ summaryPayer NOTIFY changed)
    Q_PROPERTY(QString summaryHow READ summaryHow NOTIFY changed)
    Q_PROPERTY(QString summaryDetail READ summaryDetail NOTIFY changed)
    Q_PROPERTY(bool summaryProblem READ summaryProblem NOTIFY changed)
    Q_PROPERTY(bool summaryUnsplit READ summaryUnsplit NOTIFY changed)
    Q_PROPERTY(bool payerTappable READ payerTappable NOTIFY changed)

    Q_PROPERTY(bool household READ household NOTIFY changed)
    Q_PROPERTY(QString soloLabel READ soloLabel NOTIFY changed)
    Q_PROPERTY(bool soloOn READ soloOn NOTIFY changed)
    // Empty when the funder option is not offered.
    Q_PROPERTY(QString funderLabel READ funderLabel NOTIFY changed)
    Q_PROPERTY(bool funderOn READ funderOn NOTIFY changed)

    Q_PROPERTY(bool ledgerLinked READ ledgerLinked NOTIFY changed)
    Q_PROPERTY(bool ledgerOn READ ledgerOn NOTIFY changed)
    Q_PROPERTY(bool ledgerCanToggle READ ledgerCanToggle NOTIFY changed)
    Q_PROPERTY(QString ledgerSubtitle READ ledgerSubtitle NOTIFY changed)
    Q_PROPERTY(QVariantList folioChoices READ folioChoices NOTIFY changed)
    Q_PROPERTY(QString folio READ folio NOTIFY changed)

public:
    explicit SharedExpenseFormModel(QObject* parent = nullptr);
    ~SharedExpenseFormModel() override;

    // Reads the remembered folio and starts watching the group and the folios.
    Q_INVOKABLE void start();

    BudgetAppModel* app() const { return _app; }
    void setApp(BudgetAppModel* app);
    QString groupUlid() const { return _groupUlid; }
    void setGroupUlid(const QString& ulid);
    QString expenseUlid() const { return _expenseUlid; }
    void setExpenseUlid(const QString& ulid);
    QQmlComponent* categorySheet() const { return _categorySheet; }
    void setCategorySheet(QQmlComponent* sheet);
    SplitEditorModel* editor() const { return _editor; }

    QString status() const;
    bool isEdit() const { return !_expenseUlid.isEmpty(); }
    QString title() const;
    QString topSaveLabel() const { return isEdit() ? QStringLiteral("Save") : QStringLiteral("Add"); }
    QString saveLabel() const { return isEdit() ? QStringLiteral("Save changes") : QStringLiteral("Add expense"); }
    QString currency() const;
    QString amountText() const;
    void setAmountText(const QString& text);
    QString note() const;
    void setNote(const QString& text);
    QDateTime day() const;
    void setDay(const QDateTime& day);
    bool keypadOpen() const { return _keypadOpen; }
    QString error() const;
    bool saving() const { return _saving; }
    QVariantList categoryChoices() const;
    QString category() const;

    QString summaryPayer() const;
    QString summaryHow() const;
    QString summaryDetail() const;
    bool summaryProblem() const;
    bool summaryUnsplit() const;
    bool payerTappable() const;

    bool household() const;
    QString soloLabel() const;
    bool soloOn() const;
    QString funderLabel() const;
    bool funderOn() const;

    bool ledgerLinked() const;
    bool ledgerOn() const;
    bool ledgerCanToggle() const;
    QString ledgerSubtitle() const;
    QVariantList folioChoices() const;
    QString folio() const;

    Q_INVOKABLE void pressKey(const QString& key);
    Q_INVOKABLE void toggleKeypad();
    // The note or a split value took the focus.
    Q_INVOKABLE void textFieldFocused();
    // Tapping the chosen category clears it.
    Q_INVOKABLE void pickCategory(const QString& ulid);
    Q_INVOKABLE void pickFolio(const QString& ulid);
    Q_INVOKABLE void setLedgerOn(bool on);
    Q_INVOKABLE void setSolo(bool on);
    Q_INVOKABLE void setFunder(bool on);
    // Who paid: one member or several, in the payer sheet.
    Q_INVOKABLE void openPayers();
    Q_INVOKABLE void save();
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void newCategory();
    Q_INVOKABLE void cancel();

    // For tests and the split editor.
    SharedExpenseForm& form() { return _form; }
    SplitHowController& how() { return _how; }
    const std::optional<SharedGroupBundle>& bundle() const { return _bundle; }
    // A ledger copy worked out from the amount typed so far.
    std::optional<SharedLedgerCopy> ledgerCopy() const;
    std::optional<SharedFormSummary> summary() const;

signals:
    void changed();
    // Saved or deleted (true), or cancelled (false): the screen pops the route.
    void closed(bool result);

private:
    friend struct SharedFormTasks;

    Scope* _scope() const;
    bool _alive() const { return !_closedDone && _scope() != nullptr; }
    void _connect();
    void _groupArrived();
    std::vector<AccountRow> _folios() const;
    void _fail(const QString& message);
    void _close(bool result);
    void _setUpEditor();

    QPointer<BudgetAppModel> _app;
    QPointer<QQmlComponent> _categorySheet;
    std::vector<QMetaObject::Connection> _connections;
    bool _started = false;
    bool _closedDone = false;

    QString _groupUlid;
    QString _expenseUlid;
    SplitHowController _how;
    SharedExpenseForm _form{_how};
    SplitEditorModel* _editor = nullptr;
    std::optional<SharedGroupBundle> _bundle;
    bool _groupKnown = false;  // the group's watch has answered
    bool _keypadOpen = false;
    bool _saving = false;
};

}  // namespace budget
