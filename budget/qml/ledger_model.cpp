/*
 * Presents the transactions of the chosen filter and date range as a flat list grouped by day,
 * along with the detail of the selected one. _connect() subscribes to the live scope, _restart()
 * opens a repository watch for the current filter and range, and its answers land in _rows.
 * _regroup() derives the list's order and days from those rows, while rowAt() builds a row's texts
 * only when they are asked for. Filter, month and selection live in the scope, not here: the
 * setters write there, and the change comes back through signals.
 */
#include "budget/qml/ledger_model.h"

#include <chrono>
#include <map>

#include "budget/app/scope.h"
#include "budget/core/formatting.h"
#include "budget/qml/ledger_state.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace budget {

namespace {

using platform::qtext;

QVariantList linesOf(const std::vector<DetailLine>& lines) {
    QVariantList out;
    for (const auto& line : lines) out.push_back(QVariantMap{{"label", qtext(line.label)}, {"value", qtext(line.value)}});
    return out;
}

}  // namespace

// The system clock is only the default; setClock() can replace it, and _regroup() asks it for the
// present time when grouping days.
LedgerModel::LedgerModel(QObject* parent)
    : QAbstractListModel(parent),
      _now([] { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }) {}

LedgerModel::~LedgerModel() {
    // Disconnected here because QObject's own destructor would do it only after this class's
    // members are gone, and the slots use those members.
    for (auto& c : _connections) disconnect(c);
}

Scope* LedgerModel::_live() const {
    return BudgetAppModel::liveScope(_app);
}

void LedgerModel::setApp(BudgetAppModel* app) {
    if (_app == app) return;
    // Drops each connection from the old app to this model, so its pane changes no longer reach
    // _connect().
    if (_app) disconnect(_app, nullptr, this, nullptr);
    _app = app;
    if (_app) connect(_app, &BudgetAppModel::paneChanged, this, &LedgerModel::_connect);
    _connect();
    emit appChanged();
}

void LedgerModel::setSnackHost(SnackHost* host) {
    if (_snacks == host) return;
    _snacks = host;
    emit appChanged();
}

void LedgerModel::setWide(bool wide) {
    if (_wide == wide) return;
    _wide = wide;
    emit changed();
}

void LedgerModel::setClock(std::function<TimePoint()> now, const date::time_zone* zone) {
    _now = std::move(now);
    _zone = zone;
    // Grouping depends on both the time and the zone, so the days are worked out again at once.
    _regroup();
}

// Everything tied to the previous scope goes first: connections, watch, rows and error. With no
// live scope the final _regroup() then finds nothing to show and empties the list.
void LedgerModel::_connect() {
    for (auto& c : _connections) disconnect(c);
    _connections.clear();
    _watch.stop();
    _rows.reset();
    _error.clear();
    if (Scope* scope = _live()) {
        // Filter and range are part of the repository query, so a change to either needs a new
        // watch. The inputs connected below affect only how rows already held are shown, and a
        // regroup is enough for them.
        _connections.push_back(connect(&scope->txnFilter(), &LiveSignal::changed, this, &LedgerModel::_restart));
        _connections.push_back(connect(&scope->dateRange(), &LiveSignal::changed, this, &LedgerModel::_restart));
        for (LiveSignal* input : std::vector<LiveSignal*>{&scope->accountByUlid(), &scope->categoryByUlid(),
                                                          &scope->itemsByTransaction()}) {
            _connections.push_back(connect(input, &LiveSignal::changed, this, &LedgerModel::_regroup));
        }
        // The detail is looked up among all transactions, not in the watched rows, so this signal
        // rebuilds the detail alone.
        _connections.push_back(connect(&scope->allTransactions(), &LiveSignal::changed, this, &LedgerModel::_rebuildDetail));
        _connections.push_back(connect(&scope->settings(), &SettingsNotifier::changed, this, &LedgerModel::_regroup));
        // Signal joined to signal: syncing() reads the sync state directly, so nothing has to be
        // rebuilt.
        _connections.push_back(connect(&scope->sync(), &SyncNotifier::changed, this, &LedgerModel::changed));
        _connections.push_back(connect(&LedgerState::of(*scope), &LedgerState::changed, this, &LedgerModel::_regroup));
        _restart();
        return;
    }
    _regroup();
}

void LedgerModel::_restart() {
    Scope* scope = _live();
    if (!scope) return;
    const TxnFilter filter = scope->txnFilter().get();
    const DateRange range = scope->dateRange().get();
    std::optional<std::string> query;
    // An empty search text is passed as no query at all.
    if (!filter.query.empty()) query = filter.query;
    // The callbacks may run after the model is destroyed, so they go through a QPointer instead of
    // capturing `this`.
    QPointer<LedgerModel> self(this);
    _watch = scope->transactionRepository().watch(
        [self](const std::vector<TransactionRow>& rows) {
            if (!self) return;
            self->_rows = rows;
            self->_error.clear();
            self->_regroup();
        },
        DateTime::local(range.from), DateTime::local(range.to), filter.type, query,
        [self](std::exception_ptr failure) {
            if (!self) return;
            try {
                // Rethrowing is the way to get at the message inside an exception_ptr; anything
                // not derived from std::exception gets the general text.
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                self->_error = QString::fromUtf8(e.what());
            } catch (...) {
                self->_error = QStringLiteral("Something went wrong.");
            }
            // Old rows are dropped on failure, so the list empties and does not show stale entries
            // beside the error.
            self->_rows.reset();
            self->_regroup();
        });
    // The month label and the search field follow at once.
    emit changed();
}

// Builds the new state in locals first, because it has to be compared with the old members before
// they are replaced. If the scope or the rows are missing, the locals stay empty and so does the
// list.
void LedgerModel::_regroup() {
    Scope* scope = _live();
    std::vector<TransactionRow> visible;
    std::vector<LedgerDay> days;
    std::vector<std::size_t> order;
    std::vector<int> entryDay;
    if (scope && _rows) {
        const LedgerState& state = LedgerState::of(*scope);
        visible = visibleRows(*_rows, *state.pending());
        // Days and their totals for every row; the rows' texts wait until they are drawn.
        days = groupByDay(visible, _now(), scope->currency(), _zone);
        order.reserve(visible.size());
        entryDay.reserve(visible.size());
        // Flattens the days into list positions. With day 0 holding rows {0, 1} and day 1 holding
        // {2}, `order` becomes 0, 1, 2 and `entryDay` becomes 0, 0, 1.
        for (std::size_t d = 0; d < days.size(); ++d) {
            for (std::size_t index : days[d].rows) {
                order.push_back(index);
                entryDay.push_back(static_cast<int>(d));
            }
        }
    }
    // The same rows in the same places (a sync marking them clean, a renamed category):
    // the delegates stay, so a swipe in progress is not cut short.
    bool samePlaces = order.size() == _order.size() && entryDay == _entryDay;
    // The size check above makes indexing both orders valid, and the loop stops at the first ulid
    // that differs.
    for (std::size_t i = 0; samePlaces && i < order.size(); ++i)
        samePlaces = visible[order[i]].ulid == _visible[_order[i]].ulid;
    // A reset has to be announced before the members change, since views read them through
    // rowCount() and data().
    if (!samePlaces) beginResetModel();
    _visible = std::move(visible);
    _days = std::move(days);
    _order = std::move(order);
    _entryDay = std::move(entryDay);
    // One empty slot for each list position. The texts are discarded even when the rows keep their
    // places, because a name, currency or day may have changed; this must precede the signals
    // below, which can make views read at once.
    _cache.assign(_order.size(), std::nullopt);
    _built = 0;
    if (!samePlaces)
        endResetModel();
    else if (!_order.empty())
        emit dataChanged(index(0), index(static_cast<int>(_order.size()) - 1));
    // Raised before _rebuildDetail() emits changed(), so whoever reacts to that signal already
    // sees the new number.
    ++_revision;
    _rebuildDetail();
}

// Builds the row on first use and keeps it in _cache. The returned reference holds until the next
// _regroup() refills the cache; an index out of range makes at() throw.
const LedgerRowView& LedgerModel::rowAt(int i) const {
    auto& slot = _cache.at(static_cast<std::size_t>(i));
    if (!slot) {
        static const std::map<std::string, AccountRow> noAccounts;
        static const std::map<std::string, CategoryRow> noCategories;
        static const std::map<std::string, std::vector<TransactionItemRow>> noItems;
        Scope* scope = _live();
        LedgerLookups lookups{&noCategories, &noAccounts, &noItems, "USD", _zone};
        if (scope) {
            // The scope's maps are read in place, so a row costs its own lookups only.
            const auto& accounts = scope->accountByUlid().value();
            const auto& categories = scope->categoryByUlid().value();
            const auto& items = scope->itemsByTransaction().value();
            if (accounts) lookups.accounts = &*accounts;
            if (categories) lookups.categories = &*categories;
            if (items) lookups.items = &*items;
            lookups.currency = scope->currency();
        }
        // Two steps lead to the row: list position i gives an index through _order, and that index
        // picks from _visible.
        slot = ledgerRow(_visible[_order[static_cast<std::size_t>(i)]], lookups);
        ++_built;
    }
    return *slot;
}

void LedgerModel::_rebuildDetail() {
    // Cleared first, so an empty map is what remains when there is no scope or ledgerDetail()
    // finds nothing.
    _detail.clear();
    if (Scope* scope = _live()) {
        const std::string currency = scope->currency();
        // These three must stay named locals, because `lookups` keeps their addresses until
        // ledgerDetail() returns.
        const auto accounts = scope->accountByUlid().get();
        const auto categories = scope->categoryByUlid().get();
        const auto items = scope->itemsByTransaction().get();
        const LedgerLookups lookups{&categories, &accounts, &items, currency, _zone};
        // Searching all transactions lets the detail stay up when the selected one falls outside
        // the current month or filter.
        if (auto d = ledgerDetail(scope->allTransactions().get(), LedgerState::of(*scope).selected(), lookups)) {
            _detail = QVariantMap{{"ulid", qtext(d->ulid)},
                                  {"type", qtext(d->type)},
                                  {"title", qtext(d->title)},
                                  {"amount", qtext(d->amountText)},
                                  {"lines", linesOf(d->lines)},
                                  {"footer", d->footer ? qtext(*d->footer) : QString()},
                                  {"items", linesOf(d->items)},
                                  {"hasReceipt", d->hasReceipt()},
                                  {"hasImage", d->hasImage},
                                  {"pendingPath", d->pendingImagePath ? qtext(*d->pendingImagePath) : QString()}};
        }
    }
    emit changed();
}

int LedgerModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(_order.size());
}

QVariant LedgerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    // Day key and ulid are answered before rowAt(), so a view that only sorts rows into sections
    // does not cause their texts to be built.
    if (role == DayKeyRole) return qtext(_days[static_cast<std::size_t>(_entryDay[static_cast<std::size_t>(index.row())])].key);
    if (role == UlidRole) return qtext(_visible[_order[static_cast<std::size_t>(index.row())]].ulid);
    const LedgerRowView& row = rowAt(index.row());
    switch (role) {
        case TypeRole: return qtext(row.type);
        case TitleRole: return qtext(row.title);
        case EmojiRole: return qtext(row.emoji);
        case TintRole: return qtext(row.tint);
        case MetaRole: return qtext(row.meta);
        case NoteRole: return row.note ? qtext(*row.note) : QString();
        case AmountRole: return qtext(row.amountText);
        case HasReceiptRole: return row.hasReceipt();
        case HasImageRole: return row.hasImage;
        case PendingPathRole: return row.pendingImagePath ? qtext(*row.pendingImagePath) : QString();
        case ItemCountRole: return row.itemCount;
        case SelectedRole: {
            Scope* scope = _live();
            // Only the wide layout marks a row. With nothing selected the optional is empty and
            // equals no ulid; a change of selection reaches the delegates through the dataChanged
            // of _regroup().
            return _wide && scope && LedgerState::of(*scope).selected() == row.ulid;
        }
        default: return {};
    }
}

// QML delegates bind to these names, so renaming one breaks the bindings that use it.
QHash<int, QByteArray> LedgerModel::roleNames() const {
    return {{UlidRole, "ulid"},       {DayKeyRole, "dayKey"},   {TypeRole, "type"},
            {TitleRole, "title"},     {EmojiRole, "emoji"},     {TintRole, "tint"},
            {MetaRole, "meta"},       {NoteRole, "note"},       {AmountRole, "amount"},
            {HasReceiptRole, "hasReceipt"}, {HasImageRole, "hasImage"}, {PendingPathRole, "pendingPath"},
            {ItemCountRole, "itemCount"},   {SelectedRole, "selected"}};
}

// Icon, title and message each ask ledgerEmpty() with the same filter, range and zone, so the
// three belong together.
QString LedgerModel::emptyIcon() const {
    Scope* scope = _live();
    return scope ? qtext(ledgerEmpty(scope->txnFilter().get(), scope->dateRange().get(), _zone).icon) : QString();
}

QString LedgerModel::emptyTitle() const {
    Scope* scope = _live();
    return scope ? qtext(ledgerEmpty(scope->txnFilter().get(), scope->dateRange().get(), _zone).title) : QString();
}

QString LedgerModel::emptyMessage() const {
    Scope* scope = _live();
    return scope ? qtext(ledgerEmpty(scope->txnFilter().get(), scope->dateRange().get(), _zone).message) : QString();
}

QString LedgerModel::query() const {
    Scope* scope = _live();
    return scope ? qtext(scope->txnFilter().get().query) : QString();
}

QString LedgerModel::typeValue() const {
    Scope* scope = _live();
    return scope ? qtext(typeSegment(scope->txnFilter().get())) : QStringLiteral("all");
}

QString LedgerModel::monthLabel() const {
    Scope* scope = _live();
    // The label comes from the start of the range. The qualifier reaches the free function that
    // this member hides.
    return scope ? qtext(budget::monthLabel(scope->dateRange().get().from, _zone)) : QString();
}

QString LedgerModel::selectedUlid() const {
    Scope* scope = _live();
    if (!scope) return {};
    const auto& selected = LedgerState::of(*scope).selected();
    return selected ? qtext(*selected) : QString();
}

bool LedgerModel::syncing() const {
    Scope* scope = _live();
    return scope && scope->sync().state().status == SyncStatus::syncing;
}

QVariantMap LedgerModel::day(const QString& key) const {
    const std::string wanted = key.toStdString();
    for (const LedgerDay& d : _days) {
        if (d.key == wanted) return {{"header", qtext(d.header)}, {"total", d.total ? qtext(*d.total) : QString()}};
    }
    // An unknown key still yields both fields, as empty strings, so bindings do not meet undefined
    // values.
    return {{"header", QString()}, {"total", QString()}};
}

void LedgerModel::setQuery(const QString& text) {
    Scope* scope = _live();
    if (!scope) return;
    const std::string query = text.toStdString();
    // Unchanged text must not reach set(), or a search field writing its value back could restart
    // the watch for nothing.
    if (scope->txnFilter().get().query == query) return;
    scope->txnFilter().set(scope->txnFilter().get().copyWith(std::nullopt, query));
}

void LedgerModel::setType(const QString& value) {
    Scope* scope = _live();
    if (!scope) return;
    const TxnFilter next = chooseSegment(scope->txnFilter().get(), value.toStdString());
    if (next == scope->txnFilter().get()) return;
    scope->txnFilter().set(next);
}

void LedgerModel::stepMonth(int step) {
    // Only the scope's range is written here; its signal then leads to _restart(), which loads the
    // new month.
    if (Scope* scope = _live()) scope->dateRange().set(budget::stepMonth(scope->dateRange().get(), step, _zone));
}

// In the wide layout a tap selects the row for the detail shown beside the list; in the narrow one
// it opens the transaction's own page.
void LedgerModel::activate(const QString& ulid) {
    Scope* scope = _live();
    if (!scope) return;
    if (_wide) {
        LedgerState::of(*scope).select(ulid.toStdString());
    } else if (_app) {
        _app->push(QStringLiteral("/tx/") + ulid);
    }
}

// Only a row now in the list can be removed; an unknown ulid is ignored. Returning right after the
// call matters, because a regroup it sets off may replace _visible, which the loop is walking.
void LedgerModel::remove(const QString& ulid) {
    Scope* scope = _live();
    if (!scope) return;
    const std::string wanted = ulid.toStdString();
    for (const TransactionRow& row : _visible) {
        if (row.ulid == wanted) {
            LedgerState::of(*scope).remove(row, _snacks);
            return;
        }
    }
}

// Opens the transaction's page in either layout, and does nothing without a selection.
void LedgerModel::editSelected() {
    const QString ulid = selectedUlid();
    if (!ulid.isEmpty() && _app) _app->push(QStringLiteral("/tx/") + ulid);
}

void LedgerModel::syncNow() {
    if (_app) _app->syncNow();
}

}  // namespace budget
