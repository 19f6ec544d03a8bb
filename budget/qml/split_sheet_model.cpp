/*
 * Turns SplitSheetState into properties for the split sheet and carries the user's changes back
 * into it. Each change is written to the state first; _rebuild() then copies the choice and
 * summary, gives the editor new inputs and emits changed(). Signals from the controller and the
 * lists reach _rebuild() through the event loop, while pick() and an answered payer sheet call it
 * directly. The coroutines hold QPointers, because the model can be destroyed while a sheet is
 * open.
 */
#include "budget/qml/split_sheet_model.h"

#include <QtCore/QLoggingCategory>

#include "budget/app/scope.h"
#include "budget/qml/payer_sheet_model.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace budget {

namespace {

Q_LOGGING_CATEGORY(lcSplitSheet, "budget.splitsheet")

QString splitSheetText(const std::optional<std::string>& text) {
    return text ? platform::qtext(*text) : QString();
}

// These are the strings pick() compares against. notSplit leaves the switch for the final return,
// which also covers a value outside the enum.
const char* splitRowKind(SplitWithRow::Kind kind) {
    switch (kind) {
        case SplitWithRow::Kind::friendRow: return "friend";
        case SplitWithRow::Kind::group: return "group";
        case SplitWithRow::Kind::empty: return "empty";
        case SplitWithRow::Kind::notSplit: break;
    }
    return "notSplit";
}

}  // namespace

struct SplitSheetTasks {
    static QCoro::Task<> payer(QPointer<SplitSheetModel> self) {
        if (!self || !self->_choice) co_return;
        // A copy, because _rebuild() can replace _choice while the payer sheet is open.
        const SplitChoice choice = *self->_choice;
        const std::int64_t total = self->_state->total();
        std::optional<PayerResult> answer;
        try {
            QCoro::Task<std::optional<PayerResult>> shown =
                showPayerSheet(self.data(), choice.currency, choice.payers, choice.payerPeople(), choice.paidBy,
                               choice.severalBlocked(), total);
            answer = co_await shown;
        } catch (const std::exception& e) {
            // A failure leaves the answer empty, so the code below treats it like a dismissal and
            // the payers stay as they were.
            qCWarning(lcSplitSheet) << "the payer sheet failed:" << e.what();
        }
        if (!self) co_return;
        // Cleared after an answer, a dismissal and an exception alike; while it is set,
        // openPayer() refuses to open another sheet.
        self->_payerOpen = false;
        if (answer) {
            self->_state->setPayers(answer->payers, answer->single);
            self->_rebuild();
        }
    }
};

SplitSheetModel::SplitSheetModel(BudgetAppModel* app, std::optional<SplitChoice> initial,
                                 std::vector<SplitFormItem> formItems, bool keepSaved, std::string currency,
                                 std::int64_t total, QObject* parent)
    : QObject(parent), _app(app) {
    // The state keeps the two readers below, so they go through a guarded pointer and give an
    // empty list when the model or its live scope is gone.
    QPointer<SplitSheetModel> guard(this);
    auto groups = [guard]() -> std::vector<SharedGroupBundle> {
        Scope* scope = guard ? guard->_scope() : nullptr;
        return scope ? scope->sharedGroups().get() : std::vector<SharedGroupBundle>{};
    };
    auto friends = [guard]() -> std::vector<FriendView> {
        Scope* scope = guard ? guard->_scope() : nullptr;
        return scope ? scope->friends().get() : std::vector<FriendView>{};
    };
    _state = std::make_unique<SplitSheetState>(std::move(initial), std::move(formItems), keepSaved,
                                               std::move(currency), total, groups, friends);
    _editor = new SplitEditorModel(this);
    // The editor writes into the controller from inside its own calls: rebuild after them.
    auto later = [this] {
        // Merges a burst of signals: three changes before the event loop runs again lead to one
        // rebuild.
        if (_rebuilding) return;
        _rebuilding = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before rebuilding, so that a change signalled during _rebuild() queues
                // another run instead of being dropped.
                _rebuilding = false;
                _rebuild();
            },
            Qt::QueuedConnection);
    };
    _connections.push_back(connect(&_state->how(), &SplitHowController::changed, this, later));
    // The state learns of new groups or friends at once; the queued rebuild then reads a choice
    // that already reflects them.
    auto listsChanged = [this, later] {
        _state->sourcesChanged();
        later();
    };
    if (Scope* scope = _scope()) {
        _connections.push_back(connect(&scope->sharedGroups(), &LiveSignal::changed, this, listsChanged));
        _connections.push_back(connect(&scope->friends(), &LiveSignal::changed, this, listsChanged));
    }
    _rebuild();
}

SplitSheetModel::~SplitSheetModel() {
    // Runs before the members are destroyed, so a late signal cannot reach a lambda that uses
    // _state during teardown.
    for (auto& c : _connections) disconnect(c);
}

Scope* SplitSheetModel::_scope() const {
    return BudgetAppModel::liveScope(_app);
}

// Takes a snapshot of the choice for the summary getters; the notes and the rows are read from
// _state directly. Without a choice the editor is not set up again and keeps its previous inputs,
// and hasChoice() turns false.
void SplitSheetModel::_rebuild() {
    _choice = _state->choice();
    _parts.reset();
    if (_choice) {
        _parts = _choice->summaryParts(_state->total());
        SplitEditorInputs inputs;
        inputs.household = _choice->household;
        inputs.soloLabel = _state->soloLabel();
        inputs.soloSelected = _choice->solo();
        inputs.funderLabel = _state->funderLabel();
        inputs.funderSelected = _choice->funderCovers();
        QPointer<SplitSheetModel> guard(this);
        // The editor calls these from inside itself; the rebuild that replaces them waits.
        inputs.onSolo = [guard](bool on) {
            if (!guard) return;
            guard->_state->setSolo(on);
            // With the model as context object, the queued call is dropped if the model dies
            // first. It does not pass through _rebuilding, so a controller signal from the same
            // tap can cause a second rebuild.
            QMetaObject::invokeMethod(guard.data(), [guard] { if (guard) guard->_rebuild(); }, Qt::QueuedConnection);
        };
        inputs.onFunder = [guard](bool on) {
            if (!guard) return;
            guard->_state->setFunder(on);
            QMetaObject::invokeMethod(guard.data(), [guard] { if (guard) guard->_rebuild(); }, Qt::QueuedConnection);
        };
        _editor->setUp(&_state->how(), _choice->people, _state->total(), _choice->currency, std::move(inputs));
    }
    // Emitted last, so bindings that read again find the snapshot and the editor already up to
    // date.
    emit changed();
}

QString SplitSheetModel::totalLine() const { return platform::qtext(_state->totalLine()); }

QVariantList SplitSheetModel::withRows() const {
    QVariantList out;
    for (const SplitWithRow& row : _state->withRows()) {
        out.push_back(QVariantMap{{"kind", QString::fromLatin1(splitRowKind(row.kind))},
                                  {"key", platform::qtext(row.key)},
                                  {"ulid", platform::qtext(row.ulid)},
                                  {"title", platform::qtext(row.title)},
                                  {"subtitle", platform::qtext(row.subtitle)},
                                  {"icon", platform::qtext(row.icon)},
                                  {"selected", row.selected}});
    }
    return out;
}

QString SplitSheetModel::currencyNote() const { return splitSheetText(_state->currencyNote()); }

QString SplitSheetModel::summaryPayer() const { return _choice ? platform::qtext(_choice->payerLabel()) : QString(); }

// Empty both without a choice and when the summary has no detail.
QString SplitSheetModel::summaryDetail() const { return _parts ? splitSheetText(_parts->detail) : QString(); }

QString SplitSheetModel::itemsGoneNote() const { return splitSheetText(_state->itemsGoneNote()); }

QString SplitSheetModel::payersNote() const { return splitSheetText(_state->payersNote()); }

QString SplitSheetModel::friendsNote() const { return splitSheetText(_state->friendsNote()); }

QString SplitSheetModel::oweHint() const { return splitSheetText(_state->oweHint()); }

// Any other kind, such as "empty", changes nothing and causes no rebuild.
void SplitSheetModel::pick(const QString& kind, const QString& ulid) {
    if (kind == QLatin1String("notSplit")) {
        _state->pickNotSplit();
    } else if (kind == QLatin1String("friend")) {
        _state->pickFriend(ulid.toStdString());
    } else if (kind == QLatin1String("group")) {
        _state->pickGroup(ulid.toStdString());
    } else {
        return;
    }
    _rebuild();
}

void SplitSheetModel::openPayer() {
    if (_payerOpen || !payerTappable()) return;
    // Set before the task starts: a QCoro task runs at once up to its first suspension, so setting
    // it afterwards could undo the task's own reset.
    _payerOpen = true;
    platform::async::detach(SplitSheetTasks::payer(QPointer<SplitSheetModel>(this)), "split payer sheet");
}

bool SplitSheetModel::done() {
    if (!doneEnabled()) return false;
    // Reads the state rather than _choice, which may be out of date while a rebuild is still
    // queued. A result holding no choice means "not split", which differs from having no result.
    _result = SplitSheetResult{_state->choice()};
    return true;
}

void SplitSheetModel::openHelp() {
    if (_app) _app->push(QStringLiteral("/settings/help/split"));
}

QCoro::Task<std::optional<SplitSheetResult>> showSplitSheet(QPointer<BudgetAppModel> app, QPointer<QQmlComponent> builder,
                                                            QPointer<SplitSheetModel> model) {
    if (!app || !builder || !model) co_return std::nullopt;
    kit::SheetRequest* request = app->sheets()->show(builder.data());
    QCoro::Task<std::optional<QVariant>> answered = request->result();
    const std::optional<QVariant> reply = co_await answered;
    // Needs both a true reply and a result stored by done(), so closing the sheet any other way
    // yields nothing. The model is checked again because it may have gone during the wait.
    if (!model || !reply || !reply->toBool() || !model->result()) co_return std::nullopt;
    co_return model->result();
}

}  // namespace budget
