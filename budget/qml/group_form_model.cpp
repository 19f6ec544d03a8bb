/*
 * Holds the state behind a form that creates a shared group or edits a stored one. An edited group
 * needs its ulid set before start(), which subscribes to the live group; its arrival fills _bundle
 * and loads _form, and the setters then change _form alone. save() turns the form into a plan and
 * hands it to a detached coroutine in GroupFormTasks, which runs the repository call through
 * runOnline. Those coroutines can outlast the form, so they hold it by QPointer and check it after
 * each await. _saving admits one save at a time, and _closedDone marks the form as finished.
 */
#include "budget/qml/group_form_model.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "budget/app/scope.h"
#include "budget/features/shared/run_online.h"
#include "budget/qml/sheet_host.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace budget {

namespace {

using platform::qtext;

// The message callback holds the snack host by QPointer, so a message that comes after the host is
// destroyed is dropped.
OnlineRun groupFormOnlineRun(Scope* scope, QPointer<SnackHost> snacks) {
    OnlineRun run;
    run.showMessage = [snacks](const std::string& text) {
        if (snacks) snacks->showText(qtext(text));
    };
    run.connectivity = &scope->connectivity();
    return run;
}

// The repository of a pane that still runs, looked up when the step starts.
SharedRepository& groupFormRepository(const QPointer<BudgetAppModel>& app) {
    Scope* scope = BudgetAppModel::liveScope(app);
    // The function returns a reference and so has no empty value to give back; a closed pane has
    // to surface as an exception from the step.
    if (!scope) throw std::runtime_error("the budget pane has closed");
    return scope->sharedRepository();
}

// runOnline hands its caller only a bool, so the new group's ulid travels back through `made`,
// which the step and create() own together. The parameters are taken by value because the
// coroutine may be suspended long after its caller's variables are gone.
QCoro::Task<> groupFormCreateStep(QPointer<BudgetAppModel> app, std::shared_ptr<std::string> made, std::string kind,
                                  GroupSavePlan plan) {
    SharedRepository& repo = groupFormRepository(app);
    auto creating = repo.createGroup(std::move(kind), std::move(plan.name), std::move(plan.currency), plan.budget);
    *made = co_await creating;
}

QCoro::Task<> groupFormUpdateStep(QPointer<BudgetAppModel> app, std::string group, GroupUpdate update) {
    SharedRepository& repo = groupFormRepository(app);
    auto updating = repo.updateGroup(std::move(group), std::move(update.name), std::move(update.currency),
                                     std::move(update.funder), update.budget, update.removeBudget);
    co_await updating;
}

}  // namespace

// ---- the form's awaited steps ----

struct GroupFormTasks {
    using Self = QPointer<GroupFormModel>;

    // True when the form was destroyed, was closed or has lost its live scope. The null test must
    // come first, as _alive() is a member call.
    static bool gone(const Self& self) { return !self || !self->_alive(); }

    static QCoro::Task<> create(Self self, QPointer<BudgetAppModel> app, OnlineRun run,
                                std::string kind, GroupSavePlan plan, bool wide) {
        auto made = std::make_shared<std::string>();
        // The captures are const inside this lambda, so each call passes copies to the step and
        // leaves the originals whole for another call.
        auto running = runOnline(std::move(run), [app, made, kind, plan]() {
            return groupFormCreateStep(app, made, kind, plan);
        });
        const bool ok = co_await running;
        if (gone(self)) co_return;
        // Cleared before the result is looked at, so that a failed save leaves the form open and
        // ready to be saved again.
        self->_saving = false;
        emit self->changed();
        if (!ok) co_return;
        Scope* scope = BudgetAppModel::liveScope(app);
        if (scope) scope->selectedSharedGroup().set(std::optional<std::string>(*made));
        if (!wide && app) {
            // The group's page replaces the form in the Shared tab.
            self->_closedDone = true;
            // _closedDone was set by hand above instead of through _close(), so closed() is not
            // emitted and the screen does not pop a route while go() is already replacing it.
            // Later calls to save() or cancel() do nothing.
            app->go(qtext("/shared/" + *made));
            co_return;
        }
        self->_close();
    }

    static QCoro::Task<> update(Self self, QPointer<BudgetAppModel> app, OnlineRun run, std::string group,
                                GroupUpdate change) {
        auto running = runOnline(std::move(run), [app, group, change]() {
            return groupFormUpdateStep(app, group, change);
        });
        const bool ok = co_await running;
        if (gone(self)) co_return;
        self->_saving = false;
        emit self->changed();
        if (ok) self->_close();
    }

    // Without an answer, or with an empty code, the form keeps the currency it had. The form is
    // checked again after the await because it may have closed while the sheet was up.
    static QCoro::Task<> currency(Self self, QPointer<SheetHost> host, QQmlComponent* sheet) {
        if (!host) co_return;
        kit::SheetRequest* request = host->show(sheet);
        auto answered = request->result();
        const std::optional<QVariant> answer = co_await answered;
        if (!answer || gone(self)) co_return;
        const std::string code = answer->toString().toStdString();
        if (code.empty()) co_return;
        self->_form.currency = code;
        emit self->changed();
    }
};

// ---- GroupFormModel ----

GroupFormModel::GroupFormModel(QObject* parent) : QObject(parent) {}

// A QPointer to this object is cleared only in the QObject destructor, which runs later; the flag
// makes _alive() false from here on.
GroupFormModel::~GroupFormModel() { _closedDone = true; }

Scope* GroupFormModel::_scope() const { return BudgetAppModel::liveScope(_app); }

void GroupFormModel::setApp(BudgetAppModel* app) {
    if (_app == app) return;
    _app = app;
    // Before start() the app is only stored, since start() connects by itself. Afterwards a new
    // app means a different scope, so the group is watched anew.
    if (_started) _connect();
    emit changed();
}

void GroupFormModel::setSnackHost(SnackHost* host) {
    if (_snackHost == host) return;
    _snackHost = host;
    emit changed();
}

void GroupFormModel::setGroupUlid(const QString& ulid) {
    // The ulid is fixed once started: the watch is tied to it, and isNew() decides from it whether
    // save() creates or updates.
    if (_groupUlid == ulid || _started) return;
    _groupUlid = ulid;
    emit changed();
}

void GroupFormModel::setWide(bool wide) {
    if (_wide == wide) return;
    _wide = wide;
    emit changed();
}

void GroupFormModel::start() {
    if (_started) return;
    _started = true;
    _connect();
    emit changed();
}

// Dropping the old connection first keeps a second call from delivering each change twice. The
// closing direct call to _groupArrived() picks up a group that is already there, for which no
// signal would come.
void GroupFormModel::_connect() {
    disconnect(_groupConnection);
    Scope* scope = _scope();
    if (!scope || isNew()) return;
    auto& group = scope->sharedGroup(_groupUlid.toStdString());
    _groupConnection = connect(&group, &LiveSignal::changed, this, [this] { _groupArrived(); });
    _groupArrived();
}

void GroupFormModel::_groupArrived() {
    Scope* scope = _scope();
    if (!scope) return;
    // The last stored state stays when the group goes away meanwhile.
    auto& group = scope->sharedGroup(_groupUlid.toStdString());
    _known = group.ready();
    if (auto now = group.get()) _bundle = std::move(now);
    // Copied once: later changes of the stored group leave what was typed alone.
    if (_bundle) _form.load(_bundle->group);
    emit changed();
}

QString GroupFormModel::status() const {
    // A loaded form stays "ready" even if the group later disappears, so typing is not
    // interrupted.
    if (isNew() || _form.loaded) return QStringLiteral("ready");
    return _known ? QStringLiteral("missing") : QStringLiteral("loading");
}

QString GroupFormModel::kind() const { return qtext(_form.kind); }

void GroupFormModel::setKind(const QString& kind) {
    // Only a new group chooses its kind.
    if (!isNew() || kind == this->kind()) return;
    if (kind != QLatin1String("household") && kind != QLatin1String("split")) return;
    _form.kind = kind.toStdString();
    emit changed();
}

QVariantList GroupFormModel::kinds() const {
    return {QVariantMap{{"value", QStringLiteral("household")}, {"label", QStringLiteral("Household")}},
            QVariantMap{{"value", QStringLiteral("split")}, {"label", QStringLiteral("Trip or group")}}};
}

QString GroupFormModel::kindHelp() const { return qtext(groupKindHelp(_form.kind)); }

QString GroupFormModel::name() const { return qtext(_form.name); }

void GroupFormModel::setName(const QString& name) {
    // Equal text ends here, so a field bound both ways does not set off an endless round of
    // changes.
    if (name == this->name()) return;
    _form.name = name.toStdString();
    emit changed();
}

QString GroupFormModel::nameHint() const { return qtext(groupNameHint(_form.kind)); }

QString GroupFormModel::budgetText() const { return qtext(_form.budgetText); }

void GroupFormModel::setBudgetText(const QString& text) {
    if (text == budgetText()) return;
    _form.budgetText = text.toStdString();
    emit changed();
}

QString GroupFormModel::currency() const {
    // Until the form has a currency of its own, the scope's is shown; save() passes the same
    // fallback to planGroupSave().
    if (_form.currency) return qtext(*_form.currency);
    Scope* scope = _scope();
    return scope ? qtext(scope->currency()) : QString();
}

bool GroupFormModel::currencyChangeable() const { return isNew() || groupCurrencyChangeable(_bundle); }

QVariantList GroupFormModel::funderChoices() const {
    QVariantList out;
    if (isNew()) return out;
    // The qualifier is needed because the member function of the same name hides the free one.
    for (const GroupChoice& choice : budget::funderChoices(_bundle)) {
        out.push_back(QVariantMap{{"value", qtext(choice.value)}, {"label", qtext(choice.label)}});
    }
    return out;
}

QString GroupFormModel::funder() const { return _form.funder ? qtext(*_form.funder) : QString(); }

QString GroupFormModel::error() const { return qtext(_error); }

void GroupFormModel::pickCurrency(QQmlComponent* sheet) {
    if (!_app || !sheet || !currencyChangeable() || _closedDone) return;
    platform::async::detach(
        GroupFormTasks::currency(QPointer<GroupFormModel>(this), QPointer<SheetHost>(_app->sheets()), sheet),
        "group currency pick");
}

void GroupFormModel::pickFunder(const QString& memberUlid) {
    if (memberUlid.isEmpty()) return;
    _form.funder = memberUlid.toStdString();
    emit changed();
}

void GroupFormModel::save() {
    Scope* scope = _scope();
    // For an edited group "ready" also means that _bundle is filled, since the form is loaded only
    // from it; the update below dereferences _bundle on that ground.
    if (_saving || !scope || _closedDone || status() != QLatin1String("ready")) return;
    GroupSavePlan plan = planGroupSave(_form, scope->currency());
    if (!plan.error.empty()) {
        _error = plan.error;
        emit changed();
        return;
    }
    _error.clear();
    // Set before the coroutine is launched, so a second tap returns at the guard above.
    _saving = true;
    emit changed();
    const OnlineRun run = groupFormOnlineRun(scope, _snackHost);
    const QPointer<GroupFormModel> self(this);
    if (isNew()) {
        platform::async::detach(
            GroupFormTasks::create(self, _app, run, _form.kind, std::move(plan), _wide), "group create");
        return;
    }
    // What changed is worked out against the group as stored now.
    platform::async::detach(GroupFormTasks::update(self, _app, run, _groupUlid.toStdString(),
                                                   groupUpdate(_form, plan, _bundle->group)),
                            "group update");
}

void GroupFormModel::cancel() { _close(); }

// Emits closed() at most once, however often it is reached. Cancelling during a save does not stop
// the request; its coroutine later finds the form gone and leaves without touching it.
void GroupFormModel::_close() {
    if (_closedDone) return;
    _closedDone = true;
    emit changed();
    emit closed();
}

}  // namespace budget
