/*
 * Turns the values of the app's current scope into the figures and rows the dashboard shows.
 * _connect subscribes to the scope again whenever the app or its pane changes, and each change of
 * an input runs _rebuild, which collects the inputs, calls buildDashboard and keeps the result in
 * _figures. The getters then only convert _figures to QML values, except syncing, which asks the
 * scope directly. One signal, changed, covers everything but the app itself. A refresh runs as a
 * detached coroutine that may outlive the model.
 */
#include "budget/qml/dashboard_model.h"

#include <array>
#include <chrono>

#include <QtCore/QLoggingCategory>

#include "budget/app/scope.h"
#include "budget/core/formatting.h"
#include "platform/async/detach.h"
#include "platform/time/calendar.h"
#include "platform/text/qtext.h"

namespace budget {

namespace {

Q_LOGGING_CATEGORY(lcDashboard, "budget.dashboard")

// Today as the page's caption: weekday, month name and day ("Tuesday, December 15").
QString captionOf(TimePoint now, const date::time_zone* zone) {
    // Sunday comes first because c_encoding() numbers the days from Sunday as 0, so Tuesday is 2.
    static constexpr std::array<const char*, 7> kWeekdays{"Sunday", "Monday", "Tuesday", "Wednesday",
                                                          "Thursday", "Friday", "Saturday"};
    // The day is taken in the given zone before the weekday is worked out, so that both belong to
    // the same local date near midnight.
    const date::year_month_day day = localDate(now, zone);
    const date::weekday weekday{date::sys_days{day}};
    return QStringLiteral("%1, %2 %3")
        .arg(QString::fromLatin1(kWeekdays[weekday.c_encoding()]),
             QString::fromUtf8(platform::time::monthName(day.month()).data(),
                               static_cast<int>(platform::time::monthName(day.month()).size())))
        .arg(static_cast<unsigned>(day.day()));
}

// The map shape shared by the rows of yourMoney and by inFolios; QML reads the same two keys in
// both.
QVariantMap line(const MoneyLine& m) {
    return {{QStringLiteral("text"), QString::fromStdString(m.text)}, {QStringLiteral("negative"), m.negative}};
}

using platform::qtext;

}  // namespace

DashboardModel::DashboardModel(QObject* parent)
    : QObject(parent), _now([] { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }) {}

// Null is allowed and leaves the dashboard in its loading state. The old app is disconnected
// first, or its pane changes would go on triggering _connect here.
void DashboardModel::setApp(BudgetAppModel* app) {
    if (_app == app) return;
    if (_app) disconnect(_app, nullptr, this, nullptr);
    _app = app;
    if (_app) connect(_app, &BudgetAppModel::paneChanged, this, &DashboardModel::_connect);
    _connect();
    emit appChanged();
}

void DashboardModel::setWide(bool wide) {
    if (_wide == wide) return;
    _wide = wide;
    _rebuild();
}

// The clock must be callable: _rebuild calls it at once and without a check. The zone is kept as a
// bare pointer, so it has to outlive the model.
void DashboardModel::setClock(std::function<TimePoint()> now, const date::time_zone* zone) {
    _now = std::move(now);
    _zone = zone;
    _rebuild();
}

// Runs for a new app and for each paneChanged. Old connections go first; if the same scope came
// back with them still in place, every change would rebuild twice.
void DashboardModel::_connect() {
    for (auto& c : _connections) disconnect(c);
    _connections.clear();
    Scope* scope = _app ? _app->scope() : nullptr;
    if (scope) {
        // These are the values _rebuild reads through get(). A new input there needs an entry here
        // as well, or the page will not follow its changes.
        const std::vector<LiveSignal*> inputs{&scope->accounts(),       &scope->balances(),
                                              &scope->inFolios(),       &scope->sharedBalance(),
                                              &scope->allTransactions(), &scope->categoryByUlid(),
                                              &scope->accountByUlid(),  &scope->itemsByTransaction()};
        for (LiveSignal* input : inputs) {
            _connections.push_back(connect(input, &LiveSignal::changed, this, &DashboardModel::_rebuild));
        }
        _connections.push_back(connect(&scope->settings(), &SettingsNotifier::changed, this, &DashboardModel::_rebuild));
        // The sync state is no part of the figures, so it only makes QML read the properties
        // again, without a rebuild.
        _connections.push_back(connect(&scope->sync(), &SyncNotifier::changed, this, &DashboardModel::changed));
    }
    _rebuild();
}

// Recomputes everything from scratch, even with no scope: buildDashboard then gets default inputs
// plus the clock, the zone, the width and the last currency.
void DashboardModel::_rebuild() {
    Scope* scope = _app ? _app->scope() : nullptr;
    DashboardInputs in;
    in.now = _now();
    in.zone = _zone;
    in.wide = _wide;
    if (scope && !scope->disposed()) {
        in.currency = scope->currency();
        in.inFolios = scope->inFolios().get();
        in.sharedBalance = scope->sharedBalance().get();
        in.accounts = scope->accounts().get();
        in.balances = scope->balances().get();
        in.transactions = scope->allTransactions().get();
        in.categoryByUlid = scope->categoryByUlid().get();
        in.accountByUlid = scope->accountByUlid().get();
        in.itemsByTransaction = scope->itemsByTransaction().get();
        // Only the transactions decide this; the other inputs may still be on their way when
        // loading turns false.
        _loading = !scope->allTransactions().ready();
    } else {
        // The last known currency stays while there is no scope, so amounts do not switch currency
        // between two panes. Before the first scope it is USD.
        in.currency = _currency;
        _loading = true;
    }
    _currency = in.currency;
    _caption = captionOf(in.now, _zone);
    _figures = buildDashboard(in);
    emit changed();
}

QVariantList DashboardModel::yourMoney() const {
    QVariantList out;
    for (const auto& row : _figures.yourMoney) {
        QVariantMap entry = line(row.amount);
        entry.insert(QStringLiteral("ulid"), qtext(row.ulid));
        entry.insert(QStringLiteral("name"), qtext(row.name));
        entry.insert(QStringLiteral("icon"), qtext(row.icon));
        entry.insert(QStringLiteral("color"), qtext(row.color));
        out.push_back(entry);
    }
    return out;
}

// An invalid QVariant, which QML sees as undefined, stands for "no such line"; shared() does the
// same.
QVariant DashboardModel::inFolios() const {
    if (!_figures.inFolios) return {};
    return line(*_figures.inFolios);
}

QVariant DashboardModel::shared() const {
    if (!_figures.shared) return {};
    return QVariantMap{{QStringLiteral("text"), qtext(_figures.shared->text)}, {QStringLiteral("owe"), _figures.shared->owe}};
}

QString DashboardModel::recentTitle() const { return QStringLiteral("Recent \u00B7 ") + monthName(); }

// Builds a list of days, each with its own list of rows. A row without a note or a pending image
// gets an empty string, so the keys are there in every row and the bindings need no check for
// undefined.
QVariantList DashboardModel::recent() const {
    QVariantList days;
    for (const auto& day : _figures.recent) {
        QVariantList rows;
        for (const auto& r : day.rows) {
            rows.push_back(QVariantMap{
                {QStringLiteral("ulid"), qtext(r.ulid)},
                {QStringLiteral("type"), qtext(r.type)},
                {QStringLiteral("title"), qtext(r.title)},
                {QStringLiteral("emoji"), qtext(r.emoji)},
                {QStringLiteral("tint"), qtext(r.tint)},
                {QStringLiteral("meta"), qtext(r.meta)},
                {QStringLiteral("note"), r.note ? qtext(*r.note) : QString()},
                {QStringLiteral("amount"), qtext(r.amountText)},
                {QStringLiteral("hasReceipt"), r.hasReceipt()},
                {QStringLiteral("hasImage"), r.hasImage},
                {QStringLiteral("pendingPath"), r.pendingImagePath ? qtext(*r.pendingImagePath) : QString()},
                {QStringLiteral("itemCount"), r.itemCount},
            });
        }
        days.push_back(QVariantMap{{QStringLiteral("key"), qtext(day.key)},
                                   {QStringLiteral("header"), qtext(day.header)},
                                   {QStringLiteral("rows"), rows}});
    }
    return days;
}

bool DashboardModel::syncing() const {
    Scope* scope = _app ? _app->scope() : nullptr;
    return scope && !scope->disposed() && scope->sync().state().status == SyncStatus::syncing;
}

// Takes a double because an animated value passes through fractions; minorOfShown makes it a minor
// amount before it is formatted. The currency is the cached one, so this works without a scope
// too.
QString DashboardModel::money(double minor) const {
    return qtext(budget::money(budget::minorOfShown(minor), _currency));
}

void DashboardModel::quickAdd(const QString& type) {
    if (_app) _app->push(QStringLiteral("/tx?type=") + type);
}

void DashboardModel::openTransaction(const QString& ulid) {
    if (_app) _app->push(QStringLiteral("/tx/") + ulid);
}

void DashboardModel::seeAll() {
    Scope* scope = _app ? _app->scope() : nullptr;
    if (!scope || scope->disposed()) return;
    // The range is set before the page changes, so the ledger opens on the current month by this
    // model's clock and zone.
    scope->dateRange().set(DateRange::month(_now(), _zone));
    _app->go(QStringLiteral("/transactions"));
}

void DashboardModel::syncNow() {
    if (_app) _app->syncNow();
}

// A friend of DashboardModel, so that the coroutine can reset _refreshing after its wait. It is
// static and holds a QPointer, as the model may be destroyed while the sync runs.
struct DashboardTasks {
    static QCoro::Task<> refresh(QPointer<DashboardModel> self, QCoro::Task<std::optional<SyncReport>> syncing) {
        try {
            // A failure is logged and not passed on, so the lines below still run and the refresh
            // indicator does not stay on.
            co_await std::move(syncing);
        } catch (const std::exception& e) {
            qCWarning(lcDashboard) << "the sync of a refresh failed:" << e.what();
        }
        if (!self) co_return;
        self->_refreshing = false;
        emit self->changed();
    }
};

void DashboardModel::refresh() {
    Scope* scope = BudgetAppModel::liveScope(_app);
    // A second pull during a running refresh is dropped, so one task at a time owns the
    // _refreshing flag.
    if (!scope || _refreshing) return;
    _refreshing = true;
    emit changed();
    platform::async::detach(DashboardTasks::refresh(QPointer<DashboardModel>(this), scope->sync().syncNow()),
                            "dashboard refresh");
}

}  // namespace budget
