/*
 * Feeds the shared tab with its groups, invitations, friend requests and friends, and carries out
 * its taps. Setting the app leads to _connect, which subscribes to the scope's live signals; a
 * change in one of them runs _rebuild, which makes the lists afresh and emits changed once. Taps
 * either push a route, set the selected group or start a detached coroutine. Such work can outlast
 * the page, so the app, the snack host and the model are held through QPointer and checked before
 * use.
 */
#include "budget/qml/shared_screen_model.h"

#include <QtCore/QLoggingCategory>

#include "budget/app/scope.h"
#include "budget/core/formatting.h"
#include "budget/core/local_date.h"
#include "budget/features/shared/shared_tab.h"
#include "budget/qml/shared_sheets.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace budget {

namespace {

Q_LOGGING_CATEGORY(lcSharedTab, "budget.sharedtab")

using platform::qtext;

}  // namespace

OnlineRun paneOnlineRun(Scope* scope, SnackHost* snacks) {
    OnlineRun run;
    // The message may come after the page and its host are gone; the guarded pointer then turns it
    // into a no-op.
    QPointer<SnackHost> host = snacks;
    run.showMessage = [host](const std::string& text) {
        if (host) host->show(qtext(text));
    };
    if (scope) run.connectivity = &scope->connectivity();
    return run;
}

std::function<QCoro::Task<>()> sharedAction(QPointer<BudgetAppModel> app,
                                            std::function<QCoro::Task<>(SharedRepository&)> act) {
    return [app, act]() -> QCoro::Task<> {
        // The scope is looked up when the action runs, not when it is built, so an answer can't
        // reach a repository of a scope that has since been closed. Without a live scope it ends
        // as a cancelled sync.
        Scope* scope = BudgetAppModel::liveScope(app);
        if (!scope) throw SyncCancelled();
        return act(scope->sharedRepository());
    };
}

struct SharedScreenTasks {
    // The arguments are taken by value so that they live in the coroutine's frame; the caller's
    // strings are gone once the detached task suspends.
    static QCoro::Task<> answer(OnlineRun run, QPointer<BudgetAppModel> app, std::string invite, bool accept,
                                std::optional<std::string> done) {
        auto action = sharedAction(app, [invite, accept](SharedRepository& repository) {
            return accept ? repository.acceptInvite(invite) : repository.declineInvite(invite);
        });
        QCoro::Task<bool> running = runOnline(std::move(run), action, std::move(done));
        co_await running;
    }

    static QCoro::Task<> refresh(QPointer<SharedScreenModel> self, Scope* scope) {
        try {
            auto syncing = scope->sync().syncNow();
            co_await syncing;
        } catch (const std::exception& e) {
            // A failed sync is only logged, so that control still reaches the lines below and the
            // refreshing flag is cleared.
            qCWarning(lcSharedTab) << "the sync of a pull to refresh failed:" << e.what();
        }
        // The model may have been destroyed during the wait, so it is checked before its flag is
        // touched.
        if (!self) co_return;
        self->_refreshing = false;
        emit self->changed();
    }
};

SharedScreenModel::SharedScreenModel(QObject* parent) : QObject(parent) {}

SharedScreenModel::~SharedScreenModel() {
    for (auto& c : _connections) disconnect(c);
}

Scope* SharedScreenModel::_scope() const { return BudgetAppModel::liveScope(_app); }

void SharedScreenModel::setApp(BudgetAppModel* app) {
    if (_app == app) return;
    // Cuts the link to the former app first, or its pane changes would go on reconnecting this
    // model.
    if (_app) disconnect(_app, nullptr, this, nullptr);
    _app = app;
    // The scope comes with the pane, possibly after the page.
    if (_app) connect(_app, &BudgetAppModel::paneChanged, this, &SharedScreenModel::_connect);
    // The pane may already be there, in which case no signal would announce it.
    _connect();
}

void SharedScreenModel::setSnackHost(SnackHost* host) {
    if (_snacks == host) return;
    _snacks = host;
    emit changed();
}

void SharedScreenModel::setWide(bool wide) {
    if (_wide == wide) return;
    _wide = wide;
    // The rows' selected flag depends on the width, so a plain changed signal would not be enough.
    _rebuild();
}

void SharedScreenModel::_connect() {
    // This runs on every pane change. Without dropping the old connections, one change of a signal
    // would rebuild the lists several times, and signals of a former scope could still do so.
    for (auto& c : _connections) disconnect(c);
    _connections.clear();
    Scope* scope = _scope();
    if (scope) {
        for (LiveSignal* input : std::initializer_list<LiveSignal*>{&scope->sharedGroups(), &scope->sharedInvites(),
                                                                    &scope->selectedSharedGroup(), &scope->friends()})
            _connections.push_back(connect(input, &LiveSignal::changed, this, &SharedScreenModel::_rebuild));
        _connections.push_back(connect(&scope->settings(), &SettingsNotifier::changed, this, &SharedScreenModel::_rebuild));
    }
    _rebuild();
}

void SharedScreenModel::_rebuild() {
    Scope* scope = _scope();
    // Cleared before the scope is checked, so that a closed scope leaves none of its rows on
    // screen.
    _groups.clear();
    _invites.clear();
    _requests.clear();
    _friends.clear();
    _paneUlid.clear();
    _selection.clear();
    if (!scope) {
        _loading = true;
        emit changed();
        return;
    }
    const auto& all = scope->sharedGroups();
    const std::vector<SharedGroupBundle> listed = listedGroups(all.get());
    // Groups that are already there are shown even if the signal isn't ready; loading is reported
    // only while there is nothing to list.
    _loading = !all.ready() && listed.empty();
    const std::optional<std::string> selected = scope->selectedSharedGroup().get();
    if (selected) _selection = qtext(*selected);
    // The selection keeps the chosen ulid as it is, while the pane's group is settled against the
    // listed groups and may be none.
    if (const auto pane = paneGroup(selected, listed)) _paneUlid = qtext(*pane);

    // Taken once per rebuild, so that every row is reckoned for the same month.
    const YearMonth month = YearMonth::of(localNow().wallTime());
    for (const SharedGroupBundle& bundle : listed) {
        const GroupRowLook look = groupRowLook(GroupMoney(bundle), month);
        // A row is marked selected only in the wide layout. An absent myLine becomes an empty
        // string, and hasMyLine tells the two apart.
        _groups.push_back(QVariantMap{
            {"ulid", qtext(look.ulid)},
            {"name", qtext(look.name)},
            {"emoji", qtext(look.emoji)},
            {"household", look.household},
            {"summary", qtext(look.summary)},
            {"meter", look.meter},
            {"spent", shownMinor(look.spent)},
            {"budget", static_cast<double>(look.budget)},
            {"myLine", look.myLine ? qtext(*look.myLine) : QString()},
            {"hasMyLine", look.myLine.has_value()},
            {"myTone", look.myTone},
            {"selected", _wide && selected && *selected == look.ulid},
        });
    }

    // Group invitations and friend requests arrive in one list and are parted here, since they are
    // shown and accepted differently.
    const SplitInvites invites = splitInvites(scope->sharedInvites().get());
    _invitesHeading = qtext(budget::invitesHeading(invites.groups.size()));
    for (const SharedInviteRow& invite : invites.groups)
        _invites.push_back(QVariantMap{{"ulid", qtext(invite.ulid)},
                                       {"name", qtext(invite.groupName)},
                                       {"subtitle", qtext(inviteSubtitle(invite))}});
    for (const SharedInviteRow& request : invites.friends) {
        const FriendRequestLook look = friendRequestLook(request);
        _requests.push_back(
            QVariantMap{{"ulid", qtext(request.ulid)}, {"name", qtext(look.name)}, {"avatar", qtext(look.avatar)}});
    }

    const std::string currency = scope->currency();
    for (const FriendView& view : scope->friends().get())
        _friends.push_back(QVariantMap{{"ulid", qtext(view.ulid())},
                                       {"name", qtext(view.friendRow().name)},
                                       {"line", qtext(view.line(currency))},
                                       {"tone", friendTone(view, currency)}});
    // Emitted after the last list is filled, so that bindings never read a half-built state.
    emit changed();
}

void SharedScreenModel::open(const QString& ulid) {
    Scope* scope = _scope();
    if (!scope || !_app) return;
    // In the wide layout the choice goes into the scope's selected group, one of the signals that
    // _connect watches. In the narrow one, a ulid of "01A" pushes "/shared/01A".
    if (_wide) {
        scope->selectedSharedGroup().set(ulid.toStdString());
    } else {
        _app->push(QStringLiteral("/shared/") + ulid);
    }
}

void SharedScreenModel::newGroup() {
    if (_app) _app->push(QStringLiteral("/group/new"));
}

// Shared end of the four accept and decline calls. The optional text is the message for a
// completed answer; declining passes none.
void SharedScreenModel::_answer(const QString& inviteUlid, bool accept, std::optional<std::string> done) {
    Scope* scope = _scope();
    if (!scope) return;
    platform::async::detach(SharedScreenTasks::answer(paneOnlineRun(scope, _snacks), _app, inviteUlid.toStdString(),
                                                      accept, std::move(done)),
                            "shared invitation answer");
}

void SharedScreenModel::accept(const QString& inviteUlid, const QString& shownName) {
    Scope* scope = _scope();
    if (!scope) return;
    // The name on screen is only the fallback: if the invitation is still in the live list, its
    // group name wins. With "Flat" the message reads "You joined Flat".
    std::string name = shownName.toStdString();
    for (const auto& invite : scope->sharedInvites().get())
        if (invite.ulid == inviteUlid.toStdString()) name = invite.groupName;
    _answer(inviteUlid, true, "You joined " + name);
}

void SharedScreenModel::decline(const QString& inviteUlid) { _answer(inviteUlid, false, std::nullopt); }

void SharedScreenModel::acceptFriend(const QString& inviteUlid) {
    Scope* scope = _scope();
    if (!scope) return;
    // The message comes from the request itself, so unlike accept, a request that has left the
    // list is not answered at all.
    for (const auto& invite : scope->sharedInvites().get()) {
        if (invite.ulid == inviteUlid.toStdString()) {
            _answer(inviteUlid, true, friendRequestLook(invite).accepted);
            return;
        }
    }
}

void SharedScreenModel::declineFriend(const QString& inviteUlid) { _answer(inviteUlid, false, std::nullopt); }

void SharedScreenModel::openFriend(const QString& pairUlid) {
    if (_app) _app->push(QStringLiteral("/friend/") + pairUlid);
}

void SharedScreenModel::addFriend() {
    if (!_scope()) return;
    platform::async::detach(showAddFriend(this), "add friend");
}

void SharedScreenModel::help() {
    if (_app) _app->push(QStringLiteral("/settings/help/friends"));
}

void SharedScreenModel::refresh() {
    Scope* scope = _scope();
    // A second pull while one is running is ignored, so there is one sync at a time from here.
    if (!scope || _refreshing) return;
    // Set before the task starts, because the task clears it; the other way round, a sync that
    // ended at once would leave the flag stuck on true.
    _refreshing = true;
    emit changed();
    platform::async::detach(SharedScreenTasks::refresh(QPointer<SharedScreenModel>(this), scope), "shared refresh");
}

}  // namespace budget
