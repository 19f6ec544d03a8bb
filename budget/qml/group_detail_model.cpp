/*
 * Shows one shared group by month: _connect subscribes to the group's live value, _groupArrived
 * turns its bundle into _money, and _rebuild builds _page from _money and _state. Changing the
 * month or the view mode repeats only the last step, without reading the group again. The getters
 * convert _page into maps and lists for QML, and changed tells QML to read them again. Opening an
 * expense, removing a payment and refreshing run as detached coroutines that check the page again
 * after waiting.
 */
#include "budget/qml/group_detail_model.h"

#include <chrono>

#include <QtCore/QLoggingCategory>
#include <QtGui/QColor>

#include "budget/app/scope.h"
#include "budget/core/formatting.h"
#include "budget/qml/confirm_sheet.h"
#include "budget/qml/shared_sheets.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace budget {

namespace {

Q_LOGGING_CATEGORY(lcGroupDetail, "budget.groupdetail")

using platform::qtext;

// Keeps the alpha byte, which the QColor constructor taking a QRgb would ignore: 0x80FF0000
// becomes a half-transparent red.
QColor groupDetailQColor(std::uint32_t argb) { return QColor::fromRgba(argb); }

// The tick of the system clock differs between platforms, so it is cast to microseconds
// explicitly.
TimePoint groupDetailSystemNow() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

}  // namespace

// ---- the page's awaited steps ----

struct GroupDetailTasks {
    using Self = QPointer<GroupDetailModel>;

    // Looks for the transaction linked to the split and opens that, or the fallback route when
    // there is none.
    static QCoro::Task<> openExpense(Self self, Scope* scope, QPointer<BudgetAppModel> app, std::string split,
                                     QString fallback) {
        std::optional<TransactionRow> linked;
        // A failed read is logged and leaves linked empty, so the tap still opens the fallback
        // form.
        try {
            QCoro::Task<std::optional<TransactionRow>> reading = scope->database().transactionForSplit(split);
            linked = co_await reading;
        } catch (const std::exception& e) {
            qCWarning(lcGroupDetail) << "the linked transaction could not be read:" << e.what();
        }
        // Nothing is pushed once the page has gone.
        if (!self || !app) co_return;
        // With a linked row "t3" this opens "/tx/t3"; without one it opens the group's expense
        // form.
        app->push(linked ? QStringLiteral("/tx/") + qtext(linked->ulid) : fallback);
    }

    static QCoro::Task<> removeSettlement(Self self, std::string ulid) {
        QCoro::Task<bool> asking =
            confirmSheet(self.data(), QStringLiteral("Remove payment"), QStringLiteral("shared-settlement-delete"),
                         QStringLiteral("The balance goes back to what it was before it."),
                         QStringLiteral("Remove this payment?"));
        const bool confirmed = co_await asking;
        // Declining the question, or losing the page while it is open, ends here with nothing
        // removed.
        if (!confirmed || !self) co_return;
        // The pane may have closed while the sheet was open.
        Scope* live = self->_scope();
        if (!live) co_return;
        try {
            QCoro::Task<> removing = live->sharedRepository().deleteSettlement(ulid);
            co_await removing;
        } catch (const std::exception& e) {
            qCWarning(lcGroupDetail) << "the payment could not be removed:" << e.what();
            // The page is checked a second time because the removal was awaited too. Only a
            // failure is signalled; a success emits nothing from here.
            if (self) emit self->failed(QStringLiteral("Couldn't remove this payment. Please try again."));
        }
    }

    static QCoro::Task<> refresh(Self self, Scope* scope) {
        try {
            QCoro::Task<std::optional<SyncReport>> syncing = scope->sync().syncNow();
            co_await syncing;
        } catch (const std::exception& e) {
            qCWarning(lcGroupDetail) << "the sync ended with an error:" << e.what();
        }
        // Sent after a failed sync as well, so whoever waits for refreshed is not left waiting.
        if (self) emit self->refreshed();
    }
};

// ---- GroupDetailModel ----

GroupDetailModel::GroupDetailModel(QObject* parent) : QObject(parent), _now(&groupDetailSystemNow) {
    // The page opens on the current month, taken from the same clock and zone that
    // buildGroupDetail gets later.
    _state.month = YearMonth::of(localDate(_now(), _zone));
}

// Cuts the live signal before the members are destroyed, so _groupArrived cannot run on a
// half-destroyed page.
GroupDetailModel::~GroupDetailModel() { disconnect(_connection); }

Scope* GroupDetailModel::_scope() const { return BudgetAppModel::liveScope(_app); }

void GroupDetailModel::setApp(BudgetAppModel* app) {
    if (_app == app) return;
    _app = app;
    _connect();
}

void GroupDetailModel::setGroupUlid(const QString& ulid) {
    if (_groupUlid == ulid) return;
    _groupUlid = ulid;
    // Each group has its own live value, so a new ulid needs a new connection and not just a
    // rebuild.
    _connect();
}

void GroupDetailModel::_connect() {
    disconnect(_connection);
    // The old group's state is cleared first, so the page does not show its figures under the new
    // ulid; status() returns to "loading" until the new value is ready.
    _known = false;
    _money.reset();
    Scope* scope = _scope();
    if (scope && !_groupUlid.isEmpty()) {
        Live<std::optional<SharedGroupBundle>>& group = scope->sharedGroup(_groupUlid.toStdString());
        _connection = connect(&group, &LiveSignal::changed, this, &GroupDetailModel::_groupArrived);
        // The signal reports only later changes, so a value that is already there is read now.
        _groupArrived();
        return;
    }
    // Reached without a scope or a ulid; it clears the page and still emits changed.
    _rebuild();
}

void GroupDetailModel::_groupArrived() {
    Scope* scope = _scope();
    if (!scope) return;
    Live<std::optional<SharedGroupBundle>>& group = scope->sharedGroup(_groupUlid.toStdString());
    _known = group.ready();
    // A local copy, so moving from it below does not empty the live value that others may read.
    std::optional<SharedGroupBundle> bundle = group.get();
    // Pair groups are friends and have their own page.
    if (bundle && bundle->group.kind == "pair") bundle.reset();
    _money.reset();
    if (bundle) _money.emplace(std::move(*bundle));
    _rebuild();
}

void GroupDetailModel::_rebuild() {
    _page.reset();
    // The page is built anew each time from the money, the month and mode in _state, and the
    // current time; nothing is patched in place.
    if (_money) _page = buildGroupDetail(*_money, _state, _now(), _zone);
    emit changed();
}

QString GroupDetailModel::status() const {
    // A built page wins; without one, _known separates a group that is not there from one that has
    // not arrived.
    if (_page) return QStringLiteral("ready");
    return _known ? QStringLiteral("missing") : QStringLiteral("loading");
}

QString GroupDetailModel::name() const { return _page ? qtext(_page->name) : QString(); }
QString GroupDetailModel::caption() const { return _page ? qtext(_page->caption) : QString(); }
QString GroupDetailModel::monthLabel() const { return _page ? qtext(_page->monthLabel) : QString(); }
QString GroupDetailModel::emptyTitle() const { return _page ? qtext(_page->emptyTitle) : QString(); }
QString GroupDetailModel::emptyMessage() const { return _page ? qtext(_page->emptyMessage) : QString(); }

// Before the group arrives the maps still carry every key, so bindings never read a missing one.
const GroupDetailPage& GroupDetailModel::_shown() const {
    // A default-constructed page, made once on first use and shared by all instances; it is const,
    // so handing out a reference is fine.
    static const GroupDetailPage kNoGroupPage;
    return _page ? *_page : kNoGroupPage;
}

// The budget figure is 0 both for no budget and for a budget of zero, so QML must look at
// hasBudget to tell them apart. The figure goes out as a double, which is what a JavaScript number
// is.
QVariantMap GroupDetailModel::hero() const {
    const GroupDetailPage& p = _shown();
    return {{"title", qtext(p.heroTitle)},
            {"total", qtext(p.total)},
            {"totalMinor", shownMinor(p.totalMinor)},
            {"hasBudget", p.budgetMinor.has_value()},
            {"budgetMinor", static_cast<double>(p.budgetMinor.value_or(0))},
            {"budgetSuffix", qtext(p.budgetSuffix)},
            {"left", qtext(p.leftText)},
            {"over", p.overBudget},
            {"tripLine", qtext(p.tripLine)}};
}

QVariantMap GroupDetailModel::balance() const {
    const GroupDetailPage& p = _shown();
    // The lines are copied into a QVariantList because a QML repeater cannot use a vector of
    // std::string as its model.
    QVariantList debts;
    for (const auto& line : p.debtLines) debts.push_back(qtext(line));
    return {{"header", qtext(p.balanceHeader)}, {"footer", qtext(p.balanceFooter)}, {"myLine", qtext(p.myLine)},
            {"myTone", p.myTone},           {"settleShown", p.settleShown},        {"debts", debts}};
}

QVariantMap GroupDetailModel::nudge() const {
    const GroupDetailPage& p = _shown();
    return {{"shown", p.nudgeShown}, {"title", qtext(p.nudgeTitle)}, {"subtitle", qtext(p.nudgeSubtitle)}};
}

// Returns an empty list before the page exists; unlike the maps, a list has no keys that a binding
// could miss.
QVariantList GroupDetailModel::categories() const {
    QVariantList out;
    if (!_page) return out;
    for (const auto& row : _page->categories)
        out.push_back(QVariantMap{{"emoji", qtext(row.emoji)},
                                  {"color", groupDetailQColor(row.color)},
                                  {"name", qtext(row.name)},
                                  {"amount", qtext(row.amount)}});
    return out;
}

QVariantList GroupDetailModel::people() const {
    QVariantList out;
    if (!_page) return out;
    for (const auto& row : _page->people)
        out.push_back(QVariantMap{{"member", qtext(row.member)},
                                  {"avatarName", qtext(row.avatarName)},
                                  {"title", qtext(row.title)},
                                  {"subtitle", qtext(row.subtitle)},
                                  {"amount", qtext(row.amount)}});
    return out;
}

// One entry per day, each with its own nested list of rows, so QML needs an outer and an inner
// repeater.
QVariantList GroupDetailModel::days() const {
    QVariantList out;
    if (!_page) return out;
    for (const auto& day : _page->days) {
        QVariantList rows;
        for (const auto& row : day.rows)
            rows.push_back(QVariantMap{{"ulid", qtext(row.ulid)},
                                       {"emoji", qtext(row.emoji)},
                                       {"color", groupDetailQColor(row.color)},
                                       {"title", qtext(row.title)},
                                       {"line", qtext(row.line)},
                                       {"amount", qtext(row.amount)}});
        out.push_back(QVariantMap{{"header", qtext(day.header)}, {"total", qtext(day.total)}, {"rows", rows}});
    }
    return out;
}

QVariantList GroupDetailModel::settlements() const {
    QVariantList out;
    if (!_page) return out;
    for (const auto& row : _page->settlements)
        out.push_back(QVariantMap{{"ulid", qtext(row.ulid)},
                                  {"title", qtext(row.title)},
                                  {"subtitle", qtext(row.subtitle)},
                                  {"amount", qtext(row.amount)}});
    return out;
}

void GroupDetailModel::previousMonth() {
    // Only _state moves here; the shown month label comes from the page that _rebuild makes next.
    _state.month = _state.month.add(-1);
    _rebuild();
}

void GroupDetailModel::nextMonth() {
    _state.month = _state.month.add(1);
    _rebuild();
}

void GroupDetailModel::setByMonth(bool byMonth) {
    // An unchanged mode skips the rebuild, which would otherwise compute the whole page and emit
    // changed for nothing.
    if (_state.byMonth == byMonth) return;
    _state.byMonth = byMonth;
    _rebuild();
}

void GroupDetailModel::openMembers() {
    if (_app) _app->push(QStringLiteral("/group/") + _groupUlid + QStringLiteral("/members"));
}

void GroupDetailModel::openEdit() {
    if (_app) _app->push(QStringLiteral("/group/") + _groupUlid + QStringLiteral("/edit"));
}

void GroupDetailModel::addExpense() {
    if (_app) _app->push(QStringLiteral("/group/") + _groupUlid + QStringLiteral("/expense"));
}

// An expense with a split goes through the database lookup; one without, or one not found in the
// bundle, opens the form directly.
void GroupDetailModel::openExpense(const QString& ulid) {
    Scope* scope = _scope();
    if (!scope || !_money) return;
    // For group "g1" and expense "e7" this is "/group/g1/expense/e7"; it is also the fallback when
    // the split has no linked transaction.
    const QString form = QStringLiteral("/group/") + _groupUlid + QStringLiteral("/expense/") + ulid;
    const std::string wanted = ulid.toStdString();
    for (const auto& expense : _money->bundle().expenses) {
        if (expense.ulid != wanted) continue;
        // The return inside this branch matters: the coroutine does its own push, and falling
        // through would open a second page.
        if (expense.splitUlid) {
            platform::async::detach(
                GroupDetailTasks::openExpense(QPointer<GroupDetailModel>(this), scope, _app, *expense.splitUlid, form),
                "open shared expense");
            return;
        }
        break;
    }
    if (_app) _app->push(form);
}

void GroupDetailModel::settleUp() {
    // The debts come from _money, so nothing can be settled before the group has arrived.
    if (!_money) return;
    platform::async::detach(showSettleUp(this, _money->bundle(), _money->debts()), "settle up");
}

void GroupDetailModel::removeSettlement(const QString& ulid) {
    // Without a live scope the question is not even asked. The task looks the scope up again after
    // the answer.
    if (!_scope()) return;
    platform::async::detach(
        GroupDetailTasks::removeSettlement(QPointer<GroupDetailModel>(this), ulid.toStdString()),
        "remove payment");
}

void GroupDetailModel::refresh() {
    Scope* scope = _scope();
    if (!scope) {
        // Nothing can sync without a scope, but the signal is still sent so that a running refresh
        // gesture can end.
        emit refreshed();
        return;
    }
    platform::async::detach(GroupDetailTasks::refresh(QPointer<GroupDetailModel>(this), scope), "group refresh");
}

}  // namespace budget
