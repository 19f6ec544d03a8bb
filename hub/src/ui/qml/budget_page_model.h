#pragma once
// The workspace's own budget page: three live queries over the budget database (folios,
// categories, transactions), the figures derived from them at every answer, the recent
// lines as a list model that changes row by row, and the sheet of one transaction.

#include <optional>
#include <string>
#include <vector>

#include <QtCore/QDate>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "hub/src/ui/keyed_rows.h"
#include "kit/qml/kit_request.h"
#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>

#include "budget/data/local/app_database.h"
#include "budget/domain/transaction_rules.h"
#include "hub/src/ui/budget_figures.h"
#endif

namespace hub {

class Hub;
class BudgetPageModel;

class BudgetRecentModel : public KeyedRows<BudgetLine> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the budget page")

public:
    enum Role { UlidRole = Qt::UserRole + 1, HeaderRole, IconRole, TitleRole, SubtitleRole, AmountRole, ToneRole };
    using KeyedRows::KeyedRows;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void show(std::vector<BudgetLine> lines) { apply(std::move(lines)); }
};

// The form of one transaction, new or existing, from opening to closing.
class TransactionSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the budget page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    // "expense", "income" or "transfer".
    Q_PROPERTY(QString type READ type NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    // The amount's suffix: the workspace currency, or an existing row's own.
    Q_PROPERTY(QString currency READ currency CONSTANT)
    // "From" for a transfer, else "Folio".
    Q_PROPERTY(QString folioLabel READ folioLabel NOTIFY changed)
    // Entries are {value, label}; an index of -1 shows nothing.
    Q_PROPERTY(QVariantList folioOptions READ folioOptions CONSTANT)
    Q_PROPERTY(int folioIndex READ folioIndex NOTIFY changed)
    Q_PROPERTY(QVariantList destOptions READ destOptions CONSTANT)
    Q_PROPERTY(int destIndex READ destIndex NOTIFY changed)
    Q_PROPERTY(QVariantList categoryOptions READ categoryOptions NOTIFY kindChanged)
    Q_PROPERTY(int categoryIndex READ categoryIndex NOTIFY changed)
    // "Fri, Dec 11, 2026".
    Q_PROPERTY(QString dateLabel READ dateLabel NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    TransactionSheetModel(BudgetPageModel& page, std::vector<budget::AccountRow> folios,
                          std::vector<budget::CategoryRow> categories, std::optional<budget::TransactionRow> existing,
                          std::string currency);

    QString title() const;
    bool isNew() const { return !_existing.has_value(); }
    QString type() const;
    budget::TxnType txnType() const { return _type; }
    QString amountText() const { return _amountText; }
    void setAmountText(const QString& text);
    QString note() const { return _note; }
    void setNote(const QString& text);
    QString currency() const { return QString::fromStdString(_currency); }
    QString folioLabel() const;
    QVariantList folioOptions() const;
    int folioIndex() const;
    QVariantList destOptions() const;
    int destIndex() const;
    QVariantList categoryOptions() const;
    int categoryIndex() const;
    QString dateLabel() const;
    QString error() const { return _error; }

    const std::optional<std::string>& folio() const { return _folio; }
    const std::optional<std::string>& dest() const { return _dest; }
    const std::optional<std::string>& category() const { return _category; }
    const platform::sql::DateTime& occurredOn() const { return _occurredOn; }

    Q_INVOKABLE void setType(const QString& type);
    Q_INVOKABLE void pickFolio(const QString& ulid);
    Q_INVOKABLE void pickDest(const QString& ulid);
    Q_INVOKABLE void pickCategory(const QString& ulid);
    // 1 January 2000 to a year after today, starting on the occurred-on day.
    Q_INVOKABLE kit::DateRequest* askDate();
    Q_INVOKABLE void setDay(const QDate& day);
    // `closed` follows a write that worked; a refusal sets `error`.
    Q_INVOKABLE void save();
    Q_INVOKABLE void remove();

signals:
    void changed();
    // The type moved: the category list is another one.
    void kindChanged();
    void closed();

private:
    QCoro::Task<> _save();
    QCoro::Task<> _remove();
    void _setError(QString error);
    std::vector<budget::CategoryRow> _shownCategories() const;

    QPointer<BudgetPageModel> _page;
    std::vector<budget::AccountRow> _folios;
    std::vector<budget::CategoryRow> _categories;
    std::optional<budget::TransactionRow> _existing;
    std::string _currency;
    budget::TxnType _type = budget::TxnType::expense;
    QString _amountText;
    QString _note;
    std::optional<std::string> _folio;
    std::optional<std::string> _dest;
    std::optional<std::string> _category;
    platform::sql::DateTime _occurredOn;
    QString _error;
    bool _busy = false;
};

class BudgetPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(hub::Hub* hub READ hub WRITE setHub NOTIFY hubChanged)
    Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY sessionChanged)
    // Folios and transactions have both answered.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool hasFolios READ hasFolios NOTIFY changed)
    Q_PROPERTY(QString monthLabel READ monthLabel NOTIFY changed)
    Q_PROPERTY(QString recentTitle READ recentTitle NOTIFY changed)
    Q_PROPERTY(QString spent READ spent NOTIFY changed)
    Q_PROPERTY(QString earned READ earned NOTIFY changed)
    Q_PROPERTY(QString otherCurrencies READ otherCurrencies NOTIFY changed)
    // Entries are {key, label, amount, negative, total}.
    Q_PROPERTY(QVariantList folioCards READ folioCards NOTIFY changed)
    Q_PROPERTY(bool sharedShown READ sharedShown NOTIFY changed)
    Q_PROPERTY(bool sharedOwed READ sharedOwed NOTIFY changed)
    Q_PROPERTY(QString sharedLead READ sharedLead NOTIFY changed)
    Q_PROPERTY(QString sharedAmount READ sharedAmount NOTIFY changed)
    Q_PROPERTY(hub::BudgetRecentModel* recent READ recent CONSTANT)
    Q_PROPERTY(hub::TransactionSheetModel* sheet READ sheet NOTIFY sheetChanged)
    // Why the page's data could not be read; empty while it reads.
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)

public:
    explicit BudgetPageModel(QObject* parent = nullptr);
    ~BudgetPageModel() override;

    Hub* hub() const { return _hub; }
    void setHub(Hub* hub);
    bool needsSignIn() const;
    bool ready() const { return _foliosAnswered && _transactionsAnswered; }
    bool hasFolios() const { return !_folios.empty(); }
    QString monthLabel() const;
    QString recentTitle() const;
    QString spent() const { return QString::fromStdString(_figures.spent); }
    QString earned() const { return QString::fromStdString(_figures.earned); }
    QString otherCurrencies() const { return QString::fromStdString(_figures.otherCurrencies); }
    QVariantList folioCards() const;
    bool sharedShown() const { return !_figures.sharedLead.empty(); }
    bool sharedOwed() const { return _figures.shared.value_or(0) > 0; }
    QString sharedLead() const { return QString::fromStdString(_figures.sharedLead); }
    QString sharedAmount() const { return QString::fromStdString(_figures.sharedAmount); }
    BudgetRecentModel* recent() { return &_recent; }
    TransactionSheetModel* sheet() const { return _sheet; }
    QString loadError() const { return _loadError; }
    const BudgetFigures& figures() const { return _figures; }
    std::string currency() const;

    // Starts one sync; its outcome shows elsewhere.
    Q_INVOKABLE void syncNow();
    // The sheet of a new transaction (empty ulid) or of a listed one; none otherwise.
    Q_INVOKABLE hub::TransactionSheetModel* openSheet(const QString& ulid);
    Q_INVOKABLE void closeSheet();
    // Reads the data again after a failed read.
    Q_INVOKABLE void retry();

    void reportFailure(std::exception_ptr error);

signals:
    void hubChanged();
    void sessionChanged();
    void changed();
    void sheetChanged();
    // A failure worth a short notice.
    void notice(const QString& text);

private:
    void _watch();
    void _derive();

    QPointer<Hub> _hub;
    bool _needsSignIn = false;
    std::vector<budget::AccountRow> _folios;
    std::vector<budget::CategoryRow> _categories;
    std::vector<budget::TransactionRow> _transactions;
    bool _foliosAnswered = false;
    bool _transactionsAnswered = false;
    QString _loadError;
    BudgetFigures _figures;
    BudgetRecentModel _recent;
    budget::Watch<std::vector<budget::AccountRow>> _watchFolios;
    budget::Watch<std::vector<budget::CategoryRow>> _watchCategories;
    budget::Watch<std::vector<budget::TransactionRow>> _watchTransactions;
    TransactionSheetModel* _sheet = nullptr;
};

}  // namespace hub
