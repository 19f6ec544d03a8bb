/*
 * Splits the local friends table into groups for the page and sends the user's friend actions to
 * the server. The groups are rebuilt whole when the live query signals a change; no action edits
 * them. A button handler refuses while busy, then detaches a coroutine that checks its input,
 * builds an OnlineAction and passes it to _run, which alone raises and lowers the busy flag. Two
 * shared flags outlive what they describe: one tells a resumed coroutine whether this model still
 * exists, the other whether the scope may be reached.
 */
#include "notes/features/friends_screen_model.h"

#include <exception>

#include <QtCore/QVariantMap>

#include "notes/core/formatting.h"
#include "notes/data/remote/social_api.h"
#include "notes/features/notices.h"
#include "notes/scope.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace notes {

namespace {

using platform::qtext;

// The two affixes wrap the user name: "ann" in the outgoing group becomes "Waiting for @ann to
// accept", and with both empty just "@ann".
QVariantList friendEntries(const std::vector<FriendRow>& rows, const QString& before, const QString& after) {
    QVariantList out;
    for (const FriendRow& f : rows)
        out.append(QVariantMap{{"id", QVariant::fromValue<qint64>(f.id)},
                               {"userUlid", qtext(f.userUlid)},
                               {"name", qtext(f.userName)},
                               {"initials", qtext(initials(f.userName))},
                               {"line", before + "@" + qtext(f.username) + after}});
    return out;
}

}  // namespace

// Direction counts only while a request is pending: an accepted row is a friend whichever side
// asked.
FriendGroups groupFriends(const std::vector<FriendRow>& rows) {
    FriendGroups out;
    for (const FriendRow& f : rows) {
        if (f.status == "accepted") {
            out.friends.push_back(f);
        } else if (f.status == "pending" && f.direction == "incoming") {
            out.incoming.push_back(f);
        } else if (f.status == "pending" && f.direction == "outgoing") {
            out.outgoing.push_back(f);
        }
    }
    return out;
}

FriendsScreenModel::FriendsScreenModel(Scope& scope, Notices& notices, Confirm confirm, QObject* parent)
    : QObject(parent), _scope(&scope), _scopeAlive(scope.alive()), _notices(&notices), _confirm(std::move(confirm)) {
    const auto rebuild = [this] {
        // Loading or failing: empty groups.
        auto& live = _scope->friends();
        static const std::vector<FriendRow> none;
        // The rows are copied, so the groups stay readable while the live query changes. Each
        // rebuild replaces them and ends the life of pointers that _find returned.
        _groups = groupFriends(live.status() == LiveStatus::data ? live.dataOr(none) : none);
        Q_EMIT changed();
    };
    connect(&scope.friends(), &Observable::changed, this, rebuild);
    // Run once by hand, because data that is already loaded would give no change signal.
    rebuild();
}

// Suspended coroutines hold their own copy of this flag and read it before they touch a member
// again.
FriendsScreenModel::~FriendsScreenModel() { *_alive = false; }

QVariantList FriendsScreenModel::incoming() const {
    return friendEntries(_groups.incoming, {}, QStringLiteral(" wants to be friends"));
}

QVariantList FriendsScreenModel::friends() const { return friendEntries(_groups.friends, {}, {}); }

QVariantList FriendsScreenModel::outgoing() const {
    return friendEntries(_groups.outgoing, QStringLiteral("Waiting for "), QStringLiteral(" to accept"));
}

QString FriendsScreenModel::friendsTitle() const {
    if (_groups.friends.empty()) return QStringLiteral("Friends");
    return QStringLiteral("Friends (%1)").arg(_groups.friends.size());
}

QString FriendsScreenModel::friendsFooter() const {
    if (!_groups.friends.empty()) return {};
    return QStringLiteral("No friends yet. Add someone above to start sharing notes and lists.");
}

// An unchanged text stops here, so a field bound both ways does not echo signals back and forth.
void FriendsScreenModel::setDraft(const QString& text) {
    if (text == _draft) return;
    _draft = text;
    Q_EMIT draftChanged();
}

void FriendsScreenModel::_setBusy(bool busy) {
    if (busy == _busy) return;
    _busy = busy;
    Q_EMIT busyChanged();
}

// The status is matched along with the id, so a click on a request that was answered meanwhile
// finds nothing. A null direction matches either one. The pointer leads into _groups: read what
// you need from it before any co_await, since a rebuild may run in between.
const FriendRow* FriendsScreenModel::_find(std::int64_t id, const char* status, const char* direction) const {
    for (const auto* group : {&_groups.incoming, &_groups.friends, &_groups.outgoing})
        for (const FriendRow& f : *group)
            if (f.id == id && f.status == status && (!direction || f.direction == direction)) return &f;
    return nullptr;
}

// A QCoro::Task starts running when it is called, so the busy flag is already up at the first
// suspension and a second click is refused.
QCoro::Task<bool> FriendsScreenModel::_run(OnlineAction action) {
    // Signed out (perhaps while a question was open): nothing is sent.
    if (!*_scopeAlive) co_return false;
    // Copied into the coroutine's frame: once the await returns, the model and its members may be
    // gone, and only this copy can tell.
    auto alive = _alive;
    _setBusy(true);
    bool ok = false;
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> run = runOnlineAction(_scope, _notices, alive, std::move(action));
        ok = co_await std::move(run);
    } catch (...) {
        // Not an answer of the server: reported where detached work is reported, but the
        // page must not stay busy because of it.
        failure = std::current_exception();
    }
    if (*alive) _setBusy(false);
    if (failure) std::rethrow_exception(failure);
    co_return ok;
}

void FriendsScreenModel::send() {
    if (_busy || !canSend()) return;
    platform::async::detach(sendNow(), "send a friend request");
}

void FriendsScreenModel::accept(qint64 id) {
    if (_busy) return;
    platform::async::detach(acceptNow(id), "accept a friend request");
}

void FriendsScreenModel::decline(qint64 id) {
    if (_busy) return;
    platform::async::detach(declineNow(id), "decline a friend request");
}

void FriendsScreenModel::unfriend(const QString& userUlid) {
    if (_busy) return;
    platform::async::detach(unfriendNow(userUlid.toStdString()), "unfriend");
}

// The checks of send() are repeated because this can also be called directly.
QCoro::Task<> FriendsScreenModel::sendNow() {
    if (_busy) co_return;
    const QString text = _draft.trimmed();
    if (text.isEmpty()) co_return;
    auto alive = _alive;
    Scope* scope = _scope;
    // Taken before the await, as the user can go on typing. The call captures this copy and the
    // scope pointer, not the model; a draft of "  ann " sends "ann".
    const std::string wanted = text.toStdString();
    OnlineAction action;
    action.call = [scope, wanted]() { return scope->socialApi().sendFriendRequest(wanted); };
    action.success = QStringLiteral("Request sent to ") + text;
    QCoro::Task<bool> run = _run(std::move(action));
    co_await std::move(run);
    // Cleared whatever the outcome, so a failed request is not sent twice by accident.
    if (*alive) setDraft({});
}

QCoro::Task<> FriendsScreenModel::acceptNow(std::int64_t id) {
    const FriendRow* row = _find(id, "pending", "incoming");
    if (_busy || !row) co_return;
    Scope* scope = _scope;
    OnlineAction action;
    action.call = [scope, id]() { return scope->socialApi().acceptFriendRequest(id); };
    // The name goes into the text now, while the row is still valid; the sync after the action may
    // move it to another group.
    action.success = QStringLiteral("You and %1 are friends").arg(qtext(row->userName));
    QCoro::Task<bool> run = _run(std::move(action));
    co_await std::move(run);
}

// No success text is set here, unlike for sending and accepting.
QCoro::Task<> FriendsScreenModel::declineNow(std::int64_t id) {
    if (_busy || !_find(id, "pending", "incoming")) co_return;
    Scope* scope = _scope;
    OnlineAction action;
    action.call = [scope, id]() { return scope->socialApi().declineFriendRequest(id); };
    QCoro::Task<bool> run = _run(std::move(action));
    co_await std::move(run);
}

// The id is taken by value so that the coroutine owns it across both awaits. Without a confirm
// function nothing is sent.
QCoro::Task<> FriendsScreenModel::unfriendNow(std::string userUlid) {
    if (_busy) co_return;
    const FriendRow* row = nullptr;
    for (const FriendRow& f : _groups.friends)
        if (f.userUlid == userUlid) row = &f;
    if (!row || !_confirm) co_return;
    const QString name = qtext(row->userName);
    auto alive = _alive;
    QCoro::Task<bool> asking = _confirm(QStringLiteral("Unfriend %1?").arg(name),
                                        QStringLiteral("Shared items stay shared until you stop sharing them."),
                                        QStringLiteral("Unfriend"));
    const bool confirmed = co_await std::move(asking);
    // The busy flag is down while the question is open, so another action may have started or the
    // page may have closed; both are checked again. Sign-out is checked in _run.
    if (!confirmed || !*alive || _busy) co_return;
    Scope* scope = _scope;
    OnlineAction action;
    action.call = [scope, userUlid]() { return scope->socialApi().unfriend(userUlid); };
    QCoro::Task<bool> run = _run(std::move(action));
    co_await std::move(run);
}

}  // namespace notes
