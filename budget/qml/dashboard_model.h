#pragma once
// The dashboard's state: the figures of the current month, the folios of "your money",
// the Shared line and the month's recent rows, rebuilt whenever one of the scope's values
// changes. The clock and zone are injectable for tests.

#include <functional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "budget/core/formatting.h"
#include "budget/features/dashboard/dashboard_figures.h"
#include "budget/qml/budget_app_model.h"

namespace budget {

class DashboardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY changed)
    // Nothing has come from the database yet.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QString monthName READ monthName NOTIFY changed)
    Q_PROPERTY(double spent READ spent NOTIFY changed)
    Q_PROPERTY(double earned READ earned NOTIFY changed)
    Q_PROPERTY(QVariantList yourMoney READ yourMoney NOTIFY changed)
    Q_PROPERTY(QVariant inFolios READ inFolios NOTIFY changed)
    Q_PROPERTY(QVariant shared READ shared NOTIFY changed)
    Q_PROPERTY(QString recentTitle READ recentTitle NOTIFY changed)
    Q_PROPERTY(QVariantList recent READ recent NOTIFY changed)
    Q_PROPERTY(bool syncing READ syncing NOTIFY changed)
    // A refresh runs from its start until its sync ends.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    // The budget currency every amount is shown in.
    Q_PROPERTY(QString currency READ currency NOTIFY changed)

public:
    explicit DashboardModel(QObject* parent = nullptr);

    BudgetAppModel* app() const { return _app; }
    void setApp(BudgetAppModel* app);
    bool wide() const { return _wide; }
    void setWide(bool wide);
    void setClock(std::function<TimePoint()> now, const date::time_zone* zone);

    bool loading() const { return _loading; }
    QString caption() const { return _caption; }
    QString monthName() const { return QString::fromStdString(_figures.monthName); }
    double spent() const { return shownMinor(_figures.spent); }
    double earned() const { return shownMinor(_figures.earned); }
    QVariantList yourMoney() const;
    QVariant inFolios() const;
    QVariant shared() const;
    QString recentTitle() const;
    QVariantList recent() const;
    bool syncing() const;
    bool refreshing() const { return _refreshing; }
    QString currency() const { return QString::fromStdString(_currency); }
    const DashboardFigures& figures() const { return _figures; }

    // An amount in the budget currency, rounded to whole minor units (the count-up).
    Q_INVOKABLE QString money(double minor) const;
    // Quick add: "expense", "income" or "transfer".
    Q_INVOKABLE void quickAdd(const QString& type);
    Q_INVOKABLE void openTransaction(const QString& ulid);
    // "See all": the shared range back to the current month, then the ledger.
    Q_INVOKABLE void seeAll();
    Q_INVOKABLE void syncNow();
    // Pull to refresh, F5: a sync now, `refreshing` until it ends.
    Q_INVOKABLE void refresh();

signals:
    void appChanged();
    void changed();

private:
    friend struct DashboardTasks;
    void _connect();
    void _rebuild();

    QPointer<BudgetAppModel> _app;
    std::vector<QMetaObject::Connection> _connections;
    std::function<TimePoint()> _now;
    const date::time_zone* _zone = nullptr;
    bool _wide = false;
    bool _loading = true;
    bool _refreshing = false;
    QString _caption;
    std::string _currency = "USD";
    DashboardFigures _figures;
};

}  // namespace budget
