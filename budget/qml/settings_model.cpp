/*
 * Backs a settings page with values read from the live scope. Getters that need the scope fetch it
 * through _scope() on each call and fall back to a placeholder when there is none, while
 * _connect() turns the signals of the scope's sync, auth and settings notifiers into changed.
 * Steps that wait for a dialog run as detached coroutines in SettingsTasks, which check the model
 * and fetch the scope again after the wait, since either may be gone by then.
 */
#include "budget/qml/settings_model.h"

#include "budget/app/scope.h"
#include "budget/features/settings/settings_view.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace budget {

namespace {

using platform::qtext;

// Applies only once a deletion has succeeded; a failure message keeps SnackHost::kDefaultMs.
constexpr int kDeletedSnackMs = 8000;

// Builds the whole row for one getter, so the six sync properties share one source and cannot
// disagree about the same state. Without a scope the row describes a default SyncState.
SyncRowLook syncRowOf(Scope* scope, TimePoint now, const date::time_zone* zone) {
    const SyncState state = scope ? scope->sync().state() : SyncState{};
    return syncRowLook(state, Env::serverHost(), now, zone);
}

}  // namespace

// The functions are static and take QPointers by value: the coroutine frame owns its copies, and a
// QPointer reads as null once its object is destroyed, which is what the checks after each dialog
// rely on.
struct SettingsTasks {
    static QCoro::Task<> pickCurrency(QPointer<SettingsModel> self, QPointer<SheetHost> host, QQmlComponent* sheet) {
        if (!host) co_return;
        kit::SheetRequest* request = host->show(sheet);
        auto answered = request->result();
        const std::optional<QVariant> answer = co_await answered;
        // An empty answer means that no code came back, so the currency stays as it is.
        if (!self || !answer) co_return;
        Scope* scope = self->_scope();
        const std::string code = answer->toString().toStdString();
        // The scope is fetched only now because it may have changed while the sheet was open. With
        // "EUR" in force, an answer of "EUR" or an empty one ends here without a call to
        // changeCurrency().
        if (!scope || code.empty() || code == scope->currency()) co_return;
        auto change = scope->auth().changeCurrency(code);
        co_await change;
    }

    static QCoro::Task<> signOut(QPointer<SettingsModel> self, QPointer<SheetHost> host, QQmlComponent* dialog) {
        if (!host) co_return;
        kit::SheetRequest* request = host->show(dialog);
        auto answered = request->result();
        const std::optional<QVariant> answer = co_await answered;
        // Both a missing answer and an answer of false leave the user signed in.
        if (!self || !answer || !answer->toBool()) co_return;
        Scope* scope = self->_scope();
        if (!scope) co_return;
        auto logout = scope->auth().logout();
        co_await logout;
    }

    static QCoro::Task<> deleteAccount(QPointer<SettingsModel> self, QPointer<SheetHost> host,
                                       QPointer<SnackHost> messenger, QQmlComponent* first, QQmlComponent* second) {
        if (!host) co_return;
        kit::SheetRequest* firstRequest = host->show(first);
        auto firstAnswered = firstRequest->result();
        const std::optional<QVariant> go = co_await firstAnswered;
        // The host is checked again as well as the model, because the second dialog is shown on it
        // after an open-ended wait.
        if (!self || !host || !go || !go->toBool()) co_return;
        kit::SheetRequest* secondRequest = host->show(second);
        auto secondAnswered = secondRequest->result();
        const std::optional<QVariant> confirmed = co_await secondAnswered;
        if (!self || !confirmed || !confirmed->toBool()) co_return;
        Scope* scope = self->_scope();
        if (!scope) co_return;

        // The page leaves the signed-in routes as the state changes: only the messenger
        // taken before the first dialog is used from here on.
        QString text;
        // Stays at the default unless the deletion returns normally, since the longer time is set
        // only after the await.
        int milliseconds = SnackHost::kDefaultMs;
        try {
            auto deletion = scope->auth().deleteAccount();
            const std::string message = co_await deletion;
            text = qtext(message);
            milliseconds = kDeletedSnackMs;
        } catch (const ApiException& error) {
            // An ApiException gets its own wording, built with the account deletion page's
            // address; other exceptions fall through to the generic text below.
            text = qtext(deleteFailureText(error, Env::siteUrl("/account/delete")));
        } catch (const std::exception& error) {
            text = qtext(std::string("Could not delete your account: ") + error.what());
        }
        if (messenger) messenger->show(text, {}, {}, {}, milliseconds);
    }
};

SettingsModel::SettingsModel(QObject* parent)
    : QObject(parent),
      _now([] { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }) {}

SettingsModel::~SettingsModel() {
    for (const auto& connection : _connections) disconnect(connection);
}

// Moves the model to another app. The old app's signals are cut first so that its pane changes no
// longer reach this model; the links to the old scope are dropped by _connect(), which runs even
// when app is null.
void SettingsModel::setApp(BudgetAppModel* app) {
    if (_app == app) return;
    if (_app) disconnect(_app, nullptr, this, nullptr);
    _app = app;
    if (_app) connect(_app, &BudgetAppModel::paneChanged, this, &SettingsModel::_connect);
    emit appChanged();
    _connect();
}

void SettingsModel::setSnackHost(SnackHost* host) {
    if (_snackHost == host) return;
    _snackHost = host;
    emit appChanged();
}

// The sync getters call now without testing it, so it must hold a callable: an empty std::function
// would throw std::bad_function_call. The changed signal makes the page read the sync row again
// with the new time and zone.
void SettingsModel::setClock(std::function<TimePoint()> now, const date::time_zone* zone) {
    _now = std::move(now);
    _zone = zone;
    emit changed();
}

Scope* SettingsModel::_scope() const {
    return BudgetAppModel::liveScope(_app);
}

// Follows the notifiers of the scope that is live now. It runs on a new app and on each
// paneChanged; the old connections go first, or a scope that stayed the same would be connected
// twice and report each change twice.
void SettingsModel::_connect() {
    for (const auto& connection : _connections) disconnect(connection);
    _connections.clear();
    if (Scope* scope = _scope()) {
        _connections.push_back(connect(&scope->sync(), &SyncNotifier::changed, this, &SettingsModel::changed));
        _connections.push_back(connect(&scope->auth(), &AuthNotifier::changed, this, &SettingsModel::changed));
        _connections.push_back(connect(&scope->settings(), &SettingsNotifier::changed, this, &SettingsModel::changed));
    }
    // Sent even without a scope, so that the page falls back to its signed-out values.
    emit changed();
}

bool SettingsModel::signedIn() const {
    Scope* scope = _scope();
    return scope && scope->auth().state().user.has_value();
}

QString SettingsModel::initials() const {
    Scope* scope = _scope();
    // The two branches differ in type, so the conditional yields a temporary optional holding a
    // copy of the user, and the const reference keeps that temporary alive to the end of the
    // function.
    const auto& user = scope ? scope->auth().state().user : std::nullopt;
    return qtext(user ? initialsOf(user->name) : std::string("?"));
}

QString SettingsModel::accountName() const {
    Scope* scope = _scope();
    const auto& user = scope ? scope->auth().state().user : std::nullopt;
    return user ? qtext(user->name) : QStringLiteral("Not signed in");
}

QString SettingsModel::accountSubtitle() const {
    Scope* scope = _scope();
    const auto& user = scope ? scope->auth().state().user : std::nullopt;
    return user ? qtext(user->email + "  \u00b7  Zavrik ID") : QString();
}

QString SettingsModel::syncIcon() const { return qtext(syncRowOf(_scope(), _now(), _zone).icon); }
QString SettingsModel::syncColour() const { return qtext(syncRowOf(_scope(), _now(), _zone).colour); }
QString SettingsModel::syncTitle() const { return qtext(syncRowOf(_scope(), _now(), _zone).title); }
QString SettingsModel::syncSubtitle() const { return qtext(syncRowOf(_scope(), _now(), _zone).subtitle); }
// The scope is tested separately because syncRowOf() also returns a row when there is none, and
// that row must not enable the action.
bool SettingsModel::canSync() const { return _scope() && syncRowOf(_scope(), _now(), _zone).canSync; }
QString SettingsModel::syncFooter() const { return qtext(syncRowOf(_scope(), _now(), _zone).footer); }

QString SettingsModel::currency() const {
    Scope* scope = _scope();
    return scope ? qtext(scope->currency()) : QString();
}

// The number is the ThemeMode value itself, so the enum's order has to match the 0, 1, 2 that the
// page uses.
int SettingsModel::themeMode() const {
    Scope* scope = _scope();
    return scope ? static_cast<int>(scope->settings().state().themeMode) : 0;
}

bool SettingsModel::showAppearance() const {
    Scope* scope = _scope();
    return scope && !scope->embedConfig().hostOwnsTheme;
}

bool SettingsModel::showAccount() const {
    Scope* scope = _scope();
    return scope && !scope->embedConfig().embedded;
}

QString SettingsModel::signOutText() const { return qtext(budget::signOutText(_signOutPending)); }
QString SettingsModel::signOutAction() const { return qtext(budget::signOutAction(_signOutPending)); }
QString SettingsModel::deleteText() const { return qtext(deleteAccountText(Env::privacyEmail())); }

void SettingsModel::syncNow() {
    // canSync() is true only with a live scope, which is obtained from _app, so _app is not tested
    // again.
    if (canSync()) _app->syncNow();
}

void SettingsModel::setThemeMode(int mode) {
    Scope* scope = _scope();
    // The range is checked before the cast: 2 is the last accepted mode, while 3 or -1 leaves the
    // setting untouched.
    if (!scope || mode < 0 || mode > 2) return;
    scope->settings().setThemeMode(static_cast<ThemeMode>(mode));
}

void SettingsModel::openLink(const QString& which) {
    Scope* scope = _scope();
    if (!scope) return;
    std::string link;
    if (which == QLatin1String("zavrik-id")) {
        link = Env::accountUrl();
    } else if (which == QLatin1String("privacy")) {
        link = Env::siteUrl("/privacy");
    } else if (which == QLatin1String("terms")) {
        link = Env::siteUrl("/terms");
    } else {
        // An unknown key returns before the opener is fetched, so it never opens an empty link.
        return;
    }
    LinkOpener opener = scope->linkOpener();
    platform::async::detach(opener(std::move(link)), "settings link");
}

void SettingsModel::pickCurrency(QQmlComponent* sheet) {
    if (!_scope()) return;
    platform::async::detach(
        SettingsTasks::pickCurrency(QPointer<SettingsModel>(this), QPointer<SheetHost>(_app->sheets()), sheet),
        "currency pick");
}

void SettingsModel::signOut(QQmlComponent* dialog) {
    Scope* scope = _scope();
    if (!scope) return;
    // The count is frozen before the dialog opens, and stepChanged makes its texts follow. If 3
    // changes are pending now and a sync clears them while the dialog is open, the text still
    // speaks of 3.
    _signOutPending = scope->sync().state().pending;
    emit stepChanged();
    platform::async::detach(
        SettingsTasks::signOut(QPointer<SettingsModel>(this), QPointer<SheetHost>(_app->sheets()), dialog),
        "sign out");
}

void SettingsModel::deleteAccount(QQmlComponent* first, QQmlComponent* second) {
    // Being signed in implies a live scope, and so an app to take the sheet host from.
    if (!signedIn()) return;
    platform::async::detach(SettingsTasks::deleteAccount(QPointer<SettingsModel>(this),
                                                         QPointer<SheetHost>(_app->sheets()),
                                                         QPointer<SnackHost>(_snackHost), first, second),
                            "account deletion");
}

}  // namespace budget
