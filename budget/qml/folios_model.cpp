/*
 * Feeds the Folios screen and its edit sheet from the scope's accounts and balances, and carries
 * out taps, deletions and saves. FoliosModel::_rebuild splits the accounts into the two FolioList
 * models each time a watched value changes. Work that waits for the repository runs in FolioTasks
 * as detached coroutines, which hold the model by QPointer and check it again after the wait.
 * FolioEditorModel keeps the typed values, and save lets planFolioSave decide between creating,
 * updating and doing nothing. The editor needs its app before its ulid, since setUlid searches the
 * scope's accounts.
 */
#include "budget/qml/folios_model.h"

#include <stdexcept>

#include <QtCore/QLoggingCategory>

#include "budget/app/scope.h"
#include "budget/core/formatting.h"
#include "budget/data/repositories/repository_errors.h"
#include "budget/features/folios/folio_view.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace budget {

namespace {

Q_LOGGING_CATEGORY(lcFolios, "budget.folios")

using platform::qtext;

}  // namespace

// ---- FolioList ----

int FolioList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant FolioList::data(const QModelIndex& index, int role) const {
    // The row is checked against the current list, so a stale index gives an invalid value and
    // does not read past the vector.
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const Entry& e = _rows[static_cast<std::size_t>(index.row())];
    switch (role) {
        case UlidRole: return qtext(e.folio.ulid);
        case NameRole: return qtext(e.folio.name);
        case IconRole: return qtext(e.folio.icon);
        case ColorRole: return qtext(e.folio.color);
        case TrackedRole: return e.folio.tracked;
        case BalanceRole: return qtext(e.balance);
        default: return {};
    }
}

QHash<int, QByteArray> FolioList::roleNames() const {
    return {{UlidRole, "ulid"},   {NameRole, "name"},       {IconRole, "icon"},
            {ColorRole, "color"}, {TrackedRole, "tracked"}, {BalanceRole, "balance"}};
}

void FolioList::reset(std::vector<Entry> rows) {
    // Compared before the move, since _rows holds the new rows afterwards. The signal waits until
    // after endResetModel, when count() and the model agree.
    const bool counted = rows.size() != _rows.size();
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
    if (counted) emit countChanged();
}

// ---- the screen's awaited steps ----

struct FolioTasks {
    // Counts the folio's transactions, then emits the actions sheet that fits the count. The folio
    // is passed by value because a rebuild during the wait may replace the list it came from.
    static QCoro::Task<> tap(QPointer<FoliosModel> self, Scope* scope, AccountRow folio) {
        std::int64_t count = 0;
        try {
            count = co_await scope->accountRepository().transactionCount(folio.ulid);
        } catch (const std::exception& e) {
            qCWarning(lcFolios) << "transactions of a folio could not be counted:" << e.what();
            // Without a count it is unknown whether the folio can be deleted, so no sheet opens.
            co_return;
        }
        // The model may be gone or its scope closed by the time the count arrives; an answer from
        // then has no screen to appear on.
        if (!self || !self->_scope()) co_return;
        const FolioActions a = folioActions(count);
        emit self->actions({{"ulid", qtext(folio.ulid)},
                            {"name", qtext(folio.name)},
                            {"message", qtext(a.message)},
                            {"canDelete", a.canDelete},
                            {"dismissLabel", qtext(a.dismissLabel)}});
    }

    // Deletes and stays silent on success. A folio in use is refused by an exception whose text
    // goes to the user in the snack, unlike the errors of tap and save, which are only logged.
    static QCoro::Task<> remove(QPointer<FoliosModel> self, Scope* scope, std::string ulid) {
        std::optional<QString> refused;
        try {
            co_await scope->accountRepository().softDelete(ulid);
        } catch (const FolioInUseException& e) {
            refused = QString::fromUtf8(e.what());
        }
        if (refused && self && self->_scope() && self->_snacks) self->_snacks->show(*refused);
    }

    // The scope is reached only before the first wait: the pane may close during it.
    static QCoro::Task<> save(QPointer<FolioEditorModel> self, Scope* scope, FolioSavePlan plan,
                              std::string currency) {
        // Turns true only once the repository call has returned without throwing, and then decides
        // between the error text and done. A plan with neither a create nor an update counts as a
        // success.
        bool ok = false;
        try {
            if (plan.create) {
                co_await scope->accountRepository().create(plan.create->name, plan.create->type, currency,
                                                           plan.create->icon, plan.create->startingBalanceMinor,
                                                           plan.create->tracked);
            } else if (plan.update) {
                const FolioUpdate u = *plan.update;
                co_await scope->accountRepository().update(u.ulid, u.name, u.icon, u.startingBalanceMinor,
                                                           u.setTracked);
            }
            ok = true;
        } catch (const std::exception& e) {
            qCWarning(lcFolios) << "a folio could not be saved:" << e.what();
        }
        if (!self) co_return;
        // Reset on both outcomes, so the user can press save again after an error. It comes before
        // the signals, so that their handlers already see the finished state.
        self->_saving = false;
        if (!ok) self->_error = QStringLiteral("Could not save the folio. Try again.");
        emit self->changed();
        if (ok) emit self->done();
    }
};

// ---- FoliosModel ----

FoliosModel::FoliosModel(QObject* parent) : QObject(parent) {}

FoliosModel::~FoliosModel() {
    // Done here because the members are destroyed before the QObject base drops its connections; a
    // signal in between must not reach _rebuild.
    for (auto& c : _connections) disconnect(c);
}

Scope* FoliosModel::_scope() const {
    return BudgetAppModel::liveScope(_app);
}

void FoliosModel::setApp(BudgetAppModel* app) {
    if (_app == app) return;
    if (_app) disconnect(_app, nullptr, this, nullptr);
    _app = app;
    if (_app) connect(_app, &BudgetAppModel::paneChanged, this, &FoliosModel::_connect);
    _connect();
    emit appChanged();
}

// Called for a new app and for each paneChanged. It ends in a rebuild even without a scope, which
// empties the screen of the old pane's folios.
void FoliosModel::_connect() {
    for (auto& c : _connections) disconnect(c);
    _connections.clear();
    if (Scope* scope = _scope()) {
        for (LiveSignal* input : std::vector<LiveSignal*>{&scope->accounts(), &scope->balances(), &scope->inFolios()}) {
            _connections.push_back(connect(input, &LiveSignal::changed, this, &FoliosModel::_rebuild));
        }
        _connections.push_back(connect(&scope->settings(), &SettingsNotifier::changed, this, &FoliosModel::_rebuild));
    }
    _rebuild();
}

// Starts from empty lists, so that without a scope the cards, the tags and the total all end up
// blank. Tracked folios become cards with a balance; the others become tags with none.
void FoliosModel::_rebuild() {
    std::vector<FolioList::Entry> cards;
    std::vector<FolioList::Entry> tags;
    _folios.clear();
    _inFolios.clear();
    if (Scope* scope = _scope()) {
        const std::string currency = scope->currency();
        const BalanceMap balances = scope->balances().get();
        _folios = scope->accounts().get();
        for (const AccountRow& folio : _folios) {
            if (folio.tracked) {
                const auto at = balances.find(folio.ulid);
                // A folio missing from the balance map is shown with a balance of 0, so a new one
                // still gets a proper amount.
                cards.push_back({folio, money(at == balances.end() ? 0 : at->second, currency)});
            } else {
                tags.push_back({folio, {}});
            }
        }
        _inFolios = QStringLiteral("In your folios: ") + qtext(money(scope->inFolios().get(), currency));
    }
    _cards.reset(std::move(cards));
    _tags.reset(std::move(tags));
    emit changed();
}

// Looks the folio up in the rows of the last rebuild; an unknown ulid does nothing. The shared
// folio is answered at once and never reaches the count or the actions sheet.
void FoliosModel::tap(const QString& ulid) {
    Scope* scope = _scope();
    if (!scope) return;
    for (const AccountRow& folio : _folios) {
        if (folio.ulid != ulid.toStdString()) continue;
        if (folio.system == "shared") {
            emit sharedInfo();
            return;
        }
        platform::async::detach(FolioTasks::tap(QPointer<FoliosModel>(this), scope, folio), "folio actions");
        return;
    }
}

void FoliosModel::remove(const QString& ulid) {
    // The lists are left alone here: a card goes away when the scope reports changed accounts and
    // _rebuild runs.
    if (Scope* scope = _scope()) {
        platform::async::detach(FolioTasks::remove(QPointer<FoliosModel>(this), scope, ulid.toStdString()), "folio delete");
    }
}

QVariantMap FoliosModel::folio(const QString& ulid) const {
    for (const AccountRow& folio : _folios) {
        if (folio.ulid == ulid.toStdString()) return {{"ulid", qtext(folio.ulid)}, {"name", qtext(folio.name)}};
    }
    return {};
}

// ---- FolioEditorModel ----

FolioEditorModel::FolioEditorModel(QObject* parent) : QObject(parent) {}

void FolioEditorModel::setApp(BudgetAppModel* app) {
    if (_app == app) return;
    _app = app;
    emit changed();
}

// An empty or unknown ulid, or a missing scope, leaves nothing found, and the sheet then works as
// one for a new folio.
void FolioEditorModel::setUlid(const QString& ulid) {
    Scope* scope = _app ? _app->scope() : nullptr;
    std::optional<AccountRow> found;
    if (scope && !scope->disposed() && !ulid.isEmpty()) {
        for (const AccountRow& row : scope->accounts().get()) {
            if (row.ulid == ulid.toStdString()) found = row;
        }
    }
    setExisting(found);
}

// Fills the fields from the folio. With no folio the fields keep their values, which in a fresh
// model are the defaults for a new one.
void FolioEditorModel::setExisting(std::optional<AccountRow> folio) {
    _existing = std::move(folio);
    if (_existing) {
        _name = qtext(_existing->name);
        // The opening text is kept twice, so that planFolioSave gets both the loaded and the
        // edited text.
        _opening = _openingStart = qtext(openingText(*_existing));
        _tracked = _existing->tracked;
        _icon = qtext(_existing->icon);
    }
    emit changed();
}

void FolioEditorModel::setName(const QString& v) {
    if (_name == v) return;
    _name = v;
    emit changed();
}

void FolioEditorModel::setOpening(const QString& v) {
    if (_opening == v) return;
    _opening = v;
    emit changed();
}

void FolioEditorModel::setTracked(bool v) {
    if (_tracked == v) return;
    _tracked = v;
    emit changed();
}

void FolioEditorModel::setIcon(const QString& v) {
    if (_icon == v) return;
    _icon = v;
    emit changed();
}

QStringList FolioEditorModel::iconChoices() const {
    QStringList out;
    // The choices depend on the current icon, so they are computed again after each change of it.
    for (const auto& icon : folioIconChoices(_icon.toStdString())) out << qtext(icon);
    return out;
}

QString FolioEditorModel::currencyPrefix() const {
    Scope* scope = _app ? _app->scope() : nullptr;
    if (!scope || scope->disposed()) return {};
    return qtext(currencySymbol(scope->currency())) + QStringLiteral(" ");
}

// Checks the draft and starts the write. A second press during a save is dropped, which keeps one
// tap from creating two folios.
void FolioEditorModel::save() {
    if (_saving) return;
    Scope* scope = _app ? _app->scope() : nullptr;
    if (!scope || scope->disposed()) return;
    FolioSheetInput in{_existing, _name.toStdString(), _opening.toStdString(), _openingStart.toStdString(), _tracked,
                       _icon.toStdString()};
    FolioSavePlan plan = planFolioSave(in);
    // An ignored plan returns before anything changes, so an earlier error text stays visible.
    if (plan.ignored) return;
    _error.clear();
    _saving = true;
    emit changed();
    // The currency is read now and handed over by value, as the task must not go back to the scope
    // after its first wait.
    platform::async::detach(FolioTasks::save(QPointer<FolioEditorModel>(this), scope, std::move(plan), scope->currency()),
                            "folio save");
}

}  // namespace budget
