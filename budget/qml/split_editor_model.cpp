/*
 * Turns a split controller's state into rows, texts and lists that QML can bind to. The controller
 * holds the choices and typed values; this model adds the people, the total and the currency, and
 * works the shares out again when asked. User actions are passed to the controller, whose change
 * signal leads back to a refresh of the rows. Row objects are kept as long as the people stay the
 * same, so their views can stay too. The setup call must come first: without a controller the
 * getters give fallbacks and the actions do nothing.
 */
#include "budget/qml/split_editor_model.h"

#include <algorithm>

#include "budget/core/formatting.h"
#include "budget/domain/split_evaluation.h"
#include "budget/qml/budget_theme.h"
#include "budget/qml/pane_sheets.h"
#include "budget/qml/shared_look.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace budget {

using platform::qtext;

// Takes all of a row's values together and sends at most one signal. An unchanged row stays
// silent, so a change to one person does not redraw the others.
void SplitPersonRow::update(QString label, bool ticked, QString preview, SplitTypedField* field, bool inputEnabled,
                            bool last) {
    if (label == _label && ticked == _ticked && preview == _preview && field == _field.data() &&
        inputEnabled == _inputEnabled && last == _last)
        return;
    _label = std::move(label);
    _ticked = ticked;
    _preview = std::move(preview);
    _field = field;
    _inputEnabled = inputEnabled;
    _last = last;
    emit changed();
}

// The rows are a copy made when the sheet opens; later changes in the editor do not reach them.
SplitMoreSheetModel::SplitMoreSheetModel(QVariantList rows, BudgetTheme* theme, QObject* parent)
    : QObject(parent), _rows(std::move(rows)), _theme(theme) {}

SplitEditorModel::SplitEditorModel(QObject* parent) : QObject(parent) {}

SplitEditorModel::~SplitEditorModel() { disconnect(_howConnection); }

// May be called again at any time with new values. The controller connection and the row objects
// are replaced only if they differ, while the total, currency, inputs and labels are taken over on
// each call.
void SplitEditorModel::setUp(SplitHowController* how, std::vector<SplitPerson> people, int64_t total,
                             std::string currency, SplitEditorInputs inputs) {
    // Setting the same controller again must not connect twice, or each change would refresh the
    // rows twice. A null controller just drops the old connection.
    if (how != _how.data()) {
        disconnect(_howConnection);
        _how = how;
        if (how) {
            _howConnection = connect(how, &SplitHowController::changed, this, [this] {
                _refresh();
                emit changed();
            });
        }
    }
    _total = total;
    _currency = std::move(currency);
    _inputs = std::move(inputs);
    bool samePeople = people.size() == _people.size();
    // Only the keys are compared, in order: a, b against b, a counts as a change, while a new
    // label for the same key does not and reaches its row through the refresh.
    for (std::size_t i = 0; samePeople && i < people.size(); ++i) samePeople = people[i].key == _people[i].key;
    _people = std::move(people);
    if (!samePeople) {
        // Deleted later, because views may still be bound to the old rows until the people signal
        // has gone out.
        for (SplitPersonRow* row : _rows) row->deleteLater();
        _rows.clear();
        for (const SplitPerson& person : _people) _rows.push_back(new SplitPersonRow(qtext(person.key), this));
    }
    // The rows are filled before the signal below, so a view that reads the new list finds
    // finished rows, not blank ones.
    _refresh();
    if (!samePeople) emit peopleChanged();
}

SplitEditorState SplitEditorModel::_state() const {
    // Only called while a controller is set.
    return SplitEditorState(*_how, _inputs, _currency);
}

// The keys in the order of the people, which is also the order of the rows.
std::vector<std::string> SplitEditorModel::_keys() const {
    std::vector<std::string> out;
    out.reserve(_people.size());
    for (const SplitPerson& person : _people) out.push_back(person.key);
    return out;
}

// Worked out anew on each call from the controller's current values. Nothing is cached, so the
// result cannot lag behind the typing.
SplitEvaluation SplitEditorModel::_evaluation() const {
    if (!_how) return {};
    const auto keys = _keys();
    return evaluateSplit(_currency, _how->included(), _how->itemShares(), _how->mode(), keys, _total,
                         _how->typedTexts(keys));
}

void SplitEditorModel::_refresh() {
    // A controller change raised while the rows are being updated would lead back here; the flag
    // ends that inner pass at once.
    if (_refreshing) return;
    _refreshing = true;
    if (_how) {
        const SplitEvaluation evaluation = _evaluation();
        const std::string& mode = _how->mode();
        const bool isAdjust = mode == "adjust";
        for (std::size_t i = 0; i < _rows.size() && i < _people.size(); ++i) {
            const SplitPerson& person = _people[i];
            const bool ticked = _how->isIncluded(person.key);
            // Zero also stands for "no share", so the equal mode below asks for the key itself: a
            // ticked person whose share is 0 still gets a preview there, while in percent mode a
            // share of 0 shows none. In exact mode no row has a preview.
            const int64_t share = evaluation.shares.valueOr(person.key, 0);
            // Equal shows the share of each ticked person; other modes a share above zero.
            const bool showsShare = mode == "equal" ? ticked && evaluation.shares.contains(person.key)
                                  : mode == "exact" ? false
                                                    : share > 0;
            const QString preview = showsShare ? qtext(moneyAbs(share, _currency)) : QString();
            const bool inputs = mode == "exact" || mode == "percent" || mode == "shares" || isAdjust;
            // Typing fields exist only for modes with inputs; reading them never creates one.
            SplitTypedField* field = inputs ? _how->typed(person.key) : nullptr;
            // Only the adjust mode locks the input of a person who is not ticked; in the other
            // modes it stays enabled.
            _rows[i]->update(qtext(person.label), ticked, preview, field, !isAdjust || ticked, i + 1 == _people.size());
        }
    }
    // Cleared before the signal, so a handler that changes the controller gets a full refresh. The
    // signal goes out without a controller as well, since the getters then fall back to their
    // defaults.
    _refreshing = false;
    emit viewChanged();
}

QString SplitEditorModel::mode() const { return _how ? qtext(_how->mode()) : QString(); }

QVariantList SplitEditorModel::segments() const {
    QVariantList out;
    if (!_how) return out;
    for (const SplitSegment& segment : _state().segments())
        out.push_back(QVariantMap{{"value", qtext(segment.value)}, {"label", qtext(segment.label)}});
    return out;
}

QString SplitEditorModel::selectedSegment() const { return _how ? qtext(_state().selectedSegment()) : QString(); }

QVariantList SplitEditorModel::moreRows() const {
    QVariantList out;
    if (!_how) return out;
    for (const SplitMoreRow& row : _state().moreRows()) {
        out.push_back(QVariantMap{{"choice", qtext(row.choice)},
                                  {"key", qtext(row.key)},
                                  {"title", qtext(row.title)},
                                  {"subtitle", qtext(row.subtitle)},
                                  {"current", row.current}});
    }
    return out;
}

bool SplitEditorModel::showsPeople() const { return _how && _state().showsPeople(); }

bool SplitEditorModel::showsSoloHint() const { return _how && _state().showsSoloHint(); }

// Without a controller the mode is an empty text, so this is false.
bool SplitEditorModel::tickRows() const {
    const QString m = mode();
    return m == QLatin1String("equal") || m == QLatin1String("items");
}

QString SplitEditorModel::peopleHeader() const {
    return mode() == QLatin1String("items") ? QStringLiteral("The rest is shared by") : QStringLiteral("Split between");
}

QList<QObject*> SplitEditorModel::people() const { return {_rows.begin(), _rows.end()}; }

QVariantList SplitEditorModel::items() const {
    QVariantList out;
    // Outside the items mode the list is empty, even if the controller still holds items.
    if (!_how || _how->mode() != "items") return out;
    const auto drafts = _how->items();
    for (std::size_t i = 0; i < drafts.size(); ++i) {
        const SplitItemDraft& draft = drafts[i];
        QVariantList chips;
        for (const SplitPerson& person : _people) {
            // Chips are made from the editor's people, so a key in the draft that belongs to none
            // of them gets no chip.
            const bool had = std::find(draft.people.begin(), draft.people.end(), person.key) != draft.people.end();
            chips.push_back(QVariantMap{{"key", qtext("split-item-" + std::to_string(i) + "-" + person.key)},
                                        {"person", qtext(person.key)},
                                        {"label", qtext(person.label)},
                                        {"selected", had}});
        }
        // Titles count from 1 while index and key count from 0: the first unnamed item is "Item 1"
        // with index 0 and key "split-item-0".
        const std::string title = draft.name.empty() ? "Item " + std::to_string(i + 1) : draft.name;
        out.push_back(QVariantMap{{"index", static_cast<int>(i)},
                                  {"key", qtext("split-item-" + std::to_string(i))},
                                  {"title", qtext(title)},
                                  {"amount", qtext(moneyAbs(draft.amountMinor, _currency))},
                                  {"chips", chips}});
    }
    return out;
}

// In exact mode the line is built from all the amounts against the total, with the evaluation's
// message handed in. Other modes show that message alone, or nothing when there is none.
QString SplitEditorModel::hint() const {
    if (!_how) return {};
    const SplitEvaluation evaluation = _evaluation();
    if (_how->mode() == "exact") {
        std::vector<int64_t> amounts;
        for (const auto& [_, minor] : evaluation.shares) amounts.push_back(minor);
        return qtext(amountsLine(amounts, _total, _currency, evaluation.message));
    }
    return evaluation.message ? qtext(*evaluation.message) : QString();
}

bool SplitEditorModel::hintOk() const { return _evaluation().ok; }

bool SplitEditorModel::canFillTheRest() const {
    // Asks with the same total and keys that the fill action uses, so the button is offered for
    // the same target that the action works on.
    return _how && showsPeople() && _how->fillTarget(_total, _keys()).has_value();
}

// The input's look comes from a state built for each call. Without a controller the width is 112,
// the texts are empty and no minus is allowed.
int SplitEditorModel::inputWidth() const { return _how ? _state().inputLook().width : 112; }
QString SplitEditorModel::inputHint() const { return _how ? qtext(_state().inputLook().hint) : QString(); }
QString SplitEditorModel::inputPrefix() const { return _how ? qtext(_state().inputLook().prefix) : QString(); }
QString SplitEditorModel::inputSuffix() const { return _how ? qtext(_state().inputLook().suffix) : QString(); }
bool SplitEditorModel::allowMinus() const { return _how && _state().inputLook().allowMinus; }

namespace {

// Both pointers are guarded and the rows are held by value, because the editor or the tapped item
// may go away while the sheet is open.
QCoro::Task<> splitEditorAskMore(QPointer<SplitEditorModel> editor, QPointer<QObject> from, QVariantList rows) {
    // The tapped item decides where the sheet opens; the editor stands in when there is none.
    const QObject* context = from ? from.data() : static_cast<QObject*>(editor.data());
    BudgetTheme* theme = SharedLook::findTheme(context);
    // The model has no parent, so each way out below has to delete it.
    auto* sheetModel = new SplitMoreSheetModel(std::move(rows), theme);
    kit::SheetRequest* request = showModelSheet(context, QStringLiteral("SplitMoreSheet.qml"), sheetModel);
    if (!request) {
        sheetModel->deleteLater();
        co_return;
    }
    QCoro::Task<std::optional<QVariant>> waiting = request->result();
    const std::optional<QVariant> answer = co_await waiting;
    sheetModel->deleteLater();
    // A dismissed sheet gives no answer and changes nothing. An answer goes directly to the pick
    // step, not back through the choice that opened this sheet.
    if (answer && editor) editor->pick(answer->toString());
}

}  // namespace

void SplitEditorModel::choose(const QString& value, QObject* from) {
    if (!_how) return;
    // "more" is not a way to split but the entry that opens the sheet. The rows are read now, so
    // the sheet shows the state at the tap.
    if (value == QLatin1String("more")) {
        platform::async::detach(splitEditorAskMore(this, from, moreRows()), "more ways to split");
        return;
    }
    pick(value);
}

void SplitEditorModel::pick(const QString& choice) {
    // An empty choice, such as a sheet value that does not convert to text, is ignored.
    if (!_how || choice.isEmpty()) return;
    // A copy: on solo and on funder may set the editor up again while it picks.
    SplitEditorState state = _state();
    state.pick(choice.toStdString());
}

void SplitEditorModel::toggle(const QString& key) {
    // Nothing is refreshed here: the rows follow when the controller signals its change.
    if (_how) _how->toggle(key.toStdString());
}

void SplitEditorModel::toggleItemPerson(int index, const QString& key) {
    // The index comes from QML and may be older than the list: with two items, 0 and 1 are taken
    // and 2 or -1 is ignored. The sign is tested before the cast to an unsigned type.
    if (!_how || index < 0 || static_cast<std::size_t>(index) >= _how->items().size()) return;
    _how->toggleItemPerson(static_cast<std::size_t>(index), key.toStdString());
}

void SplitEditorModel::flipSign(const QString& key) {
    if (_how) _how->flipSign(key.toStdString());
}

void SplitEditorModel::fillTheRest() {
    // The total and the people live in this model, not in the controller, so they are handed over
    // with the call.
    if (_how) _how->fillTheRest(_total, _keys());
}

void SplitEditorModel::touch(const QString& key) {
    // Records the field that was last in use; the controller keeps it, so it outlasts a rebuild of
    // the rows.
    if (_how) _how->setLastFocused(key.toStdString());
}

}  // namespace budget
