/*
 * Keeps the budget page in step with the database and runs the form for one transaction.
 * BudgetPageModel holds three watches; an answer replaces the rows it covers, and _derive
 * recomputes the figures and recent lines once folios and transactions have both answered.
 * openSheet copies the current rows into a TransactionSheetModel, which edits its own fields and
 * writes through the hub's transaction repository without touching the page's rows. Refused writes
 * show as an error on the sheet, other write failures as a notice from the page. A new hub or a
 * changed sign-in state restarts the watches.
 */
#include "budget_page_model.h"

#include <exception>
#include <utility>

#include "budget/core/formatting.h"
#include "budget/core/money_sum.h"
#include "budget/data/repositories/repository_errors.h"
#include "hub/src/hub/qml/hub.h"
#include "hub/src/ui/page_time.h"
#include "hub/src/ui/qml/page_support.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace hub {

namespace {

using platform::qtext;

std::string labelled(const std::string& icon, const std::string& name) {
    return icon.empty() ? name : icon + "  " + name;
}

// The result is -1 both when nothing is picked and when the picked ulid is not among the rows, so
// a selection missing from the list shows as no selection.
template <class Row>
int indexOf(const std::vector<Row>& rows, const std::optional<std::string>& ulid) {
    if (!ulid) return -1;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].ulid == *ulid) return static_cast<int>(i);
    return -1;
}

// The pick methods take plain strings from QML, so empty text stands for "nothing picked" and is
// stored as no value.
std::optional<std::string> nonEmpty(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text.toStdString();
}

// "12.34" for 1234: the stored amount as the field edits it.
QString editableAmount(std::int64_t minor) {
    const std::int64_t whole = minor / 100;
    const std::int64_t cents = (minor < 0 ? -minor : minor) % 100;
    // Cents are padded to two digits: 1205 splits into 12 and 5 and reads "12.05", not "12.5".
    return QStringLiteral("%1.%2").arg(whole).arg(cents, 2, 10, QLatin1Char('0'));
}

}  // namespace

// ---- BudgetRecentModel

QVariant BudgetRecentModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const BudgetLine& line = _items[static_cast<std::size_t>(index.row())];
    switch (role) {
        // The role QML knows as "ulid" carries the line's key.
        case UlidRole: return qtext(line.key);
        case HeaderRole: return qtext(line.header);
        case IconRole: return qtext(line.icon);
        case TitleRole: return qtext(line.title);
        case SubtitleRole: return qtext(line.subtitle);
        case AmountRole: return qtext(line.amount);
        case ToneRole: return QString::fromLatin1(toneName(line.tone));
        default: return {};
    }
}

QHash<int, QByteArray> BudgetRecentModel::roleNames() const {
    return {{UlidRole, "ulid"},         {HeaderRole, "header"}, {IconRole, "icon"}, {TitleRole, "title"},
            {SubtitleRole, "subtitle"}, {AmountRole, "amount"}, {ToneRole, "tone"}};
}

// ---- TransactionSheetModel

TransactionSheetModel::TransactionSheetModel(BudgetPageModel& page, std::vector<budget::AccountRow> folios,
                                             std::vector<budget::CategoryRow> categories,
                                             std::optional<budget::TransactionRow> existing, std::string currency)
    : QObject(&page), _page(&page), _folios(std::move(folios)), _categories(std::move(categories)),
      _existing(std::move(existing)), _currency(std::move(currency)) {
    if (_existing) {
        const auto& row = *_existing;
        _type = budget::TxnTypeName::fromWire(row.type);
        _amountText = editableAmount(row.amountMinor);
        _note = qtext(row.note.value_or(""));
        _folio = row.accountUlid;
        _dest = row.destAccountUlid;
        _category = row.categoryUlid;
        _occurredOn = row.occurredOn;
        // The amount is in the row's own currency, whatever the workspace's is.
        if (!row.currency.empty()) _currency = row.currency;
    } else {
        // A new transaction starts on the first folio. With no folios the choice stays empty, and
        // _save refuses until one is picked.
        if (!_folios.empty()) _folio = _folios.front().ulid;
        _occurredOn = platform::sql::DateTime::local(pageNow());
    }
}

QString TransactionSheetModel::title() const {
    return isNew() ? QStringLiteral("Add transaction") : QStringLiteral("Transaction");
}

QString TransactionSheetModel::type() const { return qtext(std::string(budget::TxnTypeName::name(_type))); }

// Setting the same text emits nothing, so a field that writes back the value it was just given
// does not start another round of updates.
void TransactionSheetModel::setAmountText(const QString& text) {
    if (_amountText == text) return;
    _amountText = text;
    emit changed();
}

void TransactionSheetModel::setNote(const QString& text) {
    if (_note == text) return;
    _note = text;
    emit changed();
}

QString TransactionSheetModel::folioLabel() const {
    return _type == budget::TxnType::transfer ? QStringLiteral("From") : QStringLiteral("Folio");
}

QVariantList TransactionSheetModel::folioOptions() const {
    QVariantList out;
    for (const auto& folio : _folios)
        out.push_back(QVariantMap{{"value", qtext(folio.ulid)}, {"label", qtext(labelled(folio.icon, folio.name))}});
    return out;
}

int TransactionSheetModel::folioIndex() const { return indexOf(_folios, _folio); }

// Offers tracked folios as transfer targets, while folioOptions lists them all. The two lists can
// therefore number the same folio differently.
QVariantList TransactionSheetModel::destOptions() const {
    QVariantList out;
    for (const auto& folio : _folios)
        if (folio.tracked)
            out.push_back(QVariantMap{{"value", qtext(folio.ulid)}, {"label", qtext(labelled(folio.icon, folio.name))}});
    return out;
}

// Counts tracked folios alone, so that the index fits destOptions. With A tracked, B untracked and
// C tracked, picking C gives 1, not its place 2 in _folios. A stored destination that is not
// tracked gives -1.
int TransactionSheetModel::destIndex() const {
    if (!_dest) return -1;
    int index = 0;
    for (const auto& folio : _folios) {
        if (!folio.tracked) continue;
        if (folio.ulid == *_dest) return index;
        ++index;
    }
    return -1;
}

// Both categoryOptions and categoryIndex go through this filter, which keeps the index and the
// list in agreement for the current type.
std::vector<budget::CategoryRow> TransactionSheetModel::_shownCategories() const {
    return budget::TransactionRules::selectableCategories(_categories, _type);
}

QVariantList TransactionSheetModel::categoryOptions() const {
    QVariantList out;
    for (const auto& category : _shownCategories())
        out.push_back(
            QVariantMap{{"value", qtext(category.ulid)}, {"label", qtext(labelled(category.icon, category.name))}});
    return out;
}

int TransactionSheetModel::categoryIndex() const { return indexOf(_shownCategories(), _category); }

QString TransactionSheetModel::dateLabel() const {
    return qtext(weekdayMonthDayYear(date::year_month_day{date::floor<date::days>(_occurredOn.wallTime())}));
}

void TransactionSheetModel::_setError(QString error) {
    if (_error == error) return;
    _error = std::move(error);
    emit changed();
}

// The category is dropped because the new type has its own list. The destination is kept, so
// switching away from transfer and back restores it; _save leaves it out for other types.
// kindChanged goes out before changed, so the new options are announced before the index is read
// again.
void TransactionSheetModel::setType(const QString& type) {
    const budget::TxnType next = budget::TxnTypeName::fromWire(type.toStdString());
    if (next == _type) return;
    _type = next;
    _category.reset();
    _error.clear();
    emit kindChanged();
    emit changed();
}

void TransactionSheetModel::pickFolio(const QString& ulid) {
    _folio = nonEmpty(ulid);
    emit changed();
}

void TransactionSheetModel::pickDest(const QString& ulid) {
    _dest = nonEmpty(ulid);
    emit changed();
}

void TransactionSheetModel::pickCategory(const QString& ulid) {
    _category = nonEmpty(ulid);
    emit changed();
}

// The returned request is a child of the sheet and is deleted after it finishes, so a caller must
// not hold on to it past that point.
kit::DateRequest* TransactionSheetModel::askDate() {
    const auto today = localDay(pageNow());
    // Adds 365 days, not a calendar year: from 1 January 2028, a leap year, the last day offered
    // is 31 December 2028.
    const QDate last = qdate(date::year_month_day{date::sys_days{today} + date::days{365}});
    const QDate initial = qdate(date::year_month_day{date::floor<date::days>(_occurredOn.wallTime())});
    auto* request = new kit::DateRequest(QDate(2000, 1, 1), last, initial, this);
    connect(request, &kit::KitRequest::finished, this, [this, request] {
        const auto& answer = request->answer();
        // A request that ends without an answer convertible to a date leaves the day as it was.
        if (answer && answer->canConvert<QDate>()) setDay(answer->toDate());
        // Deletion is deferred because this runs inside the request's own signal.
        request->deleteLater();
    });
    return request;
}

void TransactionSheetModel::setDay(const QDate& day) {
    // An invalid QDate reports month and day as 0, which would make no usable calendar date below.
    if (!day.isValid()) return;
    const date::year_month_day ymd{date::year{day.year()}, date::month{static_cast<unsigned>(day.month())},
                                   date::day{static_cast<unsigned>(day.day())}};
    // The time of day stays; only the date changes.
    const auto wall = _occurredOn.wallTime();
    // What is left after removing midnight is the time of day: 11 December 18:30 leaves 18:30, so
    // choosing 3 December gives 3 December 18:30.
    const auto timeOfDay = wall - date::floor<date::days>(wall);
    _occurredOn = platform::sql::DateTime::fromLocalTime(date::local_days{ymd} + timeOfDay);
    emit changed();
}

void TransactionSheetModel::save() {
    // _busy is shared by save and remove, so neither can start while the other's write is running.
    // The task runs at once up to its first suspension, so the flag is set before a second click
    // can arrive.
    if (_busy) return;
    platform::async::detach(_save(), "transaction save");
}

// Checks the form, copies its values, then writes. The sheet may be closed and deleted while the
// write is suspended, so the write works from the local copies, and members are touched after it
// only once self has been checked. The early returns come before _busy is set and need no reset.
QCoro::Task<> TransactionSheetModel::_save() {
    const auto amount = budget::parseAmountMinor(_amountText.toStdString());
    if (!amount) {
        _setError(QStringLiteral("Enter an amount greater than zero."));
        co_return;
    }
    if (!_folio) {
        _setError(QStringLiteral("Pick a folio."));
        co_return;
    }
    QPointer<TransactionSheetModel> self(this);
    QPointer<BudgetPageModel> page = _page;
    QPointer<Hub> hub = page ? page->hub() : nullptr;
    if (!hub) co_return;
    const bool transfer = _type == budget::TxnType::transfer;
    // Values left over from another type are not written: a transfer loses its category, and
    // anything else loses its destination.
    std::optional<std::string> dest = transfer ? _dest : std::nullopt;
    std::optional<std::string> category = transfer ? std::nullopt : _category;
    // A note of nothing but spaces is stored as no note.
    std::optional<std::string> note = nonEmpty(_note.trimmed());
    const budget::TxnType type = _type;
    const std::string folio = *_folio;
    const platform::sql::DateTime occurredOn = _occurredOn;
    const std::optional<budget::TransactionRow> existing = _existing;
    const std::string currency = _currency;
    _busy = true;
    QString refusal;
    try {
        auto& repo = hub->data().transactionRepo();
        if (!existing) {
            co_await repo.create(folio, *amount, category, currency, note, occurredOn, type, dest);
        } else {
            // The update replaces the line items with the list given: pass the stored ones
            // through, or an edit here would drop a receipt's items.
            std::vector<budget::TransactionItemRow> stored = co_await repo.items(existing->ulid);
            std::vector<budget::SubItemInput> items;
            for (auto& item : stored) items.push_back({item.ulid, std::move(item.name), item.amountMinor});
            if (!hub) co_return;
            co_await hub->data().transactionRepo().update(existing->ulid, folio, *amount, category, dest, note,
                                                          occurredOn, type, std::nullopt, std::move(items));
        }
    } catch (const budget::TxnRuleViolation& violation) {
        // The message is kept in a local and shown after the try block, once it is known that the
        // sheet still exists.
        refusal = qtext(violation.message);
    } catch (const budget::StateError& error) {
        refusal = QString::fromUtf8(error.what());
    } catch (...) {
        // Anything else: a short notice, and the sheet keeps every value.
        if (self) _busy = false;
        if (page) page->reportFailure(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    _busy = false;
    if (!refusal.isEmpty()) {
        _setError(refusal);
        co_return;
    }
    // The page does not clear its sheet on this signal; that happens when closeSheet is called.
    emit closed();
}

// A new transaction has no stored row, so there is nothing to delete.
void TransactionSheetModel::remove() {
    if (_busy || !_existing) return;
    platform::async::detach(_remove(), "transaction delete");
}

// Unlike _save, this has no refusal text for the sheet: any exception becomes a notice from the
// page, and the sheet stays open. Page and sheet are guarded separately, so the notice still goes
// out when the sheet has gone.
QCoro::Task<> TransactionSheetModel::_remove() {
    QPointer<TransactionSheetModel> self(this);
    QPointer<BudgetPageModel> page = _page;
    QPointer<Hub> hub = page ? page->hub() : nullptr;
    if (!hub) co_return;
    const std::string ulid = _existing->ulid;
    _busy = true;
    try {
        co_await hub->data().transactionRepo().softDelete(ulid);
    } catch (...) {
        if (self) _busy = false;
        if (page) page->reportFailure(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    _busy = false;
    emit closed();
}

// ---- BudgetPageModel

BudgetPageModel::BudgetPageModel(QObject* parent) : QObject(parent) {}

BudgetPageModel::~BudgetPageModel() = default;

// The old hub is disconnected first, so its changes no longer reach this page. The sign-in state
// is recorded before the new connection is made, because the handler compares against it to tell a
// sign-in flip, which restarts the watches, from other changes, which at most derive the figures
// again.
void BudgetPageModel::setHub(Hub* hub) {
    if (_hub == hub) return;
    if (_hub) disconnect(_hub, nullptr, this, nullptr);
    _hub = hub;
    _needsSignIn = needsSignIn();
    if (_hub) {
        connect(_hub, &Hub::changed, this, [this] {
            const bool needs = needsSignIn();
            if (needs != _needsSignIn) {
                _needsSignIn = needs;
                emit sessionChanged();
                _watch();
                return;
            }
            // The currency may have changed.
            if (ready()) _derive();
        });
    }
    emit hubChanged();
    emit sessionChanged();
    _watch();
}

bool BudgetPageModel::needsSignIn() const {
    return _hub && _hub->session().state(HubApp::budget) == AppAuthState::needsSignIn;
}

std::string BudgetPageModel::currency() const { return _hub ? _hub->sync().currency() : std::string("USD"); }

// Starts reading afresh. The old watches are stopped before the answered flags are cleared, so
// that an old query does not mark the page ready. Rows and figures from the last read are not
// cleared; ready turning false is what tells that they are no longer current.
void BudgetPageModel::_watch() {
    _watchFolios.stop();
    _watchCategories.stop();
    _watchTransactions.stop();
    _foliosAnswered = false;
    _transactionsAnswered = false;
    _loadError.clear();
    // While budget needs the password again the page reads nothing.
    if (!_hub || _needsSignIn) {
        emit changed();
        return;
    }
    // A query that fails has ended: the page says why and offers to read again.
    auto onError = [this](std::exception_ptr error) {
        // The other watches keep running after one fails. The text stays until _watch runs again,
        // through retry, a new hub or a sign-in change.
        _loadError = messageOf(std::move(error));
        emit changed();
    };
    auto& data = _hub->data();
    _watchFolios = data.accountRepo().watch(
        [this](const std::vector<budget::AccountRow>& rows) {
            _folios = rows;
            _foliosAnswered = true;
            _derive();
        },
        onError);
    // Categories do not count towards ready: the figures may be derived without them first, and
    // are derived again when they arrive.
    _watchCategories = data.categoryRepo().watch(
        [this](const std::vector<budget::CategoryRow>& rows) {
            _categories = rows;
            _derive();
        },
        false, onError);
    _watchTransactions = data.transactionRepo().watch(
        [this](const std::vector<budget::TransactionRow>& rows) {
            _transactions = rows;
            _transactionsAnswered = true;
            _derive();
        },
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, onError);
}

// Before both required answers are in, this just announces the change, so the page can update
// while the figures stay untouched.
void BudgetPageModel::_derive() {
    if (!ready()) {
        emit changed();
        return;
    }
    _figures = deriveBudgetFigures(_folios, _categories, _transactions, pageNow(), platform::sql::localZone(),
                                   currency());
    _recent.show(_figures.recent);
    emit changed();
}

QString BudgetPageModel::monthLabel() const {
    return qtext(budget::monthLabel(pageNow(), platform::sql::localZone()));
}

QString BudgetPageModel::recentTitle() const {
    return QStringLiteral("Recent · ") + qtext(_figures.monthName);
}

QVariantList BudgetPageModel::folioCards() const {
    QVariantList out;
    // An amount that isKnownMinor rejects is not marked negative, whatever number it holds.
    for (const auto& card : _figures.cards) {
        out.push_back(QVariantMap{{"key", qtext(card.key)},
                                  {"label", qtext(card.label)},
                                  {"amount", qtext(card.amount)},
                                  {"negative", budget::isKnownMinor(card.amountMinor) && card.amountMinor < 0},
                                  {"total", card.total}});
    }
    return out;
}

void BudgetPageModel::syncNow() {
    if (!_hub) return;
    platform::async::detach(_hub->sync().syncNow(), "sync now from the budget page");
}

// Looks the ulid up among the rows already held and copies the match, so later answers do not
// alter an open form. Both refusals, an unlisted ulid and a new transaction without any folio,
// return before closeSheet, which leaves a sheet that is already open in place.
TransactionSheetModel* BudgetPageModel::openSheet(const QString& ulid) {
    if (!_hub) return nullptr;
    std::optional<budget::TransactionRow> existing;
    if (!ulid.isEmpty()) {
        const std::string key = ulid.toStdString();
        for (const auto& row : _transactions) {
            if (row.ulid == key) {
                existing = row;
                break;
            }
        }
        if (!existing) return nullptr;
    } else if (_folios.empty()) {
        return nullptr;
    }
    closeSheet();
    _sheet = new TransactionSheetModel(*this, _folios, _categories, std::move(existing), currency());
    emit sheetChanged();
    return _sheet;
}

// The pointer is cleared and announced before the old sheet goes, so bindings can let go of it.
// Deletion is deferred because the call may come from a handler of the sheet's own closed signal.
void BudgetPageModel::closeSheet() {
    if (!_sheet) return;
    TransactionSheetModel* old = _sheet;
    _sheet = nullptr;
    emit sheetChanged();
    old->deleteLater();
}

// Restarts all three queries, including those that had not failed.
void BudgetPageModel::retry() { _watch(); }

// The sheet's save and delete tasks report here, possibly after the sheet itself has been deleted.
void BudgetPageModel::reportFailure(std::exception_ptr error) { emit notice(messageOf(std::move(error))); }

}  // namespace hub
