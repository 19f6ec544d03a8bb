/*
 * Backs a settings page with state held by a shared Scope and turns its taps into work on that
 * scope. The getters read the scope's auth, sync and settings state afresh on each call; _pending
 * is the one value copied out, renewed just before changed is emitted. setDiscoverable,
 * setRemindersEnabled and signOut each detach a coroutine that does the waiting. The destructor
 * clears the shared _alive flag, and a coroutine that needs the model after a wait keeps its own
 * copy of that flag to test first.
 */
#include "notes/features/settings_screen_model.h"

#include <QtCore/QUrl>

#include "kit/sync/sync_wording.h"
#include "notes/core/formatting.h"
#include "notes/data/auth/auth_notifier.h"
#include "notes/data/settings.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/data/tables.h"
#include "notes/features/notices.h"
#include "notes/features/router.h"
#include "notes/scope.h"
#include "platform/async/detach.h"

namespace notes {

SettingsScreenModel::SettingsScreenModel(Scope& scope, Router* router, Notices& notices, Options options,
                                         QObject* parent)
    : QObject(parent), _scope(&scope), _router(router), _notices(&notices), _options(std::move(options)) {
    // Callers may leave out the clock and the zone. Filling them here lets _syncRow call the clock
    // untested; calling an empty std::function would throw.
    if (!_options.clock) _options.clock = currentTime;
    if (!_options.zone) _options.zone = platform::sql::localZone();
    // Three sources feed one signal, so a change in any of them makes the page read all its
    // changed-bound properties again.
    connect(&scope.auth(), &AuthNotifier::changed, this, &SettingsScreenModel::_refresh);
    connect(&scope.sync(), &SyncNotifier::changed, this, &SettingsScreenModel::_refresh);
    connect(&scope.settings(), &SettingsNotifier::changed, this, &SettingsScreenModel::_refresh);
    // The connections report later changes only. Without this first read the count would stay 0
    // until the next notification, and the sign-out question would not mention waiting changes.
    _pending = scope.sync().state().pending;
}

// The bool is shared, so a suspended coroutine holding a copy can still read it after this object
// is gone.
SettingsScreenModel::~SettingsScreenModel() { *_alive = false; }

void SettingsScreenModel::_refresh() {
    _pending = _scope->sync().state().pending;
    Q_EMIT changed();
}

bool SettingsScreenModel::hasUser() const { return _scope->auth().state().user.has_value(); }

QString SettingsScreenModel::initials() const {
    const auto& user = _scope->auth().state().user;
    // The notes:: prefix is needed: inside the class, the member initials() hides the free
    // function of that name.
    return QString::fromStdString(user ? notes::initials(user->name) : std::string("?"));
}

QString SettingsScreenModel::name() const {
    const auto& user = _scope->auth().state().user;
    return user ? QString::fromStdString(user->name) : QStringLiteral("Not signed in");
}

QString SettingsScreenModel::handle() const {
    const auto& user = _scope->auth().state().user;
    if (!user) return {};
    return QString::fromStdString("@" + user->username + " · " + user->email);
}

bool SettingsScreenModel::discoverable() const {
    const auto& user = _scope->auth().state().user;
    // Without a user the switch reads as on, and updateDiscoverable returns at once in that state.
    return user ? user->isDiscoverable : true;
}

// Works from its arguments alone, the time included. Status picks icon and title, while subtitle
// and footer are chosen separately. For example, offline with 3 pending and no message gives
// "Offline" above "3 change(s) waiting to upload".
SyncRowLook syncRowLook(const SyncState& s, platform::sql::Micros now, const date::time_zone* zone,
                        const std::string& notesUrl) {
    SyncRowLook look;
    switch (s.status) {
    case SyncStatus::idle:
        look.icon = QStringLiteral("cloud-done");
        look.title = QString::fromStdString(
            syncedLabel(s.lastSyncedAt ? std::optional(s.lastSyncedAt->instant()) : std::nullopt, now, zone));
        break;
    case SyncStatus::syncing:
        look.icon = QStringLiteral("cloud-sync");
        look.title = QStringLiteral("Syncing…");
        // Syncing is the one status that turns the button off; the default of true leaves a retry
        // open when offline or after an error.
        look.syncNowEnabled = false;
        break;
    case SyncStatus::offline:
        look.icon = QStringLiteral("cloud-off");
        look.title = QStringLiteral("Offline");
        break;
    case SyncStatus::error:
        look.icon = QStringLiteral("cloud-off");
        look.title = QStringLiteral("Sync failed");
        look.error = true;
        break;
    }
    // A message wins over the pending count, and the host is named only when there is neither.
    if (s.message) {
        look.subtitle = QString::fromStdString(*s.message);
    } else if (s.pending >= 1) {
        look.subtitle = QString::number(s.pending) + QStringLiteral(" change(s) waiting to upload");
    } else {
        look.subtitle = QStringLiteral("Backed up to ") + QUrl(QString::fromStdString(notesUrl)).host();
    }
    QStringList lines;
    for (const auto& line : s.rejected) lines << QString::fromStdString(line);
    // Two rejected lines with unshown at 4 make three footer lines: the two, then a single one
    // standing for the rest.
    if (s.unshown > 0) lines << QString::fromStdString(kit::unshownLine(s.unshown));
    look.footer = lines.join(QLatin1Char('\n'));
    return look;
}

SyncRowLook SettingsScreenModel::_syncRow() const {
    // Each sync getter builds a whole row with its own clock reading, so a title that depends on
    // the time moves on only when it is read again.
    return syncRowLook(_scope->sync().state(), _options.clock(), _options.zone, _options.env.notesUrl);
}

QString SettingsScreenModel::syncIcon() const { return _syncRow().icon; }
bool SettingsScreenModel::syncError() const { return _syncRow().error; }
QString SettingsScreenModel::syncTitle() const { return _syncRow().title; }
QString SettingsScreenModel::syncSubtitle() const { return _syncRow().subtitle; }
bool SettingsScreenModel::syncNowEnabled() const { return _syncRow().syncNowEnabled; }
QString SettingsScreenModel::syncFooter() const { return _syncRow().footer; }

bool SettingsScreenModel::remindersEnabled() const { return _scope->settings().state().remindersEnabled; }

// These numbers must match the ones setThemeMode accepts; change both together.
int SettingsScreenModel::themeMode() const {
    switch (_scope->settings().state().themeMode) {
    case ThemeMode::system: return 0;
    case ThemeMode::light: return 1;
    case ThemeMode::dark: return 2;
    }
    return 0;
}

bool SettingsScreenModel::showSignOut() const { return !_scope->isEmbedded(); }

QString SettingsScreenModel::signOutMessage(std::int64_t pending) {
    // Zero and negative counts get the calm text; from 1 upwards the message warns of loss.
    if (pending < 1) return QStringLiteral("Your notes stay in the cloud and come back when you sign in again.");
    return QString::number(pending) +
           QStringLiteral(" change(s) have not synced yet and will be lost. Sync first, or sign out anyway?");
}

void SettingsScreenModel::openAccount() {
    const LinkOpener& open = _scope->linkOpener();
    // Whether the browser opened is not looked at.
    if (open) platform::async::detach(open(_options.env.accountUrl()), "open the account page");
}

void SettingsScreenModel::setDiscoverable(bool on) {
    platform::async::detach(updateDiscoverable(on), "update discoverability");
}

QCoro::Task<> SettingsScreenModel::updateDiscoverable(bool on) {
    if (!hasUser()) co_return;
    auto alive = _alive;
    // The locals live in the coroutine's frame, so they stay usable after the wait even if the
    // model, and its members with it, has been destroyed.
    Scope* scope = _scope;
    Notices* notices = _notices;
    bool failed = false;
    try {
        QCoro::Task<> updating = scope->auth().updateProfile(on);
        co_await std::move(updating);
    } catch (...) {
        failed = true;
    }
    // The switch follows the stored user either way; only a page still shown tells.
    if (failed && *alive) notices->showError(QStringLiteral("Could not update. Are you online?"));
    // Sent on failure too: the control on the page may already have moved, and this makes it read
    // the stored value again.
    if (*alive) Q_EMIT changed();
}

void SettingsScreenModel::openFriends() {
    // _router is a QPointer, so it is null both when no router was given and once the router has
    // been destroyed.
    if (_router) _router->pushTo("/friends");
}

void SettingsScreenModel::syncNow() { platform::async::detach(_scope->sync().syncNow(), "sync notes"); }

void SettingsScreenModel::setRemindersEnabled(bool on) {
    platform::async::detach(changeReminders(on), "change reminders");
}

// The setting is stored before anything is cleared. Turning reminders on involves no wait here,
// and the model itself is not used after the wait, so no alive check is needed.
QCoro::Task<> SettingsScreenModel::changeReminders(bool on) {
    Scope* scope = _scope;
    scope->settings().setRemindersEnabled(on);
    // Cancels what is scheduled now, without waiting for the replan the setting starts.
    if (!on) {
        QCoro::Task<> clearing = scope->clearReminders();
        co_await std::move(clearing);
    }
}

void SettingsScreenModel::setThemeMode(int mode) {
    // Numbers other than 1 and 2, such as 0, -1 or 7, select the system theme.
    _scope->settings().setThemeMode(mode == 1 ? ThemeMode::light : mode == 2 ? ThemeMode::dark : ThemeMode::system);
}

void SettingsScreenModel::openWhatsNew() {
    if (_options.showAllFeatures) _options.showAllFeatures();
}

void SettingsScreenModel::openHelp() {
    if (_router) _router->pushTo("/help");
}

void SettingsScreenModel::signOut() { platform::async::detach(confirmSignOut(), "sign out"); }

QCoro::Task<> SettingsScreenModel::confirmSignOut() {
    // Without a confirm callback nothing happens, so sign-out never goes ahead unasked. An
    // embedded scope is refused here as well, not just by hiding the button.
    if (!showSignOut() || !_options.confirm) co_return;
    auto alive = _alive;
    Scope* scope = _scope;
    // The page or the scope may go during any wait: a gone scope is not reached again.
    const std::shared_ptr<const bool> scopeAlive = scope->alive();
    // The count is fixed when the question is put; changes that sync while it is open do not alter
    // the text.
    const QString message = signOutMessage(_pending);
    QCoro::Task<bool> asking = _options.confirm(signOutTitle(), message, signOutLabel());
    const bool confirmed = co_await std::move(asking);
    // A page closed while the question was open cancels the sign-out, even if the answer was yes.
    if (!confirmed || !*alive || !*scopeAlive) co_return;
    // Reminders are cleared before logout, because the scope that clears them may be gone
    // afterwards.
    QCoro::Task<> clearing = scope->clearReminders();
    co_await std::move(clearing);
    // Only the scope is tested now: once confirmed, the sign-out carries on even if the page
    // closes.
    if (!*scopeAlive) co_return;
    QCoro::Task<> leaving = scope->auth().logout();
    co_await std::move(leaving);
}

void SettingsScreenModel::back() {
    if (_router) _router->pop();
}

}  // namespace notes
