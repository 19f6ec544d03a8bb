/*
 * Lets the user give one note or task list to friends and take it back. The model works on its own
 * participant list, _current, and offers the accepted friends not in it, so a successful call
 * moves a friend from one side to the other. share and unshare check that the sheet may act, then
 * detach shareNow and unshareNow, which mark the user in _busy, call the server, start a sync on
 * success and update the sheet. After the call they touch the model only if it is both alive and
 * open.
 */
#include "notes/features/share_sheet_model.h"

#include <algorithm>

#include <QtCore/QVariantMap>

#include "notes/core/formatting.h"
#include "notes/data/remote/api_exception.h"
#include "notes/data/remote/social_api.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/features/notices.h"
#include "notes/features/router.h"
#include "notes/scope.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace notes {

namespace {

using platform::qtext;

// An exception without a status code is reported as a missing connection; otherwise its own first
// error is shown.
QString failureText(const ApiException& e) {
    if (!e.statusCode()) return QStringLiteral("Sharing needs a connection.");
    return qtext(e.firstError());
}

}  // namespace

ShareSheetModel::ShareSheetModel(Scope& scope, Notices& notices, Router* router, ShareSubject subject, std::string ulid,
                                 QString title, std::vector<Participant> current, QObject* parent)
    : QObject(parent), _scope(&scope), _notices(&notices), _router(router), _subject(subject), _ulid(std::move(ulid)),
      _heading(QStringLiteral("Share \"%1\"").arg(title)), _current(std::move(current)) {
    // Only the friends list is watched. Changes to _current come from this model's own calls,
    // which emit changed themselves.
    connect(&scope.acceptedFriends(), &Observable::changed, this, &ShareSheetModel::changed);
}

ShareSheetModel::~ShareSheetModel() { *_alive = false; }

void ShareSheetModel::setPermission(const QString& permission) {
    // Other strings are dropped, so _permission only ever holds "write" or "read" and shareNow can
    // send it as it stands.
    if (permission != QLatin1String("write") && permission != QLatin1String("read")) return;
    // Setting the same value emits nothing, which keeps a two-way binding from going round in
    // circles.
    if (permission == _permission) return;
    _permission = permission;
    Q_EMIT changed();
}

QVariantList ShareSheetModel::participants() const {
    QVariantList out;
    // Any permission other than "write" is labelled as view only.
    for (const auto& p : _current)
        out.append(QVariantMap{{"userUlid", qtext(p.userUlid)},
                               {"name", qtext(p.name)},
                               {"initials", qtext(initials(p.name))},
                               {"label", p.permission == "write" ? QStringLiteral("Can edit") : QStringLiteral("View only")}});
    return out;
}

// With friends A, B and C and B in _current, this gives A and C. The pointers lead into the
// scope's own list, so they must be used at once and not kept across a wait.
std::vector<const FriendRow*> ShareSheetModel::_candidates() const {
    std::vector<const FriendRow*> out;
    const auto& friends = _scope->acceptedFriends().data();
    if (!friends) return out;
    for (const auto& f : *friends) {
        const bool listed = std::any_of(_current.begin(), _current.end(),
                                        [&](const Participant& p) { return p.userUlid == f.userUlid; });
        if (!listed) out.push_back(&f);
    }
    return out;
}

QVariantList ShareSheetModel::candidates() const {
    QVariantList out;
    for (const FriendRow* f : _candidates())
        out.append(QVariantMap{{"userUlid", qtext(f->userUlid)},
                               {"name", qtext(f->userName)},
                               {"initials", qtext(initials(f->userName))},
                               {"username", "@" + qtext(f->username)}});
    return out;
}

bool ShareSheetModel::noFriends() const {
    const auto& friends = _scope->acceptedFriends().data();
    // A list that has not loaded counts as having no friends.
    return !friends || friends->empty();
}

QString ShareSheetModel::friendsFooter() const {
    // This test must come first: without friends the candidates are empty too, and the next line
    // would claim that every friend has access.
    if (noFriends()) return QStringLiteral("Sharing is friends-only. Add a friend first.");
    if (_candidates().empty()) return QStringLiteral("Every friend already has access.");
    return {};
}

void ShareSheetModel::share(const QString& userUlid) {
    // Candidates do not react while any call of the sheet runs.
    if (_busy || !_open) return;
    platform::async::detach(shareNow(userUlid.toStdString()), "share");
}

void ShareSheetModel::unshare(const QString& userUlid) {
    if (!_open) return;
    platform::async::detach(unshareNow(userUlid.toStdString()), "stop sharing");
}

void ShareSheetModel::addFriends() {
    // Closing first means that answers still under way no longer change the sheet once the friends
    // page is shown.
    close();
    if (_router) _router->pushTo("/friends");
}

void ShareSheetModel::close() {
    // Nothing here sets _open back to true, so closed is emitted at most once.
    if (!_open) return;
    _open = false;
    Q_EMIT closed();
}

// Takes the ulid by value so that it lives in the coroutine's frame. The friend is looked up
// again, and one who is no longer a candidate ends the call before anything is sent.
QCoro::Task<> ShareSheetModel::shareNow(std::string userUlid) {
    const auto candidates = _candidates();
    const auto it = std::find_if(candidates.begin(), candidates.end(),
                                 [&](const FriendRow* f) { return f->userUlid == userUlid; });
    if (it == candidates.end()) co_return;
    // A copy, since the friends list may be replaced during the request and leave the pointer
    // dangling.
    const FriendRow chosen = **it;
    // Read once, so the permission recorded afterwards is the one that was sent, even if the
    // choice changes meanwhile.
    const std::string permission = _permission.toStdString();
    auto alive = _alive;
    _busy = userUlid;
    Q_EMIT changed();
    Scope* scope = _scope;
    // Signed out during the request: the scope is not reached again.
    const std::shared_ptr<const bool> scopeAlive = scope->alive();
    std::optional<ApiException> failure;
    try {
        if (_subject == ShareSubject::note) {
            co_await scope->socialApi().shareNote(_ulid, userUlid, permission);
        } else {
            co_await scope->socialApi().shareTaskList(_ulid, userUlid, permission);
        }
    } catch (const ApiException& e) {
        failure = e;
    }
    // Stands before the sheet's own check: the share has happened on the server, so the sync is
    // wanted even if the sheet has closed.
    if (!failure && *scopeAlive) platform::async::detach(scope->sync().syncNow(), "sync after sharing");
    if (!*alive || !_open) co_return;
    if (failure) {
        _notices->showError(failureText(*failure));
    } else {
        // Removing any entry with this ulid before adding the new one keeps a single entry per
        // user.
        std::erase_if(_current, [&](const Participant& p) { return p.userUlid == userUlid; });
        _current.emplace_back(chosen.userUlid, chosen.userName, chosen.username, permission);
        _notices->show(QStringLiteral("Shared with ") + qtext(chosen.userName));
    }
    // Cleared before the signal, so the page reads the new lists and the idle state together.
    _busy.reset();
    Q_EMIT changed();
}

// Follows the same course as shareNow but without a lookup: the ulid is sent whether or not it is
// in _current.
QCoro::Task<> ShareSheetModel::unshareNow(std::string userUlid) {
    auto alive = _alive;
    _busy = userUlid;
    Q_EMIT changed();
    Scope* scope = _scope;
    // Signed out during the request: the scope is not reached again.
    const std::shared_ptr<const bool> scopeAlive = scope->alive();
    std::optional<ApiException> failure;
    try {
        if (_subject == ShareSubject::note) {
            co_await scope->socialApi().unshareNote(_ulid, userUlid);
        } else {
            co_await scope->socialApi().unshareTaskList(_ulid, userUlid);
        }
    } catch (const ApiException& e) {
        failure = e;
    }
    if (!failure && *scopeAlive) platform::async::detach(scope->sync().syncNow(), "sync after sharing");
    if (!*alive || !_open) co_return;
    if (failure) {
        _notices->showError(failureText(*failure));
    } else {
        // Once out of _current, the person is offered by _candidates again if still an accepted
        // friend.
        std::erase_if(_current, [&](const Participant& p) { return p.userUlid == userUlid; });
    }
    _busy.reset();
    Q_EMIT changed();
}

}  // namespace notes
