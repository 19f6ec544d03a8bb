/*
 * Holds the input of a settle-up sheet and writes it as one settlement. Setters and pickers change
 * a field of _state and emit changed, on which the page reads the properties again. save() turns
 * _state into a draft, and SettleUpSheetTasks::write() awaits the repository, then either finishes
 * the request or shows an error. _writing links the two: save() sets it, and write() clears it
 * whatever the outcome.
 */
#include "budget/qml/budget_kit.h"
#include "budget/qml/settle_up_sheet_model.h"

#include <chrono>

#include <QtCore/QLoggingCategory>

#include "budget/app/scope.h"
#include "budget/core/local_date.h"
#include "budget/qml/day_chips_model.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace budget {

namespace {

Q_LOGGING_CATEGORY(lcSettleUpSheet, "budget.settleup")

using platform::qtext;

// Cuts the current time down to the start of its local day: 17:30 on 14 May becomes 00:00 on 14
// May, so the sheet starts with a day and not a moment.
DateTime settleUpToday() {
    const TimePoint now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    return DateTime::local(localMidnight(localDate(now)));
}

}  // namespace

// A friend of the model, because it reports the outcome straight into the private _state, _writing
// and _request.
struct SettleUpSheetTasks {
    static QCoro::Task<> write(QPointer<SettleUpSheetModel> self, SharedRepository* repository, std::string group,
                               SettlementDraft draft) {
        // The outcome is kept in a flag so that success and failure share the same check of self
        // and the same reset of _writing below.
        bool written = false;
        try {
            QCoro::Task<std::string> adding = repository->addSettlement(
                group, draft.amountMinor, draft.from, draft.to, draft.folio, draft.note, draft.day);
            co_await adding;
            written = true;
        } catch (const std::exception& e) {
            qCWarning(lcSettleUpSheet) << "the settlement could not be written:" << e.what();
        }
        // The sheet may be gone by now. The settlement is written or not regardless of that; only
        // the reporting is skipped.
        if (!self) co_return;
        self->_writing = false;
        if (!written) {
            self->_state.error = kSettleWriteFailed;
            emit self->changed();
            co_return;
        }
        // Finishing with true is the success signal to whoever opened the sheet. The request is
        // tracked by a QPointer and may never have been set, hence the test.
        if (self->_request) self->_request->finish(true);
    }
};

// _state starts with today's day and the given debt, if there is one. The body may call _scope()
// because _app is already initialised by then.
SettleUpSheetModel::SettleUpSheetModel(const SharedGroupBundle& bundle, const std::optional<Debt>& debt,
                                       BudgetAppModel* app, BudgetTheme* theme, QObject* parent)
    : QObject(parent), _state(bundle, debt, settleUpToday()), _bundle(bundle), _app(app), _theme(theme) {
    if (Scope* scope = _scope()) {
        Live<std::vector<AccountRow>>& folios = scope->accounts();
        // The lambda fetches the scope again instead of capturing it, and passing this as context
        // ends the connection with the model.
        connect(&folios, &LiveSignal::changed, this, [this] {
            if (Scope* live = _scope()) setFolios(live->accounts().get());
        });
        // The signal reports only later changes, so the rows already there are taken over at once.
        setFolios(folios.get());
    }
}

// _usable must be refreshed before chooseFolio(), which picks from it. Only folios that
// usableFolios() accepts for the group's currency are kept.
void SettleUpSheetModel::setFolios(const std::vector<AccountRow>& folios) {
    _usable = usableFolios(folios, _state.currency());
    _state.chooseFolio(_usable);
    emit changed();
}

QVariantList SettleUpSheetModel::people() const {
    QVariantList out;
    for (const SettlePerson& person : settlePeople(_bundle, _state.from, _state.to)) {
        out.push_back(QVariantMap{{"value", qtext(person.ulid)}, {"label", qtext(person.label)}});
    }
    return out;
}

QString SettleUpSheetModel::from() const { return qtext(_state.from); }
QString SettleUpSheetModel::to() const { return _state.to ? qtext(*_state.to) : QString(); }
QString SettleUpSheetModel::amountHint() const { return qtext("Amount (" + _state.currency() + ")"); }
QString SettleUpSheetModel::amountText() const { return qtext(_state.amountText); }

void SettleUpSheetModel::setAmountText(const QString& text) {
    // Text equal to the current one emits nothing, so a field that writes its own value back does
    // not start another round of updates.
    if (text == amountText()) return;
    _state.amountText = text.toStdString();
    emit changed();
}

QString SettleUpSheetModel::note() const { return qtext(_state.note); }

void SettleUpSheetModel::setNote(const QString& text) {
    if (text == note()) return;
    _state.note = text.toStdString();
    emit changed();
}

QDateTime SettleUpSheetModel::day() const { return DayChipsModel::toQt(_state.day.instant()); }

void SettleUpSheetModel::setDay(const QDateTime& day) {
    // The comparison is made on the Qt side, with the stored day converted by the same toQt() that
    // day() uses. An invalid date leaves the old day in place.
    if (!day.isValid() || day == this->day()) return;
    _state.day = DateTime::local(DayChipsModel::fromQt(day));
    emit changed();
}

QString SettleUpSheetModel::recordSubtitle() const { return qtext(_state.recordSubtitle()); }
QString SettleUpSheetModel::folioLabel() const { return qtext(_state.folioLabel()); }

QVariantList SettleUpSheetModel::folioChoices() const { return folioChoiceList(_usable); }

QString SettleUpSheetModel::folio() const { return _state.folio ? qtext(*_state.folio) : QString(); }
QString SettleUpSheetModel::error() const { return qtext(_state.error); }

void SettleUpSheetModel::pickFrom(const QString& ulid) {
    if (ulid.isEmpty()) return;
    _state.from = ulid.toStdString();
    emit changed();
}

void SettleUpSheetModel::pickTo(const QString& ulid) {
    if (ulid.isEmpty()) return;
    _state.to = ulid.toStdString();
    emit changed();
}

void SettleUpSheetModel::setRecord(bool on) {
    _state.record = on;
    emit changed();
}

void SettleUpSheetModel::pickFolio(const QString& ulid) {
    if (ulid.isEmpty()) return;
    _state.folio = ulid.toStdString();
    emit changed();
}

void SettleUpSheetModel::save() {
    // One write at a time: a second tap while the first is written would record it twice.
    if (_writing) return;
    std::optional<SettlementDraft> draft = _state.save();
    // Emitted before the early return, so the page also reads the state again when no draft came
    // back.
    emit changed();
    if (!draft) return;
    Scope* scope = _scope();
    // Without a scope there is no repository, so this is shown like a failed write and the sheet
    // stays open for another try.
    if (!scope) {
        _state.error = kSettleWriteFailed;
        emit changed();
        return;
    }
    // Must be set before the task starts: a QCoro task runs at once up to its first suspension, so
    // a write that ended straight away would clear the flag first and this line would then lock
    // the sheet.
    _writing = true;
    platform::async::detach(SettleUpSheetTasks::write(QPointer<SettleUpSheetModel>(this), &scope->sharedRepository(),
                                                      _bundle.group.ulid, std::move(*draft)),
                            "settle-up write");
}

}  // namespace budget
