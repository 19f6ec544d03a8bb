/*
 * Keeps the sign-in state and makes sure the local database belongs to the account that is signed
 * in. Restoring, logging in and registering each get a user from the repository, then pass through
 * _claimData, which may wipe another account's rows, and only then announce signedIn through _set.
 * Since the notifier can be destroyed during an await, the coroutines hold a QPointer to it and
 * test that before touching members again.
 */
#include "notes/data/auth/auth_notifier.h"

#include <QtCore/QPointer>

#include "notes/data/app_database.h"
#include "notes/data/auth/auth_repository.h"
#include "platform/prefs/prefs.h"

namespace notes {

AuthNotifier::AuthNotifier(Inputs inputs, QObject* parent) : QObject(parent), _inputs(std::move(inputs)) {}

void AuthNotifier::_set(AuthState next) {
    // The new state is in place before the signal goes out, so a listener can compare the previous
    // state it receives with the current one.
    const AuthState previous = std::exchange(_state, std::move(next));
    Q_EMIT changed(previous);
}

QCoro::Task<> AuthNotifier::restore() {
    QPointer<AuthNotifier> self(this);
    auto repo = _inputs.repository();
    const auto session = co_await repo->restore();
    if (!self) co_return;
    if (session) {
        // The claim comes before the state change, so whoever reacts to signedIn finds no rows of
        // another account.
        co_await _claimData(session->user.ulid);
        if (!self) co_return;
        _set({AuthStatus::signedIn, session->user});
    } else {
        _set({AuthStatus::signedOut, std::nullopt});
    }
}

QCoro::Task<> AuthNotifier::login(std::string login, std::string password, ConfirmDiscard confirmDiscard) {
    QPointer<AuthNotifier> self(this);
    auto repo = _inputs.repository();
    // A failed login throws out of this await and on to the caller, leaving the state as it was.
    const auto session = co_await repo->login(std::move(login), std::move(password));
    if (!self) co_return;
    co_await _signInAs(session.user, std::move(confirmDiscard));
}

QCoro::Task<> AuthNotifier::registerAccount(std::string email, std::string name, std::string password,
                                            std::string username, ConfirmDiscard confirmDiscard) {
    QPointer<AuthNotifier> self(this);
    auto repo = _inputs.repository();
    const auto session =
        co_await repo->registerAccount(std::move(email), std::move(name), std::move(password), std::move(username));
    if (!self) co_return;
    co_await _signInAs(session.user, std::move(confirmDiscard));
}

QCoro::Task<> AuthNotifier::_signInAs(AuthUser user, ConfirmDiscard confirmDiscard) {
    QPointer<AuthNotifier> self(this);
    auto repo = _inputs.repository();
    const bool claimed = co_await _claimData(user.ulid, std::move(confirmDiscard));
    if (!self) co_return;
    if (claimed) {
        _set({AuthStatus::signedIn, std::move(user)});
        co_return;
    }
    // The other account's changes stay; so does the signed-out state.
    co_await repo->logout();
}

QCoro::Task<> AuthNotifier::logout() {
    if (isEmbedded(_inputs.embedConfig)) co_return;
    QPointer<AuthNotifier> self(this);
    // Everything needed later is copied before the first await, because the wipe goes ahead even
    // if the notifier is destroyed in the meantime.
    auto repo = _inputs.repository();
    auto database = _inputs.database;
    auto* prefs = _inputs.preferences;
    const std::string cursorKey = _inputs.cursorKey;
    const std::string discoverableKey = prefsPrefix(_inputs.embedConfig) + AuthRepository::kDiscoverableKey;
    co_await repo->logout();
    // Signed out first: a pass still running stops before its next write, so none lands
    // after the wipe.
    if (self) _set({AuthStatus::signedOut, std::nullopt});
    if (database) co_await database->clearAll();
    if (prefs) {
        prefs->remove(cursorKey);
        prefs->remove(discoverableKey);
    }
}

QCoro::Task<bool> AuthNotifier::_claimData(std::string userUlid, ConfirmDiscard confirmDiscard) {
    QPointer<AuthNotifier> self(this);
    auto database = _inputs.database;
    // With no database or no user id there is nothing to claim, which counts as success, and no
    // owner is recorded.
    if (!database || userUlid.empty()) co_return true;
    auto* prefs = _inputs.preferences;  // the scope's, which owns this notifier
    const std::string cursorKey = _inputs.cursorKey;
    const auto owner = co_await database->syncValue(AppDatabase::kOwnerKey);
    // A file without an owner skips this branch: its rows are kept and go to the user now signing
    // in.
    if (owner && *owner != userUlid) {
        const PendingChanges pending = co_await database->pendingChanges();
        // Everything a push would still send, for example 2 notes, 1 task and 1 acknowledgement
        // give 4.
        const auto unsynced = static_cast<std::int64_t>(pending.notes.size() + pending.lists.size() +
                                                        pending.tasks.size() + pending.acks.size());
        // The question is asked only when changes would be lost and a callback was given. Without
        // a callback the wipe below happens unasked.
        if (unsynced > 0 && confirmDiscard) {
            // Awaited on its own line: GCC 12 mishandles a co_await inside an if condition.
            const bool discard = co_await confirmDiscard(unsynced);
            if (!discard) co_return false;
        }
        // Another account's rows, unsynced ones too, never reach this one.
        co_await database->clearAll();
        if (self && prefs && !cursorKey.empty()) prefs->remove(cursorKey);
    }
    // Must follow clearAll, which deletes the stored owner as well. An absent owner also compares
    // as different, so a first sign-in is recorded, while the same user returning causes no write.
    if (owner != userUlid) co_await database->setSyncValue(AppDatabase::kOwnerKey, userUlid);
    co_return true;
}

QCoro::Task<> AuthNotifier::updateProfile(bool isDiscoverable) {
    QPointer<AuthNotifier> self(this);
    auto repo = _inputs.repository();
    const AuthUser user = co_await repo->updateProfile(isDiscoverable);
    if (self) _set({AuthStatus::signedIn, user});
}

void AuthNotifier::sessionExpired() {
    if (isEmbedded(_inputs.embedConfig)) {
        if (_inputs.embedConfig->onNeedsSignIn) _inputs.embedConfig->onNeedsSignIn();
        return;
    }
    // Only a signed-in state changes, so several expiry reports in a row emit the signal once.
    // Unlike logout this leaves the rows in place, and the same user can sign in again and still
    // send their edits.
    if (_state.status == AuthStatus::signedIn) _set({AuthStatus::signedOut, std::nullopt});
}

}  // namespace notes
