/*
 * Shows one shared group's members and runs the invite, remove, leave and delete requests on it.
 * `start` connects to the scope's live group, and each change copies its bundle into the model,
 * from which the status and the three row lists are computed on read. An action checks the scope,
 * copies what it needs and detaches a coroutine in `MembersTasks`; all but the invite ask for
 * confirmation first. Since the page or the pane may close during a wait, the coroutines hold both
 * weakly and test them again before using them.
 */
#include "budget/qml/members_model.h"

#include <stdexcept>

#include "budget/app/scope.h"
#include "budget/features/shared/run_online.h"
#include "budget/qml/confirm_sheet.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace budget {

namespace {

using platform::qtext;

OnlineRun membersOnlineRun(Scope* scope, QPointer<SnackHost> snacks) {
    OnlineRun run;
    // The host is held weakly because a request can outlast it; its message is then dropped.
    run.showMessage = [snacks](const std::string& text) {
        if (snacks) snacks->showText(qtext(text));
    };
    run.connectivity = &scope->connectivity();
    return run;
}

// The repository of a pane that still runs, looked up when the step starts.
SharedRepository& membersRepository(const QPointer<BudgetAppModel>& app) {
    // A closed pane ends the step with this exception before any request is made. The callers are
    // coroutines, so it surfaces where their task is awaited.
    Scope* scope = BudgetAppModel::liveScope(app);
    if (!scope) throw std::runtime_error("the budget pane has closed");
    return scope->sharedRepository();
}

QCoro::Task<> membersInviteStep(QPointer<BudgetAppModel> app, std::string group, std::string handle) {
    auto inviting = membersRepository(app).invite(std::move(group), std::move(handle));
    co_await inviting;
}

QCoro::Task<> membersRemoveStep(QPointer<BudgetAppModel> app, std::string group, std::string member) {
    auto removing = membersRepository(app).removeMember(std::move(group), std::move(member));
    co_await removing;
}

QCoro::Task<> membersLeaveStep(QPointer<BudgetAppModel> app, std::string group, bool deleting) {
    if (deleting) {
        auto deletion = membersRepository(app).deleteGroup(std::move(group));
        co_await deletion;
    } else {
        auto leaving = membersRepository(app).leave(std::move(group));
        co_await leaving;
    }
}

}  // namespace

// ---- the page's awaited steps ----

struct MembersTasks {
    using Self = QPointer<MembersModel>;

    // The pointer is tested before `_alive`, which also fails once the destructor has begun or the
    // scope is no longer live.
    static bool gone(const Self& self) { return !self || !self->_alive(); }

    static QCoro::Task<> invite(Self self, OnlineRun run, QPointer<BudgetAppModel> app, std::string group,
                                std::string handle) {
        auto running = runOnline(
            std::move(run), [app, group, handle]() { return membersInviteStep(app, group, handle); },
            std::string("Invite sent"));
        const bool ok = co_await running;
        if (gone(self)) co_return;
        // Cleared on failure too, so the button works again; the typed text then stays for another
        // try.
        self->_busy = false;
        if (ok) {
            // The footer names the handle that was sent, not what the field holds by now.
            self->_lastInvited = handle;
            self->_inviteText.clear();
        }
        emit self->changed();
    }

    static QCoro::Task<> remove(Self self, OnlineRun run, QPointer<BudgetAppModel> app, std::string group,
                                std::string member, ConfirmTexts texts) {
        auto asking = confirmSheet(self.data(), qtext(texts.confirmLabel), qtext(texts.confirmKey),
                                   qtext(texts.message), qtext(texts.title));
        const bool confirmed = co_await asking;
        // The sheet can stay open for any length of time, so the page and scope are checked again
        // before anything is sent.
        if (!confirmed || gone(self)) co_return;
        auto running =
            runOnline(std::move(run), [app, group, member]() { return membersRemoveStep(app, group, member); });
        // The result is not needed: the rows come from the bundle, which is replaced when the
        // group signals a change.
        co_await running;
    }

    // Leaving and deleting take the group, and with it this page, out of the store: the
    // app is held from before the call, and the page is not touched after it.
    static QCoro::Task<> leave(Self self, QPointer<BudgetAppModel> app, OnlineRun run,
                               std::string group, ConfirmTexts texts, bool deleting) {
        auto asking = confirmSheet(self.data(), qtext(texts.confirmLabel), qtext(texts.confirmKey),
                                   qtext(texts.message), qtext(texts.title));
        const bool confirmed = co_await asking;
        if (!confirmed || gone(self)) co_return;
        auto running =
            runOnline(std::move(run), [app, group, deleting]() { return membersLeaveStep(app, group, deleting); });
        const bool ok = co_await running;
        // A failed request leaves the page and the selected group as they are.
        if (!ok) co_return;
        // Cleared before navigating, so "/shared" is entered without the group just left still
        // selected.
        if (Scope* scope = BudgetAppModel::liveScope(app)) scope->selectedSharedGroup().set(std::nullopt);
        if (app) app->go(QStringLiteral("/shared"));
    }
};

// ---- MembersModel ----

MembersModel::MembersModel(QObject* parent) : QObject(parent) {}

// A QPointer clears only when ~QObject runs, after this class's members are destroyed; the flag
// covers that gap for `_alive`.
MembersModel::~MembersModel() { _gone = true; }

Scope* MembersModel::_scope() const { return BudgetAppModel::liveScope(_app); }

void MembersModel::setApp(BudgetAppModel* app) {
    if (_app == app) return;
    _app = app;
    // Before `start` there is nothing to rewire; afterwards a new app means another scope, so the
    // group is looked up again there.
    if (_started) _connect();
    emit changed();
}

void MembersModel::setSnackHost(SnackHost* host) {
    if (_snackHost == host) return;
    _snackHost = host;
    emit changed();
}

void MembersModel::setGroupUlid(const QString& ulid) {
    // The group is fixed once started, so the connection and the rows keep referring to the same
    // one.
    if (_groupUlid == ulid || _started) return;
    _groupUlid = ulid;
    emit changed();
}

// `groupUlid` has to be set before this call, as it is locked afterwards. The app may come later:
// `setApp` then makes the connection.
void MembersModel::start() {
    if (_started) return;
    _started = true;
    _connect();
}

void MembersModel::_connect() {
    // Dropped first, so a change of app neither leaves the former group reporting here nor
    // connects the same one twice.
    disconnect(_groupConnection);
    Scope* scope = _scope();
    if (!scope || _groupUlid.isEmpty()) return;
    auto& group = scope->sharedGroup(_groupUlid.toStdString());
    _groupConnection = connect(&group, &LiveSignal::changed, this, [this] { _groupArrived(); });
    // The signal tells only of later changes, so the group's present value is read at once.
    _groupArrived();
}

void MembersModel::_groupArrived() {
    Scope* scope = _scope();
    if (!scope) return;
    auto& group = scope->sharedGroup(_groupUlid.toStdString());
    _known = group.ready();
    _bundle = group.get();
    emit changed();
}

// A bundle decides first. Without one, `_known` separates the two cases: not yet answered gives
// "loading", answered gives "missing", which is also where an open page lands if its group
// disappears.
QString MembersModel::status() const {
    if (_bundle) return QStringLiteral("ready");
    return _known ? QStringLiteral("missing") : QStringLiteral("loading");
}

void MembersModel::setInviteText(const QString& text) {
    // Stopping on equal text keeps a field bound both ways from signalling itself in a loop.
    if (text == _inviteText) return;
    _inviteText = text;
    emit changed();
}

QString MembersModel::inviteFooter() const { return qtext(budget::inviteFooter(_lastInvited)); }

// Any status other than "active" or "invited" gets the last subtitle. The bundle is checked here
// because the role line and the removable flag dereference it.
QVariantList MembersModel::_rows(const std::vector<SharedMemberRow>& members) const {
    QVariantList out;
    if (!_bundle) return out;
    for (const SharedMemberRow& m : members) {
        QString subtitle;
        if (m.status == "active") {
            subtitle = qtext(memberRoleLine(*_bundle, m));
        } else if (m.status == "invited") {
            subtitle = QStringLiteral("Waiting for them to accept");
        } else {
            subtitle = QStringLiteral("Their past expenses stay");
        }
        out.push_back(QVariantMap{{"ulid", qtext(m.ulid)},
                                  {"name", qtext(m.name)},
                                  {"title", qtext(memberRowTitle(m))},
                                  {"subtitle", subtitle},
                                  {"removable", memberRemovable(*_bundle, m)},
                                  {"removeTip", qtext(memberRemoveTooltip(m))}});
    }
    return out;
}

// Nothing is cached: the sections are worked out from the current bundle at each read, and
// `changed` makes the bindings read again.
QVariantList MembersModel::active() const { return _bundle ? _rows(memberSections(*_bundle).active) : QVariantList(); }
QVariantList MembersModel::invited() const {
    return _bundle ? _rows(memberSections(*_bundle).invited) : QVariantList();
}
QVariantList MembersModel::left() const { return _bundle ? _rows(memberSections(*_bundle).left) : QVariantList(); }

void MembersModel::invite() {
    Scope* scope = _scope();
    // Trimmed first, so " ann " is sent as "ann" and a field of blanks counts as empty and sends
    // nothing.
    const std::string handle = _inviteText.trimmed().toStdString();
    if (_busy || !scope || handle.empty()) return;
    // Set before the task starts, because the task runs at once up to its first wait and resets
    // the flag itself; setting it afterwards could leave it stuck.
    _busy = true;
    emit changed();
    platform::async::detach(MembersTasks::invite(QPointer<MembersModel>(this), membersOnlineRun(scope, _snackHost),
                                                 _app, _groupUlid.toStdString(), handle),
                            "member invite");
}

void MembersModel::remove(const QString& memberUlid) {
    Scope* scope = _scope();
    if (!scope || !_bundle) return;
    // Points into `_bundle`, which the next group change replaces. The id and the confirmation
    // texts are therefore handed to the coroutine as its own copies.
    const SharedMemberRow* member = _bundle->member(memberUlid.toStdString());
    if (!member) return;
    // No role check here: a refused removal comes back from the server as its message.
    platform::async::detach(MembersTasks::remove(QPointer<MembersModel>(this), membersOnlineRun(scope, _snackHost),
                                                 _app, _groupUlid.toStdString(), member->ulid,
                                                 removeMemberConfirm(*member)),
                            "member remove");
}

void MembersModel::leave() { _leaveOrDelete(false); }

void MembersModel::deleteGroup() { _leaveOrDelete(true); }

// One flag picks both the question and the request, so what the user confirms is what is sent. The
// texts are made now, from the bundle on screen, and do not change while the sheet is open.
void MembersModel::_leaveOrDelete(bool deleting) {
    Scope* scope = _scope();
    if (!scope || !_bundle) return;
    const ConfirmTexts texts = deleting ? deleteGroupConfirm(*_bundle) : leaveGroupConfirm(*_bundle);
    platform::async::detach(MembersTasks::leave(QPointer<MembersModel>(this), _app,
                                                membersOnlineRun(scope, _snackHost),
                                                _groupUlid.toStdString(), texts, deleting),
                            deleting ? "group delete" : "group leave");
}

}  // namespace budget
