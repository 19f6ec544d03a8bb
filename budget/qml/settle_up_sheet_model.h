#pragma once
// The group settle-up sheet: who paid whom, how much, on which day, and optionally the
// folio of my ledger that the payment goes through. It writes the settlement on this
// device only; the shared sync sends it later.

#include <optional>
#include <vector>

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "budget/features/shared/settle_up.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/budget_theme.h"
#include "kit/qml/kit_request.h"

namespace budget {

class Scope;

class SettleUpSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by showSettleUp")
    Q_PROPERTY(budget::BudgetTheme* theme READ theme CONSTANT)
    Q_PROPERTY(budget::BudgetAppModel* app READ app CONSTANT)
    // [{value, label}] for both people rows.
    Q_PROPERTY(QVariantList people READ people NOTIFY changed)
    Q_PROPERTY(QString from READ from NOTIFY changed)
    Q_PROPERTY(QString to READ to NOTIFY changed)
    Q_PROPERTY(QString amountHint READ amountHint CONSTANT)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    Q_PROPERTY(QDateTime day READ day WRITE setDay NOTIFY changed)
    Q_PROPERTY(bool folioOffered READ folioOffered NOTIFY changed)
    Q_PROPERTY(bool recordOn READ recordOn NOTIFY changed)
    Q_PROPERTY(QString recordSubtitle READ recordSubtitle NOTIFY changed)
    Q_PROPERTY(QString folioLabel READ folioLabel NOTIFY changed)
    // [{value, label, emoji, color}]
    Q_PROPERTY(QVariantList folioChoices READ folioChoices NOTIFY changed)
    Q_PROPERTY(QString folio READ folio NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    SettleUpSheetModel(const SharedGroupBundle& bundle, const std::optional<Debt>& debt, BudgetAppModel* app,
                       BudgetTheme* theme, QObject* parent = nullptr);

    BudgetTheme* theme() const { return _theme.data(); }
    BudgetAppModel* app() const { return _app.data(); }
    QVariantList people() const;
    QString from() const;
    QString to() const;
    QString amountHint() const;
    QString amountText() const;
    void setAmountText(const QString& text);
    QString note() const;
    void setNote(const QString& text);
    QDateTime day() const;
    void setDay(const QDateTime& day);
    bool folioOffered() const { return _state.folioOffered(_usable); }
    bool recordOn() const { return _state.record; }
    QString recordSubtitle() const;
    QString folioLabel() const;
    QVariantList folioChoices() const;
    QString folio() const;
    QString error() const;

    Q_INVOKABLE void pickFrom(const QString& ulid);
    Q_INVOKABLE void pickTo(const QString& ulid);
    Q_INVOKABLE void setRecord(bool on);
    Q_INVOKABLE void pickFolio(const QString& ulid);
    // Checks, then writes the settlement and closes the sheet; a failed write stays open
    // with an error line and everything as typed.
    Q_INVOKABLE void save();

    void setRequest(kit::KitRequest* request) { _request = request; }
    const SettleUpState& state() const { return _state; }
    // Replaces the folios the sheet chooses from (the live folio list's rows).
    void setFolios(const std::vector<AccountRow>& folios);

signals:
    void changed();

private:
    friend struct SettleUpSheetTasks;

    Scope* _scope() const { return BudgetAppModel::liveScope(_app); }

    SettleUpState _state;
    SharedGroupBundle _bundle;
    std::vector<AccountRow> _usable;
    QPointer<BudgetAppModel> _app;
    QPointer<BudgetTheme> _theme;
    QPointer<kit::KitRequest> _request;
    bool _writing = false;
};

}  // namespace budget
