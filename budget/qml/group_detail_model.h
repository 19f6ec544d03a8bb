#pragma once
// A shared group's page for its screen: the live group, the month and mode the user chose,
// and everything the page shows rebuilt from both; the taps that open other pages and
// sheets, the removal of a payment and pull to refresh.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "budget/features/shared/group_detail.h"
#include "budget/qml/budget_app_model.h"

namespace budget {

class Scope;

class GroupDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString groupUlid READ groupUlid WRITE setGroupUlid NOTIFY changed)

    // "loading", "missing" or "ready".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(bool household READ household NOTIFY changed)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    Q_PROPERTY(bool byMonth READ byMonth NOTIFY changed)
    Q_PROPERTY(bool showsMonthPill READ showsMonthPill NOTIFY changed)
    Q_PROPERTY(QString monthLabel READ monthLabel NOTIFY changed)
    // {title, total, budgetSuffix, hasBudget, totalMinor, budgetMinor, left, over, tripLine}
    Q_PROPERTY(QVariantMap hero READ hero NOTIFY changed)
    // {header, footer, myLine, myTone, settleShown, debts: [text]}
    Q_PROPERTY(QVariantMap balance READ balance NOTIFY changed)
    // {shown, title, subtitle}
    Q_PROPERTY(QVariantMap nudge READ nudge NOTIFY changed)
    // [{emoji, color, name, amount}]
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    // [{member, avatarName, title, subtitle, amount}]
    Q_PROPERTY(QVariantList people READ people NOTIFY changed)
    // [{header, total, rows: [{ulid, emoji, color, title, line, amount}]}]
    Q_PROPERTY(QVariantList days READ days NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    // [{ulid, title, subtitle, amount}]
    Q_PROPERTY(QVariantList settlements READ settlements NOTIFY changed)

public:
    explicit GroupDetailModel(QObject* parent = nullptr);
    ~GroupDetailModel() override;

    BudgetAppModel* app() const { return _app; }
    void setApp(BudgetAppModel* app);
    QString groupUlid() const { return _groupUlid; }
    void setGroupUlid(const QString& ulid);

    QString status() const;
    QString name() const;
    QString caption() const;
    bool household() const { return _page && _page->household; }
    bool canEdit() const { return _page && _page->canEdit; }
    bool byMonth() const { return _state.byMonth; }
    bool showsMonthPill() const { return _page && _page->showsMonthPill; }
    QString monthLabel() const;
    QVariantMap hero() const;
    QVariantMap balance() const;
    QVariantMap nudge() const;
    QVariantList categories() const;
    QVariantList people() const;
    QVariantList days() const;
    QString emptyTitle() const;
    QString emptyMessage() const;
    QVariantList settlements() const;

    Q_INVOKABLE void previousMonth();
    Q_INVOKABLE void nextMonth();
    Q_INVOKABLE void setByMonth(bool byMonth);
    Q_INVOKABLE void openMembers();
    Q_INVOKABLE void openEdit();
    Q_INVOKABLE void addExpense();
    // The linked ledger transaction when there still is one, else the shared expense form.
    Q_INVOKABLE void openExpense(const QString& ulid);
    Q_INVOKABLE void settleUp();
    // Asks first; the removal is local and waits for the next sync.
    Q_INVOKABLE void removeSettlement(const QString& ulid);
    // Syncs now; `refreshed` tells when that sync has ended.
    Q_INVOKABLE void refresh();

    // For tests.
    const std::optional<GroupDetailPage>& page() const { return _page; }

signals:
    void changed();
    void refreshed();
    // A short message for the page's snack bar.
    void failed(const QString& message);

private:
    friend struct GroupDetailTasks;

    Scope* _scope() const;
    void _connect();
    void _groupArrived();
    void _rebuild();
    const GroupDetailPage& _shown() const;

    QPointer<BudgetAppModel> _app;
    QString _groupUlid;
    QMetaObject::Connection _connection;
    std::function<TimePoint()> _now;
    const date::time_zone* _zone = nullptr;
    GroupDetailState _state;
    bool _known = false;  // the group's watch has answered
    std::optional<GroupMoney> _money;
    std::optional<GroupDetailPage> _page;
};

}  // namespace budget
