/*
 * Turns the state of the hub and its sync, Focus and updater parts into the texts of the settings
 * page, and starts the actions behind its buttons. The getters keep no copies: they read the hub
 * on each call and fall back to a default without one, while setHub relays the hub's signals so
 * that bindings read again. Longer actions run as detached coroutines. Sign-out is the longest: a
 * last sync, the question, then the attempt, repeated when new changes turn up.
 */
#include "hub/src/ui/qml/settings_model.h"

#include <QtCore/QDebug>

#include "budget/app/env.h"
#include "hub/src/hub/qml/hub.h"
#include "hub/src/platform/device_info.h"
#include "hub/src/ui/qml/page_dialogs.h"
#include "hub/src/ui/qml/shell_model.h"
#include "hub/src/ui/qml/sign_in_model.h"
#include "hub/src/ui/settings_texts.h"
#include "hub/src/ui/whats_new.h"
#include "hub/src/ui_kit/qml/page_kit.h"
#include "kit/qml/kit_dialog.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace hub {

namespace {

using platform::qtext;

}  // namespace

SettingsModel::SettingsModel(QObject* parent) : QObject(parent) {}

SettingsModel::~SettingsModel() {
    for (const auto& connection : _connections) disconnect(connection);
}

// Old connections are cut before the new hub is stored, so a replaced hub cannot keep refreshing
// the page. The signals at the end go out for a null hub too, which makes the bindings fall back
// to their defaults.
void SettingsModel::setHub(Hub* hub) {
    if (_hub == hub) return;
    for (const auto& connection : _connections) disconnect(connection);
    _connections.clear();
    _hub = hub;
    if (hub) {
        // The whole page follows the hub; the apps card also the sync and Focus, the sync
        // block the sync, the status line the updater.
        _connections << connect(hub, &Hub::changed, this, [this] {
            // The theme mode also notifies through this signal, so a theme change reported by the
            // hub reaches the page here.
            emit accountChanged();
            emit appsChanged();
        });
        _connections << connect(&hub->sync(), &SyncCoordinator::changed, this, [this] {
            // Each app row may carry a sync detail, so the rows are stale along with the sync
            // block.
            emit appsChanged();
            emit syncChanged();
        });
        _connections << connect(&hub->focus(), &focus::FocusController::changed, this, &SettingsModel::appsChanged);
        _connections << connect(&hub->updater(), &Updater::changed, this, &SettingsModel::updateChanged);
    }
    emit hubChanged();
    emit accountChanged();
    emit appsChanged();
    emit syncChanged();
    emit updateChanged();
}

QString SettingsModel::avatarLetter() const {
    const QString name = displayName();
    // "anna" gives "A"; a missing hub, a missing user and an empty name all give "?".
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

QString SettingsModel::displayName() const {
    if (!_hub) return {};
    const auto user = _hub->session().user();
    return user ? QString::fromStdString(user->displayName()) : QString();
}

QString SettingsModel::email() const {
    if (!_hub) return {};
    const auto user = _hub->session().user();
    return user ? QString::fromStdString(user->email) : QString();
}

// Builds the rows afresh in the order of kHubApps. Each app's detail is worked out first and then
// used only if that app is signed in; otherwise the request for the password takes its place.
QVariantList SettingsModel::apps() const {
    QVariantList rows;
    if (!_hub) return rows;
    for (HubApp app : kHubApps) {
        std::string detail;
        switch (app) {
            case HubApp::notes:
            case HubApp::budget:
                detail = _syncDetail(_hub->sync().state(app));
                break;
            case HubApp::focus: {
                const auto& account = _hub->focus().account();
                detail = focusDetail(_hub->focus().mode(), account ? account->email : std::nullopt);
                break;
            }
            case HubApp::radar:
                // Inside the switch, `continue` still belongs to the for loop, so the app gets no
                // row at all.
                if (!_hub->radarVisible()) continue;
                detail = "Security advisories for your sites and projects";
                break;
        }
        // Any state other than signedIn counts as not connected.
        const bool connected = _hub->session().state(app) == AppAuthState::signedIn;
        rows.push_back(QVariantMap{
            {QStringLiteral("app"), qtext(name(app))},
            {QStringLiteral("title"), QStringLiteral("Zavrik ") + qtext(label(app))},
            {QStringLiteral("detail"),
             connected ? QString::fromStdString(detail) : QStringLiteral("Needs your password again")},
            {QStringLiteral("connected"), connected},
        });
    }
    return rows;
}

QString SettingsModel::pendingLine() const {
    // The hub:: prefix is needed: inside the class the bare name finds this member, which takes no
    // arguments.
    return _hub ? QString::fromStdString(hub::pendingLine(_hub->sync().pending(), _hub->sync().unavailableApps())) : QString();
}

bool SettingsModel::syncing() const { return _hub && _hub->sync().isSyncing(); }

QString SettingsModel::syncLabel() const { return syncing() ? QStringLiteral("Syncing…") : QStringLiteral("Sync now"); }

QStringList SettingsModel::rejected() const {
    QStringList lines;
    if (!_hub) return lines;
    for (const auto& line : rejectedLines(_hub->sync().state(HubApp::notes), _hub->sync().state(HubApp::budget))) {
        lines << QString::fromStdString(line);
    }
    return lines;
}

QString SettingsModel::themeMode() const { return _hub ? _hub->themeModeName() : QStringLiteral("system"); }

QString SettingsModel::versionTitle() const { return QStringLiteral("Zavrik Workspace ") + qtext(kAppVersion); }

QString SettingsModel::updateStatus() const { return _hub ? _hub->updater().statusText() : QString(); }

void SettingsModel::syncNow() {
    // A click during a running sync is dropped, not queued.
    if (!_hub || syncing()) return;
    platform::async::detach(_hub->sync().syncNow(), "sync now from settings");
}

void SettingsModel::setThemeMode(const QString& mode) {
    if (!_hub) return;
    // The names match exactly and in lower case; any other text leaves the theme as it is.
    if (mode == QLatin1String("light")) {
        _hub->setThemeMode(ThemeMode::light);
    } else if (mode == QLatin1String("dark")) {
        _hub->setThemeMode(ThemeMode::dark);
    } else if (mode == QLatin1String("system")) {
        _hub->setThemeMode(ThemeMode::system);
    }
}

void SettingsModel::openAccount() {
    if (!_hub) return;
    const QUrl url(QString::fromStdString(budget::Env::accountUrlOf(_hub->config().identityBase())));
    // Nothing shows when the browser cannot be opened.
    openExternalUrl(url, _openUrl);
}

void SettingsModel::checkForUpdates() {
    if (!_hub) return;
    platform::async::detach(_hub->updater().check(), "update check from settings");
}

void SettingsModel::showWhatsNew(QQuickItem* context, ShellNav* nav) {
    if (!_hub) return;
    // The dialog stays open for as long as the user likes, so the callback holds `nav` weakly and
    // drops the slug when it is gone.
    QPointer<ShellNav> target(nav);
    // Passing nullopt instead of the stored version keeps this independent of what was seen, and
    // nothing is recorded as seen.
    platform::async::detach(hub::showWhatsNew(context, unseenFeatures(std::nullopt, _hub->radarVisible()),
                                              [target](const QString& slug) {
                                                  if (target) target->openHelp(slug);
                                              }),
                            "what's new from settings");
}

void SettingsModel::signOut(QQuickItem* context) {
    // The flag is set before the coroutine first suspends, so a second click during the final sync
    // finds it set and does nothing.
    if (!_hub || _signingOut) return;
    platform::async::detach(_confirmSignOut(context), "sign-out from settings");
}

// Runs detached, so the model, the view and the hub may each go away while it waits. `self` guards
// the use of members after the sync; from the question on, only the locals are used, and the loop
// can finish without the model.
QCoro::Task<> SettingsModel::_confirmSignOut(QPointer<QQuickItem> context) {
    QPointer<SettingsModel> self(this);
    QPointer<Hub> hub = _hub;
    _setSigningOut(true);
    std::int64_t unsynced = 0;
    try {
        // Changes still waiting get one more chance to reach their servers first.
        unsynced = co_await hub->syncBeforeSignOut();
    } catch (const std::exception& error) {
        // The flag is cleared on failure as well, or signOut would refuse every later click.
        if (self) _setSigningOut(false);
        if (context) toast(context, QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self || !hub) co_return;
    // The busy state covers the sync only and ends before the question opens.
    _setSigningOut(false);
    // A change made while the question was open stops the sign-out and asks again.
    while (context && hub && hub->signedIn()) {
        const auto answer = co_await kit::openDialog(context, QStringLiteral("qrc:/Zavrik/Hub/SignOutDialog.qml"),
                                                new SignOutPrompt(unsynced, nullptr));
        // Only a real bool true goes on. The type is checked because QVariant would also turn a
        // non-empty string such as "x" into true.
        if (!answer || answer->typeId() != QMetaType::Bool || !answer->toBool() || !hub) co_return;
        std::int64_t found = 0;
        try {
            // The argument tells the hub whether the user was warned about waiting changes. Say
            // the question opened with 0 and two changes followed: signOut(false) returns 2 with
            // the user still signed in, so `unsynced` becomes 2 and the next prompt carries the
            // warning. A yes to that one calls signOut(true).
            found = co_await hub->signOut(unsynced > 0);
        } catch (const std::exception& error) {
            if (context) toast(context, QString::fromUtf8(error.what()));
            co_return;
        }
        // Asking again makes sense only while the user is still signed in and changes were found;
        // otherwise the flow ends here.
        if (!hub || !hub->signedIn() || found == 0) co_return;
        unsynced = found;
    }
}

void SettingsModel::_setSigningOut(bool busy) {
    // Setting the same value again emits nothing, so bindings run only on a real change.
    if (_signingOut == busy) return;
    _signingOut = busy;
    emit signingOutChanged();
}

}  // namespace hub
