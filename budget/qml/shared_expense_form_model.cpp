/*
 * Drives a form that adds or edits one expense of a shared group. The page sets the app and the
 * ulids, then calls start(), which follows the group's live value and loads the form from the
 * first bundle that arrives. The changed signal is the hub: setters emit it, the page rereads its
 * properties on it, and _setUpEditor() passes the new state to the split editor. Steps that wait
 * for a sheet or a write run as coroutines in SharedFormTasks, which end in _fail(), in _close()
 * or in an updated form.
 */
#include "budget/qml/budget_kit.h"
#include "budget/qml/shared_expense_form_model.h"

#include <chrono>

#include <QtCore/QLoggingCategory>

#include "budget/app/scope.h"
#include "budget/core/formatting.h"
#include "budget/core/local_date.h"
#include "budget/qml/confirm_sheet.h"
#include "budget/qml/day_chips_model.h"
#include "budget/qml/payer_sheet_model.h"
#include "budget/widgets/amount_entry.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace budget {

namespace {

Q_LOGGING_CATEGORY(lcSharedForm, "budget.sharedform")

using platform::qtext;

// Written by SharedFormTasks::save() after a successful save and read by start(), so the next form
// begins with the same folio.
constexpr char kSharedLastFolioKey[] = "last_folio_ulid";

// Local midnight of the current day, in the form the day chips use: 17:30 on 14 May gives 00:00 on
// 14 May.
QDateTime sharedFormToday() {
    const TimePoint now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    return DayChipsModel::toQt(localMidnight(localDate(now)));
}

// A missing value becomes a null QString, which QML sees as an empty string.
QString sharedFormOptional(const std::optional<std::string>& text) { return text ? qtext(*text) : QString(); }

}  // namespace

// ---- the form's awaited steps ----

struct SharedFormTasks {
    using Self = QPointer<SharedExpenseFormModel>;

    // Asked after each await before the model is touched again, since it may have been destroyed
    // or no longer be alive while the task was suspended.
    static bool gone(const Self& self) { return !self || !self->_alive(); }

    // The scope is used only before the first suspension. Group, input and expense are copies
    // owned by the coroutine, so later edits in the form cannot alter what is being written. An
    // empty expense means a new one, a set one names the expense to replace.
    static QCoro::Task<> save(Self self, Scope* scope, std::string group, SharedExpenseInput input,
                              std::optional<std::string> expense) {
        // Copied before input is moved into saveExpense() below; reading it afterwards would look
        // into a moved-from object.
        const std::optional<std::string> folio = input.ledgerAccountUlid;
        // Held by value: the scope may go while the save is written.
        const std::shared_ptr<BudgetPrefs> prefs = scope->budgetPrefs();
        // Null stands for success. The tests below use isNull(), so a handler has to assign a text
        // for the save to count as failed.
        QString failure;
        try {
            QCoro::Task<std::string> saving = scope->sharedRepository().saveExpense(group, std::move(input), expense);
            co_await saving;
        } catch (const SharedArgumentError& rejected) {
            // The repository's own reason is shown as it stands; other exceptions are only logged,
            // and the user sees a fixed message.
            failure = qtext(rejected.what());
        } catch (const std::exception& e) {
            qCWarning(lcSharedForm) << "the shared expense could not be saved:" << e.what();
            failure = QString::fromUtf8(kSharedSaveFailedMessage);
        }
        // The expense is stored: remembering its folio is a convenience, and its failure must
        // not read as a failed save, whose retry would store the expense twice.
        if (failure.isNull() && folio && !gone(self)) {
            try {
                QCoro::Task<> remembering = prefs->setString(kSharedLastFolioKey, *folio);
                co_await remembering;
            } catch (const std::exception& e) {
                qCWarning(lcSharedForm) << "the folio of a saved shared expense was not remembered:" << e.what();
            }
        }
        // Whether the expense was stored is settled by now; only the report to the form is left
        // out.
        if (gone(self)) co_return;
        if (!failure.isNull()) {
            self->_fail(failure);
            co_return;
        }
        // Cleared before _close(), whose changed signal makes the page read the properties again.
        self->_saving = false;
        self->_close(true);
    }

    // Asks first and deletes only on a yes. Any other outcome of the sheet leaves the expense and
    // the form as they were.
    static QCoro::Task<> remove(Self self, std::string expense) {
        QCoro::Task<bool> asking =
            confirmSheet(self.data(), QStringLiteral("Delete expense"), QStringLiteral("shared-expense-delete-confirm"),
                         QStringLiteral("It is removed for everyone in the group. A copy in your own ledger stays."),
                         QStringLiteral("Delete this expense?"));
        const bool confirmed = co_await asking;
        if (!confirmed || gone(self)) co_return;
        try {
            // The scope as it is now: the pane may have closed while the sheet was open.
            QCoro::Task<> deleting = self->_scope()->sharedRepository().deleteExpense(expense);
            co_await deleting;
        } catch (const std::exception& e) {
            // The form stays open: nothing was deleted.
            qCWarning(lcSharedForm) << "the shared expense could not be deleted:" << e.what();
            // _fail() shows the message and keeps the form open, so the deletion can be tried
            // again.
            if (!gone(self)) self->_fail(QString::fromUtf8(kSharedDeleteFailedMessage));
            co_return;
        }
        if (gone(self)) co_return;
        self->_close(true);
    }

    // The arguments are taken by value because the sheet can stay open for long, and
    // _groupArrived() may replace the bundle they were computed from meanwhile. The answer is
    // applied to the form as it is when the sheet closes.
    static QCoro::Task<> payers(Self self, std::string currency, OrderedMap<std::string, std::int64_t> paid,
                                std::vector<SplitPerson> people, std::string payer,
                                std::optional<std::string> blocked, std::int64_t total) {
        QCoro::Task<std::optional<PayerResult>> asking =
            showPayerSheet(self.data(), currency, paid, people, payer, blocked, total);
        std::optional<PayerResult> answer = co_await asking;
        if (!answer || gone(self)) co_return;
        self->_form.applyPayers(*answer);
        emit self->changed();
    }

    // Asks for a name, stores the category in the group and selects it. A closed sheet, or a name
    // of nothing but spaces, ends the step without an error.
    static QCoro::Task<> addCategory(Self self, std::string group) {
        SharedExpenseFormModel* f = self.data();
        if (!f->_app) co_return;
        kit::SheetRequest* request = f->_app->sheets()->show(f->_categorySheet.data());
        std::optional<QVariant> reply = co_await request->result();
        if (!reply || gone(self)) co_return;
        const std::string name = reply->toString().trimmed().toStdString();
        if (name.empty()) co_return;
        try {
            QCoro::Task<std::string> adding = self->_scope()->sharedRepository().addCategory(group, name);
            std::string ulid = co_await adding;
            if (gone(self)) co_return;
            // Assigned directly and not through pickCategory(), which would deselect a category
            // that is already chosen.
            self->_form.categoryUlid = ulid;
            emit self->changed();
        } catch (const std::exception& e) {
            qCWarning(lcSharedForm) << "the category could not be added:" << e.what();
            if (!gone(self)) self->_fail(QString::fromUtf8(kSharedCategoryFailedMessage));
        }
    }
};

// ---- SharedExpenseFormModel ----

SharedExpenseFormModel::SharedExpenseFormModel(QObject* parent) : QObject(parent) {
    _form.day = DateTime::local(DayChipsModel::fromQt(sharedFormToday()));
    _editor = new SplitEditorModel(this);
    // The form rebuilds whenever the split changes, and the editor with it.
    connect(&_how, &SplitHowController::changed, this, &SharedExpenseFormModel::changed);
    // _setUpEditor() runs on each changed, so it must not emit changed itself, or it would call
    // itself without end.
    connect(this, &SharedExpenseFormModel::changed, this, &SharedExpenseFormModel::_setUpEditor);
}

// With the flag set, a late _close() returns at once and emits no signal from a model that is
// being destroyed.
SharedExpenseFormModel::~SharedExpenseFormModel() { _closedDone = true; }

Scope* SharedExpenseFormModel::_scope() const {
    return BudgetAppModel::liveScope(_app);
}

// Before start() the app is only stored; afterwards the live values must be followed in the new
// app's scope, so the connections are rebuilt.
void SharedExpenseFormModel::setApp(BudgetAppModel* app) {
    if (_app == app) return;
    _app = app;
    if (_started) _connect();
    emit changed();
}

void SharedExpenseFormModel::setGroupUlid(const QString& ulid) {
    // Fixed once started: the connections and the loaded form belong to this group, and another
    // ulid would mix two groups.
    if (_groupUlid == ulid || _started) return;
    _groupUlid = ulid;
    emit changed();
}

void SharedExpenseFormModel::setExpenseUlid(const QString& ulid) {
    if (_expenseUlid == ulid || _started) return;
    _expenseUlid = ulid;
    emit changed();
}

void SharedExpenseFormModel::setCategorySheet(QQmlComponent* sheet) {
    _categorySheet = sheet;
    emit changed();
}

// Call it once, after the app and the ulids are set; further calls do nothing. A new expense opens
// with the keypad, an edit without it. The remembered folio is read before _connect(), which may
// already load the form and emit changed.
void SharedExpenseFormModel::start() {
    if (_started) return;
    _started = true;
    _keypadOpen = !isEdit();
    if (Scope* scope = _scope()) _form.folioUlid = scope->budgetPrefs()->getString(kSharedLastFolioKey);
    _connect();
    emit changed();
}

// Follows the group and the folios of the current scope. Old connections are dropped first, so
// calling it again from setApp() does not double the updates. Without a scope or a group ulid
// nothing is followed.
void SharedExpenseFormModel::_connect() {
    for (auto& c : _connections) disconnect(c);
    _connections.clear();
    Scope* scope = _scope();
    if (!scope || _groupUlid.isEmpty()) return;
    Live<std::optional<SharedGroupBundle>>& group = scope->sharedGroup(_groupUlid.toStdString());
    _connections.push_back(connect(&group, &LiveSignal::changed, this, [this] { _groupArrived(); }));
    // An empty list changes nothing, so a remembered folio is kept until there are rows to compare
    // it with.
    _connections.push_back(connect(&scope->accounts(), &LiveSignal::changed, this, [this] {
        // The remembered folio gives way to the first one when it no longer exists.
        if (!_folios().empty()) _form.folioUlid = _form.folioFor(_folios());
        emit changed();
    }));
    // The group may already be present, and the signal reports only later changes, so the current
    // value is taken in at once.
    _groupArrived();
}

// Takes in the group's current value. Each arrival replaces _bundle, but the form is loaded only
// while it is not yet loaded, so a later sync refreshes names and categories without overwriting
// what the user has typed.
void SharedExpenseFormModel::_groupArrived() {
    Scope* scope = _scope();
    if (!scope) return;
    Live<std::optional<SharedGroupBundle>>& group = scope->sharedGroup(_groupUlid.toStdString());
    _groupKnown = group.ready();
    _bundle = group.get();
    if (_bundle && !_form.loaded) {
        std::optional<std::string> expense;
        if (isEdit()) expense = _expenseUlid.toStdString();
        _form.load(*_bundle, expense);
    }
    emit changed();
}

std::vector<AccountRow> SharedExpenseFormModel::_folios() const {
    Scope* scope = _scope();
    return scope ? scope->accounts().get() : std::vector<AccountRow>{};
}

// The order of the tests matters. Without a bundle, _groupKnown tells a group that does not exist
// from one still being read; with a bundle, a form that did not load means that the expense was
// not found in it.
QString SharedExpenseFormModel::status() const {
    if (!_bundle) return _groupKnown ? QStringLiteral("noGroup") : QStringLiteral("loading");
    if (!_form.loaded) return QStringLiteral("deleted");
    return QStringLiteral("ready");
}

QString SharedExpenseFormModel::title() const {
    if (isEdit()) return QStringLiteral("Edit expense");
    return _bundle ? qtext(_bundle->group.name) : QString();
}

QString SharedExpenseFormModel::currency() const {
    // The fallback only fills the time before a bundle is there.
    return _bundle ? qtext(_bundle->group.currency) : QStringLiteral("USD");
}

QString SharedExpenseFormModel::amountText() const { return qtext(_form.amountText); }

void SharedExpenseFormModel::setAmountText(const QString& text) {
    if (amountText() == text) return;
    _form.amountText = text.toStdString();
    // A new amount makes the last error out of date, so it goes with the edit. pressKey() does the
    // same.
    _form.error.clear();
    emit changed();
}

QString SharedExpenseFormModel::note() const { return qtext(_form.note); }

void SharedExpenseFormModel::setNote(const QString& text) {
    if (note() == text) return;
    _form.note = text.toStdString();
    emit changed();
}

QDateTime SharedExpenseFormModel::day() const { return DayChipsModel::toQt(_form.day.instant()); }

void SharedExpenseFormModel::setDay(const QDateTime& day) {
    // An invalid date keeps the old day, and an equal one emits nothing, which stops a bound
    // control from echoing its own value.
    if (!day.isValid() || day == this->day()) return;
    _form.day = DateTime::local(DayChipsModel::fromQt(day));
    emit changed();
}

QString SharedExpenseFormModel::error() const { return qtext(_form.error); }

QVariantList SharedExpenseFormModel::categoryChoices() const {
    QVariantList out;
    if (!_bundle) return out;
    for (const SharedCategoryRow& c : _bundle->liveCategories()) {
        out.push_back(QVariantMap{{"value", qtext(c.ulid)}, {"emoji", qtext(c.icon)}, {"label", qtext(c.name)},
                                  {"color", qtext(c.color)}});
    }
    return out;
}

QString SharedExpenseFormModel::category() const { return sharedFormOptional(_form.categoryUlid); }

// Worked out anew on each call from the form and the typed amount, so nothing can go stale. Until
// the form is loaded it is empty, and the getters built on it return an empty string or false.
std::optional<SharedFormSummary> SharedExpenseFormModel::summary() const {
    if (!_bundle || !_form.loaded) return std::nullopt;
    return _form.summary(*_bundle, _form.typedAmount());
}

QString SharedExpenseFormModel::summaryPayer() const {
    const auto s = summary();
    return s ? qtext(s->payer) : QString();
}
QString SharedExpenseFormModel::summaryHow() const {
    const auto s = summary();
    return s ? qtext(s->how) : QString();
}
QString SharedExpenseFormModel::summaryDetail() const {
    const auto s = summary();
    return s ? sharedFormOptional(s->detail) : QString();
}
bool SharedExpenseFormModel::summaryProblem() const {
    const auto s = summary();
    return s && s->problem;
}
bool SharedExpenseFormModel::summaryUnsplit() const {
    const auto s = summary();
    return s && s->unsplit;
}
bool SharedExpenseFormModel::payerTappable() const {
    const auto s = summary();
    return s && s->payerTappable;
}

bool SharedExpenseFormModel::household() const { return _bundle && _bundle->isHousehold(); }

QString SharedExpenseFormModel::soloLabel() const {
    return _bundle ? qtext(_form.soloOptionLabel(*_bundle)) : QString();
}

bool SharedExpenseFormModel::soloOn() const {
    // Asks for the scope in force and not for the stored choice; soloOn() and funderOn() compare
    // the same value, so at most one of them is true.
    return _bundle && _form.scopeInForce(*_bundle) == SplitScope::solo;
}

QString SharedExpenseFormModel::funderLabel() const {
    return _bundle ? sharedFormOptional(_form.funderOptionLabel(*_bundle)) : QString();
}

bool SharedExpenseFormModel::funderOn() const {
    return _bundle && _form.scopeInForce(*_bundle) == SplitScope::funder;
}

// The state of the copy in the user's own ledger, computed on each call like summary(). The folios
// are part of it, so a changed folio list can change the result without an edit in the form.
std::optional<SharedLedgerCopy> SharedExpenseFormModel::ledgerCopy() const {
    if (!_bundle || !_form.loaded) return std::nullopt;
    return _form.ledger(*_bundle, _form.typedAmount(), _folios());
}

bool SharedExpenseFormModel::ledgerLinked() const {
    const auto copy = ledgerCopy();
    return copy && copy->linked;
}
bool SharedExpenseFormModel::ledgerOn() const {
    const auto copy = ledgerCopy();
    return copy && copy->on;
}
bool SharedExpenseFormModel::ledgerCanToggle() const {
    const auto copy = ledgerCopy();
    return copy && copy->canToggle;
}
QString SharedExpenseFormModel::ledgerSubtitle() const {
    const auto copy = ledgerCopy();
    return copy ? qtext(copy->subtitle) : QString();
}

QVariantList SharedExpenseFormModel::folioChoices() const { return folioChoiceList(_folios()); }

// Shows the folio that folioFor() settles on among the current rows, which can differ from the
// stored folioUlid.
QString SharedExpenseFormModel::folio() const { return sharedFormOptional(_form.folioFor(_folios())); }

// Only "clear" is handled here; other keys go to applyAmountKey(), which returns the new text for
// the current text and the key.
void SharedExpenseFormModel::pressKey(const QString& key) {
    if (key == QLatin1String("clear")) {
        _form.amountText.clear();
    } else {
        _form.amountText = applyAmountKey(_form.amountText, key.toStdString());
    }
    _form.error.clear();
    emit changed();
}

void SharedExpenseFormModel::toggleKeypad() {
    _keypadOpen = !_keypadOpen;
    emit changed();
}

// Only ever closes the keypad, so that it gives way to the system keyboard; toggleKeypad() opens
// it again.
void SharedExpenseFormModel::textFieldFocused() {
    if (!_keypadOpen) return;
    _keypadOpen = false;
    emit changed();
}

void SharedExpenseFormModel::pickCategory(const QString& ulid) {
    const std::string picked = ulid.toStdString();
    // A second tap on the chosen category clears it: with A chosen, A leaves none and B switches
    // to B. An empty ulid clears the choice too.
    if (_form.categoryUlid == std::optional<std::string>(picked) || picked.empty()) {
        _form.categoryUlid.reset();
    } else {
        _form.categoryUlid = picked;
    }
    emit changed();
}

void SharedExpenseFormModel::pickFolio(const QString& ulid) {
    if (ulid.isEmpty()) return;
    _form.folioUlid = ulid.toStdString();
    emit changed();
}

void SharedExpenseFormModel::setLedgerOn(bool on) {
    // A call that arrives while the copy cannot be toggled is ignored, so ledgerChoice records
    // only choices the form allowed.
    if (!ledgerCanToggle()) return;
    _form.ledgerChoice = on;
    emit changed();
}

// Needs the bundle, because the form works out the solo split from the group, while setFunder()
// needs only the flag.
void SharedExpenseFormModel::setSolo(bool on) {
    if (!_bundle) return;
    _form.setSolo(*_bundle, on);
    emit changed();
}

void SharedExpenseFormModel::setFunder(bool on) {
    _form.setFunder(on);
    emit changed();
}

void SharedExpenseFormModel::openPayers() {
    // The sheet opens only when the summary says that the payer can be tapped. The values below
    // are computed now and copied into the task.
    if (!_bundle || !_form.loaded || !payerTappable()) return;
    const SharedGroupBundle& b = *_bundle;
    platform::async::detach(SharedFormTasks::payers(QPointer<SharedExpenseFormModel>(this), b.group.currency,
                                                    _form.payers, _form.summaryPeople(b), _form.payer(b),
                                                    _form.payerBlocked(b), _form.typedAmount()),
                            "payer sheet");
}

// Hands the editor a fresh set of inputs computed from the form. Before the form is loaded the
// editor is left as it is.
void SharedExpenseFormModel::_setUpEditor() {
    if (!_bundle || !_form.loaded) return;
    const SharedGroupBundle& b = *_bundle;
    SplitEditorInputs inputs;
    inputs.household = b.isHousehold();
    inputs.soloLabel = _form.soloOptionLabel(b);
    inputs.soloSelected = _form.scopeInForce(b) == SplitScope::solo;
    inputs.funderLabel = _form.funderOptionLabel(b);
    inputs.funderSelected = _form.scopeInForce(b) == SplitScope::funder;
    QPointer<SharedExpenseFormModel> self(this);
    // The editor keeps these callbacks, so they hold a QPointer. A tap goes through setSolo() or
    // setFunder(), whose changed signal leads back here and shows the editor the new selection.
    inputs.onSolo = [self](bool on) {
        if (self) self->setSolo(on);
    };
    inputs.onFunder = [self](bool on) {
        if (self) self->setFunder(on);
    };
    // The editor works on _how directly, and its changes come back through the connection made in
    // the constructor.
    _editor->setUp(&_how, _form.editorPeople(b), _form.typedAmount(), b.group.currency, std::move(inputs));
}

void SharedExpenseFormModel::save() {
    Scope* scope = _scope();
    // The _saving test stops a second tap from storing a new expense twice while the first write
    // is still running.
    if (_saving || !scope || !_bundle || !_form.loaded) return;
    SharedSavePlan plan = _form.plan(*_bundle, _folios());
    // A plan without input carries the reason in its error. This is reached before _saving is set,
    // and the form stays open.
    if (!plan.input) return _fail(qtext(plan.error));
    // Set before the task starts, because the task may run to its end at once and clear the flag
    // itself.
    _saving = true;
    _form.error.clear();
    emit changed();
    std::optional<std::string> expense;
    if (isEdit()) expense = _expenseUlid.toStdString();
    platform::async::detach(SharedFormTasks::save(QPointer<SharedExpenseFormModel>(this), scope,
                                                  _groupUlid.toStdString(), std::move(*plan.input), expense),
                            "shared expense save");
}

void SharedExpenseFormModel::confirmDelete() {
    Scope* scope = _scope();
    // Only an existing, loaded expense can be deleted, and not while a save of it is running.
    if (_saving || !scope || !isEdit() || !_form.loaded) return;
    platform::async::detach(
        SharedFormTasks::remove(QPointer<SharedExpenseFormModel>(this), _expenseUlid.toStdString()),
        "shared expense delete");
}

void SharedExpenseFormModel::newCategory() {
    Scope* scope = _scope();
    if (!scope || !_bundle) return;
    platform::async::detach(
        SharedFormTasks::addCategory(QPointer<SharedExpenseFormModel>(this), _groupUlid.toStdString()),
        "shared category add");
}

// Closes with false, which tells listeners of closed that nothing was saved or deleted.
void SharedExpenseFormModel::cancel() { _close(false); }

// The common end of failed steps: it shows the message and releases _saving, so that the user can
// correct the form and save again.
void SharedExpenseFormModel::_fail(const QString& message) {
    _form.error = message.toStdString();
    _saving = false;
    emit changed();
}

// Reports the result once; the first caller wins. The flag is set before the signals, so a handler
// that calls cancel() in response returns at the test above and cannot emit a second result.
void SharedExpenseFormModel::_close(bool result) {
    if (_closedDone) return;
    _closedDone = true;
    emit changed();
    emit closed(result);
}

}  // namespace budget
