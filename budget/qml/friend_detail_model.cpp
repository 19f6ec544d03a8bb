/*
 * Looks up one entry of the live friend list and turns it into strings, flags and lists for QML. A
 * new app or pane leads to _connect, which subscribes to the pane's live values; their signals, or
 * a new ulid, lead to _rebuild, which replaces _view and emits changed. The display getters
 * compute from _view when read, so that one signal keeps them current. Removing and refreshing run
 * as detached coroutines that hold the page weakly and check it again after each await.
 */
#include "budget/qml/friend_detail_model.h"

#include <QtCore/QLoggingCategory>

#include "budget/app/scope.h"
#include "budget/core/formatting.h"
#include "budget/core/money_sum.h"
#include "budget/features/shared/friend_detail.h"
#include "budget/features/shared/run_online.h"
#include "budget/features/shared/shared_tab.h"
#include "budget/qml/confirm_sheet.h"
#include "budget/qml/shared_screen_model.h"
#include "budget/qml/shared_sheets.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace budget {

namespace {

Q_LOGGING_CATEGORY(lcFriendPage, "budget.friendpage")

using platform::qtext;

}  // namespace

// The coroutines are static and take the page as a QPointer by value, because it can be destroyed
// while they are suspended and a plain this would then dangle.
struct FriendDetailTasks {
    using Self = QPointer<FriendDetailModel>;

    static QCoro::Task<> remove(Self self, QPointer<BudgetAppModel> app, FriendRemoval removal, std::string pair) {
        QCoro::Task<bool> asking = confirmSheet(self.data(), qtext(removal.confirmButton),
                                                QStringLiteral("friend-remove-confirm"),
                                                qtext(removal.confirmMessage), qtext(removal.confirmTitle));
        const bool confirmed = co_await asking;
        // Looked up after the sheet has closed, as the pane may have gone while the question was
        // open.
        Scope* scope = BudgetAppModel::liveScope(app);
        if (!confirmed || !self || !scope) {
            // Without this reset a declined question would leave remove() returning early from
            // then on.
            if (self) self->_removing = false;
            co_return;
        }
        // The ulid is captured by value, so the action does not depend on _view, which _rebuild
        // may replace in the meantime.
        auto action = sharedAction(app, [pair](SharedRepository& repository) { return repository.removeFriend(pair); });
        QCoro::Task<bool> running = runOnline(paneOnlineRun(scope, self->_snacks), action);
        const bool removed = co_await running;
        // A page that has gone ends here, so a late answer does not reach the pop below and close
        // some other page.
        if (!self) co_return;
        self->_removing = false;
        if (removed && app) app->pop();
    }

    static QCoro::Task<> refresh(Self self, Scope* scope) {
        // A sync that throws a std::exception is only logged; control still reaches the lines
        // below, so the refreshing flag is cleared after a failure too.
        try {
            auto syncing = scope->sync().syncNow();
            co_await syncing;
        } catch (const std::exception& e) {
            qCWarning(lcFriendPage) << "the sync of a pull to refresh failed:" << e.what();
        }
        if (!self) co_return;
        self->_refreshing = false;
        emit self->changed();
    }
};

FriendDetailModel::FriendDetailModel(QObject* parent) : QObject(parent) {}

FriendDetailModel::~FriendDetailModel() {
    // Disconnects while the members still exist; the QObject base would do it only after they are
    // destroyed.
    for (auto& c : _connections) disconnect(c);
}

Scope* FriendDetailModel::_scope() const { return BudgetAppModel::liveScope(_app); }

void FriendDetailModel::setApp(BudgetAppModel* app) {
    if (_app == app) return;
    // Drops whatever the old app still had connected to this page, or its pane changes would keep
    // calling _connect.
    if (_app) disconnect(_app, nullptr, this, nullptr);
    _app = app;
    if (_app) connect(_app, &BudgetAppModel::paneChanged, this, &FriendDetailModel::_connect);
    // Runs for a null app too: it then leaves no connections and rebuilds to an empty view.
    _connect();
}

void FriendDetailModel::setSnackHost(SnackHost* host) {
    if (_snacks == host) return;
    _snacks = host;
    emit changed();
}

void FriendDetailModel::setFriendUlid(const QString& ulid) {
    if (_friendUlid == ulid) return;
    _friendUlid = ulid;
    // The friend list is not specific to one ulid, so a new ulid needs another lookup but no new
    // connections.
    _rebuild();
}

void FriendDetailModel::_connect() {
    // The old connections go first; otherwise each pane change would add another set and one
    // signal would run _rebuild several times.
    for (auto& c : _connections) disconnect(c);
    _connections.clear();
    if (Scope* scope = _scope()) {
        _connections.push_back(connect(&scope->friends(), &LiveSignal::changed, this, &FriendDetailModel::_rebuild));
        _connections.push_back(connect(&scope->sharedGroups(), &LiveSignal::changed, this, &FriendDetailModel::_rebuild));
        _connections.push_back(connect(&scope->settings(), &SettingsNotifier::changed, this, &FriendDetailModel::_rebuild));
    }
    // The signals report only later changes, so what the scope already holds is read here.
    _rebuild();
}

void FriendDetailModel::_rebuild() {
    // Both results are cleared first, so a closed pane or a friend no longer in the list does not
    // leave the old view showing.
    _view.reset();
    _groupsKnown = false;
    if (Scope* scope = _scope()) {
        // Both lists must be ready before a failed lookup counts as "missing"; with only one
        // ready, status() stays at "loading".
        _groupsKnown = scope->sharedGroups().ready() && scope->friends().ready();
        const std::string wanted = _friendUlid.toStdString();
        for (const FriendView& view : scope->friends().get()) {
            if (view.ulid() == wanted) {
                _view = view;
                break;
            }
        }
    }
    emit changed();
}

std::string FriendDetailModel::_currency() const {
    Scope* scope = _scope();
    // Keeps the balance getters usable without a live scope by falling back to USD.
    return scope ? scope->currency() : std::string("USD");
}

QString FriendDetailModel::status() const {
    // A found friend wins over readiness: with _view set the status is "ready" even while
    // _groupsKnown is false.
    if (_view) return QStringLiteral("ready");
    return _groupsKnown ? QStringLiteral("missing") : QStringLiteral("loading");
}

QString FriendDetailModel::name() const { return _view ? qtext(_view->friendRow().name) : QString(); }

QString FriendDetailModel::caption() const {
    if (!_view) return {};
    const auto& username = _view->friendRow().username;
    // A username of "ana" gives "@ana"; an absent or empty one gives "Friend", so a bare "@" is
    // not shown.
    return username && !username->empty() ? QStringLiteral("@") + qtext(*username) : QStringLiteral("Friend");
}

QString FriendDetailModel::balanceLine() const { return _view ? qtext(_view->line(_currency())) : QString(); }

int FriendDetailModel::balanceTone() const { return _view ? friendTone(*_view, _currency()) : 0; }

QStringList FriendDetailModel::currencyLines() const {
    QStringList out;
    if (_view)
        for (const auto& line : friendCurrencyLines(*_view)) out.push_back(qtext(line));
    return out;
}

QString FriendDetailModel::heroCaption() const {
    if (!_view) return {};
    if (_view->pending()) return QStringLiteral("Waiting for ") + name() + QStringLiteral(" to accept.");
    return QStringLiteral("Across everything you share: friends, trips and households.");
}

bool FriendDetailModel::canSettle() const {
    if (!_view || _view->pending()) return false;
    // A balance that cannot be told cannot be paid off.
    const auto main = _view->primary(_currency());
    // Needs both a primary balance for the current currency and an amount that is known; either
    // one missing turns settling off.
    return main && isKnownMinor(main->first);
}

bool FriendDetailModel::canSplit() const { return _view && !_view->pending(); }

QVariantList FriendDetailModel::parts() const {
    QVariantList out;
    if (!_view) return out;
    for (const FriendPart& part : friendParts(*_view))
        out.push_back(QVariantMap{{"key", qtext("friend-part-" + part.groupUlid)},
                                  {"groupUlid", qtext(part.groupUlid)},
                                  {"title", qtext(part.title)},
                                  {"value", qtext(part.value)},
                                  {"tappable", part.opensGroup}});
    return out;
}

QVariantList FriendDetailModel::activity() const {
    QVariantList out;
    if (!_view) return out;
    // Activity amounts are formatted in the pair group's own currency, not in the app currency
    // that the balance line uses.
    const std::string& currency = _view->group().group.currency;
    std::vector<FriendActivityItem> items = friendActivity(*_view);
    // Only a longer list is cut; the check keeps resize from padding a short one with blank items.
    if (items.size() > kFriendActivityShown) items.resize(kFriendActivityShown);
    for (const FriendActivityItem& item : items)
        out.push_back(QVariantMap{{"key", qtext(item.key)},
                                  {"title", qtext(item.title)},
                                  {"subtitle", qtext(dayLabel(item.day.instant()) + " · " + item.detail)},
                                  {"amount", qtext(moneyAbs(item.amountMinor, currency))}});
    return out;
}

QString FriendDetailModel::removeTitle() const { return _view ? qtext(friendRemoval(*_view).rowTitle) : QString(); }
bool FriendDetailModel::removeEnabled() const { return _view && friendRemoval(*_view).enabled; }
QString FriendDetailModel::removeFooter() const { return _view ? qtext(friendRemoval(*_view).footer) : QString(); }

void FriendDetailModel::settle() {
    // Checked here as well as in the property, because QML can call this directly; it also
    // guarantees that _view is set for the dereference below.
    if (!canSettle()) return;
    platform::async::detach(showFriendSettle(this, *_view), "friend settle");
}

void FriendDetailModel::split() {
    if (_app && canSplit()) _app->push(QStringLiteral("/tx?type=expense&friend=") + _friendUlid);
}

void FriendDetailModel::openPart(const QString& groupUlid) {
    if (!_app || !_view) return;
    // The ulid is matched against the current parts, so a row that is out of date, or one that
    // does not open a group, navigates nowhere.
    for (const FriendPart& part : friendParts(*_view)) {
        if (part.opensGroup && qtext(part.groupUlid) == groupUlid) {
            _app->push(QStringLiteral("/shared/") + groupUlid);
            return;
        }
    }
}

void FriendDetailModel::remove() {
    // While a removal is being asked about or is running, further calls are ignored, so a double
    // tap opens one sheet.
    if (!_view || _removing || !_scope()) return;
    const FriendRemoval removal = friendRemoval(*_view);
    // Only a pending or settled friend can be removed from here.
    if (!removal.enabled) return;
    // Set before the task starts, since the task is what clears it again.
    _removing = true;
    platform::async::detach(FriendDetailTasks::remove(QPointer<FriendDetailModel>(this), _app, removal, _view->ulid()),
                            "friend removal");
}

void FriendDetailModel::help() {
    if (_app) _app->push(QStringLiteral("/settings/help/friends"));
}

void FriendDetailModel::back() {
    if (_app) _app->pop();
}

void FriendDetailModel::refresh() {
    Scope* scope = _scope();
    if (!scope || _refreshing) return;
    _refreshing = true;
    // Shows the refreshing state at once; the task emits changed again when the sync has ended.
    emit changed();
    platform::async::detach(FriendDetailTasks::refresh(QPointer<FriendDetailModel>(this), scope), "friend refresh");
}

}  // namespace budget
