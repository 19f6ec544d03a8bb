/*
 * Runs the two friend sheets: each model holds what the user typed, and a detached coroutine sends
 * it through runOnline. Sending sets _busy first, which blocks a second send, and the coroutine
 * then either finishes the sheet's request or clears _busy so the user can try again. The
 * coroutines hold their model weakly and check it after the await, as the sheet can be closed
 * while the server is still answering. The settle sheet also follows the live account list, which
 * decides the folios on offer.
 */
#include "budget/qml/budget_kit.h"
#include "budget/qml/friend_sheets_model.h"

#include <chrono>

#include "budget/app/scope.h"
#include "budget/core/local_date.h"
#include "budget/features/shared/run_online.h"
#include "budget/qml/day_chips_model.h"
#include "budget/qml/shared_screen_model.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace budget {

namespace {

using platform::qtext;

constexpr char kFriendRequestSent[] = "Request sent. If they don't use Zavrik Budget yet, they'll get an email.";
constexpr char kFriendSettled[] = "Settled up";

// Today's date at local midnight, so the time of day is dropped: 15:40 on 3 May becomes 00:00 on 3
// May.
DateTime friendSettleToday() {
    const TimePoint now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    return DateTime::local(localMidnight(localDate(now)));
}

OnlineRun friendSheetRun(Scope* scope, SnackHost* snacks) {
    OnlineRun run;
    // The message callback can outlive the sheet's page, so it holds the host weakly and drops the
    // text once the host is gone.
    QPointer<SnackHost> host(snacks);
    run.showMessage = [host](const std::string& text) {
        if (host) host->show(qtext(text));
    };
    // Without a scope, connectivity keeps the default that OnlineRun gives it.
    if (scope) run.connectivity = &scope->connectivity();
    return run;
}

}  // namespace

struct FriendSheetTasks {
    static QCoro::Task<> add(QPointer<AddFriendSheetModel> self, QPointer<BudgetAppModel> app, OnlineRun run,
                             std::string handle) {
        auto action = sharedAction(app, [handle](SharedRepository& repository) { return repository.addFriend(handle); });
        QCoro::Task<bool> running = runOnline(std::move(run), std::move(action), std::string(kFriendRequestSent));
        const bool ok = co_await running;
        if (!self) co_return;
        // On success _busy stays set, so nothing more can be sent while the sheet closes.
        if (ok && self->_request) {
            self->_request->finish(true);
            co_return;
        }
        // Kept as typed, for correction.
        self->_busy = false;
        emit self->changed();
    }

    static QCoro::Task<> settle(QPointer<FriendSettleSheetModel> self, QPointer<BudgetAppModel> app, OnlineRun run,
                                FriendSettleDraft draft) {
        // Decides whether a budget sync follows; a draft without a folio has no ledger entry to
        // fetch.
        const bool intoFolio = draft.folio.has_value();
        // The draft is captured by value, so edits made in the sheet while the request runs do not
        // change what is sent.
        auto action = sharedAction(app, [draft](SharedRepository& repository) {
            return repository.settleFriend(draft.pairGroupUlid, draft.amountMinor, draft.currency, draft.folio,
                                           draft.note, draft.day);
        });
        QCoro::Task<bool> running = runOnline(std::move(run), std::move(action), std::string(kFriendSettled));
        const bool ok = co_await running;
        if (!self) co_return;
        if (!ok) {
            // Only the lock is released; the sheet stays open and save() can run again.
            self->_busy = false;
            emit self->changed();
            co_return;
        }
        // The ledger entry of the folio comes with the next budget sync; not awaited.
        if (intoFolio && self->_app) self->_app->syncNow();
        if (self->_request) self->_request->finish(true);
    }
};

// ---- AddFriendSheetModel ----

AddFriendSheetModel::AddFriendSheetModel(BudgetAppModel* app, SnackHost* snacks, BudgetTheme* theme, QObject* parent)
    : QObject(parent), _app(app), _snacks(snacks), _theme(theme) {}

void AddFriendSheetModel::setHandle(const QString& text) {
    if (text == _handle) return;
    _handle = text;
    emit changed();
}

void AddFriendSheetModel::send() {
    // Only the sent copy is trimmed: "  ana " goes out as "ana" while the field keeps what was
    // typed. A handle of spaces alone counts as empty.
    const QString handle = _handle.trimmed();
    if (handle.isEmpty() || _busy) return;
    Scope* scope = BudgetAppModel::liveScope(_app);
    if (!scope) return;
    // Set before the task starts, because the task clears it on failure; setting it afterwards
    // could leave the sheet locked.
    _busy = true;
    emit changed();
    platform::async::detach(FriendSheetTasks::add(QPointer<AddFriendSheetModel>(this), _app,
                                                  friendSheetRun(scope, _snacks), handle.toStdString()),
                            "friend request");
}

// ---- FriendSettleSheetModel ----

FriendSettleSheetModel::FriendSettleSheetModel(const FriendView& view, BudgetAppModel* app, SnackHost* snacks,
                                               BudgetTheme* theme, QObject* parent)
    : QObject(parent),
      _state(view, BudgetAppModel::liveScope(app) ? BudgetAppModel::liveScope(app)->currency() : std::string("USD"),
             friendSettleToday()),
      _app(app),
      _snacks(snacks),
      _theme(theme) {
    if (Scope* scope = BudgetAppModel::liveScope(_app)) {
        Live<std::vector<AccountRow>>& folios = scope->accounts();
        // The lambda looks the scope up again instead of capturing it, since the pane may have
        // closed by the time the signal arrives.
        connect(&folios, &LiveSignal::changed, this, [this] {
            if (Scope* live = BudgetAppModel::liveScope(_app)) setFolios(live->accounts().get());
        });
        // The signal reports only later changes, so the accounts already loaded are taken over
        // here.
        setFolios(folios.get());
    }
}

void FriendSettleSheetModel::setFolios(const std::vector<AccountRow>& folios) {
    // The usable list is replaced before chooseFolio runs, so the choice is made from the new list
    // and not from the old one.
    _usable = usableFolios(folios, _state.currency());
    _state.chooseFolio(_usable);
    emit changed();
}

QString FriendSettleSheetModel::direction() const { return qtext(_state.direction()); }
QString FriendSettleSheetModel::amountHint() const { return qtext("Amount (" + _state.currency() + ")"); }
QString FriendSettleSheetModel::amountText() const { return qtext(_state.amountText); }

void FriendSettleSheetModel::setAmountText(const QString& text) {
    // An unchanged text stops here, so a field that writes back the value it was just given does
    // not set off another round of changed.
    if (text == amountText()) return;
    _state.amountText = text.toStdString();
    emit changed();
}

QString FriendSettleSheetModel::note() const { return qtext(_state.note); }

void FriendSettleSheetModel::setNote(const QString& text) {
    if (text == note()) return;
    _state.note = text.toStdString();
    emit changed();
}

QDateTime FriendSettleSheetModel::day() const { return DayChipsModel::toQt(_state.day.instant()); }

void FriendSettleSheetModel::setDay(const QDateTime& day) {
    // An invalid date is ignored and the previous day is kept.
    if (!day.isValid() || day == this->day()) return;
    _state.day = DateTime::local(DayChipsModel::fromQt(day));
    emit changed();
}

QString FriendSettleSheetModel::recordSubtitle() const { return qtext(_state.recordSubtitle()); }
QString FriendSettleSheetModel::folioLabel() const { return qtext(_state.folioLabel()); }

QVariantList FriendSettleSheetModel::folioChoices() const { return folioChoiceList(_usable); }

QString FriendSettleSheetModel::folio() const { return _state.folio ? qtext(*_state.folio) : QString(); }
QString FriendSettleSheetModel::error() const { return qtext(_state.error); }

void FriendSettleSheetModel::setRecord(bool on) {
    // Changed is emitted even if the value stays false, so a switch flipped on without a usable
    // folio reads recordOn again and goes back.
    _state.record = on && canRecord();
    emit changed();
}

void FriendSettleSheetModel::pickFolio(const QString& ulid) {
    if (ulid.isEmpty()) return;
    _state.folio = ulid.toStdString();
    emit changed();
}

void FriendSettleSheetModel::save() {
    if (_busy) return;
    std::optional<FriendSettleDraft> draft = _state.save();
    // Emitted before the draft is checked, so an error left in the state shows even when nothing
    // is sent.
    emit changed();
    if (!draft) return;
    Scope* scope = BudgetAppModel::liveScope(_app);
    // Returns before _busy is set, so without a live scope the sheet stays usable.
    if (!scope) return;
    _busy = true;
    emit changed();
    platform::async::detach(FriendSheetTasks::settle(QPointer<FriendSettleSheetModel>(this), _app,
                                                     friendSheetRun(scope, _snacks), std::move(*draft)),
                            "friend settle-up");
}

}  // namespace budget
